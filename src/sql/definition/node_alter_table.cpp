#include "sql/definition/node_alter_table.h"

#include <vector>

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "database/schema_undo.h"
#include "expressions/dump_helpers.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/objects/name_checks.h"
#include "schema/dependable_from_link.h"
#include "sql/definition/alter_probe.h"
#include "sql/query/copy_node.h"
#include "sql/sql_environment.h"
#include "tables/constraints/i_constrainable.h"
#include "zshared/containers/st_value_changer.h"

namespace orx::zsql {

namespace {

I_Constrainable* ConstraintsOf(I_TableEx* table) {
    return table ? static_cast<I_Constrainable*>(table->QueryInterface(I_Constrainable::kIID)) : nullptr;
}

// The kernel refuses to drop a key another table's foreign key refers to
// (0x2350f); asked in preparation, so that the refusal comes before an
// earlier action of the statement has run.
void RefuseAKeyOthersReferTo(I_Constraint const* c) {
    if (auto const* key = dynamic_cast<DependableFromLink const*>(c)) key->Check_OnDrop(c->get_Name());
}

// Takes away the constraints and compound indexes made after the counts,
// the last of the table's lists, and the indexes of fields that had none.
void TakeBackConstraints(I_TableEx& table, std::uint16_t constraintsBefore, std::uint32_t compoundBefore,
                         std::vector<bool> const& indexedBefore) {
    while (table.get_CompoundIndexCount() > compoundBefore)
        table.DropCompoundIndex(table.get_CompoundIndex(table.get_CompoundIndexCount()));
    I_Constrainable* list = ConstraintsOf(&table);
    while (list && list->get_ConstraintCount() > constraintsBefore)
        list->DropConstraint(list->get_Constraint(list->get_ConstraintCount()));
    for (std::uint16_t i = 1; i <= table.get_FieldCount() && i <= indexedBefore.size(); ++i)
        if (I_FieldEx* f = table.get_FieldEx(i); f->get_Indexed() && !indexedBefore[i - 1u]) f->put_Indexed(false);
}

}  // namespace

bool StillInDatabase(I_DatabaseEx* db, I_TableEx& table) {
    return db && db->GetTableByID(static_cast<std::int32_t>(table.get_ID())).get() == &table;
}

// ---- the statement

Node_AlterTable::Node_AlterTable(Node_AlterTable const& other)
    : SqlNode(other), mTableName(other.mTableName), mActions(CopyNodeList(other.mActions.get())) {}

smart_ptr<I_Node> Node_AlterTable::Clone() { return smart_ptr<I_Node>(new Node_AlterTable(*this)); }

void Node_AlterTable::Dump(I_OStream& stream) {
    print(stream, "Alter_Table");
    stream.IndentRight();
    print(stream, mTableName);
    for (std::uint32_t i = 1; mActions && i <= mActions->get_Count(); ++i)
        print(stream, smart_ptr<I_Node>(mActions->get_ItemAt(i).get()));
    stream.IndentLeft();
}

I_TableEx* Node_AlterTable::Resolve(SqlEnvironment& env) {
    I_DatabaseEx* db = env.get_Database();
    {
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        mTable = db ? db->get_Table(mTableName) : nullptr;
    }
    if (!mTable) throw xTableError(0x70503, mTableName);
    for (std::uint32_t i = 1; mActions && i <= mActions->get_Count(); ++i)
        mActions->get_ItemAt(i)->put_Table(mTable.get());
    return mTable.get();
}

// Every action is prepared against the table as it is before the
// statement; a column that an earlier action drops, renames or changes is
// no longer there for a later one (0x8050b), which the earlier action's
// run would otherwise leave to fail halfway.
void Node_AlterTable::PreprocessSql(SqlEnvironment& env) {
    Resolve(env);
    std::vector<String> gone, goneConstraints;
    auto among = [](std::vector<String> const& names, String const& name) {
        for (String const& n : names)
            if (n.caseCompare(name) == 0) return true;
        return false;
    };
    for (std::uint32_t i = 1; mActions && i <= mActions->get_Count(); ++i) {
        Node_AlterAction* action = mActions->get_ItemAt(i).get();
        String const column = action->get_Column();
        if (!column.isEmpty() && among(gone, column)) throw xFieldError(0x8050B, column);
        String const constraint = action->get_NeededConstraint();
        if (!constraint.isEmpty() && among(goneConstraints, constraint))
            throw xConstraintError(0x2350C, mTableName, constraint);
        action->PreprocessSql(env);
        if (action->get_RemovesColumn() && !column.isEmpty()) gone.push_back(column);
        for (String const& name : action->get_RemovedConstraints()) goneConstraints.push_back(name);
    }
}

void Node_AlterAction::NoteConstraintsOn(I_FieldEx const* column, bool keepForeignKeys, bool keepChecks) {
    mRemovedConstraints.clear();
    I_Constrainable* list = ConstraintsOf(mTable);
    for (std::uint16_t i = 1; column && list && i <= list->get_ConstraintCount(); ++i) {
        smart_ptr<I_Constraint> c = list->get_Constraint(i);
        if (!c || !c->get_DependOn(column) || (keepForeignKeys && c->get_Kind() == kConstraint_ForeignKey) ||
            (keepChecks && c->get_Kind() == kConstraint_Check))
            continue;
        mRemovedConstraints.push_back(c->get_Name());
    }
}

// A drop or a conversion has no Undo: a later action that refuses while
// it runs would leave it done. The copy holds the records over the stored
// columns, and each action does to it what it would do to the table (a
// column made with its default, dropped, renamed or converted; the table's
// name for the checks), trying each constraint it makes over the records
// as the earlier actions leave them; its refusal refuses the statement.
void Node_AlterTable::Rehearse(SqlEnvironment& env) {
    bool needed = false;
    bool undoable = true;
    for (std::uint32_t i = 1; mActions && i <= mActions->get_Count() && !needed; ++i) {
        Node_AlterAction* action = mActions->get_ItemAt(i).get();
        needed = !undoable && action->get_MayRefuseAtRun();
        undoable = undoable && action->get_CanUndo();
    }
    if (!needed || !env.get_Database()) return;
    AlterProbe probe(env, *mTable);
    for (std::uint32_t i = 1; i <= mActions->get_Count(); ++i) mActions->get_ItemAt(i)->Rehearse(env, probe);
}

void Node_AlterTable::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    // The table may have been dropped and made again since the preparation.
    Resolve(env);
    // A ROLLBACK undoes in place a statement whose every action has a step.
    StSchemaUndo undo(env.get_Database());
    Rehearse(env);
    std::uint32_t done = 0;
    try {
        for (std::uint32_t i = 1; mActions && i <= mActions->get_Count(); ++i, ++done)
            mActions->get_ItemAt(i)->ExecuteSql(env, explain);
    } catch (...) {
        // The statement changes the table whole or not at all: what ran
        // before the failure is put back, the last first.
        for (std::uint32_t i = done; i >= 1; --i) {
            try {
                mActions->get_ItemAt(i)->Undo(env);
            } catch (...) {
            }
        }
        throw;
    }
    NoteUndo(env, undo);
    env.MarkSchemaChanged();
    // One flush for the whole statement: the journal then holds the table
    // as it was before the first action until the last one has run.
    if (I_DatabaseEx* db = env.get_Database())
        if (auto* face = static_cast<I_Database*>(db->QueryInterface(I_Database::kIID)); face && !face->get_IsReadOnly())
            face->Flush();
}

void Node_AlterTable::NoteUndo(SqlEnvironment& env, StSchemaUndo& undo) const {
    std::vector<std::function<void()>> steps;
    for (std::uint32_t i = 1; mActions && i <= mActions->get_Count(); ++i) {
        steps.push_back(mActions->get_ItemAt(i)->get_UndoStep(env.get_Database()));
        if (!steps.back()) return;
    }
    undo.Made([steps] {
        for (auto step = steps.rbegin(); step != steps.rend(); ++step) (*step)();
    });
}

// ---- ADD CONSTRAINT

Node_Alter_AddConstraints::Node_Alter_AddConstraints(Node_Alter_AddConstraints const& other)
    : Node_AlterAction(other), mConstraints(CopyNodeList(other.mConstraints.get())) {}

smart_ptr<I_Node> Node_Alter_AddConstraints::Clone() { return smart_ptr<I_Node>(new Node_Alter_AddConstraints(*this)); }

void Node_Alter_AddConstraints::Dump(I_OStream& stream) {
    print(stream, "AddConstraints");
    stream.IndentRight();
    for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i)
        print(stream, smart_ptr<I_Node>(mConstraints->get_ItemAt(i).get()));
    stream.IndentLeft();
}

void Node_Alter_AddConstraints::PreprocessSql(SqlEnvironment& env) {
    for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i) {
        Node_Tbl_Constraint* c = mConstraints->get_ItemAt(i).get();
        c->put_Table(mTable);
        c->PreprocessSql(env);
        // The columns must be the table's before anything is made.
        if (IndexColumn_List const* columns = c->get_Columns(); columns && mTable)
            MakeFieldExArray(*mTable, *columns);
    }
}

void Node_Alter_AddConstraints::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    mIndexedBefore.clear();
    std::vector<bool> nullableBefore;
    for (std::uint16_t i = 1; mTable && i <= mTable->get_FieldCount(); ++i) {
        mIndexedBefore.push_back(mTable->get_FieldEx(i)->get_Indexed());
        nullableBefore.push_back(mTable->get_FieldEx(i)->get_Nullable());
    }
    I_Constrainable* list = ConstraintsOf(mTable);
    mConstraintsBefore = list ? list->get_ConstraintCount() : 0;
    mCompoundBefore = mTable ? mTable->get_CompoundIndexCount() : 0;
    mMadeNotNull = false;
    for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i) {
        Node_Tbl_Constraint* c = mConstraints->get_ItemAt(i).get();
        c->put_Table(mTable);
        c->ExecuteSql(env, explain);
    }
    for (std::uint16_t i = 1; mTable && i <= mTable->get_FieldCount() && i <= nullableBefore.size(); ++i)
        if (nullableBefore[i - 1u] && !mTable->get_FieldEx(i)->get_Nullable()) mMadeNotNull = true;
}

void Node_Alter_AddConstraints::Rehearse(SqlEnvironment& env, AlterProbe& probe) {
    for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i)
        probe.TryConstraint(env, *mConstraints->get_ItemAt(i));
}

// The constraints and compound indexes the action made are the last of
// the table's lists.
void Node_Alter_AddConstraints::Undo(SqlEnvironment&) {
    if (mTable) TakeBackConstraints(*mTable, mConstraintsBefore, mCompoundBefore, mIndexedBefore);
}

std::function<void()> Node_Alter_AddConstraints::get_UndoStep(I_DatabaseEx* db) const {
    if (!mTable || mMadeNotNull) return nullptr;
    smart_ptr<I_TableEx> table(mTable);
    return [db, table, constraints = mConstraintsBefore, compound = mCompoundBefore, indexed = mIndexedBefore] {
        if (StillInDatabase(db, *table)) TakeBackConstraints(*table, constraints, compound, indexed);
    };
}

// ---- DROP INDEX

smart_ptr<I_Node> Node_Alter_DropIndex::Clone() { return smart_ptr<I_Node>(new Node_Alter_DropIndex(*this)); }

void Node_Alter_DropIndex::Dump(I_OStream& stream) {
    print(stream, "Drop Index");
    stream.IndentRight();
    print(stream, mName);
    stream.IndentLeft();
}

namespace {

// The unique or index constraint of the name, or the compound index of
// the name, of this table only.
smart_ptr<I_Constraint> IndexConstraint(I_TableEx& table, String const& name) {
    I_Constrainable* constraints = ConstraintsOf(&table);
    for (std::uint16_t i = 1; constraints && i <= constraints->get_ConstraintCount(); ++i) {
        smart_ptr<I_Constraint> c = constraints->get_Constraint(i);
        if (!c || (c->get_Kind() != kConstraint_Unique && c->get_Kind() != kConstraint_Index)) continue;
        if (c->get_Name().caseCompare(name) == 0) return c;
    }
    return nullptr;
}

I_Index* CompoundIndex(I_TableEx& table, String const& name) {
    for (std::uint32_t i = 1; i <= table.get_CompoundIndexCount(); ++i)
        if (I_Index* index = table.get_CompoundIndex(i); index && index->get_Name().caseCompare(name) == 0) return index;
    return nullptr;
}

}  // namespace

void Node_Alter_DropIndex::PreprocessSql(SqlEnvironment&) {
    if (!mTable) throw xInternalError(0x99000, "DROP INDEX without a table");
    smart_ptr<I_Constraint> c = IndexConstraint(*mTable, mName);
    if (!c && !CompoundIndex(*mTable, mName)) throw xIndexError(0x83507, mName);
    RefuseAKeyOthersReferTo(c.get());
}

void Node_Alter_DropIndex::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    if (!mTable) throw xInternalError(0x99000, "DROP INDEX without a table");
    if (smart_ptr<I_Constraint> c = IndexConstraint(*mTable, mName)) {
        I_FieldEx* column = c->get_FieldCount() == 1 ? c->get_FieldEx(1) : nullptr;
        ConstraintsOf(mTable)->DropConstraint(c);
        if (column && column->get_Indexed()) column->put_Indexed(false);
    } else if (I_Index* index = CompoundIndex(*mTable, mName)) {
        mTable->DropCompoundIndex(index);
    } else {
        throw xIndexError(0x83507, mName);
    }
    env.MarkSchemaChanged();
}

// ---- DROP PRIMARY KEY

smart_ptr<I_Node> Node_Alter_DropPrimary::Clone() { return smart_ptr<I_Node>(new Node_Alter_DropPrimary(*this)); }

void Node_Alter_DropPrimary::Dump(I_OStream& stream) { print(stream, "drop primary key"); }

void Node_Alter_DropPrimary::PreprocessSql(SqlEnvironment&) {
    mRemovedConstraints.clear();
    if (smart_ptr<I_Constraint> key = mTable ? mTable->get_PrimaryKey() : nullptr) {
        RefuseAKeyOthersReferTo(key.get());
        mRemovedConstraints.push_back(key->get_Name());
    }
}

// The kernel drops the key's index with the constraint, and only once it
// has accepted the drop: a refused drop keeps the key whole.
void Node_Alter_DropPrimary::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    if (!mTable) throw xInternalError(0x99000, "DROP PRIMARY KEY without a table");
    if (smart_ptr<I_Constraint> key = mTable->get_PrimaryKey()) {
        I_FieldEx* column = key->get_FieldCount() == 1 ? key->get_FieldEx(1) : nullptr;
        ConstraintsOf(mTable)->DropConstraint(key);
        if (column && column->get_Indexed()) column->put_Indexed(false);
    }
    env.MarkSchemaChanged();
}

// ---- DROP CONSTRAINT

smart_ptr<I_Node> Node_Alter_DropConstraint::Clone() { return smart_ptr<I_Node>(new Node_Alter_DropConstraint(*this)); }

void Node_Alter_DropConstraint::Dump(I_OStream& stream) {
    print(stream, "Drop Constraint");
    stream.IndentRight();
    print(stream, mName);
    print(stream, static_cast<int>(mIfExists));
    stream.IndentLeft();
}

namespace {

smart_ptr<I_Constraint> NamedConstraint(I_TableEx* table, String const& name) {
    I_Constrainable* list = ConstraintsOf(table);
    for (std::uint16_t i = 1; list && i <= list->get_ConstraintCount(); ++i)
        if (smart_ptr<I_Constraint> c = list->get_Constraint(i); c && c->get_Name().caseCompare(name) == 0) return c;
    return nullptr;
}

}  // namespace

void Node_Alter_DropConstraint::PreprocessSql(SqlEnvironment&) {
    if (!mTable) throw xInternalError(0x99000, "DROP CONSTRAINT without a table");
    mRemovedConstraints.assign(1, mName);
    smart_ptr<I_Constraint> c = NamedConstraint(mTable, mName);
    if (!mIfExists && !c) throw xConstraintError(0x2350C, mTable->get_Name(), mName);
    RefuseAKeyOthersReferTo(c.get());
}

void Node_Alter_DropConstraint::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    if (!mTable) throw xInternalError(0x99000, "DROP CONSTRAINT without a table");
    smart_ptr<I_Constraint> c = NamedConstraint(mTable, mName);
    if (!c) {
        if (mIfExists) return;
        throw xConstraintError(0x2350C, mTable->get_Name(), mName);
    }
    // A one-column key's index is its column's: it goes with the key.
    bool const keyed = c->get_Kind() == kConstraint_PrimaryKey || c->get_Kind() == kConstraint_Unique ||
                       c->get_Kind() == kConstraint_Index;
    I_FieldEx* column = keyed && c->get_FieldCount() == 1 ? c->get_FieldEx(1) : nullptr;
    ConstraintsOf(mTable)->DropConstraint(c);
    if (column && column->get_Indexed()) column->put_Indexed(false);
    env.MarkSchemaChanged();
}

// ---- RENAME

smart_ptr<I_Node> Node_Alter_Rename::Clone() { return smart_ptr<I_Node>(new Node_Alter_Rename(*this)); }

void Node_Alter_Rename::Dump(I_OStream& stream) {
    print(stream, "Rename");
    stream.IndentRight();
    print(stream, mNewName);
    stream.IndentLeft();
}

void Node_Alter_Rename::PreprocessSql(SqlEnvironment& env) {
    if (mNewName.isEmpty()) throw xTableError(0x70502, mNewName);
    CheckTableNameIsUnique(env.get_Database(), mNewName);
    // A statement names a table or a view, never a name both hold: the
    // table would be out of every statement's reach, as CREATE TABLE says.
    if (I_DatabaseEx* db = env.get_Database()) {
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        if (db->get_View(mNewName)) throw xDBError(0x51508, mNewName);
    }
}

void Node_Alter_Rename::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    if (!mTable) throw xInternalError(0x99000, "RENAME without a table");
    mOldName = mTable->get_Name();
    // The name goes into the texts of its checks and triggers too (the
    // kernel's hook).
    mTable->put_Name(mNewName);
    env.MarkSchemaChanged();
}

void Node_Alter_Rename::Rehearse(SqlEnvironment&, AlterProbe& probe) { probe.put_TableName(mNewName); }

void Node_Alter_Rename::Undo(SqlEnvironment&) {
    if (!mTable || mOldName.isEmpty()) return;
    mTable->put_Name(mOldName);
}

std::function<void()> Node_Alter_Rename::get_UndoStep(I_DatabaseEx* db) const {
    if (!mTable || mOldName.isEmpty()) return nullptr;
    smart_ptr<I_TableEx> table(mTable);
    return [db, table, old = mOldName] {
        if (StillInDatabase(db, *table)) table->put_Name(old);
    };
}

}  // namespace orx::zsql
