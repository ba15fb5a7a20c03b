// FIRST and LAST: the argument's value at the first and at the last
// position of the group, NULL included; NULL for an empty group.
#pragma once

#include "expressions/bytes_choice.h"
#include "sql/aggregates/enode_func_agr.h"

namespace orx::zsql {

// It answers one of its argument's values: a BLOB argument's bytes.
class ENode_Func_Group_FirstLast_Base : public ENode_Func_Agr, public BytesChoice {
public:
    bool ReadChosenBytes(RecID, std::string& bytes) override { return ReadResultBytes(bytes); }
    bool AnyAnswer(std::function<bool(I_ENode&)> const& test) override { return get_ChildCount() > 0 && test(*Arg(1)); }
    // kind 12 (kAgrFirst): FIRST; any other: LAST.
    ENode_Func_Group_FirstLast_Base(smart_ptr<I_ENode> arg, std::uint32_t kind, String argText);
    ENode_Func_Group_FirstLast_Base(ENode_Func_Group_FirstLast_Base const& other) = default;
    std::uint32_t DefineFieldParameters(std::uint16_t& flags, std::uint32_t& maxLength) const override;
    void CalculateValue() override;
};

class ENode_Func_Group_First : public ENode_Func_Group_FirstLast_Base {
public:
    ENode_Func_Group_First(smart_ptr<I_ENode> arg, String argText)
        : ENode_Func_Group_FirstLast_Base(std::move(arg), kAgrFirst, std::move(argText)) {}
    ENode_Func_Group_First(ENode_Func_Group_First const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_Group_First(*this)); }
    static AggrFuncInfo get_Info();
};

class ENode_Func_Group_Last : public ENode_Func_Group_FirstLast_Base {
public:
    ENode_Func_Group_Last(smart_ptr<I_ENode> arg, String argText)
        : ENode_Func_Group_FirstLast_Base(std::move(arg), kAgrLast, std::move(argText)) {}
    ENode_Func_Group_Last(ENode_Func_Group_Last const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_Group_Last(*this)); }
    static AggrFuncInfo get_Info();
};

}  // namespace orx::zsql
