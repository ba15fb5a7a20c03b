// RAND, RAND_INT and RAND_DOUBLE: random numbers from a generator made for
// each value. RAND() is from 0 to 1 (1 excluded); RAND(N) is derived from
// the seed N alone, so it is the same on every record, in every statement
// and every run. RAND_INT and RAND_DOUBLE lie between their bounds, both
// included; a constant bound is read once when the node is prepared, a
// maximum below the minimum is refused when a record is evaluated
// (xMethodError 0x9050B with the name and "min, max"). None is ever constant.
// Threading: see expressions/i_enode.h.
#pragma once

#include "expressions/cloneable.h"
#include "expressions/functions/enode_func_typed.h"

namespace orx {

class ENode_Func_Rand : public Cloneable<ENode_Func_Rand, ENode_Func_Double> {
public:
    ENode_Func_Rand();
    bool is_const() const override { return false; }
    double double_val(RecID id) override;
};

class ENode_Func_Rand_Int : public Cloneable<ENode_Func_Rand_Int, ENode_Func_Int> {
public:
    ENode_Func_Rand_Int();
    // A copy reads its bounds per record until it is prepared.
    ENode_Func_Rand_Int(ENode_Func_Rand_Int const& other) : Cloneable(other) {}
    bool is_const() const override { return false; }
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    int long_val(RecID id) override;
    long long llong_val(RecID id) override { return long_val(id); }

private:
    void CalculateMinValue(RecID id);
    void CalculateMaxValue(RecID id);

    bool mMinConst = false;
    std::int32_t mMin = 0;
    bool mMaxConst = false;
    std::int32_t mMax = 0;
    bool mConstNull = false;
};

class ENode_Func_Rand_Double : public Cloneable<ENode_Func_Rand_Double, ENode_Func_Double> {
public:
    ENode_Func_Rand_Double();
    ENode_Func_Rand_Double(ENode_Func_Rand_Double const& other) : Cloneable(other) {}
    bool is_const() const override { return false; }
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    double double_val(RecID id) override;

private:
    void CalculateMinValue(RecID id);
    void CalculateMaxValue(RecID id);

    bool mMinConst = false;
    double mMin = 0;
    bool mMaxConst = false;
    double mMax = 0;
    bool mConstNull = false;
};

}  // namespace orx
