/*
 * Builds the nodes for table, index and view definition statements. Most functions are a single
 * allocation that moves the smart pointer arguments into the node's constructor, so the work lies
 * in a few places: the UNIQUE factory that chooses between two names, MODIFY, which takes its
 * column name from the definition, and the index statements. Those are assembled from the inside
 * out: constraint, constraint list, action, action list, then the ALTER TABLE node. No argument is
 * validated and no state is kept between calls.
 */
#include "sql/nodes/definition_factories.h"

namespace orx::zsql {

// The raw pointer converts to the answered smart pointer in the return statement, so no caller
// ever handles a bare node. The other factories here rely on the same conversion.
smart_ptr<Node_TabledDef> make_table_def(String const& name, bool orReplace, ETmpLocation location, bool onRam,
                                         bool system, smart_ptr<FieldDefArray> fields,
                                         smart_ptr<ConstraintArray> constraints, Node_TabledDef::EOnCommit onCommit,
                                         bool ifNotExists) {
    return new Node_TabledDef(name, orReplace, location, onRam, system, std::move(fields), std::move(constraints),
                              onCommit, ifNotExists);
}

// The query stands where make_table_def has its field and constraint lists; there is also no
// system flag and no ON COMMIT choice to pass.
smart_ptr<Node_TabledDef_FromSelect> make_table_def_fromselect(String const& name, bool orReplace,
                                                               ETmpLocation location, bool onRam, bool ifNotExists,
                                                               smart_ptr<SqlNode> query) {
    return new Node_TabledDef_FromSelect(name, orReplace, location, onRam, ifNotExists, std::move(query));
}

// The definition starts blank and the caller fills it in. Its mName has to be set before the node
// reaches make_alter_modify, which reads the name at once.
smart_ptr<Node_FieldDef> make_node_fielddef() { return new Node_FieldDef; }

// The level is fixed here, while the constraint that later holds this specification gets its own
// level from the caller of make_tbl_constraint_reference.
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

// With CONSTRAINT c UNIQUE i (a), both names are kept: the constraint is c and its index name is
// i. With columns (a, b) the constraint is called i and c is dropped. If just one name is given,
// that one is used whatever the column count; if neither is, the name stays empty.
smart_ptr<Node_Tbl_Constraint> make_tbl_constraint_unique_named(String const& name, String const& indexName,
                                                                EIndexType type, smart_ptr<IndexColumn_List> columns,
                                                                EConstraintLevel level) {
    // Count the columns before any std::move below, since the list may be gone from this pointer
    // afterwards. A missing list, or a list without names, counts as not one column and so takes
    // the single-name path.
    bool const oneColumn = columns && columns->get_Names() && columns->get_Names()->get_Count() == 1;
    if (indexName.isEmpty() || name.isEmpty() || !oneColumn)
        return make_tbl_constraint_unique(indexName.isEmpty() ? name : indexName, type, std::move(columns), level);
    // Held by its concrete class because put_IndexName is called on it next; the return converts
    // it to the base pointer.
    smart_ptr<Node_Tbl_Constraint_Unique> made(new Node_Tbl_Constraint_Unique(name, type, std::move(columns), level));
    made->put_IndexName(indexName);
    return made;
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

// The condition goes in twice, as a predicate tree and as text. Neither is derived from the other
// here, so the caller must pass a matching pair.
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

smart_ptr<Node_AlterAction> make_alter_addcolumns(smart_ptr<FieldDefArray> fields,
                                                  smart_ptr<ConstraintArray> constraints) {
    return new Node_Alter_AddColumns(std::move(fields), std::move(constraints));
}

// CHANGE can rename: for CHANGE a b INT, oldName is a and the definition's mName is b. MODIFY uses
// the same node class with the two names equal.
smart_ptr<Node_AlterAction> make_alter_change(String const& oldName, smart_ptr<Node_FieldDef> definition,
                                              smart_ptr<ConstraintArray> constraints) {
    return new Node_Alter_Change_Modify(oldName, std::move(definition), std::move(constraints));
}

smart_ptr<Node_AlterAction> make_alter_modify(smart_ptr<Node_FieldDef> definition,
                                              smart_ptr<ConstraintArray> constraints) {
    // The name is copied out before definition is moved into the constructor call, so it can't be
    // read from an emptied pointer. A null definition gives an empty name instead of a crash here.
    String const name = definition ? definition->mName : String();
    return new Node_Alter_Change_Modify(name, std::move(definition), std::move(constraints));
}

smart_ptr<Node_AlterAction> make_alter_rename(String const& name) { return new Node_Alter_Rename(name); }

smart_ptr<Node_AlterAction> make_alter_column_rename(smart_ptr<ENode_Field_Desc> column, String const& name) {
    return new Node_Alter_Column_Rename(std::move(column), name);
}

smart_ptr<Node_AlterAction> make_alter_setdefault(smart_ptr<ENode_Field_Desc> column, smart_ptr<ENode> value) {
    return new Node_Alter_SetDefault(std::move(column), std::move(value));
}

smart_ptr<Node_AlterAction> make_alter_dropdefault(smart_ptr<ENode_Field_Desc> column) {
    return new Node_Alter_DropDefault(std::move(column));
}

smart_ptr<Node_AlterAction> make_alter_dropcolumn(smart_ptr<ENode_Field_Desc> column, EDropBehavior behavior,
                                                  bool ifExists) {
    return new Node_Alter_DropColumn(std::move(column), behavior, ifExists);
}

smart_ptr<Node_AlterAction> make_alter_dropconstraint(String const& name, bool ifExists) {
    return new Node_Alter_DropConstraint(name, ifExists);
}

// No name is needed, as a table has at most one primary key.
smart_ptr<Node_AlterAction> make_alter_dropprimary() { return new Node_Alter_DropPrimary(); }

smart_ptr<AlterActionArray> make_alter_action_list() { return new AlterActionArray(10, kOwnItems); }

// CREATE INDEX i ON t (a) becomes an ALTER TABLE node for t whose one action adds one constraint
// named i. UNIQUE changes just the kind of that constraint.
smart_ptr<Node_AlterTable> make_create_index(EIndexType type, bool unique, String const& indexName,
                                             String const& tableName, smart_ptr<IndexColumn_List> columns) {
    smart_ptr<ConstraintArray> constraints(new ConstraintArray(10, kOwnItems));
    smart_ptr<Node_Tbl_Constraint> index = unique
                                               ? make_tbl_constraint_unique(indexName, type, columns, kConstraintLevel_Field)
                                               : make_tbl_constraint_index(indexName, type, columns, kConstraintLevel_Field);
    // The factories answer the base class, so the cast finds out whether this is a UNIQUE
    // constraint. The mark tells it that its name came from CREATE INDEX, which a plain UNIQUE
    // constraint built by the same factory does not get.
    if (auto* keyed = dynamic_cast<Node_Tbl_Constraint_Unique*>(index.get())) keyed->put_NamesAnIndex(true);
    constraints->AddItem(index);
    smart_ptr<AlterActionArray> actions = make_alter_action_list();
    actions->AddItem(make_alter_addconstraint(constraints));
    return make_alter_table(tableName, actions);
}

// The index name goes into the action and the table name into the statement; swapping these two
// String arguments would still compile.
smart_ptr<Node_AlterTable> make_drop_index(String const& indexName, String const& tableName) {
    smart_ptr<AlterActionArray> actions = make_alter_action_list();
    actions->AddItem(make_alter_dropindex(indexName));
    return make_alter_table(tableName, actions);
}

smart_ptr<Node_ViewDef> make_view_definition(String const& name, smart_ptr<ColumnName_List> columns,
                                             smart_ptr<Node_QueryExpr> query, bool orReplace, bool temporary,
                                             bool ifNotExists) {
    return new Node_ViewDef(name, std::move(columns), std::move(query), orReplace, temporary, ifNotExists);
}

// Uses the same node class as CREATE VIEW, through the shorter constructor that takes no replace,
// temporary or IF NOT EXISTS flags.
smart_ptr<Node_ViewDef> make_alter_view(String const& name, smart_ptr<ColumnName_List> columns,
                                        smart_ptr<Node_QueryExpr> query) {
    return new Node_ViewDef(name, std::move(columns), std::move(query));
}

// One node carries the whole list of view names, so behavior and ifExists apply to the statement
// and not to single views.
smart_ptr<Node_ViewDrop> make_view_drop(smart_ptr<ViewName_List> names, EDropBehavior behavior, bool ifExists) {
    return new Node_ViewDrop(std::move(names), behavior, ifExists);
}

}  // namespace orx::zsql
