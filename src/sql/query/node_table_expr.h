// Node_TableExpr: the FROM, WHERE, GROUP BY and HAVING of one query
// specification. Prepared, its FROM item is in the environment's table list
// and its WHERE resolved; executed, it leaves a cursor over the result
// table in the environment: the FROM item's records that WHERE selects
// (planned once by the planner), with the select list's columns.
//
// A FROM of several tables (a written join or a list) is a Node_Table_Join
// (table_expr_join.cpp). GROUP BY takes column references, result-column
// numbers and aliases, WITH ROLLUP.
//
// A query that groups or aggregates (GROUP BY, an aggregate in the select
// list or in HAVING) gets, at preparation, a grouped table: an internal
// table of one column per select-list element, then hidden columns for
// the GROUP BY fields HAVING may name and for the aggregates HAVING names
// that the select list does not show. Each run fills it through the
// grouped result builder (one row per group) and the cursor shows its
// select-list columns, the groups HAVING keeps. HAVING is prepared against
// the grouped table, each aggregate in it read from the column that holds
// the same aggregate. The select list and HAVING may read, outside their
// aggregates, only what GROUP BY covers (0x42508).
//
// Each preparation starts from the clauses as written (a copy taken at the
// first preparation), so a statement prepared again after a schema change
// resolves its names afresh.
#pragma once

#include <cstdint>
#include <vector>

#include "expressions/i_enode.h"
#include "sql/query/node_select_list.h"
#include "sql/query/node_table_ref.h"
#include "sql/sql_node.h"
#include "values/array_forms.h"

namespace orx {
class Table_Indirect;
}

namespace orx::zsql {

class I_Cursor;
class I_SqlDatabase;
class Node_Table_Join;

class Node_TableExpr : public SqlNode {
public:
    Node_TableExpr(smart_ptr<TableRefList> from, bool fromDistinct, smart_ptr<I_ENode> where,
                   smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_ENode>>> groupBy, smart_ptr<I_ENode> having);
    Node_TableExpr(Node_TableExpr const& other);
    ~Node_TableExpr() override;

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    void CleanUpSql() override;

    // Given by the query specification once it prepared the list.
    void put_SelectList(smart_ptr<Node_SelectList> list) { mSelectList = std::move(list); }
    void PreprocessSql_GroupBy(SqlEnvironment& env);
    // Refuses a select list that names what GROUP BY does not cover (0x42508).
    void CheckSelectListForAggregationSemantic();
    // Whether the query groups or aggregates (known once the select list and
    // GROUP BY are prepared).
    bool get_IsAggregating() const { return mAggregating; }
    // The grouped table's column of the grouping value `value` reads (a
    // field, or the column a join shares); null when it reads none.
    I_FieldEx* get_GroupedColumn(I_ENode& value) const;

    TableRefList* get_From() const { return mFrom.get(); }
    bool get_FromDistinct() const { return mFromDistinct; }
    ArrayOfSmartPtrs<smart_ptr<I_ENode>>* get_GroupBy() const { return mGroupBy.get(); }
    I_ENode* get_Having() const { return mHaving.get(); }
    I_ENode* get_Where() const { return mWhere.get(); }
    // The only FROM item has no table of its own until it has run.
    bool get_IsSingleDerivedSource() const { return mSingleDerived; }
    // Set by the query before each run: nothing changes the result after
    // this node made it (no DISTINCT, order or limit over it), so the result
    // may be kept and filled again by the next run once its cursor is gone.
    void put_MayKeepResult(bool may) { mMayKeepResult = may; }
    // The one table a query that only filters reads: a FROM of one item
    // that is neither derived nor a view, no grouping, no aggregate, no
    // HAVING; null for any other query or once the table went.
    I_TableEx* get_FilteredTable() const;
    // A run of a statement that ran before, where the result that run kept
    // answers this one by a point search of a unique key alone
    // (table_expr_point.cpp): the cursor over it, its first record read;
    // null, with nothing of the run done, where it takes the general steps.
    smart_ptr<I_Cursor> RunPointSearch(SqlEnvironment& env);
    // WHERE as prepared: the condition each record of that table passes.
    I_ENode* get_RowFilter() const { return mRowFilter.get(); }
    // Whether the field is a column of a derived table or view of FROM
    // whose query fills it with the NULL constant alone (prepared).
    bool get_FieldIsBareNull(I_FieldEx const& field) const;

private:
    Node_Table_NonJoin& SingleItem() const;
    // The FROM items prepared, their tables in the environment's list.
    void PreprocessSql_From(SqlEnvironment& env);
    // WHERE prepared (with a HAVING that tests rows, not groups), and over
    // a join split between the tables and the join's rows; a HAVING over
    // groups prepared on its own.
    void PreprocessSql_Where(SqlEnvironment& env);
    // ---- a FROM of several tables (table_expr_join.cpp)
    bool IsJoinedFrom() const;
    void PreprocessSql_FromJoin(SqlEnvironment& env);
    // Splits the prepared row filter between the tables (before the join)
    // and the join's rows (after it); a FROM list takes its steps from it.
    void PlaceWhereOverJoin(SqlEnvironment& env);
    // Whether the list's join holds a derived table, a view or a named query.
    bool ListHoldsDerivedItem() const;
    // Whether HAVING tests the grouped table (the query groups, or HAVING
    // reads an aggregate), not the rows; else it joins WHERE as a row filter.
    bool HavingOverGroups() const;
    smart_ptr<Table_Indirect> ExecuteJoinedFrom(SqlEnvironment& env, Node_Explain* explain);
    // Binds the select list's values and the grouped values to the join
    // table's fields, for code that evaluates them by join row id. The
    // result table's own columns need no binding: they position the nodes on
    // each row's records.
    void RebindAfterJoin(I_TableEx* join);
    // A new run: the uncorrelated subqueries of the clauses run again.
    void ForgetSubqueryResults();
    // Whether the prepared clauses hold a subquery: -1 until the first run
    // after a preparation looks.
    signed char mClausesHoldSubquery = -1;
    // The same for the select list's values. A value still read by a
    // result of an earlier run (a cursor the caller holds) keeps that run's
    // subquery answers for it: this run prepares the value anew.
    void ForgetOrRenewSelectListSubqueries(SqlEnvironment& env);
    // The grouped values must cover every column the expression reads
    // outside its aggregates.
    void CheckCoveredByGroupBy(I_ENode& value) const;
    // Makes the grouped table and prepares HAVING against it.
    void PrepareGrouping(SqlEnvironment& env);
    void ExecuteGrouping(SqlEnvironment& env, Table_Indirect& rows, Node_Explain* explain);
    // The cursor over the grouped table's shown columns, HAVING applied.
    void ShowGroups(SqlEnvironment& env, String const& alias, Node_Explain* explain);

    smart_ptr<TableRefList> mFrom;
    bool mFromDistinct;
    smart_ptr<Node_TableExpr> mPristine;
    smart_ptr<I_ENode> mWhere;
    smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_ENode>>> mGroupBy;
    smart_ptr<I_ENode> mHaving;
    smart_ptr<Node_SelectList> mSelectList;
    bool mSingleDerived = false;
    // Prepared: the grouped values, and WHERE with HAVING as one condition.
    std::vector<smart_ptr<I_ENode>> mGroupValues;
    smart_ptr<I_ENode> mRowFilter;
    smart_ptr<I_ENode> mHavingAlone;  // HAVING prepared on its own, to check it reads grouped values only
    // Grouping, prepared: the grouped table, the expressions of its columns
    // (the select list's first), how many the cursor shows and their names,
    // HAVING over the grouped table.
    bool mAggregating = false;
    bool mCountsOnly = false;  // the columns read COUNT(*) only, without GROUP BY
    bool mRollup = false;
    smart_ptr<I_TableEx> mGrouped;
    // Whose cursors read the grouped table: one still reading it when the
    // node goes takes it along.
    I_SqlDatabase* mGroupedReaders = nullptr;
    // The result of the last run over one table and its columns' names,
    // kept for the next run (see put_MayKeepResult).
    bool mMayKeepResult = false;
    smart_ptr<Table_Indirect> mKept;
    std::vector<String> mKeptNames;
    // Per select-list element: the references a result's column holds on
    // the element's value (counted when the columns are made).
    std::vector<std::uint32_t> mColumnHolds;
    void LetKeptResultGo();
    std::vector<smart_ptr<I_ENode>> mGroupedColumns;
    std::vector<String> mShownNames;
    smart_ptr<I_ENode> mHavingOnGroups;
    // Prepared over several tables: the join, the conditions on each table
    // before it (by table position), the condition on its rows.
    smart_ptr<Node_Table_Join> mJoin;
    bool mJoinIsList = false;
    // The join is made of copies of a FROM list's items (one holds a join,
    // or mListAsJoins).
    bool mJoinOfCopies = false;
    // A list holding a derived table or a view whose items no equality of
    // two columns joins: joined as a list holding a join is.
    bool mListAsJoins = false;
    std::vector<smart_ptr<I_ENode>> mBeforeJoin;
    smart_ptr<I_ENode> mAfterJoin;
    std::vector<smart_ptr<I_ENode>> mAfterJoinParts;  // its parts
};

}  // namespace orx::zsql
