// Key-value statements by SQL beside SQLite in one run, both prepared once
// and run with bound values on a disk database:
// - 10^6 KEYVALUE kv UPSERT (? : ?) of new 16-byte keys with 64-bit values
//   and a flush, against INSERT ... ON CONFLICT (k) DO UPDATE into a table
//   (k TEXT PRIMARY KEY, v INTEGER) WITHOUT ROWID in one transaction;
// - the same 10^6 UPSERTs again over the keys now held (an update each);
// - 10^5 KEYVALUE kv GET (?) of held keys, read through the cursor, against
//   SELECT v FROM kv WHERE k = ?.
// Beside them, the same upserts through the host API's Upsert on a store of
// its own, so the part the SQL road adds shows on its own line.
// Both keep 256 MiB of cache and every sync a commit needs: our rollback
// journal is on, SQLite runs journal_mode=DELETE with synchronous=FULL.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_database.h"
#include "bench_host_report.h"
#include "bench_sqlite.h"
#include "database/i_database.h"
#include "schema/i_key_value_ex.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_statement.h"
#include "sql/sql_database.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_factory.h"

namespace orx::bench {
namespace {

#ifdef ZK_SANITIZED
constexpr int kPairs = 20'000;
constexpr int kGets = 2'000;
#else
constexpr int kPairs = 1'000'000;
constexpr int kGets = 100'000;
#endif
constexpr std::uint32_t kCacheBytes = 256u << 20;

// Distinct keys of 16 hexadecimal digits in a scattered order.
std::vector<std::string> MakeKeys() {
    std::vector<std::string> keys;
    keys.reserve(kPairs);
    for (int i = 0; i < kPairs; ++i) {
        char key[17];
        // An odd multiplier keeps the keys distinct and scatters them.
        std::snprintf(key, sizeof key, "%016llx",
                      static_cast<unsigned long long>(static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull));
        keys.emplace_back(key);
    }
    return keys;
}

struct Ours {
    std::string const path = TempDir() + "/sql_kv_ours";
    smart_ptr<zsql::I_SqlDatabase> db;

    Ours() {
        zsql::SetSqlGrammarMaker(&zsql::MakeSqlGrammar);
        RemoveDatabaseFiles(path);
        db = zsql::CreateSqlDatabase(kStorage_Disk, false);
        smart_ptr<I_Database> base = db->get_BaseDatabase();
        base->put_Location(CreateDiskLocation(String::fromUtf8(path)));
        base->Create();
        db->SqlExecute(String("CREATE KEYVALUE kv"));
        base->Flush();
    }
    ~Ours() {
        smart_ptr<I_Database> base = db->get_BaseDatabase();
        db = nullptr;
        base->Close();
        RemoveDatabaseFiles(path);
    }
    void Upsert(std::vector<std::string> const& keys, long long shift) {
        smart_ptr<zsql::I_SqlStatement> st = db->CreateStatement(String("KEYVALUE kv UPSERT (? : ?)"));
        for (std::size_t i = 0; i < keys.size(); ++i) {
            st->Bind_string(0, String::fromUtf8(keys[i]));
            st->Bind_int64(1, static_cast<long long>(i) + shift);
            st->SqlExecute();
        }
        db->RemoveStatement(*st);
        db->get_BaseDatabase()->Flush();
    }
    long long Get(std::vector<std::string> const& keys) {
        smart_ptr<zsql::I_SqlStatement> st = db->CreateStatement(String("KEYVALUE kv GET (?)"));
        long long sum = 0;
        for (int i = 0; i < kGets; ++i) {
            st->Bind_string(0, String::fromUtf8(keys[static_cast<std::size_t>(i) * 7 % keys.size()]));
            smart_ptr<zsql::I_Cursor> cursor = st->SqlSelect();
            if (cursor && cursor->FirstRecord()) sum += cursor->get_FieldEx(2)->get_Value()->get_LLong();
        }
        db->RemoveStatement(*st);
        return sum;
    }
    // The same writes through the host API into a second store.
    void UpsertHost(std::vector<std::string> const& keys, long long shift) {
        smart_ptr<I_Database> base = db->get_BaseDatabase();
        if (!base->get_KeyValue(String("host"))) base->CreateKeyValue(String("host"), 0);
        smart_ptr<I_KeyValue> store = base->get_KeyValue(String("host"));
        auto* kv = static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID));
        smart_ptr<I_Value> value = internal::CreateValue(kTypeLLong, internal::kValueNullable);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            value->put_LLong(static_cast<long long>(i) + shift);
            kv->Upsert(String::fromUtf8(keys[i]), smart_ptr<I_Value const>(value.get()));
        }
        base->Flush();
    }
    long long Count() {
        smart_ptr<I_KeyValue> store = db->get_BaseDatabase()->get_KeyValue(String("kv"));
        auto* kv = store ? static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID)) : nullptr;
        return kv ? static_cast<long long>(kv->get_PairCount()) : -1;
    }
};

struct Peer : SqlitePeer {
    Peer() : SqlitePeer("sql_kv_sqlite") {
        Exec("PRAGMA journal_mode = DELETE");
        Exec("PRAGMA synchronous = FULL");
        Exec("PRAGMA cache_size = -262144");
        Exec("CREATE TABLE kv(k TEXT PRIMARY KEY, v INTEGER) WITHOUT ROWID");
    }
    void Upsert(std::vector<std::string> const& keys, long long shift) {
        Exec("BEGIN");
        sqlite3_stmt* st = Prepare("INSERT INTO kv VALUES(?1, ?2) ON CONFLICT (k) DO UPDATE SET v = excluded.v");
        for (std::size_t i = 0; i < keys.size(); ++i) {
            sqlite3_bind_text(st, 1, keys[i].data(), static_cast<int>(keys[i].size()), SQLITE_STATIC);
            sqlite3_bind_int64(st, 2, static_cast<long long>(i) + shift);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        Exec("COMMIT");
    }
    long long Get(std::vector<std::string> const& keys) {
        sqlite3_stmt* st = Prepare("SELECT v FROM kv WHERE k = ?1");
        long long sum = 0;
        for (int i = 0; i < kGets; ++i) {
            std::string const& key = keys[static_cast<std::size_t>(i) * 7 % keys.size()];
            sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            if (sqlite3_step(st) == SQLITE_ROW) sum += sqlite3_column_int64(st, 0);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        return sum;
    }
    long long Count() const { return CountRows("kv"); }
};

int Run() {
    ScopedKernel kernel(kCacheBytes);
    std::vector<std::string> const keys = MakeKeys();
    int failures = 0;
    {
        Ours ours;
        Peer peer;
        std::string const n = std::to_string(kPairs);
        double const sqlNew = SecondsOf([&] { ours.Upsert(keys, 0); });
        PrintRatio("KEYVALUE UPSERT of " + n + " new keys, prepared (goal 0.7)", "s", sqlNew,
                   SecondsOf([&] { peer.Upsert(keys, 0); }));
        failures += CountsDiffer("pair counts", ours.Count(), peer.Count());
        PrintRatio("KEYVALUE UPSERT of " + n + " held keys, prepared", "s",
                   SecondsOf([&] { ours.Upsert(keys, 1); }), SecondsOf([&] { peer.Upsert(keys, 1); }));
        long long oursSum = 0, peerSum = 0;
        PrintRatio("KEYVALUE GET of " + std::to_string(kGets) + " held keys, prepared", "s",
                   SecondsOf([&] { oursSum = ours.Get(keys); }), SecondsOf([&] { peerSum = peer.Get(keys); }));
        failures += CountsDiffer("sums of the values read", oursSum, peerSum);
        // What the SQL road adds to the store's own work.
        double const hostNew = SecondsOf([&] { ours.UpsertHost(keys, 0); });
        std::printf("%-58s SQL  %10.3f s   host API %6.3f s   ratio %6.2f  (load %s)\n",
                    ("ours: the " + n + " new-key upserts by SQL / by the host API").c_str(), sqlNew, hostNew,
                    sqlNew / hostNew, LoadAverage().c_str());
    }
    std::filesystem::remove_all(TempDir());
    return failures;
}

}  // namespace
}  // namespace orx::bench

int main() { return orx::bench::Run(); }
