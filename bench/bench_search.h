// The searches of one table measured beside SQLite: a kept search run over
// and over (ours) and a statement's rowids stepped (SQLite), each counting
// what it found.
#pragma once

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "bench_database.h"
#include "database/i_database_ex.h"
#include "expressions/environment.h"
#include "planner/planning/query.h"
#include "storage/tables/table_or_alias.h"

namespace orx::bench {

// A search of the condition, prepared as a WHERE of the table is.
inline smart_ptr<Query> QueryOn(I_Database& db, BenchTable& table, smart_ptr<I_ENode> condition) {
    Environment env(static_cast<I_DatabaseEx*>(db.QueryInterface(I_DatabaseEx::kIID)));
    env.get_Tables()->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(table.get(), String())));
    if (smart_ptr<I_ENode> r = condition->Preprocess(&env)) condition = r;
    return smart_ptr<Query>(new Query(table.get(), condition, false));
}

// Runs the kept plan of the search over and over.
inline void RunQuery(benchmark::State& state, smart_ptr<Query> q) {
    long long found = 0;
    for (auto _ : state) {
        smart_ptr<BitSet> r = q->Execute(nullptr);
        found = r ? r->get_Count() : 0;
        benchmark::DoNotOptimize(found);
    }
    state.counters["rows"] = static_cast<double>(found);
}

// The rowids of the statement, stepped, and their count.
inline long long StepRowids(sqlite3_stmt* st) {
    long long n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
        ++n;
    }
    sqlite3_reset(st);
    return n;
}

}  // namespace orx::bench
