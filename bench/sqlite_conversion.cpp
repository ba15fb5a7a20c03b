// The conversion of an SQLite file of 10^6 rows into a database of this
// engine, beside SQLite's own VACUUM INTO of the same file as the reference:
// three tables (customers 10^5 rows, orders 8·10^5 with a foreign key to
// customers and a date, notes 10^5 with texts), two indexes (orders.amount,
// notes.k). Each iteration converts into a fresh, empty target; the source
// is made once per run.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "bench_database.h"
#include "bench_ratio_reporter.h"
#include "bench_sqlite.h"
#include "sql/sql_database.h"
#include "sql/sqlite/i_sqlite.h"
#include "sql/sqlite/sqlite_conversion.h"

namespace orx::bench {
namespace {

// These counts drive the fill loops, the range of the orders' customer keys and the item counts of
// both benchmarks, so changing one here keeps them in step. The titles printed in main state 10^6
// as text and would need changing by hand.
constexpr long kCustomers = 100000, kOrders = 800000, kNotes = 100000;

struct Source : SqlitePeer {
    explicit Source(long) : SqlitePeer("conversion_source") {
        // Journal and sync are turned off because the file is scratch data that can be rebuilt.
        // BEGIN opens one transaction for all the inserts below, up to the COMMIT at the end;
        // without it each insert would commit alone. The indexes exist before the rows, so every
        // insert keeps them up to date.
        Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;"
             "CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT, score REAL);"
             "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer INTEGER REFERENCES customers(id), "
             "amount REAL, placed DATE);"
             "CREATE TABLE notes(k INTEGER, body TEXT);"
             "CREATE INDEX orders_amount ON orders(amount);"
             "CREATE INDEX notes_k ON notes(k);");
        // The seed is fixed, so the data does not vary from run to run.
        std::mt19937 rng(11);
        sqlite3_stmt* c = Prepare("INSERT INTO customers VALUES(?, ?, ?)");
        for (long r = 1; r <= kCustomers; ++r) {
            std::string const name = "customer " + std::to_string(rng() % 100000);
            sqlite3_bind_int64(c, 1, r);
            // SQLITE_TRANSIENT makes SQLite copy the text: name dies at the end of each pass,
            // while the binding outlives sqlite3_reset.
            sqlite3_bind_text(c, 2, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(c, 3, static_cast<double>(rng() % 10000) / 7.0);
            sqlite3_step(c);
            sqlite3_reset(c);
        }
        sqlite3_finalize(c);
        sqlite3_stmt* o = Prepare("INSERT INTO orders VALUES(?, ?, ?, ?)");
        for (long r = 1; r <= kOrders; ++r) {
            char date[16];
            // Days stop at 28 so that each month accepts them; years run from 2000 to 2029. Draws
            // of 7, 2 and 14 give "2007-03-15", ten characters that fit the buffer with their
            // terminator.
            std::snprintf(date, sizeof date, "20%02u-%02u-%02u", unsigned(rng() % 30), unsigned(rng() % 12 + 1),
                          unsigned(rng() % 28 + 1));
            sqlite3_bind_int64(o, 1, r);
            // The remainder is 0 to 99,999, so adding 1 gives exactly the ids inserted above and
            // each order has its customer.
            sqlite3_bind_int64(o, 2, static_cast<long long>(rng() % kCustomers) + 1);
            sqlite3_bind_double(o, 3, static_cast<double>(rng() % 1000000) / 100.0);
            sqlite3_bind_text(o, 4, date, -1, SQLITE_TRANSIENT);
            sqlite3_step(o);
            sqlite3_reset(o);
        }
        sqlite3_finalize(o);
        sqlite3_stmt* n = Prepare("INSERT INTO notes VALUES(?, ?)");
        for (long r = 1; r <= kNotes; ++r) {
            // A body is one letter repeated 0 to 59 times, so empty texts occur. The keys take
            // 5,000 values over 100,000 rows, about 20 notes to a key, which gives notes_k many
            // duplicates.
            std::string const body(static_cast<std::size_t>(rng() % 60), static_cast<char>('a' + rng() % 26));
            sqlite3_bind_int64(n, 1, static_cast<long long>(rng() % 5000));
            sqlite3_bind_text(n, 2, body.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(n);
            sqlite3_reset(n);
        }
        sqlite3_finalize(n);
        Exec("COMMIT;");
    }
};

// Ours holds nothing but the kernel: the target is made afresh each time.
struct NoFixture {
    explicit NoFixture(long) {}
};

// Both benchmarks take their source from this one object, so they read the same file.
RunFixtures<NoFixture, Source> gRun(256u << 20);

void BM_ConvertSQLiteToZDB(benchmark::State& state) {
    gRun.OursFor(0);
    Source& source = gRun.PeerFor(0);
    std::string const path = TempDir() + "/conversion_target";
    long long rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            // The inner scope lets go of the target before the conversion opens the same path for
            // itself.
            smart_ptr<I_Database> target = NewDiskDatabase(path);
            target->Close();
        }
        // Opening the source is left out of the time, but from is released at the end of the loop
        // body, after timing has resumed.
        smart_ptr<zsql::I_SqliteDatabase> from =
            zsql::CreateSqliteDatabase(CreateDiskLocation(String::fromUtf8(source.path)));
        state.ResumeTiming();
        ConvertSQLiteToZDB(from, smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(path)).get()));
        rows += kCustomers + kOrders + kNotes;
    }
    RemoveDatabaseFiles(path);
    state.SetItemsProcessed(rows);
}

void BM_SQLiteVacuumInto(benchmark::State& state) {
    Source& source = gRun.PeerFor(0);
    std::string const path = TempDir() + "/conversion_vacuum";
    long long rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // VACUUM INTO refuses a target file that already has content, so what an earlier run left
        // must go first, outside the timing.
        RemoveDatabaseFiles(path);
        state.ResumeTiming();
        source.Exec("VACUUM INTO '" + path + "'");
        rows += kCustomers + kOrders + kNotes;
    }
    RemoveDatabaseFiles(path);
    state.SetItemsProcessed(rows);
}

// One iteration is one whole conversion, and three repetitions supply the median. Wall time is
// used so that waiting for the disk counts, which CPU time would miss.
BENCHMARK(BM_ConvertSQLiteToZDB)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SQLiteVacuumInto)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace orx::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    orx::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios("SQLite file of 10^6 rows, 3 tables, 2 indexes, 1 foreign key (median ms): ours, SQLite, ours / SQLite",
                         {{"ConvertSQLiteToZDB against VACUUM INTO", "BM_ConvertSQLiteToZDB", "BM_SQLiteVacuumInto"}});
    benchmark::Shutdown();
    // The fixtures are ended here, after the last benchmark that uses them, and not left to the
    // destruction of globals.
    orx::bench::gRun.End();
    return 0;
}
