/*
 * Computes standard deviation, covariance and correlation in one pass over the group, updating
 * running means and sums of products of deviations. Preprocess first refuses arguments that do not
 * add, through SumKindOf; CalculateValue then walks the values or pairs, scales the sums and sets
 * a double or NULL. The running state is local to CalculateValue, so each group starts from zero.
 */
#include "sql/aggregates/enode_func_stats.h"

#include <cmath>

#include "kernel/errors/exceptions.h"
#include "sql/aggregates/enode_func_sum_avg.h"
#include "values/value_approximate.h"
#include "zshared/values/field_types.h"

namespace orx::zsql {

namespace {

smart_ptr<I_Value> DoubleValue(double x) {
    smart_ptr<I_Value> value(new Value_double_null(gDoubleDefaultPrecision, gDoubleDefaultScale));
    value->put_Double(x);
    value->put_IsNull(false);
    return value;
}

}  // namespace

ENode_Func_StdDev_Base::ENode_Func_StdDev_Base(smart_ptr<I_ENode> arg, bool distinct, std::uint32_t kind,
                                               String argText, bool population)
    : ENode_Func_Agr(std::move(arg), distinct, kind, std::move(argText)), mPopulation(population) {
    put_Name(population ? "STDDEV_POP" : "STDDEV");
    put_ArgLimits(1, 1);
    put_Descriptions("arg1", "");
}

std::uint32_t ENode_Func_StdDev_Base::SetFuncResultType() {
    put_ResultType(kDouble);
    return kDouble;
}

std::uint32_t ENode_Func_StdDev_Base::DefineFieldParameters(std::uint16_t& flags, std::uint32_t&) const {
    flags = 1;
    return kTypeDouble;
}

smart_ptr<I_ENode> ENode_Func_StdDev_Base::Preprocess(Environment* env) {
    smart_ptr<I_ENode> replacement = ENode_Func_Agr::Preprocess(env);
    // Called for its exception alone: an argument that is no number fails here, before a group is
    // walked. The kind it answers is dropped, since the values are read as double in any case.
    SumKindOf(*Arg(1), get_NodeName());
    put_ResultType(0);
    return replacement;
}

void ENode_Func_StdDev_Base::CalculateValue() {
    std::uint64_t n = 0;
    double mean = 0, m2 = 0;
    ForEachNumber<double>([&](double x) {
        ++n;
        // The first factor of the m2 step uses the mean before this value and the second the mean
        // after it, so the mean must change between the two. Values 2, 4, 6 give means 2, 3, 4 and
        // m2 0, 2, 8: STDDEV is sqrt(8 / 2) = 2, STDDEV_POP sqrt(8 / 3).
        double const delta = x - mean;
        mean += delta / static_cast<double>(n);
        m2 += delta * (x - mean);
    });
    if (n == 0) {
        SetNullResult();
        return;
    }
    // One value deviates by nothing: the sample form answers 0.0 for it,
    // as the population form does, and only a group with no value is NULL.
    std::uint64_t const divisor = mPopulation || n == 1 ? n : n - 1;
    double const variance = m2 > 0 ? m2 / static_cast<double>(divisor) : 0.0;
    SetResult(DoubleValue(std::sqrt(variance)));
}

ENode_Func_CovarCorr::ENode_Func_CovarCorr(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b, std::uint32_t kind,
                                           String argText)
    : ENode_Func_Agr(std::move(a), std::move(b), false, kind, std::move(argText)) {
    put_Name(kind == kAgrCorr ? "CORR" : "COVAR");
    put_ArgLimits(2, 2);
    put_Descriptions("arg1, arg2", "");
}

std::uint32_t ENode_Func_CovarCorr::SetFuncResultType() {
    put_ResultType(kDouble);
    return kDouble;
}

std::uint32_t ENode_Func_CovarCorr::DefineFieldParameters(std::uint16_t& flags, std::uint32_t&) const {
    flags = 1;
    return kTypeDouble;
}

smart_ptr<I_ENode> ENode_Func_CovarCorr::Preprocess(Environment* env) {
    smart_ptr<I_ENode> replacement = ENode_Func_Agr::Preprocess(env);
    SumKindOf(*Arg(1), get_NodeName());
    SumKindOf(*Arg(2), get_NodeName());
    put_ResultType(0);
    return replacement;
}

void ENode_Func_CovarCorr::CalculateValue() {
    std::uint64_t n = 0;
    double mx = 0, my = 0, cxy = 0, m2x = 0, m2y = 0;
    ForEachPair([&](I_Value const& a, I_Value const& b) {
        double const x = a.get_Double(), y = b.get_Double();
        ++n;
        // dx and dy are taken before their means move, the other factors after. For the pairs (1,
        // 2) and (3, 6) the second step has dx = 2, dy = 4 and means 2 and 4, so cxy = 4, m2x = 2,
        // m2y = 8: COVAR is 4 / 2 = 2 and CORR 4 / sqrt(16) = 1.
        double const dx = x - mx;
        mx += dx / static_cast<double>(n);
        double const dy = y - my;
        my += dy / static_cast<double>(n);
        cxy += dx * (y - my);
        m2x += dx * (x - mx);
        m2y += dy * (y - my);
    });
    if (n == 0) {
        SetNullResult();
        return;
    }
    if (mKind == kAgrCovar) {
        SetResult(DoubleValue(cxy / static_cast<double>(n)));
        return;
    }
    // A side that does not vary would make the divisor below zero. COVAR has already returned by
    // now.
    if (m2x <= 0 || m2y <= 0) {
        SetNullResult();
        return;
    }
    double r = cxy / std::sqrt(m2x * m2y);
    // Rounding can carry the quotient slightly past 1 or -1, which no correlation may exceed.
    if (r > 1) r = 1;
    if (r < -1) r = -1;
    SetResult(DoubleValue(r));
}

}  // namespace orx::zsql
