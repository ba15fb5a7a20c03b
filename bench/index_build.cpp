// Building an index from the stored values of a field, beside its peers on
// the same data: 10,000,000 random 32-bit values (the one-pass load of sorted
// pairs) and 1,000,000 texts of 4 to 24 letters (the string value sorter),
// each against std::sort of the same keys with their record ids and against
// SQLite's CREATE INDEX on a column holding the same values (in memory; ours
// a table of a memory database). A by-words index over 200,000 texts of
// 3 to 8 words stands beside SQLite's FTS5 index of the same texts (no
// content kept) and beside CREATE INDEX over a table of the same (word,
// record) pairs. The builds sort on the task manager's threads, as in a
// started kernel.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench_database.h"
#include "indexes/building/alg_build_index.h"
#include "indexes/index_factory.h"
#include "indexes/index_style.h"
#include "storage/fields/i_fld_storage.h"
#include "tasks/task_manager.h"
#include "zshared/values/field_types.h"
#include "zshared/system/property_container.h"
#include "zshared/values/value_factory.h"

namespace {

using namespace orx;

constexpr RecID kNumbers = 10'000'000;
constexpr RecID kTexts = 1'000'000;
// Serves both as the longest text that Texts() makes and as the "maxlen" of the field in
// TextWorld, so the two change together.
constexpr std::uint32_t kTextChars = 24;
constexpr RecID kWordTexts = 200'000;
constexpr std::uint32_t kWordTextChars = 100;

// Built once, on the first call, and then shared by the index build, std::sort and SQLite. The
// fixed seed gives the same values on each run. The cast keeps all 32 bits, so about half the
// numbers are negative, and a few repeat.
std::vector<std::int32_t> const& Numbers() {
    static std::vector<std::int32_t> const values = [] {
        std::mt19937 rng(21);
        std::vector<std::int32_t> v(kNumbers);
        for (auto& x : v) x = static_cast<std::int32_t>(rng());
        return v;
    }();
    return values;
}

std::vector<std::string> const& Texts() {
    static std::vector<std::string> const values = [] {
        std::mt19937 rng(22);
        std::vector<std::string> v(kTexts);
        for (auto& s : v) {
            // The remainder is 0 to 20, so the length runs from 4 to 24, the bound included.
            s.resize(4 + rng() % (kTextChars - 3));
            // Only ASCII letters are used, so a text has as many characters as bytes and its size
            // can be held against "maxlen" directly.
            for (auto& c : s) c = static_cast<char>('a' + rng() % 26);
        }
        return v;
    }();
    return values;
}

// Texts of 3 to 8 words, each drawn from 20,000 words of 3 to 10 letters.
std::vector<std::string> const& WordTexts() {
    static std::vector<std::string> const values = [] {
        std::mt19937 rng(23);
        std::vector<std::string> words(20000);
        for (auto& w : words) {
            // Lengths run from 3 to 10. Words are drawn independently, so the pool may hold the
            // same word twice.
            w.resize(3 + rng() % 8);
            for (auto& c : w) c = static_cast<char>('a' + rng() % 26);
        }
        std::vector<std::string> v(kWordTexts);
        for (auto& s : v) {
            for (std::uint32_t n = 3 + rng() % 6; n > 0; --n) {
                std::string const& w = words[rng() % words.size()];
                // Keeps a text within the field's "maxlen", counting the space before the word.
                // With the present numbers it never stops a text: eight words of 10 letters and
                // seven spaces make 87 characters.
                if (s.size() + w.size() + 1 > kWordTextChars) break;
                if (!s.empty()) s += ' ';
                s += w;
            }
        }
        return v;
    }();
    return values;
}

// A table of a memory database with one field, filled with the values; the
// index goes to a file the table makes for it, as the field's own would.
struct World {
    // Declared first and so destroyed last: the field and the style are released while the table
    // still lives.
    bench::BenchTable table;
    smart_ptr<I_FieldEx> field;
    smart_ptr<I_IndexStyle> style;
    // Only makes the field; the functions below write its values. The style stays null unless the
    // caller sets it, and it is read in NewIndex, so it must be set before that call.
    World(std::uint32_t type, RecID rows, smart_ptr<I_PropertyContainer> props) : table(rows) {
        field = table.AddField("f", type, 0, props);
    }
    // Makes a new file and an index on it with each call. The index comes back created but not yet
    // filled: BuildIndex runs Alg_BuildIndex on it and afterwards calls ThrowOut.
    smart_ptr<I_Index> NewIndex() {
        smart_ptr<I_File> file =
            table->get_Storage()->MakeNewFile(kEmbeded_Index, field->get_ID(), kStorage_Default, false, false);
        smart_ptr<I_Index> index = CreateIndex(field->DefineIndexType(false), field, field->get_Value(), file, 1,
                                               String("i"), style, nullptr);
        index->Create();
        return index;
    }
};

// Filled on the first call, which happens while the argument of BuildIndex is evaluated, before
// any timing starts. Later calls return the same world.
World& NumberWorld() {
    static std::unique_ptr<World> const w = [] {
        auto x = std::make_unique<World>(kTypeLong, kNumbers, nullptr);
        smart_ptr<I_Value> v = internal::CreateValue(kTypeLong);
        for (RecID r = 1; r <= kNumbers; ++r) {
            // Records count from 1 and the vector from 0, so record 1 takes Numbers()[0]. One
            // value object is reused for all the writes.
            v->put_Long(Numbers()[r - 1]);
            x->field->WriteValue(r, v.get());
        }
        return x;
    }();
    return *w;
}

World& TextWorld() {
    static std::unique_ptr<World> const w = [] {
        smart_ptr<PropertyContainer> props(new PropertyContainer());
        // The length limit has to be in the properties before the World is made, because its
        // constructor adds the field with them.
        props->Add(smart_ptr<I_Property>(new Prop_Simple(String("maxlen"), static_cast<long long>(kTextChars))));
        auto x = std::make_unique<World>(kTypeString, kTexts, smart_ptr<I_PropertyContainer>(props.get()));
        smart_ptr<I_Value> v = x->field->get_Value()->Clone(false);
        for (RecID r = 1; r <= kTexts; ++r) {
            v->put_String(String::fromUtf8(Texts()[r - 1]));
            x->field->WriteValue(r, v.get());
        }
        return x;
    }();
    return *w;
}

// The field of the word texts, indexed by words.
World& WordsWorld() {
    static std::unique_ptr<World> const w = [] {
        smart_ptr<PropertyContainer> props(new PropertyContainer());
        props->Add(smart_ptr<I_Property>(new Prop_Simple(String("maxlen"), static_cast<long long>(kWordTextChars))));
        auto x = std::make_unique<World>(kTypeString, kWordTexts, smart_ptr<I_PropertyContainer>(props.get()));
        smart_ptr<IndexStyle> style(new IndexStyle(nullptr, String("words"), true, 1));
        // This property sets the words build apart from the plain text build; both go through the
        // same BuildIndex.
        style->Add(smart_ptr<I_Property>(new Prop_Simple(String("bywords"), 1LL)));
        x->style = smart_ptr<I_IndexStyle>(style.get());
        smart_ptr<I_Value> v = x->field->get_Value()->Clone(false);
        for (RecID r = 1; r <= kWordTexts; ++r) {
            v->put_String(String::fromUtf8(WordTexts()[r - 1]));
            x->field->WriteValue(r, v.get());
        }
        return x;
    }();
    return *w;
}

// Sorts split into tasks on the task manager's threads, as in the started
// kernel.
void StartTaskManager() {
    // Made once and kept: later builds find the manager set and reuse its threads.
    if (!gTaskManager) gTaskManager = new Task_Manager;
}

// Times Alg_BuildIndex alone. Making the file and the index, and throwing them out, happen while
// the clock is stopped, and each iteration starts with a new index. The last reference held here
// is dropped before the clock resumes, so its release isn't timed either.
void BuildIndex(benchmark::State& state, World& w, RecID rows) {
    StartTaskManager();
    for (auto _ : state) {
        state.PauseTiming();
        smart_ptr<I_Index> index = w.NewIndex();
        state.ResumeTiming();
        Alg_BuildIndex(w.field.get(), index, nullptr);
        state.PauseTiming();
        benchmark::DoNotOptimize(index->get_RecordCount());
        index->ThrowOut();
        index = nullptr;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * rows);
}

void BM_BuildIndex_Numbers(benchmark::State& state) { BuildIndex(state, NumberWorld(), kNumbers); }
BENCHMARK(BM_BuildIndex_Numbers)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StdSort_NumberPairs(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // The pairs are filled anew in each iteration, since the sort leaves them ordered and a
        // second pass would time sorted input. Equal numbers fall back to the record id, so the
        // order is fully determined. This sort runs on the calling thread alone.
        std::vector<std::pair<std::int32_t, RecID>> pairs(kNumbers);
        for (RecID r = 0; r < kNumbers; ++r) pairs[r] = {Numbers()[r], r + 1};
        state.ResumeTiming();
        std::sort(pairs.begin(), pairs.end());
        benchmark::DoNotOptimize(pairs.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kNumbers);
}
BENCHMARK(BM_StdSort_NumberPairs)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BuildIndex_Texts(benchmark::State& state) { BuildIndex(state, TextWorld(), kTexts); }
BENCHMARK(BM_BuildIndex_Texts)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StdSort_TextPairs(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // The strings are copied anew for each iteration, outside the timing, so that the shared
        // Texts() stay unsorted for the other benchmarks.
        std::vector<std::pair<std::string, RecID>> pairs(kTexts);
        for (RecID r = 0; r < kTexts; ++r) pairs[r] = {Texts()[r], r + 1};
        state.ResumeTiming();
        std::sort(pairs.begin(), pairs.end());
        benchmark::DoNotOptimize(pairs.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTexts);
}
BENCHMARK(BM_StdSort_TextPairs)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BuildIndex_Words(benchmark::State& state) { BuildIndex(state, WordsWorld(), kWordTexts); }
BENCHMARK(BM_BuildIndex_Words)->Unit(benchmark::kMillisecond)->Iterations(3);

// An in-memory SQLite table of one column holding the same values.
struct Sqlite {
    sqlite3* db = nullptr;
    template <class Bind>
    Sqlite(char const* type, RecID rows, Bind bind) {
        sqlite3_open(":memory:", &db);
        std::string create = std::string("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; CREATE TABLE t(f ") + type +
                             "); BEGIN";
        sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?)", -1, &st, nullptr);
        for (RecID r = 0; r < rows; ++r) {
            bind(st, r);
            sqlite3_step(st);
            // A stepped statement must be reset before it takes a new binding; without this the
            // next bind would fail.
            sqlite3_reset(st);
        }
        // Must come before the close in the destructor: sqlite3_close refuses a connection that
        // still has open statements.
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    ~Sqlite() { sqlite3_close(db); }
};

void SqliteCreateIndex(benchmark::State& state, Sqlite& s, RecID rows) {
    for (auto _ : state) {
        sqlite3_exec(s.db, "CREATE INDEX i ON t(f)", nullptr, nullptr, nullptr);
        state.PauseTiming();
        // Without the drop the next CREATE INDEX would fail on the existing name and time nothing.
        sqlite3_exec(s.db, "DROP INDEX i", nullptr, nullptr, nullptr);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * rows);
}

void BM_SqliteCreateIndex_Numbers(benchmark::State& state) {
    Sqlite s("INTEGER", kNumbers, [](sqlite3_stmt* st, RecID r) { sqlite3_bind_int(st, 1, Numbers()[r]); });
    SqliteCreateIndex(state, s, kNumbers);
}
// With a fixed iteration count the function isn't rerun to find one, so the table of 10 million
// rows is filled once.
BENCHMARK(BM_SqliteCreateIndex_Numbers)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SqliteCreateIndex_Texts(benchmark::State& state) {
    Sqlite s("TEXT", kTexts, [](sqlite3_stmt* st, RecID r) {
        // SQLITE_STATIC makes SQLite use the bytes without a copy. That holds because Texts()
        // lives to the end of the program and never changes.
        sqlite3_bind_text(st, 1, Texts()[r].data(), static_cast<int>(Texts()[r].size()), SQLITE_STATIC);
    });
    SqliteCreateIndex(state, s, kTexts);
}
BENCHMARK(BM_SqliteCreateIndex_Texts)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SqliteFts5_Words(benchmark::State& state) {
    Sqlite s("TEXT", kWordTexts, [](sqlite3_stmt* st, RecID r) {
        sqlite3_bind_text(st, 1, WordTexts()[r].data(), static_cast<int>(WordTexts()[r].size()), SQLITE_STATIC);
    });
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3_exec(s.db, "CREATE VIRTUAL TABLE w USING fts5(f, content='')", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        // The rowid carries the record number into the word index. The timed part includes reading
        // the texts from t, while making and dropping the virtual table is left out.
        sqlite3_exec(s.db, "INSERT INTO w(rowid, f) SELECT rowid, f FROM t", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_exec(s.db, "DROP TABLE w", nullptr, nullptr, nullptr);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWordTexts);
}
BENCHMARK(BM_SqliteFts5_Words)->Unit(benchmark::kMillisecond)->Iterations(3);

// The distinct words of each text as rows (word, record), indexed by word.
void BM_SqliteCreateIndex_WordPairs(benchmark::State& state) {
    static std::vector<std::pair<std::string, RecID>> const pairs = [] {
        std::vector<std::pair<std::string, RecID>> out;
        for (RecID r = 0; r < kWordTexts; ++r) {
            std::vector<std::string> words;
            std::string const& t = WordTexts()[r];
            // Cuts at single spaces: "ab cd" gives "ab" from 0 to 2, then "cd" from 3 to 5, and
            // `at` becomes 6 and ends the loop.
            for (std::size_t at = 0; at < t.size();) {
                std::size_t end = t.find(' ', at);
                if (end == std::string::npos) end = t.size();
                words.push_back(t.substr(at, end - at));
                at = end + 1;
            }
            // std::unique removes only neighbours, so the words are sorted first: "b a b" becomes
            // "a b b" and then "a b". A word repeated in one text thus gives one row.
            std::sort(words.begin(), words.end());
            words.erase(std::unique(words.begin(), words.end()), words.end());
            for (auto& w : words) out.emplace_back(std::move(w), r + 1);
        }
        return out;
    }();
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; CREATE TABLE p(w TEXT, r INTEGER); BEGIN",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO p VALUES(?, ?)", -1, &st, nullptr);
    for (auto const& [w, r] : pairs) {
        // The reference leads into the static `pairs`, so the bytes outlive the statement and need
        // no copy.
        sqlite3_bind_text(st, 1, w.data(), static_cast<int>(w.size()), SQLITE_STATIC);
        sqlite3_bind_int64(st, 2, r);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    for (auto _ : state) {
        sqlite3_exec(db, "CREATE INDEX i ON p(w)", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_exec(db, "DROP INDEX i", nullptr, nullptr, nullptr);
        state.ResumeTiming();
    }
    sqlite3_close(db);
    // Counts texts, not rows, to keep the rate comparable with the words build and FTS5. At 5.5
    // words a text on average, the table holds about 1.1 million rows for 200,000 texts.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWordTexts);
}
BENCHMARK(BM_SqliteCreateIndex_WordPairs)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
