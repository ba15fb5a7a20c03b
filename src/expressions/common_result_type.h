// The one result type that a choice among values takes (CASE, NULLIF,
// COALESCE): NULL takes the other's type, and an integer beside a double
// is read as a double, as standard SQL and SQLite take a choice among
// numbers; any other two types have none.
#pragma once

#include <cstdint>

#include "expressions/i_enode.h"

namespace orx {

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

}  // namespace orx
