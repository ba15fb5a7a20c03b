// Calculated text columns of a query: short texts are written straight
// into the column's value, longer ones made whole; case mapping works in
// place on ASCII texts and maps any other text whole. Every length around
// the places where the road changes (the inline room of a function's
// argument, the room a column's value is written into) through VarChar,
// String and Text columns, ASCII and not, against SQLite.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/sql_differential.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

using CalculatedTextColumns = SqlDifferential;

std::string Letters(std::size_t n, unsigned seed) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>((i * 7 + seed) % 3 ? 'a' + (i + seed) % 26 : 'A' + (i * 3 + seed) % 26);
    return s;
}

TEST_F(CalculatedTextColumns, AnswerWholeAtEveryLength) {
    TableSpec w;
    w.name = "w";
    w.columns = {{"id", kTypeLong, 0, true, "INTEGER"},
                 {"v", kTypeVarChar, 1100, false, "TEXT"},
                 {"f", kTypeString, 20, false, "TEXT"},
                 {"t", kTypeText, 0, false, "TEXT"}};
    int id = 0;
    for (std::size_t n : {0u, 1u, 19u, 20u, 254u, 255u, 256u, 257u, 510u, 511u, 512u, 513u, 1023u, 1024u, 1025u, 1099u}) {
        for (unsigned kind = 0; kind < 3; ++kind) {
            std::string s = Letters(n, kind + static_cast<unsigned>(n));
            // Not ASCII at the start, at the end, and a sharp s that UPPER
            // makes two letters.
            if (kind == 1 && n > 0) s = "\u00e9" + s.substr(1);
            if (kind == 2 && n > 1) s = s.substr(0, n - 1) + "\u00df";
            w.rows.push_back({Cell::Int(++id), Cell::Text(s), Cell::Text(s.substr(0, std::min<std::size_t>(s.size(), 18))),
                              Cell::Text(s)});
        }
    }
    w.rows.push_back({Cell::Int(++id), Cell::Null(), Cell::Null(), Cell::Null()});
    Load(w);
    // SQLite's UPPER and LOWER map ASCII only: the rows starting with a
    // non-ASCII letter are compared by length, those ending with a sharp
    // s (two letters in upper case here) through the joins alone.
    ExpectTextsAnswerAsSqlite({
        {"SELECT id, v || 'x', t || 'y', f || 'z' FROM w", nullptr},
        {"SELECT id, 'p' || v || t FROM w", nullptr},
        {"SELECT id, UPPER(v) || 'x', LOWER(t), UPPER(f) FROM w WHERE id % 3 = 1", nullptr},
        {"SELECT id, LENGTH(UPPER(t) || 'x'), LENGTH(UPPER(v)) FROM w WHERE id % 3 <> 0", nullptr},
        {"SELECT id, UPPER(t) || LOWER(v) FROM w WHERE id % 3 = 1", nullptr},
        {"SELECT id, SUBSTR(t, 2, 600) || 'q' FROM w", nullptr},
        {"SELECT id, UPPER(SUBSTR(v, 1, 300)) FROM w WHERE id % 3 = 1", nullptr},
    });
}

// A text is evaluated once per record at every length, whatever road it
// takes: a sequence read in it gives one number to each record.
TEST_F(CalculatedTextColumns, EvaluateTheirExpressionOncePerRecord) {
    ASSERT_EQ(ExecOurs("CREATE TABLE q (id INTEGER)"), 0u);
    ASSERT_EQ(ExecOurs("INSERT INTO q VALUES (1), (2), (3), (4)"), 0u);
    int sequence = 0;
    for (int n : {0, 20, 500, 508, 509, 510, 511, 512, 600}) {
        for (char const* form : {"%s", "UPPER(%s)", "LOWER(%s)", "UPPER(%s) || 'x'"}) {
            std::string const name = "s" + std::to_string(++sequence);
            ASSERT_EQ(ExecOurs("CREATE SEQUENCE " + name), 0u);
            std::string const text = "SPACE(" + std::to_string(n) + ") || nextval('" + name + "')";
            std::string expr = form;
            expr.replace(expr.find("%s"), 2, text);
            std::string const query = "SELECT " + expr + " FROM q";
            SCOPED_TRACE(query);
            std::vector<long long> numbers;
            for (Row const& row : RunOursListing(query)) {
                ASSERT_EQ(row.size(), 1u);
                std::string const& t = row[0].text;
                ASSERT_GE(t.size(), static_cast<std::size_t>(n));
                numbers.push_back(std::stoll(t.substr(static_cast<std::size_t>(n))));
            }
            ASSERT_EQ(numbers.size(), 4u);
            for (std::size_t i = 1; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], numbers[0] + static_cast<long long>(i));
            EXPECT_EQ(RunOursListing("SELECT nextval('" + name + "')").at(0).at(0).i, numbers.back() + 1);
        }
    }
}

// A string function's argument whose length is known only by evaluating it
// (a count from a sequence) is read once: its length is never asked first.
TEST_F(CalculatedTextColumns, ReadAnArgumentOfUnknownLengthOnce) {
    ASSERT_EQ(ExecOurs("CREATE TABLE r (id INTEGER)"), 0u);
    ASSERT_EQ(ExecOurs("INSERT INTO r VALUES (1), (2), (3), (4)"), 0u);
    // Each text is as long as the number drawn, and `added` units more.
    struct Case {
        char const* form;
        long long added;
    } const cases[] = {
        {"UPPER(REPEAT('a', nextval('%s')))", 0},
        {"LOWER(SPACE(nextval('%s')))", 0},
        {"INITCAP(REPEAT('b', nextval('%s')))", 0},
        {"SUBSTR(REPEAT('c', nextval('%s')), 1, 100)", 0},
        {"UPPER(REPEAT('d', nextval('%s'))) || 'x'", 1},
    };
    int sequence = 0;
    for (Case const& c : cases) {
        std::string const name = "r" + std::to_string(++sequence);
        ASSERT_EQ(ExecOurs("CREATE SEQUENCE " + name), 0u);
        std::string expr = c.form;
        expr.replace(expr.find("%s"), 2, name);
        std::string const query = "SELECT " + expr + " FROM r ORDER BY id";
        SCOPED_TRACE(query);
        std::vector<long long> numbers;
        for (Row const& row : RunOursListing(query))
            numbers.push_back(static_cast<long long>(row.at(0).text.size()) - c.added);
        ASSERT_EQ(numbers.size(), 4u);
        for (std::size_t i = 1; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], numbers[0] + static_cast<long long>(i));
        EXPECT_EQ(RunOursListing("SELECT nextval('" + name + "')").at(0).at(0).i, numbers.back() + 1);
    }
}

// VarChar nodes whose bound is at and just past each room: the room of a
// calculated column (511 units), the room UPPER reads its argument into and
// the inline room of a function's argument (255 units), UPPER's bound being
// three times its argument's. Each text ends in a sequence's number, read
// once per record on whichever side of a room the bound falls.
TEST_F(CalculatedTextColumns, EvaluateVarCharNodesOncePerRecordAroundTheRoom) {
    std::vector<int> const lengths = {1, 149, 150, 151, 235, 236, 490, 491, 492, 600};
    std::string create = "CREATE TABLE w (id INTEGER";
    std::string values = "INSERT INTO w VALUES ";
    for (int n : lengths) create += ", c" + std::to_string(n) + " VARCHAR(" + std::to_string(n) + ")";
    for (int row = 1; row <= 4; ++row) {
        values += (row > 1 ? ", (" : "(") + std::to_string(row);
        for (int n : lengths) values += ", '" + Letters(static_cast<std::size_t>(n), static_cast<unsigned>(row)) + "'";
        values += ")";
    }
    ASSERT_EQ(ExecOurs(create + ")"), 0u);
    ASSERT_EQ(ExecOurs(values), 0u);
    int sequence = 0;
    for (int n : lengths) {
        for (char const* form : {"%s", "UPPER(%s)", "LOWER(%s)", "UPPER(%s) || 'x'", "UPPER(SUBSTR(%s, 1, 2000))"}) {
            std::string const name = "v" + std::to_string(++sequence);
            ASSERT_EQ(ExecOurs("CREATE SEQUENCE " + name), 0u);
            // The number through CAST to an integer, whose text is bounded.
            std::string const text =
                "c" + std::to_string(n) + " || CAST(nextval('" + name + "') || '' AS INTEGER)";
            std::string expr = form;
            expr.replace(expr.find("%s"), 2, text);
            std::string const query = "SELECT " + expr + " FROM w ORDER BY id";
            SCOPED_TRACE(query);
            std::vector<long long> numbers;
            for (Row const& row : RunOursListing(query)) {
                ASSERT_EQ(row.size(), 1u);
                std::string const& t = row[0].text;
                ASSERT_GT(t.size(), static_cast<std::size_t>(n));
                numbers.push_back(std::stoll(t.substr(static_cast<std::size_t>(n))));
            }
            ASSERT_EQ(numbers.size(), 4u);
            for (std::size_t i = 1; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], numbers[0] + static_cast<long long>(i));
            EXPECT_EQ(RunOursListing("SELECT nextval('" + name + "')").at(0).at(0).i, numbers.back() + 1);
        }
    }
}

// Case mappings that lengthen a text are whole wherever their result is
// written: LOWER makes two units of a dotted capital I, UPPER three of the
// ligature ffi, so a bound taken from the argument's length alone would cut
// them at a room.
TEST_F(CalculatedTextColumns, KeepWholeTheTextsThatCaseMappingLengthens) {
    ASSERT_EQ(ExecOurs("CREATE TABLE g (id INTEGER, d VARCHAR(300), f VARCHAR(100))"), 0u);
    std::string dotted, ligatures;
    for (int i = 0; i < 300; ++i) dotted += "\u0130";
    for (int i = 0; i < 100; ++i) ligatures += "\ufb03";
    ASSERT_EQ(ExecOurs("INSERT INTO g VALUES (1, '" + dotted + "', '" + ligatures + "')"), 0u);
    struct Case {
        char const* query;
        long long length;
    } const cases[] = {
        {"SELECT LENGTH(LOWER(d)) FROM g", 600},
        {"SELECT LENGTH(LOWER(d) || 'x') FROM g", 601},
        {"SELECT LENGTH(UPPER(f)) FROM g", 300},
        {"SELECT LENGTH(LOWER(UPPER(f))) FROM g", 300},
        {"SELECT LENGTH(SUBSTR(UPPER(f), 1, 1000)) FROM g", 300},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(RunOursListing(c.query).at(0).at(0).i, c.length);
    }
    // The texts themselves, not only their lengths, as columns.
    Rows const rows = RunOursListing("SELECT LOWER(d), UPPER(f) FROM g");
    ASSERT_EQ(rows.size(), 1u);
    std::string lowered, uppered;
    for (int i = 0; i < 300; ++i) lowered += "i\u0307";
    for (int i = 0; i < 100; ++i) uppered += "FFI";
    EXPECT_EQ(rows[0].at(0).text, lowered);
    EXPECT_EQ(rows[0].at(1).text, uppered);
}

}  // namespace
}  // namespace orx::zsql::test
