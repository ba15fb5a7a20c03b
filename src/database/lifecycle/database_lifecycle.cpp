// Database_imp: construction, Create, Open (on a thread of its own when the
// host has a yield function), Flush, Close and ThrowOut, with the rollback
// journal that guards every flush.
#include <algorithm>
#include <exception>

#include "database/database_imp.h"
#include "database/lifecycle/failed_writes.h"
#include "kernel/process/notification_center.h"
#include "database/lifecycle/files_kept_aside.h"
#include "database/schema/schema_file_owners.h"
#include "database/schema_object_hooks.h"
#include "database/schema/schema_on_sys_tables.h"
#include "indexes/building/pending_key_adds.h"
#include "kernel/process/client_context.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/gone_mark.h"
#include "fields/i_field_ex.h"
#include "kernel/logs/logs.h"
#include "storage/tables/i_table_storage.h"
#include "storage/journal/db_storage_journal.h"
#include "storage/journal/rollback_journal_ops.h"
#include "storage/volume/caches.h"
#include "storage/volume/file_iterator_cached.h"
#include "tables/i_table_ex.h"
#include "tasks/threaded_db_operation.h"
#include "tables/changes/change_log.h"
#include "values/uuid.h"
#include "zshared/system/database_manager.h"
#include "zshared/system/kernel_mode.h"

namespace orx {

namespace {

void PutBackFilesLeftAside(smart_ptr<I_Location> const& location) {
    auto* disk = location ? static_cast<I_Disk_Location*>(location->QueryInterface(I_Disk_Location::kIID)) : nullptr;
    if (!disk) return;
    std::string const path = disk->get_Path().toUtf8();
    if (!path.empty() && FilesKeptAside::RestoreLeftBehind(path))
        LogWarning("A change cut short was undone: the files kept beside ", String::fromUtf8(path) << " are back",
                   true);
}

}  // namespace

// A time-based UUID as text: the identity of a new database.
String NewUUIDText() {
    UUID id;
    return id.get_String();
}

namespace {

// The built-in categories, in the order that gives them IDs 1 to 9.
constexpr TYPE_CATEGORY kBuiltInTypes[] = {tcIntegerType, tcUIntegerType, tcRealType,
                                           tcStringType,  tcDateType,     tcTimeType,
                                           tcDateTimeType, tcBinaryType,  tcMoneyType};

}  // namespace

Database_imp::Database_imp(EStorageType storage, bool ownCaches)
    // No locale until the host gives one: texts compare by their units,
    // and so do the key-value stores, which take the database's settings.
    : Localizable_Imp(false, false),
      mStatistics(NewDbStatistics()),
      mStorageType(storage == kStorage_Default ? kStorage_Disk : storage),
      mOwnCaches(ownCaches) {
    mStorage = new DbStorage(this, mStorageType);
    mLockManager = std::make_unique<LockManager>(&mMutex);
    mChangeLog = std::make_unique<ChangeLog>();
    // An undo puts back what a read-only transaction refused half-way. It
    // puts the schema's records back itself: the objects a transaction made
    // go without writing to the schema.
    // An old table the transaction dropped is in use while the log reads
    // it; it refuses again after.
    auto droppedInUse = [this](bool inUse) {
        for (smart_ptr<I_TableEx> const& t : mTablesDroppedInTransaction) {
            if (inUse)
                t->OnDropUndone();
            else
                t->OnDropTable();
        }
    };
    mChangeLog->put_UndoHook([this, droppedInUse](bool undoing) {
        if (mJournal) mJournal->put_RefusalHeldOff(undoing);
        if (mSchema) mSchema->put_WritesHeld(undoing);
        mUndoing = undoing;
        // The records of an old table a statement dropped after changing
        // them go back before the step that lists the table again.
        droppedInUse(undoing);
    });
    mChangeLog->put_DefinitionsReadHook(droppedInUse);
    // The steps that make again what a transaction dropped find its items
    // by their IDs, which an item made since may have taken: the children
    // cached of such an ID are the new item's until forgotten.
    mChangeLog->put_RecordsBackHook([this] {
        if (mSchema) mSchema->ForgetCachedItems();
    });
}

Database_imp::~Database_imp() {
    // A process-wide current database that is this one would be read after it went.
    ForgetCurrentDb(static_cast<I_Database*>(QueryInterface(I_Database::kIID)));
    try {
        if (mStorage && mStorage->get_IsOpen())
            Close();
        else
            DestroyApplicationDomain();
    } catch (...) {
        // A destructor reports nothing; the files keep their last flush.
    }
    LetLinksGo(true);
    for (auto& t : mTables) t->OnDatabaseDestroy();
    for (auto& t : mSysTables) t->OnDatabaseDestroy();
    if (mStorage) mStorage->OnDatabaseDestroy();
}

void* Database_imp::QueryInterface(unsigned int iid) const {
    auto* self = const_cast<Database_imp*>(this);
    switch (iid) {
        case I_Database::kIID: return static_cast<I_Database*>(self);
        case I_DatabaseEx::kIID: return static_cast<I_DatabaseEx*>(self);
        case I_SchemaStorable::kIID: return static_cast<I_SchemaStorable*>(self);
        case I_Encryptable::kIID: return static_cast<I_Encryptable*>(static_cast<Encryptable_Imp*>(self));
        case I_EncryptableEx::kIID: return static_cast<I_EncryptableEx*>(static_cast<Encryptable_Imp*>(self));
        case IID_I_Localizable: return static_cast<I_Localizable*>(static_cast<Localizable_Imp*>(self));
        default: return nullptr;
    }
}

void Database_imp::ResetCounters() {
    mNextTableID = 1;
    mNextTmpTableID = -1;
    mNextLinkID = 1;
    mNextTmpLinkID = -1;
    mNextTypeID = 1;
    mNextKeyValueID = 1;
    mNextTmpKeyValueID = -1;
    mNextIndexID = 1;
    mNextTmpIndexID = -1;
    mNextViewID = 1;
    mNextTriggerID = 1;
    mNextSequenceID = 1;
    mNextTmpSequenceID = -1;
    mNextStoredProcedureID = 1;
    mNextIndStyleID = 1;
}

void Database_imp::FinishConstruction() {
    if (mSchema) return;
    ResetCounters();
    mSchema = CreateSchema(this);
}

Cache* Database_imp::get_Cache() const { return gCache; }
Cache* Database_imp::get_FilesTableCache() const { return gCache2; }
Cache* Database_imp::get_SegmentMapCache() const { return gCache3; }
Cache* Database_imp::get_TmpVolumeCache() const { return gCacheTmpVolume; }

// ---- files --------------------------------------------------------------------------

smart_ptr<I_Location> Database_imp::get_Location() const {
    std::lock_guard lock(mMutex);
    return mStorage->get_Location();
}

void Database_imp::put_Location(smart_ptr<I_Location> location) {
    std::lock_guard lock(mMutex);
    mStorage->put_Location(std::move(location));
}

String Database_imp::get_Name() const {
    std::lock_guard lock(mMutex);
    smart_ptr<I_Location> l = mStorage->get_Location();
    auto* disk = l ? static_cast<I_Disk_Location*>(l->QueryInterface(I_Disk_Location::kIID)) : nullptr;
    return disk ? disk->get_FileName() : String();
}

bool Database_imp::get_Exists() const {
    std::lock_guard lock(mMutex);
    return mStorage->get_Exists();
}

bool Database_imp::get_IsOpen() const {
    std::lock_guard lock(mMutex);
    return mStorage->get_IsOpen();
}

bool Database_imp::get_IsReadOnly() const {
    std::lock_guard lock(mMutex);
    return mStorage->get_IsReadOnly();
}

void Database_imp::put_IsReadOnly(bool readOnly) {
    std::lock_guard lock(mMutex);
    if (readOnly == mStorage->get_IsReadOnly()) return;
    // A replica of a slave server stays as its master wrote it.
    if (!readOnly)
        if (I_ClientHandler* client = GetCurrentClientHandler(); client && client->get_IsSlaveMode())
            throw xFeatureError(0xA000, String("Turn off RO for database under slave-server"));
    if (readOnly && get_IsOpen()) {
        RefuseInTransaction("Read-only switch");
        Flush();
    }
    // The flush mark stays set between commits; read-only files could not
    // clear it at the close.
    if (readOnly && mJournal) mJournal->ClearFlushMarkAtRest();
    mStorage->put_IsReadOnly(readOnly);
    if (mJournalOwner) mJournalOwner->put_IsReadOnly(readOnly);
}

std::uint16_t Database_imp::get_Mode() const {
    std::lock_guard lock(mMutex);
    return mStorage->get_Mode();
}

void Database_imp::put_Mode(std::uint16_t mode) {
    std::lock_guard lock(mMutex);
    mStorage->put_Mode(mode);
}

std::uint32_t Database_imp::get_SegmentSize() const {
    std::lock_guard lock(mMutex);
    return mStorage->get_SegmentSize();
}

void Database_imp::put_SegmentSize(std::uint32_t size) {
    std::lock_guard lock(mMutex);
    mStorage->put_SegmentSize(size);
}

bool Database_imp::get_BigEndian() const {
    std::lock_guard lock(mMutex);
    return mStorage->get_BigEndian();
}

void Database_imp::put_BigEndian(bool bigEndian) {
    std::lock_guard lock(mMutex);
    mStorage->put_BigEndian(bigEndian);
}

std::uint64_t Database_imp::get_Size() const {
    std::lock_guard lock(mMutex);
    return mStorage->get_Size();
}

// ---- types -----------------------------------------------------------------------------

void Database_imp::CreateInternalTypes() {
    if (mStorage->get_IsOpen()) return;
    mNextTypeID = 1;
    mTypes.Clear();
    if (!pCreateTypeInstance) throw xFeatureError(0xA000, String("Type"));
    for (TYPE_CATEGORY category : kBuiltInTypes) mTypes.Add(pCreateTypeInstance(GetNextTypeID(), this, category));
    mSystemTypeCount = mTypes.Count();
}

// ---- journal ------------------------------------------------------------------------

void Database_imp::AttachJournalOwner() {
    mJournalOwner = std::make_unique<VolumeJournalOwner>(mStorage->get_Location());
    mJournalOwner->put_RBJournalFolder(mRBJournalFolder);
    mJournalOwner->put_KeepsFlushMark(true);
    AttachStorageVolumes(*mJournalOwner, *mStorage);
}

void Database_imp::CloseJournal() {
    if (mJournal && mJournalOwner) Close_RB_Journal(mJournal.get(), *mJournalOwner, mKeepRecoveryState);
    mJournal = nullptr;
}

void Database_imp::CloseStorageBeforeJournal(std::function<void()> const& close) {
    try {
        close();
    } catch (...) {
        // No volume may keep a journal that goes with this database.
        CloseJournal();
        throw;
    }
}

bool Database_imp::CheckRollback() {
    std::lock_guard lock(mMutex);
    if (mStorage->get_IsOpen() || mStorageType == kStorage_RAM) return false;
    smart_ptr<I_Location> location = mStorage->get_Location();
    if (!location) return false;
    VolumeJournalOwner owner(location);
    try {
        return orx::CheckRollback(owner);
    } catch (xException const&) {
        return false;
    }
}

// ---- Create ----------------------------------------------------------------------------

void Database_imp::InitInstance() {
    mSchema = nullptr;
    for (auto& t : mTables) t->OnDatabaseDestroy();
    for (auto& t : mSysTables) t->OnDatabaseDestroy();
    mSysTables.clear();
    mTables.clear();
    mTableNames.DisposeItems();
    LetLinksGo(true);
    mLinkNames.DisposeItems();
    ForgetSchemaObjects();
    ForgetKeyValues();
    ForgetTriggers();
    ForgetViews();
    mInternalTmpTableCount = 0;
    mIdentsCaseSensitive = false;
    mTableNames.mCaseSensitive = mLinkNames.mCaseSensitive = false;
    mViews.Names().mCaseSensitive = mTriggers.Names().mCaseSensitive = false;
    mKeyDelimiter = u'.';
    mReindexMT = mDiagnoseMT = true;
    {
        std::lock_guard clients(mClientsMutex);
        mLastInsertedAny = 0;
    }
    mIsRestored = false;
    ResetCounters();
    smart_ptr<I_Location> location = mStorage->get_Location();
    mStorage = new DbStorage(this, mStorageType);
    if (location) mStorage->put_Location(location);
    mJournalOwner = nullptr;
    FinishConstruction();
}

void Database_imp::ForgetFailedOpen() {
    // A declared object the open found in the files took their items and
    // files: a new database under it would write to neither.
    auto read = [](I_SchemaStorable const* s) { return s && s->get_SchemaObjectID() != 0; };
    for (auto const& t : mTables)
        if (read(static_cast<I_SchemaStorable*>(t->QueryInterface(I_SchemaStorable::kIID))))
            throw xFeatureError(0xA000, String("Create after a failed open that read the declared table ")
                                            << t->get_Name());
    for (auto const& l : mLinks)
        if (read(l->get_LinkStorable()))
            throw xFeatureError(0xA000, String("Create after a failed open that read the declared link ")
                                            << l->get_LinkName());
    mOpenFailed = false;
    // Nothing of the files stays open; their own objects went at the failure.
    mStorage->Close();
    mTableNames.DisposeItems();
    mLinkNames.DisposeItems();
    mIndexNames.DisposeItems();
    mDeferredIndexNames.DisposeItems();
    mIndexes.clear();
    ForgetSchemaObjects();
    ForgetKeyValues();
    ForgetTriggers();
    ForgetViews();
    mID = String();
    // The rule of names is the one the host had before the open (the
    // failure put it back): the declared objects are unique under it.
    mKeyDelimiter = u'.';
    mIsRestored = false;
    ResetCounters();
    smart_ptr<I_Location> location = mStorage->get_Location();
    mStorage = new DbStorage(this, mStorageType);
    if (location) mStorage->put_Location(location);
    CloseJournal();
    mJournalOwner = nullptr;
    // The schema and its system tables stay, as after a Close: a Create
    // makes their files anew. The next object made goes after the declared
    // ones.
    KnowKeptObjectsByName_();
    for (auto const& t : mTables)
        if (t->get_ID() > 0) mNextTableID = std::max(mNextTableID, static_cast<std::int32_t>(t->get_ID()) + 1);
    for (auto const& l : mLinks)
        if (l->get_ID() > 0) mNextLinkID = std::max(mNextLinkID, l->get_ID() + 1);
}

void Database_imp::KnowKeptObjectsByName_() {
    mTableNames.DisposeItems();
    AddSysAndStaticObjectsIntoHashMaps();
    mLinkNames.DisposeItems();
    for (auto const& l : mLinks)
        if (String const& name = l->get_LinkName(); !name.isEmpty() && !mLinkNames.Find(name))
            mLinkNames.Add(name, l.get());
}

void Database_imp::CheckCanDefine() const {
    if (mUsedBefore && !get_IsOpen()) throw xOSFileError(0x59505, get_Name());
}

void Database_imp::Create() {
    std::lock_guard lock(mMutex);
    // The objects a host holds belong to the open files; a new database
    // under them would leave them pointing at nothing.
    if (mStorage->get_IsOpen()) throw xFeatureError(0xA000, String("Create of an open database"));
    if (mUsedBefore)
        InitInstance();
    else if (mOpenFailed)
        ForgetFailedOpen();
    mKeepRecoveryState = false;
    FinishConstruction();
    mID = NewUUIDText();
    CreateInternalTypes();
    mStorage->Create();
    if (mStorageType != kStorage_RAM) {
        AttachJournalOwner();
        mJournal = Create_RB_Journal(*mJournalOwner);
    }
    mSchema->Create();
    mIsStatic = false;
    WriteToSchema(false, false);
    CreateStaticObjectsFiles();
    Flush();
    DatabaseManager::get_DatabaseManager().Register(static_cast<I_Database*>(this));
    mUsedBefore = true;
    NotifySchemaChange(1, 1, get_Name());
}

void Database_imp::CreateStaticObjectsFiles() {
    for (auto& t : mTables)
        if (smart_ptr<I_TableStorage> s = t->get_Storage(); s && !s->get_IsOpen()) s->Create();
    for (auto& l : mLinks)
        if (!l->get_IsOpen()) l->Create();
}

// ---- Open -------------------------------------------------------------------------------

void Database_imp::RunForCaller(std::function<void()> const& operation) {
    // A caller that holds the serialisation (several calls in one piece)
    // would have the worker wait for it while it waits for the worker: the
    // operation runs here instead, under the caller's hold.
    if (DatabaseSerial::HeldByThisThread() || DatabaseSerial::LentToThisThread()) {
        operation();
        return;
    }
    // The worker takes the caller's client, so the operation acts for it.
    ClientContext caller = *GetClientContext();
    RunDbOperationWithYield([&operation, caller] {
        // The worker's own record goes with it.
        struct StClient {
            explicit StClient(ClientContext const& c) { *GetClientContext() = c; }
            ~StClient() { FreeCurrentClientContext(); }
        } client(caller);
        operation();
    });
}

void Database_imp::Open() {
    FinishConstruction();
    if (!pYieldFunction) {
        std::lock_guard lock(mMutex);
        Open_imp();
        return;
    }
    RunForCaller([this] {
        std::lock_guard lock(mMutex);
        Open_imp();
    });
}

void Database_imp::Open_imp() {
    FinishConstruction();
    if (mStorage->get_IsOpen()) throw xFeatureError(0xA000, String("Open of an open database"));
    // The files' rule of names, read by the open, goes with a failure.
    bool const caseSensitiveBefore = mIdentsCaseSensitive;
    mKeepRecoveryState = mRecovering = false;
    CreateInternalTypes();
    // A flush cut short can leave a volume that fails its checks until the
    // journal puts it back: those failures wait for the restore.
    mStorage->put_HoldVolumeOpenFailures(mStorageType != kStorage_RAM);
    // A change kept all or nothing by copies of the files (an SQLite
    // conversion) and cut short by a crash is undone before anything reads
    // the files it left half changed.
    if (mStorageType != kStorage_RAM) PutBackFilesLeftAside(get_Location());
    mStorage->Open();
    try {
        AddSysAndStaticObjectsIntoHashMaps();
        mIsStatic = false;
        RecoveryAtOpen recovery = RecoverVolumesAtOpen();
        if (mStorageType != kStorage_RAM) {
            OpenSchema();
            mSchemaObjectID = 1;
            // Tables are read at their first use unless the open itself
            // must see every field (a rebuild of indexes, a rollback).
            mDeferTableReads = mDefersTableReadsAllowed && !recovery.rebuildIndexes && !mIsRestored && !mCancelling;
            CheckFileFormatAndReadSchema();
            mDeferTableReads = false;
            WarnOfUnownedFiles();
            FinishRecoveryAtOpen(recovery);
        }
    } catch (...) {
        mDeferTableReads = false;
        mOpenFailed = true;
        // A recovery that did not finish leaves its state for the next
        // open: what the close writes is journalled, nothing is committed.
        mKeepRecoveryState = mRecovering;
        try {
            CloseNonStatic();
            if (mIdentsCaseSensitive != caseSensitiveBefore) put_IdentsCaseSensitiveAlgorithm(caseSensitiveBefore);
        } catch (...) {
            // The first failure is the one to report.
        }
        // An upgrade that failed part-way leaves the files as they were.
        try {
            PutBackFilesKeptForUpgrade();
        } catch (...) {
            // The copies stay beside the files for the host to put back.
        }
        throw;
    }
    DatabaseManager::get_DatabaseManager().Register(static_cast<I_Database*>(this));
    mUsedBefore = true;
    mOpenFailed = false;
    mIsMonitored = CheckStatisticTable();
    // A rollback's open is no start of the database.
    if (mCancelling) return;
    // The database is open whatever its start-up and log-on triggers do:
    // a failing one is logged (its changes undone with its statement), so
    // an Open that throws always leaves the database closed. Under a host
    // server the server runs log-on for each of its clients.
    RunOpeningTrigger(kSlotStartUp);
    if (!GetCurrentClientHandler()) RunOpeningTrigger(kSlotLogOn);
}

void Database_imp::RunOpeningTrigger(std::uint32_t slot) {
    std::lock_guard lock(mMutex);
    I_Trigger* trigger = mDbTriggers[slot];
    if (!trigger) return;
    String const name = trigger->get_Name();
    try {
        // Its changes are kept whole or undone whole, as a statement's.
        StChangeScope scope(this);
        trigger->Execute(0);
        scope.Keep();
    } catch (xException const& e) {
        LogWarning("Trigger", String(name) << ": " << e.get_ErrorString());
    } catch (std::exception const& e) {
        LogWarning("Trigger", String(name) << ": " << e.what());
    } catch (...) {
        LogWarning("Trigger", String(name) << ": the trigger failed");
    }
}

void Database_imp::WarnOfUnownedFiles() const {
    // The open goes on, as it does past an item it cannot read; the
    // diagnose fails on the same files.
    for (UnownedFile const& f : FindUnownedFiles(*this)) LogWarning("Damaged schema: ", DescribeUnownedFile(f), true);
}

void Database_imp::AddSysAndStaticObjectsIntoHashMaps() {
    if (mTableNames.get_Count() != 0) return;
    for (auto& t : mSysTables) mTableNames.Add(t->get_Name(), t.get());
    for (auto& t : mTables) mTableNames.Add(t->get_Name(), t.get());
}

void Database_imp::OpenSchema() {
    CheckStructureKeyAtOpen();
    mSchema->Open();
}

// ---- Flush, Close, ThrowOut ------------------------------------------------------------

void Database_imp::Flush() {
    std::lock_guard lock(mMutex);
    // Inside a transaction only its commit commits.
    if (mInTransaction) return;
    if (!mStorage->get_IsOpen() || mStorage->get_IsReadOnly() || mKeepRecoveryState) return;
    // A commit over a failed write would keep what memory made of it.
    RunRestoringAfterFailedWrites([this] {
        StoreSequenceValues();
        if (mStorageType != kStorage_RAM && mSchema) {
            // The commit below writes the schema's pages with the others.
            StWriteBackAtCommit held(mJournalOwner != nullptr);
            mSchema->Flush();
        }
        // A commit writes every pair the indexes took, also those held back.
        ApplyAllPendingIndexAdds();
        if (mJournalOwner)
            CommitDbStorage(*mStorage, mJournal.get(), *mJournalOwner);
        else
            mStorage->Flush();
        Count(22);
    });
}

void Database_imp::Close() {
    std::lock_guard lock(mMutex);
    // A transaction still running is rolled back: nothing is committed and
    // the journal stays, so the next open puts back what it changed.
    if (mInTransaction) {
        EndTransaction_();
        mKeepRecoveryState = true;
    }
    // After a failed write memory may hold what the files do not: nothing
    // is committed, and the next open puts back the last commit.
    bool const writeFailed = mJournal && get_WriteFailed();
    if (writeFailed) mKeepRecoveryState = true;
    // The shut-down and log-off triggers run first; a failing one does not
    // keep the database open: its error comes once the close is done.
    std::exception_ptr failure;
    if (mStorage->get_IsOpen()) {
        for (std::uint32_t slot : {kSlotShutdown, kSlotLogOff}) {
            if (slot == kSlotLogOff && GetCurrentClientHandler()) continue;
            try {
                RunDbTrigger(slot);
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
    }
    DatabaseManager::get_DatabaseManager().Unregister(static_cast<I_Database*>(this));
    CloseFiles_();
    if (failure) std::rethrow_exception(failure);
    if (writeFailed)
        throw xOSFileError(0x59506, get_Location() ? get_Location()->get_String() : get_Name(),
                           String("a write or sync of its files failed: closed at the last commit"));
}

template <class Go>
void Database_imp::WithOneGoneReason_(Go&& go) {
    if (mTablesGoFor) return go();
    GoneMark const why = get_WhyObjectsGo();
    mTablesGoFor = &why;
    struct StForget {
        GoneMark const*& mark;
        ~StForget() { mark = nullptr; }
    } forget{mTablesGoFor};
    go();
}

void Database_imp::CloseFiles_() {
    // Each index and field that closes asks why it goes: one error for all.
    WithOneGoneReason_([this] { CloseFilesOnce_(); });
}

void Database_imp::CloseFilesOnce_() {
    // Changes not kept by then stay as they are: the tables they name go.
    if (mChangeLog) mChangeLog->Forget();
    LetGoOfTablesDroppedInTransaction_();
    mNotedRollback = false;
    if (mStorage->get_IsOpen()) {
        // The numbers handed out since the last flush go with this one.
        if (!mStorage->get_IsReadOnly() && !mKeepRecoveryState) StoreSequenceValues();
        ForgetSchemaObjects();
        Flush();
        if (mStorageType != kStorage_RAM && mSchema) mSchema->Close();
        mSchemaObjectID = 0;
        // Kept, the journal stays attached while the volumes close, so that
        // whatever they still write is saved first.
        if (!mKeepRecoveryState) CloseJournal();
        if (mLockManager) mLockManager->ForgetAll();
        CloseStorageBeforeJournal([this] { mStorage->Close(); });
        ForgetObjectsOfClosedStorage_();
    }
    CloseJournal();
    mJournalOwner = nullptr;
}

void Database_imp::ForgetObjectsOfClosedStorage_() {
    // Stores are never static: temporary and memory stores end here, the
    // others are read again at the next open, as views and triggers are.
    ForgetKeyValues();
    ForgetTriggers();
    ForgetViews();
    mLinkNames.DisposeItems();
    mTableNames.DisposeItems();
    // Every index closed with its table; none stays known.
    mIndexNames.DisposeItems();
    mDeferredIndexNames.DisposeItems();
    mIndexes.clear();
    mIsStatic = true;
}

void Database_imp::CloseNonStatic() {
    std::lock_guard lock(mMutex);
    if (mStorage->get_IsOpen()) {
        if (!mStorage->get_IsReadOnly()) Flush();
        if (mStorageType != kStorage_RAM && mSchema && mSchema->get_IsOpen()) mSchema->Close();
        mSchemaObjectID = 0;
        if (!mKeepRecoveryState) CloseJournal();
        CloseStorageBeforeJournal([this] { mStorage->CloseNonStatic(); });
        ForgetKeyValues();
        ForgetTriggers();
        ForgetViews();
        // The declared objects stay, and with them their names: a second
        // declaration of one is refused as before the open.
        KnowKeptObjectsByName_();
        ForgetSchemaObjects();
    }
    CloseJournal();
    mJournalOwner = nullptr;
    mIsStatic = true;
}

void Database_imp::ThrowOut() {
    std::lock_guard lock(mMutex);
    if (mStorage->get_IsOpen()) Close();
    mStorage->ThrowOut();
    NotifySchemaChange(2, 1, get_Name());
}

void Database_imp::LetLinksGo(bool staticToo) {
    GoneMark const closed = get_WhyObjectsGo();
    for (std::size_t i = mLinks.size(); i-- > 0;)
        if (staticToo || !mLinks[i]->get_IsStatic()) {
            smart_ptr<I_Link> link = mLinks[i];
            mLinkNames.Remove(link->get_LinkName(), link.get());
            mLinks.erase(mLinks.begin() + static_cast<std::ptrdiff_t>(i));
            link->OnLeaveDatabase(closed);
        }
}

void Database_imp::DestroyApplicationDomain() {
    mDeferredTables = 0;
    LetLinksGo(false);
    // Every table asks why it goes: the error is made once, not once a table.
    WithOneGoneReason_([this] {
        for (std::size_t i = mTables.size(); i-- > 0;) {
            smart_ptr<I_TableEx> t = mTables[i];
            if (t->get_IsStatic()) continue;
            mTableNames.Remove(t->get_Name(), t.get());
            mTables.erase(mTables.begin() + static_cast<std::ptrdiff_t>(i));
            t->OnDatabaseDestroy();
        }
    });
}

}  // namespace orx
