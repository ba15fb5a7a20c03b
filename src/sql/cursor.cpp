// The result cursor.
#include "sql/cursor.h"

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/database_serial.h"
#include "kernel/logs/logs.h"
#include "planner/plan/i_node_explain.h"
#include "storage/tables/i_table_storage.h"
#include "sql/i_sql_database.h"
#include "sql/sql_parser.h"
#include "sql/sql_parser_pool.h"
#include "tables/changes/change_log.h"
#include "tables/locks/lock_manager.h"
#include "tables/table.h"
#include "tables/derived/table_indirect.h"
#include "zshared/containers/bit_set.h"
#include "zshared/system/exact_cast.h"

namespace orx::zsql {

namespace {

std::uint8_t LockKindOf(ELockType lock) {
    switch (lock) {
        case kReadOnly: return 1;
        case kReadWrite: return 2;
        default: return 0;
    }
}

String Decimal(std::uint64_t n) {
    String s;
    s << static_cast<unsigned long long>(n);
    return s;
}

// A statement's own result table (a derived table's rows, the groups) is
// reached through nothing else and keeps no lock file: its records take no
// lock, where asking for one would fail.
bool IsStatementResult(I_TableEx* table) {
    smart_ptr<I_TableStorage> storage = table ? table->get_Storage() : nullptr;
    return storage && static_cast<std::uint32_t>(storage->get_TableKind()) == kTableKindInternalTemporary;
}

[[noreturn]] void ThrowConflict(LockFailure const& failure) {
    throw xTableError(0x70505, Decimal(failure.recID), failure.table ? failure.table->get_Name() : String());
}

}  // namespace

Cursor::Cursor(I_SqlDatabaseEx* db, ECursorLocation location, ELockType lock, ECursorDirection direction,
               StatementText query)
    : mDatabase(db), mQuery(std::move(query)), mLocation(location), mLockType(lock), mDirection(direction),
      mInitialised(true) {
    Register();
}

Cursor::Cursor(I_SqlDatabaseEx* db, smart_ptr<I_TableEx> table, ECursorLocation location, ELockType lock,
               ECursorDirection direction, StatementText query, Node_Explain* explain)
    : mDatabase(db), mQuery(std::move(query)), mLocation(location), mLockType(lock), mDirection(direction),
      mTable(std::move(table)), mExplain(explain), mInitialised(false) {
    mIndirect = ExactCast<Table_Indirect>(mTable.get());
    Register();
}

void Cursor::Register() {
    if (mLocation == kClientSide && mLockType == kReadWrite) mLockType = kReadOnly;
    mLockKind = LockKindOf(mLockType);
    if (!mDatabase) return;
    if (smart_ptr<I_DatabaseEx> base = mDatabase->get_BaseDatabaseEx()) {
        mLockManager = base->get_LockManager();
        if (ChangeLog* log = base->get_ChangeLog()) log->NoteStatement();
    }
    mCursorID = mDatabase->GetNextCursorID();
    mDatabase->AddCursor(*this);
}

Cursor::~Cursor() {
    // Taken before mDatabase is read: a closing database holds it while it
    // makes a cursor going on another thread forget it.
    StDatabaseSerial serial;
    try {
        OnDestroy();
    } catch (...) {
        // A cursor that goes cannot report; what it held is released as far as it could be.
    }
    // A result table made over the rows of an owned cursor (ORDER BY or
    // LIMIT over computed rows) has fields made from that cursor's: it goes
    // first, while they are alive.
    LetResultGo();
    mTable = nullptr;
}

void Cursor::LetResultGo() {
    // A result its statement keeps rests for the next run.
    if (mIndirect) mIndirect->RestIfOnlyKept();
    mIndirect = nullptr;
}

void* Cursor::QueryInterface(unsigned int iid) const {
    auto* self = const_cast<Cursor*>(this);
    switch (iid) {
        case 1:
        case I_Cursor::kIID:
        case I_Cursor::kIID_Table:
        case I_TableEx::kIID: return static_cast<I_Cursor*>(self);
        case IID_I_ForeignPlugin: return static_cast<I_ForeignPlugin*>(self);
        default: return nullptr;
    }
}

// ---- life ------------------------------------------------------------------------------

void Cursor::Init() {
    StDatabaseSerial serial;
    if (mInitialised) return;
    Node_Explain* child = nullptr;
    if (mExplain) {
        child = mExplain->MakeNewChild();
        child->put_StartTime(GetMiliseconds());
    }
    if (mLockKind != 0) PrepareLock(child);
    try {
        // Most callers ask for the first record at once: a statement run
        // again and again would read every cell of its row twice.
        mFirstRead.reset();
        mGone.Check();
        CursorFirstRead& first = mFirstRead.emplace();
        first.found = mTable && mTable->FirstRecord();
        if (mTable) first.id = mTable->get_RecID();
        // A write the read made itself (a function of the row that writes)
        // is part of the row as read: reading it again would call it again.
        first.epoch = cell_copies::Epoch();
    } catch (...) {
        mFirstRead.reset();
        OnDestroy();
        mDatabase = nullptr;
        throw;
    }
    mInitialised = true;
    if (child) {
        child->put_EndTime(GetMiliseconds());
        child->put_Action(String("Cursor Creation"));
    }
}

void Cursor::PrepareLock(Node_Explain* explain) {
    if (mLockCommand || mLockKind == 0 || !mLockManager || !mTable) return;
    smart_ptr<Locking_Command> command(new Locking_Command(mCursorID));
    bool any = false;
    if (mIndirect && mIndirect->get_IsOverSingleTable()) {
        // The records of the result's selection, locked in the original table
        // they belong to.
        smart_ptr<I_TableStorage> storage = mIndirect->get_Storage();
        smart_ptr<BitSet> selection =
            storage && !IsStatementResult(mIndirect->get_Original()) ? storage->SelectAllRecords() : nullptr;
        if (selection) {
            command->Append(mLockKind, mIndirect->get_Original(), smart_ptr<Set>(selection.get()));
            any = selection->get_Count() > 0;
        }
    } else if (!IsStatementResult(mTable.get()) && mTable->get_RecordCount() > 0) {
        smart_ptr<BitSet> all = mTable->SelectAllRecords();
        command->Append(mLockKind, mTable.get(), smart_ptr<Set>(all.get()));
        any = all && all->get_Count() > 0;
    }
    mLockCommand = command;
    if (!any) return;
    Node_Explain* child = nullptr;
    if (explain) {
        child = explain->MakeNewChild();
        child->put_StartTime(GetMiliseconds());
    }
    if (LockResult failure = mLockManager->Lock(command)) {
        mLockCommand = nullptr;
        ThrowConflict(*failure);
    }
    if (child) {
        child->put_EndTime(GetMiliseconds());
        child->put_Action(String("Record Locks"));
    }
}

void Cursor::ReleaseLocks() {
    if (mLockCommand && mLockKind != 0 && mLockManager) mLockManager->Unlock(mLockCommand.get());
    mLockCommand = nullptr;
    // Records the cursor added hold locks of their own: they go with the cursor too.
    if (mTable)
        for (RecID id : mAddedLocked) mTable->UnlockRecord(id, mCursorID);
    mAddedLocked.clear();
}

void Cursor::OnDestroy() {
    mFirstRead.reset();
    if (!mDatabase) return;
    I_SqlDatabaseEx* db = mDatabase;
    // The database's list lets the cursor go whatever fails before: a
    // cursor left listed would be reached after it is gone.
    try {
        ReleaseLocks();
        mLockManager = nullptr;
        db->FreeCursorID(mCursorID);
        DropOwnTables();
    } catch (...) {
        mDatabase = nullptr;
        db->RemoveCursor(*this);
        throw;
    }
    mDatabase = nullptr;
    db->RemoveCursor(*this);
}

void Cursor::OnDatabaseDestroy() {
    StDatabaseSerial serial;
    smart_ptr<I_DatabaseEx> base = mDatabase ? mDatabase->get_BaseDatabaseEx() : nullptr;
    GoneMark closed;
    closed.Set(xOSFileError(0x59505, base ? base->get_DatabaseName() : String()));
    LetGoWithDatabase(closed);
}

void Cursor::LetGo(GoneMark const& why) {
    StDatabaseSerial serial;
    mGone.Set(why);
    LetHeldGo();
}

void Cursor::LetGoWithDatabase(GoneMark const& why) {
    StDatabaseSerial serial;
    // The close is why every later call fails, a new Prepare's among them,
    // whatever let the rows go before it.
    mGone.Clear();
    mGone.Set(why);
    LetHeldGo();
    mDatabase = nullptr;
}

void Cursor::LetGoAsRemovedFrom(I_SqlDatabaseEx const& db) {
    StDatabaseSerial serial;
    if (!mDatabase || mDatabase != &db) return;
    mFirstRead.reset();
    // Its locks first, then its id, as a cursor that goes gives them back.
    ReleaseLocks();
    mDatabase->FreeCursorID(mCursorID);
    GoneMark removed;
    removed.Set(xCursorError(0x56504, String("it was taken out of its database's list of cursors")));
    LetGoWithDatabase(removed);
}

void Cursor::LetHeldGo() {
    ReleaseLocks();
    mLockManager = nullptr;
    mStatement = nullptr;
    mPrepared = nullptr;
    DropOwnTables();
    mIndirect = nullptr;
    if (auto* table = dynamic_cast<Table*>(mTable.get()))
        table->OnDatabaseDestroy(mGone);
    else if (mTable)
        mTable->OnDatabaseDestroy();
    mTable = nullptr;
    mOwnedTables = nullptr;
    mOwnedCursors = nullptr;
}

void Cursor::TakeUpAgain() {
    if (!mGone.get_IsGone()) return;
    // Its database closed: nothing can be run again.
    if (!mDatabase) mGone.Check();
    mGone.Clear();
    mRun = nullptr;
    mODBCPosition = 0;
    if (smart_ptr<I_DatabaseEx> base = mDatabase->get_BaseDatabaseEx()) mLockManager = base->get_LockManager();
}

bool Cursor::ReadsTable(I_TableEx const& table) const {
    StDatabaseSerial serial;
    return mTable.get() == &table || (mIndirect && mIndirect->ReadsTable(table));
}

bool Cursor::ReadsField(I_FieldEx const& field) const {
    StDatabaseSerial serial;
    if (mIndirect) return mIndirect->ReadsField(field);
    return mTable && mTable.get() == field.get_TableEx();
}

void Cursor::DropOwnTables() {
    if (!mOwnedTables || !mDatabase) return;
    smart_ptr<I_Database> base = mDatabase->get_BaseDatabase();
    if (!base || !base->get_IsOpen() || !mTable || !mTable->get_IsTemporary() || !mTable->get_Storage()) return;
    while (mOwnedTables->get_Count() > 0) {
        std::uint32_t last = mOwnedTables->get_Count();
        smart_ptr<I_TableEx> owned = mOwnedTables->get_ItemAt(last);
        mOwnedTables->RemoveItemAt(last, false);
        if (!owned) continue;
        if (auto* indirect = dynamic_cast<Table_Indirect*>(owned.get())) {
            indirect->DropOriginalTable();
        } else if (!mIndirect || mIndirect->get_Original() != owned.get()) {
            owned->put_InUse(false);
            base->DropTable(owned);
        } else {
            mIndirect->DropOriginalTable();
        }
    }
}

// ---- the cursor's own ----------------------------------------------------------------------

bool Cursor::get_IsReadOnlyEx(ActionType action) {
    StDatabaseSerial serial;
    if ((mAnswered & action) == 0) {
        bool readOnly = mLockType == kReadOnly || (mIndirect && mIndirect->get_IsJoin() && action != kUpdate);
        if (!readOnly) mReadOnly = static_cast<std::uint16_t>(mReadOnly & ~action);
        mAnswered = static_cast<std::uint16_t>(mAnswered | action);
    }
    return (mReadOnly & action) != 0;
}

void Cursor::RefuseReadOnly(ActionType action, char const* message) {
    if (!get_IsReadOnlyEx(action)) return;
    LogWarning("RO cursor", message, true);
    throw xCursorError(0x56500, Decimal(mCursorID));
}

std::uint32_t Cursor::get_OriginalTablesCount() const {
    StDatabaseSerial serial;
    mGone.Check(); return mIndirect ? mIndirect->get_OriginalTablesCount() : 1; }

String Cursor::get_OriginalTableName(std::uint32_t index) const {
    StDatabaseSerial serial;
    mGone.Check();
    if (mIndirect) {
        if (index >= 1 && index <= mIndirect->get_OriginalTablesCount()) return mIndirect->get_OriginalTableName(index);
    } else if (index == 1) {
        return get_Name();
    }
    throw xExternalError(0x54501, "1");
}

void Cursor::put_Table(smart_ptr<I_TableEx> table) {
    StDatabaseSerial serial;
    I_TableEx* face = table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kIID)) : nullptr;
    LetResultGo();
    mTable = smart_ptr<I_TableEx>(face);
    mIndirect = dynamic_cast<Table_Indirect*>(face);
    mAnswered = 0;
    mReadOnly = 0xFFFF;
    if (mLockKind != 0) {
        ReleaseLocks();
        PrepareLock(nullptr);
    }
    if (mLocation == kClientSide && mLockType == kReadWrite) mLockType = kReadOnly;
}

void Cursor::put_OwnsTable(smart_ptr<I_TableEx> table) {
    if (!mOwnedTables) mOwnedTables = new ArrayOfSmartPtrs<smart_ptr<I_TableEx>>(10, kOwnItems);
    mOwnedTables->AddItem(std::move(table));
}

void Cursor::put_OwnsCursor(smart_ptr<I_Cursor> cursor) {
    if (!mOwnedCursors) mOwnedCursors = new ArrayOfSmartPtrs<smart_ptr<I_Cursor>>(10, kOwnItems);
    mOwnedCursors->AddItem(std::move(cursor));
}

void Cursor::RemoveTableOwnership(I_TableEx* table) {
    if (!mOwnedTables) return;
    for (std::uint32_t i = 1; i <= mOwnedTables->get_Count(); ++i) {
        if (mOwnedTables->get_ItemAt(i).get() == table) {
            mOwnedTables->RemoveItemAt(i, false);
            return;
        }
    }
}

bool Cursor::IsOwnerOfTable(I_TableEx* table) const {
    if (!mOwnedTables) return false;
    for (std::uint32_t i = 1; i <= mOwnedTables->get_Count(); ++i)
        if (mOwnedTables->get_ItemAt(i).get() == table) return true;
    return false;
}

void Cursor::DropRecord() {
    StDatabaseSerial serial;
    mGone.Check();
    if (mIndirect) mIndirect->DropRecord(mCursorID);
}

smart_ptr<ArraySet> Cursor::ToArraySet() const {
    StDatabaseSerial serial;
    mGone.Check();
    if (mOwnedCursors && mOwnedCursors->get_Count() > 0) return nullptr;
    return mIndirect ? mIndirect->ToArraySet() : nullptr;
}

std::uint32_t Cursor::Prepare(String const& text) {
    StDatabaseSerial serial;
    // A cursor whose rows went while its database stayed open (a ROLLBACK,
    // a column's drop) is a new cursor for a new statement.
    TakeUpAgain();
    mError = 0;
    mStatement = nullptr;
    mStatementText = String();
    mPrepared = nullptr;
    put_Table(nullptr);
    mQuery = text;
    // The parser reads the text as UTF-8, so names and literals keep every character.
    SqlParserPool::Lease parser = SqlParserPool::GetSqlParserPool().Acquire();
    try {
        mStatement = parser->ParseSingleCommand(mDatabase, text, &mStatementText);
        // Its values are bound there, and its plan is kept from run to run.
        if (mDatabase) mPrepared = mDatabase->CreateStatement(mStatementText);
    } catch (xException const& e) {
        // Execute then answers why nothing runs, not an empty result.
        mError = e.get_ErrorCode();
        throw;
    }
    return mError;
}

std::uint32_t Cursor::Execute() {
    StDatabaseSerial serial;
    mGone.Check();
    // A text refused by Prepare has nothing to run; a run refused (a value
    // not bound yet) may go through with the values bound since.
    if (mError != 0 && !mPrepared) return mError;
    mError = 0;
    try {
        if (mPrepared)
            RunStatement();
        else
            MakeCursorTable();
        if (mTable) mTable->FirstRecord();
    } catch (xException const& e) {
        mError = e.get_ErrorCode();
    }
    return mError;
}

void Cursor::RunStatement() {
    // The last run's rows and locks go first: the statement may write them.
    put_Table(nullptr);
    mRun = nullptr;
    // Run with the values bound now, as the database runs its text; the
    // run's cursor takes no locks, this one takes its own over the rows.
    mRun = mPrepared->SqlSelect(mLocation, kNoLocks, mDirection);
    if (mRun) put_Table(mRun->get_Table());
}

// ---- ODBC navigation --------------------------------------------------------------------

bool Cursor::FirstRecord_ODBC() {
    StDatabaseSerial serial;
    if (!FirstRecord()) return false;
    mODBCPosition = 1;
    return true;
}

bool Cursor::LastRecord_ODBC() {
    StDatabaseSerial serial;
    if (!LastRecord()) return false;
    mODBCPosition = static_cast<std::uint32_t>(get_RecordCount());
    return true;
}

bool Cursor::NextRecord_ODBC() {
    StDatabaseSerial serial;
    mGone.Check();
    if (!mTable) return false;
    if (mODBCPosition == 0) return FirstRecord_ODBC();
    std::uint32_t n = static_cast<std::uint32_t>(get_RecordCount());
    if (mODBCPosition > n) return false;
    std::uint32_t old = mODBCPosition++;
    if (old == n) return false;  // now after the last record
    return mTable->NextRecord();
}

bool Cursor::PrevRecord_ODBC() {
    StDatabaseSerial serial;
    mGone.Check();
    if (!mTable || mODBCPosition == 0) return false;
    std::uint32_t n = static_cast<std::uint32_t>(get_RecordCount());
    if (mODBCPosition > n) return LastRecord_ODBC();
    --mODBCPosition;
    return mTable->PrevRecord();
}

bool Cursor::get_EOF() const {
    StDatabaseSerial serial;
    RecID n = get_RecordCount();
    return n == 0 || n < mODBCPosition;
}

std::uint32_t Cursor::get_Position() const {
    StDatabaseSerial serial;
    mGone.Check();
    if (mIndirect) return static_cast<std::uint32_t>(mIndirect->get_Position());
    return static_cast<std::uint32_t>(get_RecID());
}

bool Cursor::put_Position(std::uint32_t position) {
    StDatabaseSerial serial;
    mGone.Check();
    ForgetFirstRead();
    bool ok = mIndirect ? mIndirect->put_Position(position) : put_RecID(position);
    mODBCPosition = ok ? position : 0;
    return ok;
}

// ---- changes -------------------------------------------------------------------------

RecID Cursor::AddRecord() {
    StDatabaseSerial serial;
    mGone.Check();
    RefuseReadOnly(kAdd, "Trying to add record.");
    if (!mTable) return 0;
    RecID id = mTable->AddRecord();
    if (id != 0 && mLockKind != 0) {
        if (LockResult failure = mTable->LockRecord(id, mLockKind, mCursorID)) ThrowConflict(*failure);
        mAddedLocked.push_back(id);
    }
    return id;
}

void Cursor::UpdateRecord(RecID id) {
    StDatabaseSerial serial;
    mGone.Check();
    RefuseReadOnly(kUpdate, "Trying to update record.");
    if (mTable) mTable->UpdateRecord(id);
}

void Cursor::DeleteRecord(RecID id) {
    StDatabaseSerial serial;
    mGone.Check();
    RefuseReadOnly(kDelete, "Trying to delete record.");
    if (mTable) mTable->DeleteRecord(id);
}

void Cursor::DeleteAllRecords(smart_ptr<Set> set) {
    StDatabaseSerial serial;
    mGone.Check();
    RefuseReadOnly(kDeleteAll, "Trying to delete all records.");
    if (mTable) mTable->DeleteAllRecords(std::move(set));
}

void Cursor::UpdateAllRecords(smart_ptr<Set> set) {
    StDatabaseSerial serial;
    mGone.Check();
    RefuseReadOnly(kUpdateAll, "Trying to update all records.");
    if (mTable) mTable->UpdateAllRecords(std::move(set));
}

void Cursor::Truncate() { throw xFeatureError(0x0A000, "Truncate for cursor"); }

smart_ptr<I_KeyValue> Cursor::CreateKeyValue(String const&, std::uint64_t) {
    throw xFeatureError(0x0A000, "KeyValue_ForTable for cursor");
}

void Cursor::DropKeyValue(I_KeyValue*) { throw xFeatureError(0x0A000, "KeyValue_ForTable for cursor"); }

// ---- forwarded ---------------------------------------------------------------------------
// Each call takes its turn (see the header); one that reaches the table,
// its records or its definition answers why the cursor went, once it went.

smart_ptr<I_TableStorage> Cursor::get_Storage() const {
    StDatabaseSerial serial;
    return mTable ? mTable->get_Storage() : nullptr;
}
std::uint32_t Cursor::get_ID() const {
    StDatabaseSerial serial;
    return mTable ? mTable->get_ID() : 0;
}
String Cursor::get_Name() const {
    StDatabaseSerial serial;
    return mTable ? mTable->get_Name() : String();
}
void Cursor::put_Name(String const& name) {
    StDatabaseSerial serial;
    mGone.Check();
    if (mTable) mTable->put_Name(name);
}
I_DatabaseEx* Cursor::get_DatabaseEx() const {
    StDatabaseSerial serial;
    // A cursor let go reaches no database until it is prepared again.
    return mDatabase && !mGone.get_IsGone() ? mDatabase->get_BaseDatabaseEx().get() : nullptr;
}
bool Cursor::get_ForceRead() const {
    StDatabaseSerial serial;
    return mTable && mTable->get_ForceRead();
}
void Cursor::put_ForceRead(bool on) {
    StDatabaseSerial serial;
    if (mTable) mTable->put_ForceRead(on);
}
std::uint64_t Cursor::get_OID() const {
    StDatabaseSerial serial;
    mGone.Check();
    return mTable ? mTable->get_OID() : 0;
}
void Cursor::put_OID(std::uint64_t oid) {
    StDatabaseSerial serial;
    mGone.Check();
    if (mTable) mTable->put_OID(oid);
}
RecID Cursor::get_RecordCount() const {
    StDatabaseSerial serial;
    mGone.Check();
    return mTable ? mTable->get_RecordCount() : 0;
}
RecID Cursor::get_PhysicalRecordCount() const {
    StDatabaseSerial serial;
    mGone.Check();
    return mTable ? mTable->get_PhysicalRecordCount() : 0;
}
bool Cursor::get_RecordExists(RecID id) const {
    StDatabaseSerial serial;
    mGone.Check();
    return mTable && mTable->get_RecordExists(id);
}
std::uint16_t Cursor::get_FieldCount() const {
    StDatabaseSerial serial;
    mGone.Check();
    return mTable ? mTable->get_FieldCount() : 0;
}
I_FieldEx* Cursor::get_FieldEx(std::uint16_t position) const {
    StDatabaseSerial serial;
    mGone.Check();
    return mTable ? mTable->get_FieldEx(position) : nullptr;
}
I_FieldEx* Cursor::get_Field(String const& name) const {
    StDatabaseSerial serial;
    mGone.Check();
    return mTable ? mTable->get_Field(name) : nullptr;
}
I_FieldEx* Cursor::GetFieldByIDEx(std::uint16_t id) const {
    StDatabaseSerial serial;
    mGone.Check();
    return mTable ? mTable->GetFieldByIDEx(id) : nullptr;
}
I_Record* Cursor::get_Record() const {
    StDatabaseSerial serial;
    mGone.Check();
    return mTable ? mTable->get_Record() : nullptr;
}
RecID Cursor::get_RecID() const {
    StDatabaseSerial serial;
    mGone.Check();
    return mTable ? mTable->get_RecID() : 0;
}
bool Cursor::put_RecID(RecID id) {
    StDatabaseSerial serial;
    mGone.Check();
    ForgetFirstRead();
    return mTable && mTable->put_RecID(id);
}
bool Cursor::FirstStillRead() const {
    if (!mFirstRead || !mTable || mFirstRead->epoch != cell_copies::Epoch() || mTable->get_RecID() != mFirstRead->id)
        return false;
    // The table answered its record just now, under the serialisation the
    // caller holds: its columns without the check and the taking again.
    for (std::uint16_t i = 1, n = mTable->get_FieldCount_Internal(); i <= n; ++i) {
        I_FieldEx const* f = mTable->get_FieldEx_Internal(i);
        if (f && !f->get_IsAsRead()) return false;
    }
    return true;
}
bool Cursor::FirstRecord() {
    StDatabaseSerial serial;
    mGone.Check();
    if (mFirstRead) {
        bool const still = FirstStillRead(), found = mFirstRead->found;
        ForgetFirstRead();
        if (still) return found;
    }
    return mTable && mTable->FirstRecord();
}
bool Cursor::LastRecord() {
    StDatabaseSerial serial;
    mGone.Check();
    ForgetFirstRead();
    return mTable && mTable->LastRecord();
}
bool Cursor::NextRecord() {
    StDatabaseSerial serial;
    mGone.Check();
    ForgetFirstRead();
    return mTable && mTable->NextRecord();
}
bool Cursor::PrevRecord() {
    StDatabaseSerial serial;
    mGone.Check();
    ForgetFirstRead();
    return mTable && mTable->PrevRecord();
}
void Cursor::SetBlank(std::uint32_t access) {
    StDatabaseSerial serial;
    mGone.Check();
    ForgetFirstRead();
    if (mTable) mTable->SetBlank(access);
}
smart_ptr<BitSet> Cursor::SelectAllRecords() const {
    StDatabaseSerial serial;
    mGone.Check();
    return mTable ? mTable->SelectAllRecords() : nullptr;
}
smart_ptr<BitSet> Cursor::SelectNoneRecords() const {
    StDatabaseSerial serial;
    mGone.Check();
    return mTable ? mTable->SelectNoneRecords() : nullptr;
}
smart_ptr<BitSet> Cursor::InvertSelection(smart_ptr<BitSet> set) const {
    StDatabaseSerial serial;
    mGone.Check();
    return mTable ? mTable->InvertSelection(std::move(set)) : nullptr;
}
void Cursor::Flush() {
    StDatabaseSerial serial;
    mGone.Check();
    if (mTable) mTable->Flush();
}
smart_ptr<ArraySet> Cursor::Sort(smart_ptr<Set> set, smart_ptr<SortOrder> order) {
    StDatabaseSerial serial;
    mGone.Check();
    return mTable ? mTable->Sort(std::move(set), std::move(order)) : nullptr;
}
std::uint16_t Cursor::get_LinkCount() const {
    StDatabaseSerial serial;
    mGone.Check();
    return mTable ? mTable->get_LinkCount() : 0;
}
smart_ptr<I_Link> Cursor::get_Link(std::uint16_t position) const {
    StDatabaseSerial serial;
    mGone.Check();
    return mTable ? mTable->get_Link(position) : nullptr;
}
smart_ptr<I_Link> Cursor::get_Link(String const& name) const {
    StDatabaseSerial serial;
    mGone.Check();
    return mTable ? mTable->get_Link(name) : nullptr;
}
void Cursor::AddLink(smart_ptr<I_Link> link) {
    StDatabaseSerial serial;
    mGone.Check();
    if (mTable) mTable->AddLink(std::move(link));
}
void Cursor::RemoveLink(I_Link* link) {
    StDatabaseSerial serial;
    mGone.Check();
    if (mTable) mTable->RemoveLink(link);
}
void Cursor::RemoveAllLinks() {
    StDatabaseSerial serial;
    mGone.Check();
    if (mTable) mTable->RemoveAllLinks();
}

void DropUnownedResult(smart_ptr<I_TableEx>& table) {
    if (!table) return;
    smart_ptr<I_TableEx> gone = std::move(table);
    I_DatabaseEx* db = gone->get_DatabaseEx();
    auto* face = db ? static_cast<I_Database*>(db->QueryInterface(I_Database::kIID)) : nullptr;
    try {
        if (face && face->get_IsOpen()) face->DropTable(gone);
    } catch (xException const&) {
        // The error that stopped the statement is the one to report.
    }
}

}  // namespace orx::zsql
