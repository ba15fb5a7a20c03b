// ORs of one table's search beside SQLite on the same 10^6 records in
// memory (ours: a memory database, SQLite ":memory:"), with the same
// indexes. Each benchmark answers the set of matching record ids (ours: the
// bit set of the search, SQLite: every rowid of SELECT rowid ... WHERE
// stepped), with the plan and the statement made once.
//
// - a = v1 OR a = v2 OR ... of 5, 50 and 500 values on one indexed field
//   (each value 1/10000 of the records; ours: one search of the index for
//   the whole list), beside SQLite's a IN (v1, ..., vn); the same on an
//   unindexed field b (ours: one pass over b's values for the list);
// - a = 1 OR b2 = 2 OR c LIKE 'x%' over three indexed fields (an integer
//   field of 10000 values, one of 1000, a text field of three letters):
//   one search each, united, beside SQLite's OR over its three indexes
//   (LIKE case-sensitive there, as ours is, so that its index serves it).
//
// The ratios ours / SQLite are printed at the end (medians of 5).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_database.h"
#include "bench_ratio_reporter.h"
#include "bench_search.h"
#include "bench_sqlite.h"
#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/field_nodes/enode_field.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/node_builders.h"
#include "planner/predicates/enode_pred.h"
#include "planner/predicates/enode_pred_like.h"
#include "planner/predicates/enode_pred_or.h"
#include "zshared/system/property_container.h"

namespace {

using namespace orx;
using bench::QueryOn;
using bench::RunQuery;
using bench::StepRowids;

constexpr RecID kRows = 1'000'000;
constexpr int kDistinct = 10000;   // a and b: 100 records a value
constexpr int kDistinct2 = 1000;   // b2: 1000 records a value

std::vector<int> const& AValues() {
    static std::vector<int> const v = bench::SeededInts(kRows, kDistinct, 11);
    return v;
}
std::vector<int> const& BValues() {
    static std::vector<int> const v = bench::SeededInts(kRows, kDistinct, 12);
    return v;
}
std::vector<int> const& B2Values() {
    static std::vector<int> const v = bench::SeededInts(kRows, kDistinct2, 13);
    return v;
}
// Three lowercase letters: 'x%' holds 1/26 of the records.
std::vector<std::string> const& CValues() {
    static std::vector<std::string> const v = [] {
        std::mt19937 rng(14);
        std::vector<std::string> out(kRows);
        for (auto& s : out)
            for (int k = 0; k < 3; ++k) s += static_cast<char>('a' + rng() % 26);
        return out;
    }();
    return v;
}

// The n values searched: spread over the field's values.
std::vector<int> Searched(long n) {
    std::vector<int> v;
    for (long k = 0; k < n; ++k) v.push_back(static_cast<int>((k * 7919) % kDistinct));
    return v;
}

struct Ours {
    bench::BenchTable table{kRows};
    smart_ptr<I_FieldEx> a, b, b2, c;
    Ours() {
        a = table.AddField("a", kTypeLong);
        bench::WriteLongs(*a, AValues(), kRows);
        a->put_Indexed(true);
        b = table.AddField("b", kTypeLong);
        bench::WriteLongs(*b, BValues(), kRows);
        b2 = table.AddField("b2", kTypeLong);
        bench::WriteLongs(*b2, B2Values(), kRows);
        b2->put_Indexed(true);
        smart_ptr<PropertyContainer> props(new PropertyContainer);
        props->Add(new Prop_Simple(String("MAX_LEN"), 8LL));
        c = table.AddField("c", kTypeVarChar, 0, props);
        smart_ptr<I_Value> text = c->get_Value()->Clone(false);
        for (RecID r = 1; r <= kRows; ++r) {
            text->put_String(String(CValues()[r - 1].c_str()));
            c->WriteValue(r, text.get());
        }
        c->put_Indexed(true);
    }
    static smart_ptr<I_ENode> Node(I_FieldEx* f) {
        return smart_ptr<I_ENode>(ENode_Field::Factory(nullptr, f, kTriggerRefNone).get());
    }
    static smart_ptr<I_ENode> Equal(I_FieldEx* f, long long v) {
        return make_enode_pred_cmp(Node(f), kPredEqual, smart_ptr<I_ENode>(new ENode_Int(v)));
    }
    smart_ptr<Query> QueryOf(smart_ptr<ArgumentList> operands) {
        return QueryOn(bench::MemoryDatabase::Get(), table, smart_ptr<I_ENode>(new ENode_Pred_Or(operands)));
    }
    smart_ptr<Query> Equalities(I_FieldEx* f, long n) {
        smart_ptr<ArgumentList> ops(new ArgumentList(static_cast<std::uint32_t>(n), kOwnItems));
        for (int v : Searched(n)) ops->AddItem(Equal(f, v));
        return QueryOf(ops);
    }
};

Ours& TheOurs() {
    static Ours ours;
    return ours;
}

struct Peer {
    bench::SqlitePeer sqlite;
    Peer() {
        sqlite.Exec("CREATE TABLE t(a INTEGER, b INTEGER, b2 INTEGER, c TEXT)");
        sqlite.Exec("BEGIN");
        sqlite3_stmt* st = sqlite.Prepare("INSERT INTO t VALUES(?, ?, ?, ?)");
        for (RecID r = 0; r < kRows; ++r) {
            sqlite3_bind_int(st, 1, AValues()[r]);
            sqlite3_bind_int(st, 2, BValues()[r]);
            sqlite3_bind_int(st, 3, B2Values()[r]);
            sqlite3_bind_text(st, 4, CValues()[r].c_str(), -1, SQLITE_STATIC);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite.Exec("COMMIT");
        for (char const* f : {"a", "b2", "c"}) sqlite.Exec(std::string("CREATE INDEX i_") + f + " ON t(" + f + ")");
        sqlite.Exec("PRAGMA case_sensitive_like = ON");
        sqlite.Exec("ANALYZE");
    }
};

Peer& ThePeer() {
    static Peer peer;
    return peer;
}

void RunPeer(benchmark::State& state, std::string const& where) {
    sqlite3_stmt* st = ThePeer().sqlite.Prepare("SELECT rowid FROM t WHERE " + where);
    long long found = 0;
    for (auto _ : state) found = StepRowids(st);
    sqlite3_finalize(st);
    state.counters["rows"] = static_cast<double>(found);
}

std::string InList(char const* field, long n) {
    std::string list;
    for (int v : Searched(n)) list += (list.empty() ? "" : ", ") + std::to_string(v);
    return std::string(field) + " IN (" + list + ")";
}

void BM_Ours_IndexedOr(benchmark::State& state) {
    RunQuery(state, TheOurs().Equalities(TheOurs().a.get(), state.range(0)));
}
void BM_Sqlite_IndexedIn(benchmark::State& state) { RunPeer(state, InList("a", state.range(0))); }
void BM_Ours_UnindexedOr(benchmark::State& state) {
    RunQuery(state, TheOurs().Equalities(TheOurs().b.get(), state.range(0)));
}
void BM_Sqlite_UnindexedIn(benchmark::State& state) { RunPeer(state, InList("b", state.range(0))); }

void BM_Ours_ThreeFieldOr(benchmark::State& state) {
    Ours& o = TheOurs();
    smart_ptr<ArgumentList> ops(new ArgumentList(3, kOwnItems));
    ops->AddItem(Ours::Equal(o.a.get(), 1));
    ops->AddItem(Ours::Equal(o.b2.get(), 2));
    ops->AddItem(smart_ptr<I_ENode>(
        new ENode_Pred_Like(Ours::Node(o.c.get()), smart_ptr<I_ENode>(new ENode_Str("x%")), nullptr, false)));
    RunQuery(state, o.QueryOf(ops));
}
void BM_Sqlite_ThreeFieldOr(benchmark::State& state) { RunPeer(state, "a = 1 OR b2 = 2 OR c LIKE 'x%'"); }

#define ZK_LIST(name)                                                                          \
    BENCHMARK(name)->Arg(5)->Arg(50)->Arg(500)->Repetitions(5)->ReportAggregatesOnly(true)->Unit( \
        benchmark::kMicrosecond)
ZK_LIST(BM_Ours_IndexedOr);
ZK_LIST(BM_Sqlite_IndexedIn);
ZK_LIST(BM_Ours_UnindexedOr);
ZK_LIST(BM_Sqlite_UnindexedIn);
BENCHMARK(BM_Ours_ThreeFieldOr)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sqlite_ThreeFieldOr)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    orx::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios("ORs of 10^6 records in memory (median us): ours, SQLite, ours / SQLite (goal <= 0.5)",
                         {{"a = v1 OR ... 5 values, indexed", "BM_Ours_IndexedOr/5", "BM_Sqlite_IndexedIn/5"},
                          {"a = v1 OR ... 50 values, indexed", "BM_Ours_IndexedOr/50", "BM_Sqlite_IndexedIn/50"},
                          {"a = v1 OR ... 500 values, indexed", "BM_Ours_IndexedOr/500", "BM_Sqlite_IndexedIn/500"},
                          {"b = v1 OR ... 5 values, unindexed", "BM_Ours_UnindexedOr/5", "BM_Sqlite_UnindexedIn/5"},
                          {"b = v1 OR ... 50 values, unindexed", "BM_Ours_UnindexedOr/50", "BM_Sqlite_UnindexedIn/50"},
                          {"b = v1 OR ... 500 values, unindexed", "BM_Ours_UnindexedOr/500",
                           "BM_Sqlite_UnindexedIn/500"},
                          {"a = 1 OR b2 = 2 OR c LIKE 'x%', indexed", "BM_Ours_ThreeFieldOr",
                           "BM_Sqlite_ThreeFieldOr"}});
    benchmark::Shutdown();
    return 0;
}
