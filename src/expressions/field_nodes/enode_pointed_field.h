// Pointed fields: the value of a field of another table, reached from the
// current record by following ObjectPtr fields and links towards the
// records they point to (Book->Author->Name). The chain is a list of steps,
// one PointedOperation per link, from the base table (where the chain
// starts) to the target table; the node wraps a field node of the target
// field and, for a base record, walks every step to the single linked record
// of the next table and reads the target field there. A step that finds no
// record ends the walk: the value is NULL. A step that finds several is an
// error (xFieldError 0x90509). Each step moves one link, so a cycle of
// pointers is followed record by record and the walk always ends after as
// many steps as the chain has.
//
// GetOpposite_Set maps whole record sets along the chain: forwards (base to
// target) for locking the pointed records, backwards (target to base) for
// answering a condition on a pointed field by a search of the target field.
//
// Ownership: steps hold references on their links; the node shares its step
// list with the reference it was made from. Threading: see i_enode.h.
#pragma once

#include <cstdint>

#include "expressions/field_nodes/enode_field.h"
#include "links/i_link.h"
#include "values/array_forms.h"

namespace orx {

class PointedOperation : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit PointedOperation(smart_ptr<I_Link> link) : mLink(std::move(link)) {}
    void* QueryInterface(unsigned int iid) const override {
        return iid == 1 ? static_cast<I_Unknown*>(const_cast<PointedOperation*>(this)) : nullptr;
    }
    I_Link* get_Link() const { return mLink.get(); }

private:
    smart_ptr<I_Link> mLink;
};

using PointedSteps = ArrayOfSmartPtrs<smart_ptr<PointedOperation>>;

// The set mapped along the steps: direction 1 forwards (from the records of
// the base table to those they point to), any other backwards (from target
// records to the base records pointing to them). Empty when a step gives no
// set; the set itself for no steps.
smart_ptr<Set> GetOpposite_Set(smart_ptr<Set> set, smart_ptr<PointedSteps> steps, ERecursionDirection direction);

class ENode_Pointed_Field : public ENode {
public:
    ENode_Pointed_Field(smart_ptr<ENode_Field> fieldNode, smart_ptr<PointedSteps> steps);
    ENode_Pointed_Field(ENode_Pointed_Field const& other);

    // ---- I_Node
    // A copy over a copy of the target field node and the same steps.
    smart_ptr<I_Node> Clone() override;

    // ---- I_ENode
    std::uint32_t get_Type() const override { return kNodeFunc; }
    std::uint32_t get_ResultType() const override { return mFieldNode ? mFieldNode->get_ResultType() : 0; }
    std::uint32_t get_FuncType() const override { return 4; }
    std::uint32_t get_JoinColumnIndex() const override { return mJoinColumnIndex; }
    bool is_fieldDependent() const override { return true; }
    smart_ptr<I_TableEx> get_BaseTable() const override;
    void Set_JoinMixedFields_Values(MemPtr<unsigned int>* row) override;
    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    void put_CurrentRecID(RecID id) override { mCurrentRecord = id; }
    std::uint32_t GetLengthType() override { return mFieldNode ? mFieldNode->GetLengthType() : 1; }
    std::uint32_t max_length(RecID id) override { return mFieldNode ? mFieldNode->max_length(id) : 0; }
    std::uint32_t get_TextBound() override { return mFieldNode ? mFieldNode->get_TextBound() : kNoTextBound; }
    std::uint32_t GetBytes(RecID id) override { return mFieldNode ? mFieldNode->GetBytes(id) : 0; }
    I_FieldEx* DefineUsedField() override { return mFieldNode ? mFieldNode->get_Field() : nullptr; }
    I_Collator* DefineUsedCollator() override;
    I_FieldEx* GetSingleField() const override { return mFieldNode ? mFieldNode->get_Field() : nullptr; }
    LockResult Lock_PointedTable(smart_ptr<Set> set, std::uint8_t kind, std::uint16_t owner) override;
    bool Unlock_PointedSet(smart_ptr<Set> set, std::uint16_t owner) override;
    smart_ptr<I_Value> toValue() override { return mFieldNode ? mFieldNode->toValue() : nullptr; }

    // ---- ENode_Pointed_Field
    virtual void put_JoinColumnIndex(std::uint32_t index) { mJoinColumnIndex = index; }
    smart_ptr<ENode_Field> const& get_FieldNode() const { return mFieldNode; }
    smart_ptr<PointedSteps> const& get_Steps() const { return mSteps; }
    // The record of the target table the chain reaches from the base
    // record (0: the current record); 0 when the chain breaks.
    RecID FollowChain(RecID id);

private:
    smart_ptr<ENode_Field> mFieldNode;
    std::uint32_t mJoinColumnIndex = 0;
    RecID mCurrentRecord = 0;
    smart_ptr<PointedSteps> mSteps;
};

}  // namespace orx
