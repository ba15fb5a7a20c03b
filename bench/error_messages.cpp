// Cost of turning an exception into its message text: the table lookup,
// the language choice and the bounded formatter, beside a plain snprintf
// of a comparable text.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "kernel/errors/error_resources.h"
#include "kernel/errors/exceptions.h"

namespace {

void LoadEnglish() {
    static bool loaded = [] {
        orx::LoadErrorResource(nullptr, 1);
        return true;
    }();
    (void)loaded;
}

void BM_ExceptionMessage(benchmark::State& state) {
    LoadEnglish();
    orx::xSequenceError e(0x52506, "my_sequence", "42");
    for (auto _ : state) {
        orx::String text = e.get_ErrorString();
        benchmark::DoNotOptimize(text.c_str());
    }
}
BENCHMARK(BM_ExceptionMessage);

void BM_FormatErrorMessageU(benchmark::State& state) {
    LoadEnglish();
    orx::ErrorEntry const* entry = orx::FindErrorEntry(0x52506);
    char16_t const* args[4] = {u"my_sequence", u"42", nullptr, nullptr};
    for (auto _ : state) benchmark::DoNotOptimize(orx::FormatErrorMessageU(entry, args));
}
BENCHMARK(BM_FormatErrorMessageU);

void BM_SnprintfPeer(benchmark::State& state) {
    char buffer[1024];
    for (auto _ : state) {
        std::snprintf(buffer, sizeof buffer, "Sequence '%s': the start value %s is outside the minimum and the maximum.",
                      "my_sequence", "42");
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_SnprintfPeer);

}  // namespace

BENCHMARK_MAIN();
