// PNode_Not: the complement of its child's records. Over a field search the
// complement is taken through the field, so that the records whose value
// of the field is NULL (for which the search's condition is unknown) stay
// out; over any other child through the table. The planner pushes NOT down
// to field searches (or into a scan), so this node never stands over an
// AND, an OR or a scan, whose unknown records the table complement would
// take in.
#pragma once

#include "planner/plan/pnode.h"

namespace orx {

class PNode_Not : public PNode {
public:
    PNode_Not(smart_ptr<Plan> const& plan, smart_ptr<PNode> child) : PNode(plan), mChild(std::move(child)) {}

    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> input, Node_Explain* explain) override;
    bool CanDoIndexedSearch() const override { return mChild && mChild->CanDoIndexedSearch(); }

    smart_ptr<PNode> const& get_Child() const { return mChild; }

private:
    smart_ptr<PNode> mChild;
};

}  // namespace orx
