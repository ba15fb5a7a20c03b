#include "sql/nodes/data_change_factories.h"

namespace orx::zsql {

smart_ptr<Node_Insert> make_insert(String const& tableName, smart_ptr<Node_Insert_Action> action) {
    return smart_ptr<Node_Insert>(new Node_Insert(tableName, std::move(action)));
}

smart_ptr<Node_Upsert> make_upsert(String const& tableName, smart_ptr<Node_Insert_Action> action,
                                   smart_ptr<FieldList> fields, smart_ptr<ExprList> values) {
    return smart_ptr<Node_Upsert>(new Node_Upsert(make_insert(tableName, std::move(action)), std::move(fields),
                                                  std::move(values)));
}

smart_ptr<Node_Insert_Action> make_insert_action_default(smart_ptr<FieldList> columns) {
    return smart_ptr<Node_Insert_Action>(new Node_Insert_Default(std::move(columns)));
}

smart_ptr<Node_Insert_Action> make_insert_action_columns_source(smart_ptr<FieldList> columns,
                                                                smart_ptr<Node_QueryExpr> query) {
    if (!columns || columns->get_Count() == 0) return smart_ptr<Node_Insert_Action>(new Node_Insert_Source(std::move(query)));
    return smart_ptr<Node_Insert_Action>(new Node_Insert_Columns_Source(std::move(columns), std::move(query)));
}

smart_ptr<Node_Insert_Action> make_insert_action_columns_source(smart_ptr<FieldList> columns,
                                                                smart_ptr<InsertRows> rows) {
    if (!columns || columns->get_Count() == 0) return smart_ptr<Node_Insert_Action>(new Node_Insert_Source(std::move(rows)));
    return smart_ptr<Node_Insert_Action>(new Node_Insert_Columns_Source(std::move(columns), std::move(rows)));
}

smart_ptr<Node_Update> make_update(String const& tableName, smart_ptr<FieldList> fields, smart_ptr<ExprList> values,
                                   smart_ptr<I_ENode> where) {
    return smart_ptr<Node_Update>(new Node_Update(tableName, std::move(fields), std::move(values), std::move(where)));
}

smart_ptr<SqlNode> make_delete(String const& tableName, smart_ptr<I_ENode> where) {
    return smart_ptr<SqlNode>(new Node_DeleteSearched(tableName, std::move(where)));
}

smart_ptr<SqlNode> make_delete(String const& tableName) { return smart_ptr<SqlNode>(new Node_Delete(tableName)); }

smart_ptr<Node_Truncate> make_truncate(String const& tableName) {
    return smart_ptr<Node_Truncate>(new Node_Truncate(tableName));
}

smart_ptr<Node_Merge> make_node_merge(String const& target, String const& targetAlias, String const& source,
                                      String const& sourceAlias, smart_ptr<Node_JoinSpec> spec,
                                      smart_ptr<MergeActionList> actions) {
    return smart_ptr<Node_Merge>(
        new Node_Merge(target, targetAlias, source, sourceAlias, std::move(spec), std::move(actions)));
}

smart_ptr<MergeActionList> make_merge_action_list() { return smart_ptr<MergeActionList>(new MergeActionList(10, kOwnItems)); }

smart_ptr<Node_Merge_Action> make_delete_merge_action(EMergeActionType kind) {
    return smart_ptr<Node_Merge_Action>(new Node_Merge_Action_Delete(kind));
}

smart_ptr<Node_Merge_Action> make_update_merge_action(EMergeActionType kind, smart_ptr<FieldList> fields,
                                                      smart_ptr<ExprList> values) {
    return smart_ptr<Node_Merge_Action>(new Node_Merge_Action_Update(kind, std::move(fields), std::move(values)));
}

smart_ptr<Node_Merge_Action> make_insert_merge_action(EMergeActionType kind, smart_ptr<Node_Insert_Action> insert) {
    return smart_ptr<Node_Merge_Action>(new Node_Merge_Action_Insert(kind, std::move(insert)));
}

smart_ptr<Node_Insert_Action> make_insert_action_values_list(smart_ptr<FieldList> columns, smart_ptr<ExprList> row) {
    smart_ptr<InsertRows> rows(new InsertRows(1, kOwnItems));
    rows->AddItem(std::move(row));
    return make_insert_action_columns_source(std::move(columns), rows);
}

}  // namespace orx::zsql
