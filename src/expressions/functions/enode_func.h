// ENode_Func: the base of every node computed from argument nodes: the named
// SQL functions and operators, predicates, the conditional forms, CAST, the
// sequence functions and the aggregates. It owns the argument list (slots
// from 1, never empty: a missing argument is a placeholder node), checks the
// argument count against the class's limits, prepares the arguments,
// derives the result type, the one field the expression reads and the
// collator of its strings, wraps its value into an I_Value, dumps itself
// with its arguments, and offers the two rewrites of the optimiser.
//
// A concrete class sets in its constructor its display name, the argument
// limits, its help texts and (when not immutable) its volatility, overrides
// get_Family, Clone and the typed accessors it computes.
//
// Depth: a node is refused (kErrExpressionTooDeep) when its arguments would
// make it deeper than kMaxExpressionDepth. Threading: see i_enode.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "expressions/enode.h"
#include "expressions/functions/func_factory.h"
#include "values/array_forms.h"

namespace orx {

// The families of functions (get_Family) and the groups the listing of
// functions prints them under.
enum EFuncFamily : std::uint32_t {
    kFamilyNone = 0,
    kFamilyAggregation = 1,
    kFamilyBitwise = 2,
    kFamilyDateTime = 3,
    kFamilyFlowControl = 4,
    kFamilyLink = 5,
    kFamilyList = 6,
    kFamilyNumeric = 7,
    kFamilyOperators = 8,
    kFamilyPredicates = 9,
    kFamilyService = 10,
    kFamilyString = 11,
    kFamilyTrigonometry = 12,
};

// "Aggregation functions" ... "Trigonometry functions"; empty for others.
char const* FuncFamilyGroupName(std::uint32_t family);

// The rule two operands' texts compare by: the one's where the other has
// none or the same, none where the two differ (the caller's default then
// holds), as a function takes its arguments'.
I_Collator* OperandsCollator(I_Collator* a, I_Collator* b);

class ENode_Func : public ENode {
public:
    static constexpr std::uint16_t kNoMaxArgs = 0xFFFF;

    ENode_Func();
    explicit ENode_Func(smart_ptr<I_ENode> a1);
    ENode_Func(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2);
    ENode_Func(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2, smart_ptr<I_ENode> a3);
    explicit ENode_Func(smart_ptr<ArgumentList> args);
    // Copies the arguments through the node registry (shared ones stay
    // shared); the help texts start empty, the single field null.
    ENode_Func(ENode_Func const& other);
    ~ENode_Func() override;

    // ---- I_Node
    smart_ptr<I_Node> Clone() override { return nullptr; }
    // DumpSelf, then the arguments one level deeper.
    void Dump(I_OStream& stream) override;

    // ---- I_ENode
    // Settled on first demand by SetFuncResultType.
    std::uint32_t get_ResultType() const override;
    std::uint32_t get_ArrayResultType() const override { return mArrayResultType; }
    std::uint32_t get_ArrayItemsCount() const override { return mArrayItemsCount; }
    bool is_const() const override;
    bool is_function() const override { return true; }
    bool is_fieldDependent() const override;
    bool get_IsLeaf() const override { return false; }
    std::uint32_t get_ChildCount() const override { return mCount; }
    smart_ptr<I_ENode> get_Child(std::uint32_t index) const override;
    bool get_IsAggregative() const override;
    std::uint32_t get_JoinColumnIndex() const override;
    smart_ptr<I_TableEx> get_BaseTable() const override;
    void SetGroup(std::uint32_t group, std::uint32_t count) override;
    void SetSelection(smart_ptr<ArraySet> selection) override;
    void SetSelection2(smart_ptr<ArraySet> selection) override;
    void SetSelectionOverJoin(smart_ptr<I_TableStorage_Join> join, smart_ptr<ArraySet> selection) override;
    void SetSelectionOverJoin2(smart_ptr<I_TableStorage_Join> join, smart_ptr<ArraySet> selection) override;
    bool get_IsDirty() const override;
    bool DependOn(I_FieldEx const* field) const override;
    bool DependOnAny(smart_ptr<FieldList> fields) const override;
    void AddParticipatedFields(smart_ptr<FieldList> fields) override;
    I_FieldEx* DefineUsedField() override;
    I_Collator* DefineUsedCollator() override;
    I_FieldEx* GetSingleField() const override { return mSingleField; }
    void GetSequences(smart_ptr<SequenceList>& list) override;
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    void CleanUp() override;
    std::uint32_t FindChild(I_ENode const* child) const override;
    void RemoveChild(std::uint32_t index) override;
    void RemoveChild(I_ENode const* child) override;
    void ReplaceChild(std::uint32_t index, smart_ptr<I_ENode> node) override;
    smart_ptr<I_Value> toValue() override;
    void AddChild(smart_ptr<I_ENode> node) override;

    // ---- ENode_Func
    String const& get_ArgumentsDesc() const { return mArgumentsDesc; }
    String const& get_FuncDesc() const { return mFuncDesc; }
    virtual std::uint32_t get_Family() const { return mFamily; }
    // False only for the node of an SQL function defined in a database.
    virtual bool get_IsStandard() const { return true; }
    char const* get_NodeName() const { return mName ? mName : ""; }
    void put_NodeName(String const& name);
    // Computes and stores the result type: from INT, each argument of type
    // DOUBLE makes it DOUBLE unless it is MONEY, one of STRING, DATETIME,
    // DATE, TIME or MONEY makes it that type.
    virtual std::uint32_t SetFuncResultType();
    // The node's own line: name, " {join_index = ", the index, "}".
    virtual void DumpSelf(I_OStream& stream);
    std::uint16_t get_MinArgsCount() const { return mMinArgs; }
    std::uint16_t get_MaxArgsCount() const { return mMaxArgs; }
    void put_ArrayResult(std::uint32_t resultType, std::uint32_t itemCount) {
        mArrayResultType = resultType;
        mArrayItemsCount = itemCount;
    }

    // Flattens arguments of the node's own kind into it (one level).
    virtual void Optimise_PullUp();
    // Folds the constant arguments into one constant.
    virtual void Optimise_SuppressConstants();

    // The rewrites' view of the node: 1 for a predicate, 2 for an
    // arithmetic operator, 0 for any other; and the predicate or operator
    // kind (get_PredType, get_OperType).
    virtual std::uint32_t get_RewriteFamily() const { return 0; }
    virtual std::uint32_t get_RewriteKind() const { return 0; }
    // Whether the arguments may be reordered without changing the value.
    // Only such nodes fold their constant arguments (a folded constant goes
    // last).
    virtual bool get_ArgumentsCommute() const { return false; }

    // Replaces the arguments by the list (checking the count against the
    // limits: xMethodError 0x9050C, 0x9050D); empty items become placeholders.
    void AssignArgs(smart_ptr<ArgumentList> args);
    // The argument at index (1-based, unchecked), without a new reference.
    I_ENode* Arg(std::uint32_t index) const { return mArgs[index - 1].get(); }

protected:
    void put_Name(char const* name) { mName = name; }
    void put_ArgLimits(std::uint16_t minimum, std::uint16_t maximum) {
        mMinArgs = minimum;
        mMaxArgs = maximum;
    }
    void put_Descriptions(char const* arguments, char const* description);
    void put_Family(std::uint32_t family) { mFamily = family; }
    // Throws 0x9050C / 0x9050D when count is outside the limits.
    void CheckArgCount(std::uint32_t count) const;
    // Recomputes the node's depth from its arguments and refuses too deep a tree.
    void UpdateDepth();
    // The largest max_length of the arguments for the record (for the
    // conditional forms), and their length type (2 when any is per record).
    std::uint32_t MaxArgLength(RecID id);
    std::uint32_t ArgsLengthType();

    std::uint32_t mArrayResultType = 0;
    std::uint32_t mArrayItemsCount = 0;

private:
    void Reserve(std::uint32_t capacity);
    void ReleaseArgs();

    std::uint32_t mFamily = 0;
    char const* mName = nullptr;
    std::string mStoredName;
    std::unique_ptr<smart_ptr<I_ENode>[]> mArgs;
    std::uint16_t mCapacity = 0;
    std::uint16_t mCount = 0;
    std::uint16_t mMinArgs = 0;
    std::uint16_t mMaxArgs = kNoMaxArgs;
    String mArgumentsDesc;
    String mFuncDesc;
    I_FieldEx* mSingleField = nullptr;
    // Set once the used field and collator are settled (by Preprocess), so
    // that a parent asking again does not walk the subtree again.
    bool mUsedFieldKnown = false;
    bool mCollatorKnown = false;
    // The rule of the texts the arguments' fields give, once settled: the
    // node's value carries it, not the environment's collator the node
    // itself falls back to.
    I_Collator* mArgumentsCollator = nullptr;
};

}  // namespace orx

namespace orx {

// The node's value for record 0 as a new nullable value of the result
// type (INT, DOUBLE, STRING, DATETIME, DATE, TIME, MONEY); empty for others.
smart_ptr<I_Value> MakeValueOfNode(I_ENode& node, std::uint32_t resultType);

}  // namespace orx
