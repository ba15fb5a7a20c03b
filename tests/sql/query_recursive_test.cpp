// Recursive queries (DESCENDANTS, ANCESTORS, ASCENDANTS, BROTHERS OF ...
// USING) against the same walk done by SQLite's WITH RECURSIVE over the
// parent column: on a tree with two roots, a chain, and a graph that is no
// tree (a cycle with a tail), over a link on values by its name and over
// the equality of the two fields; levels ON and TO, LAST LEVEL and LEVEL 0,
// WITH ROOT, a start condition, the LEVEL and IS_LEAF columns; each case
// prepared once and run twice, and again after a reopen. Then the errors.
// Record ids are the ids: the rows are loaded in id order.
#include <gtest/gtest.h>

#include <random>

#include "sql/sql_differential.h"
#include "sql/grammar/token_types.h"
#include "sql/query/node_query_recursive.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

class QueryRecursive : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        auto I = [](long long v) { return Cell::Int(v); };
        auto N = Cell::Null();
        auto table = [&](char const* name, Rows rows) {
            TableSpec t;
            t.name = name;
            t.columns = {{"id", kTypeLong, 0, true, "INTEGER"},
                         {"parent", kTypeLong, 0, true, "INTEGER"},
                         {"v", kTypeLong, 0, false, "INTEGER"}};
            t.columns[0].unique = true;
            t.rows = std::move(rows);
            Load(t);
            LoadLink({LinkSpec::kOnValues, std::string(name) + "_up", name, "id", name, "parent", {}});
        };
        // 1 (2 (4, 5), 3 (6 (7))), 8 (9); 10 alone.
        table("tr", {{I(1), N, I(5)},
                     {I(2), I(1), I(3)},
                     {I(3), I(1), N},
                     {I(4), I(2), I(8)},
                     {I(5), I(2), I(1)},
                     {I(6), I(3), I(6)},
                     {I(7), I(6), I(2)},
                     {I(8), N, I(4)},
                     {I(9), I(8), I(9)},
                     {I(10), N, N}});
        // A chain 1 - 2 - 3 - 4 - 5.
        table("ch", {{I(1), N, I(1)}, {I(2), I(1), I(2)}, {I(3), I(2), I(3)}, {I(4), I(3), I(4)}, {I(5), I(4), I(5)}});
        // A cycle 1 -> 2 -> 3 -> 1 with a tail 3 -> 4 -> 5, and 6 alone.
        table("cy", {{I(1), I(3), I(1)}, {I(2), I(1), I(2)}, {I(3), I(2), I(3)}, {I(4), I(3), I(4)},
                     {I(5), I(4), I(5)}, {I(6), N, I(6)}});
    }
};

// SQLite's walk below a start record over t's parent column: every record
// reached, each once (UNION stops at a cycle).
std::string Below(std::string const& t, std::string const& start, std::string const& select = "SELECT id FROM w") {
    return "WITH RECURSIVE w(id) AS (SELECT id FROM " + t + " WHERE parent IN (" + start + ") UNION SELECT " + t +
           ".id FROM " + t + " JOIN w ON " + t + ".parent = w.id) " + select;
}
// The walk with its level, every path up to `most` steps.
std::string BelowByLevel(std::string const& t, std::string const& start, int most, std::string const& select) {
    return "WITH RECURSIVE w(id, lvl) AS (SELECT id, 1 FROM " + t + " WHERE parent IN (" + start +
           ") UNION ALL SELECT " + t + ".id, w.lvl + 1 FROM " + t + " JOIN w ON " + t + ".parent = w.id WHERE w.lvl < " +
           std::to_string(most) + ") " + select;
}
std::string Above(std::string const& t, std::string const& start, std::string const& select = "SELECT id FROM w") {
    return "WITH RECURSIVE w(id) AS (SELECT parent FROM " + t + " WHERE id IN (" + start + ") AND parent IN (SELECT id FROM " +
           t + ") UNION SELECT " + t + ".parent FROM " + t + " JOIN w ON " + t + ".id = w.id WHERE " + t +
           ".parent IN (SELECT id FROM " + t + ")) " + select;
}

TEST_F(QueryRecursive, AnswersAsSqliteWithRecursive) {
    std::vector<std::string> texts[2];
    auto add = [&](std::string ours, std::string sqlite) {
        texts[0].push_back(std::move(ours));
        texts[1].push_back(std::move(sqlite));
    };
    // Descendants at any depth, with and without the start, of a record and of a condition's records.
    add("SELECT d.id FROM (DESCENDANTS OF 1 USING tr_up) AS d", Below("tr", "1"));
    add("SELECT d.id FROM (DESCENDANTS OF 2 USING tr_up) AS d", Below("tr", "2"));
    add("SELECT d.id FROM (DESCENDANTS OF 7 USING tr_up) AS d", Below("tr", "7"));
    add("SELECT d.id FROM (DESCENDANTS OF 1 USING tr_up WITH ROOT) AS d", Below("tr", "1", "SELECT id FROM w UNION SELECT 1"));
    add("SELECT d.id FROM (DESCENDANTS OF (tr.v > 4) USING tr_up) AS d", Below("tr", "SELECT id FROM tr WHERE v > 4"));
    add("SELECT d.id FROM (DESCENDANTS OF (tr.parent IS NULL) USING tr_up WITH ROOTS) AS d",
        Below("tr", "SELECT id FROM tr WHERE parent IS NULL", "SELECT id FROM w UNION SELECT id FROM tr WHERE parent IS NULL"));
    // The equality of the two fields names the same walk.
    add("SELECT d.id FROM (DESCENDANTS OF 3 USING tr.parent = tr.id) AS d", Below("tr", "3"));
    add("SELECT d.id FROM (DESCENDANTS OF 1 USING ch.parent = ch.id) AS d", Below("ch", "1"));
    // Levels: TO n (1 to n steps), ON n (exactly n), LAST LEVEL and LEVEL 0 (no limit; ON: the deepest).
    add("SELECT d.id FROM (DESCENDANTS OF 1 TO LEVEL 2 USING tr_up) AS d",
        BelowByLevel("tr", "1", 2, "SELECT DISTINCT id FROM w"));
    add("SELECT d.id FROM (DESCENDANTS OF 1 ON LEVEL 2 USING tr_up) AS d",
        BelowByLevel("tr", "1", 2, "SELECT DISTINCT id FROM w WHERE lvl = 2"));
    add("SELECT d.id FROM (DESCENDANTS OF 1 ON LEVEL 3 USING tr_up) AS d",
        BelowByLevel("tr", "1", 3, "SELECT DISTINCT id FROM w WHERE lvl = 3"));
    add("SELECT d.id FROM (DESCENDANTS OF 1 TO LAST LEVEL USING tr_up) AS d", Below("tr", "1"));
    add("SELECT d.id FROM (DESCENDANTS OF 1 TO LEVEL 0 USING tr_up) AS d", Below("tr", "1"));
    add("SELECT d.id FROM (DESCENDANTS OF 1 ON LAST LEVEL USING tr_up) AS d",
        BelowByLevel("tr", "1", 9, "SELECT DISTINCT id FROM w WHERE lvl = (SELECT MAX(lvl) FROM w)"));
    add("SELECT d.id FROM (DESCENDANTS OF 1 ON LEVEL 9 USING ch_up) AS d", "SELECT 1 WHERE 0");
    // Ancestors and ascendants: every record above.
    add("SELECT d.id FROM (ANCESTORS OF 7 USING tr_up) AS d", Above("tr", "7"));
    add("SELECT d.id FROM (ASCENDANTS OF 7 USING tr_up) AS d", Above("tr", "7"));
    add("SELECT d.id FROM (ANCESTORS OF 5 USING ch_up WITH ROOT) AS d", Above("ch", "5", "SELECT id FROM w UNION SELECT 5"));
    add("SELECT d.id FROM (ANCESTORS OF 5 TO LEVEL 2 USING ch_up) AS d", "SELECT 4 UNION SELECT 3");
    add("SELECT d.id FROM (ANCESTORS OF 1 USING tr_up) AS d", "SELECT 1 WHERE 0");
    // Brothers: the others under the same parent.
    add("SELECT d.id FROM (BROTHERS OF 4 ON LEVEL 1 USING tr_up) AS d",
        "SELECT id FROM tr WHERE parent = (SELECT parent FROM tr WHERE id = 4) AND id <> 4");
    add("SELECT d.id FROM (BROTHERS OF 4 ON LEVEL 1 USING tr_up WITH ROOT) AS d",
        "SELECT id FROM tr WHERE parent = (SELECT parent FROM tr WHERE id = 4)");
    add("SELECT d.id FROM (BROTHERS OF 7 ON LEVEL 1 USING tr_up) AS d", "SELECT 1 WHERE 0");
    // A graph that is no tree: the walk ends at the cycle.
    add("SELECT d.id FROM (DESCENDANTS OF 4 USING cy_up) AS d", Below("cy", "4"));
    add("SELECT d.id FROM (DESCENDANTS OF 6 USING cy_up) AS d", Below("cy", "6"));
    add("SELECT d.id FROM (DESCENDANTS OF 1 USING cy_up) AS d", Below("cy", "1"));
    add("SELECT d.id FROM (DESCENDANTS OF 2 USING cy_up WITH ROOT) AS d", Below("cy", "2", "SELECT id FROM w UNION SELECT 2"));
    add("SELECT d.id FROM (ANCESTORS OF 5 USING cy_up) AS d", Above("cy", "5"));
    // The LEVEL column: the steps from the start (0 for the start itself).
    add("SELECT d.id, d.lvl FROM (DESCENDANTS OF 1 USING tr_up WITH COLUMNS LEVEL AS lvl) AS d",
        BelowByLevel("tr", "1", 9, "SELECT id, lvl FROM w"));
    add("SELECT d.id, d.lvl FROM (DESCENDANTS OF 1 USING tr_up WITH ROOT WITH COLUMNS LEVEL AS lvl) AS d",
        BelowByLevel("tr", "1", 9, "SELECT id, lvl FROM w UNION ALL SELECT 1, 0"));
    add("SELECT d.id, d.lvl FROM (ANCESTORS OF 5 USING ch_up WITH COLUMNS LEVEL lvl) AS d",
        "SELECT 4, 1 UNION ALL SELECT 3, 2 UNION ALL SELECT 2, 3 UNION ALL SELECT 1, 4");
    add("SELECT d.id, d.leaf FROM (DESCENDANTS OF 1 USING tr_up WITH COLUMNS IS_LEAF AS leaf) AS d",
        Below("tr", "1", "SELECT id, NOT EXISTS (SELECT 1 FROM tr AS c WHERE c.parent = w.id) FROM w"));
    add("SELECT d.id, d.lvl, d.leaf FROM (DESCENDANTS OF 8 USING tr_up WITH COLUMNS IS_LEAF leaf, LEVEL lvl) AS d",
        "SELECT 9, 1, 1");
    // The query joined, filtered and ordered like any derived table, and as the statement itself.
    add("SELECT d.id, tr.v FROM (DESCENDANTS OF 2 USING tr_up) AS d JOIN tr ON tr.id = d.parent WHERE d.v > 1",
        Below("tr", "2", "SELECT w.id, p.v FROM w JOIN tr AS c ON c.id = w.id JOIN tr AS p ON p.id = c.parent WHERE c.v > 1"));
    add("SELECT COUNT(*), SUM(d.v) FROM (DESCENDANTS OF 1 USING tr_up) AS d",
        Below("tr", "1", "SELECT COUNT(*), SUM(tr.v) FROM w JOIN tr ON tr.id = w.id"));
    add("WITH s AS (SELECT d.id FROM (DESCENDANTS OF 3 USING tr_up) AS d) SELECT * FROM s", Below("tr", "3"));
    std::vector<TextCase> cases;
    for (std::size_t i = 0; i < texts[0].size(); ++i) cases.push_back({texts[0][i].c_str(), texts[1][i].c_str()});
    ExpectTextsAnswerAsSqlite(cases);
}

// Seeded random graphs of one parent column (forests, chains, cycles with
// tails; NULL parents), loaded, closed and opened, then random walks
// against SQLite's WITH RECURSIVE: every direction, TO and ON a level or
// none, WITH ROOT, a record or a condition as the start, the LEVEL column.
class RecursiveRandomDifferential : public SqlDifferential {};

TEST_F(RecursiveRandomDifferential, RandomWalksAnswerAsSqlite) {
    constexpr int kRounds = 32;
    constexpr int kQueriesPerRound = 25;
    int failures = 0;
    for (int round = 0; round < kRounds && failures < 10; ++round) {
        std::mt19937 rng(500u + static_cast<unsigned>(round));
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        std::string const t = "g" + std::to_string(round);
        int const n = 1 + pick(14);
        TableSpec spec;
        spec.name = t;
        spec.columns = {{"id", kTypeLong, 0, true, "INTEGER"},
                        {"parent", kTypeLong, 0, true, "INTEGER"},
                        {"v", kTypeLong, 0, false, "INTEGER"}};
        spec.columns[0].unique = true;
        int const shape = pick(3);  // 0 any parent (cycles), 1 an earlier one (a forest), 2 a chain
        for (int id = 1; id <= n; ++id) {
            Cell parent = Cell::Null();
            if (shape == 2 && id > 1) parent = Cell::Int(id - 1);
            if (shape == 1 && id > 1 && pick(5) > 0) parent = Cell::Int(1 + pick(id - 1));
            if (shape == 0 && pick(6) > 0) parent = Cell::Int(1 + pick(n));
            spec.rows.push_back({Cell::Int(id), parent, Cell::Int(pick(10))});
        }
        Load(spec);
        LoadLink({LinkSpec::kOnValues, t + "_up", t, "id", t, "parent", {}});
        Reopen();
        for (int q = 0; q < kQueriesPerRound && failures < 10; ++q) {
            int const kind = pick(3);  // descendants, ancestors, brothers
            // Brothers: of one record, on level 1 (the siblings).
            bool const byCondition = kind != 2 && pick(4) == 0;
            int const threshold = pick(10);
            std::string const start = byCondition ? "SELECT id FROM " + t + " WHERE v > " + std::to_string(threshold)
                                                  : std::to_string(1 + pick(n));
            int const level = kind == 2 ? 1 : pick(4) == 0 ? 0 : 1 + pick(4);
            bool const on = kind == 2 || (level > 0 && pick(2) == 0);
            bool const root = pick(3) == 0;
            static char const* const kinds[] = {"DESCENDANTS", "ANCESTORS", "BROTHERS"};
            std::string ours = "SELECT d.id FROM (" + std::string(kinds[kind]) + " OF " +
                               (byCondition ? "(" + t + ".v > " + std::to_string(threshold) + ")" : start);
            if (level > 0) ours += std::string(on ? " ON" : " TO") + " LEVEL " + std::to_string(level);
            ours += " USING " + (pick(2) ? t + "_up" : t + ".parent = " + t + ".id");
            if (root) ours += " WITH ROOT";
            ours += ") AS d";
            std::string sqlite;
            if (kind == 2) {
                sqlite = "SELECT s.id FROM " + t + " AS s JOIN " + t + " AS x ON s.parent = x.parent WHERE x.id = " + start +
                         " AND s.id <> x.id";
            } else {
                // w(id, lvl): every walk of 1 to `most` steps (the record count bounds a walk without level).
                int const most = level > 0 ? level : n + 1;
                std::string const first = kind == 1 ? "SELECT p.id, 1 FROM " + t + " AS p JOIN " + t +
                                                          " AS s ON p.id = s.parent WHERE s.id IN (" + start + ")"
                                                    : "SELECT id, 1 FROM " + t + " WHERE parent IN (" + start + ")";
                std::string const next = kind == 1 ? "SELECT p.id, w.lvl + 1 FROM " + t + " AS p JOIN " + t +
                                                         " AS c ON p.id = c.parent JOIN w ON c.id = w.id"
                                                   : "SELECT c.id, w.lvl + 1 FROM " + t + " AS c JOIN w ON c.parent = w.id";
                sqlite = "WITH RECURSIVE w(id, lvl) AS (" + first + " UNION " + next + " WHERE w.lvl < " +
                         std::to_string(most) + ") SELECT DISTINCT id FROM w" +
                         (on ? " WHERE lvl = " + std::to_string(level) : std::string());
            }
            if (root) sqlite += " UNION SELECT id FROM " + t + " WHERE id IN (" + start + ")";
            SCOPED_TRACE(ours + "  /  " + sqlite);
            std::string const diff = DiffersAsText(ours, sqlite.c_str(), Compare::kMultiset);
            EXPECT_EQ(diff, "") << "round " << round << " query " << q;
            if (!diff.empty()) ++failures;
        }
    }
}

// As a statement: the table's RecID and OID, then its fields (id, parent,
// v); with pseudo columns the found record's fields, then LEVEL.
TEST_F(QueryRecursive, AStatementGivesTheRecordsWithTheirIds) {
    Rows rows = RunOursText("DESCENDANTS OF 2 USING tr_up");
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].size(), 5u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(rows[i][0].i, static_cast<long long>(4 + i));
        EXPECT_EQ(rows[i][2].i, static_cast<long long>(4 + i));
        EXPECT_EQ(rows[i][3].i, 2);
    }
    Rows levels = RunOursText("DESCENDANTS OF 1 TO LEVEL 2 USING tr_up WITH ROOT WITH COLUMNS LEVEL AS lvl");
    ASSERT_EQ(levels.size(), 6u);
    // Level by level, then the start with level 0.
    long long const expected[][2] = {{2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 2}, {1, 0}};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(levels[i][2].i, expected[i][0]) << i;
        EXPECT_EQ(levels[i].back().i, expected[i][1]) << i;
    }
}

// The pseudo columns are told by their keywords' token numbers.
TEST(QueryRecursiveTokens, PseudoColumnsAreTheirKeywordsNumbers) {
    EXPECT_EQ(kRecursiveLevelColumn, tok::LITERAL_level);
    EXPECT_EQ(kRecursiveIsLeafColumn, tok::LITERAL_is_leaf);
}

TEST_F(QueryRecursive, RefusedFormsGiveTheirCodes) {
    Load({"other", {{"id", kTypeLong, 0, true, "INTEGER"}, {"up", kTypeLong, 0, true, "INTEGER"}}, {}});
    LoadLink({LinkSpec::kOnValues, "tr_other", "tr", "id", "other", "up", {}});
    struct {
        char const* text;
        std::uint32_t code;
    } const cases[] = {
        {"DESCENDANTS OF 1 USING nosuch", 0x81502},
        // A record id past 32 bits names no record: refused, never cut to record 1.
        {"DESCENDANTS OF 4294967297 USING tr_up", 0x55502},
        {"DESCENDANTS OF 1 USING tr_other", 0x81539},
        {"DESCENDANTS OF 1 USING tr.parent = other.id", 0xA000},
        {"DESCENDANTS OF 1 USING parent = id", 0xA000},
        {"DESCENDANTS OF 1 USING tr.parent > tr.id", 0xA000},
        {"DESCENDANTS OF 1 USING tr.parent = 5", 0x55000},
        {"DESCENDANTS OF 1 USING nosuch.parent = nosuch.id", 0x70503},
        {"DESCENDANTS OF 1 USING tr.nosuch = tr.id", 0x51500},
        {"DESCENDANTS OF 5 LEVEL 2 USING tr_up", 0x71000},
        {"DESCENDANTS OF 5 TO LAST USING tr_up", 0x71000},
        {"DESCENDANTS OF :1 USING tr_up", 0x71000},
        {"DESCENDANTS 5 USING tr_up", 0x71000},
    };
    for (auto const& c : cases) EXPECT_EQ(TextFails(c.text), c.code) << c.text;
}

}  // namespace
}  // namespace orx::zsql::test
