// Cloning a database of 10 tables, each of 3 integer fields (one indexed)
// and, from the second table on, an ObjectPtr to the table before it, with
// data, into a new location; beside SQLite's VACUUM INTO of the same schema
// and rows (the pointer as an INTEGER column with a foreign key, indexed).
// The argument is the record count per table; both sources are filled once
// per run, and each iteration clones into a fresh place.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <string>

#include "bench_database.h"
#include "bench_sqlite.h"
#include "database/cloning/database_clone.h"
#include "zshared/values/field_types.h"
#include "zshared/system/property_container.h"

namespace orx::bench {
namespace {

constexpr int kTables = 10;
constexpr int kFields = 3;

// Fills the source table by table, because each pointer field needs the table before it to exist.
// The draws run record by record as f0, f1, f2 and then the pointer. SQLiteDb draws in the same
// order from the same seed, so changing the order here alone would give the two sources different
// rows.
struct OurDb : FreshDiskDatabase {
    explicit OurDb(long records) : FreshDiskDatabase(TempDir() + "/clone_ours_" + std::to_string(records)) {
        std::mt19937 rng(7);
        // Null while t1 is built, which is why t1 gets no pointer field; t2 to t10 each point to
        // the table before.
        smart_ptr<I_TableEx> previous;
        for (int t = 1; t <= kTables; ++t) {
            smart_ptr<I_TableEx> table = db->CreateTable(String("t") << t);
            // Plain pointers taken from temporary smart_ptrs: they are usable only while the table
            // keeps its fields, so they stay inside this pass of the loop.
            I_FieldEx* fields[kFields];
            for (int f = 0; f < kFields; ++f)
                fields[f] = table->CreateField(String("f") << f, kTypeLong, f == 0 ? kFieldIndexed : 0, nullptr).get();
            I_FieldEx* ptr = nullptr;
            if (previous) {
                smart_ptr<PropertyContainer> props = new PropertyContainer;
                props->Add(new Prop_Simple(String("Target"), smart_ptr<I_Unknown>(previous.get())));
                props->Add(new Prop_Simple(String("OnDeletion"), 1LL));
                ptr = table->CreateField(String("up"), kTypeObjectPtr, kFieldIndexed | kFieldNullable,
                                         smart_ptr<I_PropertyContainer>(props.get()))
                          .get();
            }
            for (long r = 0; r < records; ++r) {
                // Starts each record from a blank one; the fields are then filled one by one and
                // AddRecord stores the result.
                table->SetBlank(kValueAccessNew);
                for (I_FieldEx* f : fields) {
                    // The number alone is not the whole update: the null flag is cleared and the
                    // field marked dirty as separate steps, for the pointer field below as well.
                    f->get_Value(kValueAccessUpdate)->put_LLong(static_cast<long long>(rng() % 1000000));
                    f->put_IsNull(false, kValueAccessUpdate);
                    f->put_IsDirty(true);
                }
                if (ptr) {
                    // The remainder runs from 0 to records - 1, so adding 1 gives a record number
                    // from 1 to records. With 100,000 records, 0 becomes record 1 and 99,999
                    // becomes record 100,000, the size to which the target table was filled.
                    ptr->get_Value(kValueAccessUpdate)->put_ULong(static_cast<std::uint32_t>(rng() % records) + 1);
                    ptr->put_IsNull(false, kValueAccessUpdate);
                    ptr->put_IsDirty(true);
                }
                table->AddRecord();
            }
            db->Flush();
            // Set only after the table is filled and flushed, so the next table points to one that
            // already has its records.
            previous = table;
        }
    }
};

struct SQLiteDb : SqlitePeer {
    explicit SQLiteDb(long records) : SqlitePeer("clone_sqlite_" + std::to_string(records)) {
        // The transaction opened here spans all tables and ends with the COMMIT below. It must be
        // closed before the benchmark runs, since SQLite refuses VACUUM inside an open
        // transaction.
        Exec("PRAGMA journal_mode=DELETE; BEGIN;");
        std::mt19937 rng(7);
        for (int t = 1; t <= kTables; ++t) {
            std::string name = "t" + std::to_string(t);
            // Empty for t1. For t = 3 the column reads "up INTEGER REFERENCES t2(rowid)", and the
            // INSERT below gets its fourth placeholder under the same condition, t > 1.
            std::string up = t > 1 ? ", up INTEGER REFERENCES t" + std::to_string(t - 1) + "(rowid)" : "";
            Exec("CREATE TABLE " + name + "(f0 INTEGER, f1 INTEGER, f2 INTEGER" + up + ")");
            Exec("CREATE INDEX " + name + "_f0 ON " + name + "(f0)");
            if (t > 1) Exec("CREATE INDEX " + name + "_up ON " + name + "(up)");
            sqlite3_stmt* insert = Prepare("INSERT INTO " + name + " VALUES(?,?,?" + (t > 1 ? ",?" : "") + ")");
            for (long r = 0; r < records; ++r) {
                for (int f = 1; f <= kFields; ++f) sqlite3_bind_int64(insert, f, rng() % 1000000);
                if (t > 1) sqlite3_bind_int64(insert, 4, static_cast<long long>(rng() % records) + 1);
                sqlite3_step(insert);
                // A statement that has been stepped must be reset before it can take new bindings
                // for the next row.
                sqlite3_reset(insert);
            }
            sqlite3_finalize(insert);
        }
        Exec("COMMIT;");
    }
};

// Shared by both benchmarks, which ask it for the source of a given record count, and by main,
// which ends it.
RunFixtures<OurDb, SQLiteDb> gRun(512u << 20);

void BM_CloneDB_WithData(benchmark::State& state) {
    OurDb& source = gRun.OursFor(state.range(0));
    std::string path = TempDir() + "/clone_ours_copy";
    for (auto _ : state) {
        state.PauseTiming();
        // The copy of the round before, or one left by an earlier run, is removed with the clock
        // stopped, so each clone starts at an empty place.
        RemoveDatabaseFiles(path);
        state.ResumeTiming();
        CloneDB(source.db, smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(path)).get()), true);
    }
    RemoveDatabaseFiles(path);
    // Counts records, not clones: 10 tables of 100,000 records make 1,000,000 items per iteration.
    state.SetItemsProcessed(state.iterations() * kTables * state.range(0));
}

void BM_SQLiteVacuumInto(benchmark::State& state) {
    SQLiteDb& source = gRun.PeerFor(state.range(0));
    std::string path = TempDir() + "/clone_sqlite_copy";
    for (auto _ : state) {
        state.PauseTiming();
        // Needed for more than equal conditions: VACUUM INTO fails when the target file already
        // exists and is not empty.
        RemoveDatabaseFiles(path);
        state.ResumeTiming();
        source.Exec("VACUUM INTO '" + path + "'");
    }
    RemoveDatabaseFiles(path);
    state.SetItemsProcessed(state.iterations() * kTables * state.range(0));
}

// Wall-clock time is used because a clone waits for the disk, and CPU time would leave that
// waiting out.
BENCHMARK(BM_CloneDB_WithData)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SQLiteVacuumInto)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace orx::bench

// Written out instead of BENCHMARK_MAIN so that End runs after the last benchmark but before main
// returns, ahead of the destruction of global objects.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    orx::bench::gRun.End();
    return 0;
}
