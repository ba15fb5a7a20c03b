// The table expression over a FROM of several tables: the join is prepared
// (its operands enter the table list, its steps are resolved), the WHERE's
// conjuncts that read one table narrow it before the join when no step is
// outer (an outer join's NULL rows must still meet the rest of the WHERE),
// and what remains filters the join's rows, evaluated row by row on the
// join table. The select list's columns read each join row's records
// through their join columns: a plain field as the join table's copy of it,
// an expression as a column the result table computes per row.
#include "expressions/join_rebinding.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "planner/plan/plan.h"
#include "planner/plan/pnode_scan.h"
#include "sql/query/node_table_expr.h"
#include "sql/query/node_table_join.h"
#include "sql/query/subquery.h"
#include "sql/sql_environment.h"
#include "tables/derived/table_indirect.h"

namespace orx::zsql {

bool Node_TableExpr::IsJoinedFrom() const {
    if (!mFrom || mFrom->get_Count() == 0) return false;
    return mFrom->get_Count() > 1 || dynamic_cast<Node_Table_Join*>(mFrom->get_ItemAt(1).get());
}

void Node_TableExpr::PreprocessSql_FromJoin(SqlEnvironment& env) {
    mBeforeJoin.clear();
    mAfterJoin = nullptr;
    mJoinIsList = mFrom->get_Count() > 1;
    if (!mJoinIsList) {
        mJoin = smart_ptr<Node_Table_Join>(dynamic_cast<Node_Table_Join*>(mFrom->get_ItemAt(1).get()));
        mJoin->PreprocessSql(env);
        return;
    }
    mJoin = smart_ptr<Node_Table_Join>(new Node_Table_Join);
    for (std::uint32_t i = 1; i <= mFrom->get_Count(); ++i) {
        auto* item = dynamic_cast<Node_Table_NonJoin*>(mFrom->get_ItemAt(i).get());
        if (!item) throw xFeatureError(0xA000, "Mixed join-condition");
        mJoin->Append(smart_ptr<Node_Table_NonJoin>(item), nullptr);
    }
    mJoin->PreprocessOperands(env);
}

void Node_TableExpr::PlaceWhereOverJoin(SqlEnvironment& env) {
    Conditions parts;
    SplitConjuncts(mRowFilter, parts);
    if (mJoinIsList) mJoin->PreprocessImplicit(env, parts);
    auto const& tables = env.get_Tables();
    std::uint32_t const n = tables ? tables->get_Count() : 0;
    mBeforeJoin.assign(n + 1, nullptr);
    Conditions after = mJoin->get_AfterJoin();
    bool const outer = mJoin->get_HasOuterJoin();
    for (auto const& part : parts) {
        std::vector<std::uint32_t> read = TablesRead(part.get());
        // A subquery may read other tables of the join through its outer references.
        if (!outer && read.size() == 1 && read.front() <= n && !part->get_IsAggregative() &&
            !HoldsSubquery(part.get()))
            mBeforeJoin[read.front()] = MergeConditions(mBeforeJoin[read.front()], part);
        else
            after.push_back(part);
    }
    mAfterJoin = AndOf(after);
}

void Node_TableExpr::RebindAfterJoin(I_TableEx* join) {
    // The grouped columns begin with the select list's values themselves.
    for (auto const& c : mGroupedColumns) PrepareENode_AfterJoin(join, c);
    for (auto const& g : mGroupValues) PrepareENode_AfterJoin(join, g);
}

void Node_TableExpr::ForgetSubqueryResults() {
    if (mJoin) mJoin->ForgetSubqueryResults();
    // Looked for once a preparation: most clauses hold none, and the walk
    // over every node of them at each run is a point query's cost.
    if (mClausesHoldSubquery < 0) {
        bool any = HoldsSubquery(mRowFilter.get()) || HoldsSubquery(mAfterJoin.get()) ||
                   HoldsSubquery(mHavingOnGroups.get());
        for (auto const& c : mBeforeJoin) any = any || HoldsSubquery(c.get());
        for (auto const& c : mGroupedColumns) any = any || HoldsSubquery(c.get());
        mClausesHoldSubquery = any ? 1 : 0;
    }
    if (mClausesHoldSubquery == 0) return;
    zsql::ForgetSubqueryResults(mRowFilter.get());
    zsql::ForgetSubqueryResults(mAfterJoin.get());
    zsql::ForgetSubqueryResults(mHavingOnGroups.get());
    for (auto const& c : mBeforeJoin) zsql::ForgetSubqueryResults(c.get());
    for (auto const& c : mGroupedColumns) zsql::ForgetSubqueryResults(c.get());
}

smart_ptr<Table_Indirect> Node_TableExpr::ExecuteJoinedFrom(SqlEnvironment& env, Node_Explain* explain) {
    mJoin->ExecuteSql(env, explain);
    smart_ptr<I_TableEx> join = mJoin->Build(env, mBeforeJoin, explain);
    if (mAfterJoin) {
        // The predicates that keep state of their own (IN) take the join
        // table; the scan positions every field on its join row's records.
        PrepareENode_AfterJoin(join.get(), mAfterJoin);
        smart_ptr<Plan> plan(new Plan(join));
        smart_ptr<PNode_Scan> scan(new PNode_Scan(plan, mAfterJoin, true));
        // Null is no row: nothing passed.
        join->get_Storage()->SetSelection(scan->Execute(nullptr, explain));
    }
    smart_ptr<Table_Indirect> result(new Table_Indirect(join, String(), 0, 5));
    return result;
}

}  // namespace orx::zsql
