// Key-value puts through the host API, beside SQLite in one run: 10^6
// Insert calls of 16-byte keys and 100-byte values into a persistent store
// of a disk database and a flush, against INSERT into a table
// (k TEXT PRIMARY KEY, v BLOB) WITHOUT ROWID in one transaction. Both keep
// 256 MiB of cache and every sync a commit needs: our rollback journal is
// on, SQLite runs journal_mode=DELETE with synchronous=FULL.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_database.h"
#include "bench_host_report.h"
#include "bench_sqlite.h"
#include "schema/i_key_value_ex.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value_binary.h"
#include "zshared/values/value_factory.h"

namespace orx::bench {
namespace {

#ifdef ZK_SANITIZED
constexpr int kPairs = 20'000;
#else
constexpr int kPairs = 1'000'000;
#endif
constexpr int kKeyBytes = 16;
constexpr int kValueBytes = 100;
constexpr std::uint32_t kCacheBytes = 256u << 20;

struct Pairs {
    std::vector<std::string> keys, values;
};

// Distinct keys of 16 hexadecimal digits in a random order, random values.
Pairs MakePairs() {
    std::mt19937_64 rng(47);
    Pairs p;
    for (int i = 0; i < kPairs; ++i) {
        char key[kKeyBytes + 1];
        // An odd multiplier keeps the keys distinct and scatters them.
        std::snprintf(key, sizeof key, "%016llx",
                      static_cast<unsigned long long>(static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull));
        p.keys.emplace_back(key);
        std::string value(kValueBytes, '\0');
        for (char& c : value) c = static_cast<char>(rng());
        p.values.push_back(std::move(value));
    }
    return p;
}

struct Ours : FreshDiskDatabase {
    smart_ptr<I_KeyValue> store;
    I_KeyValueEx* kv;
    smart_ptr<I_Value> blob;
    I_ValueBinary* bytes;

    Ours() : FreshDiskDatabase(TempDir() + "/kv_write_ours") {
        store = db->CreateKeyValue(String("kv"), 0);
        kv = static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID));
        blob = internal::CreateValue(kTypeVarBinary, internal::kValueNullable);
        blob->put_Allocated(kValueBytes);
        bytes = static_cast<I_ValueBinary*>(blob->QueryInterface(IID_I_ValueBinary));
        db->Flush();
    }
    ~Ours() { store = nullptr; }
    void Put(Pairs const& p) {
        for (std::size_t i = 0; i < p.keys.size(); ++i) {
            bytes->put_Data(reinterpret_cast<std::uint8_t const*>(p.values[i].data()),
                            static_cast<std::uint32_t>(p.values[i].size()));
            kv->Insert(String::fromUtf8(p.keys[i]), blob);
        }
        db->Flush();
    }
    long long Count() const { return static_cast<long long>(kv->get_PairCount()); }
};

struct Peer : SqlitePeer {
    Peer() : SqlitePeer("kv_write_sqlite") {
        Exec("PRAGMA journal_mode = DELETE");
        Exec("PRAGMA synchronous = FULL");
        Exec("PRAGMA cache_size = -262144");
        Exec("CREATE TABLE kv(k TEXT PRIMARY KEY, v BLOB) WITHOUT ROWID");
    }
    void Put(Pairs const& p) {
        Exec("BEGIN");
        sqlite3_stmt* st = Prepare("INSERT INTO kv VALUES(?1, ?2)");
        for (std::size_t i = 0; i < p.keys.size(); ++i) {
            sqlite3_bind_text(st, 1, p.keys[i].data(), static_cast<int>(p.keys[i].size()), SQLITE_STATIC);
            sqlite3_bind_blob(st, 2, p.values[i].data(), static_cast<int>(p.values[i].size()), SQLITE_STATIC);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        Exec("COMMIT");
    }
    long long Count() const { return CountRows("kv"); }
};

int Run() {
    ScopedKernel kernel(kCacheBytes);
    Pairs pairs = MakePairs();
    int failures = 0;
    {
        Ours ours;
        Peer peer;
        PrintRatio("key-value: " + std::to_string(kPairs) + " puts (16 B keys, 100 B values), flush", "s",
                   SecondsOf([&] { ours.Put(pairs); }), SecondsOf([&] { peer.Put(pairs); }));
        failures += CountsDiffer("pair counts", ours.Count(), peer.Count());
    }
    std::filesystem::remove_all(TempDir());
    return failures;
}

}  // namespace
}  // namespace orx::bench

int main() { return orx::bench::Run(); }
