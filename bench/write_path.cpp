// The record write path through the host API, beside SQLite in one run:
// 10^6 AddRecord of (Long, indexed VarChar(40), Double) and a flush against
// INSERT in one transaction; then 10^5 UpdateRecord of the Long and the
// VarChar by RecID and a flush against UPDATE by rowid; then 10^5
// DeleteRecord by RecID and a flush against DELETE by rowid. Both keep
// 256 MiB of cache and every sync a commit needs: our rollback journal is
// on, SQLite runs journal_mode=DELETE with synchronous=FULL. Each phase
// prints our time, SQLite's and the ratio (ours / SQLite's) with the load
// of the machine, which is shared.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_database.h"
#include "bench_host_report.h"
#include "bench_sqlite.h"
#include "zshared/values/field_types.h"
#include "zshared/system/property_container.h"

namespace orx::bench {
namespace {

#ifdef ZK_SANITIZED
constexpr int kRows = 20'000;
constexpr int kChanges = 2'000;
#else
constexpr int kRows = 1'000'000;
constexpr int kChanges = 100'000;
#endif

constexpr std::uint32_t kCacheBytes = 256u << 20;

std::string Text(int v) { return "name " + std::to_string(v) + " of the table"; }

struct Ours : FreshDiskDatabase {
    smart_ptr<I_TableEx> t;
    I_FieldEx *a, *s, *d;

    Ours() : FreshDiskDatabase(TempDir() + "/write_path_ours") {
        t = db->CreateTable(String("T"));
        a = t->CreateField(String("a"), kTypeLong, 0, nullptr).get();
        smart_ptr<PropertyContainer> props(new PropertyContainer);
        props->Add(smart_ptr<I_Property>(new Prop_MaxLen(40)));
        s = t->CreateField(String("s"), kTypeVarChar, kFieldNullable | kFieldIndexed, props).get();
        d = t->CreateField(String("d"), kTypeDouble, 0, nullptr).get();
        db->Flush();
    }
    ~Ours() { t = nullptr; }

    void Add(std::vector<int> const& values) {
        for (int v : values) {
            a->get_Value(kValueAccessNew)->put_Long(v);
            s->get_Value(kValueAccessNew)->put_String(String(Text(v).c_str()));
            d->get_Value(kValueAccessNew)->put_Double(v * 0.5);
            t->AddRecord();
        }
        db->Flush();
    }
    void Update(std::vector<int> const& ids) {
        for (int id : ids) {
            t->put_RecID(static_cast<RecID>(id));
            a->get_Value(kValueAccessUpdate)->put_Long(kRows + id);
            a->put_IsDirty(true);
            s->get_Value(kValueAccessUpdate)->put_String(String(Text(kRows + id).c_str()));
            s->put_IsDirty(true);
            t->UpdateRecord(static_cast<RecID>(id));
        }
        db->Flush();
    }
    // A RecID drawn twice names no record the second time: ours refuses it,
    // SQLite's DELETE of a missing rowid changes nothing.
    void Delete(std::vector<int> const& ids) {
        for (int id : ids)
            if (t->get_RecordExists(static_cast<RecID>(id))) t->DeleteRecord(static_cast<RecID>(id));
        db->Flush();
    }
    std::uint32_t Count() const { return t->get_RecordCount(); }
};

struct Peer : SqlitePeer {
    Peer() : SqlitePeer("write_path_sqlite") {
        Exec("PRAGMA journal_mode = DELETE");
        Exec("PRAGMA synchronous = FULL");
        Exec("PRAGMA cache_size = -262144");
        Exec("CREATE TABLE t(a INTEGER, s VARCHAR(40), d REAL); CREATE INDEX t_s ON t(s)");
    }
    void Add(std::vector<int> const& values) {
        Exec("BEGIN");
        sqlite3_stmt* st = Prepare("INSERT INTO t VALUES(?, ?, ?)");
        for (int v : values) {
            std::string text = Text(v);
            sqlite3_bind_int(st, 1, v);
            sqlite3_bind_text(st, 2, text.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 3, v * 0.5);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        Exec("COMMIT");
    }
    void Update(std::vector<int> const& ids) {
        Exec("BEGIN");
        sqlite3_stmt* st = Prepare("UPDATE t SET a = ?, s = ? WHERE rowid = ?");
        for (int id : ids) {
            std::string text = Text(kRows + id);
            sqlite3_bind_int(st, 1, kRows + id);
            sqlite3_bind_text(st, 2, text.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 3, id);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        Exec("COMMIT");
    }
    void Delete(std::vector<int> const& ids) {
        Exec("BEGIN");
        sqlite3_stmt* st = Prepare("DELETE FROM t WHERE rowid = ?");
        for (int id : ids) {
            sqlite3_bind_int(st, 1, id);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        Exec("COMMIT");
    }
    long long Count() const { return CountRows("t"); }
};

std::vector<int> RandomIds(int n, int rows, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<int> ids(static_cast<std::size_t>(n));
    for (int& id : ids) id = 1 + static_cast<int>(random() % static_cast<unsigned>(rows));
    return ids;
}

int Run() {
    ScopedKernel kernel(kCacheBytes);
    std::vector<int> values = ShuffledInts(kRows, 17);
    std::vector<int> updated = RandomIds(kChanges, kRows, 5);
    std::vector<int> deleted = RandomIds(kChanges, kRows, 9);
    int failures = 0;
    {
        Ours ours;
        Peer peer;
        PrintRatio("add " + std::to_string(kRows) + " records, flush", "s", SecondsOf([&] { ours.Add(values); }),
                   SecondsOf([&] { peer.Add(values); }));
        PrintRatio("update " + std::to_string(kChanges) + " random records by id, flush", "s",
                   SecondsOf([&] { ours.Update(updated); }), SecondsOf([&] { peer.Update(updated); }));
        PrintRatio("delete " + std::to_string(kChanges) + " random records by id, flush", "s",
                   SecondsOf([&] { ours.Delete(deleted); }), SecondsOf([&] { peer.Delete(deleted); }));
        failures += CountsDiffer("record counts", static_cast<long long>(ours.Count()), peer.Count());
    }
    std::filesystem::remove_all(TempDir());
    return failures;
}

}  // namespace
}  // namespace orx::bench

int main() { return orx::bench::Run(); }
