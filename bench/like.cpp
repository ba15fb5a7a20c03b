// LIKE "%ab%cd%" over 10^5 texts of 32 random letters: the binary matcher,
// the collating matcher, and SQLite's sqlite3_strlike on the same texts in
// UTF-8 for scale.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kernel/text/like.h"
#include "zshared/strings/i_collator.h"
#include "zshared/strings/i_locale.h"
#include "zshared/strings/language_factories.h"

namespace {

// Times three LIKE matchers on the same random texts with the same pattern. Texts makes the UTF-8
// texts once from a fixed seed and Texts16 derives the UTF-16 ones from them, both on first use
// and before the timed loop. Each pass counts the matches and hands the count to DoNotOptimize, so
// the calls cannot be dropped as unused.
constexpr int kTexts = 100000;

std::vector<std::string> const& Texts() {
    static std::vector<std::string> const texts = [] {
        std::mt19937 rng(42);
        std::uniform_int_distribution<int> letter(0, 5);  // a..f: matches are common
        std::vector<std::string> out(kTexts);
        for (auto& s : out) {
            s.resize(32);
            for (auto& c : s) c = static_cast<char>('a' + letter(rng));
        }
        return out;
    }();
    return texts;
}

std::vector<std::u16string> const& Texts16() {
    static std::vector<std::u16string> const texts = [] {
        std::vector<std::u16string> out;
        // Widens char by char, which is right because the texts hold just the letters a to f.
        for (auto const& s : Texts()) out.emplace_back(s.begin(), s.end());
        return out;
    }();
    return texts;
}

// Needs "ab" and, somewhere after it, "cd": "fabecd" matches, "cdab" does not.
std::u16string const kPattern = u"%ab%cd%";

void BM_Like(benchmark::State& state) {
    auto const& texts = Texts16();
    for (auto _ : state) {
        int matches = 0;
        for (auto const& t : texts)
            matches += orx::Like(t.data(), static_cast<unsigned>(t.size()), kPattern.data(),
                                 static_cast<unsigned>(kPattern.size()), u'\\') == 1;
        benchmark::DoNotOptimize(matches);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTexts);
}
BENCHMARK(BM_Like)->Unit(benchmark::kMillisecond);

void BM_LikeCollator(benchmark::State& state) {
    auto const& texts = Texts16();
    std::unique_ptr<orx::I_Locale> locale(orx::CreateLocale("en_US"));
    // Declared after the locale it comes from, so it is destroyed first.
    std::unique_ptr<orx::I_Collator> collator(locale->CreateCollator());
    for (auto _ : state) {
        int matches = 0;
        for (auto const& t : texts)
            matches += orx::Like_Collator(t.data(), static_cast<unsigned>(t.size()),
                                          kPattern.data(), static_cast<unsigned>(kPattern.size()),
                                          u'\\', collator.get()) == 1;
        benchmark::DoNotOptimize(matches);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTexts);
}
BENCHMARK(BM_LikeCollator)->Unit(benchmark::kMillisecond);

void BM_SqliteStrLike(benchmark::State& state) {
    auto const& texts = Texts();
    for (auto _ : state) {
        int matches = 0;
        // sqlite3_strlike returns 0 for a match, unlike the matchers above, which return 1. It
        // ignores ASCII case, which changes nothing for lower-case texts.
        for (auto const& t : texts) matches += sqlite3_strlike("%ab%cd%", t.c_str(), '\\') == 0;
        benchmark::DoNotOptimize(matches);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTexts);
}
BENCHMARK(BM_SqliteStrLike)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
