// Seeded random UNIQUE and MATCH predicates against SQLite, which has
// neither: each is written for SQLite in its EXISTS and COUNT terms. Two
// tables p and q of small integers and short texts with NULLs and repeats
// (empty sometimes); a row of one to three of p's columns MATCH [UNIQUE]
// [SIMPLE | PARTIAL | FULL] the same columns of q, or UNIQUE over q's
// columns, the subquery filtered or not, correlated to p or not, under NOT
// sometimes and beside another condition. Each round makes fresh tables,
// closes and opens both databases, then runs its queries, each prepared
// once and run twice.
#include <gtest/gtest.h>

#include <random>

#include "sql/sql_differential.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

class UniqueMatchRandomDifferential : public SqlDifferential {};

struct Generator : SeededPicks {
    using SeededPicks::SeededPicks;

    TableSpec Table(std::string const& name) {
        TableSpec t;
        t.name = name;
        t.columns = {{"id", kTypeLong, 0, true, "INTEGER"},
                     {"x", kTypeLong, 0, Chance(50), "INTEGER"},
                     {"y", kTypeLong, 0, false, "INTEGER"},
                     {"s", kTypeVarChar, 4, false, "TEXT"},
                     {"k", kTypeLong, 0, false, "INTEGER"}};
        t.columns[0].unique = true;
        int const rows = Chance(10) ? 0 : 1 + Pick(10);
        static char const* const texts[] = {"a", "b", "ab", ""};
        auto small = [&](int span) { return Chance(25) ? Cell::Null() : Cell::Int(Pick(span)); };
        for (int i = 1; i <= rows; ++i)
            t.rows.push_back({Cell::Int(i), small(3), small(4), Chance(25) ? Cell::Null() : Cell::Text(texts[Pick(4)]),
                              Cell::Int(1 + Pick(6))});
        return t;
    }

    // The subquery's filter over q1, reading p or not; empty: none.
    std::string Filter() {
        switch (Pick(8)) {
            case 0: return "q1.k = p.id";
            case 1: return "q1.x = p.y";
            case 2: return "q1.k < p.k";
            case 3: return "q1.k < 4";
            case 4: return "q1.y IS NOT NULL";
            case 5: return "q1.s <> p.s OR q1.k = p.k";
            default: return "";
        }
    }
};

struct Predicate {
    std::string ours, sqlite;
};

// row MATCH [UNIQUE] kind (SELECT cols FROM q AS q1 [WHERE filter]).
Predicate MatchOf(Generator& g, std::vector<std::string> const& cols, std::string const& filter) {
    bool const unique = g.Chance(50);
    int const kind = g.Pick(4);  // 0 none written, 1 SIMPLE, 2 PARTIAL, 3 FULL
    std::string row, select, allNull, noneNull, anyNull, equal;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        std::string const l = "p." + cols[i], r = "q1." + cols[i];
        std::string const sep = i ? ", " : "";
        std::string const also = i ? " AND " : "";
        row += sep + l;
        select += sep + r;
        allNull += also + l + " IS NULL";
        noneNull += also + l + " IS NOT NULL";
        anyNull += (i ? " OR " : "") + l + " IS NULL";
        equal += also + (kind == 2 ? "(" + l + " IS NULL OR " + r + " = " + l + ")" : r + " = " + l);
    }
    if (cols.size() > 1) row = "(" + row + ")";
    static char const* const kinds[] = {"", " SIMPLE", " PARTIAL", " FULL"};
    Predicate made;
    made.ours = row + " MATCH" + (unique ? " UNIQUE" : "") + kinds[kind] + " (SELECT " + select + " FROM q AS q1" +
                (filter.empty() ? "" : " WHERE " + filter) + ")";
    std::string const where = " FROM q AS q1 WHERE " + (filter.empty() ? "" : "(" + filter + ") AND ") + equal;
    std::string const found = unique ? "(SELECT COUNT(*)" + where + ") = 1" : "EXISTS (SELECT 1" + where + ")";
    if (kind <= 1)
        made.sqlite = "(" + anyNull + " OR " + found + ")";
    else if (kind == 2)
        made.sqlite = "((" + allNull + ") OR " + found + ")";
    else
        made.sqlite = "((" + allNull + ") OR (" + noneNull + " AND " + found + "))";
    return made;
}

// UNIQUE (SELECT cols FROM q AS q1 [WHERE filter]).
Predicate UniqueOf(std::vector<std::string> const& cols, std::string const& filter) {
    std::string select, notNull;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        select += (i ? ", q1." : "q1.") + cols[i];
        notNull += " AND q1." + cols[i] + " IS NOT NULL";
    }
    Predicate made;
    made.ours = "UNIQUE (SELECT " + select + " FROM q AS q1" + (filter.empty() ? "" : " WHERE " + filter) + ")";
    made.sqlite = "NOT EXISTS (SELECT 1 FROM q AS q1 WHERE " + (filter.empty() ? "1" : "(" + filter + ")") +
                  notNull + " GROUP BY " + select + " HAVING COUNT(*) > 1)";
    return made;
}

TEST_F(UniqueMatchRandomDifferential, RandomPredicatesAnswerAsTheirSqliteForms) {
    // More rounds (tables and queries of further seeds), from another first
    // one, with ZK_DIFFERENTIAL_SEEDS and ZK_DIFFERENTIAL_FIRST_SEED.
    int const kRounds = DifferentialSeeds(10);
    int const firstRound = static_cast<int>(DifferentialFirstSeed()) - 1;
    constexpr int kQueriesPerRound = 60;
    int failures = 0;
    for (int round = firstRound; round < firstRound + kRounds; ++round) {
        DropLoaded();
        Generator tables(3000u + static_cast<unsigned>(round));
        Load(tables.Table("p"));
        Load(tables.Table("q"));
        // What the queries read was written before the files were closed.
        Reopen();
        for (int n = 0; n < kQueriesPerRound && failures < 10; ++n) {
            unsigned const seed = 70000u + static_cast<unsigned>(round * kQueriesPerRound + n);
            Generator g(seed);
            static char const* const names[] = {"x", "y", "s", "k"};
            std::vector<std::string> cols;
            int const degree = 1 + g.Pick(3);
            for (int i = 0; i < degree; ++i) cols.push_back(names[g.Pick(4)]);
            std::string const filter = g.Filter();
            Predicate p = g.Chance(70) ? MatchOf(g, cols, filter) : UniqueOf(cols, filter);
            if (g.Chance(30)) p = {"NOT (" + p.ours + ")", "NOT (" + p.sqlite + ")"};
            if (g.Chance(30)) {
                std::string const other = g.Chance(50) ? "p.k > 2" : "p.x IS NULL";
                std::string const op = g.Chance(50) ? " AND " : " OR ";
                p = {other + op + p.ours, other + op + p.sqlite};
            }
            std::string const ours = "SELECT p.id FROM p WHERE " + p.ours;
            std::string const sqlite = "SELECT p.id FROM p WHERE " + p.sqlite;
            SCOPED_TRACE(ours);
            std::string const diff = DiffersAsText(ours, sqlite.c_str(), Compare::kMultiset);
            EXPECT_EQ(diff, "") << "seed " << seed << "; SQLite: " << sqlite;
            if (!diff.empty()) ++failures;
        }
    }
}

}  // namespace
}  // namespace orx::zsql::test
