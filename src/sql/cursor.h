// Cursor: the result table the SQL layer hands to its callers, in front of
// a result table of the kernel (as a rule a Table_Indirect). It forwards
// the table interface to that table, refuses changes when it is read-only,
// keeps the records of its result locked for its life when its lock type
// asks for it (the cursor id is the owner of the locks), adds a navigation
// with a 1-based position for ODBC-style clients, and owns temporary tables
// and inner cursors that must live as long as it does.
//
// It registers itself with its SQL database, which gives it its id and
// tells it when the database goes (OnDatabaseDestroy): from then on every
// call that would reach its table, its records or its database answers
// the coded error of why (the database is closed). A cursor whose rows
// went while the database stays open answers why the same way until a
// Prepare gives it a new statement. Client side with
// read-write is downgraded to read-only. A record added through a locking
// cursor is locked by it and released with the cursor's other locks.
//
// Every call takes its turn under the serialisation, as every call on a
// table does: another thread's Close lets go of the cursor's table, and
// its last release deletes it in turn.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sql/i_cursor.h"
#include "sql/i_sql_node.h"
#include "kernel/objects/database_serial.h"
#include "kernel/objects/gone_mark.h"
#include "sql/sql_enums.h"
#include "sql/statement_text.h"
#include "storage/files/cell_copy_epoch.h"
#include "zshared/system/foreign_plugin.h"
#include "zshared/containers/noncopyable.h"

namespace orx {
class LockManager;
class Locking_Command;
class Node_Explain;
class Table_Indirect;
}  // namespace orx

namespace orx::zsql {

class I_SqlDatabaseEx;

// The first record as a cursor's Init read it: the caller's own
// FirstRecord then answers without reading it again.
struct CursorFirstRead {
    cell_copies::StHeld held;  // taken before the read, so a write after it counts
    std::uint64_t epoch = cell_copies::Epoch();
    RecID id = 0;
    bool found = false;
};

class Cursor : public I_Cursor, public ForeignPlugin_imp, noncopyable {
    ORX_IMPLEMENT_REFCOUNT_IN_TURN
public:
    // The kinds of change asked of get_IsReadOnlyEx (bit values).
    enum ActionType : std::uint16_t {
        kChange = 1,
        kAdd = 2,
        kUpdate = 4,
        kUpdateAll = 8,
        kDelete = 16,
        kDeleteAll = 32,
    };

    // Without a table yet; initialised.
    Cursor(I_SqlDatabaseEx* db, ECursorLocation location, ELockType lock, ECursorDirection direction,
           StatementText query);
    // Over the table; Init takes the locks and stands on the first record.
    Cursor(I_SqlDatabaseEx* db, smart_ptr<I_TableEx> table, ECursorLocation location, ELockType lock,
           ECursorDirection direction, StatementText query, Node_Explain* explain = nullptr);
    ~Cursor() override;

    void* QueryInterface(unsigned int iid) const override;

    // ---- the cursor ----
    bool get_IsReadOnly() override { return get_IsReadOnlyEx(kChange); }
    bool CanInsert() const override { return false; }
    bool CanUpdate() const override { return false; }
    bool CanDelete() const override { return false; }
    std::uint32_t get_OriginalTablesCount() const override;
    String get_OriginalTableName(std::uint32_t index) const override;
    std::uint32_t get_Error() const override { return mError; }
    smart_ptr<I_TableEx> get_Table() const override { return mTable; }
    void put_Table(smart_ptr<I_TableEx> table) override;
    String get_Query() const override { return mQuery; }
    // The text get_Query answers (a report is told its query's own text).
    void put_Query(String query) { mQuery = std::move(query); }
    std::uint16_t get_CursorID() const override { return mCursorID; }
    bool FirstRecord_ODBC() override;
    bool LastRecord_ODBC() override;
    bool NextRecord_ODBC() override;
    bool PrevRecord_ODBC() override;
    std::uint32_t get_Position() const override;
    bool put_Position(std::uint32_t position) override;
    std::uint32_t Prepare(String const& text) override;
    std::uint32_t Execute() override;
    smart_ptr<I_SqlStatement> get_Statement() const override { return mPrepared; }
    void put_OwnsTable(smart_ptr<I_TableEx> table) override;
    void put_OwnsCursor(smart_ptr<I_Cursor> cursor) override;
    std::uint32_t ReadRun(std::uint32_t most, std::vector<ColumnRun>& runs) override;
    void DropRecord() override;
    void ReduceSelection() override {}
    smart_ptr<ArraySet> ToArraySet() const override;
    void Init() override;
    void MakeCursorTable() override {}
    std::uint32_t Import(std::uint32_t format, smart_ptr<I_Location> location,
                         smart_ptr<I_PropertyContainer const> properties, std::uint32_t maxRecords) override;
    smart_ptr<ImportResult> Import(std::uint16_t flags, std::uint32_t format, smart_ptr<I_Location> location,
                                   smart_ptr<I_PropertyContainer const> properties, std::uint32_t maxRecords) override;
    std::uint32_t Export(std::uint32_t format, smart_ptr<I_Location> location,
                         smart_ptr<I_PropertyContainer const> properties) override;

    bool get_IsReadOnlyEx(ActionType action);
    void RemoveTableOwnership(I_TableEx* table);
    bool IsOwnerOfTable(I_TableEx* table) const;
    // The lock a record holds, as the table interface asks it.
    using I_Cursor::get_LockType;
    ELockType get_LockType() const { return mLockType; }
    ECursorLocation get_Location() const { return mLocation; }
    ECursorDirection get_Direction() const { return mDirection; }
    smart_ptr<I_SqlNode> get_StatementNode() const { return mStatement; }

    // ---- the table face: forwarded, refused or fixed ----
    bool get_IsTemporary() const override { return true; }
    bool get_IsStatic() const override { return false; }
    smart_ptr<I_TableStorage> get_Storage() const override;
    std::uint32_t get_ID() const override;
    String get_Name() const override;
    void put_Name(String const& name) override;
    I_DatabaseEx* get_DatabaseEx() const override;
    bool get_IsSystem() const override { return false; }
    bool get_IsUsualTable() const override { return false; }
    bool get_IndexChanges() const override { return true; }
    void put_IndexChanges(bool) override {}
    bool get_ForceRead() const override;
    void put_ForceRead(bool on) override;
    std::uint64_t get_OID() const override;
    void put_OID(std::uint64_t oid) override;
    RecID get_RecordCount() const override;
    RecID get_PhysicalRecordCount() const override;
    bool get_RecordExists(RecID id) const override;
    std::uint16_t get_FieldCount() const override;
    I_FieldEx* get_FieldEx(std::uint16_t position) const override;
    I_FieldEx* get_Field(String const& name) const override;
    I_FieldEx* GetFieldByIDEx(std::uint16_t id) const override;
    I_Record* get_Record() const override;
    smart_ptr<I_FieldEx> CreateField(String const&, std::uint32_t, std::uint16_t,
                                     smart_ptr<I_PropertyContainer>) override {
        return nullptr;
    }
    void DropField(I_FieldEx*) override {}
    RecID get_RecID() const override;
    bool put_RecID(RecID id) override;
    bool get_BOF() const override { return mODBCPosition == 0; }
    bool get_EOF() const override;
    bool FirstRecord() override;
    bool LastRecord() override;
    bool NextRecord() override;
    bool PrevRecord() override;
    void SetBlank(std::uint32_t access) override;
    smart_ptr<BitSet> SelectAllRecords() const override;
    smart_ptr<BitSet> SelectNoneRecords() const override;
    smart_ptr<BitSet> InvertSelection(smart_ptr<BitSet> set) const override;
    RecID AddRecord() override;
    void UpdateRecord(RecID id) override;
    void DeleteRecord(RecID id) override;
    void DeleteAllRecords(smart_ptr<Set> set) override;
    void UpdateAllRecords(smart_ptr<Set> set) override;
    // xFeatureError 0xA000 "Truncate for cursor".
    void Truncate() override;
    void Flush() override;
    smart_ptr<ArraySet> Sort(smart_ptr<Set> set, smart_ptr<SortOrder> order) override;
    std::uint16_t get_LinkCount() const override;
    smart_ptr<I_Link> get_Link(std::uint16_t position) const override;
    smart_ptr<I_Link> get_Link(String const& name) const override;
    void AddLink(smart_ptr<I_Link> link) override;
    void RemoveLink(I_Link* link) override;
    void RemoveAllLinks() override;
    std::uint32_t get_KeyValueCount() const override { return 0; }
    I_KeyValue* get_KeyValue(std::uint32_t) const override { return nullptr; }
    I_KeyValue* get_KeyValue(String const&) const override { return nullptr; }
    I_KeyValue* GetKeyValueByID(std::int32_t) const override { return nullptr; }
    // xFeatureError 0xA000 "KeyValue_ForTable for cursor".
    smart_ptr<I_KeyValue> CreateKeyValue(String const& name, std::uint64_t flags) override;
    void DropKeyValue(I_KeyValue*) override;
    void OnDatabaseDestroy() override;
    // The database, staying open, lets the cursor go for the reason given
    // (a ROLLBACK took its table or read the database anew, a column it
    // read went): what it held goes, and every later call answers why until
    // a Prepare gives it a new statement. The cursor stays the database's.
    void LetGo(GoneMark const& why);
    // The same as its database goes (its close): the cursor is no longer
    // the database's, and a Prepare answers why too.
    void LetGoWithDatabase(GoneMark const& why);
    // The host took the cursor out of `db`'s list (RemoveCursor): the
    // database can no longer tell it when it closes or goes, so the cursor
    // gives its id back and lets go of the database now; every later call
    // answers 0x56504. A cursor removing itself (it no longer names the
    // database) is left alone.
    void LetGoAsRemovedFrom(I_SqlDatabaseEx const& db);
    // The database goes while the cursor's last reference is being let go
    // on another thread: the destructor, waiting for the serialisation the
    // caller holds, then finds no database to reach.
    void ForgetDatabase() { mDatabase = nullptr; }
    // Whether the cursor's rows are those of the table (its result reads
    // them in place).
    bool ReadsTable(I_TableEx const& table) const;
    // Whether the rows read the field's cells (a column of the result, or
    // one computed from it).
    bool ReadsField(I_FieldEx const& field) const;
    void CheckUsable() const override { mGone.Check(); }

private:
    void Register();
    void PrepareLock(Node_Explain* explain);
    void ReleaseLocks();
    void RefuseReadOnly(ActionType action, char const* message);
    void DropOwnTables();
    void OnDestroy();
    // Lets go of the table, locks, statement and owned objects, as mGone says.
    void LetHeldGo();
    // A cursor let go, its database still open, is in use again.
    void TakeUpAgain();
    // Lets go of the result table as mIndirect (mTable is the caller's).
    void LetResultGo();
    // Whether the record Init read still stands as read: no write since,
    // the table on the same record and no value of it put.
    bool FirstStillRead() const;
    void ForgetFirstRead() { mFirstRead.reset(); }
    // Execute of a prepared statement: its result becomes the cursor's table.
    void RunStatement();

    I_SqlDatabaseEx* mDatabase;
    std::uint16_t mCursorID = 0;
    StatementText mQuery;
    std::uint32_t mError = 0;
    ECursorLocation mLocation;
    ELockType mLockType;
    ECursorDirection mDirection;
    LockManager* mLockManager = nullptr;
    smart_ptr<Locking_Command> mLockCommand;
    std::vector<RecID> mAddedLocked;  // records added through the cursor, locked by it
    std::uint8_t mLockKind = 0;
    smart_ptr<I_SqlNode> mStatement;
    String mStatementText;  // the prepared statement's own text
    smart_ptr<I_SqlStatement> mPrepared;  // what Execute runs, with its binds and plan
    smart_ptr<I_Cursor> mRun;  // the last run of it, which holds its result
    smart_ptr<I_TableEx> mTable;
    Table_Indirect* mIndirect = nullptr;  // mTable when it is one
    std::uint32_t mODBCPosition = 0;
    smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_TableEx>>> mOwnedTables;
    smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Cursor>>> mOwnedCursors;
    std::uint16_t mReadOnly = 0xFFFF;
    std::uint16_t mAnswered = 0;
    Node_Explain* mExplain = nullptr;
    bool mInitialised;
    // From Init's read of the first record until the cursor moves.
    std::optional<CursorFirstRead> mFirstRead;
    // Set when the database let the cursor go: why every later call fails.
    GoneMark mGone;
};

// Drops a result table no cursor took (a statement that failed half-way);
// a failure of the drop leaves the error that stopped the statement to be
// reported. Leaves `table` null.
void DropUnownedResult(smart_ptr<I_TableEx>& table);

}  // namespace orx::zsql
