// DATEPART, DATEADD and ABS over the 10^6 records of a table in memory,
// against SQLite computing strftime('%m', d), datetime(d, '+1 days') and
// abs(x) over the same rows of a table in memory:
//   ours:   one prepared function node over a field node, read for each
//           record (llong_val / double_val);
//   SQLite: SELECT f(column) FROM t stepped to the end, each value read in
//           the form SQLite makes (an integer, a text, a double).
// Both sides sum what they read, and the sums must agree. The ratios
// ours / SQLite are printed at the end.
#include <benchmark/benchmark.h>

#include "bench_ratio_reporter.h"
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_database.h"
#include "bench_sqlite.h"
#include "database/i_database_ex.h"
#include "expressions/constants/enode_text.h"
#include "expressions/constants/enode_numbers.h"
#include "expressions/field_nodes/enode_field.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/functions/enode_func.h"
#include "expressions/environment.h"
#include "expressions/functions/func_factory.h"
#include "zshared/values/date_time_encoded.h"

namespace {

using namespace orx;

// Records are numbered from 1, so record r holds Rows()[r - 1]; the loops over the table run from
// 1 to kRows inclusive.
constexpr RecID kRows = 1'000'000;

// Row r's date-time and number, the same on both sides.
struct Row {
    int year, month, day, hour, minute, second;
    double x;
};

// Drawn once, at the first call, from a fixed seed, and then shared by both sides. The loads must
// go through this one vector, or the sums could not be compared.
std::vector<Row> const& Rows() {
    static std::vector<Row> rows = [] {
        std::mt19937 random(42);
        // Days stop at 28, so that any year, month and day drawn together make a real date.
        std::uniform_int_distribution<int> year(1900, 2100), month(1, 12), day(1, 28), hour(0, 23), minute(0, 59);
        std::uniform_real_distribution<double> x(-1e6, 1e6);
        std::vector<Row> v(kRows);
        // A braced list is evaluated left to right, so the order of the draws is fixed. Seconds
        // are drawn from the minutes' distribution, as both run from 0 to 59.
        for (Row& r : v) r = {year(random), month(random), day(random), hour(random), minute(random), minute(random), x(random)};
        return v;
    }();
    return rows;
}

// The engine's side: a table of two fields, filled once by the constructor, and the helpers that
// build a call's argument nodes over it.
struct Ours {
    Ours() : table(kRows) {
        auto d = table.AddField("d", kTypeDateTime);
        auto x = table.AddField("x", kTypeDouble);
        // One value object a field, refilled for each row and written to the record of that
        // number.
        smart_ptr<I_Value> dv = internal::CreateValue(kTypeDateTime);
        smart_ptr<I_Value> xv = internal::CreateValue(kTypeDouble);
        for (RecID r = 1; r <= kRows; ++r) {
            Row const& row = Rows()[r - 1];
            // The date-time goes in as the 64-bit integer of its encoding; BM_Ours_DateAdd undoes
            // this with DateTimeEncoded::FromValue.
            dv->put_LLong(DateTimeEncoded::Make(row.year, static_cast<unsigned>(row.month),
                                                static_cast<unsigned>(row.day), static_cast<unsigned>(row.hour),
                                                static_cast<unsigned>(row.minute), static_cast<unsigned>(row.second))
                              .get_Value());
            d->WriteValue(r, dv.get());
            xv->put_Double(row.x);
            x->WriteValue(r, xv.get());
        }
        // Plain pointers taken from the local smart pointers. They hold no reference of their own,
        // so they count on table, a member of the same object, to keep the fields.
        dateField = d.get();
        numberField = x.get();
    }

    // The prepared call of the function over the arguments.
    smart_ptr<ENode_Func> Call(char const* name, std::vector<smart_ptr<I_ENode>> args) {
        // Must come before make_func, which is given only the function's name.
        register_standart_funcs();
        smart_ptr<ArgumentList> list(new ArgumentList(4, kOwnItems));
        for (auto const& a : args) list->AddItem(a);
        auto* ex = static_cast<I_DatabaseEx*>(bench::MemoryDatabase::Get().QueryInterface(I_DatabaseEx::kIID));
        smart_ptr<ENode_Func> f = make_func(name, list, ex);
        Environment env(ex);
        // The node is prepared here, before any record is read, so the timed loops pay for
        // evaluation alone. The environment lasts only until Call returns.
        f->Preprocess(&env);
        return f;
    }
    smart_ptr<I_ENode> Field(I_FieldEx* field) {
        return smart_ptr<I_ENode>(ENode_Field::Factory(nullptr, field, kTriggerRefNone));
    }
    static smart_ptr<I_ENode> Text(char const* t) { return smart_ptr<I_ENode>(new ENode_Str(t)); }
    static smart_ptr<I_ENode> Int(long long v) { return smart_ptr<I_ENode>(new ENode_Int(v)); }

    bench::BenchTable table;
    I_FieldEx* dateField = nullptr;
    I_FieldEx* numberField = nullptr;
};

// SQLite's side: the same rows in the same order, with the date as text and the number as REAL.
struct Peer {
    Peer() {
        // The transaction opened here stays open until the COMMIT below, so the million inserts
        // are committed once rather than one at a time.
        sql.Exec("CREATE TABLE t(d TEXT, x REAL); BEGIN");
        sqlite3_stmt* st = sql.Prepare("INSERT INTO t VALUES(?1, ?2)");
        char text[40];
        for (Row const& row : Rows()) {
            // Zero padding gives each part a fixed place, as in 1987-03-05 07:08:09, a form
            // SQLite's date functions read.
            std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", row.year, row.month, row.day, row.hour,
                          row.minute, row.second);
            // SQLITE_TRANSIENT has SQLite take its own copy, as the buffer is overwritten for the
            // next row.
            sqlite3_bind_text(st, 1, text, -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 2, row.x);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sql.Exec("COMMIT");
    }
    bench::SqlitePeer sql;
};

// Built at the first call. The benchmarks call it ahead of their timed loop, so the loading is not
// measured, and later repetitions find the table ready.
Ours& TheOurs() {
    static Ours o;
    return o;
}
Peer& ThePeer() {
    static Peer p;
    return p;
}

// The first sum reached under each name; the two benchmarks of a pair use the same name.
std::map<std::string, double> gSums;

// try_emplace stores the sum if the name is new and otherwise leaves the old one, which this run's
// sum must then equal. Later repetitions of the same benchmark are checked too.
void Check(benchmark::State& state, char const* what, double sum) {
    auto [it, added] = gSums.try_emplace(what, sum);
    // Exact equality is fair for doubles here: month and day sums are whole numbers far below
    // 2^53, and the ABS sums add the same values in the same row order.
    if (!added && it->second != sum) state.SkipWithError("the sums of the two sides differ");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRows);
}

void BM_Ours_DatePart(benchmark::State& state) {
    Ours& o = TheOurs();
    smart_ptr<ENode_Func> f = o.Call("datepart", {o.Field(o.dateField), Ours::Text("month")});
    double sum = 0;
    for (auto _ : state) {
        // Started again each pass, so that Check sees the sum of one pass whatever the number of
        // iterations.
        sum = 0;
        for (RecID r = 1; r <= kRows; ++r) sum += static_cast<double>(f->llong_val(r));
    }
    Check(state, "month", sum);
}

void BM_Sqlite_Strftime(benchmark::State& state) {
    Peer& p = ThePeer();
    // strftime gives text such as "03", which sqlite3_column_int turns into 3, so the conversion
    // is part of SQLite's time.
    sqlite3_stmt* st = p.sql.Prepare("SELECT strftime('%m', d) FROM t");
    double sum = 0;
    for (auto _ : state) {
        sum = 0;
        sqlite3_reset(st);
        while (sqlite3_step(st) == SQLITE_ROW) sum += static_cast<double>(sqlite3_column_int(st, 0));
    }
    sqlite3_finalize(st);
    Check(state, "month", sum);
}

void BM_Ours_DateAdd(benchmark::State& state) {
    Ours& o = TheOurs();
    smart_ptr<ENode_Func> f = o.Call("dateadd", {o.Field(o.dateField), Ours::Text("day"), Ours::Int(1)});
    double sum = 0;
    for (auto _ : state) {
        sum = 0;
        // Only the day of the month is summed: 28 February 1900 becomes 1 March and adds 1, while
        // 28 February 2000 becomes the 29th and adds 29.
        for (RecID r = 1; r <= kRows; ++r) sum += DateTimeEncoded::FromValue(f->llong_val(r)).date.get_Day();
    }
    Check(state, "day after", sum);
}

void BM_Sqlite_DateTimePlusDay(benchmark::State& state) {
    Peer& p = ThePeer();
    sqlite3_stmt* st = p.sql.Prepare("SELECT datetime(d, '+1 days') FROM t");
    double sum = 0;
    for (auto _ : state) {
        sum = 0;
        sqlite3_reset(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            auto const* text = sqlite3_column_text(st, 0);
            // The day stands at offsets 8 and 9 of the text: "1987-03-06 07:08:09" gives 0 * 10 +
            // 6 = 6. This needs a non-null text, which holds as each stored date is valid.
            sum += (text[8] - '0') * 10 + (text[9] - '0');
        }
    }
    sqlite3_finalize(st);
    Check(state, "day after", sum);
}

void BM_Ours_Abs(benchmark::State& state) {
    Ours& o = TheOurs();
    smart_ptr<ENode_Func> f = o.Call("abs", {o.Field(o.numberField)});
    double sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (RecID r = 1; r <= kRows; ++r) sum += f->double_val(r);
    }
    Check(state, "abs", sum);
}

void BM_Sqlite_Abs(benchmark::State& state) {
    Peer& p = ThePeer();
    sqlite3_stmt* st = p.sql.Prepare("SELECT abs(x) FROM t");
    double sum = 0;
    for (auto _ : state) {
        sum = 0;
        sqlite3_reset(st);
        while (sqlite3_step(st) == SQLITE_ROW) sum += sqlite3_column_double(st, 0);
    }
    sqlite3_finalize(st);
    Check(state, "abs", sum);
}

// One iteration is already a pass over all the records; the three repetitions are there for the
// median. Ours is registered before its peer, so in a full run its sum is the one the peer is
// checked against.
BENCHMARK(BM_Ours_DatePart)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite_Strftime)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_DateAdd)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite_DateTimePlusDay)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_Abs)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite_Abs)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

// Keeps the median time of each benchmark for the ratios.
using RatioReporter = orx::bench::MedianReporter;

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the benchmark functions above, as the medians are looked up by them.
    struct Pair {
        char const* what;
        char const* ours;
        char const* peer;
    } const pairs[] = {{"DATEPART(d, 'month') / strftime('%m', d)", "BM_Ours_DatePart", "BM_Sqlite_Strftime"},
                       {"DATEADD(d, 'day', 1) / datetime(d, '+1 days')", "BM_Ours_DateAdd", "BM_Sqlite_DateTimePlusDay"},
                       {"ABS(x) / abs(x)", "BM_Ours_Abs", "BM_Sqlite_Abs"}};
    std::printf("\n10^6 records (median ms), ours / SQLite (goal at most 0.7):\n");
    for (Pair const& p : pairs) {
        double ours = reporter.medians[p.ours], peer = reporter.medians[p.peer];
        // A pair is printed only when both medians are there, so a run filtered down to one side
        // prints no ratio and never divides by zero.
        if (ours > 0 && peer > 0) std::printf("  %-50s %8.1f %8.1f   %.3f\n", p.what, ours, peer, ours / peer);
    }
    benchmark::Shutdown();
    return 0;
}
