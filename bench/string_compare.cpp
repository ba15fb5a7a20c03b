// String comparison against the raw ICU calls on the same buffers: the
// facade should add no allocation and no conversion to the hot path.
#include <benchmark/benchmark.h>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <string>

#include "zshared/strings/string.h"

namespace {

using orx::String;

// Two texts of the given length that differ only in their last unit, and
// in case everywhere (for the case-insensitive runs).
struct Pair {
    String a, b, upper;
    explicit Pair(int length) {
        std::u16string text;
        for (int i = 0; i < length; ++i) text.push_back(static_cast<char16_t>(u'a' + i % 26));
        std::u16string other = text;
        other.back() = u'~';
        std::u16string up = other;
        for (char16_t& c : up)
            if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        a = String(text);
        b = String(other);
        upper = String(up);
    }
};

void BM_StringCompare(benchmark::State& state) {
    Pair p(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(p.a.compare(p.b));
}

void BM_IcuStrcmp(benchmark::State& state) {
    Pair p(static_cast<int>(state.range(0)));
    char16_t const* a = p.a.c_str();
    char16_t const* b = p.b.c_str();
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(u_strcmp(a, b));
    }
}

void BM_StringCaseCompare(benchmark::State& state) {
    Pair p(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(p.a.caseCompare(p.upper));
}

void BM_IcuStrcasecmp(benchmark::State& state) {
    Pair p(static_cast<int>(state.range(0)));
    char16_t const* a = p.a.c_str();
    char16_t const* b = p.upper.c_str();
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(u_strcasecmp(a, b, U_FOLD_CASE_DEFAULT));
    }
}

}  // namespace

BENCHMARK(BM_StringCompare)->Arg(8)->Arg(64)->Arg(1024);
BENCHMARK(BM_IcuStrcmp)->Arg(8)->Arg(64)->Arg(1024);
BENCHMARK(BM_StringCaseCompare)->Arg(8)->Arg(64)->Arg(1024);
BENCHMARK(BM_IcuStrcasecmp)->Arg(8)->Arg(64)->Arg(1024);

BENCHMARK_MAIN();
