// The real home of the benchmarks' tables: one database in memory for the
// whole run, its kernel started on first use and stopped at exit. A
// MemoryTable is a table of it with a given number of empty records, whose
// fields the benchmarks create and fill value by value; its files are memory
// files, as SQLite's ":memory:" peers keep theirs.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "database/create_database.h"
#include "fields/i_field_ex.h"
#include "kernel/startup.h"
#include "tables/i_table_ex.h"
#include "zshared/bit_set.h"
#include "zshared/disk_location.h"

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

class MemoryDatabase {
public:
    static I_Database& Get() {
        static MemoryDatabase the;
        return *the.mDb;
    }

private:
    MemoryDatabase() {
        ZephrineInit(64u << 20);
        mDb = CreateDatabase(kStorage_RAM);
        // A database in memory writes no file; the location only names it.
        mDb->put_Location(CreateDiskLocation(String("bench_memory_database")));
        mDb->Create();
    }
    ~MemoryDatabase() {
        mDb->Close();
        mDb = nullptr;
        ZephrineShutDown();
    }
    smart_ptr<I_Database> mDb;
};

class MemoryTable {
public:
    explicit MemoryTable(RecID rows) {
        static unsigned made = 0;
        mTable = MemoryDatabase::Get().CreateTable(String("bench") << static_cast<long long>(++made));
        for (RecID r = 0; r < rows; ++r) mTable->AddRecord();
    }
    ~MemoryTable() { MemoryDatabase::Get().DropTable(mTable); }
    MemoryTable(MemoryTable const&) = delete;
    MemoryTable& operator=(MemoryTable const&) = delete;

    I_TableEx* operator->() const { return mTable.get(); }
    I_TableEx& operator*() const { return *mTable; }
    smart_ptr<I_TableEx> const& get() const { return mTable; }

    smart_ptr<I_FieldEx> AddField(char const* name, std::uint32_t type, std::uint16_t flags = 0,
                                  smart_ptr<I_PropertyContainer> props = nullptr) {
        return mTable->CreateField(String(name), type, flags, props);
    }

private:
    smart_ptr<I_TableEx> mTable;
};

}  // namespace orx::bench
