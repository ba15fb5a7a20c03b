/*
 * Keeps a clone of the argument's value from one end of the group's walk as the result, and
 * describes the result field by the argument's own parameters.
 */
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
    // The value at the first (last) position of the group's walk.
    smart_ptr<I_Value> value;
    // Over NULL, 3, 7 FIRST gives NULL and LAST gives 7: a cloned NULL still sets the pointer, so
    // FIRST keeps it, while LAST overwrites at each position.
    bool const first = mKind == kAgrFirst;
    ForEachValue(1, true, [&value, first](I_Value const& v) {
        if (!first || !value) value = v.Clone(true);
    });
    SetResult(value);
}

}  // namespace orx::zsql
