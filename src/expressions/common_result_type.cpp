/*
 * Works out what a choice node's answers have in common and holds the chosen integer to it.
 * ChoiceValueType and ChoiceEnumeration put a test to the answers through AnyAnswer. ChosenInteger
 * then checks the value picked for a record against the choice's value type.
 */
#include "expressions/common_result_type.h"

#include "expressions/constants/enode_enum.h"
#include "expressions/enode.h"
#include "expressions/functions/enode_func.h"
#include "kernel/objects/value_fit.h"
#include "schema/i_type.h"
#include "zshared/values/field_types.h"

namespace orx {

std::uint32_t ChoiceValueType(I_ENode const& choice, BytesChoice const& answers, std::uint32_t otherwise) {
    if (choice.get_ResultType() != I_ENode::kInt) return otherwise;
    // The walk over the answers reads nothing of them.
    bool const reads = const_cast<BytesChoice&>(answers).AnyAnswer([](I_ENode& a) { return ReadsAsUnsigned64(a); });
    return reads ? kTypeULLong : otherwise;
}

smart_ptr<I_Type_Enumerated> ChoiceEnumeration(I_ENode const& choice) {
    auto* answers = dynamic_cast<BytesChoice*>(const_cast<I_ENode*>(&choice));
    if (!answers) return nullptr;
    smart_ptr<I_Type_Enumerated> found;
    // The test holds for a typed answer with no enumeration or a second one; answers of no type
    // are passed over.
    bool const other = answers->AnyAnswer([&found](I_ENode& a) {
        if (a.get_IsOfNoType()) return false;
        smart_ptr<I_Type_Enumerated> const e = EnumerationOf(a);
        if (!e || (found && found.get() != e.get())) return true;
        found = e;
        return false;
    });
    return other ? nullptr : found;
}

long long ChosenInteger(ENode_Func const& choice, I_ENode const& chosen, long long value) {
    // A negative value from an answer that itself reads unsigned is a large number in signed form,
    // so it passes: -1 there stands for 18446744073709551615.
    if (value >= 0 || chosen.is_null() || choice.get_ResultValueType() != kTypeULLong || ReadsAsUnsigned64(chosen))
        return value;
    RefuseOutOfIntegerRange(choice.get_NodeName(), NumberText(SqlNumber::Signed(value)), kTypeULLong);
}

}  // namespace orx
