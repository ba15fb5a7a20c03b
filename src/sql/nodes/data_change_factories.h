// The node factories of the data-changing statements: INSERT with its data
// parts, the upsert form, UPDATE, DELETE and TRUNCATE. As the other
// factories, each makes one new node from its arguments (shared, not
// copied) and checks nothing: the nodes check themselves when prepared.
#pragma once

#include "sql/data_change/node_delete.h"
#include "sql/data_change/node_insert.h"
#include "sql/data_change/node_merge.h"
#include "sql/data_change/node_update.h"
#include "sql/data_change/node_upsert.h"
#include "sql/nodes/expression_factories.h"
#include "sql/query/node_join_spec.h"

namespace orx::zsql {

smart_ptr<Node_Insert> make_insert(String const& tableName, smart_ptr<Node_Insert_Action> action);
// INSERT ... ON DUPLICATE KEY UPDATE: the INSERT wrapped with its assignments.
smart_ptr<Node_Upsert> make_upsert(String const& tableName, smart_ptr<Node_Insert_Action> action,
                                   smart_ptr<FieldList> fields, smart_ptr<ExprList> values);
// DEFAULT VALUES; the column list may be null.
smart_ptr<Node_Insert_Action> make_insert_action_default(smart_ptr<FieldList> columns);
// A column list (null or empty: every field in order) and a query, or rows of values.
smart_ptr<Node_Insert_Action> make_insert_action_columns_source(smart_ptr<FieldList> columns,
                                                                smart_ptr<Node_QueryExpr> query);
smart_ptr<Node_Insert_Action> make_insert_action_columns_source(smart_ptr<FieldList> columns,
                                                                smart_ptr<InsertRows> rows);
smart_ptr<Node_Update> make_update(String const& tableName, smart_ptr<FieldList> fields, smart_ptr<ExprList> values,
                                   smart_ptr<I_ENode> where);
smart_ptr<SqlNode> make_delete(String const& tableName, smart_ptr<I_ENode> where);
smart_ptr<SqlNode> make_delete(String const& tableName);
smart_ptr<Node_Truncate> make_truncate(String const& tableName);

// MERGE INTO target [alias] USING source [alias], its join specification
// (null when none is written) and its WHEN clauses' actions in statement
// order.
smart_ptr<Node_Merge> make_node_merge(String const& target, String const& targetAlias, String const& source,
                                      String const& sourceAlias, smart_ptr<Node_JoinSpec> spec,
                                      smart_ptr<MergeActionList> actions);
smart_ptr<MergeActionList> make_merge_action_list();
smart_ptr<Node_Merge_Action> make_delete_merge_action(EMergeActionType kind);
smart_ptr<Node_Merge_Action> make_update_merge_action(EMergeActionType kind, smart_ptr<FieldList> fields,
                                                      smart_ptr<ExprList> values);
smart_ptr<Node_Merge_Action> make_insert_merge_action(EMergeActionType kind, smart_ptr<Node_Insert_Action> insert);
// The data part of MERGE's INSERT: a column list (may be null) and one row.
smart_ptr<Node_Insert_Action> make_insert_action_values_list(smart_ptr<FieldList> columns, smart_ptr<ExprList> row);

}  // namespace orx::zsql
