// Adds through a compound unique index, through the host API, beside
// SQLite in one run: a table of (a Long, s VarChar(40)) with a unique
// index over (a, s), 10^6 AddRecord in random key order and a flush,
// against INSERT in one transaction into a table with UNIQUE(a, s). Both
// keep 256 MiB of cache and every sync a commit needs (our rollback
// journal on; SQLite journal_mode=DELETE, synchronous=FULL). Prints our
// time, SQLite's, the ratio (ours / SQLite's) and the load of the machine,
// which is shared; checks that both hold every record.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_database.h"
#include "bench_host_report.h"
#include "bench_sqlite.h"
#include "indexes/i_index.h"
#include "zshared/values/field_types.h"
#include "zshared/system/property_container.h"

namespace orx::bench {
namespace {

#ifdef ZK_SANITIZED
constexpr int kRows = 20'000;
#else
constexpr int kRows = 1'000'000;
#endif

constexpr std::uint32_t kCacheBytes = 256u << 20;

// A few hundred records share each leading number, so the text decides.
int Leading(int v) { return v % 997; }
std::string Text(int v) { return "item " + std::to_string(v) + " of the set"; }

struct Ours : FreshDiskDatabase {
    smart_ptr<I_TableEx> t;
    I_FieldEx *a, *s;

    Ours() : FreshDiskDatabase(TempDir() + "/compound_unique_ours") {
        t = db->CreateTable(String("T"));
        a = t->CreateField(String("a"), kTypeLong, 0, nullptr).get();
        smart_ptr<PropertyContainer> props(new PropertyContainer);
        props->Add(smart_ptr<I_Property>(new Prop_MaxLen(40)));
        s = t->CreateField(String("s"), kTypeVarChar, kFieldNullable, props).get();
        smart_ptr<ArrayOfPtrs<I_FieldEx*>> parts = new ArrayOfPtrs<I_FieldEx*>(2, kNotOwnItems);
        parts->AddItem(a);
        parts->AddItem(s);
        t->CreateCompoundIndex(String("a_s"), parts, true);
        db->Flush();
    }
    ~Ours() { t = nullptr; }

    void Add(std::vector<int> const& values) {
        for (int v : values) {
            a->get_Value(kValueAccessNew)->put_Long(Leading(v));
            s->get_Value(kValueAccessNew)->put_String(String(Text(v).c_str()));
            t->AddRecord();
        }
        db->Flush();
    }
    long long Count() const { return t->get_RecordCount(); }
};

struct Peer : SqlitePeer {
    Peer() : SqlitePeer("compound_unique_sqlite") {
        Exec("PRAGMA journal_mode = DELETE");
        Exec("PRAGMA synchronous = FULL");
        Exec("PRAGMA cache_size = -262144");
        Exec("CREATE TABLE t(a INTEGER, s VARCHAR(40), UNIQUE(a, s))");
    }
    void Add(std::vector<int> const& values) {
        Exec("BEGIN");
        sqlite3_stmt* st = Prepare("INSERT INTO t VALUES(?, ?)");
        for (int v : values) {
            std::string text = Text(v);
            sqlite3_bind_int(st, 1, Leading(v));
            sqlite3_bind_text(st, 2, text.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        Exec("COMMIT");
    }
    long long Count() const { return CountRows("t"); }
};

int Run() {
    ScopedKernel kernel(kCacheBytes);
    std::vector<int> values = ShuffledInts(kRows, 23);
    int failures = 0;
    {
        Ours ours;
        Peer peer;
        PrintRatio("compound unique (Long, VarChar(40)): " + std::to_string(kRows) + " adds, flush", "s",
                   SecondsOf([&] { ours.Add(values); }), SecondsOf([&] { peer.Add(values); }));
        failures += CountsDiffer("record counts", ours.Count(), peer.Count());
    }
    std::filesystem::remove_all(TempDir());
    return failures;
}

}  // namespace
}  // namespace orx::bench

int main() { return orx::bench::Run(); }
