#include "expressions/common_result_type.h"

#include "expressions/enode.h"
#include "expressions/functions/enode_func.h"
#include "kernel/objects/value_fit.h"
#include "zshared/values/field_types.h"

namespace orx {

std::uint32_t ChoiceValueType(I_ENode const& choice, BytesChoice const& answers, std::uint32_t otherwise) {
    if (choice.get_ResultType() != I_ENode::kInt) return otherwise;
    // The walk over the answers reads nothing of them.
    bool const reads = const_cast<BytesChoice&>(answers).AnyAnswer([](I_ENode& a) { return ReadsAsUnsigned64(a); });
    return reads ? kTypeULLong : otherwise;
}

long long ChosenInteger(ENode_Func const& choice, I_ENode const& chosen, long long value) {
    if (value >= 0 || chosen.is_null() || choice.get_ResultValueType() != kTypeULLong || ReadsAsUnsigned64(chosen))
        return value;
    RefuseOutOfIntegerRange(choice.get_NodeName(), NumberText(SqlNumber::Signed(value)), kTypeULLong);
}

}  // namespace orx
