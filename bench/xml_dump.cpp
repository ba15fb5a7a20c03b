// A database of one table of 10^6 records (an integer, a real and a text of
// up to 32 characters) written as an XML dump and loaded into a new
// database, beside SQLite writing the same rows as the INSERT statements of
// its .dump (quote() of each value) to a file and reading that file back
// into a new database in one transaction. Both dumps are UTF-8 files.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "bench_database.h"
#include "bench_ratio_reporter.h"
#include "bench_sqlite.h"

namespace orx::bench {
namespace {

// Fills an orx database and an SQLite database with the same seeded rows, then times dumping each
// to a text file and loading such a file into a new database. gRun supplies the filled source
// databases by record count, before the timed loops start. Each load benchmark writes its own dump
// first, so it doesn't depend on a dump benchmark having run. main runs them all through one
// reporter, prints the ratios from its results and then ends gRun.
constexpr long kRecords = 1000000;

// Gives 0 to 32 characters, so empty texts occur. The markup characters and the apostrophe make
// both dumps do real escaping work.
std::string Word(std::mt19937& rng) {
    static char const kLetters[] = "abcdefghijklmnopqrstuvwxyz <&'";
    std::string s(rng() % 33, ' ');
    // sizeof counts the closing null, so 1 is taken off to leave the 30 characters that may be
    // drawn.
    for (char& c : s) c = kLetters[rng() % (sizeof kLetters - 1)];
    return s;
}

// Draws from the generator in the order integer, real, text, with the same seed as SQLiteDb. An
// extra or reordered draw on one side would make all later rows differ.
struct OurDb : FreshDiskDatabase {
    explicit OurDb(long records) : FreshDiskDatabase(TempDir() + "/xml_dump_ours_" + std::to_string(records)) {
        std::mt19937 rng(11);
        smart_ptr<I_TableEx> t = db->CreateTable(String("t"));
        I_FieldEx* a = t->CreateField(String("a"), kTypeLLong, kFieldNullable, nullptr).get();
        I_FieldEx* b = t->CreateField(String("b"), kTypeDouble, kFieldNullable, nullptr).get();
        I_FieldEx* c = t->CreateField(String("c"), kTypeVarChar, kFieldNullable, nullptr).get();
        // Matches the longest text that Word can return.
        c->put_MaxLength(32);
        for (long r = 0; r < records; ++r) {
            t->SetBlank(kValueAccessNew);
            // Shifts the 32-bit draw to the signed range: 0 becomes -2,147,483,648 and
            // 4,294,967,295 becomes 2,147,483,647.
            a->get_Value(kValueAccessNew)->put_LLong(static_cast<long long>(rng()) - (1ll << 31));
            // The cast wraps large draws to negative numbers, and dividing by a power of two is
            // exact in a double: 4,294,966,272 becomes -1024 and then -1.0.
            b->get_Value(kValueAccessNew)->put_Double(static_cast<int>(rng()) / 1024.0);
            c->get_Value(kValueAccessNew)->put_String(String::fromUtf8(Word(rng)));
            t->AddRecord();
        }
        db->Flush();
    }
};

struct SQLiteDb : SqlitePeer {
    explicit SQLiteDb(long records) : SqlitePeer("xml_dump_sqlite_" + std::to_string(records)) {
        // The journal mode comes before BEGIN because SQLite can't change it inside a transaction.
        // The table and its rows are then committed together.
        Exec("PRAGMA journal_mode=DELETE; BEGIN; CREATE TABLE t(a INTEGER, b REAL, c TEXT);");
        std::mt19937 rng(11);
        sqlite3_stmt* insert = Prepare("INSERT INTO t VALUES(?,?,?)");
        for (long r = 0; r < records; ++r) {
            sqlite3_bind_int64(insert, 1, static_cast<long long>(rng()) - (1ll << 31));
            sqlite3_bind_double(insert, 2, static_cast<int>(rng()) / 1024.0);
            std::string w = Word(rng);
            // SQLite takes its own copy, since w lasts for just one pass of the loop.
            sqlite3_bind_text(insert, 3, w.data(), static_cast<int>(w.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        Exec("COMMIT;");
    }
};

// A global, so that main can end it explicitly after the last benchmark instead of leaving that to
// static destruction.
RunFixtures<OurDb, SQLiteDb> gRun(256u << 20);

smart_ptr<I_Location> At(std::string const& path) {
    return smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(path)).get());
}

void BM_Ours_XmlDump(benchmark::State& state) {
    OurDb& source = gRun.OursFor(state.range(0));
    std::string file = TempDir() + "/xml_dump_ours.xml";
    for (auto _ : state) source.db->Dump(At(file), kDumpKindXml, kDumpStructureAndRecords, true, kOsDefault, "UTF-8");
    // Hundreds of megabytes each: the dumps go when their benchmark ends.
    std::filesystem::remove(file);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Ours_XmlLoad(benchmark::State& state) {
    OurDb& source = gRun.OursFor(state.range(0));
    std::string file = TempDir() + "/xml_dump_ours.xml";
    source.db->Dump(At(file), kDumpKindXml, kDumpStructureAndRecords, true, kOsDefault, "UTF-8");
    std::string path = TempDir() + "/xml_dump_ours_load";
    for (auto _ : state) {
        // Removing the previous iteration's files and creating the database object are kept out of
        // the time.
        state.PauseTiming();
        RemoveDatabaseFiles(path);
        smart_ptr<I_Database> db = CreateDatabase(kStorage_Disk);
        state.ResumeTiming();
        db->LoadDump(At(file), At(path), kDumpKindXml, "");
        // Close is timed as well, because loaded records may reach the files no earlier than that;
        // the SQLite side likewise times its COMMIT and close.
        db->Close();
    }
    RemoveDatabaseFiles(path);
    std::filesystem::remove(file);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// What .dump writes for the rows: one INSERT a row, each value quoted.
void WriteSqlDump(SQLiteDb& source, std::string const& file) {
    // Binary mode keeps the line ends as written. The stream closes when the function returns, so
    // its last buffer is written within the timed dump.
    std::ofstream out(file, std::ios::binary);
    out << "BEGIN TRANSACTION;\nCREATE TABLE t(a INTEGER, b REAL, c TEXT);\n";
    // SQLite builds the whole statement as one text column. quote() doubles apostrophes, so the
    // text a'b is written as 'a''b'.
    sqlite3_stmt* rows =
        source.Prepare("SELECT 'INSERT INTO t VALUES(' || quote(a) || ',' || quote(b) || ',' || quote(c) || ');' FROM t");
    while (sqlite3_step(rows) == SQLITE_ROW) {
        // The column's memory is valid just until the next step, so it is written out at once.
        out.write(reinterpret_cast<char const*>(sqlite3_column_text(rows, 0)), sqlite3_column_bytes(rows, 0));
        out.put('\n');
    }
    sqlite3_finalize(rows);
    // Closes the transaction opened in the header line, which makes the later load a single
    // commit.
    out << "COMMIT;\n";
}

void BM_Sqlite_SqlDump(benchmark::State& state) {
    SQLiteDb& source = gRun.PeerFor(state.range(0));
    std::string file = TempDir() + "/xml_dump_sqlite.sql";
    for (auto _ : state) WriteSqlDump(source, file);
    std::filesystem::remove(file);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Sqlite_SqlLoad(benchmark::State& state) {
    SQLiteDb& source = gRun.PeerFor(state.range(0));
    std::string file = TempDir() + "/xml_dump_sqlite.sql";
    WriteSqlDump(source, file);
    std::string path = TempDir() + "/xml_dump_sqlite_load";
    for (auto _ : state) {
        state.PauseTiming();
        RemoveDatabaseFiles(path);
        state.ResumeTiming();
        std::ifstream in(file, std::ios::binary);
        // sqlite3_exec needs one null-terminated string, so the whole dump is held in memory;
        // reading it counts in the load time.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        // Runs the statements one after another, parsing each INSERT anew, which is part of what
        // loading a SQL dump costs.
        sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    RemoveDatabaseFiles(path);
    std::filesystem::remove(file);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Arg supplies state.range(0) and adds "/1000000" to the benchmark's name; main builds its lookup
// names with the same suffix, so the two must change together.
#define ZK_DUMP(name) \
    BENCHMARK(name)->Arg(kRecords)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime()
ZK_DUMP(BM_Ours_XmlDump);
ZK_DUMP(BM_Sqlite_SqlDump);
ZK_DUMP(BM_Ours_XmlLoad);
ZK_DUMP(BM_Sqlite_SqlLoad);

}  // namespace
}  // namespace orx::bench

// Written out instead of using BENCHMARK_MAIN because the reporter is needed again after the run,
// for the ratios.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    orx::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::string const n = "/" + std::to_string(orx::bench::kRecords);
    // The temporary strings behind the c_str() pointers last until this whole call ends, so the
    // pointers are good during the call and no longer.
    reporter.PrintRatios("10^6 records dumped and loaded (median ms): ours (XML), SQLite (.dump SQL), ours / SQLite "
                         "(goal <= 1.0)",
                         {{"dump to a file", ("BM_Ours_XmlDump" + n).c_str(), ("BM_Sqlite_SqlDump" + n).c_str()},
                          {"load into a new database", ("BM_Ours_XmlLoad" + n).c_str(),
                           ("BM_Sqlite_SqlLoad" + n).c_str()}});
    benchmark::Shutdown();
    orx::bench::gRun.End();
    return 0;
}
