// Parsing statements: our lexer and generated parser (a pooled parser,
// reused from text to text, building the syntax tree) against SQLite's
// sqlite3_prepare_v2 + sqlite3_finalize of the same statements over tables
// that exist, so that SQLite's prepare succeeds. SQLite's prepare also
// resolves names and generates its program, which our parse leaves to the
// tree builder and the planner: the ratio is what a host pays to get from
// text to something runnable today, not parser against parser alone.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_ratio_reporter.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/grammar/lexer/zlexer_to_antlr.h"

namespace {

// Statements of the kinds a host sends most, in both dialects alike.
char const* const kStatements[] = {
    "INSERT INTO goods (id, name, price) VALUES (1, 'apple', 2.5)",
    "INSERT INTO goods (id, name, price) VALUES (?, ?, ?)",
    "UPDATE goods SET price = price * 2 + 1 WHERE id = 7",
    "DELETE FROM goods WHERE id = 9 AND price > 10",
    "SELECT id, name FROM goods WHERE price >= 3 OR name = 'pear'",
};
constexpr int kCount = sizeof kStatements / sizeof kStatements[0];

void BM_Parse_Ours(benchmark::State& state) {
    orx::zsql::ZLexerToAntlr lexer;
    orx::zsql::SqlGrammar grammar;
    grammar.put_DoAllCommands(true);
    std::string texts[kCount];
    for (int i = 0; i < kCount; ++i) texts[i] = kStatements[i];
    for (auto _ : state) {
        for (std::string const& t : texts) {
            lexer.reset(t.data(), t.data() + t.size());
            grammar.Parse(lexer, t.data());
            benchmark::DoNotOptimize(grammar.get_Statements().size());
        }
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_Parse_SQLite(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE TABLE goods (id INTEGER PRIMARY KEY, name TEXT, price REAL)", nullptr, nullptr, nullptr);
    for (auto _ : state) {
        for (char const* text : kStatements) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, text, -1, &stmt, nullptr) != SQLITE_OK) {
                state.SkipWithError(sqlite3_errmsg(db));
                break;
            }
            sqlite3_finalize(stmt);
        }
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kCount);
}

}  // namespace

int main(int argc, char** argv) {
    // Every statement must parse, or the figure means nothing.
    {
        orx::zsql::ZLexerToAntlr lexer;
        orx::zsql::SqlGrammar grammar;
        grammar.put_DoAllCommands(true);
        for (char const* text : kStatements) {
            std::string t = text;
            lexer.reset(t.data(), t.data() + t.size());
            try {
                grammar.Parse(lexer, t.data());
            } catch (...) {
                std::fprintf(stderr, "does not parse: %s\n", text);
                return EXIT_FAILURE;
            }
        }
    }
    benchmark::RegisterBenchmark("parse/ours", BM_Parse_Ours)->Repetitions(5)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("parse/sqlite", BM_Parse_SQLite)->Repetitions(5)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    orx::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ours = reporter.medians["parse/ours"], peer = reporter.medians["parse/sqlite"];
    if (ours > 0 && peer > 0)
        std::printf("\nmedian us for %d statements: ours %.2f  SQLite prepare+finalize %.2f  ratio %.3f\n", kCount, ours,
                    peer, ours / peer);
    benchmark::Shutdown();
    return 0;
}
