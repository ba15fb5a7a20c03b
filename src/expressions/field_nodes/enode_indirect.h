// ENode_Indirect: the current value of one declared variable or parameter
// for one client. It stands where the value is needed and passes nearly
// every operation to the node it holds, its target; an assignment copies
// the new value into the target or makes the new node the target. A
// declared type lives beside the target as a type node (an empty constant
// of the type) that takes over every new value converted to that type, so
// that type queries and reads come out in the declared type.
//
// Self reference: a value that refers to the variable itself (@y = (@y + 1)
// * 2) is evaluated once and stored as a constant, never kept as a node that
// reads the variable; and a read or query that comes back to the node
// while it is answering (variables assigned from each other) answers NULL,
// so no assignment leads to unbounded recursion.
//
// Threading: one client's value, used by one thread at a time.
#pragma once

#include <cstdint>

#include "expressions/enode.h"
#include "expressions/enode_type_def.h"
#include "expressions/run_values_epoch.h"

namespace orx {

class ENode_Indirect : public ENode {
public:
    explicit ENode_Indirect(smart_ptr<ENode_TypeDef> typeDef = nullptr);
    ENode_Indirect(ENode_Indirect const& other);
    ~ENode_Indirect() override;

    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Indirect(*this)); }
    void Dump(I_OStream& stream) override;

    // ---- identity and type
    std::uint32_t get_Type() const override;
    std::uint32_t get_ResultType() const override;
    std::uint32_t get_FuncType() const override;
    smart_ptr<I_Type> get_CustomType() const override;
    std::uint32_t get_ArrayType() const override;
    std::uint32_t get_ArrayResultType() const override;
    std::uint32_t get_ArrayItemsCount() const override;

    // ---- flags and structure
    bool is_const() const override { return mSubQuery; }
    bool is_null() const override;
    bool is_indirect() const override { return true; }
    bool is_fieldDependent() const override;
    bool get_IsLeaf() const override;
    std::uint32_t get_ChildCount() const override;
    smart_ptr<I_ENode> get_Child(std::uint32_t index) const override;
    bool get_IsAggregative() const override;
    std::uint32_t get_JoinColumnIndex() const override;
    smart_ptr<I_TableEx> get_BaseTable() const override;
    DTFormat const* get_DTFormat() const override;

    // ---- modes
    void UsePrevValues(bool use) override;
    void SetOwnValueMode(bool own) override;
    void SetGroup(std::uint32_t group, std::uint32_t count) override;
    void SetSelection(smart_ptr<ArraySet> selection) override;
    void SetSelection2(smart_ptr<ArraySet> selection) override;
    void SetSelectionOverJoin(smart_ptr<I_TableStorage_Join> join, smart_ptr<ArraySet> selection) override;
    void SetSelectionOverJoin2(smart_ptr<I_TableStorage_Join> join, smart_ptr<ArraySet> selection) override;
    void Set_JoinMixedFields_Values(MemPtr<unsigned int>* row) override;

    // ---- values
    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    smart_ptr<I_ENode> array_val(RecID id) override;
    smart_ptr<I_ValueVariant> variant_val(RecID id) override;
    void Assign(smart_ptr<I_ENode> node) override;
    smart_ptr<I_Value> toValue() override;

    // ---- lengths
    std::uint32_t GetLengthType() override;
    std::uint32_t setup_length_type() override;
    std::uint32_t max_length(RecID id) override;
    std::uint32_t GetBytes(RecID id) override;
    std::uint32_t define_length(RecID id) override;

    // ---- what the tree reads
    bool get_IsDirty() const override;
    bool DependOn(I_FieldEx const* field) const override;
    bool DependOnAny(smart_ptr<FieldList> fields) const override;
    void AddParticipatedFields(smart_ptr<FieldList> fields) override;
    I_FieldEx* DefineUsedField() override;
    I_Collator* DefineUsedCollator() override;
    I_FieldEx* GetSingleField() const override;
    void GetSequences(smart_ptr<SequenceList>& list) override;
    std::uint32_t DefineFieldParameters(std::uint16_t& flags, std::uint32_t& maxLength) const override;
    LockResult Lock_PointedTable(smart_ptr<Set> set, std::uint8_t kind, std::uint16_t owner) override;
    bool Unlock_PointedSet(smart_ptr<Set> set, std::uint16_t owner) override;

    // ---- preparation
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    smart_ptr<I_ENode> OptimiseSelf() override;
    std::uint32_t FindChild(I_ENode const* child) const override;
    void RemoveChild(std::uint32_t index) override;
    void RemoveChild(I_ENode const* child) override;
    void ReplaceChild(std::uint32_t index, smart_ptr<I_ENode> node) override;
    bool CompareTree(I_ENode const* other) const override;
    smart_ptr<RangeList> toRange() const override;

    // ---- the holder
    // Stores the value of the node, evaluated now, in a constant of its own:
    // the form for a value that refers to this variable.
    void IndirectAssign(smart_ptr<I_ENode> node);
    void SetSubQueryMode(bool on) { mSubQuery = on; }
    bool get_SubQueryMode() const { return mSubQuery; }
    // Clears the assigned flag: the next assignment installs a new target.
    void ClearAssigned() {
        mAssigned = false;
        RunValuesEpoch::Note();
    }
    // As ClearAssigned then Assign of a constant that reads no variable
    // (a call binding its argument's value): no walk, no copy.
    void TakeConstant(smart_ptr<I_ENode> const& constant) {
        if (mTarget != constant) mTarget = constant;
        mAssigned = true;
        TypeNodeTakesTarget();
        RunValuesEpoch::Note();
    }
    // A call binding its argument's value: the declared type's node takes
    // it straight from the argument (which reads no variable and answers
    // that node's result type), and reads take it there. False, nothing
    // done, for a holder without a declared type.
    bool TakeValueOf(smart_ptr<I_ENode> const& argument) {
        if (!mTypeNode || mSubQuery) return false;
        mTypeNode->Assign(argument);
        mTarget = mTypeNode;
        mAssigned = true;
        RunValuesEpoch::Note();
        return true;
    }
    bool get_Assigned() const { return mAssigned; }
    smart_ptr<I_ENode> const& get_Target() const { return mTarget; }
    smart_ptr<I_ENode> const& get_TypeNode() const { return mTypeNode; }

private:
    class StBusy;
    // The node reads come from: the type node (refreshed from a target that
    // is not constant), else the target.
    I_ENode* ValueSource();
    void TypeNodeTakesTarget();
    smart_ptr<I_Value> Snapshot(I_ENode* source);

    smart_ptr<I_ENode> mTarget;
    bool mAssigned = false;
    bool mSubQuery = false;
    smart_ptr<I_Value> mCached;
    smart_ptr<I_ENode> mTypeNode;
    // Set while the node answers through its target (the re-entry guard).
    mutable bool mBusy = false;
};

// Whether node, or any node under it, is `self` (the walk does not enter
// variables' values).
bool TreeHolds(I_ENode const* node, I_ENode const* self);
// A constant holding the node's value for record 0, evaluated now (the NULL
// constant for a NULL or untyped result).
smart_ptr<I_ENode> EvaluateToConstant(I_ENode& node);

}  // namespace orx
