// The column actions of ALTER TABLE: ADD of columns (with the constraints
// their definitions or the action name), ALTER [COLUMN] c RENAME, SET
// DEFAULT and DROP DEFAULT, and DROP [COLUMN]. A column is named by an
// unresolved field reference of which only the name counts; preparation
// finds it (0x8050b when the table has none) and the run works on it.
#pragma once

#include "expressions/field_nodes/enode_field_desc.h"
#include "fields/i_field_ex.h"
#include "sql/definition/definition_enums.h"
#include "sql/definition/node_alter_table.h"
#include "sql/definition/node_field_def.h"

namespace orx::zsql {

class Node_Alter_AddColumns : public Node_AlterAction {
public:
    Node_Alter_AddColumns(smart_ptr<FieldDefArray> fields, smart_ptr<ConstraintArray> constraints)
        : mFields(std::move(fields)), mConstraints(std::move(constraints)) {}
    Node_Alter_AddColumns(Node_Alter_AddColumns const& other);

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    // 0x80501 for a name the table or an earlier column of the action has;
    // 0x23511 for a NOT NULL column without a default on a table that
    // holds records.
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    void Undo(SqlEnvironment& env) override;
    bool get_CanUndo() const override { return true; }
    std::function<void()> get_UndoStep(I_DatabaseEx* db) const override;
    bool get_MayRefuseAtRun() const override { return true; }
    void Rehearse(SqlEnvironment& env, AlterProbe& probe) override;
    std::vector<String> get_AddedColumns() const override;
    FieldDefArray* get_Fields() const { return mFields.get(); }
    ConstraintArray* get_Constraints() const { return mConstraints.get(); }

private:
    smart_ptr<FieldDefArray> mFields;
    smart_ptr<ConstraintArray> mConstraints;
    std::vector<String> mMade;  // the columns the last run made, for Undo
};

// An action on one existing column.
class Node_Alter_ColumnAction : public Node_AlterAction {
public:
    explicit Node_Alter_ColumnAction(smart_ptr<ENode_Field_Desc> column) : mColumnRef(std::move(column)) {}
    Node_Alter_ColumnAction(Node_Alter_ColumnAction const& other);

    String get_Column() const override { return mColumnRef ? mColumnRef->get_FieldName() : String(); }
    ENode_Field_Desc* get_ColumnRef() const { return mColumnRef.get(); }

protected:
    // The table's column of the name, or null.
    I_FieldEx* Find() const;
    // Find, refused with 0x8050b (as an SQL error) when there is none.
    I_FieldEx* Resolve();
    void DumpColumn(I_OStream& stream);

    smart_ptr<ENode_Field_Desc> mColumnRef;
    smart_ptr<I_FieldEx> mColumn;
};

class Node_Alter_Column_Rename : public Node_Alter_ColumnAction {
public:
    Node_Alter_Column_Rename(smart_ptr<ENode_Field_Desc> column, String const& name)
        : Node_Alter_ColumnAction(std::move(column)), mNewName(name) {}
    Node_Alter_Column_Rename(Node_Alter_Column_Rename const& other)
        : Node_Alter_ColumnAction(other), mNewName(other.mNewName) {}

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    // Also 0x80501 when another column has the new name (the column's own
    // name under the case rule changes nothing).
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    void Undo(SqlEnvironment& env) override;
    bool get_CanUndo() const override { return true; }
    std::function<void()> get_UndoStep(I_DatabaseEx* db) const override;
    bool get_MayRefuseAtRun() const override { return true; }
    void Rehearse(SqlEnvironment& env, AlterProbe& probe) override;
    bool get_RemovesColumn() const override { return true; }
    String get_NewColumnName() const override { return mNewName; }
    void PrepareNames(SqlEnvironment& env) override;
    String const& get_NewName() const { return mNewName; }

private:
    String mNewName;
    String mOldName;
};

// The default given as a method text is the column's default expression;
// any other is evaluated once into a value of the column's type.
class Node_Alter_SetDefault : public Node_Alter_ColumnAction {
public:
    Node_Alter_SetDefault(smart_ptr<ENode_Field_Desc> column, smart_ptr<ENode> value)
        : Node_Alter_ColumnAction(std::move(column)), mValue(std::move(value)) {}
    Node_Alter_SetDefault(Node_Alter_SetDefault const& other);

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    void Undo(SqlEnvironment& env) override;
    void Rehearse(SqlEnvironment& env, AlterProbe& probe) override;
    bool get_CanUndo() const override { return true; }
    std::function<void()> get_UndoStep(I_DatabaseEx* db) const override;

private:
    void RefuseDefaultOf(I_FieldEx const& column) const;

    smart_ptr<ENode> mValue;
    smart_ptr<I_Value> mOldValue;
    String mOldExpression;
    bool mRan = false;
};

// xConstraintError 0x23506 when the column has no default.
class Node_Alter_DropDefault : public Node_Alter_ColumnAction {
public:
    explicit Node_Alter_DropDefault(smart_ptr<ENode_Field_Desc> column) : Node_Alter_ColumnAction(std::move(column)) {}
    Node_Alter_DropDefault(Node_Alter_DropDefault const& other) : Node_Alter_ColumnAction(other) {}

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    void Undo(SqlEnvironment& env) override;
    void Rehearse(SqlEnvironment& env, AlterProbe& probe) override;
    bool get_CanUndo() const override { return true; }
    std::function<void()> get_UndoStep(I_DatabaseEx* db) const override;

private:
    smart_ptr<I_Value> mOldValue;
    String mOldExpression;
    bool mRan = false;
};

// The column with its constraints and indexes; a missing one is
// xFieldError 0x8050b, or nothing under IF EXISTS. RESTRICT refuses
// (0x23001) a column that a constraint or compound index of more than this
// column, or another table's foreign key, depends on.
class Node_Alter_DropColumn : public Node_Alter_ColumnAction {
public:
    Node_Alter_DropColumn(smart_ptr<ENode_Field_Desc> column, EDropBehavior behavior, bool ifExists)
        : Node_Alter_ColumnAction(std::move(column)), mBehavior(behavior), mIfExists(ifExists) {}
    Node_Alter_DropColumn(Node_Alter_DropColumn const& other)
        : Node_Alter_ColumnAction(other), mBehavior(other.mBehavior), mIfExists(other.mIfExists) {}

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    void Rehearse(SqlEnvironment& env, AlterProbe& probe) override;
    bool get_RemovesColumn() const override { return true; }
    // The table tells the drop's undo itself, where it keeps the column's
    // files (tables/table_dropped_field.cpp): the statement's step then
    // has nothing left to do.
    std::function<void()> get_UndoStep(I_DatabaseEx* db) const override;
    EDropBehavior get_Behavior() const { return mBehavior; }
    bool get_IfExists() const { return mIfExists; }

private:
    EDropBehavior mBehavior = kDropCascade;
    bool mIfExists = false;
    // The run dropped nothing, or its drop told its undo.
    bool mUndoTold = false;
    // Inside a transaction the checks, indexes and unique keys over the
    // column alone go first, each with the undo that makes it again, so
    // that the column keeps its files for a ROLLBACK in place.
    void DropKeysFirst_(I_DatabaseEx& db);
};

}  // namespace orx::zsql
