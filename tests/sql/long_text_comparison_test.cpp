// Texts longer than the short-text comparison keeps in its buffers (65,536
// units) compare whole, beside SQLite: texts that differ only in their last
// unit, at and past that length, in a TEXT column, in bound values and in
// both. A statement kept from a run with short bound texts answers a run with
// long ones as a statement made for that run does; equalities, orders, LIKE,
// IN, sorts, groups, DISTINCT and a join on the texts, before and after a
// reopen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/sql_differential.h"

namespace orx::zsql::test {
namespace {

// The lengths where the buffers end, and one far past.
constexpr int kLengths[] = {65535, 65536, 65537, 65538, 65539, 200000};

// A text of `length` units, all 'a' but the last, which is `last`.
std::string LongText(int length, char last) { return std::string(static_cast<std::size_t>(length - 1), 'a') + last; }

class LongTextComparison : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        Both("CREATE TABLE lt (id INTEGER, s TEXT)");
        Both("CREATE TABLE lu (id INTEGER, s TEXT)");
        int id = 0;
        for (int length : kLengths) {
            for (char last : {'x', 'y'}) {
                ++id;
                Both("INSERT INTO lt VALUES (" + std::to_string(id) + ", '" + LongText(length, last) + "')");
                // lu holds each y text, and an x text one unit longer.
                std::string const other = last == 'y' ? LongText(length, 'y') : LongText(length + 1, 'x');
                Both("INSERT INTO lu VALUES (" + std::to_string(id) + ", '" + other + "')");
            }
        }
        Both("INSERT INTO lt VALUES (20, 'a'), (21, 'b'), (22, NULL)");
        Both("INSERT INTO lu VALUES (20, 'b'), (21, NULL)");
    }
    void Both(std::string const& statement) {
        ASSERT_EQ(ExecOurs(statement), 0u) << statement.substr(0, 60);
        ASSERT_EQ(ExecSqlite(statement), SQLITE_OK) << statement.substr(0, 60);
    }
    // The runs of one kept statement: first with short texts, then with each
    // long text (and, for two placeholders, its twin of the other last unit).
    static std::vector<PreparedStep> ShortThenLong(int placeholders) {
        auto bind = [placeholders](std::string first, std::string second) {
            PreparedStep step;
            step.bindings.push_back(Cell::Text(std::move(first)));
            if (placeholders > 1) step.bindings.push_back(Cell::Text(std::move(second)));
            return step;
        };
        std::vector<PreparedStep> steps = {bind("a", "b")};
        for (int length : kLengths) {
            steps.push_back(bind(LongText(length, 'x'), LongText(length, 'y')));
            steps.push_back(bind(LongText(length, 'y'), LongText(length, 'y')));
            steps.push_back(bind(LongText(length, 'y'), LongText(length, 'x')));
        }
        steps.push_back(bind("b", "a"));
        return steps;
    }
};

struct PreparedCase {
    char const* text;
    int placeholders;
    Compare mode;
    // SQLite's text where it differs: its LIKE refuses a pattern past 50,000
    // bytes, so a pattern without wildcards (every text here is lower case)
    // stands for the equality SQLite is given.
    char const* sqlite = nullptr;
};

TEST_F(LongTextComparison, AKeptStatementComparesALaterLongTextWhole) {
    static PreparedCase const cases[] = {
        {"SELECT id FROM lt WHERE s = ?", 1, Compare::kMultiset},
        {"SELECT id FROM lt WHERE ? = s", 1, Compare::kMultiset},
        {"SELECT id FROM lt WHERE s < ?", 1, Compare::kMultiset},
        {"SELECT id FROM lt WHERE s >= ?", 1, Compare::kMultiset},
        {"SELECT id FROM lt WHERE s <> ?", 1, Compare::kMultiset},
        {"SELECT id FROM lt WHERE s LIKE ?", 1, Compare::kMultiset, "SELECT id FROM lt WHERE s = ?"},
        {"SELECT id FROM lt WHERE s IN (?, 'b')", 1, Compare::kMultiset},
        {"SELECT id FROM lt WHERE s NOT IN (?, 'b')", 1, Compare::kMultiset},
        {"SELECT id FROM lt WHERE s = ? OR s = ?", 2, Compare::kMultiset},
        {"SELECT id FROM lt WHERE s IN (?, ?)", 2, Compare::kMultiset},
        {"SELECT id FROM lt WHERE s BETWEEN ? AND ?", 2, Compare::kMultiset},
        // Both operands bound: each as long as its text of the run.
        {"SELECT id FROM lt WHERE id < 3 AND ? = ?", 2, Compare::kMultiset},
        {"SELECT id FROM lt WHERE id < 3 AND ? < ?", 2, Compare::kMultiset},
        {"SELECT id FROM lt WHERE id < 3 AND ? <> ?", 2, Compare::kMultiset},
        {"SELECT id FROM lt WHERE id < 3 AND ? >= ?", 2, Compare::kMultiset},
        {"SELECT id FROM lt WHERE id < 3 AND ? LIKE ?", 2, Compare::kMultiset,
         "SELECT id FROM lt WHERE id < 3 AND ? = ?"},
        {"SELECT id FROM lt WHERE id < 3 AND ? IN (?, 'b')", 2, Compare::kMultiset},
        {"SELECT id, CASE WHEN ? = ? THEN 1 ELSE 0 END FROM lt WHERE id < 3", 2, Compare::kMultiset},
        {"SELECT id FROM lt WHERE id < 3 AND ? || '' = ? || ''", 2, Compare::kMultiset},
        {"SELECT id FROM lt WHERE id < 3 AND LOWER(?) = LOWER(?)", 2, Compare::kMultiset},
        {"SELECT id FROM lt WHERE s = ? || ''", 1, Compare::kMultiset},
        // Sorts, groups and a join over the rows the bound text keeps.
        {"SELECT id FROM lt WHERE s >= ? ORDER BY s DESC, id", 1, Compare::kOrdered},
        {"SELECT COUNT(*), MIN(id) FROM lt WHERE s <> ? GROUP BY s", 1, Compare::kMultiset},
        {"SELECT COUNT(*) FROM (SELECT DISTINCT s FROM lt WHERE s <> ?) AS d", 1, Compare::kMultiset},
        {"SELECT lt.id, lu.id FROM lt JOIN lu ON lt.s = lu.s WHERE lt.s <> ?", 1, Compare::kMultiset},
        {"SELECT lt.id, lu.id FROM lt JOIN lu ON lt.s = lu.s AND lu.s <= ?", 1, Compare::kMultiset},
    };
    for (bool reopened : {false, true}) {
        for (PreparedCase const& c : cases)
            EXPECT_EQ(DiffersAsPreparedRuns(c.text, ShortThenLong(c.placeholders), c.mode, c.sqlite), "")
                << c.text << (reopened ? " (reopened)" : "");
        Reopen();
    }
}

// The stored texts among themselves: each order, group and join of them as
// SQLite has them, the long texts told apart by their last unit.
TEST_F(LongTextComparison, StoredLongTextsCompareWhole) {
    std::vector<TextCase> const cases = {
        {"SELECT id FROM lt ORDER BY s, id", nullptr, Compare::kOrdered},
        {"SELECT id FROM lt ORDER BY s DESC, id", nullptr, Compare::kOrdered},
        {"SELECT COUNT(*), MIN(id), MAX(id) FROM lt GROUP BY s", nullptr, Compare::kMultiset},
        {"SELECT COUNT(*) FROM (SELECT DISTINCT s FROM lt) AS d", nullptr, Compare::kMultiset},
        {"SELECT COUNT(*) FROM (SELECT s FROM lt UNION SELECT s FROM lu) AS d", nullptr, Compare::kMultiset},
        {"SELECT lt.id, lu.id FROM lt JOIN lu ON lt.s = lu.s", nullptr, Compare::kMultiset},
        {"SELECT lt.id, lu.id FROM lt LEFT JOIN lu ON lt.s = lu.s", nullptr, Compare::kMultiset},
        {"SELECT lt.id, lu.id FROM lt JOIN lu ON lt.s < lu.s", nullptr, Compare::kMultiset},
        {"SELECT lt.id, lu.id FROM lt, lu WHERE lt.s = lu.s", nullptr, Compare::kMultiset},
        {"SELECT a.id, b.id FROM lt AS a JOIN lt AS b ON a.s = b.s || ''", nullptr, Compare::kMultiset},
        {"SELECT id FROM lt WHERE s IN (SELECT s FROM lu)", nullptr, Compare::kMultiset},
        {"SELECT id FROM lt WHERE s NOT IN (SELECT s FROM lu WHERE s IS NOT NULL)", nullptr, Compare::kMultiset},
        {"SELECT MAX(s) = (SELECT MAX(s) FROM lu), MIN(LENGTH(s)) FROM lt", nullptr, Compare::kMultiset},
        {"SELECT id FROM lt WHERE s = (SELECT MAX(s) FROM lu)", nullptr, Compare::kMultiset},
    };
    ExpectTextsAnswerAsSqlite(cases);
}

}  // namespace
}  // namespace orx::zsql::test
