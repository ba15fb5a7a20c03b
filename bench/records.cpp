// One record at a time, beside SQLite on the same data: AddRecord of N rows
// into T(a int indexed, s varchar(40), d double), a plain or a unique index,
// on disk and in memory (a memory table of a disk database), against
// INSERT in one transaction; random
// UpdateRecord and DeleteRecord by RecID against UPDATE and DELETE by rowid,
// and single host updates of one field, each a change of its own;
// and a deletion that cascades through a link on values to 10 child records
// each, against ON DELETE CASCADE. Disk runs end with one flush on both
// sides (ours: Flush; SQLite: COMMIT with synchronous=FULL).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bench_database.h"
#include "bench_sqlite.h"
#include "zshared/values/field_types.h"
#include "zshared/system/property_container.h"

namespace orx::bench {
namespace {

#ifdef ZK_SANITIZED
constexpr int kRows = 20'000;
#else
constexpr int kRows = 1'000'000;
#endif
constexpr int kChanges = 50'000;
constexpr int kParents = 10'000;
constexpr int kChildrenEach = 10;

constexpr std::uint32_t kCacheBytes = 256u << 20;

std::vector<int> const& Ints() {
    static std::vector<int> const ints = ShuffledInts(kRows, 17);
    return ints;
}

std::string Text(int i) { return "name " + std::to_string(i % 50'000) + " of the table"; }

// A table in memory lives in a database on disk.
struct Ours : FreshDiskDatabase {
    smart_ptr<I_TableEx> t;
    I_FieldEx *a, *s, *d;

    Ours(bool disk, bool unique) : FreshDiskDatabase(TempDir() + "/records_ours") {
        t = db->CreateTable(String("T"), kTableKindUser, disk ? kStorage_Default : kStorage_RAM);
        a = t->CreateField(String("a"), kTypeLong, kFieldIndexed | (unique ? kFieldUnique : 0), nullptr).get();
        smart_ptr<PropertyContainer> props(new PropertyContainer);
        props->Add(smart_ptr<I_Property>(new Prop_MaxLen(40)));
        s = t->CreateField(String("s"), kTypeVarChar, kFieldNullable, props).get();
        d = t->CreateField(String("d"), kTypeDouble, 0, nullptr).get();
    }
    ~Ours() { t = nullptr; }
    void Add(int v) {
        a->get_Value(kValueAccessNew)->put_Long(v);
        s->get_Value(kValueAccessNew)->put_String(String(Text(v).c_str()));
        d->get_Value(kValueAccessNew)->put_Double(v * 0.5);
        t->AddRecord();
    }
};

struct Peer : SqlitePeer {
    Peer(bool disk, bool unique, char const* name = "records_sqlite") : SqlitePeer(disk ? name : "") {
        Exec("PRAGMA synchronous = FULL");
        Exec("CREATE TABLE t(a INTEGER, s VARCHAR(40), d REAL)");
        Exec(unique ? "CREATE UNIQUE INDEX t_a ON t(a)" : "CREATE INDEX t_a ON t(a)");
    }
    void Fill(int rows) {
        sqlite3_stmt* ins = Prepare("INSERT INTO t VALUES(?, ?, ?)");
        for (int i = 0; i < rows; ++i) {
            int v = Ints()[i];
            std::string text = Text(v);
            sqlite3_bind_int(ins, 1, v);
            sqlite3_bind_text(ins, 2, text.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(ins, 3, v * 0.5);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
    }
};

// ---- adding ---------------------------------------------------------------------------

void BM_AddRecord_Ours(benchmark::State& state) {
    ScopedKernel kernel(kCacheBytes);
    bool disk = state.range(0), unique = state.range(1);
    for (auto _ : state) {
        state.PauseTiming();
        {
            Ours ours(disk, unique);
            state.ResumeTiming();
            for (int i = 0; i < kRows; ++i) ours.Add(Ints()[i]);
            ours.db->Flush();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_AddRecord_SQLite(benchmark::State& state) {
    bool disk = state.range(0), unique = state.range(1);
    for (auto _ : state) {
        state.PauseTiming();
        {
            Peer peer(disk, unique);
            state.ResumeTiming();
            peer.Exec("BEGIN");
            peer.Fill(kRows);
            peer.Exec("COMMIT");
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Arguments: disk (1) or memory (0), unique index (1) or plain (0).
BENCHMARK(BM_AddRecord_Ours)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AddRecord_SQLite)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- random updates and deletions by RecID ----------------------------------------------------

std::vector<int> RandomIds(int n, int rows, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<int> ids(n);
    for (int& id : ids) id = 1 + static_cast<int>(random() % static_cast<unsigned>(rows));
    return ids;
}

void BM_UpdateRecord_Ours(benchmark::State& state) {
    ScopedKernel kernel(kCacheBytes);
    Ours ours(state.range(0), false);
    for (int i = 0; i < kRows; ++i) ours.Add(Ints()[i]);
    std::vector<int> ids = RandomIds(kChanges, kRows, 5);
    int round = 0;
    for (auto _ : state) {
        for (int id : ids) {
            ours.t->put_RecID(static_cast<RecID>(id));
            ours.a->get_Value(kValueAccessUpdate)->put_Long(kRows + id + round);
            ours.a->put_IsDirty(true);
            ours.t->UpdateRecord(static_cast<RecID>(id));
        }
        ours.db->Flush();
        ++round;
    }
    state.SetItemsProcessed(state.iterations() * kChanges);
}

void BM_UpdateRecord_SQLite(benchmark::State& state) {
    Peer peer(state.range(0), false);
    peer.Exec("BEGIN");
    peer.Fill(kRows);
    peer.Exec("COMMIT");
    std::vector<int> ids = RandomIds(kChanges, kRows, 5);
    sqlite3_stmt* up = peer.Prepare("UPDATE t SET a = ? WHERE rowid = ?");
    int round = 0;
    for (auto _ : state) {
        peer.Exec("BEGIN");
        for (int id : ids) {
            sqlite3_bind_int(up, 1, kRows + id + round);
            sqlite3_bind_int(up, 2, id);
            sqlite3_step(up);
            sqlite3_reset(up);
        }
        peer.Exec("COMMIT");
        ++round;
    }
    sqlite3_finalize(up);
    state.SetItemsProcessed(state.iterations() * kChanges);
}

BENCHMARK(BM_UpdateRecord_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UpdateRecord_SQLite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// One host UpdateRecord of the unindexed double by RecID, each a change of
// its own outside a transaction (what a refusal would undo is kept for
// it), in a table of 10^4 to 10^6 records, in memory or on disk (no
// flush); SQLite's UPDATE of it by rowid in `:memory:`, each a statement
// of its own (autocommit).
constexpr int kOneFieldUpdates = 200'000;

void BM_UpdateOneField_Ours(benchmark::State& state) {
    ScopedKernel kernel(kCacheBytes);
    int const rows = std::min(static_cast<int>(state.range(1)), kRows);
    Ours ours(state.range(0), false);
    for (int i = 0; i < rows; ++i) ours.Add(Ints()[i]);
    std::vector<int> const ids = RandomIds(kOneFieldUpdates, rows, 7);
    std::size_t at = 0;
    for (auto _ : state) {
        auto const id = static_cast<RecID>(ids[at]);
        ours.t->put_RecID(id);
        ours.d->get_Value(kValueAccessUpdate)->put_Double(static_cast<double>(at));
        ours.d->put_IsDirty(true);
        ours.t->UpdateRecord(id);
        at = (at + 1) % ids.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_UpdateOneField_SQLite(benchmark::State& state) {
    int const rows = std::min(static_cast<int>(state.range(1)), kRows);
    Peer peer(false, false);
    peer.Exec("BEGIN");
    peer.Fill(rows);
    peer.Exec("COMMIT");
    std::vector<int> const ids = RandomIds(kOneFieldUpdates, rows, 7);
    sqlite3_stmt* up = peer.Prepare("UPDATE t SET d = ? WHERE rowid = ?");
    std::size_t at = 0;
    for (auto _ : state) {
        sqlite3_bind_double(up, 1, static_cast<double>(at));
        sqlite3_bind_int(up, 2, ids[at]);
        sqlite3_step(up);
        sqlite3_reset(up);
        at = (at + 1) % ids.size();
    }
    sqlite3_finalize(up);
    state.SetItemsProcessed(state.iterations());
}

// Arguments: disk (1) or memory (0), records.
BENCHMARK(BM_UpdateOneField_Ours)
    ->ArgsProduct({{0, 1}, {10'000, 100'000, 1'000'000}})
    ->Iterations(kOneFieldUpdates);
BENCHMARK(BM_UpdateOneField_SQLite)->ArgsProduct({{0}, {10'000, 100'000, 1'000'000}})->Iterations(kOneFieldUpdates);

void BM_DeleteRecord_Ours(benchmark::State& state) {
    ScopedKernel kernel(kCacheBytes);
    Ours ours(state.range(0), false);
    for (int i = 0; i < kRows; ++i) ours.Add(Ints()[i]);
    std::vector<int> ids = RandomIds(kChanges, kRows, 9);
    for (auto _ : state) {
        // A RecID drawn twice names no record the second time: ours refuses
        // it, SQLite's DELETE of a missing rowid changes nothing.
        for (int id : ids)
            if (ours.t->get_RecordExists(static_cast<RecID>(id))) ours.t->DeleteRecord(static_cast<RecID>(id));
        ours.db->Flush();
    }
    state.SetItemsProcessed(state.iterations() * kChanges);
}

void BM_DeleteRecord_SQLite(benchmark::State& state) {
    Peer peer(state.range(0), false);
    peer.Exec("BEGIN");
    peer.Fill(kRows);
    peer.Exec("COMMIT");
    std::vector<int> ids = RandomIds(kChanges, kRows, 9);
    sqlite3_stmt* del = peer.Prepare("DELETE FROM t WHERE rowid = ?");
    for (auto _ : state) {
        peer.Exec("BEGIN");
        for (int id : ids) {
            sqlite3_bind_int(del, 1, id);
            sqlite3_step(del);
            sqlite3_reset(del);
        }
        peer.Exec("COMMIT");
    }
    sqlite3_finalize(del);
    state.SetItemsProcessed(state.iterations() * kChanges);
}

BENCHMARK(BM_DeleteRecord_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DeleteRecord_SQLite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- a cascade through a one-to-many link on values ------------------------------------------

void BM_CascadeDelete_Ours(benchmark::State& state) {
    ScopedKernel kernel(kCacheBytes);
    std::string path = TempDir() + "/cascade_ours";
    smart_ptr<I_Database> db = NewDiskDatabase(path);
    smart_ptr<I_TableEx> parent = db->CreateTable(String("P"), kTableKindUser, kStorage_RAM);
    I_FieldEx* id = parent->CreateField(String("id"), kTypeLong, kFieldIndexed | kFieldUnique, nullptr).get();
    smart_ptr<I_TableEx> child = db->CreateTable(String("C"), kTableKindUser, kStorage_RAM);
    I_FieldEx* pid = child->CreateField(String("pid"), kTypeLong, kFieldIndexed | kFieldNullable, nullptr).get();
    smart_ptr<PropertyContainer> props(new PropertyContainer);
    props->Add(new Prop_Simple(String("Key"), smart_ptr<I_Unknown>(id)));
    props->Add(new Prop_Simple(String("Ptr"), smart_ptr<I_Unknown>(pid)));
    props->Add(new Prop_Simple(String("OnDeletion"), 2LL));
    // Memory tables are temporary, and so is a link between them.
    db->CreateLink(String("PC"), kLink_OnValues, smart_ptr<I_PropertyContainer const>(props.get()), true, true);
    for (int p = 1; p <= kParents; ++p) {
        id->get_Value(kValueAccessNew)->put_Long(p);
        parent->AddRecord();
        for (int c = 0; c < kChildrenEach; ++c) {
            pid->get_Value(kValueAccessNew)->put_Long(p);
            child->AddRecord();
        }
    }
    for (auto _ : state)
        for (RecID p = 1; p <= kParents; ++p) parent->DeleteRecord(p);
    state.SetItemsProcessed(state.iterations() * kParents * (kChildrenEach + 1));
    parent = child = nullptr;
    db->Close();
    RemoveDatabaseFiles(path);
}

void BM_CascadeDelete_SQLite(benchmark::State& state) {
    SqlitePeer peer;
    peer.Exec("PRAGMA foreign_keys = ON; CREATE TABLE p(id INTEGER UNIQUE);"
              "CREATE TABLE c(pid INTEGER REFERENCES p(id) ON DELETE CASCADE); CREATE INDEX c_pid ON c(pid); BEGIN");
    for (int p = 1; p <= kParents; ++p) {
        peer.Exec("INSERT INTO p VALUES(" + std::to_string(p) + ")");
        for (int c = 0; c < kChildrenEach; ++c) peer.Exec("INSERT INTO c VALUES(" + std::to_string(p) + ")");
    }
    peer.Exec("COMMIT");
    sqlite3_stmt* del = peer.Prepare("DELETE FROM p WHERE rowid = ?");
    for (auto _ : state) {
        peer.Exec("BEGIN");
        for (int p = 1; p <= kParents; ++p) {
            sqlite3_bind_int(del, 1, p);
            sqlite3_step(del);
            sqlite3_reset(del);
        }
        peer.Exec("COMMIT");
    }
    sqlite3_finalize(del);
    state.SetItemsProcessed(state.iterations() * kParents * (kChildrenEach + 1));
}

BENCHMARK(BM_CascadeDelete_Ours)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CascadeDelete_SQLite)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace orx::bench

BENCHMARK_MAIN();
