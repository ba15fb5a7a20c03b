// COUNT(*) and COUNT(x): the number of positions of the group, and the
// number of them at which x is not NULL (with DISTINCT: of the different
// non-NULL values). The result is an unsigned 32-bit number, never NULL;
// an empty group counts 0.
#pragma once

#include "sql/aggregates/enode_func_agr.h"

namespace orx::zsql {

class ENode_Func_CountStar : public ENode_Func_Agr {
public:
    explicit ENode_Func_CountStar(String argText);
    ENode_Func_CountStar(ENode_Func_CountStar const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_CountStar(*this)); }
    std::uint32_t SetFuncResultType() override;
    std::uint32_t DefineFieldParameters(std::uint16_t& flags, std::uint32_t& maxLength) const override;
    void CalculateValue() override;
    static AggrFuncInfo get_Info();
};

class ENode_Func_Count : public ENode_Func_Agr {
public:
    ENode_Func_Count(smart_ptr<I_ENode> arg, bool distinct, std::uint32_t kind, String argText);
    ENode_Func_Count(ENode_Func_Count const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_Count(*this)); }
    std::uint32_t SetFuncResultType() override;
    std::uint32_t DefineFieldParameters(std::uint16_t& flags, std::uint32_t& maxLength) const override;
    void CalculateValue() override;
    static AggrFuncInfo get_Info();
};

// A non-NULL unsigned 32-bit value holding the count.
smart_ptr<I_Value> MakeCountValue(std::uint32_t count);

}  // namespace orx::zsql
