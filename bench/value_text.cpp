// Text forms of a 32-bit unsigned value (the commonest key and field value):
// get_String into a String and into a buffer, put_String from 8-bit and
// UTF-16 text, beside std::to_chars and strtoul on the same numbers.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "values/value_numeric.h"

namespace {

// Times the conversion of 32-bit unsigned numbers to decimal text and back through a value object,
// with a standard library routine as the baseline in each direction. Every benchmark starts from
// the same 1,024 seeded numbers, either as they are or as the strings made from them, so the
// results can be compared. The lists are built before the timed loop, and one iteration walks a
// whole list.
std::vector<unsigned int> Numbers() {
    std::mt19937 rng(7);
    std::vector<unsigned int> v(1024);
    for (auto& x : v) x = rng();
    return v;
}

std::vector<std::string> Texts() {
    std::vector<std::string> t;
    for (unsigned int x : Numbers()) t.push_back(std::to_string(x));
    return t;
}

void BM_GetStringToString(benchmark::State& state) {
    auto numbers = Numbers();
    orx::Value_ulong v;
    for (auto _ : state) {
        for (unsigned int x : numbers) {
            v.put_ULong(x);
            // The String is made and destroyed for each number, so its whole lifetime is part of
            // the time, as is the put_ULong above.
            orx::String s = v.get_String(-1);
            benchmark::DoNotOptimize(s.c_str());
        }
    }
    state.SetItemsProcessed(state.iterations() * numbers.size());
}

void BM_GetStringToBuffer(benchmark::State& state) {
    auto numbers = Numbers();
    orx::Value_ulong v;
    // Room enough: the largest value, 4294967295, has ten digits, eleven units with a terminator.
    char16_t buf[16];
    for (auto _ : state) {
        for (unsigned int x : numbers) {
            v.put_ULong(x);
            benchmark::DoNotOptimize(v.get_String(buf, 10));
        }
    }
    state.SetItemsProcessed(state.iterations() * numbers.size());
}

void BM_ToCharsBaseline(benchmark::State& state) {
    auto numbers = Numbers();
    char buf[16];
    for (auto _ : state) {
        for (unsigned int x : numbers) {
            // to_chars writes no terminator; r.ptr is the end of the digits, and keeping it stops
            // the call from being optimized away.
            auto r = std::to_chars(buf, buf + sizeof buf, x);
            benchmark::DoNotOptimize(r.ptr);
        }
    }
    state.SetItemsProcessed(state.iterations() * numbers.size());
}

void BM_PutString8(benchmark::State& state) {
    auto texts = Texts();
    orx::Value_ulong v;
    for (auto _ : state) {
        for (auto const& t : texts) {
            v.put_String(t.c_str());
            // Reading the number back uses the parsed result, and its cost is counted too.
            benchmark::DoNotOptimize(v.get_ULong());
        }
    }
    state.SetItemsProcessed(state.iterations() * texts.size());
}

void BM_PutString16(benchmark::State& state) {
    std::vector<std::u16string> texts;
    // Copying char by char is a valid widening here because the texts hold only ASCII digits.
    for (auto const& t : Texts()) texts.emplace_back(t.begin(), t.end());
    orx::Value_ulong v;
    for (auto _ : state) {
        for (auto const& t : texts) {
            v.put_String(t.c_str());
            benchmark::DoNotOptimize(v.get_ULong());
        }
    }
    state.SetItemsProcessed(state.iterations() * texts.size());
}

void BM_StrtoulBaseline(benchmark::State& state) {
    auto texts = Texts();
    for (auto _ : state) {
        for (auto const& t : texts) benchmark::DoNotOptimize(std::strtoul(t.c_str(), nullptr, 10));
    }
    state.SetItemsProcessed(state.iterations() * texts.size());
}

}  // namespace

BENCHMARK(BM_GetStringToString);
BENCHMARK(BM_GetStringToBuffer);
BENCHMARK(BM_ToCharsBaseline);
BENCHMARK(BM_PutString8);
BENCHMARK(BM_PutString16);
BENCHMARK(BM_StrtoulBaseline);

BENCHMARK_MAIN();
