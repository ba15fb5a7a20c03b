// Node_Table_Pivot: the FROM item source PIVOT (aggregate FOR column IN
// (value, ...)) AS alias. It is no table of its own: the query
// specification that holds it is rewritten before it is prepared
// (RewritePivot), so that it runs as an ordinary grouped query. Met
// anywhere else (in a subquery, a join, a derived table), its preparation
// refuses it (xFeatureError 0xA000 "Such nesting for the pivot statement").
#pragma once

#include "expressions/enode.h"
#include "expressions/name_lists.h"
#include "sql/query/node_select_list.h"
#include "sql/query/node_table_expr.h"
#include "sql/query/node_table_ref.h"
#include "zshared/strings/string.h"

namespace orx::zsql {

class Node_Table_Pivot : public Node_TableRef {
public:
    Node_Table_Pivot(smart_ptr<Node_TableRef> source, smart_ptr<ENode> aggregate, String column,
                     smart_ptr<ColumnName_List> values, String alias);
    Node_Table_Pivot(Node_Table_Pivot const& other);

    smart_ptr<I_Node> Clone() override;
    // "Table_Pivot", then indented the source, the aggregate, the column, the values and the alias.
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment&, Node_Explain*) override {}

    Node_TableRef* get_TableRef() const { return mSource.get(); }
    smart_ptr<Node_TableRef> const& get_Source() const { return mSource; }
    ENode* get_Aggregate() const { return mAggregate.get(); }
    String const& get_Column() const { return mColumn; }
    ColumnName_List* get_Values() const { return mValues.get(); }

private:
    smart_ptr<Node_TableRef> mSource;
    smart_ptr<ENode> mAggregate;
    String mColumn;
    smart_ptr<ColumnName_List> mValues;
    String mAlias;
};

smart_ptr<Node_TableRef> make_table_pivot(smart_ptr<Node_TableRef> source, smart_ptr<ENode> aggregate,
                                          String const& column, smart_ptr<ColumnName_List> values,
                                          String const& alias);

// The rewrite of a query specification whose FROM holds a PIVOT item: the
// item becomes its source; each select-list column named like one of the
// IN values (the first such column for each value) becomes the aggregate
// over IF(column = 'value', argument, NULL) under the value's name, with
// the written quantifier (COUNT(DISTINCT x) stays DISTINCT); every other
// plain column of the select list becomes a GROUP BY column. Answers the
// table expression to use (the same one when there is no PIVOT item).
// Only a single table or derived table is a PIVOT source (else 0xA000
// "Such nesting for the pivot statement").
smart_ptr<Node_TableExpr> RewritePivot(Node_SelectList& list, smart_ptr<Node_TableExpr> table);

}  // namespace orx::zsql
