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
    // Numbers are compared as numbers; the result keeps the argument's kind.
    if (ArgumentIsInteger() || ArgumentIsReal()) {
        bool found = false;
        bool const integer = ArgumentIsInteger();
        long long bestInteger = 0;
        double bestReal = 0;
        if (integer)
            ForEachNumber<long long>([&](long long x) {
                if (!found || (mMax ? x > bestInteger : x < bestInteger)) bestInteger = x;
                found = true;
            });
        else
            ForEachNumber<double>([&](double x) {
                if (!found || (mMax ? x > bestReal : x < bestReal)) bestReal = x;
                found = true;
            });
        if (!found) {
            SetNullResult();
            return;
        }
        smart_ptr<I_Value> value = MakeValueHolder(*Arg(1));
        if (integer)
            value->put_LLong(bestInteger);
        else
            value->put_Double(bestReal);
        value->put_IsNull(false);
        SetResult(value);
        return;
    }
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
