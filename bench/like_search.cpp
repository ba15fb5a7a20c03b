// The search of one table by LIKE on an indexed text field beside SQLite on
// the same rows: 10^6 records of a VarChar holding 8 random lower-case
// letters, in a memory database against SQLite ":memory:" with an index on
// the column and case_sensitive_like on (so that both match code units and
// SQLite answers the prefix from its index). Each benchmark answers the set
// of matching record ids (ours: the bit set of the search, SQLite: every
// rowid of SELECT rowid ... WHERE stepped), with the plan (ours) and the
// statement (SQLite) made once.
//
// - LIKE 'abc%': about 57 records (1 in 26^3);
// - LIKE 'a%': about 3.8 % of the records;
// - LIKE '%abc%': no prefix, a scan of every text on both sides.
//
// The ratios ours / SQLite are printed at the end (medians of 5).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <random>
#include <string>
#include <vector>

#include "bench_database.h"
#include "bench_ratio_reporter.h"
#include "bench_search.h"
#include "expressions/constants/enode_text.h"
#include "expressions/field_nodes/enode_field.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "planner/predicates/enode_pred_like.h"
#include "planner/planning/query.h"
#include "zshared/system/property_container.h"

namespace {

using namespace orx;

constexpr RecID kRows = 1'000'000;
constexpr int kLetters = 8;

struct Form {
    char const* name;
    char const* pattern;
};
Form const kForms[] = {{"Prefix3", "abc%"}, {"Prefix1", "a%"}, {"Inside", "%abc%"}};

std::vector<std::string> const& Texts() {
    static std::vector<std::string> const texts = [] {
        std::mt19937 rng(11);
        std::vector<std::string> out(kRows);
        for (auto& s : out) {
            s.resize(kLetters);
            for (auto& c : s) c = static_cast<char>('a' + rng() % 26);
        }
        return out;
    }();
    return texts;
}

struct Ours {
    bench::BenchTable table{kRows};
    smart_ptr<I_FieldEx> field;
    Ours() {
        smart_ptr<I_PropertyContainer> props(new PropertyContainer);
        props->Add(smart_ptr<I_Property>(new Prop_MaxLen(20)));
        field = table.AddField("s", kTypeVarChar, 0, props);
        smart_ptr<I_Value> v = field->get_Value()->Clone(false);
        RecID id = 0;
        for (auto const& s : Texts()) {
            v->put_String(String(s.c_str()));
            field->WriteValue(++id, v.get());
        }
        field->put_Indexed(true);
    }
    // The search of s LIKE pattern, prepared as a WHERE of the table is.
    smart_ptr<Query> QueryOf(char const* pattern) {
        smart_ptr<I_ENode> f(ENode_Field::Factory(nullptr, field.get(), kTriggerRefNone).get());
        return bench::QueryOn(bench::MemoryDatabase::Get(), table,
                              zsql::make_enode_pred_like(f, smart_ptr<I_ENode>(new ENode_Str(pattern)), nullptr, false));
    }
};

struct Peer {
    sqlite3* db = nullptr;
    Peer() {
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "CREATE TABLE t(s TEXT)", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?)", -1, &st, nullptr);
        for (auto const& s : Texts()) {
            sqlite3_bind_text(st, 1, s.c_str(), static_cast<int>(s.size()), SQLITE_STATIC);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "CREATE INDEX t_s ON t(s)", nullptr, nullptr, nullptr);
    }
    ~Peer() { sqlite3_close(db); }
};

// Made on first use; the memory database is made first, so it outlives them.
Ours& TheOurs() {
    static I_Database& db = bench::MemoryDatabase::Get();
    (void)db;
    static Ours ours;
    return ours;
}
Peer& ThePeer() {
    static Peer peer;
    return peer;
}

void BM_Ours(benchmark::State& state) { bench::RunQuery(state, TheOurs().QueryOf(kForms[state.range(0)].pattern)); }

void BM_Sqlite(benchmark::State& state) {
    sqlite3_stmt* st = nullptr;
    std::string sql = std::string("SELECT rowid FROM t WHERE s LIKE '") + kForms[state.range(0)].pattern + "'";
    sqlite3_prepare_v2(ThePeer().db, sql.c_str(), -1, &st, nullptr);
    long long found = 0;
    for (auto _ : state) found = bench::StepRowids(st);
    sqlite3_finalize(st);
    state.counters["rows"] = static_cast<double>(found);
}

BENCHMARK(BM_Ours)->DenseRange(0, 2)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sqlite)->DenseRange(0, 2)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    orx::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("LIKE on an indexed VarChar of 10^6 records (median, both in memory): ours / SQLite "
                "(goal <= 0.5 for the prefix)\n");
    for (int k = 0; k < static_cast<int>(std::size(kForms)); ++k) {
        double ours = reporter.medians["BM_Ours/" + std::to_string(k)];
        double sqlite = reporter.medians["BM_Sqlite/" + std::to_string(k)];
        if (ours > 0 && sqlite > 0)
            std::printf("  LIKE '%-8s ours %10.1f us, SQLite %10.1f us, ratio %.3f\n",
                        (std::string(kForms[k].pattern) + "'").c_str(), ours, sqlite, ours / sqlite);
    }
    benchmark::Shutdown();
    return 0;
}
