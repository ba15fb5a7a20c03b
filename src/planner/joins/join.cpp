/*
 * Runs one Join_Builder over the steps and returns the table it makes, timing the run in a child
 * EXPLAIN node when a parent is given. The single-pair form wraps its pair in a list and calls the
 * other.
 */
#include "planner/joins/join.h"

namespace orx {

smart_ptr<I_TableEx> Join(smart_ptr<JoinPairArray> pairs, bool, smart_ptr<JoinFieldArray> fields,
                          smart_ptr<TableOrAliasArray> tables, Node_Explain* explain) {
    Node_Explain* node = explain ? explain->MakeNewChild() : nullptr;
    if (node) node->put_StartTime(GetMiliseconds());
    smart_ptr<Join_Builder> builder(new Join_Builder(std::move(pairs), std::move(tables)));
    builder->Build(node);
    smart_ptr<I_TableEx> table = builder->CreateTableFromJoinResult(std::move(fields));
    if (node) {
        node->put_EndTime(GetMiliseconds());
        node->put_Action(String("Joins"));
        // A null table, as when there are no steps, is recorded as zero rows.
        node->put_Rows(table ? table->get_RecordCount() : 0, true);
    }
    return table;
}

smart_ptr<I_TableEx> Join(smart_ptr<JoinPair> pair, bool, smart_ptr<JoinFieldArray> fields,
                          smart_ptr<TableOrAliasArray> tables, Node_Explain* explain) {
    smart_ptr<JoinPairArray> pairs(new JoinPairArray(1, kOwnItems));
    pairs->AddItem(std::move(pair));
    return Join(pairs, false, std::move(fields), std::move(tables), explain);
}

}  // namespace orx
