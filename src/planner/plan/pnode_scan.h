// PNode_Scan: the plan node for a condition no field search answers. It
// evaluates the condition record by record over its input set (or every
// existing record) and keeps the records where it is true; unknown and
// false both leave a record out. Over a join result table (join-table mode)
// it evaluates the condition on each join row, each field reading the
// record of its own table.
#pragma once

#include "expressions/i_enode.h"
#include "planner/plan/pnode.h"

namespace orx {

class ValueRun;

class PNode_Scan : public PNode {
public:
    PNode_Scan(smart_ptr<Plan> const& plan, smart_ptr<I_ENode> expression, bool joinTableMode)
        : PNode(plan), mJoinTableMode(joinTableMode), mExpression(std::move(expression)) {}

    // "PNode_Scan", then the condition's dump one level deeper.
    void DumpSelf(I_OStream& stream) override;
    smart_ptr<BitSet> Execute(smart_ptr<BitSet> input, Node_Explain* explain) override;
    // The scan itself; fills the rows-to-scan count of the entry.
    smart_ptr<BitSet> ScanAlgorithm(smart_ptr<BitSet> input, Node_Explain* entry);

    // The one field the condition reads, or null.
    I_FieldEx* GetSingleField() const { return mExpression ? mExpression->GetSingleField() : nullptr; }
    smart_ptr<I_ENode> const& get_Expression() const { return mExpression; }
    // The OR node puts the disjunction of merged scans here.
    void put_Expression(smart_ptr<I_ENode> expression) { mExpression = std::move(expression); }

private:
    // Whether the condition is true for the record.
    bool Holds(RecID id);
    // The members of scan where the condition computed over runs holds
    // (records the run leaves to it asked of Holds) into the empty result.
    void ScanChunks(BitSet const& scan, ValueRun& run, BitSet& result);

    bool mJoinTableMode;
    smart_ptr<I_ENode> mExpression;
};

}  // namespace orx
