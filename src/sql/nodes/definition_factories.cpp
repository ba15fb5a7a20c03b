#include "sql/nodes/definition_factories.h"

namespace orx::zsql {

smart_ptr<Node_TabledDef> make_table_def(String const& name, bool orReplace, ETmpLocation location, bool onRam,
                                         bool system, smart_ptr<FieldDefArray> fields,
                                         smart_ptr<ConstraintArray> constraints, Node_TabledDef::EOnCommit onCommit,
                                         bool ifNotExists) {
    return new Node_TabledDef(name, orReplace, location, onRam, system, std::move(fields), std::move(constraints),
                              onCommit, ifNotExists);
}

smart_ptr<Node_TabledDef_FromSelect> make_table_def_fromselect(String const& name, bool orReplace,
                                                               ETmpLocation location, bool onRam, bool ifNotExists,
                                                               smart_ptr<SqlNode> query) {
    return new Node_TabledDef_FromSelect(name, orReplace, location, onRam, ifNotExists, std::move(query));
}

smart_ptr<Node_FieldDef> make_node_fielddef() { return new Node_FieldDef; }

smart_ptr<Node_Tbl_References_Specification> make_node_tbl_references_specification() {
    return new Node_Tbl_References_Specification(kConstraintLevel_Field);
}

smart_ptr<Node_Fld_References_Specification> make_node_fld_references_specification() {
    return new Node_Fld_References_Specification;
}

smart_ptr<Node_Tbl_Constraint> make_tbl_constraint_index(String const& name, EIndexType type,
                                                         smart_ptr<IndexColumn_List> columns, EConstraintLevel level) {
    return new Node_Tbl_Constraint_Index(name, type, std::move(columns), level);
}

smart_ptr<Node_Tbl_Constraint> make_tbl_constraint_unique(String const& name, EIndexType type,
                                                          smart_ptr<IndexColumn_List> columns, EConstraintLevel level) {
    return new Node_Tbl_Constraint_Unique(name, type, std::move(columns), level);
}

smart_ptr<Node_Tbl_Constraint> make_tbl_constraint_primary(String const& name, EIndexType type,
                                                           smart_ptr<IndexColumn_List> columns,
                                                           EConstraintLevel level) {
    return new Node_Tbl_Constraint_Primary(name, type, std::move(columns), level);
}

smart_ptr<Node_Tbl_Constraint> make_tbl_constraint_reference(String const& name,
                                                             smart_ptr<Node_Tbl_References_Specification> spec,
                                                             EConstraintLevel level) {
    return new Node_Tbl_Constraint_Reference(name, std::move(spec), level);
}

smart_ptr<Node_Tbl_Constraint> make_tbl_constraint_check(String const& name, smart_ptr<ENode_Pred> condition,
                                                         String const& text, EConstraintLevel level) {
    return new Node_Tbl_Constraint_Check(name, std::move(condition), text, level);
}

smart_ptr<Node_DropTable> make_drop_table(String const& name, EDropBehavior behavior, bool ifExists) {
    return new Node_DropTable(name, behavior, ifExists);
}

smart_ptr<IndexColumn_List> make_indexcolumn_list() { return new IndexColumn_List; }

smart_ptr<Node_AlterTable> make_alter_table(String const& table, smart_ptr<AlterActionArray> actions) {
    return new Node_AlterTable(table, std::move(actions));
}

smart_ptr<Node_AlterAction> make_alter_addconstraint(smart_ptr<ConstraintArray> constraints) {
    return new Node_Alter_AddConstraints(std::move(constraints));
}

smart_ptr<Node_AlterAction> make_alter_dropindex(String const& name) { return new Node_Alter_DropIndex(name); }

smart_ptr<Node_AlterTable> make_create_index(EIndexType type, bool unique, String const& indexName,
                                             String const& tableName, smart_ptr<IndexColumn_List> columns) {
    smart_ptr<ConstraintArray> constraints(new ConstraintArray(10, kOwnItems));
    constraints->AddItem(unique ? make_tbl_constraint_unique(indexName, type, columns, kConstraintLevel_Field)
                                : make_tbl_constraint_index(indexName, type, columns, kConstraintLevel_Field));
    smart_ptr<AlterActionArray> actions(new AlterActionArray(10, kOwnItems));
    actions->AddItem(make_alter_addconstraint(constraints));
    return make_alter_table(tableName, actions);
}

smart_ptr<Node_AlterTable> make_drop_index(String const& indexName, String const& tableName) {
    smart_ptr<AlterActionArray> actions(new AlterActionArray(10, kOwnItems));
    actions->AddItem(make_alter_dropindex(indexName));
    return make_alter_table(tableName, actions);
}

}  // namespace orx::zsql
