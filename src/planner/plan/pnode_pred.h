// PNode_Pred and its two kinds, PNode_Pred_And and PNode_Pred_Or: the
// logical nodes of a plan over their operand nodes. Each run first moves the
// operands an index can answer to the front; those run over the whole
// table, the others only over the records that can still change the
// outcome: the records every operand so far kept (AND), or the records no
// operand so far matched (OR).
//
// Running changes the node: the operand order, and the scans of one field
// that an OR merges into one scan. Running the changed node gives the same
// records. One thread at a time.
#pragma once

#include <vector>

#include "planner/plan/pnode.h"

namespace orx {

class PNode_Pred : public PNode {
public:
    using PNode::PNode;

    // Its own line, then its operands one level deeper.
    void Dump(I_OStream& stream) override;
    // A null node is ignored.
    virtual void AppendPNode(smart_ptr<PNode> node);

    // Moves the operands that can do an indexed search in front of the
    // others (the order within each group is not kept) and counts them.
    void SortArrayByIndexed();

    std::vector<smart_ptr<PNode>> const& get_Children() const { return mChildren; }
    std::uint32_t get_IndexedCount() const { return mIndexedCount; }

protected:
    std::vector<smart_ptr<PNode>> mChildren;
    std::uint32_t mIndexedCount = 0;
};

class PNode_Pred_And : public PNode_Pred {
public:
    using PNode_Pred::PNode_Pred;

    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> input, Node_Explain* explain) override;

    // The indexed operands over the whole table, intersected; null as soon
    // as one finds nothing.
    smart_ptr<BitSet> PNode_Pred_And_Execute_Indexed(Node_Explain* explain);
    // The other operands, each over what the ones before it kept (null
    // work: the whole table); stops at the first that finds nothing.
    smart_ptr<BitSet> PNode_Pred_And_Execute_NotIndexed(smart_ptr<BitSet> work, Node_Explain* explain);
};

class PNode_Pred_Or : public PNode_Pred {
public:
    using PNode_Pred::PNode_Pred;

    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> input, Node_Explain* explain) override;

    // The union of the indexed operands over the whole table.
    smart_ptr<BitSet> PNode_Pred_Or_Execute_Indexed(Node_Explain* explain);
    // The other operands, each over the pending records (those no operand
    // matched yet; null: the whole table), added to result in place.
    void PNode_Pred_Or_Execute_NotIndexed(smart_ptr<BitSet> pending, smart_ptr<BitSet>& result,
                                          Node_Explain* explain);
    // Merges the scan operands that read one and the same field into one
    // scan of the OR of their conditions, so a record is read once.
    void CollectScanNodesOnSingleField();
};

}  // namespace orx
