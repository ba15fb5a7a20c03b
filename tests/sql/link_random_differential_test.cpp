// Links of the four kinds made by SQL and filled by random LINK / UNLINK
// RECORDS scripts, beside a junction table in SQLite that holds the same
// pairs (UNIQUE where a side is ONE): after every statement both engines
// took or refused it with one affected count, the pairs walked through the
// host API and joined over the link by SQL are the junction's, and the
// same holds after each reopen.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kernel/errors/exceptions.h"
#include "sql_differential.h"

namespace orx::zsql::test {
namespace {

struct Kind {
    char const* first;   // the side of a: ONE or MANY
    char const* second;  // the side of b
};

class LinkRandomDifferential : public SqlDifferential {
protected:
    using Pair = std::pair<int, int>;  // (a's record, b's record)

    std::mt19937 rng;
    // Over all seeds: pairs linked or unlinked, statements refused.
    std::size_t taken = 0, refusals = 0;
    int na = 0, nb = 0;
    std::string link;
    int Pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(rng); }
    bool Chance(int percent) { return Pick(1, 100) <= percent; }

    // Distinct records of 1..n, k of them, in random order.
    std::vector<int> Records(int n, int k) {
        std::vector<int> all(n);
        for (int i = 0; i < n; ++i) all[i] = i + 1;
        std::shuffle(all.begin(), all.end(), rng);
        all.resize(std::min(k, n));
        return all;
    }
    static std::string List(std::vector<int> const& records) {
        std::string s = "(";
        for (std::size_t i = 0; i < records.size(); ++i) s += (i ? ", " : "") + std::to_string(records[i]);
        return s + ")";
    }
    bool InJunction(Pair p) {
        return !RunSqlite("SELECT 1 FROM " + link + " WHERE l = " + std::to_string(p.first) +
                          " AND r = " + std::to_string(p.second))
                    .empty();
    }
    // SQLite's change for the pairs; whether it took it.
    bool Insert(std::vector<Pair> const& pairs) {
        if (pairs.empty()) return true;
        std::string sql = "INSERT INTO " + link + " VALUES ";
        for (std::size_t i = 0; i < pairs.size(); ++i)
            sql += (i ? ", (" : "(") + std::to_string(pairs[i].first) + ", " + std::to_string(pairs[i].second) + ")";
        return ExecSqlite(sql) == 0;
    }
    void Delete(std::vector<Pair> const& pairs) {
        for (Pair const& p : pairs)
            ExecSqlite("DELETE FROM " + link + " WHERE l = " + std::to_string(p.first) +
                       " AND r = " + std::to_string(p.second));
    }

    // One random statement: its text, and what SQLite's junction says it must
    // do (refused, or the pairs it links or unlinks), applied to SQLite.
    void Step(int seed, int step) {
        bool const linking = Chance(60);
        bool const aFirst = Chance(50);
        bool const flag = Chance(40);
        bool const each = Chance(40);
        bool const named = Chance(30);
        bool const allOf = !linking && Chance(25);
        bool const subqueries = each && Chance(30);
        int const n1 = aFirst ? na : nb, n2 = aFirst ? nb : na;
        std::vector<int> first = Records(n1, Pick(1, each ? 3 : 4));
        std::vector<int> second = Records(n2, each ? Pick(1, 3) : static_cast<int>(first.size()));
        if (!each) first.resize(std::min(first.size(), second.size())), second.resize(first.size());
        char const* t1 = aFirst ? "a" : "b";
        char const* t2 = aFirst ? "b" : "a";
        auto listText = [&](std::vector<int> const& records, char const* table) {
            if (!subqueries) return List(records);
            return "(SELECT id FROM " + std::string(table) + " WHERE id IN " + List(records) + ")";
        };
        std::string text = std::string(linking ? "LINK RECORDS " : "UNLINK RECORDS ") + listText(first, t1) + " OF " +
                           t1 + (linking ? " WITH " : " FROM ") + (each ? "EACH RECORDS " : "RECORDS ") +
                           (allOf ? "" : listText(second, t2) + " ") + "OF " + t2 + (named ? " USING " + link : "") +
                           (flag ? (linking ? " IF NOT EXISTS" : " IF EXISTS") : "");
        // The statement's pairs as (a, b).
        std::vector<Pair> pairs;
        auto add = [&](int x, int y) { pairs.push_back(aFirst ? Pair(x, y) : Pair(y, x)); };
        if (allOf) {
            for (int x : first) {
                std::string const side = aFirst ? "l" : "r", other = aFirst ? "r" : "l";
                for (Row const& row : RunSqlite("SELECT " + other + " FROM " + link + " WHERE " + side + " = " +
                                                std::to_string(x)))
                    add(x, static_cast<int>(row[0].i));
            }
        } else if (each) {
            for (int x : first)
                for (int y : second) add(x, y);
        } else {
            for (std::size_t i = 0; i < first.size(); ++i) add(first[i], second[i]);
        }
        bool refused = false;
        std::vector<Pair> work;
        for (Pair const& p : pairs)
            if (allOf || !flag || InJunction(p) != linking) work.push_back(p);
        ExecSqlite("SAVEPOINT step");
        if (linking) {
            refused = !Insert(work);
        } else {
            for (Pair const& p : work) refused = refused || !InJunction(p);
            if (!refused) Delete(work);
        }
        ExecSqlite(refused ? "ROLLBACK TO step" : "RELEASE step");
        if (refused) ExecSqlite("RELEASE step");

        SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step) + ": " + text);
        std::uint32_t count = 0, code = 0;
        try {
            count = db->SqlExecute(String::fromUtf8(text));
        } catch (xException const& e) {
            code = e.get_ErrorCode();
        }
        EXPECT_EQ(code != 0, refused) << std::hex << code;
        if (!refused && code == 0) {
            EXPECT_EQ(count, work.size());
            taken += count;
        }
        if (code != 0 && refused) {
            EXPECT_TRUE(code == 0x81518 || code == 0x81519 || code == 0x81517) << std::hex << code;
            ++refusals;
        }
    }

    void ExpectSamePairs(char const* when) {
        EXPECT_EQ(DiffLinkPairs(link, "a"), "") << when;
        // Joined over the link by SQL, from either table.
        EXPECT_EQ(DiffersAsText("SELECT a.id, b.id FROM a JOIN b ON " + link,
                                ("SELECT l, r FROM " + link).c_str(), Compare::kMultiset),
                  "")
            << when;
        EXPECT_EQ(DiffersAsText("SELECT a.id, b.id FROM b JOIN a ON " + link,
                                ("SELECT l, r FROM " + link).c_str(), Compare::kMultiset),
                  "")
            << when;
    }
};

TEST_F(LinkRandomDifferential, RandomLinkScriptsKeepTheJunctionsPairs) {
    Kind const kinds[] = {{"ONE", "ONE"}, {"ONE", "MANY"}, {"MANY", "ONE"}, {"MANY", "MANY"}};
    // More seeds, from another first one, with ZK_DIFFERENTIAL_SEEDS and
    // ZK_DIFFERENTIAL_FIRST_SEED.
    int const seeds = DifferentialSeeds(40);
    int const first = static_cast<int>(DifferentialFirstSeed());
    for (int seed = first; seed < first + seeds; ++seed) {
        rng.seed(static_cast<unsigned>(seed));
        Kind const kind = kinds[seed % 4];
        na = Pick(2, 7);
        nb = Pick(2, 7);
        link = "l" + std::to_string(seed);
        for (auto [table, n] : {std::pair<char const*, int>{"a", na}, {"b", nb}}) {
            ASSERT_EQ(ExecOurs(std::string("CREATE TABLE ") + table + " (id INTEGER)"), 0u);
            ASSERT_EQ(ExecSqlite(std::string("CREATE TABLE ") + table + " (id INTEGER)"), 0);
            for (int i = 1; i <= n; ++i) {
                std::string const insert = std::string("INSERT INTO ") + table + " VALUES (" + std::to_string(i) + ")";
                ASSERT_EQ(ExecOurs(insert), 0u);
                ASSERT_EQ(ExecSqlite(insert), 0);
            }
        }
        // The link is written from either table and, where it may be, in order.
        bool const fromB = Chance(50);
        bool const ordered = !(std::string(kind.first) == "ONE" && std::string(kind.second) == "ONE") && Chance(40);
        std::string const create = std::string("CREATE BINARY LINK ") + (ordered ? "WITH ORDER " : "") + link +
                                   (fromB ? " ON TABLES (b, a) AS " + std::string(kind.second) + " TO " + kind.first
                                          : " ON TABLES (a, b) AS " + std::string(kind.first) + " TO " + kind.second);
        SCOPED_TRACE(create);
        ASSERT_EQ(ExecOurs(create), 0u);
        // a's side ONE: a b record has one a at most; b's side ONE likewise.
        std::string junction = "CREATE TABLE " + link + " (l INTEGER, r INTEGER, UNIQUE (l, r)";
        if (std::string(kind.first) == "ONE") junction += ", UNIQUE (r)";
        if (std::string(kind.second) == "ONE") junction += ", UNIQUE (l)";
        ASSERT_EQ(ExecSqlite(junction + ")"), 0);
        for (int step = 1; step <= 30; ++step) {
            Step(seed, step);
            ExpectSamePairs("after a step");
            if (step % 10 == 0) {
                Reopen();
                ExpectSamePairs("after the reopen");
            }
            if (HasFailure()) return;
        }
        ASSERT_EQ(ExecOurs("DROP LINK " + link), 0u);
        ASSERT_EQ(ExecOurs("DROP TABLE a"), 0u);
        ASSERT_EQ(ExecOurs("DROP TABLE b"), 0u);
        ExecSqlite("DROP TABLE a; DROP TABLE b; DROP TABLE " + link);
    }
    // The scripts did both: changed pairs and met refusals.
    EXPECT_GT(taken, 5u * static_cast<unsigned>(seeds));
    EXPECT_GT(refusals, 5u * static_cast<unsigned>(seeds) / 4u);
}

}  // namespace
}  // namespace orx::zsql::test
