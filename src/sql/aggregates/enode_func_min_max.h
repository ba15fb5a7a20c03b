// MIN and MAX: the least and the greatest non-NULL value of the group by
// the values' own comparison; of equal values the one met first. NULL for
// a group without a value. The result keeps the argument's kind. Over a
// whole table, an indexed field's index gives the extreme without a scan:
// MIN at its first pair with a value, MAX at the first record of its last
// key with a value (the record a scan would keep among equal values).
#pragma once

#include "expressions/bytes_choice.h"
#include "indexes/i_index.h"
#include "sql/aggregates/enode_func_agr.h"

namespace orx::zsql {

// It answers one of its argument's values: a BLOB argument's bytes.
class ENode_Func_MinMax : public ENode_Func_Agr, public BytesChoice {
public:
    bool ReadChosenBytes(RecID, std::string& bytes) override { return ReadResultBytes(bytes); }
    bool AnyAnswer(std::function<bool(I_ENode&)> const& test) override { return get_ChildCount() > 0 && test(*Arg(1)); }
    ENode_Func_MinMax(smart_ptr<I_ENode> arg, bool distinct, std::uint32_t kind, String argText, bool max);
    ENode_Func_MinMax(ENode_Func_MinMax const& other) = default;
    std::uint32_t DefineFieldParameters(std::uint16_t& flags, std::uint32_t& maxLength) const override;
    // A NULL for every group over an argument of no type, and of none itself.
    bool get_IsOfNoType() const override {
        return ENode_Func_Agr::get_IsOfNoType() || (get_ChildCount() > 0 && Arg(1)->get_IsOfNoType());
    }
    void CalculateValue() override;
    // Not when the index gives the value.
    bool get_NumbersMayBeReadAhead(bool& integer) const override;
    bool get_IsMax() const { return mMax; }

private:
    // The index of the argument field when the selection holds every record
    // of the field's table in one group; null otherwise.
    smart_ptr<I_Index> WholeTableIndex() const;
    // The extreme through the index; false when none serves.
    bool CalculateByIndex();

    bool mMax;
};

class ENode_Func_Min : public ENode_Func_MinMax {
public:
    ENode_Func_Min(smart_ptr<I_ENode> arg, bool distinct, std::uint32_t kind, String argText)
        : ENode_Func_MinMax(std::move(arg), distinct, kind, std::move(argText), false) {}
    ENode_Func_Min(ENode_Func_Min const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_Min(*this)); }
    static AggrFuncInfo get_Info();
};

class ENode_Func_Max : public ENode_Func_MinMax {
public:
    ENode_Func_Max(smart_ptr<I_ENode> arg, bool distinct, std::uint32_t kind, String argText)
        : ENode_Func_MinMax(std::move(arg), distinct, kind, std::move(argText), true) {}
    ENode_Func_Max(ENode_Func_Max const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_Max(*this)); }
    static AggrFuncInfo get_Info();
};

}  // namespace orx::zsql
