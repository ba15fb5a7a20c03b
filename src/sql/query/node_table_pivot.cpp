/*
 * Turns a PIVOT item of a FROM clause into plain conditional aggregation. make_table_pivot builds
 * the node, which carries its source, aggregate, column and values until RewritePivot takes them
 * out again before preparation. RewritePivot changes the caller's select list in place but answers
 * a new table expression, so the two belong together and the caller must go on with the answer. A
 * node that escapes the rewrite is refused as soon as it is prepared.
 */
#include "sql/query/node_table_pivot.h"

#include "expressions/dump_helpers.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/functions/enode_func_conditional.h"
#include "expressions/node_builders.h"
#include "kernel/errors/exceptions.h"
#include "planner/predicates/enode_pred.h"
#include "sql/aggregates/enode_func_agr.h"
#include "sql/grammar/tree_builders/tree_rule_support.h"
#include "sql/nodes/enode_agr.h"
#include "sql/nodes/expression_factories.h"
#include "sql/nodes/predicate_factories.h"
#include "sql/nodes/query_factories.h"
#include "sql/query/copy_node.h"

namespace orx::zsql {

namespace {

[[noreturn]] void RefuseNesting() { throw xFeatureError(0xA000, "Such nesting for the pivot statement"); }

// The plain column reference an element stands for, else null.
ENode_Field_Desc* PlainColumn(SelectList_Elem* element) {
    // An element of another kind, or a computed one such as a + 1, gives null, so it is neither
    // replaced by a pivoted value nor grouped by.
    auto* expression = dynamic_cast<SelectList_Elem_Expr*>(element);
    return expression ? dynamic_cast<ENode_Field_Desc*>(expression->get_Value().get()) : nullptr;
}

// aggregate(IF(column = 'value', argument, NULL)), with the written quantifier.
smart_ptr<I_ENode> ValueAggregate(ENode_Func_Agr& written, String const& column, String const& value) {
    // The comparison takes lists of operands, so the column and the value each go in as a list of
    // one. The value is always compared as a string literal.
    smart_ptr<ENodeList> left(new ENodeList(1, kOwnItems));
    smart_ptr<ENodeList> right(new ENodeList(1, kOwnItems));
    left->AddItem(smart_ptr<I_ENode>(make_field(column).get()));
    right->AddItem(smart_ptr<I_ENode>(make_enode_str(value).get()));
    smart_ptr<I_ENode> test = make_enode_pred_cmp(left, right, kPredEqual);
    // One written aggregate serves several IN values, so each call works on its own copy of the
    // argument.
    smart_ptr<I_ENode> argument;
    {
        StNodeRegistry scope;
        argument = CopyChild(written.get_Child(1).get());
    }
    // Aggregates skip NULL, so only matching rows count: for rows (a, 5), (b, 7), (a, 1), SUM
    // gives 6 for 'a' and 7 for 'b'.
    smart_ptr<I_ENode> chosen(new ENode_Func_If(test, argument, smart_ptr<I_ENode>(make_enode_null().get())));
    return smart_ptr<I_ENode>(MakeAggregate(written.get_Kind(), ENodeRef(dynamic_cast<ENode*>(chosen.get())), nullptr,
                                            !written.get_Distinct())
                                  .get());
}

}  // namespace

Node_Table_Pivot::Node_Table_Pivot(smart_ptr<Node_TableRef> source, smart_ptr<ENode> aggregate, String column,
                                   smart_ptr<ColumnName_List> values, String alias)
    : mSource(std::move(source)),
      mAggregate(std::move(aggregate)),
      mColumn(std::move(column)),
      mValues(std::move(values)),
      mAlias(std::move(alias)) {}

Node_Table_Pivot::Node_Table_Pivot(Node_Table_Pivot const& other)
    : Node_TableRef(other),
      mSource(CopyNode(other.mSource.get())),
      mAggregate(CopyNode(other.mAggregate.get())),
      mColumn(other.mColumn),
      mValues(CopyNode(other.mValues.get())),
      mAlias(other.mAlias) {}

smart_ptr<I_Node> Node_Table_Pivot::Clone() { return smart_ptr<I_Node>(new Node_Table_Pivot(*this)); }

void Node_Table_Pivot::Dump(I_OStream& stream) {
    print(stream, "Table_Pivot");
    stream.IndentRight();
    print(stream, smart_ptr<I_Node>(mSource.get()));
    print(stream, smart_ptr<I_Node>(mAggregate.get()));
    print(stream, mColumn);
    print(stream, smart_ptr<I_Node>(mValues.get()));
    print(stream, mAlias);
    stream.IndentLeft();
}

void Node_Table_Pivot::PreprocessSql(SqlEnvironment&) { RefuseNesting(); }

// Only a PIVOT directly under another is caught here; a join as the source gets through and is
// refused by RewritePivot.
smart_ptr<Node_TableRef> make_table_pivot(smart_ptr<Node_TableRef> source, smart_ptr<ENode> aggregate,
                                          String const& column, smart_ptr<ColumnName_List> values,
                                          String const& alias) {
    // A PIVOT over a PIVOT would never run; refused before a chain of them nests.
    if (dynamic_cast<Node_Table_Pivot*>(source.get())) RefuseNesting();
    return smart_ptr<Node_TableRef>(new Node_Table_Pivot(std::move(source), std::move(aggregate), column,
                                                         std::move(values), alias));
}

smart_ptr<Node_TableExpr> RewritePivot(Node_SelectList& list, smart_ptr<Node_TableExpr> table) {
    TableRefList* from = table ? table->get_From() : nullptr;
    SelectList* elements = list.get_Elements();
    if (!from || !elements) return table;
    smart_ptr<TableRefList> items = make_node_tablereflist();
    bool rewritten = false;
    for (std::uint32_t i = 1; i <= from->get_Count(); ++i) {
        smart_ptr<Node_TableRef> item = from->get_ItemAt(i);
        auto* pivot = dynamic_cast<Node_Table_Pivot*>(item.get());
        if (!pivot) {
            items->AddItem(item);
            continue;
        }
        // A single table or derived table only.
        if (!dynamic_cast<Node_Table_NonJoin*>(pivot->get_TableRef())) RefuseNesting();
        auto* written = dynamic_cast<ENode_Func_Agr*>(pivot->get_Aggregate());
        // COUNT(*) has no argument to put into the IF. The upper bound relies on the order of the
        // aggregate kinds: a kind placed after kAgrSum is refused.
        if (!written || written->get_Kind() == kAgrCountStar || written->get_Kind() > kAgrSum)
            throw xFeatureError(0xA000, "PIVOT of this aggregate");
        ColumnName_List* values = pivot->get_Values();
        for (std::uint32_t v = 1; values && v <= values->get_Count(); ++v) {
            String const* value = values->get_Name(v);
            if (!value) continue;
            // Names are compared without the table qualifier. A value that no column names adds
            // nothing to the result.
            for (std::uint32_t e = 1; e <= elements->get_Count(); ++e) {
                ENode_Field_Desc* column = PlainColumn(elements->get_ItemAt(e).get());
                if (!column || column->get_FieldName() != *value) continue;
                // The old element owned what column points to, so column must not be used after
                // this assignment.
                elements->get_ItemAt(e) = smart_ptr<SelectList_Elem>(
                    make_selectlist_elem_expr(ValueAggregate(*written, pivot->get_Column(), *value), *value).get());
                break;
            }
        }
        items->AddItem(pivot->get_Source());
        rewritten = true;
    }
    // Without this return an ordinary query would be grouped by its plain columns.
    if (!rewritten) return table;
    // Every plain column left in the select list identifies a result row.
    smart_ptr<ExprList> groupBy(new ExprList(10, kOwnItems));
    // A column both written here and found in the select list stands twice, which leaves the
    // groups the same.
    if (ExprList* written = table->get_GroupBy())
        for (std::uint32_t g = 1; g <= written->get_Count(); ++g) groupBy->AddItem(written->get_ItemAt(g));
    // This must follow the replacement above: in SELECT region, a, b with a and b pivoted, those
    // two are aggregates by now and only region is added.
    for (std::uint32_t e = 1; e <= elements->get_Count(); ++e)
        if (ENode_Field_Desc* column = PlainColumn(elements->get_ItemAt(e).get()))
            groupBy->AddItem(smart_ptr<I_ENode>(
                (column->get_TableName().isEmpty() ? make_field(column->get_FieldName())
                                                   : make_field(column->get_TableName(), column->get_FieldName()))
                    .get()));
    // With nothing to group by, null is passed instead of an empty list, and the aggregates run
    // over all rows as one group.
    return make_table_expr(items, table->get_FromDistinct(), smart_ptr<I_ENode>(table->get_Where()),
                           groupBy->get_Count() > 0 ? groupBy : nullptr, smart_ptr<I_ENode>(table->get_Having()));
}

}  // namespace orx::zsql
