// Chains as long as outside input makes them, run by a host thread of
// 1 MB of stack: thousands of UNION branches, of JOINs, of statements in a
// block. Each is built, run and freed in a loop, not by a recursion per
// item, and answers as SQLite does where SQLite takes the text (its limit
// is 500 terms of a compound SELECT); what nests instead (EXCEPT and
// INTERSECT chains, set operations of alternating kinds) is refused past
// its depth as "statement nested too deeply" (0x71000), as the parser
// refuses deep parentheses.
#include <gtest/gtest.h>

#include <string>

#include "sql/i_cursor.h"
#include "sql/sql_differential.h"
#include "support/text_chain.h"
#include "support/thread_stack.h"
#include "zshared/errors/exception.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

// A host thread's stack: what the text must fit in.
constexpr std::size_t kHostStack = std::size_t{1} << 20;

using orx::test::Chain;

class LongChains : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        TableSpec t;
        t.name = "t";
        t.columns = {{"id", kTypeLong, 0, false, "INTEGER"}, {"v", kTypeLong, 0, false, "INTEGER"},
                     {"s", kTypeVarChar, 20, false, "TEXT"}};
        for (long long i = 1; i <= 12; ++i)
            t.rows.push_back({Cell::Int(i), i % 5 ? Cell::Int(i % 4) : Cell::Null(),
                              Cell::Text(i % 3 ? std::string(static_cast<std::size_t>(i % 3), 'a') : "")});
        Load(t);
    }

    // What the text gives on a host thread: its rows' count, or the code
    // of its error (its first argument in `message`).
    struct Answer {
        std::uint32_t error = 0;
        std::size_t rows = 0;
        std::string message;
    };
    Answer OnHostStack(std::string const& text) {
        Answer a;
        orx::test::RunOnStackOf(kHostStack, [&] {
            try {
                smart_ptr<I_Cursor> cursor = db->SqlSelect(String::fromUtf8(text));
                for (bool on = cursor && cursor->FirstRecord(); on; on = cursor->NextRecord()) ++a.rows;
            } catch (xException const& e) {
                a.error = e.get_ErrorCode();
                a.message = e.get_Arg(0) ? String(e.get_Arg(0)).toUtf8() : std::string();
            }
        });
        return a;
    }

    // A chain of n branches, each made by `branch` (told whether it comes
    // first): mostly UNIONs, which make one node, and a few EXCEPTs, which
    // nest, `depth` at most.
    template <class Branch>
    static std::string RandomChain(SeededPicks& pick, int n, int depth, Branch branch) {
        char const* const ops[] = {" UNION ", " UNION ALL ", " EXCEPT "};
        int nesting = 0;
        std::string text;
        for (int i = 0; i < n; ++i) {
            if (i) {
                int const op = nesting < depth && pick.Chance(10) ? 2 : pick.Pick(2);
                if (op == 2) ++nesting;
                text += ops[op];
            }
            text += branch(i == 0);
        }
        return text;
    }
};

TEST_F(LongChains, ThousandsOfBranchesAndJoinsRunOnAHostStack) {
#ifdef ZK_SANITIZED
    int const n = 1000;
#else
    int const n = 4000;
#endif
    auto number = [](int i) { return "SELECT " + std::to_string(i); };
    struct Case {
        char const* shape;
        std::string text;
        std::size_t rows;
    } const cases[] = {
        {"UNION ALL of numbers", Chain(n, " UNION ALL ", number), static_cast<std::size_t>(n)},
        {"UNION of repeated numbers", Chain(n, " UNION ", [](int i) { return "SELECT " + std::to_string(i % 97); }), 97},
        {"UNION ALL of texts of growing widths",
         Chain(n, " UNION ALL ", [](int i) { return "SELECT '" + std::string(static_cast<std::size_t>(i % 7), 'x') + "'"; }),
         static_cast<std::size_t>(n)},
        {"UNION ALL over the table", Chain(n, " UNION ALL ", [](int i) {
             return "SELECT t.id FROM t WHERE t.id = " + std::to_string(i % 20);
         }),
         [&] {
             std::size_t rows = 0;  // ids 1 to 12 are there
             for (int i = 0; i < n; ++i) rows += i % 20 >= 1 && i % 20 <= 12;
             return rows;
         }()},
        {"JOINs of the table with itself", "SELECT COUNT(*) FROM t t0" + Chain(n - 1, "", [](int i) {
             return " JOIN t t" + std::to_string(i + 1) + " ON t0.id = t" + std::to_string(i + 1) + ".id";
         }),
         1},
        {"a UNION of JOINs", Chain(n / 40, " UNION ", [](int i) {
             return "SELECT a.id FROM t a JOIN t b ON a.id = b.id JOIN t c ON b.id = c.id WHERE a.id = " +
                    std::to_string(i % 30);
         }),
         12},
    };
    for (Case const& c : cases) {
        Answer const a = OnHostStack(c.text);
        EXPECT_EQ(a.error, 0u) << c.shape << ": " << a.message.substr(0, 200);
        EXPECT_EQ(a.rows, c.rows) << c.shape;
    }
}

TEST_F(LongChains, WhatWouldNestPastItsDepthIsRefused) {
    auto number = [](int i) { return "SELECT " + std::to_string(i); };
    struct Case {
        char const* shape;
        std::string text;
    } const cases[] = {
        {"EXCEPT chain", Chain(4000, " EXCEPT ", number)},
        {"INTERSECT ALL chain", Chain(4000, " INTERSECT ALL ", number)},
        {"UNION and EXCEPT in turn", Chain(4000, "", [](int i) {
             return (i == 0 ? "" : i % 2 ? " UNION " : " EXCEPT ") + std::string("SELECT ") + std::to_string(i);
         })},
        {"just past the depth", Chain(202, " EXCEPT ", number)},
        // Chains in parentheses in chains: the depth counts on the way down.
        {"chains nested in parentheses", [] {
             std::string s = "SELECT 1";
             for (int i = 0; i < 50; ++i)
                 s = "(" + s + " EXCEPT SELECT 2) INTERSECT ALL SELECT 5 EXCEPT SELECT 3 UNION SELECT 4 EXCEPT SELECT 6";
             return s;
         }()},
    };
    for (Case const& c : cases) {
        Answer const a = OnHostStack(c.text);
        EXPECT_EQ(a.error, 0x71000u) << c.shape;
        EXPECT_NE(a.message.find("nested too deeply"), std::string::npos) << c.shape << ": " << a.message;
    }
    // At the depth, it runs.
    EXPECT_EQ(OnHostStack(Chain(201, " EXCEPT ", number)).rows, 1u);
    // A PIVOT over a PIVOT never runs: refused as it is built, not nested.
    std::string const pivots =
        "SELECT * FROM t" + Chain(4000, "", [](int) { return std::string(" PIVOT (SUM(v) FOR s IN (a)) AS p"); });
    EXPECT_EQ(OnHostStack(pivots).error, 0xA000u);
}

// Chains of UNION, UNION ALL and EXCEPT of up to 400 branches over the
// table's columns with their NULLs and empty texts, against SQLite: a chain
// reads as it nests to the left, whatever the kinds; a UNION's rows up to
// its last UNION without ALL each once, then the rest.
TEST_F(LongChains, RandomChainsAnswerAsSqlite) {
    char const* const branches[] = {"SELECT t.v FROM t WHERE t.id > ", "SELECT t.id % 4 FROM t WHERE t.v < ",
                                    "SELECT t.v FROM t WHERE t.v IS NULL OR t.id = "};
    char const* const texts[] = {"SELECT t.s FROM t WHERE t.id > ", "SELECT t.s || 'b' FROM t WHERE t.id < "};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SeededPicks pick(seed);
        bool const overTexts = seed % 4 == 0;
        int const n = 2 + pick.Pick(seed % 3 ? 40 : 400);
        std::string const text = RandomChain(pick, n, 30, [&](bool) {
            std::string const head = overTexts ? texts[pick.Pick(2)] : branches[pick.Pick(3)];
            return head + std::to_string(pick.Pick(14));
        });
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + text.substr(0, 300));
        EXPECT_EQ(DiffersAsText(text, nullptr, Compare::kMultiset), "");
        if (seed % 10 == 0) Reopen();
    }
}

// Chains whose branches of values alone (no FROM), which run in one
// environment they share, stand among branches over the table, hold a
// subquery over the table, or read the row of an enclosing query that runs
// the chain again for each of its rows, against SQLite; each text runs
// twice through one preparation.
TEST_F(LongChains, RandomChainsOfValueBranchesAnswerAsSqlite) {
    auto branch = [](SeededPicks& pick, bool first, bool outer) {
        std::string const k = std::to_string(pick.Pick(14));
        switch (pick.Pick(outer ? 7 : 5)) {
            case 0: return "SELECT " + k;
            case 1: return "SELECT " + k + " * 2 - 1";
            case 2: return first ? "SELECT " + k : std::string("SELECT NULL");
            case 3: return "SELECT (SELECT MAX(t.id) FROM t WHERE t.v = " + std::to_string(pick.Pick(4)) + ")";
            case 4: return "SELECT t.v FROM t WHERE t.id > " + k;
            case 5: return "SELECT o.id + " + k;
            default: return std::string("SELECT o.v");
        }
    };
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SeededPicks pick(seed);
        bool const outer = seed % 2 == 0;
        int const n = 2 + pick.Pick(seed % 3 ? 12 : 120);
        std::string const chain = RandomChain(pick, n, 20, [&](bool first) { return branch(pick, first, outer); });
        std::string const text = outer ? "SELECT o.id FROM t o WHERE o.v IN (" + chain + ")" : chain;
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + text.substr(0, 300));
        EXPECT_EQ(DiffersAsText(text, nullptr, Compare::kMultiset), "");
        if (seed % 10 == 0) Reopen();
    }
}

// INTERSECT binds tighter than UNION and EXCEPT here, as the standard has
// it; SQLite reads every compound operator from left to right, so its text
// groups the INTERSECT in a subquery.
TEST_F(LongChains, IntersectInAChainBindsTighter) {
    std::vector<TextCase> const cases = {
        {"SELECT t.v FROM t UNION SELECT t.id FROM t WHERE t.id > 8 INTERSECT SELECT t.id FROM t WHERE t.id < 11",
         "SELECT t.v FROM t UNION SELECT * FROM (SELECT t.id FROM t WHERE t.id > 8 INTERSECT "
         "SELECT t.id FROM t WHERE t.id < 11)"},
        {"SELECT t.id FROM t EXCEPT SELECT t.v FROM t INTERSECT SELECT t.id FROM t WHERE t.id < 3 UNION ALL SELECT 1",
         "SELECT t.id FROM t EXCEPT SELECT * FROM (SELECT t.v FROM t INTERSECT SELECT t.id FROM t WHERE t.id < 3) "
         "UNION ALL SELECT 1"},
        {"SELECT t.s FROM t INTERSECT SELECT t.s FROM t WHERE t.id > 5 INTERSECT SELECT '' UNION SELECT 'q'", nullptr},
    };
    ExpectTextsAnswerAsSqlite(cases);
}

// A row's fields are counted in 16 bits: a select list of 65,535 items hung
// as its row was read (the walk over its fields wrapped round) and a longer
// one lost its fields to the wrapped count. Past the most a record holds it
// is refused.
TEST_F(LongChains, ASelectListPastTheFieldLimitIsRefused) {
    auto list = [](int n, char const* from) {
        return "SELECT " + Chain(n, ",", [](int i) { return std::to_string(i % 10); }) + from;
    };
    struct Case {
        int items;
        char const* from;
        std::uint32_t error;
    } const cases[] = {
        {60000, "", 0},
        {65535, "", 0x54011},
        {65536, "", 0x54011},
        {70000, "", 0x54011},
        {60000, " FROM t WHERE t.id = 1", 0},
        {65535, " FROM t WHERE t.id = 1", 0x54011},
    };
    for (Case const& c : cases) {
        Answer const a = OnHostStack(list(c.items, c.from));
        EXPECT_EQ(a.error, c.error) << c.items << c.from << ": " << a.message;
        if (!c.error) {
            EXPECT_EQ(a.rows, 1u) << c.items << c.from;
        }
    }
}

TEST_F(LongChains, BlocksAndScriptsOfThousandsOfStatementsRun) {
#ifdef ZK_SANITIZED
    int const n = 2000;
#else
    int const n = 20000;
#endif
    std::string const block =
        "BEGIN " + Chain(n, " ", [](int i) { return "SET @x = " + std::to_string(i) + ";"; }) + " END";
    std::string const script = Chain(n, " ", [](int i) { return "SET @y = " + std::to_string(i) + ";"; });
    for (std::string const& text : {block, script}) {
        std::uint32_t error = 1;
        orx::test::RunOnStackOf(kHostStack, [&] {
            try {
                db->SqlExecute(String::fromUtf8(text));
                error = 0;
            } catch (xException const& e) {
                error = e.get_ErrorCode();
            }
        });
        EXPECT_EQ(error, 0u) << text.substr(0, 40);
    }
    Rows const last = RunOursText("SELECT @x, @y");
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(Show(last[0]), Show(Row{Cell::Int(n - 1), Cell::Int(n - 1)}));
}

}  // namespace
}  // namespace orx::zsql::test
