#include "sql/aggregates/enode_func_min_max.h"

namespace orx::zsql {

ENode_Func_MinMax::ENode_Func_MinMax(smart_ptr<I_ENode> arg, bool distinct, std::uint32_t kind, String argText,
                                     bool max)
    : ENode_Func_Agr(std::move(arg), distinct, kind, std::move(argText)), mMax(max) {
    put_Name(max ? "MAX" : "MIN");
    put_ArgLimits(1, 3);
    put_Descriptions("arg1, arg2 [, arg3]", "");
}

std::uint32_t ENode_Func_MinMax::DefineFieldParameters(std::uint16_t& flags, std::uint32_t& maxLength) const {
    return ArgumentFieldParameters(flags, maxLength);
}

void ENode_Func_MinMax::CalculateValue() {
    smart_ptr<I_Value> best;
    // DISTINCT changes neither extreme.
    bool const distinct = mDistinct;
    mDistinct = false;
    ForEachValue(1, false, [&](I_Value const& v) {
        if (!best) {
            best = v.Clone(true);
            return;
        }
        int const order = v.Compare(*best);
        if (mMax ? order > 0 : order < 0) best = v.Clone(true);
    });
    mDistinct = distinct;
    SetResult(best);
}

}  // namespace orx::zsql
