// PNode: a node of a search plan, and the two constant nodes. Every plan
// node answers one question: which records of the plan's table, within an
// optional input set, satisfy it?
//
// Record sets: a null input set means no restriction (the whole table); a
// null result means no records, a non-null one may still be empty. Given an
// input set, a node answers only records of it, and may answer the input
// set object itself. With an EXPLAIN entry a node hangs its own entry under
// it; with none it records nothing.
#pragma once

#include <cstdint>

#include "expressions/node.h"
#include "planner/plan/i_node_explain.h"
#include "zshared/containers/bit_set.h"
#include "zshared/streams/i_stream.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_TableEx;
class Plan;

class PNode : public Node {
public:
    // The node keeps the plan without counting it: the plan owns the tree.
    explicit PNode(smart_ptr<Plan> const& plan) : mPlan(plan.get()) {}

    // The node's own line at the stream's indentation.
    virtual void DumpSelf(I_OStream& stream) = 0;
    virtual smart_ptr<BitSet> Execute(smart_ptr<BitSet> input, Node_Explain* explain);
    // Whether an index can answer the node over the whole table at once.
    virtual bool CanDoIndexedSearch() const { return false; }

    void Dump(I_OStream& stream) override { DumpSelf(stream); }

    Plan* get_Plan() const { return mPlan; }
    I_TableEx* get_Table() const;

protected:
    Plan* mPlan;
};

// Every record: the input set itself, else all existing records.
class PNode_Select_All : public PNode {
public:
    using PNode::PNode;
    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> input, Node_Explain* explain) override;
};

// No record.
class PNode_Select_None : public PNode {
public:
    using PNode::PNode;
    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> input, Node_Explain* explain) override;
};

// The number of records of a result; 0 for none.
inline std::uint32_t CountOf(smart_ptr<BitSet> const& set) { return set ? set->get_Count() : 0; }

// Closes a plan step's EXPLAIN entry: end time, the action (none when
// null) and the row count of its result.
void FinishExplainStep(Node_Explain* entry, char const* action, smart_ptr<BitSet> const& result);

}  // namespace orx
