// Compound index beside SQLite on the same seeded rows (a, b, c): 200,000
// records of 1,000 leading values a, each with 200 keys of a text b and a
// number c, added in random order; prefix searches by a and by (a, b); and
// the removal of every record by its leading value a (DeleteStartWith)
// beside SQLite's DELETE ... WHERE a = ? over an index on (a, b, c).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "indexes/kinds/index_compound.h"
#include "indexes/index_factory.h"
#include "storage/volume/file_aspect_cached.h"
#include "zshared/streams/file_ram.h"
#include "zshared/values/value_factory.h"
#include "zshared/values/value_string.h"

namespace {

using namespace orx;

constexpr std::uint32_t kRecords = 200000;
constexpr std::uint32_t kLeading = 1000;

struct Row {
    std::uint32_t a;
    std::string b;
    std::uint32_t c;
};

// Record i gets a = i % 1000, b from (i / 1000) % 50 and c = i. For i = 123,456 that is a = 456, b
// = "name23" and c = 123,456. i / 1000 runs from 0 to 199, so each a has 200 rows and each (a, b)
// has 4, while c alone makes every key distinct. The shuffle is seeded, so both sides add in the
// same order.
std::vector<Row> const& Rows() {
    static std::vector<Row> rows = [] {
        std::vector<Row> r(kRecords);
        for (std::uint32_t i = 0; i < kRecords; ++i)
            r[i] = {i % kLeading, "name" + std::to_string((i / kLeading) % 50), i};
        std::shuffle(r.begin(), r.end(), std::mt19937(91));
        return r;
    }();
    return rows;
}

// Builds an empty key of three parts: number, text of length 40, number. A prefix needs nullable
// numbers because its later parts may stay unset; the text part is nullable in both kinds. The
// part list owns its items.
smart_ptr<I_Value> MakeKey(bool prefix) {
    std::uint32_t flags = prefix ? internal::kValueNullable : 0;
    smart_ptr<ValueParts> parts = new ValueParts(3, kOwnItems);
    parts->AddItem(internal::CreateValue(kTypeULong, flags));
    parts->AddItem(internal::CreateValue_String(internal::kValueNullable, 40, nullptr, false));
    parts->AddItem(internal::CreateValue(kTypeULong, flags));
    return CreateValueCompound(parts);
}

// The value must be a compound one: the cast yields null for any other kind, and the result is
// dereferenced at once.
I_ValueCompound& Parts(smart_ptr<I_Value> const& v) { return *dynamic_cast<I_ValueCompound*>(v.get()); }

// The parts of a key, found once, as a caller filling many keys keeps them.
struct KeyParts {
    // Borrowed pointers, valid only as long as the key they were taken from.
    I_Value* a;
    I_Value* b;
    I_Value* c;
};

KeyParts PartsOf(smart_ptr<I_Value> const& key) {
    I_ValueCompound& p = Parts(key);
    // Parts are numbered from 1, not 0.
    return {p.get_Part(1), p.get_Part(2), p.get_Part(3)};
}

void Put(KeyParts const& key, Row const& row) {
    key.a->put_ULong(row.a);
    // The text is passed as a begin and an end pointer, the end being one past the last character.
    key.b->put_String(row.b.data(), row.b.data() + row.b.size());
    key.c->put_ULong(row.c);
}

// A compound index over a memory file with a cache that holds all its pages.
struct CompoundWorld {
    // Declared first and so destroyed last, because the aspect is given its address.
    Cache cache{256u << 20, 4096, Cache::kMain};
    smart_ptr<File_RAM> file = new File_RAM();
    smart_ptr<File_Aspect_Cached> aspect;
    smart_ptr<I_Index> index;
    smart_ptr<I_Value> key = MakeKey(false);
    CompoundWorld() {
        // Making a second smart_ptr from the plain pointer relies on the reference count living in
        // the object itself; with a separate count the file would be freed twice. The same holds
        // for the shape below and in Prefix.
        aspect = new File_Aspect_Cached(smart_ptr<I_File>(file.get()), &cache);
        smart_ptr<I_ValueCompound> shape(&Parts(key));
        index = CreateCompoundIndex(false, shape, nullptr, smart_ptr<I_File>(file.get()), 1, String(u"abc"), nullptr);
        index->Create();
    }
    // The index is closed in the destructor's body, while the aspect, the file and the cache still
    // exist; members are destroyed only afterwards.
    ~CompoundWorld() { index->Close(); }
    void AddAll() {
        auto const& rows = Rows();
        KeyParts parts = PartsOf(key);
        // The one key object is refilled for each pair. Record numbers are i + 1, the same numbers
        // InsertAll uses as rowids.
        for (std::uint32_t i = 0; i < rows.size(); ++i) {
            Put(parts, rows[i]);
            index->AddPair(key.get(), i + 1);
        }
    }
};

// Fills the leading parts and leaves the rest unset. Prefix(7, nullptr) stands for the 200 records
// with a = 7, Prefix(7, "name3") for the 4 that also have that text. With b null only the number
// is set.
smart_ptr<I_ValueCompound> Prefix(std::uint32_t a, char const* b) {
    smart_ptr<I_Value> p = MakeKey(true);
    Parts(p).get_Part(1)->put_ULong(a);
    if (b) Parts(p).get_Part(2)->put_String(b, b + std::strlen(b));
    // The local p goes away on return, and the returned pointer's own reference keeps the key
    // alive.
    return smart_ptr<I_ValueCompound>(&Parts(p));
}

sqlite3* OpenSQLite() {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    // A negative cache_size is in KiB, so 262,144 of them are 256 MiB, equal to the cache of
    // CompoundWorld. The index exists before any row is inserted, so its upkeep is part of the
    // insert time, as it is on our side.
    sqlite3_exec(db,
                 "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-262144;"
                 "CREATE TABLE t(a INTEGER, b TEXT, c INTEGER); CREATE INDEX tabc ON t(a, b, c);",
                 nullptr, nullptr, nullptr);
    return db;
}

void InsertAll(sqlite3* db) {
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t(rowid, a, b, c) VALUES(?, ?, ?, ?)", -1, &st, nullptr);
    auto const& rows = Rows();
    for (std::uint32_t i = 0; i < rows.size(); ++i) {
        sqlite3_bind_int64(st, 1, i + 1);
        sqlite3_bind_int64(st, 2, rows[i].a);
        // SQLITE_STATIC saves a copy per row and is allowed because the strings live in the static
        // vector of Rows() and do not move.
        sqlite3_bind_text(st, 3, rows[i].b.data(), static_cast<int>(rows[i].b.size()), SQLITE_STATIC);
        sqlite3_bind_int64(st, 4, rows[i].c);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

void BM_Compound_AddRandom(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // Building and destroying the world stay off the clock; only the adding is timed. A fresh
        // one is needed per round because AddAll adds the same pairs again.
        auto w = std::make_unique<CompoundWorld>();
        state.ResumeTiming();
        w->AddAll();
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Compound_AddRandom)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SQLite_AddRandom(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = OpenSQLite();
        state.ResumeTiming();
        InsertAll(db);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SQLite_AddRandom)->Unit(benchmark::kMillisecond)->Iterations(2);

// Every leading value once, then every (a, b) of a tenth of them.
void BM_Compound_FindStartWith(benchmark::State& state) {
    CompoundWorld w;
    w.AddAll();
    // A borrowed pointer: w keeps the index, and the cast is there to reach the prefix calls of
    // Index_Compound.
    auto* index = dynamic_cast<Index_Compound*>(w.index.get());
    for (auto _ : state) {
        // A full round finds 1,000 x 200 = 200,000 records by a and 100 x 50 x 4 = 20,000 by (a,
        // b), so the total is 220,000. A null result adds nothing.
        std::size_t total = 0;
        for (std::uint32_t a = 0; a < kLeading; ++a)
            if (auto s = index->FindStartWith(Prefix(a, nullptr), nullptr)) total += s->get_Count();
        for (std::uint32_t a = 0; a < kLeading; a += 10)
            for (int b = 0; b < 50; ++b) {
                std::string text = "name" + std::to_string(b);
                if (auto s = index->FindStartWith(Prefix(a, text.c_str()), nullptr)) total += s->get_Count();
            }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_Compound_FindStartWith)->Unit(benchmark::kMillisecond);

void BM_SQLite_SelectByPrefix(benchmark::State& state) {
    sqlite3* db = OpenSQLite();
    InsertAll(db);
    sqlite3_stmt* byA = nullptr;
    sqlite3_stmt* byAB = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid FROM t WHERE a = ?", -1, &byA, nullptr);
    sqlite3_prepare_v2(db, "SELECT rowid FROM t WHERE a = ? AND b = ?", -1, &byAB, nullptr);
    for (auto _ : state) {
        std::size_t total = 0;
        // Rowids start at 1, so the test for nonzero reads the column and still counts every row,
        // giving the same total as our side. Each statement is stepped to its end, then reset
        // before the next binding.
        for (std::uint32_t a = 0; a < kLeading; ++a) {
            sqlite3_bind_int64(byA, 1, a);
            while (sqlite3_step(byA) == SQLITE_ROW) total += static_cast<std::size_t>(sqlite3_column_int64(byA, 0) != 0);
            sqlite3_reset(byA);
        }
        for (std::uint32_t a = 0; a < kLeading; a += 10)
            for (int b = 0; b < 50; ++b) {
                std::string text = "name" + std::to_string(b);
                sqlite3_bind_int64(byAB, 1, a);
                // The text is a local of this pass while the binding stays in the statement, so
                // SQLite is told to keep its own copy.
                sqlite3_bind_text(byAB, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
                while (sqlite3_step(byAB) == SQLITE_ROW) ++total;
                sqlite3_reset(byAB);
            }
        benchmark::DoNotOptimize(total);
    }
    // Statements must be finalized first: sqlite3_close refuses to close a connection that still
    // has some.
    sqlite3_finalize(byA);
    sqlite3_finalize(byAB);
    sqlite3_close(db);
}
BENCHMARK(BM_SQLite_SelectByPrefix)->Unit(benchmark::kMillisecond);

void BM_Compound_DeleteStartWith(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // Every round empties the index, so a full one is built again with the clock stopped.
        auto w = std::make_unique<CompoundWorld>();
        w->AddAll();
        auto* index = dynamic_cast<Index_Compound*>(w->index.get());
        state.ResumeTiming();
        // Each call takes out the 200 records of one leading value, so after the last one the
        // index should be empty, which is checked below outside the timing.
        for (std::uint32_t a = 0; a < kLeading; ++a) index->DeleteStartWith(Prefix(a, nullptr));
        state.PauseTiming();
        // SkipWithError marks the run as failed but does not leave the loop body, so the world is
        // still released on the next line.
        if (!w->index->get_IsEmpty()) state.SkipWithError("records left");
        w.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Compound_DeleteStartWith)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SQLite_DeleteByPrefix(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = OpenSQLite();
        // InsertAll commits its own transaction, so the BEGIN below starts a new one; SQLite does
        // not accept a BEGIN inside another.
        InsertAll(db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "DELETE FROM t WHERE a = ?", -1, &st, nullptr);
        state.ResumeTiming();
        // All 1,000 deletes share one transaction, and its BEGIN and COMMIT are part of the
        // measured time.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (std::uint32_t a = 0; a < kLeading; ++a) {
            sqlite3_bind_int64(st, 1, a);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_finalize(st);
        sqlite3_close(db);
        state.ResumeTiming();
    }
}
// The count is fixed because each round refills 200,000 rows off the clock; left to choose, the
// library could repeat that costly set-up many times.
BENCHMARK(BM_SQLite_DeleteByPrefix)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
BENCHMARK_MAIN();
