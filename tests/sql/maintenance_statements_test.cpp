// The maintenance statements by SQL text: COMPACT, DEFRAGMENT and REINDEX
// leave every table as SQLite holds it and its indexes answering as
// SQLite's; REINDEX checks every name before it works; REPAIR checks its
// names and refuses, since nothing repairs.
#include <gtest/gtest.h>

#include "database/i_database.h"
#include "sql/sql_differential.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

TableSpec Indexed(std::string name, int rows) {
    TableSpec spec;
    spec.name = std::move(name);
    spec.columns = {{"n", kTypeLong, 0, true, "INTEGER"}, {"s", kTypeVarChar, 600, true, "TEXT"}};
    for (int i = 1; i <= rows; ++i)
        spec.rows.push_back({Cell::Int(i % 17), Cell::Text(std::string(static_cast<std::size_t>(i % 7) * 90, 'a' + i % 5))});
    return spec;
}

class MaintenanceStatements : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        Load(Indexed("t", 300));
        Load(Indexed("u", 40));
    }
    // The indexes answer as SQLite does.
    std::string DiffSearches() {
        for (char const* q : {"SELECT n, s FROM t WHERE n = 5", "SELECT n FROM u WHERE n > 10",
                              "SELECT n FROM t WHERE s = 'aaaaaaaaa'"}) {
            std::string diff = DiffersAsText(q, nullptr, Compare::kMultiset);
            if (!diff.empty()) return std::string(q) + ": " + diff;
        }
        return DiffEveryTable();
    }
};

TEST_F(MaintenanceStatements, EachStatementLeavesTheDataAndItsIndexesAsTheyWere) {
    // Deleted records leave room for COMPACT to take back.
    for (long long key = 0; key < 17; key += 3) DeleteBoth("t", "n", key);
    for (char const* text : {"COMPACT", "COMPACT DATABASE", "DEFRAGMENT", "REINDEX DATABASE", "REINDEX TABLE t, u",
                             "REINDEX FIELD t.n, u.s"}) {
        ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(DiffSearches(), "") << text;
        Reopen();
        ASSERT_EQ(DiffSearches(), "") << text << ", reopened";
    }
    EXPECT_TRUE(db->get_BaseDatabase()->Diagnose(smart_ptr<I_OStream>(), kVerbose_Low));
}

TEST_F(MaintenanceStatements, RefusalsComeWithTheirCodes) {
    struct Case {
        char const* text;
        std::uint32_t code;
    };
    for (Case c : {Case{"REINDEX TABLE t, nope", 0x70503u}, Case{"REINDEX FIELD t.nope", 0x8050Bu},
                   Case{"REINDEX FIELD nope.n", 0x70503u}, Case{"REPAIR DATABASE", 0xA000u},
                   Case{"REPAIR TABLE t", 0xA000u}, Case{"REPAIR TABLE nope", 0x70503u},
                   Case{"REPAIR FIELD t.nope", 0x8050Bu}}) {
        EXPECT_EQ(ExecOurs(c.text), c.code) << c.text;
        EXPECT_EQ(DiffSearches(), "") << c.text;
    }
    // Inside a transaction, what commits on its own is refused.
    ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
    EXPECT_EQ(ExecOurs("COMPACT"), 0xA000u);
    EXPECT_EQ(ExecOurs("DEFRAGMENT"), 0xA000u);
    ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
    EXPECT_EQ(DiffSearches(), "");
}

}  // namespace
}  // namespace orx::zsql::test
