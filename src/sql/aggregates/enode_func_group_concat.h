// GROUP_CONCAT: the texts of the group's non-NULL values joined by the
// separator ("," unless given), in the group's order (with DISTINCT each
// different value once, where it first appears); NULL for a group without
// a value. The result is a text.
#pragma once

#include "sql/aggregates/enode_func_agr.h"

namespace orx::zsql {

class ENode_Func_Group_Concat : public ENode_Func_Agr {
public:
    ENode_Func_Group_Concat(smart_ptr<I_ENode> arg, bool distinct, String separator, String argText);
    ENode_Func_Group_Concat(ENode_Func_Group_Concat const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_Group_Concat(*this)); }
    std::uint32_t SetFuncResultType() override;
    std::uint32_t DefineFieldParameters(std::uint16_t& flags, std::uint32_t& maxLength) const override;
    void CalculateValue() override;
    String const& get_Separator() const { return mSeparator; }
    static AggrFuncInfo get_Info();

private:
    String mSeparator;
};

}  // namespace orx::zsql
