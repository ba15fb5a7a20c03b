/*
 * Carries out CREATE TABLE from its field and constraint definitions. PreprocessSql settles the
 * location and refuses bad names, repeated fields and unknown columns; ExecuteSql then deals with
 * an existing table of the name, makes the new one and registers its undo. Make does the building
 * for both the real table and the trial copy of OR REPLACE, handing the table to each field and
 * constraint node in turn. The nodes hold that table only while Make runs. The sequences made for
 * fields stay known to the field nodes, from where both the undo and Discard collect them.
 */
#include "sql/definition/node_table_def.h"

#include <vector>

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "database/i_view.h"
#include "database/schema_undo.h"
#include "expressions/dump_helpers.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "schema/i_sequence.h"
#include "sql/definition/node_references.h"
#include "sql/query/copy_node.h"
#include "sql/sql_environment.h"
#include "zshared/containers/st_value_changer.h"
#include "zshared/values/field_types.h"

namespace orx::zsql {

namespace {

// The result is never null: a missing database and a database without this interface end in the
// same internal error.
I_Database* KernelFace(SqlEnvironment& env) {
    I_DatabaseEx* db = env.get_Database();
    auto* face = db ? static_cast<I_Database*>(db->QueryInterface(I_Database::kIID)) : nullptr;
    if (!face) throw xInternalError(0x99000, "statement without a database");
    return face;
}

// A probe for existence: null means that no table was found or that there is no database, and no
// warning mode is active during the search.
smart_ptr<I_TableEx> QuietTable(SqlEnvironment& env, String const& name) {
    StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
    I_DatabaseEx* db = env.get_Database();
    return db ? db->get_Table(name) : nullptr;
}

}  // namespace

Node_TabledDef::Node_TabledDef(String const& name, bool orReplace, ETmpLocation location, bool onRam, bool system,
                               smart_ptr<FieldDefArray> fields, smart_ptr<ConstraintArray> constraints,
                               EOnCommit onCommit, bool ifNotExists)
    : mName(name),
      mLocation(location),
      mOnRam(onRam),
      mSystem(system),
      mFields(std::move(fields)),
      mConstraints(std::move(constraints)),
      mOnCommit(onCommit),
      mIfNotExists(ifNotExists),
      mOrReplace(orReplace) {}

// The definitions are copied node by node. TryReplacing depends on this, as it blanks key names
// and sets tables on the nodes of its copy while the original is still to be executed.
Node_TabledDef::Node_TabledDef(Node_TabledDef const& other)
    : SqlNode(other),
      mName(other.mName),
      mLocation(other.mLocation),
      mOnRam(other.mOnRam),
      mSystem(other.mSystem),
      mFields(CopyNodeList(other.mFields.get())),
      mConstraints(CopyNodeList(other.mConstraints.get())),
      mOnCommit(other.mOnCommit),
      mIfNotExists(other.mIfNotExists),
      mOrReplace(other.mOrReplace) {}

Node_TabledDef::~Node_TabledDef() = default;

smart_ptr<I_Node> Node_TabledDef::Clone() { return smart_ptr<I_Node>(new Node_TabledDef(*this)); }

void Node_TabledDef::Dump(I_OStream& stream) {
    print(stream, "CREATE TABLE");
    stream.IndentRight();
    print(stream, mName);
    printIf(stream, static_cast<int>(mLocation), String("Location"));
    printIf(stream, mOnRam, String("OnRam"));
    for (std::uint32_t i = 1; mFields && i <= mFields->get_Count(); ++i)
        print(stream, smart_ptr<I_Node>(mFields->get_ItemAt(i).get()));
    for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i)
        print(stream, smart_ptr<I_Node>(mConstraints->get_ItemAt(i).get()));
    printIf(stream, static_cast<int>(mOnCommit), String("Action"));
    printIf(stream, mIfNotExists, String("IfNotExists"));
    printIf(stream, mOrReplace, String("OrReplace"));
    stream.IndentLeft();
}

// Positions in the list count from 1, and names compare without regard to case by caseCompare. The
// result is null for an unknown column and otherwise still belongs to mFields.
Node_FieldDef* Node_TabledDef::FieldDefOf(String const& column) const {
    for (std::uint32_t i = 1; mFields && i <= mFields->get_Count(); ++i)
        if (mFields->get_ItemAt(i)->mName.caseCompare(column) == 0) return mFields->get_ItemAt(i).get();
    return nullptr;
}

void Node_TabledDef::MarkSoleKeyColumn() const {
    for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i) {
        Node_Tbl_Constraint const* c = mConstraints->get_ItemAt(i).get();
        if (c->get_Kind() != kConstraint_PrimaryKey) continue;
        IndexColumn_List const* columns = c->get_Columns();
        smart_ptr<StringPtrArray> const names = columns ? columns->get_Names() : nullptr;
        // Only a key over a single column marks its field: PRIMARY KEY (a) marks a, PRIMARY KEY
        // (a, b) marks neither.
        if (!names || names->get_Count() != 1) continue;
        if (Node_FieldDef* field = FieldDefOf(*names->get_ItemAt(1))) field->put_SoleKeyColumn(true);
    }
}

// Needs the fields prepared, because the type of a referencing column is read from its definition.
// It throws at the first column name that the table does not define.
void Node_TabledDef::CheckConstraintColumns() const {
    for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i) {
        Node_Tbl_Constraint* c = mConstraints->get_ItemAt(i).get();
        if (IndexColumn_List const* columns = c->get_Columns()) {
            smart_ptr<StringPtrArray> const& names = columns->get_Names();
            for (std::uint32_t k = 1; names && k <= names->get_Count(); ++k)
                if (!FieldDefOf(*names->get_ItemAt(k))) throw xFieldError(0x8050B, *names->get_ItemAt(k));
        }
        if (auto* reference = dynamic_cast<Node_Tbl_Constraint_Reference*>(c)) {
            Node_Tbl_References_Specification* spec = reference->get_Spec();
            // Only a key over one column goes through the checks below; a key over (a, b) is
            // passed over in this step.
            if (!spec || !spec->mColumns || spec->mColumns->get_Count() != 1) continue;
            String const& column = *spec->mColumns->get_Name(1);
            Node_FieldDef* field = FieldDefOf(column);
            if (!field) throw xFieldError(0x8050B, column);
            // An ObjectPtr column points at records, not at columns.
            bool const listed = spec->mTarget && spec->mTarget->mColumns && spec->mTarget->mColumns->get_Count() > 0;
            // On an ObjectPtr column REFERENCES t is accepted, while REFERENCES t (id) is refused.
            if (field->get_TypeCode() == kTypeObjectPtr && listed) throw xZSQL_Semantic(0x55501, column);
        }
    }
}

void Node_TabledDef::PreprocessSql(SqlEnvironment& env) {
    if (mName.isEmpty()) throw xTableError(0x70502, mName);
    // A leading # makes the table local temporary whatever was written. This has to come before
    // the next check, so that a SYSTEM table named #t is refused too.
    if (mName.c_str()[0] == u'#') mLocation = kTmpLocationLocal;
    if (mSystem && mLocation != kTmpLocationNone) throw xTableError(0x70509, mName, String("SYSTEM TEMPORARY"));
    if (I_DatabaseEx* db = env.get_Database()) {
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        // Only views are looked for here. A table of the same name matters to ExecuteSql, which
        // decides between replacing it and leaving it.
        if (db->get_View(mName)) throw xDBError(0x51508, mName);
    }
    std::uint32_t const count = mFields ? mFields->get_Count() : 0;
    // Each field is compared only with those after it, which covers each pair once: with three
    // fields 1-2, 1-3 and 2-3.
    for (std::uint32_t i = 1; i <= count; ++i) {
        Node_FieldDef* field = mFields->get_ItemAt(i).get();
        field->PreprocessSql(env);
        // Field names compare as the database compares them.
        for (std::uint32_t k = i + 1; k <= count; ++k)
            if (field->mName.caseCompare(mFields->get_ItemAt(k)->mName) == 0) throw xFieldError(0x80501, field->mName);
    }
    for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i) {
        Node_Tbl_Constraint* c = mConstraints->get_ItemAt(i).get();
        // There is no table yet, so the constraint is prepared with the table's name alone; Make
        // hands it the table later.
        c->put_Table(nullptr);
        c->put_TableName(mName);
        c->PreprocessSql(env);
    }
    // What can be known to fail is refused here, before anything is made.
    CheckConstraintColumns();
}

void Node_TabledDef::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    I_Database* db = KernelFace(env);
    if (mOrReplace || mIfNotExists) {
        if (smart_ptr<I_TableEx> old = QuietTable(env, mName)) {
            // OR REPLACE wins when both flags are set. With IF NOT EXISTS alone the statement ends
            // here, with nothing made and the schema not marked as changed.
            if (!mOrReplace) return;
            // Throws when the new definition cannot be made, which leaves the drop below unreached
            // and the old table in place.
            TryReplacing(env, explain);
            db->DropTable(old);
        }
    }
    // A ROLLBACK lets go in place of what the definition made.
    StSchemaUndo undo(env.get_Database());
    smart_ptr<I_TableEx> const table = Make(env, explain, mName);
    // Registered only after Make has returned, since a Make that fails has already discarded its
    // own work.
    undo.Made(UndoOfMaking(env, table), table.get());
    env.MarkSchemaChanged();
}

// The closure holds the table and the sequences by counted pointers and drops each only if its ID
// still finds the same object. After a trial copy has been discarded it therefore finds nothing to
// do. The table goes before the sequences that served its columns. The database pointer is not
// counted and must stay valid until the closure has run.
std::function<void()> UndoOfMakingTable(I_DatabaseEx* db, smart_ptr<I_TableEx> table,
                                        std::vector<smart_ptr<I_Sequence>> sequences) {
    return [db, table, sequences] {
        // A table the transaction dropped again is gone already; a failure
        // here leaves the rollback to the journal.
        if (db->GetTableByID(static_cast<std::int32_t>(table->get_ID())) == table)
            static_cast<I_Database*>(db->QueryInterface(I_Database::kIID))->DropTable(table);
        for (smart_ptr<I_Sequence> const& sequence : sequences)
            if (db->GetSequenceByID(sequence->get_ID()) == sequence) db->DropSequence(sequence);
    };
}

// To be called after Make, when the field nodes know the sequences they made; fields without one
// add nothing.
std::function<void()> Node_TabledDef::UndoOfMaking(SqlEnvironment& env, smart_ptr<I_TableEx> const& table) const {
    std::vector<smart_ptr<I_Sequence>> sequences;
    for (std::uint32_t i = 1; mFields && i <= mFields->get_Count(); ++i)
        if (smart_ptr<I_Sequence> const& sequence = mFields->get_ItemAt(i)->get_MadeSequence())
            sequences.push_back(sequence);
    return UndoOfMakingTable(env.get_Database(), table, std::move(sequences));
}

void Node_TabledDef::TryReplacing(SqlEnvironment& env, Node_Explain* explain) const {
    // The old table goes only once the new definition is known to be made:
    // a copy of it is made first under a free name, then dropped. Its
    // foreign keys go unnamed, as their names are the database's and the
    // old table's keys may hold them.
    String free;
    // The first pass skips the search because the name is still empty. For a table t it tries
    // t_replacing_1, and t_replacing_2 if that is taken.
    for (unsigned n = 1; free.isEmpty() || QuietTable(env, free); ++n) free = String(mName) << "_replacing_" << n;
    Node_TabledDef trial(*this);
    trial.mOrReplace = false;
    trial.mIfNotExists = false;
    for (std::uint32_t i = 1; trial.mConstraints && i <= trial.mConstraints->get_Count(); ++i)
        if (auto* key = dynamic_cast<Node_Tbl_Constraint_Reference*>(trial.mConstraints->get_ItemAt(i).get()))
            key->put_Name(String());
    // The trial keeps mName and only the table made from it gets the free name, so the constraints
    // are prepared under the same table name as in the real run.
    trial.PreprocessSql(env);
    // Made and dropped again inside, the copy leaves nothing a ROLLBACK
    // must undo, and the drop of the old table after it keeps its undo.
    StSchemaUndo undo(env.get_Database());
    // If this throws, Make has already removed the copy, and the error travels on to the caller
    // before the old table is touched.
    smart_ptr<I_TableEx> const copy = trial.Make(env, explain, free);
    undo.Made(trial.UndoOfMaking(env, copy), copy.get());
    trial.Discard(env, copy);
}

smart_ptr<I_TableEx> Node_TabledDef::Make(SqlEnvironment& env, Node_Explain* explain, String const& name) {
    I_Database* db = KernelFace(env);
    // PreprocessSql refuses SYSTEM together with a temporary location, so the order of these tests
    // hides no conflict.
    std::uint32_t const kind = mSystem ? kTableKindSystem
                               : mLocation != kTmpLocationNone ? kTableKindTemporary
                                                               : kTableKindUser;
    EStorageType const storage = mOnRam ? kStorage_RAM : kStorage_Default;
    // Pointer targets and the key mark are written into the field definitions, so both must be in
    // place before the loop below executes the fields.
    GivePointerTargets(mConstraints.get(), [this](String const& column) { return FieldDefOf(column); });
    MarkSoleKeyColumn();
    smart_ptr<I_TableEx> table = db->CreateTable(String(name), kind, storage, 1);
    if (!table) throw xTableError(0x70502, name);
    try {
        // Fields come before constraints, because the constraints name columns that must exist in
        // the table by then.
        for (std::uint32_t i = 1; mFields && i <= mFields->get_Count(); ++i) {
            Node_FieldDef* field = mFields->get_ItemAt(i).get();
            field->put_Table(table.get());
            field->ExecuteSql(env, explain);
        }
        for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i) {
            Node_Tbl_Constraint* c = mConstraints->get_ItemAt(i).get();
            c->put_Table(table.get());
            c->ExecuteSql(env, explain);
        }
    } catch (...) {
        // Nothing of a refused definition stays.
        Discard(env, table);
        throw;
    }
    // The nodes were given a plain pointer, which would dangle if the statement outlived the
    // table.
    LetGoOfTable();
    return table;
}

void Node_TabledDef::LetGoOfTable() {
    for (std::uint32_t i = 1; mFields && i <= mFields->get_Count(); ++i) mFields->get_ItemAt(i)->put_Table(nullptr);
    for (std::uint32_t i = 1; mConstraints && i <= mConstraints->get_Count(); ++i)
        mConstraints->get_ItemAt(i)->put_Table(nullptr);
}

// Also called while an exception is being handled, so failures of the drops are swallowed: one
// escaping from here would take the place of the error that Make rethrows. Each drop has its own
// try, so a table that cannot be dropped does not keep the sequences from being tried.
void Node_TabledDef::Discard(SqlEnvironment& env, smart_ptr<I_TableEx> const& table) {
    LetGoOfTable();
    // The table goes and so do the sequences of its serial columns.
    try {
        // KernelFace can throw as well and therefore stands inside the try.
        KernelFace(env)->DropTable(table);
    } catch (...) {
    }
    I_DatabaseEx* dbEx = env.get_Database();
    for (std::uint32_t i = 1; dbEx && mFields && i <= mFields->get_Count(); ++i) {
        smart_ptr<I_Sequence> const& sequence = mFields->get_ItemAt(i)->get_MadeSequence();
        if (!sequence) continue;
        try {
            dbEx->DropSequence(sequence);
        } catch (...) {
        }
    }
}

}  // namespace orx::zsql
