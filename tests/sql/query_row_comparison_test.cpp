// Row comparisons against SQLite: (x, y) op (row) and op (SELECT one row)
// for =, <>, <, <=, >, >=, IS [NOT] DISTINCT FROM, with NULLs in every
// position of either row; in WHERE (also under NOT, where unknown and false
// part), in the select list, correlated, over a join, the subquery on
// either side; then seeded random rows of one to three values over random
// tables; then the refused forms.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sql/sql_differential.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

char const* const kOps[] = {"=", "<>", "<", "<=", ">", ">=", "IS DISTINCT FROM", "IS NOT DISTINCT FROM"};

class QueryRowComparison : public SqlDifferential {
protected:
    // r(id, x, y, d, s): every pair of x and y from {1, 2, NULL}, a real
    // and a text beside them; q(id, x, y) one row for each id of r, with
    // NULLs, and a second row for id 1 (id2 tells them apart).
    void LoadRows() {
        auto I = [](long long v) { return Cell::Int(v); };
        auto N = Cell::Null();
        TableSpec r;
        r.name = "r";
        r.columns = {{"id", kTypeLong, 0, true, "INTEGER"},
                     {"x", kTypeLong, 0, false, "INTEGER"},
                     {"y", kTypeLong, 0, true, "INTEGER"},
                     {"d", kTypeDouble, 0, false, "REAL"},
                     {"s", kTypeVarChar, 8, false, "TEXT"}};
        r.columns[0].unique = true;
        Cell const values[] = {I(1), I(2), N};
        int id = 0;
        for (Cell const& x : values)
            for (Cell const& y : values) {
                ++id;
                r.rows.push_back({I(id), x, y, id % 3 == 0 ? N : Cell::Real(id * 0.5),
                                  id % 4 == 0 ? N : Cell::Text(id % 2 ? "a" : "b")});
            }
        TableSpec q;
        q.name = "q";
        q.columns = {{"id", kTypeLong, 0, true, "INTEGER"},
                     {"id2", kTypeLong, 0, false, "INTEGER"},
                     {"x", kTypeLong, 0, false, "INTEGER"},
                     {"y", kTypeLong, 0, false, "INTEGER"}};
        q.rows = {{I(1), I(1), I(1), I(2)}, {I(1), I(2), I(2), I(2)}, {I(2), I(1), I(2), N},
                  {I(3), I(1), N, I(1)},    {I(4), I(1), I(1), I(1)}, {I(5), I(1), N, N},
                  {I(6), I(1), I(2), I(1)}, {I(7), I(1), I(1), N},    {I(8), I(1), I(3), I(0)},
                  {I(9), I(1), I(2), I(2)}};
        Load(r);
        Load(q);
    }

    void SetUp() override {
        SqlDifferential::SetUp();
        LoadRows();
    }

    static std::vector<TextCase> Cases(std::vector<std::string> const& texts) {
        std::vector<TextCase> cases;
        for (auto const& t : texts) cases.push_back({t.c_str(), nullptr});
        return cases;
    }
};

TEST_F(QueryRowComparison, AnswersAsSqlite) {
    std::vector<std::string> texts;
    char const* const rights[] = {"(1, 2)",  "(2, NULL)", "(NULL, 1)", "(NULL, NULL)", "(r.y, r.x)",
                                  "(1, r.x)", "(SELECT q.x, q.y FROM q WHERE q.id = 3)",
                                  "(SELECT q.x, q.y FROM q WHERE q.id = r.id AND q.id2 = 1)"};
    for (char const* op : kOps)
        for (char const* right : rights) {
            std::string const test = std::string("(r.x, r.y) ") + op + " " + right;
            texts.push_back("SELECT r.id FROM r WHERE " + test);
            texts.push_back("SELECT r.id FROM r WHERE NOT (" + test + ")");
            // (A bare IS ... after the first item of a select list is not read as a condition.)
            texts.push_back("SELECT r.id, " + (op[0] == 'I' ? "(" + test + ")" : test) + " FROM r");
        }
    std::vector<std::string> const more = {
        // Three values, mixed types (an integer against a real, texts), a value computed.
        "SELECT r.id FROM r WHERE (r.x, r.y, r.id) < (2, 1, 9)",
        "SELECT r.id FROM r WHERE (r.x, r.y, r.id) >= (1, 2, 3)",
        "SELECT r.id FROM r WHERE (r.x, r.d) < (2, 2.5)",
        "SELECT r.id FROM r WHERE (r.d, r.x) = (r.id * 0.5, 2)",
        "SELECT r.id FROM r WHERE (r.s, r.x) = ('a', 1)",
        "SELECT r.id FROM r WHERE (r.s, r.y) > ('a', 1)",
        "SELECT r.id FROM r WHERE (r.x + 1, r.y) <= (3, r.x)",
        "SELECT r.id FROM r WHERE (r.x, r.y, r.s) IS NOT DISTINCT FROM (1, NULL, 'a')",
        "SELECT (r.x, r.y, r.s) IS DISTINCT FROM (1, NULL, 'a'), r.id FROM r",
        "SELECT r.id, (r.y IS DISTINCT FROM 2) FROM r",
        // The query on the left; ROW written out; in a larger condition.
        "SELECT r.id FROM r WHERE (SELECT q.x, q.y FROM q WHERE q.id = 6) < (r.x, r.y)",
        "SELECT r.id FROM r WHERE (SELECT q.x, q.y FROM q WHERE q.id = r.id AND q.id2 = 1) >= (r.y, r.x)",
        "SELECT r.id FROM r WHERE r.id > 2 AND (r.x, r.y) <> (2, 1)",
        // Over a join, the row taking a value of each table.
        "SELECT r.id, q.id2 FROM r JOIN q ON q.id = r.id WHERE (r.x, q.y) < (q.x, r.y)",
        "SELECT r.id, q.id2 FROM r JOIN q ON q.id = r.id WHERE (r.x, r.y) IS DISTINCT FROM (q.x, q.y)",
        "SELECT r.id, q.id2, (q.x, q.y) = (r.x, r.y) FROM r LEFT JOIN q ON q.id = r.id AND q.id2 = 2",
        // One value each: distinctness is a row comparison too.
        "SELECT r.id FROM r WHERE r.x IS DISTINCT FROM r.y",
        "SELECT r.id FROM r WHERE r.x IS NOT DISTINCT FROM NULL",
        "SELECT r.id FROM r WHERE r.x IS DISTINCT FROM (SELECT q.y FROM q WHERE q.id = r.id AND q.id2 = 1)",
    };
    texts.insert(texts.end(), more.begin(), more.end());
    std::vector<TextCase> cases = Cases(texts);
    cases.push_back({"SELECT r.id FROM r WHERE ROW(r.x, r.y) = ROW(2, 2) OR (r.x, r.y) = (1, 1)",
                     "SELECT r.id FROM r WHERE (r.x, r.y) = (2, 2) OR (r.x, r.y) = (1, 1)"});
    ExpectTextsAnswerAsSqlite(cases);
}

// A row IS NULL when every value is NULL and IS NOT NULL when none is (the
// standard's rule; SQLite takes no row there, so its side spells it out);
// a row BETWEEN two rows lies between them in the order of row comparisons.
TEST_F(QueryRowComparison, RowsInIsNullAndBetweenAnswerAsTheirMeaning) {
    std::vector<TextCase> const cases = {
        {"SELECT r.id FROM r WHERE (r.x, r.y) IS NULL", "SELECT r.id FROM r WHERE r.x IS NULL AND r.y IS NULL"},
        {"SELECT r.id FROM r WHERE (r.x, r.y) IS NOT NULL",
         "SELECT r.id FROM r WHERE r.x IS NOT NULL AND r.y IS NOT NULL"},
        {"SELECT r.id FROM r WHERE NOT ((r.x, r.y) IS NULL)",
         "SELECT r.id FROM r WHERE NOT (r.x IS NULL AND r.y IS NULL)"},
        {"SELECT r.id FROM r WHERE (r.x, r.y, r.s) IS NOT NULL OR r.id = 9",
         "SELECT r.id FROM r WHERE (r.x IS NOT NULL AND r.y IS NOT NULL AND r.s IS NOT NULL) OR r.id = 9"},
        {"SELECT r.id, ((r.x, r.d) IS NULL) FROM r", "SELECT r.id, (r.x IS NULL AND r.d IS NULL) FROM r"},
        {"SELECT r.id FROM r WHERE (r.x, r.y) BETWEEN (1, 2) AND (2, 1)",
         "SELECT r.id FROM r WHERE (r.x, r.y) >= (1, 2) AND (r.x, r.y) <= (2, 1)"},
        {"SELECT r.id FROM r WHERE (r.x, r.y) NOT BETWEEN (1, 2) AND (2, 1)",
         "SELECT r.id FROM r WHERE NOT ((r.x, r.y) >= (1, 2) AND (r.x, r.y) <= (2, 1))"},
        {"SELECT r.id FROM r WHERE (r.x, r.y) BETWEEN (1, NULL) AND (2, 2)",
         "SELECT r.id FROM r WHERE (r.x, r.y) >= (1, NULL) AND (r.x, r.y) <= (2, 2)"},
        {"SELECT r.id FROM r WHERE (r.x + 1, r.y) BETWEEN (r.y, 1) AND (3, r.x)",
         "SELECT r.id FROM r WHERE (r.x + 1, r.y) >= (r.y, 1) AND (r.x + 1, r.y) <= (3, r.x)"},
        {"SELECT r.id, ((r.x, r.y, r.s) BETWEEN (1, 1, 'a') AND (2, 1, 'z')) FROM r",
         "SELECT r.id, ((r.x, r.y, r.s) >= (1, 1, 'a') AND (r.x, r.y, r.s) <= (2, 1, 'z')) FROM r"},
        {"SELECT r.id, q.id2 FROM r JOIN q ON q.id = r.id WHERE (r.x, q.y) BETWEEN (q.x, 1) AND (2, r.y)",
         "SELECT r.id, q.id2 FROM r JOIN q ON q.id = r.id WHERE (r.x, q.y) >= (q.x, 1) AND (r.x, q.y) <= (2, r.y)"},
    };
    ExpectTextsAnswerAsSqlite(cases);
    for (char const* refused : {"SELECT r.id FROM r WHERE (r.x, r.y) BETWEEN (1) AND (2, 3)",
                                "SELECT r.id FROM r WHERE (r.x, r.y) BETWEEN (1, 2, 3) AND (1, 2, 3)",
                                "SELECT r.id FROM r WHERE r.x BETWEEN (1, 2) AND (2, 3)"})
        EXPECT_EQ(TextFails(refused), 0x21503u) << refused;
}

// A row IN a list of rows is true when it equals one of them, false when
// it differs from each, else unknown (a NULL where no row differs), and NOT
// IN is its negation: the OR of the row equalities. SQLite takes the list
// of rows as VALUES only, so its side writes it so.
TEST_F(QueryRowComparison, RowsInAListOfRowsAnswerAsSqlite) {
    struct Form {
        char const* ours;
        char const* sqlite;
    };
    Form const lists[] = {
        {"((1, 2), (2, 1))", "(VALUES (1, 2), (2, 1))"},
        {"((1, NULL), (2, 2))", "(VALUES (1, NULL), (2, 2))"},
        {"((NULL, 1), (NULL, NULL))", "(VALUES (NULL, 1), (NULL, NULL))"},
        {"((2, 1))", "(VALUES (2, 1))"},
        {"(ROW(1, 1), ROW(r.y, r.x))", "(SELECT 1, 1 UNION ALL SELECT r.y, r.x)"},
        {"((r.x + 1, 2), (1, r.id - 1))", "(SELECT r.x + 1, 2 UNION ALL SELECT 1, r.id - 1)"},
    };
    std::vector<std::string> ours, theirs;
    for (Form const& list : lists)
        for (char const* neg : {"", "NOT "})
            for (char const* shape : {"SELECT r.id FROM r WHERE (r.x, r.y) %sIN %s",
                                      "SELECT r.id FROM r WHERE NOT ((r.x, r.y) %sIN %s)",
                                      "SELECT r.id, ((r.x, r.y) %sIN %s) FROM r"}) {
                char buffer[256];
                std::snprintf(buffer, sizeof buffer, shape, neg, list.ours);
                ours.push_back(buffer);
                std::snprintf(buffer, sizeof buffer, shape, neg, list.sqlite);
                theirs.push_back(buffer);
            }
    std::vector<TextCase> cases;
    for (std::size_t i = 0; i < ours.size(); ++i) cases.push_back({ours[i].c_str(), theirs[i].c_str()});
    cases.push_back({"SELECT r.id FROM r WHERE (r.x, r.y, r.s) IN ((1, 1, 'a'), (2, 2, 'b'), (2, NULL, 'a'))",
                     "SELECT r.id FROM r WHERE (r.x, r.y, r.s) IN (VALUES (1, 1, 'a'), (2, 2, 'b'), (2, NULL, 'a'))"});
    cases.push_back({"SELECT r.id, q.id2 FROM r JOIN q ON q.id = r.id WHERE (r.x, q.y) NOT IN ((q.x, 1), (2, r.y))",
                     "SELECT r.id, q.id2 FROM r JOIN q ON q.id = r.id WHERE (r.x, q.y) NOT IN "
                     "(SELECT q.x, 1 UNION ALL SELECT 2, r.y)"});
    ExpectTextsAnswerAsSqlite(cases);
    for (char const* refused : {"SELECT r.id FROM r WHERE (r.x, r.y) IN ((1, 2), (1, 2, 3))",
                                "SELECT r.id FROM r WHERE (r.x, r.y) IN ((1), (2, 3))",
                                "SELECT r.id FROM r WHERE (r.x, r.y) IN (1, 2, 3)",
                                "SELECT r.id FROM r WHERE r.x IN ((1, 2), (2, 3))"})
        EXPECT_EQ(TextFails(refused), 0x21503u) << refused;
}

// Random rows of one to three values (columns, constants, NULL) compared by
// a random operator, over a random table with NULLs and repeated values.
TEST_F(QueryRowComparison, RandomRowsAnswerAsSqlite) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SeededPicks picks(seed);
        DropLoaded();
        TableSpec t;
        t.name = "t";
        t.columns = {{"id", kTypeLong, 0, true, "INTEGER"},
                     {"a", kTypeLong, 0, picks.Chance(50), "INTEGER"},
                     {"b", kTypeLong, 0, false, "INTEGER"},
                     {"c", kTypeDouble, 0, false, "REAL"}};
        t.columns[0].unique = true;
        int const rows = 5 + picks.Pick(30);
        auto small = [&]() { return picks.Chance(20) ? Cell::Null() : Cell::Int(picks.Pick(4) - 1); };
        for (int i = 1; i <= rows; ++i)
            t.rows.push_back({Cell::Int(i), small(), small(),
                              picks.Chance(20) ? Cell::Null() : Cell::Real((picks.Pick(7) - 2) * 0.5)});
        Load(t);
        char const* const columns[] = {"t.a", "t.b", "t.c", "t.id"};
        auto element = [&]() -> std::string {
            int const kind = picks.Pick(10);
            if (kind < 5) return columns[picks.Pick(4)];
            if (kind < 6) return "NULL";
            if (kind < 7) return std::to_string((picks.Pick(5) - 2) * 0.5);
            return std::to_string(picks.Pick(4) - 1);
        };
        std::vector<std::string> texts;
        for (int n = 0; n < 25; ++n) {
            int const degree = 1 + picks.Pick(3);
            std::string left = "(", right = "(";
            for (int k = 0; k < degree; ++k) {
                // The left row holds a column, so that no comparison is of constants alone.
                left += (k ? ", " : "") + (k == 0 ? std::string(columns[picks.Pick(4)]) : element());
                right += (k ? ", " : "") + element();
            }
            left += ")";
            right += ")";
            // A one-value comparison of plain values must not meet a bare NULL (refused as ever).
            int const op = degree == 1 ? 6 + picks.Pick(2) : picks.Pick(8);
            std::string const test = left + " " + kOps[op] + " " + right;
            texts.push_back(picks.Chance(25) ? "SELECT t.id, (" + test + ") FROM t"
                            : picks.Chance(30) ? "SELECT t.id FROM t WHERE NOT (" + test + ")"
                                               : "SELECT t.id FROM t WHERE " + test);
        }
        ExpectTextsAnswerAsSqlite(Cases(texts));
    }
}

TEST_F(QueryRowComparison, RefusedFormsGiveTheirCodes) {
    struct {
        char const* text;
        std::uint32_t code;
    } const cases[] = {
        {"SELECT r.id FROM r WHERE (r.x, r.y) = (1, 2, 3)", 0x21503},
        {"SELECT r.id FROM r WHERE (r.x, r.y) < r.x", 0x21503},
        {"SELECT r.id FROM r WHERE (r.x, r.y) IS DISTINCT FROM (1)", 0x21503},
        {"SELECT r.id FROM r WHERE (r.x, r.y) = (SELECT q.x FROM q WHERE q.id = 3)", 0x21503},
        {"SELECT r.id FROM r WHERE (r.x, r.y) = (SELECT q.x, q.y, q.id FROM q WHERE q.id = 3)", 0x21503},
        // The query gives no row, or two.
        {"SELECT r.id FROM r WHERE (r.x, r.y) = (SELECT q.x, q.y FROM q WHERE q.id = 99)", 0x21506},
        {"SELECT r.id FROM r WHERE (r.x, r.y) <= (SELECT q.x, q.y FROM q WHERE q.id = 1)", 0x21507},
        {"SELECT r.id FROM r WHERE (r.x, r.y) = (SELECT q.x, q.y FROM q WHERE q.id = r.id)", 0x21507},
        {"SELECT r.id FROM r WHERE (r.x, r.y) *= (1, 2)", 0xA000},
    };
    for (auto const& c : cases) EXPECT_EQ(TextFails(c.text), c.code) << c.text;
}

}  // namespace
}  // namespace orx::zsql::test
