// The storage of one database: volumes by mode, their files, and the order
// in which they are created, opened, flushed and closed.
#include "storage/db_storage.h"

#include "database/i_database_ex.h"
#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"
#include "links/i_link.h"
#include "schema/i_key_value.h"
#include "storage/files/page_file.h"
#include "storage/files/page_files_to_flush.h"
#include "storage/tables/i_table_storage.h"
#include "storage/volume/caches.h"
#include "storage/volume/file_embedded.h"
#include "storage/volume/i_volume.h"
#include "storage/volume/i_volume_header.h"
#include "storage/volume/volume.h"
#include "tables/i_table_ex.h"
#include "zshared/streams/db_file_names.h"
#include "zshared/streams/file.h"
#include "zshared/streams/file_system_ops.h"
#include "zshared/streams/files_flush.h"
#include "zshared/streams/mac_file_types.h"

namespace orx {

namespace {

constexpr std::uint32_t kErrNoLocation = 0x51501;
constexpr std::uint32_t kErrThrowOutOpen = 0x99516;
constexpr std::uint32_t kErrAlreadyOpen = 0x59504;

std::atomic<std::uint32_t>* DefaultMacType(std::uint32_t slot) {
    switch (slot) {
        case kSlotDescription: return &gDescription;
        case kSlotData: return &gMainDataFile;
        case kSlotBlobs: return &gBlobsDataFile;
        case kSlotIndexes: return &gIndexDataFile;
        case kSlotTemporary: return &gTmpDataFile;
        default: return nullptr;
    }
}

}  // namespace

// ---- construction -------------------------------------------------------------

DbStorage::DbStorage(I_DatabaseEx* database, EStorageType storageType)
    : mHeader(new DatabaseHeader()),
      mDatabase(database),
      mStorageType(storageType == kStorage_Default ? kStorage_Disk : storageType) {
    mAliased.fill(true);
    MakeNewVolume(kSlotDescription);
}

DbStorage::~DbStorage() {
    try {
        Close(true);
    } catch (...) {
        // A destructor must not throw; the files stay as the failure left them.
    }
    GiveBackTemporaryFile();
    for (auto& v : mVolumes) v = nullptr;
}

template <class Op>
void DbStorage::ForEachOwnVolume(bool withTemporary, Op op) const {
    for (std::uint32_t slot = 0; slot < kSlotCount; ++slot) {
        if (mAliased[slot] || !mVolumes[slot]) continue;
        if (slot == kSlotTemporary && (!withTemporary || mTemporaryWaits)) continue;
        op(slot, *mVolumes[slot]);
    }
}

// ---- state and settings --------------------------------------------------------

bool DbStorage::get_Exists() const {
    return mVolumes[kSlotDescription] && mVolumes[kSlotDescription]->get_Exists();
}

bool DbStorage::get_IsOpen() const {
    return mVolumes[kSlotDescription] && mVolumes[kSlotDescription]->get_IsOpen();
}

bool DbStorage::get_IsReadOnly() const {
    return mVolumes[kSlotDescription] && mVolumes[kSlotDescription]->get_IsReadOnly();
}

void DbStorage::put_IsReadOnly(bool readOnly) {
    ForEachOwnVolume(false, [&](std::uint32_t, I_Volume& v) { v.put_IsReadOnly(readOnly); });
}

std::uint64_t DbStorage::get_Size() const {
    if (!mDatabase) return 0;
    std::uint64_t size = 0;
    ForEachOwnVolume(true, [&](std::uint32_t, I_Volume& v) { size += v.get_Size(); });
    return size;
}

smart_ptr<I_Volume> DbStorage::get_Volume(std::uint32_t slot, bool forTemporaryIndex) const {
    if (slot >= kSlotCount) return nullptr;
    if (slot == kSlotIndexes && forTemporaryIndex && mDatabase && mDatabase->get_IsReadOnly())
        slot = kSlotTemporary;
    if (slot == kSlotTemporary || slot == kSlotTemporary2) CreateWaitingTemporaryVolume();
    return mVolumes[slot];
}

std::uint32_t DbStorage::get_SegmentSize() const {
    I_Volume* v = mVolumes[kSlotData] ? mVolumes[kSlotData].get() : mVolumes[kSlotDescription].get();
    return v ? v->get_SegmentSize() : mSegmentSize;
}

void DbStorage::put_Mode(std::uint16_t mode) {
    if (get_IsOpen()) return;
    mHeader->put_Mode(mode);
}

smart_ptr<I_Location> DbStorage::get_Location() const {
    return mVolumes[kSlotDescription] ? mVolumes[kSlotDescription]->get_Location() : nullptr;
}

void DbStorage::put_Location(smart_ptr<I_Location> location) {
    mLocation = location ? static_cast<I_Disk_Location*>(location->QueryInterface(I_Disk_Location::kIID))
                         : nullptr;
    if (!mLocation || mLocation->get_Path().isEmpty()) {
        mLocation = nullptr;
        throw xDBError(kErrNoLocation);
    }
    DbFileNames names = MakeDbFileNames(mLocation->get_FileName());
    smart_ptr<I_Disk_Location> folder = mLocation->get_Parent();
    smart_ptr<I_Location> description =
        folder ? smart_ptr<I_Location>(folder->get_ChildLocation(names.description))
               : smart_ptr<I_Location>(mLocation);
    // The other volumes of a closed storage (left by an earlier open, close
    // or failed create) keep the file names of the old location: the next
    // open or create would read or write another database's files. They are
    // made anew, named after this location and laid out by its mode.
    if (!get_IsOpen()) ForgetVolumesBesideDescription();
    AssignVolumeLocation(kSlotDescription, description);
}

void DbStorage::ForgetVolumesBesideDescription() {
    for (std::uint32_t slot = kSlotData; slot < kSlotCount; ++slot) {
        mVolumes[slot] = nullptr;
        mAliased[slot] = true;
    }
}

void DbStorage::SetMacTypes(std::uint32_t description, std::uint32_t data, std::uint32_t blobs,
                            std::uint32_t indexes) {
    mMacTypes[0] = description;
    mMacTypes[1] = data;
    mMacTypes[2] = blobs;
    mMacTypes[3] = indexes;
}

void DbStorage::RequireLocation() const {
    if (!mLocation) throw xDBError(kErrNoLocation);
}

void DbStorage::RequireClosedDescription() const {
    // A storage type that makes no volumes cannot hold a database.
    if (!mVolumes[kSlotDescription]) throw xFeatureError(kErrFeatureNotSupported, "Storage type");
    // Creating or opening again must not touch the files in use.
    if (get_IsOpen()) {
        smart_ptr<I_Location> where = get_Location();
        throw xOSFileError(kErrAlreadyOpen, where ? where->get_String() : String(), String("already open"));
    }
}

// ---- making and naming the volumes ------------------------------------------------

void DbStorage::MakeNewVolume(std::uint32_t slot) {
    if (mVolumes[slot]) return;
    smart_ptr<I_Volume> volume;
    auto kind = static_cast<std::uint16_t>(slot);
    if (mStorageType == kStorage_RAM) {
        volume = Create_VolumeOnRAM(kind);
    } else if (mStorageType == kStorage_Disk) {
        bool tmp = slot == kSlotTemporary;
        Cache* files = mDatabase ? (tmp ? mDatabase->get_TmpVolumeCache() : mDatabase->get_Cache())
                                 : (tmp ? gCacheTmpVolume : gCache);
        Cache* table = mDatabase ? mDatabase->get_FilesTableCache() : gCache2;
        Cache* map = mDatabase ? mDatabase->get_SegmentMapCache() : gCache3;
        volume = Create_VolumeOnFile(kind, files, table, map);
    }
    if (!volume) return;
    mVolumes[slot] = volume;
    mAliased[slot] = false;
    // Files on this platform keep no type or creator codes; get_MacType
    // answers a slot's code for whoever needs it.
}

std::uint32_t DbStorage::get_MacType(std::uint32_t slot) const {
    if (slot >= mMacTypes.size()) return 0;
    std::atomic<std::uint32_t>* fallback = DefaultMacType(slot);
    return mMacTypes[slot] != 0 ? mMacTypes[slot] : fallback->load();
}



void DbStorage::MakeNewVolumes() {
    std::uint16_t mode = get_Mode();
    if (LayoutMode(mode) != mode) {
        put_Mode(4);
        mode = 4;
    }
    for (std::uint32_t slot = kSlotData; slot <= kSlotIndexes; ++slot) {
        std::uint32_t owner = VolumeOwnerSlot(mode, slot);
        if (owner == slot) {
            MakeNewVolume(slot);
        } else {
            mVolumes[slot] = mVolumes[owner];
            mAliased[slot] = true;
        }
    }
    MakeNewVolume(kSlotTemporary);
    mVolumes[kSlotTemporary2] = mVolumes[kSlotTemporary];
    mAliased[kSlotTemporary2] = true;
}

void DbStorage::AssignVolumeLocations() {
    smart_ptr<I_Location> description = get_Location();
    auto* disk = description
                     ? static_cast<I_Disk_Location*>(description->QueryInterface(I_Disk_Location::kIID))
                     : nullptr;
    if (!disk) return;
    DbFileNames names = MakeDbFileNames(disk->get_FileName());
    smart_ptr<I_Disk_Location> folder = disk->get_Parent();
    if (!folder) return;
    AssignVolumeLocation(kSlotData, folder->get_ChildLocation(names.data));
    AssignVolumeLocation(kSlotBlobs, folder->get_ChildLocation(names.blobs));
    AssignVolumeLocation(kSlotIndexes, folder->get_ChildLocation(names.indexes));
    if (!mTemporaryWaits) ReserveTemporaryFileName();
}

// Naming a temporary file reserves it on disk, so a name is reserved only
// for a volume that takes it: each create, and each open's first use of the
// volume, reserves the one it uses (the last one's file went at its close).
// Volumes in memory would never write or delete it.
void DbStorage::ReserveTemporaryFileName() {
    smart_ptr<I_Location> description = get_Location();
    auto* disk = description
                     ? static_cast<I_Disk_Location*>(description->QueryInterface(I_Disk_Location::kIID))
                     : nullptr;
    I_Volume* tmp = mVolumes[kSlotTemporary].get();
    if (!disk || mStorageType == kStorage_RAM || !tmp || mAliased[kSlotTemporary] || tmp->get_IsOpen()) return;
    tmp->put_Location(smart_ptr<I_Location>(disk->GetTempFile(MakeDbFileNames(disk->get_FileName()).temporary).get()));
    mTemporaryNameGone = false;
}

void DbStorage::CreateTemporaryVolume() {
    I_Volume* tmp = mVolumes[kSlotTemporary].get();
    if (!tmp) return;
    tmp->put_SegmentSize(kDbDefaultSegmentSize);
    tmp->put_BigEndian(mVolumes[kSlotDescription]->get_Header()->get_BigEndian());
    tmp->Create();
    UnlinkTemporaryFileName();
}

void DbStorage::CreateWaitingTemporaryVolume() const {
    if (!mTemporaryPending.load(std::memory_order_acquire)) return;
    std::lock_guard<std::recursive_mutex> hold(mTemporaryMaking);
    // Made by the thread this one waited for, or being made by this one.
    if (!mTemporaryWaits) return;
    auto& self = const_cast<DbStorage&>(*this);
    self.mTemporaryWaits = false;
    try {
        self.ReserveTemporaryFileName();
        self.CreateTemporaryVolume();
        // As the walk over every volume set it.
        if (I_Volume* tmp = mVolumes[kSlotTemporary].get())
            tmp->put_ReadingSchemaNoExceptionMode(mVolumes[kSlotDescription]->get_ReadingSchemaNoExceptionMode());
    } catch (...) {
        // The next use tries again; nothing of this one stays.
        self.GiveBackTemporaryFile();
        self.mTemporaryNameGone = true;
        self.mTemporaryWaits = true;
        throw;
    }
    self.mTemporaryPending.store(false, std::memory_order_release);
}

void DbStorage::UnlinkTemporaryFileName() {
    I_Volume* tmp = mVolumes[kSlotTemporary].get();
    if (!tmp || mAliased[kSlotTemporary] || mStorageType == kStorage_RAM || !tmp->get_IsOpen()) return;
    smart_ptr<I_Location> where = tmp->get_Location();
    if (!where || where->get_String().isEmpty()) return;
    // A name that will not go is given back at the close, as before.
    if (gpFileSystemOps->unlink(where->get_String().toUtf8().c_str()) == 0) mTemporaryNameGone = true;
}

// The temporary volume is this process's scratch space: nothing in it
// outlives the storage, so even a close that failed gives its file back.
void DbStorage::GiveBackTemporaryFile() {
    I_Volume* tmp = mVolumes[kSlotTemporary].get();
    if (!tmp || mAliased[kSlotTemporary] || mStorageType == kStorage_RAM) return;
    try {
        if (tmp->get_IsOpen()) tmp->Close();
    } catch (...) {
    }
    ThrowOutTemporaryFile();
}

void DbStorage::ThrowOutTemporaryFile() {
    I_Volume* tmp = mVolumes[kSlotTemporary].get();
    if (!tmp || tmp->get_IsOpen() || mStorageType == kStorage_RAM) return;
    // The name went at the open: a file of that name now is another's.
    if (mTemporaryNameGone) return;
    try {
        if (tmp->get_Location() && tmp->get_Exists()) tmp->ThrowOut();
    } catch (...) {
        // A file that cannot be removed is left; the failure that brought us
        // here is the one to report.
    }
}

void DbStorage::AssignVolumeLocation(std::uint32_t slot, smart_ptr<I_Location> const& location) {
    if (mAliased[slot] || !mVolumes[slot]) return;
    I_Volume& volume = *mVolumes[slot];
    if (slot == kSlotDescription) {
        volume.put_Location(location);
        volume.put_CustomHeader(mHeader.get());
        return;
    }
    if (!volume.get_Location()) volume.put_Location(location);
}

// ---- create, open, flush, close, delete ---------------------------------------------

void DbStorage::Create() {
    RequireLocation();
    RequireClosedDescription();
    MakeNewVolumes();
    AssignVolumeLocations();
    try {
        CreateVolumes(get_Mode(), mSegmentSize, mBigEndian);
        UnlinkTemporaryFileName();
    } catch (...) {
        ForEachOwnVolume(true, [](std::uint32_t, I_Volume& v) {
            try {
                if (v.get_IsOpen()) v.Close();
            } catch (...) {
            }
        });
        ThrowOutTemporaryFile();
        throw;
    }
}

void DbStorage::CreateVolumes(std::uint16_t mode, std::uint32_t segmentSize, bool bigEndian) {
    std::uint32_t descSize = DescriptionSegmentSize(mode, segmentSize);
    std::uint32_t dataSize = DataSegmentSize(segmentSize);
    ForEachOwnVolume(true, [&](std::uint32_t slot, I_Volume& v) {
        v.put_SegmentSize(slot == kSlotDescription ? descSize : dataSize);
        v.put_BigEndian(bigEndian);
        v.Create();
    });
}

void DbStorage::Open() {
    RequireLocation();
    RequireClosedDescription();
    try {
        OpenVolume(*mVolumes[kSlotDescription]);
        MakeNewVolumes();
        // No name of this open's is reserved until the first use.
        mTemporaryWaits = mVolumes[kSlotTemporary] && !mAliased[kSlotTemporary];
        mTemporaryPending.store(mTemporaryWaits, std::memory_order_release);
        if (mTemporaryWaits) mTemporaryNameGone = true;
        AssignVolumeLocations();
        // Volumes made only now take the read-only state the database was
        // opened with, so that nothing writes to their files.
        if (get_IsReadOnly()) put_IsReadOnly(true);
        OpenVolumes();
    } catch (...) {
        try {
            Close(true);
        } catch (...) {
            // The first failure is the one to report.
        }
        ThrowOutTemporaryFile();
        throw;
    }
}

bool DbStorage::RecreateIndexVolume() {
    if (get_IsAliased(kSlotIndexes)) return false;
    I_Volume* v = mVolumes[kSlotIndexes].get();
    if (!v || !v->get_IsOpen()) return false;
    std::uint32_t segmentSize = v->get_SegmentSize();
    // A volume that failed its checks at the open may be one a crash left
    // half made, its header not written yet: what it says of its segments
    // is not to be trusted, and it gets the size a missing one gets.
    auto* onFile = dynamic_cast<VolumeOnFile*>(v);
    if (onFile && onFile->get_HasHeldOpenFailure()) segmentSize = kDbDefaultSegmentSize;
    bool bigEndian = mVolumes[kSlotDescription]->get_Header()->get_BigEndian();
    v->Close();
    v->ThrowOut();
    v->put_SegmentSize(segmentSize);
    v->put_BigEndian(bigEndian);
    v->Create();
    return true;
}

void DbStorage::OpenVolume(I_Volume& v) {
    if (auto* onFile = dynamic_cast<VolumeOnFile*>(&v)) onFile->put_HoldOpenFailure(mHoldOpenFailures);
    v.Open();
}

void DbStorage::ThrowHeldOpenFailures() {
    ForEachOwnVolume(false, [](std::uint32_t, I_Volume& v) {
        if (auto* onFile = dynamic_cast<VolumeOnFile*>(&v)) onFile->ThrowHeldOpenFailure();
    });
}

void DbStorage::OpenVolumes() {
    bool bigEndian = mVolumes[kSlotDescription]->get_Header()->get_BigEndian();
    mIndexVolumeMadeAtOpen = false;
    mIndexVolumeToRemake = mIndexVolumeLostChanges;
    mIndexVolumeLostChanges = false;
    // Taking over the description file's creator code needs per-file
    // creator codes, which this platform does not keep.
    ForEachOwnVolume(false, [&](std::uint32_t slot, I_Volume& v) {
        if (v.get_IsOpen()) return;
        if (v.get_Exists()) {
            OpenVolume(v);
        } else {
            if (slot == kSlotIndexes) mIndexVolumeMadeAtOpen = true;
            v.put_SegmentSize(kDbDefaultSegmentSize);
            v.put_BigEndian(bigEndian);
            v.Create();
        }
    });
    if (!mTemporaryWaits) CreateTemporaryVolume();
}

void DbStorage::Flush() {
    if (!get_IsOpen()) return;
    FlushStoragesOfDatabase();
    FlushVolumes();
}

void DbStorage::FlushStoragesOfDatabase() {
    if (!mDatabase) return;
    // A table whose fields wait for their first use opened no files.
    for (std::uint32_t i = 1, n = mDatabase->get_ListedTableCount(); i <= n; ++i) {
        smart_ptr<I_TableEx> table = mDatabase->get_TableExIfRead(i);
        if (!table || table->get_IsTemporary()) continue;
        if (smart_ptr<I_TableStorage> storage = table->get_Storage()) storage->Flush();
    }
    for (std::uint32_t i = 1, n = mDatabase->get_LinkCount(); i <= n; ++i)
        if (smart_ptr<I_Link> link = mDatabase->get_Link(i)) link->Flush();
    for (std::uint32_t i = 1, n = mDatabase->get_KeyValueCount(); i <= n; ++i)
        if (smart_ptr<I_KeyValue> kv = mDatabase->get_KeyValue(i)) kv->Flush();
}

void DbStorage::FlushStoragesAtCommit() {
    if (!mDatabase) return;
    for (std::uint32_t i = 1, n = mDatabase->get_ListedTableCount(); i <= n; ++i) {
        smart_ptr<I_TableEx> table = mDatabase->get_TableExIfRead(i);
        if (!table || table->get_IsTemporary()) continue;
        smart_ptr<I_TableStorage> storage = table->get_Storage();
        if (!storage) continue;
        // A table in memory keeps its files outside the volumes: flushed
        // whole, as it always was.
        if (storage->get_StorageType() != kStorage_Disk) {
            storage->Flush();
            continue;
        }
        for (std::uint32_t k = 1, kn = table->get_KeyValueCount_Internal(); k <= kn; ++k)
            if (I_KeyValue* kv = table->get_KeyValue_Internal(k)) kv->Flush();
    }
    FlushListedPageFiles([this](I_File const* storage) { return get_HoldsFile(storage); });
    for (std::uint32_t i = 1, n = mDatabase->get_LinkCount(); i <= n; ++i)
        if (smart_ptr<I_Link> link = mDatabase->get_Link(i)) link->Flush();
    for (std::uint32_t i = 1, n = mDatabase->get_KeyValueCount(); i <= n; ++i)
        if (smart_ptr<I_KeyValue> kv = mDatabase->get_KeyValue(i)) kv->Flush();
}

bool DbStorage::get_HoldsFile(I_File const* file) const {
    auto const* embedded = dynamic_cast<File_Embedded_OnFile const*>(file);
    if (!embedded) return false;
    I_Volume const* volume = embedded->get_VolumeImp();
    for (std::uint32_t slot = 0; slot < kSlotCount; ++slot)
        if (slot != kSlotTemporary && mVolumes[slot] && mVolumes[slot].get() == volume) return true;
    return false;
}

void DbStorage::FlushVolumes() {
    // Every volume is durable when this returns (a commit point); their
    // syncs do not depend on one another, so they wait on the disk together.
    std::vector<I_File*> files;
    ForEachOwnVolume(false, [&](std::uint32_t, I_Volume& v) {
        if (I_File* file = v.WriteBack()) files.push_back(file);
    });
    FlushFilesTogether(files);
}

void DbStorage::SetVolumeLengths() {
    ForEachOwnVolume(false, [](std::uint32_t, I_Volume& v) {
        if (auto* volume = dynamic_cast<VolumeOnFile*>(&v)) volume->SetFileLength();
    });
}

void DbStorage::Close(bool closeStatic) {
    if (!get_IsOpen()) return;
    try {
        if (mStorageType != kStorage_RAM) CloseStoragesOfDatabase(closeStatic);
        ForEachOwnVolume(true, [](std::uint32_t, I_Volume& v) {
            if (v.get_IsOpen()) v.Close();
        });
    } catch (...) {
        mTemporaryWaits = false;
        mTemporaryPending.store(false, std::memory_order_release);
        GiveBackTemporaryFile();
        throw;
    }
    mTemporaryWaits = false;
    mTemporaryPending.store(false, std::memory_order_release);
    ThrowOutTemporaryFile();
}

void DbStorage::CloseStoragesOfDatabase(bool closeStatic, bool quietly) {
    if (!mDatabase) return;
    auto step = [quietly](auto const& close) {
        try {
            close();
        } catch (...) {
            if (!quietly) throw;
        }
    };
    for (std::uint32_t i = 1, n = mDatabase->get_KeyValueCount(); i <= n; ++i)
        if (smart_ptr<I_KeyValue> kv = mDatabase->get_KeyValue(i)) step([&] { kv->Close(); });
    for (std::uint32_t i = 1, n = mDatabase->get_LinkCount(); i <= n; ++i) {
        smart_ptr<I_Link> link = mDatabase->get_Link(i);
        if (link && (closeStatic || !link->get_IsStatic())) step([&] { link->Close(); });
    }
    for (std::uint32_t i = 1, n = mDatabase->get_ListedTableCount(); i <= n; ++i) {
        smart_ptr<I_TableEx> table = mDatabase->get_TableExIfRead(i);
        if (!table || (!closeStatic && table->get_IsStatic())) continue;
        if (smart_ptr<I_TableStorage> storage = table->get_Storage()) step([&] { storage->Close(); });
    }
    step([&] { mDatabase->DestroyApplicationDomain(); });
}

void DbStorage::Abandon() {
    if (!get_IsOpen()) return;
    ForEachOwnVolume(true, [this](std::uint32_t slot, I_Volume& v) {
        auto* onFile = dynamic_cast<VolumeOnFile*>(&v);
        if (!onFile || !onFile->Abandon()) return;
        if (slot == kSlotIndexes) mIndexVolumeLostChanges = true;
        else mHeldChangesLost = true;
    });
    if (mStorageType != kStorage_RAM) CloseStoragesOfDatabase(true, true);
    mTemporaryWaits = false;
    mTemporaryPending.store(false, std::memory_order_release);
    ThrowOutTemporaryFile();
}

void DbStorage::ThrowOut() {
    if (get_IsOpen()) {
        smart_ptr<I_Location> where = get_Location();
        throw xInternalError(kErrThrowOutOpen, String(u"ThrowOut"),
                             where ? where->get_String() : String());
    }
    RequireLocation();
    MakeNewVolumes();
    AssignVolumeLocations();
    ForEachOwnVolume(true, [](std::uint32_t, I_Volume& v) { v.ThrowOut(); });
}

void DbStorage::DoAfterRollback() {
    ForEachOwnVolume(false, [](std::uint32_t, I_Volume& v) { v.DoAfterRollback(); });
}

bool DbStorage::get_ChangeFailed() const {
    bool failed = false;
    ForEachOwnVolume(true, [&](std::uint32_t, I_Volume& v) {
        auto* onFile = dynamic_cast<VolumeOnFile*>(&v);
        auto* file = onFile ? dynamic_cast<File*>(&onFile->get_OSFile()) : nullptr;
        if (file && file->get_ChangeFailed()) failed = true;
    });
    return failed;
}

void DbStorage::SetReadingSchemaNoExceptionMode(bool on) {
    ForEachOwnVolume(true, [&](std::uint32_t, I_Volume& v) { v.put_ReadingSchemaNoExceptionMode(on); });
}

bool DbStorage::Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level) {
    DiagnoseReporter reporter(stream, level, kObject_File, String(u"DBStorage:"));
    bool ok = true;
    ForEachOwnVolume(false, [&](std::uint32_t, I_Volume& v) {
        if (!ok && !stream) return;
        bool volumeOk = false;
        try {
            volumeOk = v.Diagnose(stream, level);
        } catch (...) {
            // A volume that cannot even be walked is a problem found.
        }
        ok = ok && volumeOk;
    });
    reporter.put_Result(ok);
    return ok;
}

void DbStorage::ClearFreeSegments() {
    if (!get_IsOpen() || get_IsReadOnly()) return;
    ForEachOwnVolume(false, [](std::uint32_t, I_Volume& v) { v.ClearFreeSegments(); });
}

void DbStorage::Compact() {
    ForEachOwnVolume(false, [](std::uint32_t, I_Volume& v) { v.Compact(); });
}

void DbStorage::Defragment() {
    // Defragmenting a volume has no effect; nothing to walk.
}

void CountChangesInTally(I_File* file, I_DatabaseStorage const* storage) {
    if (auto* tallied = dynamic_cast<File*>(file); tallied && storage)
        tallied->put_Tally(nullptr, storage->get_ChangeTally());
}

}  // namespace orx
