// A database double for journal tests: three volume files on disk (slots
// 0 to 2) in a temporary folder, where a page of a volume file lies at its
// own position. Files are made through the OS seam, so the fault-injecting
// table sees every call.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "storage/journal/i_rollback_journal.h"
#include "storage/journal/i_rb_journal_database.h"
#include "support/temp_folder.h"
#include "zshared/streams/disk_location.h"
#include "zshared/streams/file_disk.h"

namespace orx::test {

class JournalTestDb : public I_RBJournalDatabase {
public:
    explicit JournalTestDb(std::string folder, bool swap = false) : mFolder(std::move(folder)), mSwap(swap) {
        for (int i = 0; i < 3; ++i) mVolumes[i] = File(VolumePath(i));
    }

    std::string VolumePath(int slot) const { return mFolder + "/db" + (slot ? "." + std::to_string(slot) : ""); }
    std::string JournalPath() const { return mFolder + "/db.journal"; }
    static smart_ptr<I_File> File(std::string const& path) {
        return CreateFile(smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(path))));
    }
    I_File& Volume(int slot) { return *mVolumes[slot]; }
    void OpenVolumes() {
        for (auto& v : mVolumes)
            if (v->get_Exists()) v->Open(); else v->Create();
    }
    void CloseVolumes() {
        for (auto& v : mVolumes)
            if (v->get_IsOpen()) v->Close();
    }
    I_RollbackJournal* mAttached = nullptr;
    bool mReadOnly = false;
    bool mInMemory = false;
    bool mNoBlobVolume = false;
    // Pages of the volume files count as written directly (as a volume's
    // own pages are), not through a cache.
    bool mDirect = false;
    // The flush mark is kept in volume 0, as a database keeps it in its
    // description volume.
    bool mKeepsFlushMark = false;

    smart_ptr<I_Location> get_Location() const override {
        return smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(mFolder + "/db")));
    }
    smart_ptr<I_Location> get_RBJournalFolder() const override { return mJournalFolder; }
    void put_RBJournalFolder(smart_ptr<I_Location> folder) override { mJournalFolder = folder; }
    bool get_IsInMemory() const override { return mInMemory; }
    bool get_IsReadOnly() const override { return mReadOnly; }
    bool get_JournalSwapNeeded() const override { return mSwap; }
    I_File* get_VolumeOSFile(std::uint16_t slot) const override {
        if (slot >= 3 || (slot == 2 && mNoBlobVolume)) return nullptr;
        return mVolumes[slot].get();
    }
    bool LocatePage(I_File* file, std::uint64_t position, std::uint16_t& slot,
                    std::uint64_t& offset, bool& direct) const override {
        direct = mDirect;
        for (std::uint16_t i = 0; i < 3; ++i)
            if (mVolumes[i].get() == file) {
                slot = i;
                offset = position;
                return true;
            }
        return false;
    }
    void Set_RB_Journal(I_RollbackJournal* journal) override { mAttached = journal; }
    I_File* get_FlushMarkFile() const override { return mKeepsFlushMark ? mVolumes[0].get() : nullptr; }

private:
    std::string mFolder;
    bool mSwap;
    smart_ptr<I_File> mVolumes[3];
    smart_ptr<I_Location> mJournalFolder;
};

inline std::string ReadFileBytes(std::string const& path) {
    auto f = JournalTestDb::File(path);
    if (!f->get_Exists()) return {};
    f->put_IsReadOnly(true);
    f->Open();
    std::string out(f->get_Length(), '\0');
    if (!out.empty()) f->Read(out.data(), 0, static_cast<std::uint32_t>(out.size()));
    f->Close();
    return out;
}

inline void WriteFileBytes(std::string const& path, std::uint64_t pos, std::string const& bytes) {
    auto f = JournalTestDb::File(path);
    f->Open();
    f->Write(bytes.data(), pos, static_cast<std::uint32_t>(bytes.size()));
    f->Close();
}

}  // namespace orx::test
