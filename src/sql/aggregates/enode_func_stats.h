// The statistics aggregates over the group's non-NULL numbers, computed in
// one pass with running means and co-moments (Welford's updates), so large
// values with a small spread keep their precision:
// - STDDEV (sample) and STDDEV_POP (population) standard deviation;
// - COVAR (population covariance) and CORR (correlation coefficient) over
//   the pairs where neither value is NULL.
// Results are doubles; NULL where the statistic is undefined: no value,
// STDDEV of one value, CORR where either side does not vary.
#pragma once

#include "sql/aggregates/enode_func_agr.h"

namespace orx::zsql {

class ENode_Func_StdDev_Base : public ENode_Func_Agr {
public:
    ENode_Func_StdDev_Base(smart_ptr<I_ENode> arg, bool distinct, std::uint32_t kind, String argText,
                           bool population);
    ENode_Func_StdDev_Base(ENode_Func_StdDev_Base const& other) = default;
    std::uint32_t SetFuncResultType() override;
    std::uint32_t DefineFieldParameters(std::uint16_t& flags, std::uint32_t& maxLength) const override;
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    void CalculateValue() override;

private:
    bool mPopulation;
};

class ENode_Func_StdDev : public ENode_Func_StdDev_Base {
public:
    ENode_Func_StdDev(smart_ptr<I_ENode> arg, bool distinct, std::uint32_t kind, String argText)
        : ENode_Func_StdDev_Base(std::move(arg), distinct, kind, std::move(argText), false) {}
    ENode_Func_StdDev(ENode_Func_StdDev const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_StdDev(*this)); }
    static AggrFuncInfo get_Info();
};

class ENode_Func_StdDev_Pop : public ENode_Func_StdDev_Base {
public:
    ENode_Func_StdDev_Pop(smart_ptr<I_ENode> arg, bool distinct, String argText)
        : ENode_Func_StdDev_Base(std::move(arg), distinct, kAgrStdDev, std::move(argText), true) {}
    ENode_Func_StdDev_Pop(ENode_Func_StdDev_Pop const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_StdDev_Pop(*this)); }
    static AggrFuncInfo get_Info();
};

class ENode_Func_CovarCorr : public ENode_Func_Agr {
public:
    ENode_Func_CovarCorr(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b, std::uint32_t kind, String argText);
    ENode_Func_CovarCorr(ENode_Func_CovarCorr const& other) = default;
    std::uint32_t SetFuncResultType() override;
    std::uint32_t DefineFieldParameters(std::uint16_t& flags, std::uint32_t& maxLength) const override;
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    void CalculateValue() override;
};

class ENode_Func_Covar : public ENode_Func_CovarCorr {
public:
    ENode_Func_Covar(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b, String argText)
        : ENode_Func_CovarCorr(std::move(a), std::move(b), kAgrCovar, std::move(argText)) {}
    ENode_Func_Covar(ENode_Func_Covar const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_Covar(*this)); }
    static AggrFuncInfo get_Info();
};

class ENode_Func_Corr : public ENode_Func_CovarCorr {
public:
    ENode_Func_Corr(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b, String argText)
        : ENode_Func_CovarCorr(std::move(a), std::move(b), kAgrCorr, std::move(argText)) {}
    ENode_Func_Corr(ENode_Func_Corr const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_Corr(*this)); }
    static AggrFuncInfo get_Info();
};

}  // namespace orx::zsql
