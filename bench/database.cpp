// Creating and opening databases of many tables, beside SQLite: N tables of
// 10 fields with 2 of them indexed. Ours: Create, the tables and fields,
// Close; Open and the table count read the whole schema back, or Open and
// one table asked for by name read that table alone. SQLite: the same
// CREATE TABLE and CREATE INDEX statements in one transaction; its open runs
// a statement on sqlite_master so that the whole schema is parsed, or one
// SELECT of the last table. Our volumes use 4 KiB
// segments, SQLite's page size: every field keeps files of its own, and the
// default 32 KiB segments would make the 10,000-table files 5 GB.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

#include "bench_database.h"
#include "zshared/values/field_types.h"

namespace orx::bench {
namespace {

std::string DbPath(char const* name, long tables) {
    return TempDir() + "/" + name + std::to_string(tables);
}

void MakeOurs(std::string const& path, long tables) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Disk);
    db->put_Location(CreateDiskLocation(String::fromUtf8(path)));
    db->put_SegmentSize(4096);
    db->Create();
    for (long t = 1; t <= tables; ++t) {
        smart_ptr<I_TableEx> table = db->CreateTable(String("t") << static_cast<long long>(t));
        for (int f = 1; f <= 10; ++f) {
            std::uint32_t type = f % 2 ? kTypeLong : kTypeVarChar;
            table->CreateField(String("f") << f, type, f <= 2 ? kFieldIndexed : 0, nullptr);
        }
    }
    db->Close();
}

void MakeSQLite(std::string const& path, long tables) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    std::string sql = "BEGIN;";
    for (long t = 1; t <= tables; ++t) {
        std::string name = "t" + std::to_string(t);
        sql += "CREATE TABLE " + name + "(";
        for (int f = 1; f <= 10; ++f) sql += (f > 1 ? "," : "") + ("f" + std::to_string(f)) + (f % 2 ? " INTEGER" : " VARCHAR(20)");
        sql += ");CREATE INDEX " + name + "_f1 ON " + name + "(f1);CREATE INDEX " + name + "_f2 ON " + name + "(f2);";
    }
    sql += "COMMIT;";
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void BM_Create(benchmark::State& state) {
    ScopedKernel kernel(64u << 20);
    std::string path = DbPath("create_ours_", state.range(0));
    for (auto _ : state) {
        RemoveDatabaseFiles(path);
        MakeOurs(path, state.range(0));
    }
    RemoveDatabaseFiles(path);
}

void BM_SQLiteCreate(benchmark::State& state) {
    std::string path = DbPath("create_sqlite_", state.range(0));
    for (auto _ : state) {
        RemoveDatabaseFiles(path);
        MakeSQLite(path, state.range(0));
    }
    RemoveDatabaseFiles(path);
}

// Our files of state.range(0) tables, opened, used and closed each round.
template <class Use>
void OpenUseAndClose(benchmark::State& state, char const* name, Use use) {
    ScopedKernel kernel(64u << 20);
    std::string path = DbPath(name, state.range(0));
    RemoveDatabaseFiles(path);
    MakeOurs(path, state.range(0));
    for (auto _ : state) {
        smart_ptr<I_Database> db = CreateDatabase(kStorage_Disk);
        db->put_Location(CreateDiskLocation(String::fromUtf8(path)));
        db->Open();
        use(*db);
        db->Close();
    }
    RemoveDatabaseFiles(path);
}

void BM_Open(benchmark::State& state) {
    OpenUseAndClose(state, "open_ours_", [&](I_Database& db) {
        if (db.get_TableCount() != static_cast<std::uint32_t>(state.range(0))) state.SkipWithError("lost tables");
    });
}

// Open, one table asked for by name and its field count read, Close: what
// a host that opens a database for one look-up pays; the tables never used
// are not read.
void BM_OpenOneTable(benchmark::State& state) {
    OpenUseAndClose(state, "open_one_ours_", [&](I_Database& db) {
        smart_ptr<I_TableEx> table = db.get_Table(String("t") << static_cast<long long>(state.range(0)));
        if (!table || table->get_FieldCount() != 10) state.SkipWithError("lost the table");
    });
}

void BM_SQLiteOpenOneTable(benchmark::State& state) {
    std::string path = DbPath("open_one_sqlite_", state.range(0));
    RemoveDatabaseFiles(path);
    MakeSQLite(path, state.range(0));
    std::string const sql = "SELECT f1 FROM t" + std::to_string(state.range(0)) + " WHERE rowid = 1";
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) state.SkipWithError("lost the table");
        sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    RemoveDatabaseFiles(path);
}

void BM_SQLiteOpen(benchmark::State& state) {
    std::string path = DbPath("open_sqlite_", state.range(0));
    RemoveDatabaseFiles(path);
    MakeSQLite(path, state.range(0));
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &stmt, nullptr);
        sqlite3_step(stmt);
        if (sqlite3_column_int(stmt, 0) != 3 * state.range(0)) state.SkipWithError("lost tables");
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    RemoveDatabaseFiles(path);
}

BENCHMARK(BM_Create)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SQLiteCreate)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Open)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SQLiteOpen)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OpenOneTable)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SQLiteOpenOneTable)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace orx::bench

BENCHMARK_MAIN();
