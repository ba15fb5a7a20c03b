// ENode_Pred_Test: p IS q, where q is a truth value (TRUE, FALSE, UNKNOWN)
// or NOT over one (the IS NOT forms). An IS test is never unknown: IS TRUE
// holds where p is true, IS FALSE where p is false, IS UNKNOWN where p is
// NULL, and IS NOT is the plain negation of the same test. Against another
// predicate q the test holds where the two truth values are the same.
#pragma once

#include "planner/enode_pred.h"

namespace orx {

class ENode_Pred_Test : public ENode_Pred {
public:
    ENode_Pred_Test(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right);
    ENode_Pred_Test(ENode_Pred_Test const& other);

    bool is_const() const override;
    int long_val(RecID id) override;
    // Prepares the node and both operands (held outside the argument list),
    // then reads the truth value of a constant right side once.
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Pred_Test(*this)); }
    void DumpSelf(I_OStream& stream) override;

    // The operands sit outside the argument list: what a walk over the
    // tree asks (the fields read, their table, sequences, selections) is
    // asked of them, so that a check over an IS test knows its fields.
    bool is_fieldDependent() const override;
    bool get_IsAggregative() const override;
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
    void GetSequences(smart_ptr<SequenceList>& list) override;
    void CleanUp() override;

    smart_ptr<I_ENode> const& get_Left() const { return mLeft; }
    smart_ptr<I_ENode> const& get_Right() const { return mRight; }

private:
    // Whether `ask` holds for either operand; `each` is done for both.
    template <class Ask>
    bool AnySide(Ask const& ask) const {
        for (I_ENode* side : {mLeft.get(), mRight.get()})
            if (side && ask(*side)) return true;
        return false;
    }
    template <class Each>
    void EachSide(Each const& each) {
        for (I_ENode* side : {mLeft.get(), mRight.get()})
            if (side) each(*side);
    }

    // The truth value the right side asks for and whether the test is
    // negated, for the record (read once when the right side is constant).
    void ReadRight(RecID id);

    smart_ptr<I_ENode> mLeft;
    smart_ptr<I_ENode> mRight;
    bool mRightConst = false;
    ETruthValue mRightTruth = kTruthUnknown;
    bool mNegated = false;
};

}  // namespace orx
