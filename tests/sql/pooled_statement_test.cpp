// Statements of one text share the parse through the database's plan pool:
// the second and later statements copy the stored trees and look every name
// up again. So a table dropped and made again under the same name, with its
// columns in another order and of other types, is what the copied plan
// reads; the rows and the column names are compared with SQLite's after
// each change, with a close and reopen between some rounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "kernel/errors/exceptions.h"
#include "sql/i_sql_database.h"
#include "sql/i_sql_statement.h"
#include "sql/sql_differential.h"
#include "sql/sql_plan_pool.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

struct Shape {
    std::uint32_t type;
    std::uint32_t length;
    char const* sqliteType;
};

// id somewhere among a, b (numbers) and s (a text), in a seeded order,
// each of a seeded type and length.
TableSpec Reshaped(std::mt19937& rng, int rows) {
    static Shape const numbers[] = {{kTypeLong, 0, "INTEGER"}, {kTypeDouble, 0, "REAL"}, {kTypeLLong, 0, "INTEGER"}};
    static Shape const texts[] = {{kTypeVarChar, 12, "TEXT"}, {kTypeVarChar, 40, "TEXT"}, {kTypeString, 12, "TEXT"}};
    TableSpec p;
    p.name = "p";
    std::vector<std::string> names = {"a", "b", "s"};
    std::shuffle(names.begin(), names.end(), rng);
    for (std::size_t i = 0; i < names.size(); ++i) {
        Shape const& k = names[i] == "s" ? texts[rng() % 3] : numbers[rng() % 3];
        p.columns.push_back({names[i], k.type, k.length, rng() % 3 == 0, k.sqliteType});
    }
    auto const at = static_cast<std::ptrdiff_t>(rng() % (names.size() + 1));
    p.columns.insert(p.columns.begin() + at, Column{"id", kTypeLong, 0, rng() % 2 == 0, "INTEGER"});
    for (int r = 1; r <= rows; ++r) {
        Row row;
        for (Column const& c : p.columns) {
            if (c.name == "id") {
                row.push_back(Cell::Int(r));
            } else if (rng() % 6 == 0) {
                row.push_back(Cell::Null());
            } else if (c.name == "s") {
                row.push_back(Cell::Text(std::string(1 + rng() % 10, static_cast<char>('a' + rng() % 26))));
            } else if (c.type == kTypeDouble) {
                row.push_back(Cell::Real(static_cast<double>(rng() % 400) / 4.0 - 50));
            } else {
                row.push_back(Cell::Int(static_cast<long long>(rng() % 200) - 100));
            }
        }
        p.rows.push_back(std::move(row));
    }
    return p;
}

using PooledStatements = SqlDifferential;

TEST_F(PooledStatements, ACopiedPlanReadsTheTableAsItIsNow) {
    struct Case {
        char const* text;
        Compare mode;
    } const cases[] = {
        {"SELECT * FROM p WHERE id <= ? ORDER BY id", Compare::kOrdered},
        {"SELECT s, a, id FROM p WHERE id > ? ORDER BY b, id", Compare::kOrdered},
        {"SELECT a + b, UPPER(s) FROM p WHERE id % 3 <> ?", Compare::kMultiset},
        {"SELECT COUNT(*), MAX(id) FROM p WHERE a IS NULL OR id = ?", Compare::kOrdered},
        {"SELECT DISTINCT s FROM p WHERE id >= ?", Compare::kMultiset},
    };
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        TableSpec const p = Reshaped(rng, 30 + static_cast<int>(rng() % 60));
        Load(p);
        if (seed % 3 == 0) Reopen();
        std::vector<std::string> names;
        for (Column const& c : p.columns) names.push_back(c.name);
        for (Case const& c : cases) {
            std::vector<Binding> const bound = {Cell::Int(static_cast<long long>(rng() % 40))};
            ASSERT_EQ(DiffersAsText(c.text, nullptr, c.mode, bound), "") << "seed " << seed << ": " << c.text;
            if (c.text[7] == '*') {
                ASSERT_EQ(columns, names) << "seed " << seed;
            }
            // From the second seed on the text is the pool's, not parsed.
            if (seed > 1) {
                ASSERT_TRUE(Ours()->get_PlansPool().get_SqlPlan(String(c.text))) << c.text;
            }
        }
        DropLoaded();
    }
}

// A text whose preparation is refused (its table is gone) leaves the plan
// that was stored, and the statement runs again once the table is back.
TEST_F(PooledStatements, ARefusedPreparationKeepsTheStoredPlan) {
    std::mt19937 rng(7);
    char const* const text = "SELECT id, a FROM p WHERE id < ? ORDER BY id";
    Load(Reshaped(rng, 20));
    ASSERT_EQ(DiffersAsText(text, nullptr, Compare::kOrdered, {Cell::Int(9)}), "");
    DropLoaded();
    EXPECT_EQ(TextFails("SELECT id, a FROM p WHERE id < 3 ORDER BY id"), 0x70503u);
    smart_ptr<I_SqlStatement> s = db->CreateStatement(String(text));
    s->Bind_int32(0, 4);
    std::uint32_t code = 0;
    try {
        s->SqlSelect();
    } catch (xException const& e) {
        code = e.get_ErrorCode();
    }
    db->RemoveStatement(*s);
    EXPECT_EQ(code, 0x70503u);
    EXPECT_TRUE(Ours()->get_PlansPool().get_SqlPlan(String(text)));
    Load(Reshaped(rng, 25));
    EXPECT_EQ(DiffersAsText(text, nullptr, Compare::kOrdered, {Cell::Int(12)}), "");
}

}  // namespace
}  // namespace orx::zsql::test
