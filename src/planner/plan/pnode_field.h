// The field search nodes: plan leaves that answer a condition on one field
// with one search of that field: a value, not a value, a range, lists of
// values and ranges, NULLs, LIKE, ILIKE and regular-expression patterns,
// starts-with, ends-with and contains, and record ids in a list. The field
// decides whether its index or a scan of its values serves the search; the
// node passes its input set on as the field's selection, names the search
// in the EXPLAIN tree and counts what was found.
//
// The planner makes them with a field that is never null and with constant
// values, patterns and lists, also never null.
#pragma once

#include <vector>

#include "expressions/field_nodes/enode_pointed_field.h"
#include "fields/i_field_ex.h"
#include "planner/plan/pnode.h"
#include "zshared/values/i_value.h"
#include "zshared/containers/range.h"

namespace orx {

class PNode_Field : public PNode {
public:
    PNode_Field(smart_ptr<Plan> const& plan, smart_ptr<I_FieldEx> field) : PNode(plan), mField(std::move(field)) {}

    // Whether the field is indexed (also for searches no index serves).
    bool CanDoIndexedSearch() const override { return mField && mField->get_Indexed(); }
    I_FieldEx* get_Field() const { return mField.get(); }

protected:
    // The search under the node's entry (target "Field", the field's name,
    // the times, the action, the uses-index flag when asked and the rows).
    template <class Search>
    smart_ptr<BitSet> Run(Node_Explain* explain, String const& action, bool showUsesIndex, Search&& search) const {
        Node_Explain* entry = StartEntry(explain);
        smart_ptr<BitSet> result = search();
        FinishEntry(entry, action, showUsesIndex, result);
        return result;
    }
    Node_Explain* StartEntry(Node_Explain* explain) const;
    void FinishEntry(Node_Explain* entry, String const& action, bool showUsesIndex,
                     smart_ptr<BitSet> const& result) const;

    smart_ptr<I_FieldEx> mField;
};

// The kinds that search for one value.
class PNode_Field_WithValue : public PNode_Field {
public:
    PNode_Field_WithValue(smart_ptr<Plan> const& plan, smart_ptr<I_FieldEx> field, smart_ptr<I_Value> value)
        : PNode_Field(plan, std::move(field)), mValue(std::move(value)) {}
    smart_ptr<I_Value> const& get_SearchValue() const { return mValue; }
    void put_SearchValue(smart_ptr<I_Value> value) { mValue = std::move(value); }
    // The constant of the condition the value was read from (a bound
    // parameter's node among them), when the planner took it as it stands:
    // a later run may read it again rather than plan anew.
    I_ENode* get_ValueSource() const { return mSource.get(); }
    void put_ValueSource(smart_ptr<I_ENode> source) { mSource = std::move(source); }

protected:
    smart_ptr<I_Value> mValue;
    smart_ptr<I_ENode> mSource;
};

class PNode_Field_Value : public PNode_Field_WithValue {
public:
    using PNode_Field_WithValue::PNode_Field_WithValue;
    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> input, Node_Explain* explain) override;
};

class PNode_Field_NotValue : public PNode_Field_WithValue {
public:
    using PNode_Field_WithValue::PNode_Field_WithValue;
    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> input, Node_Explain* explain) override;
};

// A null range finds nothing.
class PNode_Field_Range : public PNode_Field {
public:
    PNode_Field_Range(smart_ptr<Plan> const& plan, smart_ptr<I_FieldEx> field, smart_ptr<Range const> range)
        : PNode_Field(plan, std::move(field)), mRange(std::move(range)) {}
    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> input, Node_Explain* explain) override;
    smart_ptr<Range const> const& get_Range() const { return mRange; }

private:
    smart_ptr<Range const> mRange;
};

class PNode_Field_AV : public PNode_Field {
public:
    PNode_Field_AV(smart_ptr<Plan> const& plan, smart_ptr<I_FieldEx> field, ValueList values)
        : PNode_Field(plan, std::move(field)), mValues(std::move(values)) {}
    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> input, Node_Explain* explain) override;
    ValueList const& get_Values() const { return mValues; }

private:
    ValueList mValues;
};

class PNode_Field_AR : public PNode_Field {
public:
    PNode_Field_AR(smart_ptr<Plan> const& plan, smart_ptr<I_FieldEx> field, RangeList ranges)
        : PNode_Field(plan, std::move(field)), mRanges(std::move(ranges)) {}
    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> input, Node_Explain* explain) override;
    RangeList const& get_Ranges() const { return mRanges; }

private:
    RangeList mRanges;
};

class PNode_Field_AVR : public PNode_Field {
public:
    PNode_Field_AVR(smart_ptr<Plan> const& plan, smart_ptr<I_FieldEx> field, ValueList values, RangeList ranges)
        : PNode_Field(plan, std::move(field)), mValues(std::move(values)), mRanges(std::move(ranges)) {}
    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> input, Node_Explain* explain) override;
    ValueList const& get_Values() const { return mValues; }
    RangeList const& get_Ranges() const { return mRanges; }

private:
    ValueList mValues;
    RangeList mRanges;
};

// not false: IS NULL; true: IS NOT NULL.
class PNode_Field_IsNull : public PNode_Field {
public:
    PNode_Field_IsNull(smart_ptr<Plan> const& plan, smart_ptr<I_FieldEx> field, bool isNot)
        : PNode_Field(plan, std::move(field)), mNot(isNot) {}
    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> input, Node_Explain* explain) override;
    bool get_Not() const { return mNot; }

private:
    bool mNot;
};

class PNode_Field_Like : public PNode_Field {
public:
    PNode_Field_Like(smart_ptr<Plan> const& plan, smart_ptr<I_FieldEx> field, smart_ptr<I_Value> pattern,
                     char16_t escape)
        : PNode_Field(plan, std::move(field)), mPattern(std::move(pattern)), mEscape(escape) {}
    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> input, Node_Explain* explain) override;

protected:
    smart_ptr<I_Value> mPattern;
    char16_t mEscape;
};

class PNode_Field_ILike : public PNode_Field_Like {
public:
    using PNode_Field_Like::PNode_Field_Like;
    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> input, Node_Explain* explain) override;
};

// The value is the pattern.
class PNode_Field_RegEx : public PNode_Field_WithValue {
public:
    using PNode_Field_WithValue::PNode_Field_WithValue;
    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> input, Node_Explain* explain) override;
};

// The text searches of string-like fields; any other field is refused with
// xFieldError 0x8050A (the field's name and type name).
class PNode_Field_Text : public PNode_Field_WithValue {
public:
    enum EKind { kStartsWith, kEndsWith, kContains };
    PNode_Field_Text(smart_ptr<Plan> const& plan, smart_ptr<I_FieldEx> field, smart_ptr<I_Value> value, EKind kind)
        : PNode_Field_WithValue(plan, std::move(field), std::move(value)), mKind(kind) {}
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> input, Node_Explain* explain) override;

private:
    EKind mKind;
};

class PNode_Field_Left : public PNode_Field_Text {
public:
    PNode_Field_Left(smart_ptr<Plan> const& plan, smart_ptr<I_FieldEx> field, smart_ptr<I_Value> value)
        : PNode_Field_Text(plan, std::move(field), std::move(value), kStartsWith) {}
    void DumpSelf(I_OStream& stream) override;
};

class PNode_Field_Right : public PNode_Field_Text {
public:
    PNode_Field_Right(smart_ptr<Plan> const& plan, smart_ptr<I_FieldEx> field, smart_ptr<I_Value> value)
        : PNode_Field_Text(plan, std::move(field), std::move(value), kEndsWith) {}
    void DumpSelf(I_OStream& stream) override;
};

class PNode_Field_Contains : public PNode_Field_Text {
public:
    PNode_Field_Contains(smart_ptr<Plan> const& plan, smart_ptr<I_FieldEx> field, smart_ptr<I_Value> value)
        : PNode_Field_Text(plan, std::move(field), std::move(value), kContains) {}
    void DumpSelf(I_OStream& stream) override;
};

// Record ids in (not false) or not in (not true) a list. Only existing
// records are answered: a listed id of a deleted or never-added record is
// not a record of the table.
class PNode_RecIDField_In : public PNode_Field {
public:
    PNode_RecIDField_In(smart_ptr<Plan> const& plan, smart_ptr<I_FieldEx> field, ValueList values, bool isNot)
        : PNode_Field(plan, std::move(field)), mValues(std::move(values)), mNot(isNot) {}
    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> input, Node_Explain* explain) override;
    ValueList const& get_Values() const { return mValues; }
    bool get_Not() const { return mNot; }

private:
    smart_ptr<BitSet> Select(smart_ptr<BitSet> const& input) const;

    ValueList mValues;
    bool mNot;
};

// A condition on a field of another table reached from this one through
// pointers and links: the child searches the far table, and its records are
// carried back along the chain to the records of this table that reach
// them. A record whose chain breaks reaches none. The node's field is the
// far field.
class PNode_Field_Point : public PNode_Field {
public:
    PNode_Field_Point(smart_ptr<Plan> const& plan, smart_ptr<I_FieldEx> field, smart_ptr<PointedSteps> operations,
                      smart_ptr<PNode> child)
        : PNode_Field(plan, std::move(field)), mOperations(std::move(operations)), mChild(std::move(child)) {}
    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> input, Node_Explain* explain) override;
    smart_ptr<PointedSteps> const& get_Operations() const { return mOperations; }
    smart_ptr<PNode> const& get_Child() const { return mChild; }

private:
    smart_ptr<PointedSteps> mOperations;
    smart_ptr<PNode> mChild;
};

}  // namespace orx
