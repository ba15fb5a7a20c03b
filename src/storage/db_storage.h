// DbStorage: the storage of one database. It owns the database's volumes,
// decides by the database's mode which slots share one file, names the
// files after the description file, and creates, opens, flushes, closes
// and deletes them together. It keeps the database header, which the
// description volume stores inside its own header page.
//
// Not thread-safe: the database serialises its use.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>

#include "database/i_diagnose_reporter.h"
#include "storage/database_header.h"
#include "storage/db_layout.h"
#include "storage/i_database_storage.h"
#include "zshared/containers/noncopyable.h"

namespace orx {

class DbStorage final : public I_DatabaseStorage, private noncopyable {
    ORX_IMPLEMENT_REFCOUNT
public:
    DbStorage(I_DatabaseEx* database, EStorageType storageType);
    ~DbStorage() override;

    void* QueryInterface(unsigned int) const override { return nullptr; }

    // I_Storage
    bool get_Exists() const override;
    bool get_IsOpen() const override;
    bool get_IsReadOnly() const override;
    void put_IsReadOnly(bool readOnly) override;
    std::uint64_t get_Size() const override;
    void Create() override;
    void Open() override;
    void Close() override { Close(true); }
    void Flush() override;
    void ThrowOut() override;

    // I_DatabaseStorage
    I_DatabaseEx* get_Database() const override { return mDatabase; }
    // The database goes first (its close failed half-way): a later close
    // of this storage closes its volumes only, never the database's lists.
    void OnDatabaseDestroy() noexcept { mDatabase = nullptr; }
    smart_ptr<I_Volume> get_Volume(std::uint32_t slot, bool forTemporaryIndex = false) const override;
    std::uint32_t get_SegmentSize() const override;
    void put_SegmentSize(std::uint32_t size) override { mSegmentSize = size; }
    std::uint16_t get_Mode() const override { return mHeader->get_Mode(); }
    void put_Mode(std::uint16_t mode) override;
    bool get_BigEndian() const override { return mBigEndian; }
    void put_BigEndian(bool bigEndian) override { mBigEndian = bigEndian; }
    smart_ptr<I_Location> get_Location() const override;
    void put_Location(smart_ptr<I_Location> location) override;
    EStorageType get_StorageType() const override { return mStorageType; }
    void Compact() override;
    void ClearFreeSegments() override;
    void Defragment() override;
    void SetMacTypes(std::uint32_t description, std::uint32_t data, std::uint32_t blobs,
                     std::uint32_t indexes) override;
    void CloseNonStatic() override { Close(false); }
    std::shared_ptr<std::atomic<std::uint64_t>> get_ChangeTally() const override { return mChangeTally; }
    // Diagnoses every volume with a file of its own except the temporary
    // one; true when none has a problem. Without a stream the walk stops at
    // the first volume that fails. Never throws for a damaged file.
    bool Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level);

    // The type code of a slot's file: its own, else the process-wide default.
    std::uint32_t get_MacType(std::uint32_t slot) const;

    void FlushVolumes();
    // Gives every volume's file the length its segments take (a growth
    // waits in memory until then), before the commit writes pages back.
    void SetVolumeLengths();
    // Flushes the storages of the database's tables, links and stores at a
    // commit, whose caches then write every page back: of a
    // table on disk only its key-value stores and the page files listed
    // since the last flush (page_files_to_flush.h) hold anything to write,
    // so the tables' fields are not walked.
    void FlushStoragesAtCommit();
    void DoAfterRollback();
    // Closes after a failed write, when memory may hold what the files do
    // not: the volumes close first, writing nothing more (their files stay
    // as the journal knows them), then the storages of the database's
    // objects close as far as they can without them; their failures are
    // dropped. The next Open reads the files again.
    void Abandon();
    // Whether a write, a change of length or a sync of the file of one of
    // the volumes (the temporary one too) failed since it was opened.
    bool get_ChangeFailed() const;
    // While set, Open keeps a volume whose map or files table fails its
    // checks open on its OS file, so that the journal can put it back
    // (DoAfterRollback checks it again); ThrowHeldOpenFailures raises what
    // no restore mended.
    void put_HoldVolumeOpenFailures(bool hold) { mHoldOpenFailures = hold; }
    void ThrowHeldOpenFailures();
    // The journal leaves out an index volume with a file of its own, so
    // after a restore it may disagree with the restored data; it holds only
    // what the indexes are rebuilt from, and is made anew (before any index
    // is opened). False when the indexes share a journalled volume.
    bool RecreateIndexVolume();
    // Whether the last Open found no index volume file where the mode
    // keeps one, and made an empty one.
    bool get_IndexVolumeMadeAtOpen() const { return mIndexVolumeMadeAtOpen; }
    // Whether the Abandon before the last Open let go of changes the index
    // volume's file held in memory: what this process kept of them (the
    // volume's records in the caches) is not on the file, so the volume is
    // made anew and the indexes rebuilt.
    bool get_IndexVolumeToRemakeAtOpen() const { return mIndexVolumeToRemake; }
    // Whether a journalled volume let go of changes it held in memory when
    // it was abandoned: the objects kept over its files (records, trees,
    // cached pages) then read them again once it is open. Answers once.
    bool TakeHeldChangesLost() { return std::exchange(mHeldChangesLost, false); }
    void SetReadingSchemaNoExceptionMode(bool on);

    DatabaseHeader& get_Header() { return *mHeader; }
    // Whether a slot shares another slot's volume.
    bool get_IsAliased(std::uint32_t slot) const { return slot >= kSlotCount || mAliased[slot]; }

private:
    void Close(bool closeStatic);
    // Closes the storages of the stores, links and tables; `quietly` goes
    // on past a failure of one of them (after Abandon).
    void CloseStoragesOfDatabase(bool closeStatic, bool quietly = false);
    void FlushStoragesOfDatabase();
    // Whether the file lies in one of this storage's volumes but the
    // temporary one.
    bool get_HoldsFile(I_File const* file) const;
    void RequireLocation() const;
    void RequireClosedDescription() const;

    void MakeNewVolume(std::uint32_t slot);
    void MakeNewVolumes();
    void ForgetVolumesBesideDescription();
    void AssignVolumeLocations();
    void AssignVolumeLocation(std::uint32_t slot, smart_ptr<I_Location> const& location);
    // The temporary volume's file goes (and with it the name it reserved)
    // when the volume is not open: at close and after a failed create or open.
    void ThrowOutTemporaryFile();
    void GiveBackTemporaryFile();
    // Once the temporary volume's file is made and open, its name goes:
    // the volume reaches it through its open file alone, so the file goes
    // with the process however that ends (a close never comes after a
    // crash or a kill). The name is then free for others.
    void UnlinkTemporaryFileName();
    void ReserveTemporaryFileName();
    void CreateTemporaryVolume();
    // An open leaves the temporary volume for its first use: most opens
    // never use it, and its file costs a create, an unlink and a close.
    void CreateWaitingTemporaryVolume() const;
    void CreateVolumes(std::uint16_t mode, std::uint32_t segmentSize, bool bigEndian);
    void OpenVolumes();
    void OpenVolume(I_Volume& volume);

    // Runs `op` on each volume with a file of its own, the temporary one
    // included only when asked.
    template <class Op>
    void ForEachOwnVolume(bool withTemporary, Op op) const;

    bool mBigEndian = false;
    bool mHoldOpenFailures = false;
    bool mIndexVolumeMadeAtOpen = false;
    bool mIndexVolumeLostChanges = false;
    bool mHeldChangesLost = false;
    std::shared_ptr<std::atomic<std::uint64_t>> mChangeTally = std::make_shared<std::atomic<std::uint64_t>>(0);
    bool mIndexVolumeToRemake = false;
    bool mTemporaryNameGone = false;  // the temporary file's name is no longer ours
    // The storage is open and its temporary volume is not made yet; the
    // walks over the volumes pass it by.
    bool mTemporaryWaits = false;
    // Worker tasks may reach the volume first at once: one makes it while
    // the others wait on the lock. Pending stays set until it is made, so
    // a use after that takes no lock.
    std::atomic<bool> mTemporaryPending{false};
    mutable std::recursive_mutex mTemporaryMaking;
    std::uint32_t mSegmentSize = kDbDefaultSegmentSize;
    smart_ptr<I_Disk_Location> mLocation;
    smart_ptr<DatabaseHeader> mHeader;
    I_DatabaseEx* mDatabase;  // not held: the database owns this storage
    std::array<smart_ptr<I_Volume>, kSlotCount> mVolumes;
    std::array<bool, kSlotCount> mAliased;
    EStorageType mStorageType;
    std::array<std::uint32_t, 5> mMacTypes{};  // 0: the process-wide default
};

}  // namespace orx
