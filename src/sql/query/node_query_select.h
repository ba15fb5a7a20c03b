// Node_QuerySelect: SELECT [ALL | DISTINCT] list [INTO variables] [FROM
// ... WHERE ... GROUP BY ... HAVING ...]. It prepares its table expression
// (the FROM tables enter the environment) and then its select list against
// them, runs the table expression or, without FROM, makes one row of the
// select list's values, and for INTO copies the single result row into the
// variables. DISTINCT is applied by the query frame through DoDistinct.
//
// INTO copies the first row once the result is ordered and limited, so
// that SELECT a INTO v FROM t ORDER BY a LIMIT 1 takes the smallest a
// rather than failing because t has several rows.
#pragma once

#include <cstdint>
#include <vector>

#include "expressions/name_lists.h"
#include "sql/nodes/i_xnode.h"
#include "sql/query/node_query_expr.h"
#include "sql/query/node_select_list.h"
#include "sql/query/node_table_expr.h"
#include "tables/derived/table_on_enodes.h"

namespace orx::zsql {

class Node_QuerySelect : public Node_QueryExpr {
public:
    Node_QuerySelect(bool all, smart_ptr<Node_SelectList> selectList, smart_ptr<Node_TableExpr> tableExpression,
                     smart_ptr<I_XNode> xnode, smart_ptr<VariableName_List> into);
    Node_QuerySelect(Node_QuerySelect const& other);
    ~Node_QuerySelect() override;

    smart_ptr<I_Node> Clone() override;
    void CleanUpSql() override;

    // The elements of the select list (a star counts once).
    std::uint32_t get_ColumnCount() const override;
    bool get_ColumnIsBareNull(std::uint32_t column) const override;
    Node_SelectList* get_SelectList() const override { return mSelectList.get(); }
    bool get_DrawsFromSequence() const override { return mSelectList && mSelectList->get_DrawsFromSequence(); }
    bool get_EvaluatesRowsOnce() const override {
        return mSelectList && (mSelectList->get_DrawsFromSequence() || mSelectList->get_CallsRoutine());
    }
    Node_TableExpr* get_TableExpr() const { return mTableExpr.get(); }
    bool get_All() const { return mAll; }
    VariableName_List* get_Into() const { return mInto.get(); }
    // A run answered by the point search of the result the last run kept
    // (Node_TableExpr::RunPointSearch); null where it takes the general
    // steps, nothing of the run done.
    smart_ptr<I_Cursor> RunPointSearch(SqlEnvironment& env);
    // Whether it is a SELECT without FROM of values alone (no INTO,
    // DISTINCT, ORDER BY, LIMIT, star, subquery, placeholder or sequence),
    // whose one row may be read among the rows of others of its kind, as a
    // row of a VALUES is; `values` its expressions then (else empty).
    bool RowOfValues(std::vector<I_ENode*>& values) const;
    // Its one row: the select list's expressions, and into `aliases` the
    // names given them (empty where none is).
    smart_ptr<TableOnENodes::Row> ValuesRow(std::vector<String>* aliases) const;
    // Names the cursor's columns by the aliases given.
    static void NameColumns(I_Cursor& cursor, std::vector<String> const& aliases);

protected:
    void DoDump(I_OStream& stream) override;
    void DoPreprocessSql(SqlEnvironment& env) override;
    void DoExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    void DoDistinct(Table_Indirect& result, Node_Explain* explain) override;
    // INTO takes the first row of the ordered and limited result.
    void AfterResult(SqlEnvironment& env) override;

private:
    bool get_WantsDistinct() const override { return !mAll; }
    bool get_IsGrouped() const override { return mTableExpr && mTableExpr->get_IsAggregating(); }
    I_FieldEx* get_GroupedColumn(I_ENode& value) const override {
        return mTableExpr ? mTableExpr->get_GroupedColumn(value) : nullptr;
    }
    // SELECT without FROM: one row of the select list's expressions.
    void Execute_Select(SqlEnvironment& env);

    bool mAll;
    smart_ptr<Node_SelectList> mSelectList;
    smart_ptr<Node_TableExpr> mTableExpr;
    smart_ptr<I_XNode> mXNode;
    smart_ptr<VariableName_List> mInto;
    smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_ENode>>> mIntoTargets;
};

}  // namespace orx::zsql
