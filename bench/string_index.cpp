// String index beside SQLite on the same 1,000,000 seeded texts: prefix
// searches (100 three-letter prefixes a run) through the string index and
// through SQLite's LIKE 'abc%' with and without an index on the column
// (case-sensitive LIKE, so SQLite can use its index), and substring
// searches ('%abc%', a full walk of the keys either way). The zkernel index
// orders by code units, as SQLite's BINARY collation does; one run also
// orders by an ICU collator.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "indexes/kinds/index_string.h"
#include "kernel/locale/standalone_localizable.h"
#include "storage/volume/file_aspect_cached.h"
#include "zshared/streams/file_ram.h"
#include "zshared/values/value_string.h"

namespace {

using namespace orx;

// Times prefix and substring searches in a string index against the same searches written as
// SQLite LIKE queries. Fixed seeds make one list of texts and one list of three-letter prefixes,
// which both sides share. Each benchmark asks World or SQLiteWorld for its filled data before its
// timed loop begins, so the fill happens once, at first use, and stays out of the figures. The
// benchmark argument picks the variant: collated or not for the string index, with or without a
// column index for SQLite.
constexpr std::uint32_t kTexts = 1000000;
constexpr int kPrefixes = 100;

// Lengths run from 8 to 24 letters (8 + 0..16), a to z alone, so no search pattern cut from them
// holds a % or _ that LIKE would read as a wildcard. The list never changes once made, which lets
// SQLiteWorld bind pointers into it.
std::vector<std::string> const& Texts() {
    static std::vector<std::string> texts = [] {
        std::mt19937 rng(91);
        std::vector<std::string> t(kTexts);
        for (auto& s : t) {
            std::size_t n = 8 + rng() % 17;
            s.resize(n);
            for (auto& c : s) c = static_cast<char>('a' + rng() % 26);
        }
        return t;
    }();
    return texts;
}

std::vector<std::string> const& Prefixes() {
    static std::vector<std::string> p = [] {
        std::mt19937 rng(92);
        std::vector<std::string> v(kPrefixes);
        // Cut from existing texts, so a prefix finds at least one. With 26^3 = 17,576 possible
        // prefixes, about 57 of the 1,000,000 texts share one.
        for (auto& s : v) s = Texts()[rng() % kTexts].substr(0, 3);
        return v;
    }();
    return p;
}

// A string index over a memory file with a cache that holds all its pages,
// filled once.
struct IndexWorld {
    // Declared first and so destroyed last, since the aspect below is given its address.
    Cache cache{512u << 20, 4096, Cache::kMain};
    smart_ptr<StandaloneLocalizable> locale;
    smart_ptr<File_RAM> file = new File_RAM();
    smart_ptr<File_Aspect_Cached> aspect;
    smart_ptr<I_Value> key;
    smart_ptr<I_Index> index;
    explicit IndexWorld(bool collated) {
        if (collated) locale = new StandaloneLocalizable();
        aspect = new File_Aspect_Cached(smart_ptr<I_File>(file.get()), &cache);
        key = internal::CreateValue_String(0, 40, locale.get(), false);
        index = CreateIndex_NotUnique_String(key, nullptr, smart_ptr<I_File>(file.get()), 1, String(u"s"), nullptr,
                                             false, nullptr);
        index->Create();
        // One key value is refilled for each text. Record ids start at 1, like the rowids in
        // SQLiteWorld: text 0 is record 1.
        for (std::uint32_t i = 0; i < kTexts; ++i) {
            key->put_String(Texts()[i].c_str());
            index->AddPair(key.get(), i + 1);
        }
    }
    // The body runs before the members are destroyed, so the index is closed while its file and
    // cache still exist.
    ~IndexWorld() { index->Close(); }
};

IndexWorld& World(bool collated) {
    static std::unique_ptr<IndexWorld> plain, icu;
    auto& w = collated ? icu : plain;
    if (!w) w = std::make_unique<IndexWorld>(collated);
    return *w;
}

void BM_StringIndex_StartsWith(benchmark::State& state) {
    IndexWorld& w = World(state.range(0) != 0);
    smart_ptr<I_Value> probe = w.key->Clone(false);
    for (auto _ : state) {
        std::uint64_t total = 0;
        for (auto const& p : Prefixes()) {
            probe->put_String(p.c_str());
            smart_ptr<BitSet> found = w.index->FindStartsWith(*probe, kTexts);
            // A null set counts as no match.
            if (found) total += found->get_Count();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kPrefixes);
}
BENCHMARK(BM_StringIndex_StartsWith)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StringIndex_Contains(benchmark::State& state) {
    IndexWorld& w = World(state.range(0) != 0);
    smart_ptr<I_Value> probe = w.key->Clone(false);
    // Starts at 0, so the three iterations search for prefixes 0, 1 and 2, the same ones as in the
    // three of BM_SQLite_LikeContains.
    int i = 0;
    for (auto _ : state) {
        probe->put_String(Prefixes()[i++ % kPrefixes].c_str());
        smart_ptr<BitSet> found = w.index->FindContains(*probe, kTexts);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_StringIndex_Contains)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

sqlite3* SQLiteWorld(bool withIndex) {
    static sqlite3* dbs[2] = {nullptr, nullptr};
    // A reference to the slot, so sqlite3_open stores the handle where the next call finds it.
    sqlite3*& db = dbs[withIndex];
    if (db) return db;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA case_sensitive_like=ON;"
                     "CREATE TABLE t(s TEXT);",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t(rowid, s) VALUES(?, ?)", -1, &st, nullptr);
    for (std::uint32_t i = 0; i < kTexts; ++i) {
        sqlite3_bind_int64(st, 1, i + 1);
        sqlite3_bind_text(st, 2, Texts()[i].c_str(), -1, SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // Made after the fill, so the inserts have no index to keep up to date.
    if (withIndex) sqlite3_exec(db, "CREATE INDEX ts ON t(s);", nullptr, nullptr, nullptr);
    return db;
}

std::uint64_t SQLiteCount(sqlite3_stmt* st, std::string const& pattern) {
    // SQLite takes its own copy: the binding outlasts the reset, while the callers pass a
    // temporary string.
    sqlite3_bind_text(st, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
    std::uint64_t n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    sqlite3_reset(st);
    return n;
}

void BM_SQLite_LikePrefix(benchmark::State& state) {
    sqlite3* db = SQLiteWorld(state.range(0) != 0);
    sqlite3_stmt* st = nullptr;
    // With sqlite3_prepare_v2, SQLite can plan by the pattern bound to the ?, which it needs to
    // turn LIKE 'abc%' into a range of the index.
    sqlite3_prepare_v2(db, "SELECT count(*) FROM t WHERE s LIKE ?", -1, &st, nullptr);
    for (auto _ : state) {
        std::uint64_t total = 0;
        for (auto const& p : Prefixes()) total += SQLiteCount(st, p + "%");
        benchmark::DoNotOptimize(total);
    }
    sqlite3_finalize(st);
    state.SetItemsProcessed(state.iterations() * kPrefixes);
}
BENCHMARK(BM_SQLite_LikePrefix)->Arg(1)->Unit(benchmark::kMillisecond);
// Without the index one iteration walks the table 100 times, hence the single iteration.
BENCHMARK(BM_SQLite_LikePrefix)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SQLite_LikeContains(benchmark::State& state) {
    sqlite3* db = SQLiteWorld(state.range(0) != 0);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM t WHERE s LIKE ?", -1, &st, nullptr);
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(SQLiteCount(st, "%" + Prefixes()[i++ % kPrefixes] + "%"));
    sqlite3_finalize(st);
}
BENCHMARK(BM_SQLite_LikeContains)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
