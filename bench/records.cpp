// One record at a time, beside SQLite on the same data: AddRecord of N rows
// into T(a int indexed, s varchar(40), d double), a plain or a unique index,
// on disk and in memory (a memory table of a disk database), against
// INSERT in one transaction; random
// UpdateRecord and DeleteRecord by RecID against UPDATE and DELETE by rowid;
// and a deletion that cascades through a link on values to 10 child records
// each, against ON DELETE CASCADE. Disk runs end with one flush on both
// sides (ours: Flush; SQLite: COMMIT with synchronous=FULL).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_files.h"
#include "database/create_database.h"
#include "fields/i_field_ex.h"
#include "kernel/startup.h"
#include "tables/i_table_ex.h"
#include "zshared/field_types.h"
#include "zshared/property_container.h"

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

struct Kernel {
    Kernel() { ZephrineInit(256u << 20); }
    ~Kernel() { ZephrineShutDown(); }
};

std::vector<int> const& Ints() {
    static std::vector<int> const ints = [] {
        std::vector<int> v(kRows);
        for (int i = 0; i < kRows; ++i) v[i] = i;
        std::shuffle(v.begin(), v.end(), std::mt19937(17));
        return v;
    }();
    return ints;
}

std::string Text(int i) { return "name " + std::to_string(i % 50'000) + " of the table"; }

void RemoveDb(std::string const& path) {
    for (char const* suffix : {"", ".dat", ".blb", ".ind", ".journal", "-journal"}) std::filesystem::remove(path + suffix);
}

struct Ours {
    smart_ptr<I_Database> db;
    smart_ptr<I_TableEx> t;
    I_FieldEx *a, *s, *d;
    std::string path;

    Ours(bool disk, bool unique) {
        // A table in memory lives in a database on disk.
        db = CreateDatabase(kStorage_Disk);
        path = TempDir() + "/records_ours";
        RemoveDb(path);
        db->put_Location(CreateDiskLocation(String::fromUtf8(path)));
        db->Create();
        t = db->CreateTable(String("T"), kTableKindUser, disk ? kStorage_Default : kStorage_RAM);
        a = t->CreateField(String("a"), kTypeLong, kFieldIndexed | (unique ? kFieldUnique : 0), nullptr).get();
        smart_ptr<PropertyContainer> props(new PropertyContainer);
        props->Add(smart_ptr<I_Property>(new Prop_MaxLen(40)));
        s = t->CreateField(String("s"), kTypeVarChar, kFieldNullable, props).get();
        d = t->CreateField(String("d"), kTypeDouble, 0, nullptr).get();
    }
    ~Ours() {
        t = nullptr;
        db->Close();
        db = nullptr;
        RemoveDb(path);
    }
    void Add(int v) {
        a->get_Value(kValueAccessNew)->put_Long(v);
        s->get_Value(kValueAccessNew)->put_String(String(Text(v).c_str()));
        d->get_Value(kValueAccessNew)->put_Double(v * 0.5);
        t->AddRecord();
    }
};

struct Peer {
    sqlite3* db = nullptr;
    std::string path;
    Peer(bool disk, bool unique, char const* name = "records_sqlite") {
        path = disk ? TempDir() + "/" + name : ":memory:";
        if (disk) RemoveDb(path);
        sqlite3_open(path.c_str(), &db);
        Exec("PRAGMA synchronous = FULL");
        Exec("CREATE TABLE t(a INTEGER, s VARCHAR(40), d REAL)");
        Exec(unique ? "CREATE UNIQUE INDEX t_a ON t(a)" : "CREATE INDEX t_a ON t(a)");
    }
    ~Peer() {
        sqlite3_close(db);
        if (path != ":memory:") RemoveDb(path);
    }
    void Exec(char const* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    void Fill(int rows) {
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?, ?)", -1, &ins, nullptr);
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
    Kernel kernel;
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
    Kernel kernel;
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
    sqlite3_stmt* up = nullptr;
    sqlite3_prepare_v2(peer.db, "UPDATE t SET a = ? WHERE rowid = ?", -1, &up, nullptr);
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

void BM_DeleteRecord_Ours(benchmark::State& state) {
    Kernel kernel;
    Ours ours(state.range(0), false);
    for (int i = 0; i < kRows; ++i) ours.Add(Ints()[i]);
    std::vector<int> ids = RandomIds(kChanges, kRows, 9);
    for (auto _ : state) {
        for (int id : ids) ours.t->DeleteRecord(static_cast<RecID>(id));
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
    sqlite3_stmt* del = nullptr;
    sqlite3_prepare_v2(peer.db, "DELETE FROM t WHERE rowid = ?", -1, &del, nullptr);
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
    Kernel kernel;
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Disk);
    std::string path = TempDir() + "/cascade_ours";
    RemoveDb(path);
    db->put_Location(CreateDiskLocation(String::fromUtf8(path)));
    db->Create();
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
    RemoveDb(path);
}

void BM_CascadeDelete_SQLite(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db,
                 "PRAGMA foreign_keys = ON; CREATE TABLE p(id INTEGER UNIQUE);"
                 "CREATE TABLE c(pid INTEGER REFERENCES p(id) ON DELETE CASCADE); CREATE INDEX c_pid ON c(pid); BEGIN",
                 nullptr, nullptr, nullptr);
    for (int p = 1; p <= kParents; ++p) {
        sqlite3_exec(db, ("INSERT INTO p VALUES(" + std::to_string(p) + ")").c_str(), nullptr, nullptr, nullptr);
        for (int c = 0; c < kChildrenEach; ++c)
            sqlite3_exec(db, ("INSERT INTO c VALUES(" + std::to_string(p) + ")").c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_stmt* del = nullptr;
    sqlite3_prepare_v2(db, "DELETE FROM p WHERE rowid = ?", -1, &del, nullptr);
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int p = 1; p <= kParents; ++p) {
            sqlite3_bind_int(del, 1, p);
            sqlite3_step(del);
            sqlite3_reset(del);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(del);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kParents * (kChildrenEach + 1));
}

BENCHMARK(BM_CascadeDelete_Ours)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CascadeDelete_SQLite)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace orx::bench

BENCHMARK_MAIN();
