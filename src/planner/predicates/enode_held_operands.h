// ENode_HeldOperands: the walks of the tree for a predicate that holds
// operands outside its argument list (the tested value of IN, both sides
// of an IS test). What a walk asks of the arguments (the fields read, their
// table, sequences, selections, groups, clean-up) it asks of the held
// operands too, so that a check or a search over such a node knows every
// field it reads.
#pragma once

#include <array>

#include "expressions/i_enode.h"
#include "expressions/i_held_operands.h"
#include "fields/i_field_ex.h"
#include "storage/tables/i_table_storage_join.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/array_set.h"

namespace orx {

template <class Base>
class ENode_HeldOperands : public Base, public I_HeldOperands {
public:
    using FieldList = I_ENode::FieldList;
    using SequenceList = I_ENode::SequenceList;
    using Base::Base;
    ENode_HeldOperands(ENode_HeldOperands const& other) = default;

    bool is_fieldDependent() const override {
        return Base::is_fieldDependent() || AnyHeld([](I_ENode& n) { return n.is_fieldDependent(); });
    }
    bool get_IsAggregative() const override {
        return Base::get_IsAggregative() || AnyHeld([](I_ENode& n) { return n.get_IsAggregative(); });
    }
    // The first held operand's table, else the arguments'.
    smart_ptr<I_TableEx> get_BaseTable() const override {
        for (I_ENode* n : HeldOperands())
            if (n)
                if (smart_ptr<I_TableEx> table = n->get_BaseTable()) return table;
        return Base::get_BaseTable();
    }
    void SetGroup(std::uint32_t group, std::uint32_t count) override {
        Base::SetGroup(group, count);
        EachHeld([&](I_ENode& n) { n.SetGroup(group, count); });
    }
    void SetSelection(smart_ptr<ArraySet> selection) override {
        Base::SetSelection(selection);
        EachHeld([&](I_ENode& n) { n.SetSelection(selection); });
    }
    void SetSelection2(smart_ptr<ArraySet> selection) override {
        Base::SetSelection2(selection);
        EachHeld([&](I_ENode& n) { n.SetSelection2(selection); });
    }
    void SetSelectionOverJoin(smart_ptr<I_TableStorage_Join> join, smart_ptr<ArraySet> selection) override {
        Base::SetSelectionOverJoin(join, selection);
        EachHeld([&](I_ENode& n) { n.SetSelectionOverJoin(join, selection); });
    }
    void SetSelectionOverJoin2(smart_ptr<I_TableStorage_Join> join, smart_ptr<ArraySet> selection) override {
        Base::SetSelectionOverJoin2(join, selection);
        EachHeld([&](I_ENode& n) { n.SetSelectionOverJoin2(join, selection); });
    }
    bool get_IsDirty() const override {
        return Base::get_IsDirty() || AnyHeld([](I_ENode& n) { return n.get_IsDirty(); });
    }
    bool DependOn(I_FieldEx const* field) const override {
        return Base::DependOn(field) || AnyHeld([field](I_ENode& n) { return n.DependOn(field); });
    }
    // As for a function's arguments: every operand depends on one of them.
    bool DependOnAny(smart_ptr<FieldList> fields) const override {
        return Base::DependOnAny(fields) && !AnyHeld([&fields](I_ENode& n) { return !n.DependOnAny(fields); });
    }
    void AddParticipatedFields(smart_ptr<FieldList> fields) override {
        Base::AddParticipatedFields(fields);
        EachHeld([&](I_ENode& n) { n.AddParticipatedFields(fields); });
    }
    void GetSequences(smart_ptr<SequenceList>& list) override {
        Base::GetSequences(list);
        EachHeld([&](I_ENode& n) { n.GetSequences(list); });
    }
    void CleanUp() override {
        Base::CleanUp();
        EachHeld([](I_ENode& n) { n.CleanUp(); });
    }
    void VisitHeldOperands(std::function<void(I_ENode*)> const& f) override {
        EachHeld([&f](I_ENode& n) { f(&n); });
    }
    void ReplaceHeldOperands(std::function<smart_ptr<I_ENode>(smart_ptr<I_ENode> const&)> const& f) override {
        for (smart_ptr<I_ENode>* held : HeldSlots())
            if (held && *held) {
                smart_ptr<I_ENode> replaced = f(*held);
                if (replaced.get() != held->get()) *held = replaced;
            }
    }

protected:
    // The operands outside the argument list; null ones are skipped.
    virtual std::array<I_ENode*, 2> HeldOperands() const = 0;
    // The same as the slots that hold them, for their replacement.
    virtual std::array<smart_ptr<I_ENode>*, 2> HeldSlots() = 0;

private:
    template <class Ask>
    bool AnyHeld(Ask const& ask) const {
        for (I_ENode* n : HeldOperands())
            if (n && ask(*n)) return true;
        return false;
    }
    template <class Each>
    void EachHeld(Each const& each) {
        for (I_ENode* n : HeldOperands())
            if (n) each(*n);
    }
};

}  // namespace orx
