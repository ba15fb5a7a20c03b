// LIKE '%word%' over 1,000,000 texts of 3 to 8 random words (about 2% hold
// "word"). Ours: the LIKE search of a String and of a VarChar field of a
// table in a memory database (a full scan through the field's predicate),
// and the raw loop over a VarChar file (UTF-16 text, the storage of a VarChar
// field) behind a page cache holding all its pages, matched with the same
// LIKE matcher. Beside them SQLite counts the same rows of an in-memory TEXT
// column with LIKE (which folds ASCII case) and with GLOB (exact, as our LIKE
// is).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_files.h"
#include "bench_database.h"
#include "bench_sqlite.h"
#include "fields/field_imp.h"
#include "kernel/text/like.h"
#include "storage/varchar/varchar_file.h"
#include "storage/volume/file_aspect_cached.h"
#include "zshared/streams/disk_location.h"
#include "zshared/streams/file_disk.h"
#include "zshared/system/property_container.h"

namespace {

using namespace orx;
using bench::CachedDiskFile;
using bench::TempDir;

constexpr std::uint32_t kRecords = 1000000;

// The one set of texts behind every benchmark here. The seed is fixed and the generator's sequence
// is set by the C++ standard, so each run searches the same texts and the match counts can be
// compared.
std::vector<std::string> const& Texts() {
    static std::vector<std::string> const texts = [] {
        std::mt19937 rng(7);
        std::vector<std::string> out(kRecords);
        for (auto& s : out) {
            int words = 3 + static_cast<int>(rng() % 6);
            for (int w = 0; w < words; ++w) {
                if (w) s += ' ';
                if (rng() % 200 == 0) {
                    s += "word";
                    continue;
                }
                // Words have 2 to 8 letters, so the longest text is 8 words of 8 letters and 7
                // spaces, 71 characters. The limits further down rely on this.
                int n = 2 + static_cast<int>(rng() % 7);
                for (int i = 0; i < n; ++i) s += static_cast<char>('a' + rng() % 26);
            }
        }
        return out;
    }();
    return texts;
}

// The cache is declared first and so outlives the two files that work through it. The reference
// file is created and handed over before the VarChar file is created.
struct OurSide {
    Cache cache{256u << 20, 4096, Cache::kMain};
    smart_ptr<VarCharFile> file;
    smart_ptr<I_LogicalFile> ref;
    OurSide() {
        std::string name = TempDir() + "/pattern";
        ref = CreateLogicalFile(CachedDiskFile(name + ".ref", &cache), 1);
        ref->Create();
        file = new VarCharFile(CachedDiskFile(name + ".dat", &cache), 0);
        file->put_RefFile(ref);
        file->Create();
        std::u16string text;
        RecID id = 0;
        for (auto const& s : Texts()) {
            // Widens each byte to one UTF-16 unit, which is right only because the texts hold
            // nothing but a to z and spaces.
            text.assign(s.begin(), s.end());
            // The length is in bytes, two per unit: "word" is passed as 8. Record ids start at 1.
            file->WriteRecord(++id, reinterpret_cast<char const*>(text.data()),
                              static_cast<std::uint32_t>(2 * text.size()));
        }
        file->Flush();
        ref->Flush();
    }
    // Runs at exit, as the object is a static. The VarChar file is closed before the reference
    // file it uses, and the directory goes last, with everything in it.
    ~OurSide() {
        file->Close();
        ref->Close();
        std::filesystem::remove_all(TempDir());
    }
};

void BM_Zk_VarCharScanLike(benchmark::State& state) {
    static OurSide side;
    std::u16string const pattern = u"%word%";
    // 4096 units are the 8192 bytes passed to ReadRecord as the limit; change both together. The
    // longest text needs 142 bytes.
    std::vector<char16_t> buffer(4096);
    std::uint32_t matches = 0;
    for (auto _ : state) {
        matches = 0;
        for (RecID id = 1; id <= kRecords; ++id) {
            std::uint32_t bytes = side.file->ReadRecord(id, reinterpret_cast<char*>(buffer.data()), 8192);
            // ReadRecord gives bytes and Like takes units, hence the halving. Only a result of 1
            // counts as a match.
            matches += Like(buffer.data(), bytes / 2, pattern.data(), static_cast<unsigned>(pattern.size()), u'\\') == 1;
        }
        benchmark::DoNotOptimize(matches);
    }
    state.counters["matches"] = matches;
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_Zk_VarCharScanLike)->Unit(benchmark::kMillisecond);

struct StringFieldSide {
    bench::BenchTable table{kRecords};
    smart_ptr<I_FieldEx> field;
    explicit StringFieldSide(std::uint32_t type) {
        smart_ptr<I_PropertyContainer> props(new PropertyContainer);
        // Leaves room for the longest text of 71 characters.
        props->Add(smart_ptr<I_Property>(new Prop_MaxLen(80)));
        field = table.AddField("s", type, 0, props);
        smart_ptr<I_Value> v = field->get_Value()->Clone(false);
        std::u16string text;
        RecID id = 0;
        for (auto const& s : Texts()) {
            text.assign(s.begin(), s.end());
            v->put_String(text.data(), text.data() + text.size());
            field->WriteValue(++id, v.get());
        }
    }
};

void FieldFindLike(benchmark::State& state, std::uint32_t type) {
    // The database first, so that it outlives the table kept here.
    static I_Database& db = bench::MemoryDatabase::Get();
    (void)db;
    static std::unique_ptr<StringFieldSide> side;
    // The table is kept between calls and rebuilt only when the other field type is asked for. The
    // old one is dropped first, so that two tables of a million texts are never held at once.
    if (!side || side->field->get_Type() != type) {
        side.reset();
        side = std::make_unique<StringFieldSide>(type);
    }
    // An unchecked cast: the table's field must really be a Field_Imp, through which FindLike is
    // called.
    auto* field = static_cast<Field_Imp*>(side->field.get());
    std::uint32_t matches = 0;
    for (auto _ : state) {
        smart_ptr<I_Value> pattern = field->get_Value()->Clone(false);
        pattern->put_String(u"%word%");
        smart_ptr<BitSet> found = field->FindLike(pattern, u'\\', nullptr);
        // A null result is counted as no matches.
        matches = found ? found->get_Count() : 0;
        benchmark::DoNotOptimize(matches);
    }
    state.counters["matches"] = matches;
    state.SetItemsProcessed(state.iterations() * kRecords);
}
void BM_Zk_StringFieldFindLike(benchmark::State& state) { FieldFindLike(state, kTypeString); }
BENCHMARK(BM_Zk_StringFieldFindLike)->Unit(benchmark::kMillisecond);

void BM_Zk_VarCharFieldFindLike(benchmark::State& state) { FieldFindLike(state, kTypeVarChar); }
BENCHMARK(BM_Zk_VarCharFieldFindLike)->Unit(benchmark::kMillisecond);

// Filled on first use and kept open, so LIKE and GLOB scan the same table.
sqlite3* SqliteTable() {
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        sqlite3_open(":memory:", &d);
        auto const& texts = Texts();
        bench::FillTable(d, "CREATE TABLE t(s TEXT); BEGIN", texts.size(), [&](sqlite3_stmt* st, std::size_t r) {
            // SQLITE_STATIC makes SQLite use the bytes without copying them, so they must stay in
            // place; they belong to the static vector of Texts().
            sqlite3_bind_text(st, 1, texts[r].data(), static_cast<int>(texts[r].size()), SQLITE_STATIC);
        });
        return d;
    }();
    return db;
}

void SqliteCount(benchmark::State& state, char const* sql) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(SqliteTable(), sql, -1, &st, nullptr);
    int matches = 0;
    for (auto _ : state) {
        // count(*) yields a single row, so one step does the whole scan. The count is read before
        // the reset, which makes the statement ready to run again.
        sqlite3_step(st);
        matches = sqlite3_column_int(st, 0);
        benchmark::DoNotOptimize(matches);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    state.counters["matches"] = matches;
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// The texts are all lower case, so folding case costs time but finds the same rows as GLOB.
void BM_SQLite_Like(benchmark::State& state) { SqliteCount(state, "SELECT count(*) FROM t WHERE s LIKE '%word%'"); }
BENCHMARK(BM_SQLite_Like)->Unit(benchmark::kMillisecond);

void BM_SQLite_Glob(benchmark::State& state) { SqliteCount(state, "SELECT count(*) FROM t WHERE s GLOB '*word*'"); }
BENCHMARK(BM_SQLite_Glob)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
