// Language hot paths: collator comparison through the kernel's I_Collator
// and through zu_strcoll with the thread's system collator, beside the raw
// ICU call and plain code unit order; per-call default code-page conversion.
#include <benchmark/benchmark.h>

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <memory>

#include "kernel/locale/locale_icu.h"
#include "zshared/strings/i_collator.h"
#include "zshared/strings/string_routines.h"

namespace {

char16_t const kA[] = u"Zurich Hauptbahnhof Gleis 7";
char16_t const kB[] = u"Z\u00FCrich Hauptbahnhof Gleis 8";

void BM_CollatorCompare(benchmark::State& state) {
    orx::Locale_ICU de("de_CH");
    std::unique_ptr<orx::I_Collator> coll(de.CreateCollator());
    int err = 0;
    for (auto _ : state) benchmark::DoNotOptimize(coll->compare(kA, -1, kB, -1, err));
}
BENCHMARK(BM_CollatorCompare);

void BM_RawIcuStrcoll(benchmark::State& state) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* coll = ucol_open("de_CH", &status);
    for (auto _ : state) benchmark::DoNotOptimize(ucol_strcoll(coll, kA, -1, kB, -1));
    ucol_close(coll);
}
BENCHMARK(BM_RawIcuStrcoll);

void BM_StrcollSystemCollator(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(orx::zu_strcoll(kA, -1, kB, -1));
}
BENCHMARK(BM_StrcollSystemCollator);

void BM_CodeUnitOrder(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(u_strcmp(kA, kB));
}
BENCHMARK(BM_CodeUnitOrder);

void BM_FromUnicodeToDefaultCP(benchmark::State& state) {
    char out[64];
    for (auto _ : state) benchmark::DoNotOptimize(orx::FromUnicodeToDefaultCP(kB, -1, out, 64));
}
BENCHMARK(BM_FromUnicodeToDefaultCP);

}  // namespace

BENCHMARK_MAIN();
