// One prepared expression of about ten nodes (arithmetic, CASE, COALESCE)
// evaluated 10^7 times:
//     coalesce(a, b) * 3 + CASE WHEN c THEN d - 1 ELSE 7 END
// by the expression engine, by SQLite stepping a prepared SELECT of the same
// expression with its values bound (reset, step, read, 10^7 times), and as
// plain C++ (the limit). The ratios are printed at the end.
//
// Every node is the engine's own: its arithmetic operators, CASE, COALESCE
// and constants.
#include <benchmark/benchmark.h>

#include "bench_ratio_reporter.h"
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "expressions/constants/enode_numbers.h"
#include "expressions/functions/enode_func_case.h"
#include "expressions/functions/enode_func_conditional.h"
#include "expressions/environment.h"
#include "functions/operators/enode_func_arithmetic.h"

namespace {

using namespace orx;

constexpr std::int64_t kEvaluations = 10'000'000;

smart_ptr<I_ENode> Int(long long v) { return smart_ptr<I_ENode>(new ENode_Int(v)); }

// The tree with its four inputs as constants the benchmark can change.
struct Tree {
    smart_ptr<ENode_Int> a, b, c, d;
    smart_ptr<I_ENode> root;

    Tree() : a(new ENode_Int(0)), b(new ENode_Int(5)), c(new ENode_Int(1)), d(new ENode_Int(10)) {
        a->Assign(smart_ptr<I_ENode>(new ENode_Null));  // a is NULL: coalesce takes b
        smart_ptr<ArgumentList> args(new ArgumentList(2, kOwnItems));
        args->AddItem(smart_ptr<I_ENode>(a.get()));
        args->AddItem(smart_ptr<I_ENode>(b.get()));
        smart_ptr<I_ENode> coalesce(new ENode_Func_Coalesce(args));
        smart_ptr<ENode_Func_SearchedCase> branch(new ENode_Func_SearchedCase);
        branch->AddWhen(smart_ptr<I_ENode>(c.get()));
        branch->AddThen(smart_ptr<I_ENode>(new ENode_Func_Minus(smart_ptr<I_ENode>(d.get()), Int(1))));
        branch->put_Else(Int(7));
        smart_ptr<I_ENode> product(new ENode_Func_Mult(coalesce, Int(3)));
        root = new ENode_Func_Plus(product, smart_ptr<I_ENode>(branch.get()));
        Environment env;
        if (smart_ptr<I_ENode> r = root->Preprocess(&env)) root = r;
    }
};

void BM_ExpressionEngine(benchmark::State& state) {
    Tree tree;
    long long sum = 0;
    for (auto _ : state) {
        for (std::int64_t i = 0; i < kEvaluations; ++i) sum += tree.root->llong_val(static_cast<RecID>(i));
    }
    benchmark::DoNotOptimize(sum);
    if (sum != 24LL * kEvaluations * state.iterations()) state.SkipWithError("wrong value");
    state.SetItemsProcessed(state.iterations() * kEvaluations);
}

void BM_SqlitePreparedSelect(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT coalesce(?1, ?2) * 3 + CASE WHEN ?3 THEN ?4 - 1 ELSE 7 END", -1, &st, nullptr);
    sqlite3_bind_null(st, 1);
    sqlite3_bind_int64(st, 2, 5);
    sqlite3_bind_int64(st, 3, 1);
    sqlite3_bind_int64(st, 4, 10);
    long long sum = 0;
    for (auto _ : state) {
        for (std::int64_t i = 0; i < kEvaluations; ++i) {
            sqlite3_reset(st);
            sqlite3_step(st);
            sum += sqlite3_column_int64(st, 0);
        }
    }
    benchmark::DoNotOptimize(sum);
    if (sum != 24LL * kEvaluations * state.iterations()) state.SkipWithError("wrong value");
    sqlite3_finalize(st);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kEvaluations);
}

void BM_PlainCpp(benchmark::State& state) {
    // The inputs go through memory the compiler cannot see into.
    auto* inputs = new std::optional<long long>[4]{std::nullopt, 5, 1, 10};
    benchmark::DoNotOptimize(inputs);
    long long sum = 0;
    for (auto _ : state) {
        for (std::int64_t i = 0; i < kEvaluations; ++i) {
            // Read again each time, as the engine reads its nodes.
            benchmark::ClobberMemory();
            std::optional<long long> a = inputs[0], b = inputs[1], c = inputs[2], d = inputs[3];
            std::optional<long long> first = a ? a : b;
            std::optional<long long> product = first ? std::optional<long long>(*first * 3) : std::nullopt;
            std::optional<long long> branch = (c && *c != 0) ? (d ? std::optional<long long>(*d - 1) : std::nullopt)
                                                             : std::optional<long long>(7);
            if (product && branch) sum += *product + *branch;
        }
    }
    benchmark::DoNotOptimize(sum);
    delete[] inputs;
    if (sum != 24LL * kEvaluations * state.iterations()) state.SkipWithError("wrong value");
    state.SetItemsProcessed(state.iterations() * kEvaluations);
}

BENCHMARK(BM_ExpressionEngine)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlitePreparedSelect)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCpp)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

// Keeps the median time of each benchmark for the ratios.
using RatioReporter = orx::bench::MedianReporter;

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ours = reporter.medians["BM_ExpressionEngine"];
    double sqlite = reporter.medians["BM_SqlitePreparedSelect"];
    double plain = reporter.medians["BM_PlainCpp"];
    if (ours > 0 && sqlite > 0 && plain > 0) {
        std::printf("\n10^7 evaluations (median, ms): engine %.1f, SQLite %.1f, plain C++ %.1f\n", ours, sqlite, plain);
        std::printf("engine / SQLite = %.3f   engine / plain C++ = %.1f   (ns per evaluation: %.1f, %.1f, %.2f)\n",
                    ours / sqlite, ours / plain, ours * 1e6 / kEvaluations, sqlite * 1e6 / kEvaluations,
                    plain * 1e6 / kEvaluations);
    }
    benchmark::Shutdown();
    return 0;
}
