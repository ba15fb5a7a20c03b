// The one result type that a choice among values takes (CASE, NULLIF,
// COALESCE): NULL takes the other's type, and an integer beside a double
// is read as a double, as standard SQL and SQLite take a choice among
// numbers; any other two types have none.
//
// A choice among integers of which an answer reads unsigned 64-bit (a
// BIGINT UNSIGNED column) reads unsigned too: its column is BIGINT
// UNSIGNED, whose values past 2^63 - 1 its consumers read from the bits. A
// signed answer below 0 has no value there and is refused (0x22003), where
// its bits would read as a number past 2^63 - 1.
#pragma once

#include <cstdint>

#include "expressions/bytes_choice.h"
#include "expressions/i_enode.h"

namespace orx {

class ENode_Func;
class I_Type_Enumerated;

// The enumeration of a choice (CASE, IF, IFNULL, NULLIF, COALESCE) whose
// every answer of a type is a value of that one enumeration: its column is
// of the enumeration, which shows the identifiers. Null for any other node.
smart_ptr<I_Type_Enumerated> ChoiceEnumeration(I_ENode const& choice);

// A value's type as a choice takes it: none (kNull) for a node of no type.
inline std::uint32_t ChoiceType(I_ENode const& node) {
    return node.get_IsOfNoType() ? I_ENode::kNull : node.get_ResultType();
}

// The type both a and b are read as; kNull for two NULLs; false when none.
inline bool CommonResultType(std::uint32_t a, std::uint32_t b, std::uint32_t& common) {
    if (a == I_ENode::kNull || a == b) {
        common = b;
        return true;
    }
    if (b == I_ENode::kNull) {
        common = a;
        return true;
    }
    auto numeric = [](std::uint32_t t) { return t == I_ENode::kInt || t == I_ENode::kDouble; };
    if (!numeric(a) || !numeric(b)) return false;
    common = I_ENode::kDouble;
    return true;
}

// kTypeULLong for an integer choice an answer of which reads unsigned
// 64-bit, else `otherwise`.
std::uint32_t ChoiceValueType(I_ENode const& choice, BytesChoice const& answers, std::uint32_t otherwise);

// `value`, the 64-bit integer of the answer `chosen` of `choice`: refused
// (0x22003) where the choice reads unsigned and the answer, signed, is
// below 0.
long long ChosenInteger(ENode_Func const& choice, I_ENode const& chosen, long long value);

}  // namespace orx
