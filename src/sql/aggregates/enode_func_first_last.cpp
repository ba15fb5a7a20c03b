#include "sql/aggregates/enode_func_first_last.h"

namespace orx::zsql {

ENode_Func_Group_FirstLast_Base::ENode_Func_Group_FirstLast_Base(smart_ptr<I_ENode> arg, std::uint32_t kind,
                                                                 String argText)
    : ENode_Func_Agr(std::move(arg), false, kind, std::move(argText)) {
    put_Name(kind == kAgrFirst ? "FIRST" : "LAST");
    put_ArgLimits(1, 1);
    put_Descriptions("arg1", "");
}

std::uint32_t ENode_Func_Group_FirstLast_Base::DefineFieldParameters(std::uint16_t& flags,
                                                                      std::uint32_t& maxLength) const {
    return ArgumentFieldParameters(flags, maxLength);
}

void ENode_Func_Group_FirstLast_Base::CalculateValue() {
    if (GroupIsEmpty()) {
        SetNullResult();
        return;
    }
    // The walk over the one position the aggregate reads.
    std::uint32_t const first = mGroupFirst, last = mGroupLast;
    std::uint32_t const at = mKind == kAgrFirst ? first : last;
    mGroupFirst = mGroupLast = at;
    smart_ptr<I_Value> value;
    ForEachValue(1, true, [&value](I_Value const& v) { value = v.Clone(true); });
    mGroupFirst = first;
    mGroupLast = last;
    SetResult(value);
}

}  // namespace orx::zsql
