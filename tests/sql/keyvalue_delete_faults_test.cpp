// KEYVALUE … DELETE by a key mask (LIKE) or a pattern (RLIKE) of the stores
// of a database (plain and structured keys) and of a table, meeting part way
// a pair whose value cannot be read (its chain of segments damaged in the
// file): the statement is refused and every pair it had deleted before is
// back, in the session and after a reopen. Without the damage it deletes
// what it matches.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "database/i_database.h"
#include "kernel/process/startup.h"
#include "schema/i_key_value_ex.h"
#include "schema/i_key_value_iterator.h"
#include "sql/i_sql_database.h"
#include "sql/sql_database.h"
#include "schema/key_values/key_value_on_index_imp.h"
#include "storage/files/segment_file.h"
#include "support/line_diff.h"
#include "support/sql_on_disk.h"
#include "support/temp_folder.h"
#include "tables/i_table_ex.h"
#include "zshared/errors/exception.h"
#include "zshared/streams/disk_location.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_string.h"
#include "zshared/values/value_variant.h"

namespace orx::zsql::test {
namespace {

constexpr int kPairs = 600;

struct DeleteCase {
    char const* name;
    char const* create;
    char const* table;  // the owner of a table's store, else null
    char const* statement;
    char const* damaged;  // a key the statement matches, past others it matches
    bool (*matches)(int pair);  // the pairs the statement deletes, by number
};

DeleteCase const kCases[] = {
    {"RLikeOfTheDatabasesStore", "CREATE KEYVALUE kv", nullptr, "KEYVALUE kv DELETE RLIKE ('^k0*[0-9]*[13579]$')",
     "k000301", [](int i) { return i % 2 == 1; }},
    {"LikeOfAStructuredStore", "CREATE KEYVALUE kv WITH KEY (ULONG, VARCHAR)", nullptr, "KEYVALUE kv DELETE LIKE ('2')",
     "2.name000302", [](int i) { return i % 5 == 2; }},
    {"LikeOfATablesStore", "CREATE KEYVALUE kv FOR TABLE t", "t", "KEYVALUE kv OF TABLE t DELETE LIKE ('3')",
     "3.name000306", [](int i) { return i % 8 == 2; }},
    {"RLikeOfATablesStore", "CREATE KEYVALUE kv FOR TABLE t", "t", "KEYVALUE kv OF TABLE t DELETE RLIKE ('^1\\.')",
     "1.name000304", [](int i) { return i % 8 == 0; }},
};

class KeyValueDeleteFaults : public ::testing::TestWithParam<DeleteCase> {
protected:
    void SetUp() override { ZephrineInit(8u << 20); }
    void TearDown() override {
        db = nullptr;
        ZephrineShutDown();
    }

    std::string Path(std::string const& name) const { return (folder.path() / name / "db.zdb").string(); }

    void Open(std::string const& name, bool create) {
        if (create) std::filesystem::create_directories(folder.path() / name);
        db = orx::test::SqlDatabaseOnDisk(Path(name), create);
    }
    void Close() {
        db->get_BaseDatabase()->Close();
        db = nullptr;
    }

    I_KeyValueEx* Store() const {
        DeleteCase const& c = GetParam();
        I_Database& base = *db->get_BaseDatabase();
        I_KeyValue* s =
            c.table ? base.get_Table(String(c.table))->get_KeyValue(String("kv")) : base.get_KeyValue(String("kv")).get();
        return s ? static_cast<I_KeyValueEx*>(s->QueryInterface(I_KeyValueEx::kIID)) : nullptr;
    }

    // The key of pair i: its number last, after what the store's key takes.
    std::string KeyOf(int i) const {
        DeleteCase const& c = GetParam();
        char key[64];
        if (c.table)
            std::snprintf(key, sizeof key, "%d.name%06d", 1 + i % 8, i);
        else if (std::string(c.create).find("WITH KEY") != std::string::npos)
            std::snprintf(key, sizeof key, "%d.name%06d", i % 5, i);
        else
            std::snprintf(key, sizeof key, "k%06d", i);
        return key;
    }
    // Some values are long enough to lie in a chain of segments.
    static std::string ValueOf(int i) {
        std::string v = "value of pair " + std::to_string(i);
        if (i % 50 < 8) v += std::string(3000, static_cast<char>('a' + i % 26));
        return v;
    }

    // Every pair of the store in key order, and its count; a value that
    // cannot be read shows as such.
    std::string Pairs() const {
        I_KeyValueEx* store = Store();
        if (!store) return "no store";
        std::string out = std::to_string(store->get_PairCount()) + " pairs\n";
        smart_ptr<I_KeyValueIterator> it = store->MakeNewIterator();
        for (bool more = it->First(); more; more = it->Next()) {
            I_Value* key = nullptr;
            it->GetCurrentKey(key);
            smart_ptr<I_Value const> k(key);
            std::string value;
            try {
                smart_ptr<Value_Variant> v = store->Get_Raw(k);
                value = v ? v->get_String().toUtf8() : "<none>";
            } catch (xException const&) {
                value = "<unreadable>";
            }
            out += store->KeyToString(k).toUtf8() + " = " + value + "\n";
        }
        return out;
    }
    // The state after the pairs the statement matches went.
    std::string Without(std::string const& state) const {
        std::string out;
        int kept = 0;
        std::size_t at = state.find('\n') + 1;
        while (at < state.size()) {
            std::size_t const end = state.find('\n', at);
            std::string const line = state.substr(at, end - at);
            int const pair = std::stoi(line.substr(line.find(" = ") - 6, 6));
            if (!GetParam().matches(pair)) {
                out += line + "\n";
                ++kept;
            }
            at = end + 1;
        }
        return std::to_string(kept) + " pairs\n" + out;
    }

    static std::string Diff(std::string const& want, std::string const& got) {
        return orx::test::FirstDifferentLines(want, got);
    }

    // A database whose store holds every pair, the value of `damaged` (if
    // any) with its chain of segments broken in the file; closed.
    void Make(std::string const& name, char const* damaged) {
        DeleteCase const& c = GetParam();
        Open(name, true);
        db->SqlExecute(String("CREATE TABLE t (id INTEGER)"));
        for (int i = 1; i <= 8; ++i) db->SqlExecute(String("INSERT INTO t VALUES (") << i << ")");
        db->SqlExecute(String(c.create));
        I_KeyValueEx* store = Store();
        ASSERT_NE(store, nullptr);
        smart_ptr<I_Value> value(new Value_string(kTypeVarChar, 4000, nullptr, true));
        for (int i = 1; i <= kPairs; ++i) {
            value->put_String(String::fromUtf8(ValueOf(i)));
            store->Insert(String::fromUtf8(KeyOf(i)), smart_ptr<I_Value const>(value.get()));
        }
        if (damaged) {
            auto* imp = dynamic_cast<KeyValue_OnIndex_imp*>(store);
            ASSERT_NE(imp, nullptr);
            std::uint32_t const slot = store->GetValueRecID(store->KeyFromString(String(damaged)));
            std::uint32_t const first = imp->ReadFirstSegmentNumber(slot);
            ASSERT_NE(first, 0u) << damaged << " must lie in segments";
            SegmentFile* segments = imp->get_SegmentFile();
            segments->Write_ulong(SegmentFile::kDataStart + std::uint64_t(first - 1) * segments->get_SegmentSize() + 12, 99);
        }
        Close();
    }

    // The statement's error code, 0 when it ran.
    std::uint32_t Run() {
        try {
            affected = db->SqlExecute(String::fromUtf8(GetParam().statement));
        } catch (xException const& e) {
            return e.get_ErrorCode();
        }
        return 0;
    }

    orx::test::TempFolder folder;
    smart_ptr<I_SqlDatabase> db;
    std::uint32_t affected = 0;
};

TEST_P(KeyValueDeleteFaults, APairThatCannotBeReadPartWayLeavesEveryPairInPlace) {
    DeleteCase const& c = GetParam();
    // Undamaged: the statement deletes what it matches.
    Make("intact", nullptr);
    if (HasFatalFailure()) return;
    Open("intact", false);
    std::string const whole = Pairs();
    std::string const expected = Without(whole);
    ASSERT_EQ(Run(), 0u);
    EXPECT_EQ(affected, static_cast<std::uint32_t>(kPairs - std::stoi(expected)));
    EXPECT_EQ(Diff(expected, Pairs()), "");
    Close();
    Open("intact", false);
    EXPECT_EQ(Diff(expected, Pairs()), "") << "after reopening";
    Close();

    // Damaged: refused when it meets the pair it cannot read, every pair
    // it deleted before back.
    Make("damaged", c.damaged);
    if (HasFatalFailure()) return;
    Open("damaged", false);
    std::string const before = Pairs();
    ASSERT_NE(before.find(std::string(c.damaged) + " = <unreadable>"), std::string::npos);
    EXPECT_NE(Run(), 0u);
    EXPECT_EQ(Diff(before, Pairs()), "");
    Close();
    Open("damaged", false);
    EXPECT_EQ(Diff(before, Pairs()), "") << "after reopening";
    Close();
}

INSTANTIATE_TEST_SUITE_P(Stores, KeyValueDeleteFaults, ::testing::ValuesIn(kCases),
                         [](::testing::TestParamInfo<DeleteCase> const& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orx::zsql::test
