// Database_imp: the database object. It owns the database's storage (its
// volumes), the schema store on the two system tables, the registries of
// tables, links and types with their name maps and ID counters, and the
// rollback journal that guards each flush. Database adds the reference
// count; CreateDatabase makes one.
//
// Objects a host defines while the database is closed are static: Create
// makes their files and the schema matches them by name at Open; Close keeps
// them while everything read from the schema goes.
//
// Locking: every operation a host can reach holds the serialisation
// (get_Mutex, kernel/objects/database_serial.h) for its length; tables, fields,
// links and stores take the same one, so inner calls nest. A threaded open,
// diagnose or reindex runs under it on its own thread while the caller only
// polls, or on the caller's thread when the caller already holds it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "database/i_schema.h"
#include "database/i_schema_storable.h"
#include "database/object_registry.h"
#include "kernel/encryption/encryptable_imp.h"
#include "kernel/locale/localizable.h"
#include "links/i_link.h"
#include "schema/i_key_value.h"
#include "schema/i_type.h"
#include "storage/db_storage.h"
#include "storage/journal/rollback_journal.h"
#include "storage/journal/volume_journal_owner.h"
#include "tables/locks/lock_manager.h"
#include "values/hash_map.h"
#include "zshared/values/dt_format.h"
#include "zshared/containers/noncopyable.h"
#include "zshared/system/property_container.h"

namespace orx {

struct DroppedForeignKey;

class I_TableStorage;

class Node_Explain;

// The one file format version this build writes.
inline constexpr std::uint16_t kCurrentFormatVersion = 0x280;
// The statistic table of a monitored database, the same in every database.
inline constexpr char gSysStatisticTableName[] = "sysstatistic";
// A time-based UUID as text: the identity of a new database.
String NewUUIDText();

// Kept apart from the field headers, whose counters share its names.
class Db_Statistics;
struct DbStatisticsDeleter {
    void operator()(Db_Statistics* s) const;
};
Db_Statistics* NewDbStatistics();

// Types are listed under their type name.
struct TypeNameOf {
    String operator()(I_Type const& type) const { return type.get_TypeName(); }
};

class Database_imp : public I_Database, public I_DatabaseEx, public Encryptable_Imp, public I_SchemaStorable,
                     public Localizable_Imp, noncopyable {
public:
    Database_imp(EStorageType storage, bool ownCaches);
    ~Database_imp() override;

    void* QueryInterface(unsigned int iid) const override;
    Database_imp* get_Imp() override { return this; }
    // Makes the schema store when there is none yet.
    void FinishConstruction();

    // ---- I_Database: files ----
    smart_ptr<I_Location> get_Location() const override;
    void put_Location(smart_ptr<I_Location> location) override;
    String get_Name() const override;
    bool get_Exists() const override;
    bool get_IsOpen() const override;
    bool get_IsReadOnly() const override;
    void put_IsReadOnly(bool readOnly) override;
    std::uint16_t get_Mode() const override;
    void put_Mode(std::uint16_t mode) override;
    std::uint32_t get_SegmentSize() const override;
    void put_SegmentSize(std::uint32_t size) override;
    bool get_BigEndian() const override;
    void put_BigEndian(bool bigEndian) override;
    std::uint64_t get_Size() const override;

    // ---- settings ----
    // The date-time format: the calling client's own when the host server
    // keeps one per client, else the database's.
    DTFormat& get_DTFormat() const override;
    FuncFactoryMap* get_FuncFactory() override { return &mFuncFactory; }
    EDateFormat get_DateFormat() const { return get_DTFormat().mDateFormat; }
    void put_DateFormat(EDateFormat f) { get_DTFormat().mDateFormat = f; }
    char16_t get_DateSep() const { return get_DTFormat().mDateSep; }
    void put_DateSep(char16_t c) { get_DTFormat().mDateSep = c; }
    char16_t get_TimeSep() const { return get_DTFormat().mTimeSep; }
    void put_TimeSep(char16_t c) { get_DTFormat().mTimeSep = c; }
    std::uint16_t get_CenturyBound() const { return get_DTFormat().mCenturyBound; }
    void put_CenturyBound(std::uint16_t b) { get_DTFormat().mCenturyBound = b; }
    std::uint32_t get_Century1() const { return get_DTFormat().mCentury1; }
    void put_Century1(std::uint32_t c) { get_DTFormat().mCentury1 = c; }
    std::uint32_t get_Century2() const { return get_DTFormat().mCentury2; }
    void put_Century2(std::uint32_t c) { get_DTFormat().mCentury2 = c; }
    // Whether the files' byte order is not the machine's.
    bool get_NeedSwap() const override;
    // The text rule of the new fields and of the key-value stores. A store
    // keys its index by the rule of its database: the rule is refused while
    // the database has stores, whose order it would change.
    using Localizable_Imp::put_LocaleName;
    void put_LocaleName(char const* name) override;
    void put_CollationAttribute(UColAttribute attr, UColAttributeValue value) override;
    bool get_IsRemote() const { return false; }
    smart_ptr<I_Location> get_RBJournalFolder() const;
    void put_RBJournalFolder(smart_ptr<I_Location> folder);
    bool get_Journaled() const;
    // Flushes first; holds until the database closes. Ignored (with a
    // warning) on a closed database.
    void put_Journaled(bool on);
    // Switching to case-insensitive names first checks that no two names
    // then clash; a refusal changes nothing.
    void put_IdentsCaseSensitive(bool caseSensitive);
    void put_IdentsCaseSensitiveAlgorithm(bool caseSensitive);
    void CheckIdentsAreUnique(bool caseSensitive) const;
    void put_KeyDelimiter(char16_t delimiter);
    bool get_ReindexMTFlag() const { return mReindexMT; }
    void put_ReindexMTFlag(bool on) { mReindexMT = on; }
    bool get_DiagnoseMTFlag() const { return mDiagnoseMT; }
    void put_DiagnoseMTFlag(bool on) { mDiagnoseMT = on; }
    // Monitoring (database_monitoring.cpp, table gSysStatisticTableName): a monitored database has a
    // system statistic table of the expected structure, in which each SQL
    // statement run against it is counted and timed. Switching it on makes
    // the table afresh, off drops it; a foreign table of that name keeps it
    // off (a warning). The answer is remembered from the open and the last
    // switch, and checked against the table while it is true.
    bool get_IsMonitored() const;
    void put_IsMonitored(bool on);
    bool CheckStatisticTable() const;
    void CreateStatisticTable();
    // One run of the statement text, taking `time` (microseconds).
    void put_Statistic(String const& text, std::uint64_t time);
    std::uint16_t get_SchemaVersion() const;
    void put_SchemaVersion(std::uint16_t version);
    // live: changes since the schema store opened; else the stored count.
    std::uint64_t get_SchemaChangesCounter(bool live) const;
    // The indexes of user tables (those of the system tables not counted).
    std::uint32_t get_IndexCount() const;
    // File type codes of the description, data, BLOB and index volume
    // files (0 keeps the default).
    void SetMacTypes(std::uint32_t description, std::uint32_t data, std::uint32_t blobs, std::uint32_t indexes);

    // ---- per-client state ----
    void put_LastInserted_RecID(RecID recID) override;
    RecID get_LastInserted_RecID() const override;
    ChangeLog* get_ChangeLog() override;
    // A departed client: its state goes, and its local temporary tables are
    // dropped (those whose stored names carry its key and, under a host
    // server, its number). The one-argument form is the clients section's.
    void OnClientDestroy(std::uint64_t clientKey, std::uint32_t clientNumber);
    // ---- the transaction (database_transactions.cpp) ----
    // One at a time, the database's. StartTransaction commits what came
    // before, then holds every flush back and opens the transaction's scope
    // of the change log; Commit ends it with a flush (outside a transaction
    // it only flushes); Cancel ends it by undoing that scope in place, or,
    // when the transaction changed the schema, by closing the storage
    // without a commit and opening it again, so that the journal puts back
    // every page changed since the start and every object read from the
    // schema is read anew (hosts look theirs up again). A start is refused
    // (xFeatureError 0xA000, saying why) where nothing could be put back: no
    // journal, or objects that live only in memory and that a reopen would
    // lose; so is a start inside a transaction, a Cancel outside one, and a
    // start, Commit or Cancel inside a statement that changes data (a
    // trigger's body). A Close inside a transaction rolls it back.
    smart_ptr<I_Unknown> StartTransaction();
    void Commit();
    void Cancel();
    bool get_InTransaction() const;
    std::uint32_t get_TransactionCount() const;
    // Read only: every change is refused (xDBError 0x51503) until the
    // transaction ends, a record change before it starts (CheckChangeAllowed)
    // and any other at the first journalled page it would change; outside
    // a transaction the mode is the next one's. Refused once the
    // transaction changed or refused something.
    void put_TransactionReadOnly(bool readOnly);
    bool get_TransactionReadOnly() const;
    // Whether changes are refused now (a read-only transaction runs).
    bool get_ChangesRefused() const;
    void CheckChangeAllowed() const override;
    bool get_SchemaUndoable() const override;
    bool get_Undoing() const override { return mUndoing; }
    void KeepDroppedField(I_FieldEx& field, std::function<void(bool throwOut)> letGo) override;
    bool TakeBackDroppedField(I_FieldEx const& field) override;
    void NoteSchemaUndo(bool undoableBefore, std::function<void()> undo, I_TableEx* madeTable = nullptr) override;
    // Operations that commit on their own are refused (0xA000) inside a
    // transaction.
    void RefuseInTransaction(char const* what) const;
    // How many rollbacks read the database again since it was made: objects
    // prepared against it before the last one are stale.
    std::uint32_t get_ReloadCount() const { return mReloadCount; }
    std::uint64_t get_OldestTransactionTimeStamp() const { return 0; }

    // ---- life ----
    void Create() override;
    void Open() override;
    // The open itself, on the calling thread.
    void Open_imp();
    // Runs a long operation on a thread of its own that works for the
    // calling thread's client, while the caller yields (pYieldFunction);
    // on the calling thread when it holds the serialisation.
    void RunForCaller(std::function<void()> const& operation);
    void Flush() override;
    void Close() override;
    // Closes the storage without the static objects (after a failed open).
    void CloseNonStatic();
    void ThrowOut() override;
    bool CheckRollback() override;
    // Whether a write, a change of length or a sync of one of the
    // database's files (its volumes, the temporary one too, and its
    // journal) failed since they were opened: memory may then hold what the
    // files do not, and the journal what neither does.
    bool get_WriteFailed() const;
    // After such a failure: the database read back from its files through
    // the journal, as the open after a crash reads it (the last commit, in
    // memory and on disk; a transaction under way ends). Nothing when no
    // change failed or the database keeps no journal. When the restore
    // fails as well the database ends closed, its journal kept for the next
    // open. For the outermost call of a thread only (failed_writes.h).
    void RestoreAfterFailedWrite();
    bool get_IsRestored() const override { return mIsRestored; }
    // A report of every problem found with a stream; without one the first
    // problem ends the check. On a thread of its own when the host has a
    // yield function.
    bool Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level) override;
    void CloneDB(smart_ptr<I_Location> location, bool withData) override;
    void CloneDB(smart_ptr<I_Database> target, bool withData) override;
    void Dump(smart_ptr<I_Location> location, std::uint8_t kind, EDumpData data, bool formatted, OS_Type os,
              char const* encoding) override;
    void DumpTable(smart_ptr<I_TableEx> table, smart_ptr<I_Location> location, std::uint8_t kind, EDumpData data,
                   bool formatted, OS_Type os, char const* encoding) override;
    void LoadDump(smart_ptr<I_Location> dump, smart_ptr<I_Location> databaseLocation, std::uint8_t kind,
                  char const* encoding) override;
    void LoadDumpTable(smart_ptr<I_TableEx> table, smart_ptr<I_Location> dump, std::uint8_t kind,
                       char const* encoding) override;
    bool Diagnose(I_Location const& report, EVerboseLevel level);
    bool DiagnoseWithExplain(smart_ptr<I_OStream> stream, EVerboseLevel level, Node_Explain* node);
    bool DiagnoseWithExplain_imp(smart_ptr<I_OStream> stream, EVerboseLevel level, Node_Explain* node);
    bool Diagnose_plain_imp(smart_ptr<I_OStream> stream, EVerboseLevel level, Node_Explain* node);
    // The user tables checked by tasks on the worker threads while this
    // thread holds the serialisation and waits; false at a problem.
    bool Diagnose_MT_imp();
    // The conversion steps the last open ran, in order.
    std::vector<std::string> const& get_UpgradeSteps() const { return mUpgradeSteps; }
    // Called with each step's name before it runs (a test seam).
    void put_UpgradeStepHook(std::function<void(char const*)> hook) { mUpgradeStepHook = std::move(hook); }

    // ---- maintenance ----
    // Rebuilds every index, the system tables' first, then flushes; on a
    // thread of its own when the host has a yield function. A closed
    // database is refused (after the warning).
    void Reindex();
    void Reindex_imp();
    // A table or field whose own key was not supplied cannot be read:
    // refused before anything is thrown out, or (an upgrade, which comes
    // before any table key can be given) its indexes are left as they are.
    void Reindex_plain_imp(bool refuseWithoutKeys);
    // Flushes, then tidies every table's files and moves the volumes'
    // segments into their free places, cutting the files' free ends.
    void Compact();
    void Defragment();
    // Nothing repairs a database: refused, so no one takes it as repaired.
    void Repair();
    void DestroyApplicationDomain() override;

    // ---- tables ----
    std::uint32_t get_TableCount() const override;
    smart_ptr<I_TableEx> get_TableEx(std::uint32_t position) const override;
    std::uint32_t get_ListedTableCount() const override;
    smart_ptr<I_TableEx> get_TableExIfRead(std::uint32_t position) const override;
    // Whether an open reads stored tables at their first use (the
    // default) or whole, as tests compare.
    void put_DefersTableReads(bool defers) { mDefersTableReadsAllowed = defers; }
    // The IDs of the tables that wait for their first use.
    std::vector<std::uint32_t> get_DeferredTableIDs() const;
    // How many listed tables have no storage or record buffer yet.
    std::uint32_t get_TablesWithPartsWaiting() const;
    smart_ptr<I_TableEx> get_Table(String const& name) const override;
    smart_ptr<I_TableEx> GetTableByID(std::int32_t id) const override;
    smart_ptr<I_TableEx> CreateTable(String const& name, std::uint32_t kind, EStorageType storage,
                                     std::uint32_t layout) override;
    void DropTable(smart_ptr<I_TableEx> table) override;
    void CheckTableDroppable(I_TableEx& table) const override;
    smart_ptr<I_TableEx> CreateTableInstance(String const& name, std::uint32_t kind, EStorageType storage,
                                             std::uint32_t layout) override;
    // An empty table object that the schema reader fills.
    smart_ptr<I_TableEx> CreateTableInstance();
    void AddNameToHashOf(I_TableEx* table) override;
    void ChangeNameHashOf(I_TableEx* table, String const& newName) override;
    std::int32_t GetNextTableID(bool temporary) override;
    std::int32_t PeekNextTableID(bool temporary) const;
    std::uint32_t get_SysTableCount() const { return static_cast<std::uint32_t>(mSysTables.size()); }
    smart_ptr<I_TableEx> get_SysTable(std::uint32_t position) const;

    // ---- links ----
    std::uint32_t get_LinkCount() const override;
    smart_ptr<I_Link> get_Link(std::uint32_t position) const override;
    smart_ptr<I_Link> get_Link(String const& name) const override;
    smart_ptr<I_Link> GetLinkByID(std::int32_t id) const override;
    smart_ptr<I_Link> CreateLink(String const& name, ELinkKind kind, smart_ptr<I_PropertyContainer const> properties,
                                 bool temporary, bool flag) override;
    // Makes and registers a link: no check, no files, no schema item. Note
    // the order of the flags, the reverse of CreateLink's.
    smart_ptr<I_Link> CreateLinkInstance(String const& name, std::uint32_t kind,
                                         smart_ptr<I_PropertyContainer const> properties, bool flag,
                                         bool temporary) override;
    void DropLink(smart_ptr<I_Link> link) override;
    void AddLink(smart_ptr<I_Link> link) override;
    void RemoveLink(I_Link* link) override;
    bool ChangeNameHashOf(I_Link* link, String const& newName) override;
    std::int32_t GetNextLinkID(bool temporary) override;
    String get_DatabaseName() const override { return get_Name(); }
    GoneMark get_WhyObjectsGo() const override;
    bool get_UsedBefore() const override { return mUsedBefore; }

    // ---- indexes ----
    // The database knows the indexes of its tables' fields and their
    // compound indexes by name while they are open.
    std::uint32_t GetNextIndexID(bool temporary) override;
    void OnCreateIndex(I_Index* index) override;
    void OnDropIndex(I_Index* index) override;
    void OnDeferIndex(String const& name, I_FldStorage* storage) override;
    void OnForgetDeferredIndex(String const& name, I_FldStorage* storage) override;
    smart_ptr<I_Index> get_Index(String const& name) const override;

    // ---- key-value stores ----
    std::uint32_t get_KeyValueCount() const override;
    smart_ptr<I_KeyValue> get_KeyValue(std::uint32_t position) const override;
    smart_ptr<I_KeyValue> get_KeyValue(String const& name) const override;
    smart_ptr<I_KeyValue> GetKeyValueByID(std::int32_t id) const override;
    smart_ptr<I_KeyValue> CreateKeyValue(String const& name, std::uint64_t flags) override;
    smart_ptr<I_KeyValue> CreateKeyValueWithKey(String const& name, smart_ptr<KeyStructure> structure,
                                                std::uint64_t flags) override;
    smart_ptr<I_KeyValue> CreateKeyValueWithKey(String const& name, String const& structure,
                                                std::uint64_t flags) override;
    void DropKeyValue(smart_ptr<I_KeyValue> store) override;
    // Registers a store made elsewhere (the schema reader); once only.
    void AddKeyValue(smart_ptr<I_KeyValue> store);
    void RemoveKeyValue(I_KeyValue* store);
    std::int32_t GetNextKeyValueID(bool temporary) { return temporary ? mNextTmpKeyValueID-- : mNextKeyValueID++; }
    char16_t get_KeyDelimiter() const override { return mKeyDelimiter; }

    // ---- views ----
    std::uint32_t get_ViewCount() const override;
    smart_ptr<I_View> get_View(std::uint32_t position) const override;
    smart_ptr<I_View> get_View(String const& name) const override;
    smart_ptr<I_View> GetViewByID(std::int32_t id) const override;
    smart_ptr<I_View> CreateView(String const& name, String const& text, I_Node* columns, I_Node* query,
                                 bool temporary) override;
    void DropView(smart_ptr<I_View> view) override;
    // Registers a view made elsewhere (the schema reader); once only.
    void AddView(smart_ptr<I_View> view);
    bool ChangeNameHashOf(I_View* view, String const& newName) override;

    // ---- triggers ----
    std::uint32_t get_TriggerCount() const override;
    smart_ptr<I_Trigger> get_Trigger(std::uint32_t position) const override;
    smart_ptr<I_Trigger> get_Trigger(String const& name) const override;
    smart_ptr<I_Trigger> GetTriggerByID(std::int32_t id) const override;
    smart_ptr<I_Trigger> CreateTrigger(String const& name, String const& text, bool enabled,
                                       ETriggerActionTime time, std::uint16_t events) override;
    smart_ptr<I_Trigger> CreateTrigger(String const& name, smart_ptr<I_TableEx> table, bool forEachRow,
                                       String const& text, bool enabled, ETriggerActionTime time,
                                       std::uint16_t events) override;
    smart_ptr<I_Trigger> CreateTrigger(String const& name, smart_ptr<I_View> view, bool forEachRow,
                                       String const& text, bool enabled, ETriggerActionTime time,
                                       std::uint16_t events) override;
    void DropTrigger(smart_ptr<I_Trigger> trigger) override;
    // Attaches a made trigger to its object and, on an open database,
    // registers it and writes it into the schema.
    void RegisterTrigger(smart_ptr<I_Trigger> trigger, I_TableEx* table, I_View* view);
    // Registers a trigger made elsewhere (the schema reader); once only.
    void AddTrigger(smart_ptr<I_Trigger> trigger);
    void put_CurrentSession_TriggersEnabled(bool enabled) override;
    void CheckDbTrigger(I_Trigger* trigger) override;
    void RegisterDbTrigger(I_Trigger* trigger) override;
    void UnRegisterDbTrigger(I_Trigger* trigger) override;
    void OnClientLogOn() override;
    void OnClientLogOff() override;
    // The database trigger slots, in this order.
    enum : std::uint32_t { kSlotStartUp = 0, kSlotLogOn = 1, kSlotShutdown = 2, kSlotLogOff = 3 };
    I_Trigger* get_DbTrigger(std::uint32_t slot) const;

    // ---- types (the built-in ones first) ----
    std::uint32_t get_TypeCount() const override;
    smart_ptr<I_Type> get_Type(std::uint32_t position) const override;
    smart_ptr<I_Type> get_Type(String const& name) const override;
    smart_ptr<I_Type> GetTypeByID(std::int32_t id) const override;
    smart_ptr<I_Type> CreateType(String const& name, TYPE_CATEGORY category) override;
    void DropType(smart_ptr<I_Type> type) override;
    void AddType(smart_ptr<I_Type> type);
    bool ChangeNameHashOf(I_Type* type, String const& newName) override;
    std::uint32_t getSysTypesCount() const { return mSystemTypeCount; }
    std::int32_t GetNextTypeID() { return mNextTypeID++; }

    // ---- sequences ----
    std::uint32_t get_SequenceCount() const override;
    smart_ptr<I_Sequence> get_Sequence(std::uint32_t position) const override;
    smart_ptr<I_Sequence> get_Sequence(String const& name) const override;
    smart_ptr<I_Sequence> GetSequenceByID(std::int32_t id) const override;
    smart_ptr<I_Sequence> CreateSequence(String const& name, bool autoDropped, bool temporary, long long minimum,
                                         long long maximum, long long increment, bool cycled,
                                         long long start) override;
    void DropSequence(smart_ptr<I_Sequence> sequence) override;
    void AddSequence(smart_ptr<I_Sequence> sequence);
    bool ChangeNameHashOf(I_Sequence* sequence, String const& newName) override;
    // Persistent IDs count up from 1, temporary ones down from -1.
    std::int32_t GetNextSequenceID(bool temporary) { return temporary ? mNextTmpSequenceID-- : mNextSequenceID++; }

    // ---- stored procedures ----
    std::uint32_t get_StoredProcedureCount() const override;
    smart_ptr<I_StoredProcedure> get_StoredProcedure(std::uint32_t position) const override;
    smart_ptr<I_StoredProcedure> get_StoredProcedure(String const& name) const override;
    smart_ptr<I_StoredProcedure> GetStoredProcedureByID(std::int32_t id) const override;
    smart_ptr<I_StoredProcedure> CreateStoredProcedure(String const& name, String const& text,
                                                       smart_ptr<I_Node> body) override;
    void DropStoredProcedure(smart_ptr<I_StoredProcedure> procedure) override;
    void AddStoredProcedure(smart_ptr<I_StoredProcedure> procedure);
    bool ChangeNameHashOf(I_StoredProcedure* procedure, String const& newName) override;
    std::int32_t GetNextStoredProcedureID() { return mNextStoredProcedureID++; }

    // ---- index styles (a temporary one is its user's, never listed) ----
    smart_ptr<I_IndexStyle> CreateIndexStyle(String const& name, bool temporary) override;
    void DropIndexStyle(smart_ptr<I_IndexStyle> style) override;
    std::uint32_t get_IndexStyleCount() const override;
    smart_ptr<I_IndexStyle> get_IndexStyle_ByIndex(std::uint32_t position) const override;
    smart_ptr<I_IndexStyle> get_IndexStyle(std::uint32_t id) const override;
    smart_ptr<I_IndexStyle> get_IndexStyle(String const& name) const override;
    // 0 for a temporary style.
    std::uint32_t GetNextIndStyleID(bool temporary) { return temporary ? 0 : mNextIndStyleID++; }

    // ---- clients ----
    // What the database keeps for the client goes: its last RecID, its
    // local temporary tables, its tables' and sequences' per-client state.
    void OnClientDestroy(std::uintptr_t clientKey) override;

    // ---- I_DatabaseEx ----
    Cache* get_Cache() const override;
    Cache* get_FilesTableCache() const override;
    Cache* get_SegmentMapCache() const override;
    Cache* get_TmpVolumeCache() const override;
    bool get_IdentsCaseSensitive() const override { return mIdentsCaseSensitive; }
    I_DatabaseStorage* get_Storage() const override { return mStorage.get(); }
    DatabaseSerial* get_Mutex() const override { return &mMutex; }
    LockManager* get_LockManager() const override { return mLockManager.get(); }

    // ---- I_SchemaStorable: the root of the schema ----
    I_Schema* get_Schema() const override { return mSchema.get(); }
    void put_Schema(I_Schema*) override {}
    std::uint32_t get_SchemaObjectID() const override { return mSchemaObjectID; }
    void put_SchemaObjectID(std::uint32_t id) override { mSchemaObjectID = id; }
    I_SchemaStorable* get_ParentObject() const override { return nullptr; }
    void put_ParentObject(I_SchemaStorable*) override {}
    bool get_IsStatic() const override { return mIsStatic; }
    void put_IsStatic(bool isStatic) override { mIsStatic = isStatic; }
    bool get_DbOpening() const override { return mDbOpening; }
    void put_DbOpening(bool opening) override { mDbOpening = opening; }
    SysItemKind get_Object_Kind() const override { return kSysItem_Database; }
    bool get_ReadsItemsInPart() const override { return DefersStoredTables(); }
    I_PropertyContainer* get_CustomProperties() const override { return mCustomProperties.get(); }
    void WriteProperties() override;
    void WriteElements() override;
    void ReadProperties() override;
    void ReadElements() override;
    void LinkStoredBaseTypes();
    // Prepares the stored procedures read (PrepareStoredProcedures).
    void FinishReadFromSchema() override;
    // Registers the stored SQL functions' names and prepares every stored
    // procedure through the SQL layer's hook (nothing without it): after
    // the schema is read, and after a dump made procedures without running
    // their CREATE statements.
    void PrepareStoredProcedures();
    smart_ptr<I_SchemaStorable> CreateElementInstance(SysItemKind kind, std::uint32_t id) override;
    void ForgetFailedChild(I_SchemaStorable* child) override;

    // ---- encryption of the data (the key of the database's tables) ----
    // On a closed database the pair is made and checked as the database
    // opens; on an open one the key is checked at once.
    void UseEncryptionKey(smart_ptr<EncryptionKey> const& key) override;
    SysItemKind ItemKindFromCode(std::uint32_t code) const;

    // ---- encryption of the structure (the schema in the system tables) ----
    bool get_IsStructureEncrypted() const override { return mStructEncryptor && mStructDecryptor; }
    smart_ptr<I_Encryptor> get_StructureEncryptor() const override { return mStructEncryptor; }
    smart_ptr<I_Encryptor> get_StructureDecryptor() const override { return mStructDecryptor; }
    // The key of an encrypted structure, given before the open checks it.
    void UseStructureEncryptionKey(smart_ptr<EncryptionKey> const& key) override;
    void EncryptStructure(smart_ptr<EncryptionKey> const& key) override;
    void DecryptStructure(smart_ptr<EncryptionKey> const& key) override;
    // The old key must be the one in use; the header keeps the new check
    // text; refusals change nothing.
    void ChangeStructureEncryptionKey(smart_ptr<EncryptionKey> const& oldKey,
                                      smart_ptr<EncryptionKey> const& newKey) override;
    void VerifyStructureEncryptionKey(smart_ptr<EncryptionKey> const& key) const override;
    void EncryptStructureEx(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) override;

    String const& get_ID() const { return mID; }
    Db_Statistics& get_Statistics() { return *mStatistics; }
    // Counts one operation in the database's statistics.
    void Count(std::uint32_t counter);
    smart_ptr<RollbackJournal> Get_RB_Journal() const { return mJournal; }
    DbStorage& get_DbStorage() const { return *mStorage; }

protected:
    // Before a rollback reads the database again: whoever kept objects of
    // it (an SQL database's cursors, statements and plans) lets them go.
    virtual void BeforeReload() {}
    // After a rollback in place undid schema changes: what was prepared
    // against the schema (an SQL database's plans) is prepared anew.
    virtual void AfterSchemaUndo() {}
    // A rollback in place lets go of a table the transaction made, a COMMIT
    // throws out the files of a column a cursor over its table shares:
    // whoever keeps cursors over the table lets them go, saying why.
    virtual void LetGoOfCursorsOver(I_TableEx const&, String const& /*why*/) {}
    // The user tables (system tables belong to the structure).
    std::vector<Encryptable_Imp*> EncryptableChildren_() const override;
    void CheckEncryptionChangeAllowed_() const override;
    void WriteEncryptionSchemaEntries() override;
    void OnDataRewritten_() override { mStorage->ClearFreeSegments(); }
    // The tables, then the stores of the database and of its links.
    void ApplyEncryptionAttributes() override;
    void PropagateEncryptionAttributes() override;
    void PutPairToKeyValues_(bool rewrite);

private:
    // The stored encryption mark against the key in use, at open.
    void ProcessEncryptedProperty();
    // The header's structure mark against the structure key in use.
    void CheckStructureKeyAtOpen();
    // The pair of the two system tables: kept, or applied to their data.
    void PutSysTablesPair_(smart_ptr<I_Encryptor> const& encryptor, smart_ptr<I_Encryptor> const& decryptor,
                           bool rewrite);
    void DoStructureEncrypt(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor);
    void DoStructureDecrypt();
    void RecordStructureEncryption();
    void InitInstance();
    // What an open that failed part-way read (the file's objects, IDs and
    // settings) goes before a Create; the objects declared before it stay,
    // as on an object never opened. Refused (0xA000) when the open found a
    // declared object in the files: it holds their items.
    void ForgetFailedOpen();
    // The name maps of tables and links anew from the objects listed.
    void KnowKeptObjectsByName_();
    void ResetCounters();
    void CreateInternalTypes();
    void CreateStaticObjectsFiles();
    void AddSysAndStaticObjectsIntoHashMaps();
    // Logs each file of the volumes that no object of the schema read owns
    // (the schema lost items).
    void WarnOfUnownedFiles() const;
    // The schema against the volumes' files and the system tables' items
    // against each other; writes a line per problem to the report.
    bool DiagnoseSchema_(smart_ptr<I_OStream> const& stream);
    // The checks after the storage's: system tables, schema, tables, links
    // and stores, given whether the storage passed.
    bool DiagnoseDatabaseObjects_(smart_ptr<I_OStream> const& stream, EVerboseLevel level, Node_Explain* child,
                                  bool sound);
    void OpenSchema();
    void CheckFileFormatAndReadSchema();
    // Stored tables whose elements wait for their first use
    // (database_deferred_tables.cpp).
    void MarkDeferredTable(I_TableEx* table);
    // Whether the schema's read leaves stored tables for their first use.
    bool DefersStoredTables() const;
    void CountDeferredTables();
    bool get_IsDeferred(I_TableEx const* table) const;
    smart_ptr<I_TableEx> ReadIfDeferred(smart_ptr<I_TableEx> table) const;
    void ReadAllDeferredTables() const;
    // Format upgrades of older files; each step answers true.
    bool ConvertFormat_20_23(bool readSchema);
    bool ConvertFormat_23_24(bool readSchema);
    bool ConvertFormat_24_25(bool readSchema);
    bool ConvertFormat_25_26(bool readSchema);
    bool ConvertFormat_24_25_forVarBinary(bool readSchema);
    void ConvertStructureTexts_24_25();
    // The field of the schema's long texts, under the structure's pair.
    I_FieldEx* StructureTexts_() const;
    void ConvertTypes_27_28(RecID descriptionRecID);
    void ConvertTypeDescription();
    void CheckUpgradeIsPossible(std::uint16_t version);
    void UpgradeStep(char const* name);
    void KeepFilesForUpgrade();
    void DropFilesKeptForUpgrade();
    void PutBackFilesKeptForUpgrade();
    void AssignIDIfMissing();
    void AttachJournalOwner();
    void CloseJournal();
    // Close without its triggers: the schema, the storage, the journal.
    void CloseFiles_();
    void CloseFilesOnce_();
    // Runs `go` with the one reason every object it lets go takes, made
    // once for all of them (an outer call's, when one runs).
    template <class Go>
    void WithOneGoneReason_(Go&& go);
    // The close after a failed write (failed_writes.cpp): nothing more
    // reaches the files, whose last commit the journal keeps for the next
    // open; the objects go as far as they can close without the files.
    void AbandonFiles_();
    // What a closed storage leaves known of the schema's objects goes.
    void ForgetObjectsOfClosedStorage_();
    // Why no transaction can start now; empty when one can.
    String WhyNoTransaction_() const;
    void EndTransaction_();
    // The rollback: the storage closed without a commit (abandoned after a
    // failed write), then opened again.
    void ReloadFromJournal_(bool abandonFiles = false);
    // The rollback: in place from the change log, or by ReloadFromJournal_.
    void UndoTransaction_();
    // COMMIT and ROLLBACK inside a statement that changes data are refused
    // (xFeatureError 0xA000).
    void RefuseInsideAStatement_(char const* what) const;
    // Whether the running transaction changed the schema.
    bool TransactionChangedSchema_() const;
    // A number that grows with every change of the schema, in memory or in
    // its records: equal at two points, nothing of the schema changed.
    std::uint64_t SchemaFingerprint_() const;
    bool SchemaUndoable_() const;
    // A table the transaction made is dropped inside it: the drop needs no
    // undo of its own (DropTable asks before, tells after).
    bool DropOfTableMadeInTransaction_(I_TableEx const& table) const;
    void DroppedTableMadeInTransaction_(I_TableEx const& table);
    // The tables the running transaction made learn they are gone.
    void MarkTablesMadeInTransaction_();
    // An old table the transaction drops keeps its files, its parts and
    // its object until the COMMIT throws them out, so that a ROLLBACK puts
    // the same table back in place (database_dropped_tables.cpp).
    struct DroppedTable {
        smart_ptr<I_TableEx> table;
        String name;  // the table answers none while dropped
        std::size_t at = 0;  // its place in mTables
        std::uint32_t schemaID = 0;
        // Its indexes, out of the database's names while it is dropped.
        std::vector<std::pair<smart_ptr<I_Index>, String>> indexes;
        // Its links, out of the database and the other tables, with their
        // schema items; the table keeps them in its own list.
        std::vector<std::pair<smart_ptr<I_Link>, std::uint32_t>> links;
    };
    // The foreign keys of other tables into it, each noted once for the
    // drop that makes it again.
    using KeysIntoTable = std::vector<std::pair<smart_ptr<I_Link>, DroppedForeignKey>>;
    bool KeepsFilesOfDrop_(I_TableEx& table, KeysIntoTable* keys) const;
    void DropKeepingFiles_(smart_ptr<I_TableEx> const& table, bool undoable, KeysIntoTable const& keys);
    void RestoreDroppedTable_(DroppedTable const& dropped);
    // The COMMIT throws out the files of the tables the transaction dropped.
    void ThrowOutTablesDroppedInTransaction_();
    // A reload or a close lets go of them: their files stay as they were.
    void LetGoOfTablesDroppedInTransaction_();
    // The same for the columns of old tables it dropped (KeepDroppedField).
    void ThrowOutFieldsDroppedInTransaction_();
    void LetGoOfFieldsDroppedInTransaction_();
    // What a drop throws out of a table: its links, stores and compound
    // indexes, then its own files.
    void ThrowOutTableParts_(I_TableEx& table);
    static void ThrowOutTableStorage_(I_TableStorage* storage);
    // Nothing changed since the last rollback in place.
    bool UnchangedSinceRollback_() const;
    // The running transaction changed something (or tried to).
    bool TransactionChangedSomething_() const;
    // Runs `close` of the storage; when it fails, the journal is detached
    // all the same (a journal kept after a failed open is still attached).
    void CloseStorageBeforeJournal(std::function<void()> const& close);
    // The recovering open (database_recovery.cpp): before the schema is
    // read, the journal's restore and the remaking of the index volume;
    // after it, the rebuild of the indexes and its commit.
    struct RecoveryAtOpen {
        bool rebuildIndexes = false;
        bool indexesRemade = false;
    };
    RecoveryAtOpen RecoverVolumesAtOpen();
    // Every indexed field of every table opens its files and has its index.
    void BuildEveryIndexNow_();
    void FinishRecoveryAtOpen(RecoveryAtOpen const& recovery);
    // The ID counters from the objects read: one more than the largest in use.
    std::int32_t get_MaxTableID() const;
    std::int32_t get_MaxLinkID() const;
    void Check_AllTables_Presented_In_Schema(std::uint32_t count) const;
    void Check_AllLinks_Presented_In_Schema(std::uint32_t count) const;
    smart_ptr<I_Link> CreateLinkInstance_FromSchema(std::uint32_t id, String const& name);
    smart_ptr<I_KeyValue> CreateKeyValue_(String const& name, smart_ptr<KeyStructure> structure, std::uint64_t flags);
    std::int32_t get_MaxKeyValueID() const;
    // Forgets every store: they live until the database closes.
    void ForgetKeyValues();
    // The objects made for stored items of the schema objects above tables.
    smart_ptr<I_SchemaStorable> CreateTypeInstance_FromSchema(std::uint32_t id);
    smart_ptr<I_SchemaStorable> CreateSequenceInstance_FromSchema(std::uint32_t id);
    smart_ptr<I_SchemaStorable> CreateStoredProcedureInstance_FromSchema(std::uint32_t id);
    smart_ptr<I_SchemaStorable> CreateIndexStyleInstance_FromSchema(std::uint32_t id);
    bool ForgetFailedSchemaObject(I_SchemaStorable* child);
    // The ID counters after a read: one more than the largest in use.
    void ResetSchemaObjectCounters();
    // Writes the persistent ones as children of the database's item.
    void WriteSchemaObjects();
    // Has every sequence write the next value it moved to since its last
    // write (Flush, Close).
    void StoreSequenceValues();
    // Empties the four registries (Close).
    void ForgetSchemaObjects();
    bool IsReadOnlyOpen() const { return get_IsOpen() && get_IsReadOnly(); }
    // A database closed after use takes no new definitions and drops none
    // (xOSFileError 0x59505): they would not reach its files, and the next
    // open would not find them there. A database object not opened yet is
    // given its static objects.
    void CheckCanDefine() const;
    // The links (the static ones too when asked) leave the registry and
    // learn that the database closed.
    void LetLinksGo(bool staticToo);
    smart_ptr<I_Trigger> CreateTrigger_(String const& name, I_TableEx* table, I_View* view, bool forEachRow,
                                        String const& text, bool enabled, ETriggerActionTime time,
                                        std::uint16_t events);
    void RegisterDbTrigger_(I_Trigger* trigger, bool doRegister);
    // Runs the database trigger of the slot, when there is one.
    void RunDbTrigger(std::uint32_t slot);
    // The same at open, where a failure is logged rather than thrown.
    void RunOpeningTrigger(std::uint32_t slot);
    // Views and triggers live until the database closes, as stores do.
    void ForgetViews();
    void ForgetTriggers();
    void RemoveView(I_View* view);
    void RemoveTrigger(I_Trigger* trigger);
    // A ROLLBACK in place puts back a view, procedure or trigger the
    // transaction dropped: the same object, under its item (whose records
    // the record undo put back), attached as it was. Each throws when the
    // name went to another object meanwhile: the rollback then reads the
    // database anew.
    void RestoreDroppedView_(smart_ptr<I_View> const& view, std::uint32_t schemaID);
    void RestoreDroppedProcedure_(smart_ptr<I_StoredProcedure> const& procedure, std::uint32_t schemaID);
    struct DroppedTrigger {
        smart_ptr<I_Trigger> trigger;
        std::uint32_t schemaID = 0;
        std::uint32_t attachedTo = 0;  // kTriggering_*
        smart_ptr<I_TableEx> table;
        smart_ptr<I_View> view;
    };
    void RestoreDroppedTrigger_(DroppedTrigger const& dropped);
    smart_ptr<I_SchemaStorable> CreateViewInstance_FromSchema(std::uint32_t id);
    smart_ptr<I_SchemaStorable> CreateTriggerInstance_FromSchema(std::uint32_t id);
    bool NamesEqual(String const& a, String const& b) const;
    // A table of this database still in use (xTableError 0x70503 for one
    // dropped or of another database; the closed or dropped table's own
    // error before that).
    void CheckOwnTable(I_TableEx& table) const;
    // Every table and field the properties of a new link name is one of this
    // database's, in use.
    void CheckLinkObjects(I_PropertyContainer const& properties) const;
    // Writes a database setting to the schema when it is open and not being
    // read; refuses on a read-only schema store.
    bool SettingGoesToSchema() const;
    void DropLocalTmpTables(std::uint64_t clientKey, std::uint32_t const* clientNumber);

    mutable DatabaseSerial mMutex;
    // Made with the database, under its serialisation.
    std::unique_ptr<LockManager> mLockManager;
    std::unique_ptr<ChangeLog> mChangeLog;
    smart_ptr<I_Encryptor> mStructEncryptor;
    smart_ptr<I_Encryptor> mStructDecryptor;
    smart_ptr<DbStorage> mStorage;
    smart_ptr<I_Schema> mSchema;
    std::unique_ptr<VolumeJournalOwner> mJournalOwner;
    smart_ptr<RollbackJournal> mJournal;
    String mID;

    // Next-ID counters; the temporary ones count down from -1.
    std::int32_t mNextTableID = 1;
    std::int32_t mNextTmpTableID = -1;
    std::int32_t mNextLinkID = 1;
    std::int32_t mNextTmpLinkID = -1;
    std::int32_t mNextTypeID = 1;
    std::uint32_t mNextIndexID = 1;
    std::int32_t mNextTmpIndexID = -1;

    // The open indexes: by name (letter case ignored), and the references
    // that keep them while they are known, with the name they came under.
    struct KnownIndex {
        smart_ptr<I_Unknown> ref;
        String name;
    };
    HashMap mIndexNames;
    // Fields' indexes not made yet, by name (the field storage).
    HashMap mDeferredIndexNames;
    std::unordered_map<I_Index const*, KnownIndex> mIndexes;
    // The index joins the known ones under the name (once), or leaves them:
    // false when it was not known. The caller holds the lock where it needs one.
    void KnowIndex_(I_Index* index, String const& name);
    bool ForgetIndex_(I_Index* index, String* name = nullptr);
    std::int32_t mNextSequenceID = 1;
    std::int32_t mNextTmpSequenceID = -1;
    std::int32_t mNextStoredProcedureID = 1;
    std::uint32_t mNextIndStyleID = 1;

    std::int32_t mNextKeyValueID = 1;
    std::int32_t mNextTmpKeyValueID = -1;

    std::vector<smart_ptr<I_TableEx>> mSysTables;
    std::vector<smart_ptr<I_TableEx>> mTables;
    HashMap mTableNames;  // system tables and tables
    std::vector<smart_ptr<I_Link>> mLinks;
    HashMap mLinkNames;
    ObjectRegistry<I_Type, TypeNameOf> mTypes{
        {"Get Type", "No type with index ", "No type with name ", "Get Type", "No type with ID "}};
    ObjectRegistry<I_KeyValue> mKeyValues{{"Get KeyValue", "No KeyValue at ", "No KeyValue with name ",
                                           "GetKeyValueByID()", "No KeyValue with ID "}};  // never case-sensitive
    ObjectRegistry<I_View> mViews{
        {"Get View", "No view with index ", "No view with name ", "Get View", "No view with ID "}};
    std::int32_t mNextViewID = 1;
    ObjectRegistry<I_Trigger> mTriggers{
        {"Get Trigger", "No trigger with index ", "No trigger with name ", "Get Trigger", "No trigger with ID "}};
    std::int32_t mNextTriggerID = 1;
    // Triggers of the list, held without references.
    std::array<I_Trigger*, 4> mDbTriggers{};
    std::uint32_t mSystemTypeCount = 0;
    ObjectRegistry<I_Sequence> mSequences{
        {"Get Sequence", "No Sequence with index ", "No Sequence with name ", "Get Sequence", "No Sequence with ID "}};
    ObjectRegistry<I_StoredProcedure> mStoredProcedures{
        {"Get SP", "No SP with index ", "No SP with name ", "Get SP", "No SP with ID "}};
    std::vector<smart_ptr<I_IndexStyle>> mIndexStyles;
    std::uint32_t mInternalTmpTableCount = 0;

    std::unique_ptr<Db_Statistics, DbStatisticsDeleter> mStatistics;
    EStorageType mStorageType;
    bool mOwnCaches;
    bool mIdentsCaseSensitive = false;
    char16_t mKeyDelimiter = u'.';
    bool mIsRestored = false;
    // While on (during the schema's read at open), stored tables are read
    // by their own properties; the count says how many still wait.
    bool mDeferTableReads = false;
    bool mDefersTableReadsAllowed = true;
    // Read outside the lock by get_IsDeferred.
    mutable std::atomic<std::uint32_t> mDeferredTables{0};
    // The last open found a damaged journal and restored nothing: the files
    // may hold part of an unfinished flush, and the diagnose says so.
    bool mJournalDamaged = false;
    bool mUsedBefore = false;
    // An open failed once it had begun to read the files.
    bool mOpenFailed = false;
    // Set from the failure of a recovering open to the next Open or Create:
    // nothing is committed, and what says a recovery is needed (the journal,
    // its index mark) stays on disk for the next open, which recovers the
    // same way.
    bool mKeepRecoveryState = false;
    // The open under way recovers from what the last session left (or has
    // not read the journal yet).
    bool mRecovering = false;
    bool mReindexMT = true;
    bool mIsMonitored = false;
    bool mDiagnoseMT = true;
    // The transaction: flushes are held back while it runs.
    bool mInTransaction = false;
    bool mTransactionReadOnly = false;
    bool mNextTransactionReadOnly = false;
    // A change was refused inside the read-only transaction.
    mutable bool mRefusedInTransaction = false;
    // The schema's change count when the transaction started.
    std::uint64_t mSchemaChangesAtStart = 0;
    // The schema's fingerprint after the last schema change of the
    // transaction that told its undo in place: equal to the fingerprint
    // now, every schema change of the transaction can be undone in place.
    std::uint64_t mSchemaUndoneTo = 0;
    // The tables the transaction made, by changes that told their undo.
    std::vector<I_TableEx*> mTablesMadeInTransaction;
    // The old tables it dropped, whose files wait for its COMMIT.
    std::vector<smart_ptr<I_TableEx>> mTablesDroppedInTransaction;
    // The columns of old tables it dropped, with how to let go of each.
    struct DroppedField {
        smart_ptr<I_FieldEx> field;
        std::function<void(bool throwOut)> letGo;
    };
    std::vector<DroppedField> mFieldsDroppedInTransaction;
    // An undo of the change log runs (a statement's or the transaction's).
    bool mUndoing = false;
    // Whether the journal held saved pages when the transaction started;
    // the page changes counted when the last rollback in place ended
    // (noted: no commit since).
    bool mJournalHeldAtStart = false;
    std::uint64_t mPageChangesAtRollback = 0;
    bool mNotedRollback = false;
    // The open under way is a rollback's: no triggers, no report of a
    // recovery.
    bool mCancelling = false;
    // A ROLLBACK reads the files anew: the objects let go meanwhile say so.
    bool mReloading = false;
    // While the objects go at a close: the one reason they all take, made
    // once (null otherwise).
    GoneMark const* mTablesGoFor = nullptr;
    std::uint32_t mReloadCount = 0;
    mutable DTFormat mDTFormat = GetCurrentDateTimeFormat();
    // The SQL functions defined in the database (CREATE FUNCTION).
    FuncFactoryMap mFuncFactory;
    smart_ptr<I_Location> mRBJournalFolder;
    std::vector<std::string> mUpgradeSteps;
    std::function<void(char const*)> mUpgradeStepHook;
    // Copies of the volume files taken before an upgrade: (file, copy).
    std::vector<std::pair<std::string, std::string>> mKeptForUpgrade;

    // Last inserted RecIDs by client key; key 0 (no client) reads what any
    // client recorded last.
    mutable std::mutex mClientsMutex;
    std::unordered_map<std::uint64_t, std::uint32_t> mLastInserted;
    std::uint32_t mLastInsertedAny = 0;

    // The schema-storable side.
    smart_ptr<PropertyContainer> mCustomProperties{new PropertyContainer};
    std::uint32_t mSchemaObjectID = 0;
    bool mIsStatic = true;
    bool mDbOpening = false;
};

// The kernel's database behind a face, null for none or another kind.
inline Database_imp* ImpOf(I_DatabaseEx* db) { return db ? db->get_Imp() : nullptr; }

// The database object: Database_imp with its reference count.
class Database final : public Database_imp {
    ORX_IMPLEMENT_REFCOUNT_IN_TURN
public:
    using Database_imp::Database_imp;
};

}  // namespace orx
