// The linked-record aggregates: for the current record of a table T1,
// COUNT_LINKED counts the records of T2 that a link joins to it, and
// SUM_LINKED, MIN_LINKED, MAX_LINKED and AVG_LINKED aggregate one field of
// T2 over them. The search runs at every evaluation; nothing is kept from
// one record to the next.
//
//   count_linked(T1, link [, direction])
//   sum_linked(T1, link, field [, direction])      (min, max, avg alike)
//
// T1, the link and the direction ("TOCHILD" or "TOPARENT", any case; for a
// link of a table with itself) are bare names; the field is a field of T2,
// qualified by T2's name or not. ENode_Link is also the node of a bare link
// name in an expression ("LINK").
//
// Errors, all while preparing: a wrong kind of argument or a direction of
// neither name xMethodError 0x9050B (name, argument number), no table of
// the name xTableError 0x70503, T1 not among two or more tables in scope
// xFeatureError 0xA000, no link xLinkError 0x81502, a table that is not one
// of the link's xLinkError 0x81505 (table, link), no field of T2
// xFieldError 0x8050B (name).
//
// Over a join row, T1's record is the row's record of T1; a row without
// one gives NULL (0 for the count) rather than reading the row number as a
// record of T1. An aggregate of no linked value is NULL; NULL field values
// are skipped. The nodes keep a reference on the link and both tables.
// Threading: see expressions/i_enode.h.
#pragma once

#include "expressions/cloneable.h"
#include "expressions/functions/enode_func.h"
#include "links/i_link.h"
#include "tables/i_table_ex.h"

namespace orx {

class ENode_Field;

class ENode_Link : public Cloneable<ENode_Link, ENode_Func> {
public:
    // The node of a function; preparing it finds the link.
    ENode_Link();
    // The node of a bare link name: the link and its two tables.
    explicit ENode_Link(smart_ptr<I_Link> link);
    // A copy reads like its source (the same link, tables and field).

    std::uint32_t get_Family() const override { return kFamilyLink; }
    std::uint32_t get_JoinColumnIndex() const override { return mJoinColumnIndex; }
    // Takes T1's record from the row; the field of T2 reads linked records,
    // not the row's, so the row goes no further.
    void Set_JoinMixedFields_Values(MemPtr<unsigned int>* row) override;
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    bool is_const() const override { return false; }
    bool is_fieldDependent() const override { return true; }
    // The value belongs to T1's record, not to any one field.
    I_FieldEx* DefineUsedField() override { return nullptr; }
    std::uint32_t SetFuncResultType() override { return mResultType = mLinkResultType; }

    smart_ptr<I_Link const> get_Link() const { return smart_ptr<I_Link const>(mLink.get()); }
    I_TableEx* get_TableT1() const { return mTable.get(); }
    I_TableEx* get_OppositeTable() const { return mOpposite.get(); }
    ERecursionDirection get_RecursionDirection() const { return mDirection; }

protected:
    // Whether the arguments are T1, the link and the direction only.
    virtual bool CountsOnly() const { return false; }

    void PreprocessFirstParam(Environment* env);
    void PreprocessSecondParam(Environment* env);
    void PreprocessThirdParam(Environment* env);
    void PreprocessFourthParam(I_ENode* arg, char const* number);
    smart_ptr<I_ENode> PreprocessOppositeTable(Environment* env, String const& qualifier, I_ENode* arg);
    void SetResultType_BasedOnThirdParam();
    // The records of T2 linked to T1's record; null when none.
    smart_ptr<ArraySet> SelectLinked(RecID id) const;
    // T1's record: the join row's when there is one; false when the row
    // holds none or there is no link.
    bool RecordOf(RecID id, RecID& record) const;
    ENode_Field* FieldNode() const;

    [[noreturn]] void BadArgument(char const* number) const;

    smart_ptr<I_Link> mLink;
    smart_ptr<I_TableEx> mTable;
    smart_ptr<I_TableEx> mOpposite;
    ERecursionDirection mDirection = kFromParentToChild;
    std::uint32_t mJoinColumnIndex = 0;
    RecID mJoinRecID = 0;
    bool mOverJoin = false;
    bool mBare = false;
    std::uint32_t mLinkResultType = kInt;
};

class ENode_Link_Count : public Cloneable<ENode_Link_Count, ENode_Link> {
public:
    ENode_Link_Count();
    // Never NULL.
    int long_val(RecID id) override;
    long long llong_val(RecID id) override { return long_val(id); }
    double double_val(RecID id) override { return long_val(id); }
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    std::uint32_t setup_length_type() override { return mLengthType = 1; }
    std::uint32_t define_length(RecID) override { return 10; }

protected:
    bool CountsOnly() const override { return true; }
};

// The four aggregates of a field; the kind picks the one computed.
class ENode_Link_Aggregate : public Cloneable<ENode_Link_Aggregate, ENode_Link> {
public:
    enum Kind { kSum, kMin, kMax, kAvg };

    explicit ENode_Link_Aggregate(Kind kind);

    // Sums wrap in the getter's width; an average truncates toward zero in
    // the integer getters.
    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
    // Sum and average: the text of double_val. Minimum and maximum of a
    // text field: the least or greatest text in code-unit order; of other
    // fields the text of the number.
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    std::uint32_t setup_length_type() override { return mLengthType = 1; }
    std::uint32_t define_length(RecID id) override;

private:
    template <class T, class Read>
    T Aggregate(RecID id, Read read);
    std::unique_ptr<String> TextExtreme(RecID id);
    std::unique_ptr<String> NumberText(RecID id);

    Kind mKind;
};

#define ORX_LINKED_AGGREGATE(Name, kind)                                                  \
    class Name : public ENode_Link_Aggregate {                                            \
    public:                                                                               \
        Name() : ENode_Link_Aggregate(kind) {}                                            \
        Name(Name const& other) = default;                                                \
        smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new Name(*this)); } \
    };
ORX_LINKED_AGGREGATE(ENode_Link_Sum, kSum)
ORX_LINKED_AGGREGATE(ENode_Link_Min, kMin)
ORX_LINKED_AGGREGATE(ENode_Link_Max, kMax)
ORX_LINKED_AGGREGATE(ENode_Link_Avg, kAvg)
#undef ORX_LINKED_AGGREGATE

}  // namespace orx
