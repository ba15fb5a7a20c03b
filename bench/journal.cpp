// Journalled random 8-byte updates with a commit every 1,000 updates: a data
// volume of 1,000,000 integers on disk, changed in memory page by page; the
// first change of a page saves its on-disk bytes in the rollback journal, a
// commit writes the dirty pages back, syncs the volume and empties the
// journal. Beside it SQLite in rollback-journal mode (journal_mode=DELETE,
// synchronous=FULL) updates an integer column of the same rows with the
// same values, 1,000 updates a transaction. Counters: committed pages a
// second, the journal's length per saved page at the commit and the syncs
// a commit makes. Nothing sits between the engine and the OS but a copy of
// the plain table that counts its syncs: the real file path is measured.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "storage/journal/db_storage_journal.h"
#include "storage/journal/rollback_journal_ops.h"
#include "storage/volume/caches.h"
#include "storage/volume/i_file_iterator.h"
#include "storage/volume/make_file_iterator.h"
#include "zshared/streams/db_file_names.h"
#include "zshared/streams/disk_location.h"
#include "zshared/streams/file_disk.h"
#include "zshared/streams/file_system_ops.h"

namespace {

using namespace orx;

// Eight-byte records, so 512 of them fill a page and none crosses a page border.
constexpr std::uint32_t kRecords = 1000000;
constexpr int kUpdatesPerCommit = 1000;
constexpr std::uint32_t kPage = 4096;

// Counts the syncs of the engine's files while it lives.
std::uint64_t gSyncs = 0;
// Puts its own table of file operations in place of the global one and restores the former at the
// end. The global pointer refers to the member mOps, so the object must stay where it is, hence no
// copying. Counters that overlap have to end in reverse order.
class SyncCounter {
public:
    SyncCounter() : mOld(gpFileSystemOps), mOps(GetPosixFileSystemOps()) {
        mOps.fdatasync = [](int fd) {
            ++gSyncs;
            // Goes to the plain table and not through gpFileSystemOps, which by now leads back to
            // this function.
            return GetPosixFileSystemOps().fdatasync(fd);
        };
        gpFileSystemOps = &mOps;
    }
    ~SyncCounter() { gpFileSystemOps = mOld; }
    SyncCounter(SyncCounter const&) = delete;
    SyncCounter& operator=(SyncCounter const&) = delete;

private:
    FileSystemOps const* mOld;
    FileSystemOps mOps;
};

// Starts from an empty folder, so files left by a broken run do not mix into this one.
std::string TempFolder(char const* name) {
    auto path = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path.string();
}

smart_ptr<I_File> DiskFile(std::string const& path) {
    return CreateFile(smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(path))));
}

// A database with one journalled data volume (slot 1).
class BenchDb : public I_RBJournalDatabase {
public:
    // mData's path is built from the member mFolder, as the argument has been moved from by then.
    // This relies on mFolder being declared before mData.
    explicit BenchDb(std::string folder) : mFolder(std::move(folder)), mData(DiskFile(mFolder + "/bench.1")) {}
    I_File& Data() { return *mData; }
    smart_ptr<I_Location> get_Location() const override {
        return smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(mFolder + "/bench")));
    }
    smart_ptr<I_Location> get_RBJournalFolder() const override { return mJournalFolder; }
    void put_RBJournalFolder(smart_ptr<I_Location> f) override { mJournalFolder = f; }
    bool get_IsInMemory() const override { return false; }
    bool get_IsReadOnly() const override { return false; }
    bool get_JournalSwapNeeded() const override { return false; }
    // Slot 1 is the only volume; any other slot has no file.
    I_File* get_VolumeOSFile(std::uint16_t slot) const override { return slot == 1 ? mData.get() : nullptr; }
    // The volume is a file of its own, so a position in it is also the offset in slot 1. For a
    // foreign file the answer is false and the outputs stay untouched.
    bool LocatePage(I_File* file, std::uint64_t position, std::uint16_t& slot, std::uint64_t& offset,
                    bool& direct) const override {
        if (file != mData.get()) return false;
        slot = 1;
        offset = position;
        direct = false;
        return true;
    }
    // Nothing to keep: the benchmark holds the journal itself and passes it to commit and close.
    void Set_RB_Journal(I_RollbackJournal*) override {}

private:
    std::string mFolder;
    smart_ptr<I_File> mData;
    smart_ptr<I_Location> mJournalFolder;
};

// `record` counts from 0; the SQLite side adds 1 to get its row id.
struct Update {
    std::uint32_t record;
    std::int64_t value;
};

// The fixed seed gives each benchmark the same updates. Values in braces are evaluated left to
// right, so the record is always drawn before the value.
std::vector<Update> MakeUpdates(std::size_t n) {
    std::mt19937_64 rng(77);
    std::vector<Update> u(n);
    for (auto& x : u) x = {static_cast<std::uint32_t>(rng() % kRecords), static_cast<std::int64_t>(rng())};
    return u;
}

void BM_JournalledUpdates(benchmark::State& state) {
    std::string folder = TempFolder("zk_bench_journal");
    BenchDb db(folder);
    db.Data().Create();
    // Page 0 stands for the volume header; records start at page 1.
    std::vector<char> image((kRecords * 8 / kPage + 2) * kPage, 0);
    // The image has 8,000,000 / 4096 + 2 = 1,955 pages: the header page, 1,953 full pages of
    // records and one for the rest. Written and flushed before the journal exists, it makes memory
    // and disk equal at the start.
    db.Data().Write(image.data(), 0, static_cast<std::uint32_t>(image.size()));
    db.Data().Flush();
    auto journal = Create_RB_Journal(db);
    std::vector<Update> updates = MakeUpdates(1 << 20);
    std::size_t next = 0;
    std::set<std::uint64_t> dirty;
    std::uint64_t pages = 0, commits = 0, journalBytes = 0;
    // Set up after the preparation, so only syncs of the loop count. gSyncs is never set back to 0
    // and may hold those of an earlier benchmark, hence the difference from syncs0.
    SyncCounter counter;
    std::uint64_t syncs0 = gSyncs;
    for (auto _ : state) {
        for (int i = 0; i < kUpdatesPerCommit; ++i) {
            // The list of 1,048,576 updates starts over when used up, after about 1,048 commits.
            Update const& u = updates[next++ % updates.size()];
            // Record 1000 lies at 4096 + 8000 = 12096, which rounds down to the page at 8192.
            std::uint64_t at = kPage + std::uint64_t(u.record) * 8;
            std::uint64_t page = at / kPage * kPage;
            // Has to come before the memcpy: until its first change the page in memory still
            // equals the one on disk, and those old bytes are what a rollback needs. Later changes
            // of the page before the commit find it in the set and save nothing.
            if (dirty.insert(page).second) journal->AddPage(&db.Data(), page, image.data() + page);
            std::memcpy(image.data() + at, &u.value, 8);
        }
        // The saved pages must be out before the volume is overwritten, or a crash in between
        // would leave changed pages with no old bytes to restore.
        FlushAllRBJournals_alg_impl();
        for (std::uint64_t page : dirty) db.Data().Write(image.data() + page, page, kPage);
        pages += dirty.size();
        dirty.clear();
        // Read ahead of the commit, which empties the journal.
        journalBytes += journal->get_FileLength();
        Commit_RB_Journal(journal.get(), db);
        ++commits;
    }
    state.counters["syncs/commit"] =
        static_cast<double>(gSyncs - syncs0) / static_cast<double>(commits ? commits : 1);
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
    state.counters["journal_bytes/page"] =
        static_cast<double>(journalBytes) / static_cast<double>(pages ? pages : 1);
    state.counters["updates/s"] =
        benchmark::Counter(static_cast<double>(commits * kUpdatesPerCommit), benchmark::Counter::kIsRate);
    Close_RB_Journal(journal.get(), db);
    db.Data().Close();
    std::filesystem::remove_all(folder);
}
// Real time, because a commit mostly waits for the disk and CPU time would leave that out. The
// per-second counters are divided by it too.
BENCHMARK(BM_JournalledUpdates)->Unit(benchmark::kMillisecond)->UseRealTime();


// The same updates through the whole storage: an embedded file of the data
// volume of a database storage behind the page caches, committed with the
// storage's flush.
void BM_JournalledUpdatesOnStorage(benchmark::State& state) {
    std::string folder = TempFolder("zk_bench_journal_storage");
    // The caches are made before the storage that works through them and destroyed only after it
    // is closed.
    CreateCaches(64u << 20);
    SetDefaultExtentions();
    smart_ptr<DbStorage> storage = new DbStorage(nullptr, kStorage_Disk);
    storage->put_Location(CreateDiskLocation(String::fromUtf8(folder + "/bench.vdb")));
    storage->put_Mode(4);
    storage->Create();
    VolumeJournalOwner owner(storage->get_Location());
    AttachStorageVolumes(owner, *storage);
    auto journal = Create_RB_Journal(owner);
    smart_ptr<I_File> file = storage->get_Volume(1)->MakeNewEmbeddedFile(1);
    file->Create();
    auto it = MakeNewFileIterator(file, 1);
    {
        // The block frees the 8,000,000 zero bytes before the timed part.
        std::vector<char> zeros(std::size_t(kRecords) * 8, 0);
        it->Write(zeros.data(), static_cast<std::uint32_t>(zeros.size()));
    }
    // Commits the fill, so that the first timed commit does not carry it.
    CommitDbStorage(*storage, journal.get(), owner);
    std::vector<Update> updates = MakeUpdates(1 << 20);
    std::size_t next = 0;
    std::uint64_t commits = 0, journalBytes = 0;
    // The page count just after a commit, taken as the base that each later count is measured
    // from.
    std::uint64_t pages0 = journal->get_PageCount();
    std::uint64_t pages = 0;
    SyncCounter counter;
    std::uint64_t syncs0 = gSyncs;
    for (auto _ : state) {
        for (int i = 0; i < kUpdatesPerCommit; ++i) {
            Update const& u = updates[next++ % updates.size()];
            // Positions are relative to the embedded file, with no header page to skip: record
            // 1000 is at 8000.
            it->put_Pos(std::uint64_t(u.record) * 8);
            it->Write(reinterpret_cast<char const*>(&u.value), 8);
        }
        // The page count and the length are read between this flush and the commit, while the
        // journal still holds this round's pages.
        FlushAllRBJournals_alg_impl();
        // Pages saved in the journal: one per changed page (plus service pages).
        pages += journal->get_PageCount() - pages0;
        journalBytes += journal->get_FileLength();
        CommitDbStorage(*storage, journal.get(), owner);
        ++commits;
    }
    state.counters["syncs/commit"] =
        static_cast<double>(gSyncs - syncs0) / static_cast<double>(commits ? commits : 1);
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
    state.counters["journal_bytes/page"] =
        static_cast<double>(journalBytes) / static_cast<double>(pages ? pages : 1);
    state.counters["updates/s"] =
        benchmark::Counter(static_cast<double>(commits * kUpdatesPerCommit), benchmark::Counter::kIsRate);
    // Taken down from the inside out: the iterator goes before its file, the file and the journal
    // before the storage, and the caches after that.
    it = nullptr;
    file->Close();
    Close_RB_Journal(journal.get(), owner);
    storage->Close();
    DestroyCaches();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_JournalledUpdatesOnStorage)->Unit(benchmark::kMillisecond)->UseRealTime();

// Aborts on an error, so a failed setup cannot pass for a fast result.
void Exec(sqlite3* db, char const* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
}

void BM_SQLiteRollbackJournalUpdates(benchmark::State& state) {
    std::string folder = TempFolder("zk_bench_journal_sqlite");
    sqlite3* db = nullptr;
    sqlite3_open((folder + "/bench.sqlite").c_str(), &db);
    // The page size only takes effect while the database is still empty, so it is set before the
    // table is created. It equals kPage.
    Exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA page_size=4096;");
    // A negative size is in KiB: 65,536 of them make 64 MiB, as much as CreateCaches gets in the
    // storage benchmark.
    Exec(db, "PRAGMA cache_size=-65536;");
    Exec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, v INTEGER)");
    Exec(db, "BEGIN");
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, 0)", -1, &ins, nullptr);
    for (std::uint32_t i = 0; i < kRecords; ++i) {
        sqlite3_bind_int64(ins, 1, i + 1);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    Exec(db, "COMMIT");
    sqlite3_stmt* upd = nullptr;
    sqlite3_prepare_v2(db, "UPDATE t SET v=? WHERE id=?", -1, &upd, nullptr);
    std::vector<Update> updates = MakeUpdates(1 << 20);
    std::size_t next = 0;
    std::uint64_t commits = 0;
    for (auto _ : state) {
        // Without the explicit transaction each update would commit, and sync, on its own.
        Exec(db, "BEGIN");
        for (int i = 0; i < kUpdatesPerCommit; ++i) {
            Update const& u = updates[next++ % updates.size()];
            sqlite3_bind_int64(upd, 1, u.value);
            sqlite3_bind_int64(upd, 2, u.record + 1);
            sqlite3_step(upd);
            sqlite3_reset(upd);
        }
        Exec(db, "COMMIT");
        ++commits;
    }
    state.counters["updates/s"] =
        benchmark::Counter(static_cast<double>(commits * kUpdatesPerCommit), benchmark::Counter::kIsRate);
    // sqlite3_close refuses to close a connection that still has open statements, so the statement
    // goes first.
    sqlite3_finalize(upd);
    sqlite3_close(db);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SQLiteRollbackJournalUpdates)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
