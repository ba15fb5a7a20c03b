/*
 * Carries out the ALTER TABLE actions that add, rename or drop columns and set or drop their
 * defaults. PreprocessSql refuses what it can before the table changes, Rehearse plays the action
 * on an AlterProbe, and ExecuteSql makes the change while noting in the node what it takes to
 * reverse it. Undo works from those notes, so it has an effect only after ExecuteSql. get_UndoStep
 * packs the same notes into a function that outlives the node, holds its own references and first
 * asks whether the table is still in the database. DROP COLUMN differs: its undo is told while the
 * drop runs.
 */
#include "sql/definition/node_alter_columns.h"

#include "database/i_database_ex.h"
#include "database/schema_undo.h"
#include "expressions/dump_helpers.h"
#include "fields/field_default.h"
#include "fields/field_imp.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/objects/name_checks.h"
#include "links/i_link_on_values.h"
#include "schema/i_sequence.h"
#include "sql/definition/alter_probe.h"
#include "sql/definition/node_references.h"
#include "sql/query/copy_node.h"
#include "sql/sql_environment.h"
#include "tables/constraints/i_constrainable.h"
#include "zshared/containers/st_value_changer.h"

namespace orx::zsql {

namespace {

// Looks a column up with warnings off, for callers to whom a missing column is an ordinary answer;
// they test the result for null.
I_FieldEx* QuietField(I_TableEx const& table, String const& name) {
    StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
    return table.get_Field(name);
}

// Null when the field is no Field_Imp; callers then leave the default expression alone.
Field_Imp* ImpOf(I_FieldEx* field) { return dynamic_cast<Field_Imp*>(field); }

// The column's default as it stands, to be put back.
void SaveDefault(I_FieldEx& field, smart_ptr<I_Value>& value, String& expression) {
    // The value is cloned so that the saved default does not change with the column's own value
    // object.
    smart_ptr<I_Value> current = field.get_DefaultValue();
    value = current ? current->Clone(true) : nullptr;
    Field_Imp* imp = ImpOf(&field);
    expression = imp ? imp->get_DefaultExpression() : String();
}

// A column has a default value or a default expression, never both.
void RestoreDefault(I_FieldEx& field, I_Value const* value, String const& expression) {
    // A null value with an empty expression leaves the column with no default at all, which is how
    // DROP DEFAULT uses this. The expression is written only when there is no value.
    field.put_DefaultValue(value);
    if (Field_Imp* imp = ImpOf(&field); imp && !value) imp->put_DefaultExpression(expression);
}

// A ROLLBACK's step that gives the column the default it had.
std::function<void()> PutDefaultBackStep(I_DatabaseEx* db, I_TableEx* inTable, I_FieldEx* inColumn,
                                         smart_ptr<I_Value> const& value, String const& expression) {
    // Without a table or column there is nothing to put back, and the caller gets an empty
    // function.
    if (!inTable || !inColumn) return nullptr;
    // The step may run long after the statement's nodes are gone, so it holds counted references,
    // not the raw pointers passed in.
    smart_ptr<I_TableEx> table(inTable);
    smart_ptr<I_FieldEx> column(inColumn);
    return [db, table, column, value, expression] {
        if (StillInDatabase(db, *table)) RestoreDefault(*column, value.get(), expression);
    };
}

}  // namespace

// ---- ADD columns

Node_Alter_AddColumns::Node_Alter_AddColumns(Node_Alter_AddColumns const& other)
    : Node_AlterAction(other),
      mFields(CopyNodeList(other.mFields.get())),
      mConstraints(CopyNodeList(other.mConstraints.get())) {}

smart_ptr<I_Node> Node_Alter_AddColumns::Clone() { return smart_ptr<I_Node>(new Node_Alter_AddColumns(*this)); }

void Node_Alter_AddColumns::Dump(I_OStream& stream) {
    print(stream, "AddColumn");
    stream.IndentRight();
    // Node lists count from 1, and a null list ends the loop at once.
    for (std::uint32_t i = 1; mFields && i <= mFields->get_Count(); ++i)
        print(stream, smart_ptr<I_Node>(mFields->get_ItemAt(i).get()));
    for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i)
        print(stream, smart_ptr<I_Node>(mConstraints->get_ItemAt(i).get()));
    stream.IndentLeft();
}

void Node_Alter_AddColumns::PreprocessSql(SqlEnvironment& env) {
    if (!mTable) throw xInternalError(0x99000, "ADD COLUMN without a table");
    std::uint32_t const count = mFields ? mFields->get_Count() : 0;
    for (std::uint32_t i = 1; i <= count; ++i) {
        Node_FieldDef* field = mFields->get_ItemAt(i).get();
        // A column an earlier action of the statement dropped has left
        // its name free.
        if (!Among(mGoneEarlier, field->mName)) CheckFieldNameIsUnique(mTable, field->mName);
        // Two new columns of one name: the second would fail after the
        // first was made.
        for (std::uint32_t k = 1; k < i; ++k)
            if (field->mName.caseCompare(mFields->get_ItemAt(k)->mName) == 0) throw xFieldError(0x80501, field->mName);
        // The definition needs its table before it can be prepared.
        field->put_Table(mTable);
        field->PreprocessSql(env);
        // Existing records would have nothing to put in the new column. With 3 records, NOT NULL
        // without DEFAULT is refused; with 0 records the same definition passes.
        if (mTable->get_RecordCount() != 0 && field->mNotNull && !field->mDefault)
            throw xConstraintError(0x23511, field->mName, mTable->get_Name());
    }
    // Each constraint gets the table, its name and the constraint names that earlier actions of
    // the statement have freed, before it is prepared.
    for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i) {
        Node_Tbl_Constraint* c = mConstraints->get_ItemAt(i).get();
        c->put_Table(mTable);
        c->put_TableName(mTable->get_Name());
        c->put_FreeNames(mGoneConstraintsEarlier);
        c->PreprocessSql_ForAlter(env);
    }
}

// Taken from the definitions, not from mMade, so the names are known before anything has run.
std::vector<String> Node_Alter_AddColumns::get_AddedColumns() const {
    std::vector<String> names;
    for (std::uint32_t i = 1; mFields && i <= mFields->get_Count(); ++i) names.push_back(mFields->get_ItemAt(i)->mName);
    return names;
}

void Node_Alter_AddColumns::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    if (!mTable) throw xInternalError(0x99000, "ADD COLUMN without a table");
    // Names left by an earlier run would make Undo drop columns this run did not make.
    mMade.clear();
    // The lookup finds a definition among the columns being added, ignoring case, and gives null
    // for a name that is not one of them. It is done before the first column is made.
    GivePointerTargets(mConstraints.get(), [this](String const& name) -> Node_FieldDef* {
        for (std::uint32_t i = 1; mFields && i <= mFields->get_Count(); ++i)
            if (mFields->get_ItemAt(i)->mName.caseCompare(name) == 0) return mFields->get_ItemAt(i).get();
        return nullptr;
    });
    try {
        // Columns come before constraints, since a constraint may stand on a column made here.
        for (std::uint32_t i = 1; mFields && i <= mFields->get_Count(); ++i) {
            Node_FieldDef* field = mFields->get_ItemAt(i).get();
            field->put_Table(mTable);
            field->ExecuteSql(env, explain);
            // Noted only once the column exists. If the second of three definitions throws, mMade
            // holds just the first name and Undo drops just that column.
            mMade.push_back(field->mName);
        }
        for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i) {
            Node_Tbl_Constraint* c = mConstraints->get_ItemAt(i).get();
            c->put_Table(mTable);
            c->ExecuteSql(env, explain);
        }
    } catch (...) {
        // The action cleans up its own half-done work before the error goes on, so the caller sees
        // either all the columns or none of them.
        Undo(env);
        throw;
    }
    env.mAffectedCount = mTable->get_RecordCount();
    env.MarkSchemaChanged();
}

// Same order as ExecuteSql: the probe must have the new columns before a constraint over them is
// tried.
void Node_Alter_AddColumns::Rehearse(SqlEnvironment& env, AlterProbe& probe) {
    for (std::uint32_t i = 1; mFields && i <= mFields->get_Count(); ++i) probe.AddColumn(env, *mFields->get_ItemAt(i));
    for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i)
        probe.TryConstraint(env, *mConstraints->get_ItemAt(i));
}

// Dropping a new column drops the constraints made on it.
void Node_Alter_AddColumns::Undo(SqlEnvironment&) {
    // Last made, first dropped. A name no longer in the table is skipped.
    for (auto it = mMade.rbegin(); mTable && it != mMade.rend(); ++it)
        if (I_FieldEx* field = QuietField(*mTable, *it)) mTable->DropField(field);
    // Emptied so that a second Undo drops nothing.
    mMade.clear();
}

// Depends on mMade as ExecuteSql left it; asked before the run, the step would have no columns to
// drop.
std::function<void()> Node_Alter_AddColumns::get_UndoStep(I_DatabaseEx* db) const {
    if (!mTable) return nullptr;
    // The sequences of serial columns go after their columns, as with a
    // table made.
    std::vector<smart_ptr<I_Sequence>> sequences;
    // Only columns for which a sequence was made give one here; for the others the pointer is
    // null.
    for (std::uint32_t i = 1; mFields && i <= mFields->get_Count(); ++i)
        if (smart_ptr<I_Sequence> const& sequence = mFields->get_ItemAt(i)->get_MadeSequence())
            sequences.push_back(sequence);
    smart_ptr<I_TableEx> table(mTable);
    // The names are copied into the step, so a later clearing of mMade does not touch it.
    return [db, table, made = mMade, sequences] {
        if (StillInDatabase(db, *table))
            for (auto it = made.rbegin(); it != made.rend(); ++it)
                if (I_FieldEx* field = QuietField(*table, *it)) table->DropField(field);
        // Runs even when the table is gone. A sequence is dropped only while its ID still leads to
        // the same object, so one already dropped, or another now under that ID, is left alone.
        for (smart_ptr<I_Sequence> const& sequence : sequences)
            if (db->GetSequenceByID(sequence->get_ID()) == sequence) db->DropSequence(sequence);
    };
}

// ---- the actions on one column

Node_Alter_ColumnAction::Node_Alter_ColumnAction(Node_Alter_ColumnAction const& other)
    : Node_AlterAction(other), mColumnRef(CopyNode(other.mColumnRef.get())) {}

// Null when the table, the column reference or the column itself is missing; the caller decides
// whether that is an error.
I_FieldEx* Node_Alter_ColumnAction::Find() const {
    return mTable && mColumnRef ? QuietField(*mTable, mColumnRef->get_FieldName()) : nullptr;
}

// Keeps the column found in mColumn, where Undo and get_UndoStep look for it. Preparation and
// execution each call it, because earlier actions of the statement may have changed the table in
// between.
I_FieldEx* Node_Alter_ColumnAction::Resolve() {
    mColumn = Find();
    if (!mColumn) throw xZSQL_Semantic(0x8050B, get_Column());
    return mColumn.get();
}

void Node_Alter_ColumnAction::DumpColumn(I_OStream& stream) { print(stream, smart_ptr<I_Node>(mColumnRef.get())); }

// ---- RENAME of a column

smart_ptr<I_Node> Node_Alter_Column_Rename::Clone() { return smart_ptr<I_Node>(new Node_Alter_Column_Rename(*this)); }

void Node_Alter_Column_Rename::Dump(I_OStream& stream) {
    print(stream, "ColumnRename");
    stream.IndentRight();
    DumpColumn(stream);
    print(stream, mNewName);
    stream.IndentLeft();
}

void Node_Alter_Column_Rename::PreprocessSql(SqlEnvironment& env) {
    // Done first so that a missing column is reported before a bad new name.
    Resolve();
    PrepareNames(env);
}

// Works from the two names alone and needs no resolved column, so it can be called apart from
// PreprocessSql. The form of the name is checked before its clash with other columns.
void Node_Alter_Column_Rename::PrepareNames(SqlEnvironment&) {
    if (!isWellFormedName(mNewName, false)) throw xFieldError(0x80502, mNewName);
    CheckNewColumnName(get_Column(), mNewName);
}

void Node_Alter_Column_Rename::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    I_FieldEx* column = Resolve();
    // Must be read before put_Name overwrites it. A name that is not empty also tells Undo and
    // get_UndoStep that the rename was reached.
    mOldName = column->get_Name();
    // The name goes into the texts of the checks too (the kernel's hook).
    column->put_Name(mNewName);
    env.MarkSchemaChanged();
}

void Node_Alter_Column_Rename::Rehearse(SqlEnvironment&, AlterProbe& probe) {
    probe.RenameColumn(get_Column(), mNewName);
}

void Node_Alter_Column_Rename::Undo(SqlEnvironment&) {
    if (!mColumn || mOldName.isEmpty()) return;
    mColumn->put_Name(mOldName);
}

std::function<void()> Node_Alter_Column_Rename::get_UndoStep(I_DatabaseEx* db) const {
    if (!mTable || !mColumn || mOldName.isEmpty()) return nullptr;
    smart_ptr<I_TableEx> table(mTable);
    // The step holds the column object, not its name, so it finds the column whatever it is called
    // by then.
    smart_ptr<I_FieldEx> column = mColumn;
    return [db, table, column, old = mOldName] {
        if (StillInDatabase(db, *table)) column->put_Name(old);
    };
}

// ---- SET DEFAULT

Node_Alter_SetDefault::Node_Alter_SetDefault(Node_Alter_SetDefault const& other)
    : Node_Alter_ColumnAction(other), mValue(CopyNode(other.mValue.get())) {}

smart_ptr<I_Node> Node_Alter_SetDefault::Clone() { return smart_ptr<I_Node>(new Node_Alter_SetDefault(*this)); }

void Node_Alter_SetDefault::Dump(I_OStream& stream) {
    print(stream, "SetDefault");
    stream.IndentRight();
    DumpColumn(stream);
    print(stream, smart_ptr<I_Node>(mValue.get()));
    stream.IndentLeft();
}

// A default the column cannot hold is refused before the statement's
// first action runs: an earlier action without undo (a DROP COLUMN) would
// stay done.
void Node_Alter_SetDefault::RefuseDefaultOf(I_FieldEx const& column) const {
    // Asked on the column's type and the written default, before any conversion is tried.
    Node_FieldDef::RefuseBlobDefault(column.get_Type(), mValue.get(), column.get_Name());
    // A throwaway definition carrying only the default borrows the conversion that column
    // definitions use. The converted value is dropped; what matters is whether the call throws.
    Node_FieldDef definition;
    definition.mDefault = mValue;
    definition.DefaultValueFor(column);
}

void Node_Alter_SetDefault::PreprocessSql(SqlEnvironment&) { RefuseDefaultOf(*Resolve()); }

// The copy follows which columns have a default; over a column an
// earlier action makes or renames, what the preparation could not see is
// refused here.
void Node_Alter_SetDefault::Rehearse(SqlEnvironment&, AlterProbe& probe) {
    // When the action was prepared ahead of the run, PreprocessSql has already made this check on
    // the real column. The probe may also have no such column, and then nothing is checked.
    if (I_FieldEx* column = get_PreparedAtRun() ? probe.get_Column(get_Column()) : nullptr) {
        try {
            RefuseDefaultOf(*column);
        } catch (xException const& e) {
            probe.RefuseAsTable(e);
        }
    }
    // Noted in either case, so that a DROP DEFAULT later in the same statement finds a default to
    // drop.
    probe.put_HasDefault(get_Column(), true);
}

// The value goes in as a column definition's DEFAULT does, so that the two
// keep one reading of texts, NULL and method texts.
void Node_Alter_SetDefault::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    I_FieldEx* column = Resolve();
    // Has to come before the expression is cleared below, or the old expression would be lost.
    SaveDefault(*column, mOldValue, mOldExpression);
    // Set before the first change: if SetDefaultValue throws after the expression was cleared,
    // Undo still puts the old default back.
    mRan = true;
    Node_FieldDef definition;
    definition.mDefault = mValue;
    // An old expression is cleared first, as a column must not keep one beside a new default
    // value.
    if (Field_Imp* imp = ImpOf(column)) imp->put_DefaultExpression(String());
    definition.SetDefaultValue(*column);
    env.MarkSchemaChanged();
}

void Node_Alter_SetDefault::Undo(SqlEnvironment&) {
    if (mRan && mColumn) RestoreDefault(*mColumn, mOldValue.get(), mOldExpression);
    // Lets the old default be put back once only; after this get_UndoStep gives no step either.
    mRan = false;
}

std::function<void()> Node_Alter_SetDefault::get_UndoStep(I_DatabaseEx* db) const {
    return mRan ? PutDefaultBackStep(db, mTable, mColumn.get(), mOldValue, mOldExpression) : nullptr;
}

// ---- DROP DEFAULT

smart_ptr<I_Node> Node_Alter_DropDefault::Clone() { return smart_ptr<I_Node>(new Node_Alter_DropDefault(*this)); }

void Node_Alter_DropDefault::Dump(I_OStream& stream) {
    print(stream, "DropDefault");
    stream.IndentRight();
    DumpColumn(stream);
    stream.IndentLeft();
}

void Node_Alter_DropDefault::PreprocessSql(SqlEnvironment&) {
    I_FieldEx* column = Resolve();
    // Dropping a default that is not there is an error, not a silent success.
    if (!HasDefault(*column))
        throw xConstraintError(0x23506, String("column '") << column->get_Name() << "' has no default to drop");
}

void Node_Alter_DropDefault::Rehearse(SqlEnvironment&, AlterProbe& probe) {
    // Only for an action prepared during the run. The probe knows what earlier actions did: after
    // SET DEFAULT this passes, after another DROP DEFAULT on the same column it is refused.
    if (get_PreparedAtRun() && !probe.get_HasDefault(get_Column()))
        throw xConstraintError(0x23506, String("column '") << get_Column() << "' has no default to drop");
    probe.put_HasDefault(get_Column(), false);
}

void Node_Alter_DropDefault::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    I_FieldEx* column = Resolve();
    SaveDefault(*column, mOldValue, mOldExpression);
    // Set before the default is taken away, so a failure halfway can still be undone.
    mRan = true;
    // Null and an empty text together clear both the value and the expression.
    RestoreDefault(*column, nullptr, String());
    env.MarkSchemaChanged();
}

void Node_Alter_DropDefault::Undo(SqlEnvironment&) {
    if (mRan && mColumn) RestoreDefault(*mColumn, mOldValue.get(), mOldExpression);
    mRan = false;
}

std::function<void()> Node_Alter_DropDefault::get_UndoStep(I_DatabaseEx* db) const {
    return mRan ? PutDefaultBackStep(db, mTable, mColumn.get(), mOldValue, mOldExpression) : nullptr;
}

// ---- DROP COLUMN

smart_ptr<I_Node> Node_Alter_DropColumn::Clone() { return smart_ptr<I_Node>(new Node_Alter_DropColumn(*this)); }

void Node_Alter_DropColumn::Dump(I_OStream& stream) {
    print(stream, "DropColumn");
    stream.IndentRight();
    DumpColumn(stream);
    print(stream, static_cast<int>(mBehavior), "Cascade or Restrict");
    print(stream, static_cast<int>(mIfExists), "If exists");
    stream.IndentLeft();
}

namespace {

// Whether anything beyond the column's own one-column constraints needs
// it: a constraint or compound index over more columns, or a foreign key
// of another table whose key it is.
bool IsDependedOn(I_TableEx& table, I_FieldEx* column) {
    // A table without the interface gives null, and the loop is skipped.
    auto* list = static_cast<I_Constrainable*>(table.QueryInterface(I_Constrainable::kIID));
    for (std::uint16_t i = 1; list && i <= list->get_ConstraintCount(); ++i) {
        smart_ptr<I_Constraint> c = list->get_Constraint(i);
        // A UNIQUE over (a) does not hold column a back, one over (a, b) does. A foreign key
        // counts even with a single column.
        if (c && c->get_DependOn(column) && (c->get_FieldCount() > 1 || c->get_Kind() == kConstraint_ForeignKey))
            return true;
    }
    for (std::uint32_t i = 1; i <= table.get_CompoundIndexCount(); ++i) {
        I_Index* index = table.get_CompoundIndex(i);
        for (std::uint32_t k = 1; index && k <= index->get_FieldCount(); ++k)
            if (index->get_FieldEx(k) == column) return true;
    }
    // Covers the links that join on this column's values; links of another kind give null here and
    // are passed over.
    for (std::uint16_t i = 1; i <= table.get_LinkCount(); ++i) {
        smart_ptr<I_Link> link = table.get_Link(i);
        auto* onValues = link ? static_cast<I_LinkOnValues*>(link->QueryInterface(I_LinkOnValues::kIID)) : nullptr;
        if (onValues && onValues->get_Joins(column)) return true;
    }
    return false;
}

}  // namespace

void Node_Alter_DropColumn::PreprocessSql(SqlEnvironment&) {
    if (!mTable) throw xInternalError(0x99000, "DROP COLUMN without a table");
    // Preparation may happen more than once; names from an earlier pass must not pile up.
    mRemovedConstraints.clear();
    // Find, not Resolve, because under IF EXISTS a missing column is no error.
    mColumn = Find();
    if (!mColumn) {
        if (mIfExists) return;
        throw xFieldError(0x8050B, get_Column());
    }
    // Only RESTRICT asks about dependants; the refusal by the table below applies under either
    // behavior.
    if (mBehavior == kDropRestrict && IsDependedOn(*mTable, mColumn.get()))
        throw xConstraintError(0x23001, String("another object depends on column '") << mTable->get_Name() << "."
                                                                                        << mColumn->get_Name()
                                                                                        << "' (DROP COLUMN ... RESTRICT)");
    // Asked now, as the drop would while it runs, so that the refusal
    // comes before an earlier action without undo has run.
    mTable->RefuseDropOfField(*mColumn, mGoneConstraintsEarlier);
    NoteConstraintsOn(mColumn.get());
}

void Node_Alter_DropColumn::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    // Stays false if the drop throws, so get_UndoStep does not claim an undo that was never told.
    mUndoTold = false;
    mColumn = Find();
    if (!mColumn) {
        // With nothing dropped there is nothing to undo, which counts as an undo already told.
        mUndoTold = mIfExists;
        if (mIfExists) return;
        throw xFieldError(0x8050B, get_Column());
    }
    // Undoable before and after: the drop told its undo in between.
    I_DatabaseEx* db = env.get_Database();
    bool const undoable = db && db->get_SchemaUndoable();
    // Runs while the column still exists, since its constraints are found by asking which of them
    // depend on it.
    if (undoable && mTable->get_DropKeepsFieldFiles(*mColumn, true)) DropKeysFirst_(*db);
    mTable->DropField(mColumn.get());
    // Asked again after the drop, because the drop itself may have ended the schema's being
    // undoable.
    mUndoTold = undoable && db->get_SchemaUndoable();
    mColumn = nullptr;
    env.mAffectedCount = mTable->get_RecordCount();
    env.MarkSchemaChanged();
}

// Drops every constraint that depends on the column, each with its own undo step that makes it
// again.
void Node_Alter_DropColumn::DropKeysFirst_(I_DatabaseEx& db) {
    auto* list = static_cast<I_Constrainable*>(mTable->QueryInterface(I_Constrainable::kIID));
    // Collected first and dropped afterwards: removing an entry while counting through the list
    // could shift the rest and skip one.
    std::vector<smart_ptr<I_Constraint>> keys;
    for (std::uint16_t i = 1; list && i <= list->get_ConstraintCount(); ++i)
        if (smart_ptr<I_Constraint> c = list->get_Constraint(i); c && c->get_DependOn(mColumn.get())) keys.push_back(c);
    for (smart_ptr<I_Constraint> const& c : keys) {
        StSchemaUndo undo(&db);
        std::optional<DroppedKey> const dropped = DropNotingKey(*mTable, c);
        // Told before the column's own undo, it runs after it: the key is
        // made again over the cells the column got back.
        if (std::function<void()> step = MakeKeyAgainStep(&db, dropped)) undo.Made(std::move(step));
    }
}

// Null means no undo can be offered. The empty step means the undo was already told during
// ExecuteSql and nothing more is needed here.
std::function<void()> Node_Alter_DropColumn::get_UndoStep(I_DatabaseEx*) const {
    if (!mUndoTold) return nullptr;
    return [] {};
}

// From here on the rehearsal of later actions sees the table without this column.
void Node_Alter_DropColumn::Rehearse(SqlEnvironment&, AlterProbe& probe) { probe.DropColumn(get_Column()); }

}  // namespace orx::zsql
