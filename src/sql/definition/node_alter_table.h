// Node_AlterTable: an ALTER TABLE of one table with its actions, each a
// Node_AlterAction given the table before it is prepared and run. CREATE
// [UNIQUE] INDEX is the action that adds one unique or index constraint
// (Node_Alter_AddConstraints), DROP INDEX the one that drops an index of
// the table by name (Node_Alter_DropIndex). Every action is prepared
// before the first one runs, so a statement that can be known to fail
// changes nothing; when an action fails while it runs, the actions before
// it are undone in reverse order (those that can be: see Undo), and the
// database is flushed once, after the last action, so that a crash inside
// the statement reopens to the table as it was before it.
#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "links/dropped_foreign_key.h"
#include "sql/definition/node_tbl_constraint.h"
#include "sql/sql_node.h"

namespace orx {
class I_Schema;
class StSchemaUndo;
}

namespace orx::zsql {

class AlterProbe;

class Node_AlterAction : public SqlNode {
public:
    Node_AlterAction() = default;
    Node_AlterAction(Node_AlterAction const& other) : SqlNode(other) {}
    void put_Table(I_TableEx* table) { mTable = table; }
    // Puts back what a successful ExecuteSql changed, when the action can
    // (a rename, a default, added columns or constraints); the others do
    // nothing here, and preparation refuses what can be known to fail.
    virtual void Undo(SqlEnvironment&) {}
    virtual bool get_CanUndo() const { return false; }
    // What Undo does, as a step that holds what it needs, for a ROLLBACK in
    // place of the transaction (it runs after the statement is gone, and
    // after the statement ran again perhaps); null when the action has
    // none, and the ROLLBACK then reads the database anew.
    virtual std::function<void()> get_UndoStep(I_DatabaseEx*) const { return nullptr; }
    // A part of the undo that must come before the transaction's records
    // are put back (null for none).
    virtual std::function<void()> get_UndoStepBeforeRecords(I_DatabaseEx*) const { return nullptr; }
    // Whether the run may refuse what preparation took: a constraint the
    // records fail, a name an earlier action of the statement takes.
    virtual bool get_MayRefuseAtRun() const { return false; }
    // Does to the copy what the run would do to the table, refusing what
    // the run would refuse (see Node_AlterTable::Rehearse).
    virtual void Rehearse(SqlEnvironment&, AlterProbe&) {}
    // The existing column the action names (empty for the table's own
    // actions), and whether that name is gone after it runs (dropped,
    // renamed, changed): a later action of the statement may not name it.
    virtual String get_Column() const { return String(); }
    virtual bool get_RemovesColumn() const { return false; }
    // The same for constraints: the one the action needs (empty for none),
    // and those it drops, known once it is prepared.
    virtual String get_NeededConstraint() const { return String(); }
    std::vector<String> const& get_RemovedConstraints() const { return mRemovedConstraints; }
    // The columns the action adds, known before it is prepared, and the
    // name a rename or CHANGE gives its column (empty for none).
    virtual std::vector<String> get_AddedColumns() const { return {}; }
    virtual String get_NewColumnName() const { return String(); }
    // The named constraints the action makes, known before it is prepared,
    // and the columns they are over.
    virtual std::vector<String> get_AddedConstraints() const { return {}; }
    virtual std::vector<String> get_ConstraintColumns() const { return {}; }
    // Given before the preparation: the table's columns the earlier
    // actions of the statement removed (their names are free again) and
    // the columns they added or renamed (not on the table under that name
    // yet); the constraints they dropped (their names are free again).
    void put_EarlierColumns(std::vector<String> gone, std::vector<String> added) {
        mGoneEarlier = std::move(gone);
        mAddedEarlier = std::move(added);
    }
    void put_EarlierConstraints(std::vector<String> gone) { mGoneConstraintsEarlier = std::move(gone); }
    // An action over a column an earlier action of the statement adds or
    // renames is prepared when it runs, once the column is there; before
    // the first action runs only what its names tell is checked.
    virtual void PrepareNames(SqlEnvironment&) {}
    bool get_PreparedAtRun() const { return mPreparedAtRun; }
    void put_PreparedAtRun(bool atRun) { mPreparedAtRun = atRun; }

    // Whether the name is among the names, under the case rule.
    static bool Among(std::vector<String> const& names, String const& name);

protected:
    // 0x80501 when the new name of the column now named `oldName` is one
    // the table has or an earlier action of the statement takes; a name
    // an earlier action frees is free, the column's own under the case
    // rule too.
    void CheckNewColumnName(String const& oldName, String const& newName) const;

    // The names of the table's constraints that depend on the column (but
    // its foreign keys and checks, when they stay).
    void NoteConstraintsOn(I_FieldEx const* column, bool keepForeignKeys = false, bool keepChecks = false);

    I_TableEx* mTable = nullptr;  // not owned
    std::vector<String> mRemovedConstraints;
    std::vector<String> mGoneEarlier;
    std::vector<String> mAddedEarlier;
    std::vector<String> mGoneConstraintsEarlier;
    bool mPreparedAtRun = false;
};

using AlterActionArray = ArrayOfSmartPtrs<smart_ptr<Node_AlterAction>>;

class Node_AlterTable : public SqlNode {
public:
    Node_AlterTable(String const& table, smart_ptr<AlterActionArray> actions)
        : mTableName(table), mActions(std::move(actions)) {}
    Node_AlterTable(Node_AlterTable const& other);

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    // A table the database lacks: xTableError 0x70503.
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

    String const& get_TableName() const { return mTableName; }
    AlterActionArray* get_Actions() const { return mActions.get(); }

private:
    I_TableEx* Resolve(SqlEnvironment& env);
    // When an action that cannot be undone comes before one that may refuse
    // while it runs, the whole statement is first done to a copy of the
    // table's records, so that such a refusal comes before anything of the
    // table changes.
    void Rehearse(SqlEnvironment& env);
    // Tells the action's undo for a ROLLBACK in place as soon as it is
    // done, when it has one and every action before it told theirs: a
    // later action then finds the schema undoable (a column it drops keeps
    // its files), and the steps run the last first. An action without one
    // leaves the rollback reading the database anew; so does a failure
    // after some told theirs, whose undo changes the schema again.
    void TellUndo(SqlEnvironment& env, Node_AlterAction const& action, StSchemaUndo& undo) const;

    String mTableName;
    smart_ptr<AlterActionArray> mActions;
    smart_ptr<I_TableEx> mTable;
};

class Node_Alter_AddConstraints : public Node_AlterAction {
public:
    explicit Node_Alter_AddConstraints(smart_ptr<ConstraintArray> constraints)
        : mConstraints(std::move(constraints)) {}
    Node_Alter_AddConstraints(Node_Alter_AddConstraints const& other);

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    void Undo(SqlEnvironment& env) override;
    bool get_CanUndo() const override { return true; }
    std::function<void()> get_UndoStep(I_DatabaseEx* db) const override;
    std::function<void()> get_UndoStepBeforeRecords(I_DatabaseEx* db) const override;
    bool get_MayRefuseAtRun() const override { return true; }
    void Rehearse(SqlEnvironment& env, AlterProbe& probe) override;
    std::vector<String> get_AddedConstraints() const override;
    std::vector<String> get_ConstraintColumns() const override;
    void PrepareNames(SqlEnvironment& env) override;
    ConstraintArray* get_Constraints() const { return mConstraints.get(); }

private:
    // What the run made, against the constraint and link names it found
    // before.
    void NoteMade(std::vector<String> const& before, std::vector<String> const& linksBefore);

    smart_ptr<ConstraintArray> mConstraints;
    // What the action made and what the table had before it ran, for Undo:
    // the constraints by name (the list is sorted by kind, so a key made
    // stands before the indexes that were there).
    std::vector<String> mMadeConstraints;
    std::vector<bool> mIndexedBefore;
    std::vector<bool> mNullableBefore;
    std::vector<bool> mSortIndexedBefore;
    // A foreign key over several columns is a link without a constraint:
    // the links made, by name, and the indexes of the fields of the tables
    // they refer to before (the link indexes its key fields).
    std::vector<String> mMadeLinks;
    struct ReferredIndexes {
        smart_ptr<I_TableEx> table;
        std::vector<bool> indexed;
    };
    std::vector<ReferredIndexes> mReferredBefore;
    // A primary key made over a column that took NULLs: the record undo
    // puts NULLs back, so the key goes and the column takes NULLs again
    // before it (get_UndoStepBeforeRecords).
    bool mMadeNotNull = false;
};

// A key, index, check or foreign key a statement dropped: what a ROLLBACK
// in place needs to make it again, over the records as they come back,
// under the items the record undo puts back (a compound index: its own
// item, read again, and its constraint's; a foreign key: its link's, as
// DroppedForeignKey makes it again).
// None for one without (a primary key or a foreign key over several
// columns, a key turned off): the rollback then reads the database anew.
struct DroppedKey {
    smart_ptr<I_TableEx> table;
    String name;
    EConstraintKind kind = kConstraint_Index;
    // The key's column; a foreign key's pointer column.
    std::uint16_t fieldID = 0;
    // A one-column key's index name; a check's condition.
    String indexName;
    std::uint32_t schemaID = 0;
    std::uint32_t compoundID = 0;
    std::optional<DroppedForeignKey> foreignKey = std::nullopt;
    // A compound index's columns by ID: the rollback puts a column dropped
    // after it back before it makes the index, and a rename's undo, which
    // comes after it, gives the name its item holds.
    std::vector<std::uint16_t> fieldIDs = {};
};

// Taken before the drop.
std::optional<DroppedKey> NoteDroppedKey(I_TableEx& table, I_Constraint const* constraint);
// The step that makes it again; null when nothing was noted.
std::function<void()> MakeKeyAgainStep(I_DatabaseEx* db, std::optional<DroppedKey> const& dropped);
// Drops the table's constraint, and a one-column key's index with it (the
// index is its column's), answering what NoteDroppedKey took before.
std::optional<DroppedKey> DropNotingKey(I_TableEx& table, smart_ptr<I_Constraint> const& constraint);

// The index of that name among the table's own: a unique or index
// constraint's, or a compound index (xIndexError 0x83507 when none).
// Dropping a unique index drops its constraint with it.
class Node_Alter_DropIndex : public Node_AlterAction {
public:
    explicit Node_Alter_DropIndex(String const& name) : mName(name) {}
    Node_Alter_DropIndex(Node_Alter_DropIndex const& other) : Node_AlterAction(other), mName(other.mName) {}

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    std::function<void()> get_UndoStep(I_DatabaseEx* db) const override { return MakeKeyAgainStep(db, mDropped); }
    String const& get_Name() const { return mName; }

private:
    String mName;
    std::optional<DroppedKey> mDropped;
};

// DROP PRIMARY KEY: the table's primary key with its index; nothing when
// the table has none.
class Node_Alter_DropPrimary : public Node_AlterAction {
public:
    Node_Alter_DropPrimary() = default;
    Node_Alter_DropPrimary(Node_Alter_DropPrimary const& other) : Node_AlterAction(other) {}

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    std::function<void()> get_UndoStep(I_DatabaseEx* db) const override { return MakeKeyAgainStep(db, mDropped); }

private:
    std::optional<DroppedKey> mDropped;
};

// DROP CONSTRAINT [IF EXISTS] name: xConstraintError 0x2350c naming the
// table and the constraint when the table has none of that name (found in
// preparation; IF EXISTS then drops nothing).
class Node_Alter_DropConstraint : public Node_AlterAction {
public:
    Node_Alter_DropConstraint(String const& name, bool ifExists) : mName(name), mIfExists(ifExists) {}
    Node_Alter_DropConstraint(Node_Alter_DropConstraint const& other)
        : Node_AlterAction(other), mName(other.mName), mIfExists(other.mIfExists) {}

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    std::function<void()> get_UndoStep(I_DatabaseEx* db) const override { return MakeKeyAgainStep(db, mDropped); }
    String const& get_Name() const { return mName; }
    bool get_IfExists() const { return mIfExists; }
    String get_NeededConstraint() const override { return mIfExists ? String() : mName; }

private:
    String mName;
    bool mIfExists = false;
    std::optional<DroppedKey> mDropped;
};

// RENAME [AS] name: xTableError 0x70502 for an empty name, 0x70506 for a
// name a table or link of the database has (the table's own included).
class Node_Alter_Rename : public Node_AlterAction {
public:
    explicit Node_Alter_Rename(String const& name) : mNewName(name) {}
    Node_Alter_Rename(Node_Alter_Rename const& other) : Node_AlterAction(other), mNewName(other.mNewName) {}

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    void Undo(SqlEnvironment& env) override;
    bool get_CanUndo() const override { return true; }
    std::function<void()> get_UndoStep(I_DatabaseEx* db) const override;
    void Rehearse(SqlEnvironment& env, AlterProbe& probe) override;
    String const& get_NewName() const { return mNewName; }

private:
    String mNewName;
    String mOldName;
};

}  // namespace orx::zsql
