/*
 * Gives plan nodes their default behaviour, the two constant answers and a common way to close an
 * EXPLAIN step.
 */
#include "planner/plan/pnode.h"

#include "expressions/dump_helpers.h"
#include "planner/plan/plan.h"

namespace orx {

// A node kind that does not override this finds no records.
smart_ptr<BitSet> PNode::Execute(smart_ptr<BitSet>, Node_Explain*) { return nullptr; }

I_TableEx* PNode::get_Table() const { return mPlan ? mPlan->get_Table() : nullptr; }

void PNode_Select_All::DumpSelf(I_OStream& stream) { print(stream, "PNode_Select_All"); }

smart_ptr<BitSet> PNode_Select_All::Execute(smart_ptr<BitSet> input, Node_Explain*) {
    // The caller gets its own set object back, so changing the result changes the input too.
    if (input) return input;
    I_TableEx* table = get_Table();
    return table ? table->SelectAllRecords() : nullptr;
}

void PNode_Select_None::DumpSelf(I_OStream& stream) { print(stream, "PNode_Select_None"); }

smart_ptr<BitSet> PNode_Select_None::Execute(smart_ptr<BitSet>, Node_Explain*) { return nullptr; }

void FinishExplainStep(Node_Explain* entry, char const* action, smart_ptr<BitSet> const& result) {
    if (!entry) return;
    entry->put_EndTime(GetMiliseconds());
    if (action) entry->put_Action(String(action));
    // A null result is shown as ROWS = 0.
    entry->put_Rows(CountOf(result), true);
}

}  // namespace orx
