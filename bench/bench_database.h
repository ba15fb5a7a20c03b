// The real home of the benchmarks' tables: the kernel started on first use
// (a 64 MiB main cache) and stopped at exit; one database in memory for the
// whole run, whose tables keep memory files as SQLite's ":memory:" peers
// keep theirs, and databases on disk for the disk benchmarks. A BenchTable
// is a table of one of them with a given number of empty records, whose
// fields the benchmarks create and fill value by value.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench_files.h"
#include "database/create_database.h"
#include "fields/i_field_ex.h"
#include "kernel/process/startup.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/bit_set.h"
#include "zshared/streams/disk_location.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_factory.h"

namespace orx::bench {

// `count` values drawn evenly from 0..distinct-1 by a generator of `seed`,
// so every run and its SQLite twin see the same data.
inline std::vector<int> SeededInts(RecID count, int distinct, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(0, distinct - 1);
    std::vector<int> v(count);
    for (auto& x : v) x = d(rng);
    return v;
}

// 0..count-1 in an order shuffled by a generator of `seed`.
inline std::vector<int> ShuffledInts(int count, unsigned seed) {
    std::vector<int> v(static_cast<std::size_t>(count));
    std::iota(v.begin(), v.end(), 0);
    std::shuffle(v.begin(), v.end(), std::mt19937(seed));
    return v;
}

inline constexpr std::uint32_t kKernelCacheBytes = 64u << 20;

class Kernel {
public:
    static void Start() { static Kernel the; }

private:
    Kernel() { ZephrineInit(kKernelCacheBytes); }
    ~Kernel() { ZephrineShutDown(); }
};

// The kernel for one scope, with a main cache of its own size, for the
// benchmarks that start and stop it around their runs.
class ScopedKernel {
public:
    explicit ScopedKernel(std::uint32_t cacheBytes) { ZephrineInit(cacheBytes); }
    ~ScopedKernel() { ZephrineShutDown(); }
    ScopedKernel(ScopedKernel const&) = delete;
    ScopedKernel& operator=(ScopedKernel const&) = delete;
};

// A new database on disk at the path, after what an earlier run left there
// is removed; the caller closes it.
inline smart_ptr<I_Database> NewDiskDatabase(std::string const& path) {
    RemoveDatabaseFiles(path);
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Disk);
    db->put_Location(CreateDiskLocation(String::fromUtf8(path)));
    db->Create();
    return db;
}

// A fixture's database, made new at the path; closed, and its files
// removed, when the fixture goes.
struct FreshDiskDatabase {
    explicit FreshDiskDatabase(std::string where) : path(std::move(where)), db(NewDiskDatabase(path)) {}
    ~FreshDiskDatabase() {
        db->Close();
        db = nullptr;
        RemoveDatabaseFiles(path);
    }
    FreshDiskDatabase(FreshDiskDatabase const&) = delete;
    FreshDiskDatabase& operator=(FreshDiskDatabase const&) = delete;

    std::string const path;
    smart_ptr<I_Database> db;
};

// The fixtures of a run, ours and the peer's, each made once per argument
// on first use and kept; ours start the kernel first. End ends them in
// order, the databases before the kernel, instead of leaving it to static
// destruction.
template <class Ours, class Peer>
class RunFixtures {
public:
    explicit RunFixtures(std::uint32_t cacheBytes) : mCacheBytes(cacheBytes) {}

    Ours& OursFor(long argument) {
        if (!mKernel) mKernel = std::make_unique<ScopedKernel>(mCacheBytes);
        return Made(mOurs, argument);
    }
    Peer& PeerFor(long argument) { return Made(mPeers, argument); }
    void End() {
        mOurs.clear();
        mPeers.clear();
        mKernel.reset();
    }

private:
    template <class Fixture>
    static Fixture& Made(std::map<long, std::unique_ptr<Fixture>>& made, long argument) {
        auto& slot = made[argument];
        if (!slot) slot = std::make_unique<Fixture>(argument);
        return *slot;
    }

    std::uint32_t mCacheBytes;
    std::unique_ptr<ScopedKernel> mKernel;
    std::map<long, std::unique_ptr<Ours>> mOurs;
    std::map<long, std::unique_ptr<Peer>> mPeers;
};

class MemoryDatabase {
public:
    static I_Database& Get() {
        static MemoryDatabase the;
        return *the.mDb;
    }

private:
    MemoryDatabase() {
        Kernel::Start();
        mDb = CreateDatabase(kStorage_RAM);
        // A database in memory writes no file; the location only names it.
        mDb->put_Location(CreateDiskLocation(String("bench_memory_database")));
        mDb->Create();
    }
    ~MemoryDatabase() {
        mDb->Close();
        mDb = nullptr;
    }
    smart_ptr<I_Database> mDb;
};

// A database made at the path, thrown out with its files when it goes.
class DiskDatabase {
public:
    explicit DiskDatabase(std::string const& path) {
        Kernel::Start();
        mDb = CreateDatabase(kStorage_Disk);
        mDb->put_Location(CreateDiskLocation(String::fromUtf8(path)));
        mDb->Create();
    }
    ~DiskDatabase() { mDb->ThrowOut(); }
    DiskDatabase(DiskDatabase const&) = delete;
    DiskDatabase& operator=(DiskDatabase const&) = delete;

    I_Database& operator*() const { return *mDb; }

private:
    smart_ptr<I_Database> mDb;
};

// Dropped from its database when it goes; the database must outlive it.
class BenchTable {
public:
    explicit BenchTable(RecID rows) : BenchTable(MemoryDatabase::Get(), rows) {}
    BenchTable(I_Database& db, RecID rows) : mDb(&db) {
        static unsigned made = 0;
        mTable = db.CreateTable(String("bench") << static_cast<long long>(++made));
        for (RecID r = 0; r < rows; ++r) mTable->AddRecord();
    }
    ~BenchTable() { mDb->DropTable(mTable); }
    BenchTable(BenchTable const&) = delete;
    BenchTable& operator=(BenchTable const&) = delete;

    I_TableEx* operator->() const { return mTable.get(); }
    I_TableEx& operator*() const { return *mTable; }
    smart_ptr<I_TableEx> const& get() const { return mTable; }

    smart_ptr<I_FieldEx> AddField(char const* name, std::uint32_t type, std::uint16_t flags = 0,
                                  smart_ptr<I_PropertyContainer> props = nullptr) {
        return mTable->CreateField(String(name), type, flags, props);
    }

private:
    I_Database* mDb;
    smart_ptr<I_TableEx> mTable;
};

// Writes values[0 .. rows) as Long values straight into records 1 .. rows
// of the field.
inline void WriteLongs(I_FieldEx& field, std::vector<int> const& values, RecID rows) {
    smart_ptr<I_Value> v = internal::CreateValue(kTypeLong);
    for (RecID r = 1; r <= rows; ++r) {
        v->put_Long(values[r - 1]);
        field.WriteValue(r, v.get());
    }
}

}  // namespace orx::bench
