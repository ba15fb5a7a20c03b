/*
 * Makes a backup of an open database by copying its volume files into a fresh folder. The
 * constructors only record the database and the destination; nothing is checked or touched until
 * Execute. Execute takes the serialisation, settles the parent folder, lists the disk files of the
 * storage, flushes, makes the new folder and copies file after file. Refusals and file errors
 * leave as exceptions.
 */
#include "database/cloning/database_backuper.h"

#include <ctime>
#include <filesystem>
#include <mutex>
#include <vector>

#include "database/database_imp.h"
#include "kernel/errors/exceptions.h"
#include "storage/i_database_storage.h"
#include "storage/journal/flush_mark.h"
#include "storage/volume/i_volume.h"
#include "zshared/streams/disk_location.h"
#include "zshared/streams/file_disk.h"

namespace orx {

namespace {

std::filesystem::path PathOf(I_Disk_Location const& l) { return std::filesystem::path(l.get_Path().toUtf8()); }

// Null gives null. Execute relies on a null answer to pass over volumes that are not on disk.
smart_ptr<I_Disk_Location> AsDisk(smart_ptr<I_Location> const& l) {
    return l ? smart_ptr<I_Disk_Location>(static_cast<I_Disk_Location*>(l->QueryInterface(I_Disk_Location::kIID)))
             : nullptr;
}

// The folder, made when missing.
smart_ptr<I_Disk_Location> PrepareFolder(smart_ptr<I_Disk_Location> const& parent, String const& name) {
    smart_ptr<I_Disk_Location> folder = parent->get_ChildLocation(name);
    std::error_code ec;
    std::filesystem::create_directories(PathOf(*folder), ec);
    // A folder already there leaves ec clear, so ec is tested and not the returned bool.
    if (ec) throw xOSFileError(0x59502, folder->get_Path());
    return folder;
}

constexpr std::uint32_t kChunk = 1 << 20;

// A copy of the description volume clears the flush mark, which stays set
// in the open database's file between commits: the copy goes without the
// journal, and its open must not take it for a flush cut short.
void CopyFile(smart_ptr<I_Disk_Location> const& source, smart_ptr<I_Disk_Location> const& folder,
              bool clearFlushMark) {
    smart_ptr<I_File> in = CreateFile(smart_ptr<I_Location>(source.get()));
    in->put_IsReadOnly(true);
    in->Open();
    smart_ptr<I_File> out =
        CreateFile(smart_ptr<I_Location>(folder->get_ChildLocation(source->get_FileName()).get()));
    out->Create();
    std::vector<char> buffer(kChunk);
    std::uint64_t size = in->get_Length();
    for (std::uint64_t at = 0; at < size;) {
        // The last piece is the remainder: a file of 2.5 MiB goes as 1 MiB, 1 MiB and 0.5 MiB.
        auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(kChunk, size - at));
        if (in->Read(buffer.data(), at, n) != n) throw xOSFileError(0x59504, source->get_Path(), String("read short"));
        out->Write(buffer.data(), at, n);
        at += n;
    }
    // Comes after the loop, which would otherwise overwrite it with the source's mark. A file that
    // ends at or before the offset holds no mark and must not be lengthened.
    if (clearFlushMark && size > kFlushMarkOffset) WriteFlushMark(*out, EFlushMark::kClear, false);
    out->Flush();
    out->Close();
    in->Close();
}

}  // namespace

smart_ptr<I_Disk_Location> CreateBackupLocation(smart_ptr<I_Disk_Location> parent) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[64];
    // tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 prints as 202401.
    std::snprintf(name, sizeof name, "%04d%02d%02d_%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::error_code ec;
    std::filesystem::create_directories(PathOf(*parent), ec);
    for (int n = 1;; ++n) {
        String folderName(name);
        if (n > 1) folderName << "_" << n;
        smart_ptr<I_Disk_Location> folder = parent->get_ChildLocation(folderName);
        // True only when this call made the folder, so two backups can't share one. False with ec
        // clear means the name is taken, and the next number is tried.
        if (std::filesystem::create_directory(PathOf(*folder), ec)) return folder;
        if (ec) throw xOSFileError(0x59502, folder->get_Path());
    }
}

DatabaseBackuper::DatabaseBackuper(I_DatabaseEx* database, String const& path)
    : mDatabase(dynamic_cast<Database_imp*>(database)), mPath(path) {}

// mPath stays empty, so a folder that is not on disk leads Execute to the default "Backup" folder.
DatabaseBackuper::DatabaseBackuper(I_DatabaseEx* database, smart_ptr<I_Location> folder)
    : mDatabase(dynamic_cast<Database_imp*>(database)), mParentFolder(AsDisk(folder)) {}

void DatabaseBackuper::PrepareBackupLocation_() {
    if (mPath.isEmpty()) {
        smart_ptr<I_Disk_Location> db = AsDisk(mDatabase->get_Location());
        if (!db) throw xDBError(0x51501);
        mParentFolder = PrepareFolder(db->get_Parent(), String("Backup"));
        return;
    }
    smart_ptr<I_Disk_Location> given = CreateDiskLocation(mPath);
    if (!given || !given->get_Exists() || !given->get_IsFolder()) throw xOSFileError(0x59502, mPath);
    mParentFolder = given;
}

void DatabaseBackuper::Execute() {
    if (!mDatabase) throw xFeatureError(0xA000, String("Backup"));
    // Taken before the state is checked, so the database can't be closed between the checks and
    // the copy.
    std::lock_guard lock(*mDatabase->get_Mutex());
    if (!mDatabase->get_IsOpen()) throw xOSFileError(0x59505, mDatabase->get_Name());
    // A copy inside a transaction would hold what it has not committed.
    mDatabase->RefuseInTransaction("BACKUP DATABASE");
    // The parent is kept, so a second Execute reuses it and makes another folder inside.
    if (!mParentFolder) PrepareBackupLocation_();
    if (!mParentFolder->get_Exists()) throw xOSFileError(0x59502, mParentFolder->get_Path());
    std::vector<smart_ptr<I_Disk_Location>> sources;
    DbStorage& storage = mDatabase->get_DbStorage();
    bool descriptionFirst = false;
    for (std::uint32_t slot : {kSlotDescription, kSlotData, kSlotBlobs, kSlotIndexes}) {
        // A copy keeps its source's file name, so each file may be listed only once.
        if (storage.get_IsAliased(slot)) continue;
        smart_ptr<I_Volume> v = storage.get_Volume(slot);
        if (!v) continue;
        if (smart_ptr<I_Disk_Location> l = AsDisk(v->get_Location())) {
            descriptionFirst |= sources.empty() && slot == kSlotDescription;
            sources.push_back(l);
        }
    }
    // Refused before CreateBackupLocation, so no empty backup folder is left behind.
    if (sources.empty()) throw xFeatureError(0xA000, String("Backup of a database in memory"));
    mDatabase->Flush();
    mBackupFolder = CreateBackupLocation(mParentFolder);
    // s refers into the vector, so comparing addresses picks out the first element, the only one
    // that can be the description.
    for (auto const& s : sources) CopyFile(s, mBackupFolder, &s == &sources.front() && descriptionFirst);
}

}  // namespace orx
