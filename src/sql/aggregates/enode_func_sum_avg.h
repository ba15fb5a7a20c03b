// SUM and AVG over the non-NULL values of the group (with DISTINCT: each
// different value once). Integers are added exactly: a SUM that leaves the
// 64 bits of its kind fails (xDataSQLError 0x22003) rather than wrap, and
// AVG adds in 128 bits and divides once, so its quotient is the exact
// average rounded to a double. Reals add in double, money stays money. A
// group without a value gives NULL to both. Arguments that are no numbers
// (texts, binaries, dates and times) are refused at preparation
// (xSyntaxOrAccessSQLError 0x42511).
#pragma once

#include "sql/aggregates/enode_func_agr.h"

namespace orx::zsql {

// How the values of a numeric argument are added.
enum class ESumKind { kSigned, kUnsigned, kReal, kMoney };

class ENode_Func_SumBase : public ENode_Func_Agr {
public:
    ENode_Func_SumBase(smart_ptr<I_ENode> arg, bool distinct, std::uint32_t kind, String argText, char const* name);
    ENode_Func_SumBase(ENode_Func_SumBase const& other) = default;
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    ESumKind get_SumKind() const { return mSumKind; }

protected:
    // Adds the group's values, read as T, to sum; answers how many.
    template <class T, class Sum>
    std::uint32_t AddValues(Sum& sum) {
        std::uint32_t count = 0;
        ForEachNumber<T>([&](T x) {
            sum += x;
            ++count;
        });
        return count;
    }
    // The same for unsigned 64-bit values.
    template <class Sum>
    std::uint32_t AddUnsigned(Sum& sum) {
        std::uint32_t count = 0;
        ForEachValue(1, false, [&](I_Value const& v) {
            sum += v.get_ULLong();
            ++count;
        });
        return count;
    }

    ESumKind mSumKind = ESumKind::kSigned;
};

class ENode_Func_Sum : public ENode_Func_SumBase {
public:
    ENode_Func_Sum(smart_ptr<I_ENode> arg, bool distinct, std::uint32_t kind, String argText);
    ENode_Func_Sum(ENode_Func_Sum const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_Sum(*this)); }
    std::uint32_t SetFuncResultType() override;
    std::uint32_t DefineFieldParameters(std::uint16_t& flags, std::uint32_t& maxLength) const override;
    void CalculateValue() override;
    static AggrFuncInfo get_Info();
};

class ENode_Func_Avg : public ENode_Func_SumBase {
public:
    ENode_Func_Avg(smart_ptr<I_ENode> arg, bool distinct, std::uint32_t kind, String argText);
    ENode_Func_Avg(ENode_Func_Avg const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_Avg(*this)); }
    std::uint32_t SetFuncResultType() override;
    std::uint32_t DefineFieldParameters(std::uint16_t& flags, std::uint32_t& maxLength) const override;
    void CalculateValue() override;
    static AggrFuncInfo get_Info();
};

// The way values of the argument's type add; refuses what does not add.
ESumKind SumKindOf(I_ENode& argument, char const* aggregate);

}  // namespace orx::zsql
