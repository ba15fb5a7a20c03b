// The factories of the table definition statements: CREATE TABLE (its
// columns, constraints and REFERENCES clauses), CREATE TABLE AS, DROP
// TABLE, and CREATE and DROP INDEX, which are ALTER TABLE statements with
// one action. Each answers a smart pointer to the new node and passes its
// arguments on unchanged.
#pragma once

#include "expressions/name_lists.h"
#include "sql/definition/definition_enums.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "sql/definition/node_alter_change_modify.h"
#include "sql/definition/node_alter_columns.h"
#include "sql/definition/node_alter_table.h"
#include "sql/definition/node_drop_table.h"
#include "sql/definition/node_field_def.h"
#include "sql/definition/node_references.h"
#include "sql/definition/node_table_def.h"
#include "sql/definition/node_tbl_constraint.h"
#include "sql/definition/node_view_def.h"

namespace orx::zsql {

smart_ptr<Node_TabledDef> make_table_def(String const& name, bool orReplace, ETmpLocation location, bool onRam,
                                         bool system, smart_ptr<FieldDefArray> fields,
                                         smart_ptr<ConstraintArray> constraints, Node_TabledDef::EOnCommit onCommit,
                                         bool ifNotExists);
smart_ptr<Node_TabledDef_FromSelect> make_table_def_fromselect(String const& name, bool orReplace,
                                                               ETmpLocation location, bool onRam, bool ifNotExists,
                                                               smart_ptr<SqlNode> query);
smart_ptr<Node_FieldDef> make_node_fielddef();
// Constraint level 0.
smart_ptr<Node_Tbl_References_Specification> make_node_tbl_references_specification();
smart_ptr<Node_Fld_References_Specification> make_node_fld_references_specification();
smart_ptr<Node_Tbl_Constraint> make_tbl_constraint_index(String const& name, EIndexType type,
                                                         smart_ptr<IndexColumn_List> columns, EConstraintLevel level);
smart_ptr<Node_Tbl_Constraint> make_tbl_constraint_unique(String const& name, EIndexType type,
                                                          smart_ptr<IndexColumn_List> columns, EConstraintLevel level);
// UNIQUE with an index name after the word: the index's name replaces the
// CONSTRAINT name, except for one column when both are given (the
// constraint keeps its name, the field's index takes the other).
smart_ptr<Node_Tbl_Constraint> make_tbl_constraint_unique_named(String const& name, String const& indexName,
                                                                EIndexType type, smart_ptr<IndexColumn_List> columns,
                                                                EConstraintLevel level);
smart_ptr<Node_Tbl_Constraint> make_tbl_constraint_primary(String const& name, EIndexType type,
                                                           smart_ptr<IndexColumn_List> columns,
                                                           EConstraintLevel level);
smart_ptr<Node_Tbl_Constraint> make_tbl_constraint_reference(String const& name,
                                                             smart_ptr<Node_Tbl_References_Specification> spec,
                                                             EConstraintLevel level);
smart_ptr<Node_Tbl_Constraint> make_tbl_constraint_check(String const& name, smart_ptr<ENode_Pred> condition,
                                                         String const& text, EConstraintLevel level);
smart_ptr<Node_DropTable> make_drop_table(String const& name, EDropBehavior behavior, bool ifExists);
smart_ptr<IndexColumn_List> make_indexcolumn_list();

// ALTER TABLE and its actions; a column an action names is an unresolved
// field reference. MODIFY changes the column its definition names.
smart_ptr<Node_AlterTable> make_alter_table(String const& table, smart_ptr<AlterActionArray> actions);
smart_ptr<Node_AlterAction> make_alter_addconstraint(smart_ptr<ConstraintArray> constraints);
smart_ptr<Node_AlterAction> make_alter_dropindex(String const& name);
smart_ptr<Node_AlterAction> make_alter_addcolumns(smart_ptr<FieldDefArray> fields,
                                                  smart_ptr<ConstraintArray> constraints);
smart_ptr<Node_AlterAction> make_alter_change(String const& oldName, smart_ptr<Node_FieldDef> definition,
                                              smart_ptr<ConstraintArray> constraints);
smart_ptr<Node_AlterAction> make_alter_modify(smart_ptr<Node_FieldDef> definition,
                                              smart_ptr<ConstraintArray> constraints);
smart_ptr<Node_AlterAction> make_alter_rename(String const& name);
smart_ptr<Node_AlterAction> make_alter_column_rename(smart_ptr<ENode_Field_Desc> column, String const& name);
smart_ptr<Node_AlterAction> make_alter_setdefault(smart_ptr<ENode_Field_Desc> column, smart_ptr<ENode> value);
smart_ptr<Node_AlterAction> make_alter_dropdefault(smart_ptr<ENode_Field_Desc> column);
smart_ptr<Node_AlterAction> make_alter_dropcolumn(smart_ptr<ENode_Field_Desc> column, EDropBehavior behavior,
                                                  bool ifExists);
smart_ptr<Node_AlterAction> make_alter_dropconstraint(String const& name, bool ifExists);
smart_ptr<Node_AlterAction> make_alter_dropprimary();
// An empty owning list of actions, room for 10.
smart_ptr<AlterActionArray> make_alter_action_list();
// ALTER TABLE table ADD CONSTRAINT name UNIQUE or INDEX (columns), level 0.
smart_ptr<Node_AlterTable> make_create_index(EIndexType type, bool unique, String const& indexName,
                                             String const& tableName, smart_ptr<IndexColumn_List> columns);
// CREATE VIEW, ALTER VIEW and DROP VIEW.
smart_ptr<Node_ViewDef> make_view_definition(String const& name, smart_ptr<ColumnName_List> columns,
                                             smart_ptr<Node_QueryExpr> query, bool orReplace, bool temporary,
                                             bool ifNotExists);
smart_ptr<Node_ViewDef> make_alter_view(String const& name, smart_ptr<ColumnName_List> columns,
                                        smart_ptr<Node_QueryExpr> query);
smart_ptr<Node_ViewDrop> make_view_drop(smart_ptr<ViewName_List> names, EDropBehavior behavior, bool ifExists);
// ALTER TABLE table with the one action that drops the index.
smart_ptr<Node_AlterTable> make_drop_index(String const& indexName, String const& tableName);

}  // namespace orx::zsql
