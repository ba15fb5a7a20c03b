// Expressions over the fields of a disk table: for each of 10^6 records
//     a * b + c                               (three integer fields)
//     CASE s WHEN 'x' THEN a ELSE c END      (a CASE on a text field)
// evaluated by the expression engine through field nodes, beside SQLite
// stepping "SELECT <expr> FROM t" over a file table of the same data. Both
// tables are written before the timing and read warm (their pages in the
// caches). Ours runs twice: value by value, and with the fields read in
// runs of cells (StFieldRuns), as an evaluation over a table's records
// reads them. The ratios are printed at the end.
#include <benchmark/benchmark.h>

#include "bench_ratio_reporter.h"
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "bench_database.h"
#include "bench_sqlite.h"
#include "expressions/constants/enode_text.h"
#include "expressions/field_nodes/enode_field.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/functions/enode_func_case.h"
#include "expressions/environment.h"
#include "expressions/field_nodes/field_cell_run.h"
#include "functions/operators/enode_func_arithmetic.h"
#include "storage/tables/table_or_alias.h"
#include "zshared/system/property_container.h"

namespace {

using namespace orx;
using namespace orx::bench;

constexpr RecID kRecords = 1'000'000;

// S() draws indexes into this array, so its limit of 4 must stay equal to the number of texts. Two
// of the four are "x", so about half the records take the THEN branch.
char const* const kTexts[] = {"x", "y", "zz", "x"};

// The columns are drawn anew at each call, and the last argument differs from column to column.
// Both loads and Expected call these same functions, which is what makes their sums comparable.
std::vector<int> A() { return SeededInts(kRecords, 1000, 1); }
std::vector<int> B() { return SeededInts(kRecords, 1000, 2); }
std::vector<int> C() { return SeededInts(kRecords, 1000000, 3); }
std::vector<int> S() { return SeededInts(kRecords, 4, 4); }

// The engine's side. Members are built in the order written and destroyed in reverse: the table
// needs the open database, and the trees, which read the table's fields, go before both.
struct Ours {
    DiskDatabase db{TempDir() + "/bench_field_expression"};
    BenchTable table{*db, kRecords};
    smart_ptr<I_ENode> product, branch;

    Ours() {
        I_FieldEx& a = *table.AddField("a", kTypeLong);
        I_FieldEx& b = *table.AddField("b", kTypeLong);
        I_FieldEx& c = *table.AddField("c", kTypeLong);
        smart_ptr<PropertyContainer> props(new PropertyContainer);
        props->Add(new Prop_Simple(String("MAX_LEN"), 8LL));
        I_FieldEx& s = *table.AddField("s", kTypeVarChar, 0, props);
        WriteLongs(a, A(), kRecords);
        WriteLongs(b, B(), kRecords);
        WriteLongs(c, C(), kRecords);
        // A value cloned from the field's own, refilled for each record.
        smart_ptr<I_Value> text = s.get_Value()->Clone(false);
        std::vector<int> texts = S();
        for (RecID r = 1; r <= kRecords; ++r) {
            text->put_String(String(kTexts[texts[r - 1]]));
            s.WriteValue(r, text.get());
        }
        (*db).Flush();
        // Makes a new field node at each use, so no node is shared between the two trees or
        // between two places in one.
        auto node = [&](I_FieldEx& f) { return smart_ptr<I_ENode>(ENode_Field::Factory(nullptr, &f, kTriggerRefNone).get()); };
        // (a * b) + c: the product is the left operand of the sum.
        product = new ENode_Func_Plus(smart_ptr<I_ENode>(new ENode_Func_Mult(node(a), node(b))), node(c));
        // CASE s WHEN 'x' THEN a ELSE c END, put together piece by piece; the value compared is
        // given apart from the WHEN and THEN pairs.
        smart_ptr<ENode_Func_SimpleCase> choose(new ENode_Func_SimpleCase);
        choose->put_CaseValue(node(s));
        choose->AddWhen(smart_ptr<I_ENode>(new ENode_Str(String("x"))));
        choose->AddThen(node(a));
        choose->put_Else(node(c));
        branch = choose.get();
        Environment env;
        // The table the field nodes refer to is listed in the environment before either tree is
        // prepared.
        env.get_Tables()->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(table.get())));
        // Preprocess may hand back another node to use in place of the root; a null result means
        // the present root stays.
        if (smart_ptr<I_ENode> r = product->Preprocess(&env)) product = r;
        if (smart_ptr<I_ENode> r = branch->Preprocess(&env)) branch = r;
    }
};

struct Peer {
    SqlitePeer sqlite{"bench_field_expression.sqlite"};
    Peer() {
        sqlite.Exec("CREATE TABLE t(a INTEGER, b INTEGER, c INTEGER, s TEXT)");
        sqlite.Exec("BEGIN");
        sqlite3_stmt* insert = sqlite.Prepare("INSERT INTO t VALUES(?1, ?2, ?3, ?4)");
        std::vector<int> a = A(), b = B(), c = C(), s = S();
        // Counts from 0, straight into the vectors, where the engine's records count from 1. Both
        // put element 0 in the first row.
        for (RecID r = 0; r < kRecords; ++r) {
            sqlite3_bind_int(insert, 1, a[r]);
            sqlite3_bind_int(insert, 2, b[r]);
            sqlite3_bind_int(insert, 3, c[r]);
            // SQLITE_STATIC spares a copy: the texts are literals and last as long as the program.
            sqlite3_bind_text(insert, 4, kTexts[s[r]], -1, SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite.Exec("COMMIT");
    }
};

// Creates and fills the disk table at the first call, which Ours_Run makes ahead of its timed
// loop; all four engine benchmarks then share it.
Ours& OurTable() {
    static Ours the;
    return the;
}
Peer& PeerTable() {
    static Peer the;
    return the;
}

// The sums both sides must reach.
long long Expected(bool caseForm) {
    // Worked out from the generators alone, reading neither database. With a = 3, b = 5, c = 7 and
    // the text "y", the arithmetic form adds 22 and the CASE form adds 7. The 1LL makes the
    // product 64 bits wide.
    std::vector<int> a = A(), b = B(), c = C(), s = S();
    long long sum = 0;
    for (RecID r = 0; r < kRecords; ++r)
        sum += caseForm ? (std::string(kTexts[s[r]]) == "x" ? a[r] : c[r]) : 1LL * a[r] * b[r] + c[r];
    return sum;
}

// The one body behind the four engine benchmarks: caseForm picks the tree, inRuns the way its
// fields are read.
void Ours_Run(benchmark::State& state, bool caseForm, bool inRuns) {
    Ours& ours = OurTable();
    I_ENode& e = caseForm ? *ours.branch : *ours.product;
    long long want = Expected(caseForm), sum = 0;
    for (auto _ : state) {
        sum = 0;
        // Lives for one pass, so setting the runs up and taking them down is inside the measured
        // time. Left empty, the fields are read value by value.
        std::optional<StFieldRuns> runs;
        if (inRuns) runs.emplace(&e);
        for (RecID r = 1; r <= kRecords; ++r) sum += e.llong_val(r);
    }
    if (sum != want) state.SkipWithError("wrong sum");
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// The statement is prepared once, outside the timing, and stepped to its end in each pass.
void Peer_Run(benchmark::State& state, bool caseForm) {
    Peer& peer = PeerTable();
    sqlite3_stmt* st = peer.sqlite.Prepare(caseForm ? "SELECT CASE s WHEN 'x' THEN a ELSE c END FROM t"
                                                    : "SELECT a * b + c FROM t");
    long long want = Expected(caseForm), sum = 0;
    for (auto _ : state) {
        sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW) sum += sqlite3_column_int64(st, 0);
        // Rewinds the statement so that the next pass starts from the first row.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    if (sum != want) state.SkipWithError("wrong sum");
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// The names follow BM_<way>_<form>, and main puts them together from those parts; a renamed
// function would drop out of the printed ratios.
void BM_Ours_Arithmetic(benchmark::State& state) { Ours_Run(state, false, false); }
void BM_OursInRuns_Arithmetic(benchmark::State& state) { Ours_Run(state, false, true); }
void BM_Sqlite_Arithmetic(benchmark::State& state) { Peer_Run(state, false); }
void BM_Ours_CaseOnText(benchmark::State& state) { Ours_Run(state, true, false); }
void BM_OursInRuns_CaseOnText(benchmark::State& state) { Ours_Run(state, true, true); }
void BM_Sqlite_CaseOnText(benchmark::State& state) { Peer_Run(state, true); }

// One iteration reads every record once; the median comes from the three repetitions.
BENCHMARK(BM_Ours_Arithmetic)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursInRuns_Arithmetic)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite_Arithmetic)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_CaseOnText)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursInRuns_CaseOnText)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite_CaseOnText)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

using RatioReporter = orx::bench::MedianReporter;

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (char const* form : {"Arithmetic", "CaseOnText"})
        for (char const* way : {"Ours", "OursInRuns"}) {
            // For example "BM_" + "OursInRuns" + "_" + "CaseOnText". Both of our ways are set
            // against the same SQLite median of that form.
            double ours = reporter.medians[std::string("BM_") + way + "_" + form];
            double sqlite = reporter.medians[std::string("BM_Sqlite_") + form];
            // False when a filter left out either side; that line is then not printed.
            if (ours > 0 && sqlite > 0)
                std::printf("%s over 10^6 disk records (median, ms): %s %.1f, SQLite %.1f, ours / SQLite = %.3f\n",
                            form, way, ours, sqlite, ours / sqlite);
        }
    benchmark::Shutdown();
    return 0;
}
