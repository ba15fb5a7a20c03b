// Lexing SQL: a generated script of about 10 MB split into all its tokens
// (the lexer with its token lists, as the parser gets them) against
// SQLite's sqlite3_complete over the same text, which also walks every
// token to find where statements end; and one short statement lexed again
// and again, which must allocate nothing after the first pass. Each runs
// five times; the ratios of the medians are printed at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <string>

#include "bench_ratio_reporter.h"
#include "sql/grammar/token_types.h"
#include "sql/grammar/lexer/zlexer_with_allocator.h"

namespace {

std::atomic<long long> gAllocations{0};

}  // namespace

// Every allocation of the benchmark binary is counted. The replaced pair
// is malloc and free, which the compiler cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

std::string const& Script() {
    static std::string const script = [] {
        std::mt19937 rng(7);
        char const* names[] = {"customers", "order_lines", "\xC3\xA9l\xC3\xA8ves", "t1", "\"Quoted Name\"",
                               "\xE4\xB8\xAD\xE6\x96\x87"};
        std::string s;
        s.reserve(10u << 20);
        while (s.size() < (10u << 20)) {
            std::string const& n = names[rng() % 6];
            switch (rng() % 4) {
                case 0:
                    s += "SELECT a, b AS \"B\", COUNT(*) FROM " + n + " WHERE x >= " + std::to_string(rng() % 100000) +
                         ".25 AND name LIKE 'ab''c%' ORDER BY 1 DESC LIMIT 10;\n";
                    break;
                case 1:
                    s += "INSERT INTO " + n + " (id, txt, bin) VALUES (" + std::to_string(rng()) +
                         ", 'caf\xC3\xA9 \xF0\x9F\x98\x80', x'0A1B2C');  -- a line comment\n";
                    break;
                case 2:
                    s += "UPDATE " + n + " SET v = v * 2 + (3 - ((4))) /* block comment */ WHERE id <> ? ;\n";
                    break;
                default:
                    s += "DELETE FROM " + n + " WHERE k IN (1, 2, 3) OR d = '2026-12-28';\n";
            }
        }
        return s;
    }();
    return script;
}

constexpr char kShort[] = "SELECT name, price * 1.2 FROM goods WHERE id = ? AND kind IN ('a', 'b');";

void BM_LexScript_Ours(benchmark::State& state) {
    std::string const& text = Script();
    orx::zsql::ZLexerWithAllocator lexer;
    // A parser's lexer is used again and again: the lists have their room
    // from an earlier text (the pool gives back all chunks but one each time).
    lexer.put_SqlString(text.data(), text.data() + text.size());
    lexer.GetAllTokens();
    for (auto _ : state) {
        lexer.Reset();
        lexer.put_SqlString(text.data(), text.data() + text.size());
        lexer.GetAllTokens();
        benchmark::DoNotOptimize(lexer.get_AllTokens().size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["tokens"] = static_cast<double>(lexer.get_AllTokens().size());
}
BENCHMARK(BM_LexScript_Ours)->Repetitions(5)->Unit(benchmark::kMillisecond);

// The scanner alone, one token at a time and nothing kept: what
// sqlite3_complete does, without the lists the parser reads.
void BM_ScanScript_Ours(benchmark::State& state) {
    std::string const& text = Script();
    orx::zsql::ZLexer lexer;
    std::size_t tokens = 0;
    for (auto _ : state) {
        lexer.put_SqlString(text.data(), text.data() + text.size());
        orx::zsql::ZLexer::Token t{};
        tokens = 0;
        do {
            lexer.GetNextToken(&t);
            lexer.Advance(t);
            ++tokens;
        } while (t.type != orx::zsql::tok::EOF_);
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["tokens"] = static_cast<double>(tokens);
}
BENCHMARK(BM_ScanScript_Ours)->Repetitions(5)->Unit(benchmark::kMillisecond);

void BM_LexScript_SQLite(benchmark::State& state) {
    std::string const& text = Script();
    for (auto _ : state) benchmark::DoNotOptimize(sqlite3_complete(text.c_str()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LexScript_SQLite)->Repetitions(5)->Unit(benchmark::kMillisecond);

void BM_RelexShortStatement_Ours(benchmark::State& state) {
    orx::zsql::ZLexerWithAllocator lexer;
    auto lex = [&] {
        lexer.Reset();
        lexer.put_SqlString(kShort, kShort + sizeof kShort - 1);
        lexer.GetAllTokens();
    };
    lex();  // the first pass makes the room
    long long allocations = 0;  // by the lexer, the benchmark's own left out
    for (auto _ : state) {
        long long before = gAllocations.load(std::memory_order_relaxed);
        for (int i = 0; i < 1000; ++i) lex();
        allocations += gAllocations.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(lexer.get_AllTokens().size());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_RelexShortStatement_Ours)->Iterations(1000)->Repetitions(5)->Unit(benchmark::kMillisecond);

void BM_RelexShortStatement_SQLite(benchmark::State& state) {
    for (auto _ : state) {
        int complete = 0;
        for (int i = 0; i < 1000; ++i) complete += sqlite3_complete(kShort);
        benchmark::DoNotOptimize(complete);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
}
BENCHMARK(BM_RelexShortStatement_SQLite)->Iterations(1000)->Repetitions(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    orx::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios(
        "Median ms, ours / SQLite (times slower):",
        {{"10 MB script into token lists / sqlite3_complete", "BM_LexScript_Ours", "BM_LexScript_SQLite"},
         {"10 MB script scanned alone / sqlite3_complete", "BM_ScanScript_Ours", "BM_LexScript_SQLite"},
         {"short statement x 1000 / sqlite3_complete", "BM_RelexShortStatement_Ours", "BM_RelexShortStatement_SQLite"}});
    benchmark::Shutdown();
    return 0;
}
