// An indexed VarChar field of 1,000,000 texts (one of 50,000 words of 4 to
// 12 letters, in mixed case) beside SQLite with an indexed TEXT column of
// the same rows: an equality search for one word and a prefix search for
// three letters (SQLite's index range t >= 'abc' AND t < 'abd', which is
// what its LIKE 'abc%' becomes), each counting the records found; and the
// field's texts of 200,000 records ordered by the field's collation against
// SQLite ORDER BY with the same ICU collator registered as a collation.
// Our field is one of a table in a memory database.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench_database.h"
#include "fields/i_fld_string.h"
#include "zshared/values/field_types.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/values/value_string.h"

namespace {

using namespace orx;

// Loads the same random words into an orx VarChar field and an SQLite TEXT column and times
// equality, prefix and ordering on both. Rows and probes come from one seeded Data object built on
// first use, so both sides hold the same texts and are asked the same questions in the same order.
// Each benchmark fetches its table before the timed loop, and function-local statics keep the
// tables until the process ends, so repeated calls by the benchmark library don't load them again.
constexpr RecID kRows = 1'000'000;
// Must not exceed kRows, because the loaders read Data::rows[r - 1] for each RecID up to this
// count.
constexpr RecID kSortRows = 200'000;
// With 1,000,000 rows a word is stored about 20 times on average, which is the hit count to expect
// of an equality search.
constexpr int kWords = 50'000;

// RecID r takes its word from rows[r - 1]. Words and rows are drawn from one generator in turn, so
// changing kWords or the word lengths also changes which word each record gets.
struct Data {
    std::vector<std::string> words;
    std::vector<std::uint32_t> rows;  // word of each record
    Data() {
        std::mt19937 rng(17);
        words.resize(kWords);
        for (auto& w : words) {
            // rng() % 9 is 0 to 8, so a word has 4 to 12 letters.
            int n = 4 + static_cast<int>(rng() % 9);
            // One letter in four is upper case on average: a case draw of 8 and a letter draw of
            // 28 give 'A' + 2, which is 'C'.
            for (int i = 0; i < n; ++i) w += static_cast<char>((rng() % 4 == 0 ? 'A' : 'a') + rng() % 26);
        }
        rows.resize(kRows);
        for (auto& r : rows) r = rng() % kWords;
    }
};

Data const& TheData() {
    // Never modified after construction, so references into it stay valid until exit; SQLiteTable
    // binds its texts without a copy on that ground.
    static Data d;
    return d;
}

// Widens each byte to one UTF-16 unit without decoding, which is right for ASCII, and the
// generated words are ASCII.
std::u16string U16(std::string const& s) { return std::u16string(s.begin(), s.end()); }

// A table of a memory database with the field, whose language is en_US.
struct OurField {
    // Declared before field, so the field's pointer is released before the table is destroyed.
    bench::BenchTable table;
    smart_ptr<I_FieldEx> field;
    OurField(RecID rows, bool indexed) : table(rows) {
        field = table.AddField("t", kTypeVarChar);
        static_cast<I_Localizable*>(field->QueryInterface(IID_I_Localizable))->put_LocaleName("en_US");
        // One cloned value is refilled for each record instead of making a new one a million
        // times.
        smart_ptr<I_Value> v = field->get_Value()->Clone(false);
        auto const& d = TheData();
        for (RecID r = 1; r <= rows; ++r) {
            std::u16string t = U16(d.words[d.rows[r - 1]]);
            v->put_String(t.data(), t.data() + t.size());
            field->WriteValue(r, v.get());
        }
        // The index is built from the stored texts in one pass.
        if (indexed) field->put_Indexed(true);
    }
};

// Shared by the equality and prefix benchmarks; whichever runs first pays for the load, outside
// its timed loop.
OurField& Indexed() {
    static OurField f(kRows, true);
    return f;
}

// SQLite hands over the pointer registered with the collation, and texts with byte lengths that
// need not end in a null. ICU's -1, 0 and 1 already have the sign SQLite expects.
int CollateUtf8(void* coll, int na, void const* a, int nb, void const* b) {
    UErrorCode err = U_ZERO_ERROR;
    return ucol_strcollUTF8(static_cast<UCollator*>(coll), static_cast<char const*>(a), na,
                            static_cast<char const*>(b), nb, &err);
}

// Returns an open connection that the callers keep in statics. Rowids equal our RecIDs. A collator
// passed in must outlive the connection, which stores just the pointer.
sqlite3* SQLiteTable(RecID rows, bool indexed, UCollator* coll) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    if (coll) sqlite3_create_collation(db, "ICU", SQLITE_UTF8, coll, &CollateUtf8);
    sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; CREATE TABLE t(v TEXT);", nullptr, nullptr,
                 nullptr);
    // One transaction for the whole load; otherwise each INSERT would commit by itself.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t(rowid, v) VALUES(?, ?)", -1, &st, nullptr);
    auto const& d = TheData();
    for (RecID r = 1; r <= rows; ++r) {
        std::string const& w = d.words[d.rows[r - 1]];
        sqlite3_bind_int64(st, 1, r);
        sqlite3_bind_text(st, 2, w.data(), static_cast<int>(w.size()), SQLITE_STATIC);
        sqlite3_step(st);
        // A stepped statement must be reset before its parameters can be bound again.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // The column names no collation, so the index is in byte order, which the prefix range search
    // depends on.
    if (indexed) sqlite3_exec(db, "CREATE INDEX tv ON t(v);", nullptr, nullptr, nullptr);
    return db;
}

sqlite3* SQLiteIndexed() {
    static sqlite3* db = SQLiteTable(kRows, true, nullptr);
    return db;
}

// The probes: words of stored records, and three-letter prefixes of them.
std::string Probe(std::size_t i, std::size_t length) {
    auto const& d = TheData();
    // 7919 shares no factor with 1,000,000, so the probes visit each row once before repeating: i
    // = 1 gives row 7,919 and i = 127 gives 1,005,713 % 1,000,000 = 5,713.
    std::string const& w = d.words[d.rows[(i * 7919) % kRows]];
    // Length 0 asks for the whole word. Words have at least 4 letters, so a length of 3 is always
    // filled.
    return length ? w.substr(0, length) : w;
}

void BM_Ours_EqualIndexed(benchmark::State& state) {
    OurField& f = Indexed();
    smart_ptr<I_Value> v = f.field->get_Value()->Clone(false);
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        std::u16string t = U16(Probe(i++, 0));
        v->put_String(t.data(), t.data() + t.size());
        smart_ptr<BitSet> hit = f.field->FindValue(v, nullptr);
        // A null result counts as no records.
        found += hit ? hit->get_Count() : 0;
    }
    // Divides the total by the iterations, giving records per search, so runs with different
    // iteration counts can be compared.
    state.counters["found"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}

void BM_SQLite_EqualIndexed(benchmark::State& state) {
    sqlite3* db = SQLiteIndexed();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM t WHERE v = ?", -1, &st, nullptr);
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        std::string w = Probe(i++, 0);
        sqlite3_bind_text(st, 1, w.data(), static_cast<int>(w.size()), SQLITE_TRANSIENT);
        // count(*) yields exactly one row, even for no match, so a single step is enough.
        sqlite3_step(st);
        found += static_cast<std::size_t>(sqlite3_column_int64(st, 0));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    state.counters["found"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}

void BM_Ours_PrefixIndexed(benchmark::State& state) {
    OurField& f = Indexed();
    auto* s = static_cast<I_FldString*>(f.field->QueryInterface(I_FldString::kIID));
    smart_ptr<I_Value> v = f.field->get_Value()->Clone(false);
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        std::u16string t = U16(Probe(i++, 3));
        v->put_String(t.data(), t.data() + t.size());
        smart_ptr<BitSet> hit = s->FindStartsWith(v, nullptr, kSearchUseIndex);
        found += hit ? hit->get_Count() : 0;
    }
    state.counters["found"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}

void BM_SQLite_PrefixIndexed(benchmark::State& state) {
    sqlite3* db = SQLiteIndexed();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM t WHERE v >= ? AND v < ?", -1, &st, nullptr);
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        std::string lo = Probe(i++, 3), hi = lo;
        // The upper bound is exclusive: "abc" gives "abd". No carry is needed after a last letter,
        // since 'z' + 1 is '{' and 'Z' + 1 is '[', both still above every text with that prefix.
        hi.back() = static_cast<char>(hi.back() + 1);
        sqlite3_bind_text(st, 1, lo.data(), static_cast<int>(lo.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, hi.data(), static_cast<int>(hi.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        found += static_cast<std::size_t>(sqlite3_column_int64(st, 0));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    state.counters["found"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}

// Reads every text and orders the records by the field's collator.
void BM_Ours_OrderByCollation(benchmark::State& state) {
    static OurField f(kSortRows, false);
    I_Collator* coll = static_cast<I_Localizable*>(f.field->QueryInterface(IID_I_Localizable))->get_Collator();
    std::size_t checksum = 0;
    for (auto _ : state) {
        // Reading and copying the texts is timed along with the sort, as SQLite also reads its
        // rows while it runs the query.
        std::vector<std::u16string> texts(kSortRows);
        smart_ptr<I_Value> v = f.field->get_Value()->Clone(false);
        for (RecID r = 1; r <= kSortRows; ++r) {
            f.field->ReadValue(r, v.get());
            auto* s = static_cast<Value_string*>(v->QueryInterface(IID_Value_string));
            // Copied out because v is overwritten by the next record.
            texts[r - 1].assign(s->get_Text(), s->get_Length());
        }
        std::vector<RecID> order(kSortRows);
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](RecID a, RecID b) {
            int err = 0;
            // Strictly less than zero, so equal texts compare false both ways, as std::sort
            // requires.
            return coll->compare(texts[a].data(), static_cast<int>(texts[a].size()), texts[b].data(),
                                 static_cast<int>(texts[b].size()), err) < 0;
        });
        checksum += order[kSortRows / 2];
    }
    benchmark::DoNotOptimize(checksum);
}

void BM_SQLite_OrderByCollation(benchmark::State& state) {
    // Opened before the table below, which registers it, and left open for as long as that
    // connection exists.
    static UCollator* coll = [] {
        UErrorCode err = U_ZERO_ERROR;
        return ucol_open("en_US", &err);
    }();
    static sqlite3* db = SQLiteTable(kSortRows, false, coll);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid FROM t ORDER BY v COLLATE ICU", -1, &st, nullptr);
    std::size_t checksum = 0;
    for (auto _ : state) {
        std::size_t n = 0;
        // The rows can't come out before they are sorted, so the first step carries the sort; the
        // loop then fetches every row to finish the query.
        while (sqlite3_step(st) == SQLITE_ROW)
            if (++n == kSortRows / 2) checksum += static_cast<std::size_t>(sqlite3_column_int64(st, 0));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(checksum);
}

BENCHMARK(BM_Ours_EqualIndexed);
BENCHMARK(BM_SQLite_EqualIndexed);
BENCHMARK(BM_Ours_PrefixIndexed);
BENCHMARK(BM_SQLite_PrefixIndexed);
// A fixed count keeps the library from choosing the number of these long iterations itself.
BENCHMARK(BM_Ours_OrderByCollation)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SQLite_OrderByCollation)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
