// What a statement may hand to a column: every integer type takes its whole
// range and refuses one past either end, a real is rounded half away from
// zero, a text is read as a number or refused, a text longer than its
// CHAR or VARCHAR is refused unless what passes is spaces; the same by
// INSERT ... VALUES, INSERT ... SELECT, UPDATE, the upsert, MERGE and bound
// values. A refused statement leaves every row as it was, also after a
// reopen. The host API's field writes refuse as the statements do, a
// table's fields and a read-write cursor's alike.
//
// Where SQLite keeps what standard SQL refuses (SQLite has no column
// widths and stores what it is given), this system refuses: the
// differential's random scripts expect the refusal
// (data_change_differential_test.cpp); here the engine is checked alone.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "database/i_database.h"
#include "fields/i_field_ex.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_statement.h"
#include "tables/i_table_ex.h"
#include "zshared/values/value_factory.h"
#include "zshared/values/value_string.h"
#include "zshared/values/field_types.h"
#include "sql/sql_differential.h"
#include "support/error_of.h"

namespace orx::zsql::test {
namespace {

constexpr std::uint32_t kOutOfRange = 0x22003;
constexpr std::uint32_t kTruncation = 0x22001;
constexpr std::uint32_t kNoNumber = 0x22018;

class ColumnAssignment : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        for (char const* text : {
                 "CREATE TABLE n (id INTEGER UNIQUE, ti TINYINT, sm SMALLINT, us SMALLINT UNSIGNED, me MEDIUMINT, "
                 "um MEDIUMINT UNSIGNED, it INTEGER, ui INTEGER UNSIGNED, bi BIGINT, ub BIGINT UNSIGNED, "
                 "r DOUBLE, f FLOAT, mo MONEY, v VARCHAR(10), c CHAR(5), bv VARCHAR, tx TEXT)",
                 "INSERT INTO n (id, it, v) VALUES (1, 10, 'one'), (2, 20, 'two')",
                 // The sources of the queries and of MERGE: s.id 1 matches n's first row.
                 "CREATE TABLE s (id INTEGER, b BIGINT, d DOUBLE, t TEXT)",
                 "INSERT INTO s (id, b, d, t) VALUES (1, 0, 0, '')",
             })
            ASSERT_EQ(ExecOurs(text), 0u) << text;
    }

    // Both tables, as text.
    std::string State() {
        std::string state;
        for (char const* query : {"SELECT * FROM n ORDER BY id", "SELECT * FROM s ORDER BY id"}) {
            for (Row const& row : RunOursText(query)) state += Show(row) + "\n";
            state += "|\n";
        }
        return state;
    }

    // The one value of a query.
    std::string One(std::string const& query) {
        Rows rows = RunOursText(query);
        if (rows.size() != 1 || rows[0].size() != 1) return "(not one value)";
        return Show(rows[0][0]);
    }

    // `literal` handed to `column` three ways: in VALUES (a new row `id`),
    // from the column `source` of s through a query (row id + 1) and through
    // a subquery of UPDATE (row 2). Each is refused with `code`, or (0)
    // each of the three rows then holds the text `stored`.
    void ExpectEachWay(std::string const& column, std::string const& literal, char const* source, int id,
                       char const* stored, std::uint32_t code) {
        ASSERT_EQ(ExecOurs("UPDATE s SET " + std::string(source) + " = " + literal), 0u);
        std::string const forms[] = {
            "INSERT INTO n (id, " + column + ") VALUES (" + std::to_string(id) + ", " + literal + ")",
            "INSERT INTO n (id, " + column + ") SELECT " + std::to_string(id + 1) + ", " + source + " FROM s",
            "UPDATE n SET " + column + " = (SELECT " + source + " FROM s) WHERE id = 2",
        };
        for (std::string const& form : forms) EXPECT_EQ(ExecOurs(form), code) << form;
        if (code) return;
        for (int k : {id, id + 1, 2})
            EXPECT_EQ(One("SELECT " + column + " || '' FROM n WHERE id = " + std::to_string(k)),
                      "'" + std::string(stored) + "'")
                << k;
    }

    // Each statement of every form that hands `value` to `column`: INSERT
    // VALUES, INSERT SELECT (a constant and a column of s), UPDATE of
    // every row and of one, the upsert's clash and MERGE's two actions.
    std::vector<std::string> EveryForm(std::string const& column, std::string const& value) {
        return {
            "INSERT INTO n (id, " + column + ") VALUES (90, " + value + ")",
            "INSERT INTO n (id, " + column + ") VALUES (91, NULL), (92, " + value + ")",
            "INSERT INTO n (id, " + column + ") SELECT 93, " + value + " FROM s",
            "UPDATE n SET " + column + " = " + value,
            "UPDATE n SET " + column + " = " + value + " WHERE id = 2",
            "INSERT INTO n (id) VALUES (1) ON DUPLICATE KEY UPDATE " + column + " = " + value,
            "MERGE INTO n USING s ON n.id = s.id WHEN MATCHED THEN UPDATE SET " + column + " = " + value,
            "MERGE INTO n USING s ON n.id = s.id + 50 WHEN NOT MATCHED THEN INSERT (id, " + column + ") VALUES (94, " +
                value + ")",
        };
    }
};

// Every integer type at both ends of its range and one past each: TINYINT
// is unsigned (0 to 255), MEDIUMINT holds 32 bits as INTEGER does.
TEST_F(ColumnAssignment, EachIntegerTypeTakesItsRangeAndRefusesOnePastIt) {
    struct Case {
        char const* column;
        char const* min;
        char const* max;
        char const* below;
        char const* above;
    };
    // A literal past 64 bits is a real, which has no integer one past
    // the 64-bit ends: the texts say those numbers exactly.
    Case const cases[] = {
        {"ti", "0", "255", "-1", "256"},
        {"sm", "-32768", "32767", "-32769", "32768"},
        {"us", "0", "65535", "-1", "65536"},
        {"me", "-2147483648", "2147483647", "-2147483649", "2147483648"},
        {"um", "0", "4294967295", "-1", "4294967296"},
        {"it", "-2147483648", "2147483647", "-2147483649", "2147483648"},
        {"ui", "0", "4294967295", "-1", "4294967296"},
        {"bi", "-9223372036854775807 - 1", "9223372036854775807", "'-9223372036854775809'", "9223372036854775808"},
        {"ub", "0", "'18446744073709551615'", "-1", "'18446744073709551616'"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.column);
        std::string const column = c.column;
        ASSERT_EQ(ExecOurs("INSERT INTO n (id, " + column + ") VALUES (10, " + c.min + "), (11, " + c.max + ")"), 0u);
        std::string const held = One("SELECT COUNT(*) FROM n WHERE id IN (10, 11) AND " + column + " IS NOT NULL");
        EXPECT_EQ(held, "2");
        std::string const before = State();
        for (char const* past : {c.below, c.above})
            for (std::string const& text : EveryForm(column, past)) EXPECT_EQ(ExecOurs(text), kOutOfRange) << text;
        EXPECT_EQ(State(), before);
        ASSERT_EQ(ExecOurs("DELETE FROM n WHERE id >= 10"), 0u);
    }
    // What the ends read back as, after a reopen.
    ASSERT_EQ(ExecOurs("INSERT INTO n (id, ti, sm, us, it, ui, bi, ub) VALUES (10, 255, -32768, 65535, "
                       "-2147483648, 4294967295, -9223372036854775807 - 1, '18446744073709551615')"),
              0u);
    Reopen();
    EXPECT_EQ(Show(RunOursText("SELECT ti, sm, us, it, ui, bi, ub || '' FROM n WHERE id = 10").at(0)),
              "(255, -32768, 65535, -2147483648, 4294967295, -9223372036854775808, '18446744073709551615')");
}

// The message names the column and the value, and says what fits.
TEST_F(ColumnAssignment, TheRefusalNamesTheColumnAndTheValue) {
    EXPECT_EQ(MessageOf("INSERT INTO n (id, it) VALUES (3, 99999999999)"),
              "Numeric value out of range: n.it: 99999999999 (LONG holds -2147483648 to 2147483647)");
    EXPECT_EQ(MessageOf("UPDATE n SET ti = '300'"),
              "Numeric value out of range: n.ti: '300' (BYTE holds 0 to 255)");
    EXPECT_EQ(MessageOf("INSERT INTO n (id, it) VALUES (3, 'five')"),
              "Invalid character value for cast: n.it: 'five' is no number for LONG");
    EXPECT_EQ(MessageOf("INSERT INTO n (id, v) VALUES (3, 'Name longer than ten')"),
              "String data, right truncation: n.v: 'Name longer than ten' has 20 characters, 10 fit");
    EXPECT_EQ(MessageOf("SELECT 9223372036854775807 + 1"), "Numeric value out of range: 9223372036854775807 + 1");
}

// A real into an integer column is rounded half away from zero (as
// PostgreSQL assigns 19.99 as 20), and refused when the rounded value is
// past the type; the same from a DOUBLE column through a query.
TEST_F(ColumnAssignment, ARealIsRoundedHalfAwayFromZero) {
    struct Case {
        char const* column;
        char const* real;
        char const* stored;  // null: refused
    };
    Case const cases[] = {
        {"it", "19.99", "20"},     {"it", "19.5", "20"},      {"it", "-19.5", "-20"},  {"it", "2.4999", "2"},
        {"it", "-2.5", "-3"},      {"it", "0.5", "1"},        {"it", "-0.4", "0"},     {"it", "1e9", "1000000000"},
        {"it", "2147483647.4", "2147483647"}, {"it", "2147483647.5", nullptr},  {"it", "-2147483648.5", nullptr},
        {"ti", "254.5", "255"},    {"ti", "255.5", nullptr},  {"ti", "-0.4", "0"},     {"ti", "-0.5", nullptr},
        {"ub", "-0.4", "0"},       {"ub", "1e19", "10000000000000000000"},             {"ub", "1e20", nullptr},
        {"bi", "-9.2233720368547758e18", "-9223372036854775808"}, {"bi", "9.2233720368547758e18", nullptr},
        {"bi", "1e30", nullptr},
    };
    int id = 100;
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = " + c.real);
        ExpectEachWay(c.column, c.real, "d", id, c.stored, c.stored ? 0 : kOutOfRange);
        id += 2;
    }
}

// A text into a number column is read as a number (white space around
// it, a sign, a fraction, an exponent) and rounded as a real is; a text
// that is none is refused, also by a column that has no integer type.
TEST_F(ColumnAssignment, ATextIsReadAsANumberOrRefused) {
    struct Case {
        char const* column;
        char const* text;
        char const* stored;  // the column's text; null: refused with `code`
        std::uint32_t code = 0;
    };
    Case const cases[] = {
        {"it", " 12 ", "12"},      {"it", "+7", "7"},         {"it", "-0", "0"},       {"it", "12.5", "13"},
        {"it", "1e3", "1000"},     {"it", ".5", "1"},         {"it", "5.", "5"},       {"it", "\t-3\n", "-3"},
        {"ub", "18446744073709551615", "18446744073709551615"},
        {"r", "1.5e2", "150"},     {"r", " -0.25 ", "-0.25"}, {"mo", "12.5", "12.5"},   {"f", "3", "3"},
        {"it", "five", nullptr, kNoNumber},   {"it", "", nullptr, kNoNumber},     {"it", " ", nullptr, kNoNumber},
        {"it", "1e", nullptr, kNoNumber},     {"it", "12abc", nullptr, kNoNumber}, {"it", "0x10", nullptr, kNoNumber},
        {"it", "inf", nullptr, kNoNumber},    {"it", "1 2", nullptr, kNoNumber},   {"it", "--1", nullptr, kNoNumber},
        {"r", "nan", nullptr, kNoNumber},     {"r", "x", nullptr, kNoNumber},      {"mo", "abc", nullptr, kNoNumber},
        {"f", "nineteen", nullptr, kNoNumber},
        {"it", "99999999999", nullptr, kOutOfRange}, {"ti", "-1", nullptr, kOutOfRange},
        {"bi", "99999999999999999999", nullptr, kOutOfRange}, {"f", "1e300", nullptr, kOutOfRange},
    };
    int id = 200;
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = '" + c.text + "'");
        ExpectEachWay(c.column, std::string("'") + c.text + "'", "t", id, c.stored, c.stored ? 0 : c.code);
        id += 2;
    }
}

// A text longer than its CHAR, VARCHAR or bare VARCHAR (2044) is refused
// by every form, unless what passes the length is spaces: those are cut.
// A TEXT column has no length to pass.
TEST_F(ColumnAssignment, ATextLongerThanItsColumnIsRefusedUnlessSpacesPass) {
    struct Case {
        char const* column;
        std::string text;
        std::string stored;  // empty with `refused`
        bool refused = false;
    };
    std::string const bare(2044, 'b');
    Case const cases[] = {
        {"v", "0123456789", "0123456789"},
        {"v", "", ""},
        {"v", "0123456789   ", "0123456789"},
        {"v", "01234567 9 ", "01234567 9"},
        {"v", "Name longer than ten", "", true},
        {"v", "0123456789 x", "", true},
        {"v", "0123456789\t", "", true},
        {"c", "abcde", "abcde"},
        {"c", "abcde ", "abcde"},
        {"c", "abcdef", "", true},
        {"bv", bare, bare},
        {"bv", bare + "  ", bare},
        {"bv", std::string(3000, 'b'), "", true},
        {"tx", std::string(3000, 't'), std::string(3000, 't')},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = " + std::to_string(c.text.size()) + " characters");
        std::string const before = State();
        for (std::string const& form : EveryForm(c.column, "'" + c.text + "'"))
            EXPECT_EQ(ExecOurs(form), c.refused ? kTruncation : 0u) << form.substr(0, 120);
        // And from a column of s through a query.
        ASSERT_EQ(ExecOurs("UPDATE s SET t = '" + c.text + "'"), 0u);
        EXPECT_EQ(ExecOurs(std::string("INSERT INTO n (id, ") + c.column + ") SELECT 95, t FROM s"),
                  c.refused ? kTruncation : 0u);
        if (c.refused) {
            ASSERT_EQ(ExecOurs("UPDATE s SET t = ''"), 0u);
            EXPECT_EQ(State(), before);
            continue;
        }
        for (int k : {1, 2, 90, 92, 93, 94, 95})
            EXPECT_EQ(One(std::string("SELECT ") + c.column + " FROM n WHERE id = " + std::to_string(k)),
                      "'" + c.stored + "'")
                << k;
        ASSERT_EQ(ExecOurs("DELETE FROM n WHERE id > 2"), 0u);
        ASSERT_EQ(ExecOurs("UPDATE s SET t = ''"), 0u);
    }
    // A number's text is a text too.
    EXPECT_EQ(ExecOurs("INSERT INTO n (id, c) VALUES (3, 123456)"), kTruncation);
    EXPECT_EQ(ExecOurs("INSERT INTO n (id, c) VALUES (3, 12345)"), 0u);
}

// A statement refused at its third row adds none of its rows; what the
// rows before a refused UPDATE's record got is undone.
TEST_F(ColumnAssignment, ARefusedStatementLeavesEveryRowAsItWas) {
    ASSERT_EQ(ExecOurs("INSERT INTO s (id, b, t) VALUES (2, 5, 'ok'), (3, 70000, 'ok'), (4, 6, 'far too long a text')"),
              0u);
    std::string const before = State();
    for (char const* text : {
             "INSERT INTO n (id, sm) VALUES (5, 1), (6, 2), (7, 40000), (8, 3)",
             "INSERT INTO n (id, sm) SELECT id + 10, b FROM s",
             "INSERT INTO n (id, v) SELECT id + 10, t FROM s",
             "UPDATE n SET sm = it * 10000",
             "UPDATE n SET v = v || ' and more'",
             "UPDATE n SET ti = 2, it = 1, sm = id * 20000",
         })
        EXPECT_NE(ExecOurs(text), 0u) << text;
    EXPECT_EQ(State(), before);
    Reopen();
    EXPECT_EQ(State(), before) << "after reopening";
}

// Bound values go through the same check as literals.
TEST_F(ColumnAssignment, BoundValuesAreCheckedAsLiterals) {
    struct Case {
        char const* column;
        void (*bind)(I_SqlStatement&);
        std::uint32_t code;
        char const* stored;  // with code 0
    };
    Case const cases[] = {
        {"it", [](I_SqlStatement& s) { s.Bind_int64(0, 5000000000LL); }, kOutOfRange, nullptr},
        {"it", [](I_SqlStatement& s) { s.Bind_int64(0, -2147483648LL); }, 0, "-2147483648"},
        {"ui", [](I_SqlStatement& s) { s.Bind_int32(0, -1); }, kOutOfRange, nullptr},
        {"ub", [](I_SqlStatement& s) { s.Bind_uint64(0, ~0ULL); }, 0, "18446744073709551615"},
        {"bi", [](I_SqlStatement& s) { s.Bind_uint64(0, ~0ULL); }, kOutOfRange, nullptr},
        {"ti", [](I_SqlStatement& s) { s.Bind_int16(0, 256); }, kOutOfRange, nullptr},
        {"it", [](I_SqlStatement& s) { s.Bind_double(0, 19.99); }, 0, "20"},
        {"it", [](I_SqlStatement& s) { s.Bind_double(0, 3e9); }, kOutOfRange, nullptr},
        {"it", [](I_SqlStatement& s) { s.Bind_string(0, String("nineteen")); }, kNoNumber, nullptr},
        {"it", [](I_SqlStatement& s) { s.Bind_string(0, String(" 19 ")); }, 0, "19"},
        {"v", [](I_SqlStatement& s) { s.Bind_string(0, String("0123456789")); }, 0, "0123456789"},
        {"v", [](I_SqlStatement& s) { s.Bind_string(0, String("0123456789X")); }, kTruncation, nullptr},
        {"v", [](I_SqlStatement& s) { s.Bind_string(0, String(std::string(10 << 20, 'm').c_str())); }, kTruncation,
         nullptr},
    };
    ASSERT_EQ(ExecOurs("INSERT INTO n (id) VALUES (50)"), 0u);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.column);
        for (std::string const& text : {std::string("INSERT INTO n (id, ") + c.column + ") VALUES (51, ?)",
                                        std::string("UPDATE n SET ") + c.column + " = ? WHERE id = 50"}) {
            smart_ptr<I_SqlStatement> st = db->CreateStatement(String::fromUtf8(text));
            c.bind(*st);
            std::uint32_t const code = orx::test::ErrorOf([&] { st->SqlExecute(); });
            db->RemoveStatement(*st);
            EXPECT_EQ(code, c.code) << text;
        }
        for (char const* id : {"50", "51"}) {
            std::string const shown = One(std::string("SELECT ") + c.column + " || '' FROM n WHERE id = " + id);
            if (c.stored)
                EXPECT_EQ(shown, "'" + std::string(c.stored) + "'") << id;
            else if (std::string(id) == "50")
                EXPECT_EQ(shown, "NULL");
            else
                EXPECT_EQ(shown, "(not one value)");
        }
        ASSERT_EQ(ExecOurs("DELETE FROM n WHERE id = 51"), 0u);
        ASSERT_EQ(ExecOurs(std::string("UPDATE n SET ") + c.column + " = NULL WHERE id = 50"), 0u);
    }
}

// One prepared INSERT run again and again with texts bound in turn: each
// run judges the text bound at that run, whether shorter or longer than the
// one before; a refused run adds nothing and the next one takes its text;
// what was stored reads back the same after a reopen.
TEST_F(ColumnAssignment, EachRunOfAPreparedInsertJudgesTheTextBoundThen) {
    struct Case {
        std::string v;         // into VARCHAR(10)
        std::string c;         // into CHAR(5)
        std::uint32_t code;    // of the run
        char const* storedV;   // with code 0
    };
    std::string const longer(600, 'm');  // past any room on the stack
    Case const cases[] = {
        {"", "", 0, ""},
        {"abc", "ab", 0, "abc"},
        {"0123456789", "abcde", 0, "0123456789"},
        {"0123456789X", "a", kTruncation, nullptr},
        {"x", "y", 0, "x"},
        {"0123456789   ", "abcde  ", 0, "0123456789"},
        {"0123456789", "abcdef", kTruncation, nullptr},
        {longer, "a", kTruncation, nullptr},
        {"z", longer, kTruncation, nullptr},
        {"0123456789" + std::string(590, ' '), "q", 0, "0123456789"},
        {"ok", "ok", 0, "ok"},
    };
    smart_ptr<I_SqlStatement> st = db->CreateStatement(String("INSERT INTO n (id, v, c) VALUES (?, ?, ?)"));
    int id = 100;
    std::string expected;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.v.substr(0, 20) + " / " + c.c.substr(0, 20));
        st->Bind_int32(0, id);
        st->Bind_string(1, String::fromUtf8(c.v));
        st->Bind_string(2, String::fromUtf8(c.c));
        EXPECT_EQ(orx::test::ErrorOf([&] { st->SqlExecute(); }), c.code);
        std::string const shown = One("SELECT v || '' FROM n WHERE id = " + std::to_string(id));
        if (c.code) {
            EXPECT_EQ(shown, "(not one value)");
            continue;
        }
        EXPECT_EQ(shown, "'" + std::string(c.storedV) + "'");
        expected += std::to_string(id) + ":" + c.storedV + ";";
        ++id;
    }
    db->RemoveStatement(*st);
    auto stored = [&] {
        std::string state;
        for (Row const& row : RunOursText("SELECT id, v FROM n WHERE id >= 100 ORDER BY id"))
            state += Show(row[0]) + ":" + Show(row[1]).substr(1, Show(row[1]).size() - 2) + ";";
        return state;
    };
    EXPECT_EQ(stored(), expected);
    Reopen();
    EXPECT_EQ(stored(), expected) << "after reopening";
}

// Arithmetic over a BIGINT UNSIGNED column works on its bits past the
// signed range, and what it gives back is stored unsigned; a negative
// number of a signed expression is refused.
TEST_F(ColumnAssignment, AnUnsignedBigintKeepsItsValuesPastTheSignedRange) {
    ASSERT_EQ(ExecOurs("UPDATE n SET ub = '9223372036854775807' WHERE id = 1"), 0u);
    ASSERT_EQ(ExecOurs("UPDATE n SET ub = '18446744073709551614' WHERE id = 2"), 0u);
    struct Step {
        char const* text;
        std::uint32_t code;
        char const* first;
        char const* second;
    } const steps[] = {
        {"UPDATE n SET ub = ub + 1", 0, "9223372036854775808", "18446744073709551615"},
        {"UPDATE n SET ub = ub - 1 WHERE id = 1", 0, "9223372036854775807", "18446744073709551615"},
        {"UPDATE n SET ub = it - 100", kOutOfRange, "9223372036854775807", "18446744073709551615"},
        {"UPDATE n SET ub = -1 WHERE id = 1", kOutOfRange, "9223372036854775807", "18446744073709551615"},
    };
    for (Step const& step : steps) {
        EXPECT_EQ(ExecOurs(step.text), step.code) << step.text;
        EXPECT_EQ(One("SELECT ub || '' FROM n WHERE id = 1"), std::string("'") + step.first + "'") << step.text;
        EXPECT_EQ(One("SELECT ub || '' FROM n WHERE id = 2"), std::string("'") + step.second + "'") << step.text;
    }
    // A query's column of such arithmetic is unsigned too: INSERT ... SELECT
    // stores what UPDATE stores, and the query shows it.
    ASSERT_EQ(ExecOurs("INSERT INTO n (id, ub) SELECT id + 10, ub - 1 FROM n"), 0u);
    EXPECT_EQ(One("SELECT ub || '' FROM n WHERE id = 11"), "'9223372036854775806'");
    EXPECT_EQ(One("SELECT ub || '' FROM n WHERE id = 12"), "'18446744073709551614'");
    EXPECT_EQ(One("SELECT (ub + 0) || '' FROM n WHERE id = 2"), "'18446744073709551615'");
}

// An UPDATE that meets no record refuses no value: nothing is stored.
TEST_F(ColumnAssignment, AnUpdateOfNoRecordRefusesNothing) {
    EXPECT_EQ(ExecOurs("UPDATE n SET it = 99999999999 WHERE id = 77"), 0u);
    EXPECT_EQ(ExecOurs("UPDATE n SET v = 'Name longer than ten' WHERE id = 77"), 0u);
    EXPECT_EQ(ExecOurs("UPDATE n SET it = 'five' WHERE id = 77"), 0u);
}

// Integer arithmetic past 64 bits is refused, not wrapped; so is CAST to
// an integer type of a value outside it (a real truncated first, as CAST
// truncates); the values at the ends stay values.
TEST_F(ColumnAssignment, ArithmeticAndCastRefuseWhatPassesTheirType) {
    char const* const refused[] = {
        "SELECT 9223372036854775807 + 1",
        "SELECT -9223372036854775807 - 2",
        "SELECT 4611686018427387904 * 2",
        "SELECT -(-9223372036854775807 - 1)",
        "SELECT ABS(-9223372036854775807 - 1)",
        "SELECT bi + 1 FROM n WHERE id = 1",
        "SELECT CAST(99999999999 AS INTEGER)",
        "SELECT CAST(40000 AS SMALLINT)",
        "SELECT CAST(-1 AS SMALLINT UNSIGNED)",
        "SELECT CAST(256 AS TINYINT)",
        "SELECT CAST(1e30 AS BIGINT)",
        "SELECT CAST('70000' AS SMALLINT)",
        "SELECT CAST(32768.5 AS SMALLINT)",
        // A text is read as the integer it begins with, and refused past
        // the type (SQLite holds it at the type's end).
        "SELECT CAST('99999999999999999999' AS BIGINT)",
        "SELECT CAST('-9223372036854775809' AS BIGINT)",
        "SELECT CAST('18446744073709551616' AS BIGINT UNSIGNED)",
        "SELECT CAST(' 70000abc' AS SMALLINT)",
    };
    ASSERT_EQ(ExecOurs("UPDATE n SET bi = 9223372036854775807 WHERE id = 1"), 0u);
    for (char const* text : refused) EXPECT_EQ(TextFails(text), kOutOfRange) << text;
    struct Kept {
        char const* expression;
        char const* shown;
    } const kept[] = {
        {"9223372036854775806 + 1", "9223372036854775807"},
        {"-9223372036854775807 - 1", "-9223372036854775808"},
        {"2147483647 + 1", "2147483648"},
        {"CAST(32767.9 AS SMALLINT)", "32767"},
        {"CAST(-32768 AS SMALLINT)", "-32768"},
        {"CAST(4.5 AS INTEGER)", "4"},
        {"CAST(255 AS TINYINT)", "255"},
        {"CAST('12abc' AS INTEGER)", "12"},
        {"CAST('abc' AS INTEGER)", "0"},
        {"CAST('1e3' AS INTEGER)", "1"},
        {"CAST(' -9223372036854775808 ' AS BIGINT)", "-9223372036854775808"},
        {"CAST('18446744073709551615' AS BIGINT UNSIGNED) || ''", "'18446744073709551615'"},
    };
    for (Kept const& k : kept) EXPECT_EQ(One(std::string("SELECT ") + k.expression), k.shown) << k.expression;
}

// A result read from a BIGINT UNSIGNED operand is an unsigned 64-bit
// number: arithmetic over it takes each operand at its exact value and
// refuses a result below 0 or past 2^64 - 1, a quotient and a remainder
// read it unsigned, SUM and AVG add it unsigned, and a choice among it
// and a signed integer (CASE, COALESCE, IFNULL) answers it whole and
// refuses a signed answer below 0, which its column cannot hold. Where
// each wrapped, 2^64 - 1 read as -1 (ub + 1 gave 0, ub % 10 2^64 - 1,
// ub / 2 -0.5, CASE ... THEN ub ELSE bi END -1). SQLite has no unsigned
// integers: the engine is checked alone.
TEST_F(ColumnAssignment, ABigintUnsignedResultIsExactOrRefused) {
    for (char const* text : {"UPDATE n SET ub = 18446744073709551615, bi = -1 WHERE id = 1",
                             "UPDATE n SET ub = 0, bi = 9223372036854775807 WHERE id = 2",
                             "INSERT INTO n (id, ub, bi) VALUES (3, 7, -7)"})
        ASSERT_EQ(ExecOurs(text), 0u) << text;
    // The first column's first value as its own text, or the code refusing it.
    auto shown = [&](std::string const& text) -> std::string {
        try {
            smart_ptr<I_Cursor> cursor = db->SqlSelect(String::fromUtf8(text));
            if (!cursor || !cursor->FirstRecord()) return "(no row)";
            I_FieldEx* f = cursor->get_FieldEx(1);
            if (f->get_IsNull()) return "NULL";
            return f->get_Value()->get_String().toUtf8();
        } catch (xException const& e) {
            char code[16];
            std::snprintf(code, sizeof code, "0x%X", e.get_ErrorCode());
            return code;
        }
    };
    struct Case {
        char const* expression;
        char const* where;  // the rows
        char const* shown;
    } const cases[] = {
        {"ub + 1", "id = 1", "0x22003"},
        {"ub * 2", "id = 1", "0x22003"},
        {"ub - 1", "id = 2", "0x22003"},
        {"ub - 8", "id = 3", "0x22003"},
        {"ub + bi", "id = 3", "0"},
        {"ub + bi", "id = 1", "18446744073709551614"},
        {"ub + bi", "id = 2", "9223372036854775807"},
        {"-7 + ub", "id = 3", "0"},
        {"ub - 1", "id = 1", "18446744073709551614"},
        {"ub * 1", "id = 1", "18446744073709551615"},
        {"ub % 10", "id = 1", "5"},
        {"ub % 0", "id = 1", "NULL"},
        {"25 % ub", "id = 3", "4"},
        {"ub / 5 > 3.6e18", "id = 1", "1"},
        {"ub / 2 > 0", "id = 1", "1"},
        {"SUM(ub)", "id IN (1, 2)", "18446744073709551615"},
        {"SUM(ub)", "id IN (1, 3)", "0x22003"},
        {"AVG(ub) > 9e18", "id IN (1, 2)", "1"},
        {"CASE WHEN id = 1 THEN ub ELSE bi END", "id = 1", "18446744073709551615"},
        {"CASE WHEN id = 1 THEN ub ELSE bi END", "id = 2", "9223372036854775807"},
        {"CASE WHEN id = 1 THEN ub ELSE bi END", "id = 3", "0x22003"},
        {"CASE id WHEN 1 THEN ub ELSE -1 END", "id = 3", "0x22003"},
        {"COALESCE(ub, bi)", "id = 1", "18446744073709551615"},
        {"COALESCE(NULLIF(ub, ub), bi)", "id = 3", "0x22003"},
        {"COALESCE(NULLIF(ub, ub), bi)", "id = 2", "9223372036854775807"},
        {"IFNULL(ub, -5)", "id = 1", "18446744073709551615"},
        {"NULLIF(ub, -1)", "id = 1", "18446744073709551615"},
        {"NULLIF(ub, 18446744073709551615)", "id = 1", "NULL"},
        {"NULLIF(bi, -1)", "id = 1", "NULL"},
    };
    for (Case const& c : cases) {
        std::string const text = std::string("SELECT ") + c.expression + " FROM n WHERE " + c.where;
        EXPECT_EQ(shown(text), c.shown) << text;
    }
    EXPECT_EQ(shown("SELECT id FROM n WHERE ub + 1 > 0 AND id = 1"), "0x22003");
}

// A host write into a field's record buffer takes what SQL takes and
// refuses what SQL refuses, with the same code and text, where the value
// classes alone wrap a number into the field's width and cut a text to
// its length (TINYINT given 256 stored 0, SMALLINT given 40000 -25536,
// SMALLINT UNSIGNED given -1 65535, VARCHAR(10) a longer text cut). Each
// case goes through each host setter that can carry it (the typed puts of
// the buffer, put_String, put_Value of a value of a wider type), into a
// new record and into a stored one, in and out of a transaction; a
// refused one leaves every record as it was, the indexes too, also after
// a reopen. What fits is stored as SQL stores it.
TEST_F(ColumnAssignment, HostFieldWritesPastTheColumnAreRefusedAsSqlRefusesThem) {
    for (char const* text : {"INSERT INTO n (id) VALUES (3)", "CREATE INDEX n_ti ON n (ti)",
                             "CREATE INDEX n_us ON n (us)", "CREATE INDEX n_bi ON n (bi)", "CREATE INDEX n_v ON n (v)"})
        ASSERT_EQ(ExecOurs(text), 0u) << text;
    // The value as SQL is given it: an integer, a real (with an exponent)
    // or a quoted text.
    struct Case {
        char const* column;
        char const* value;
    } const cases[] = {
        {"ti", "255"}, {"ti", "256"}, {"ti", "0"}, {"ti", "-1"},
        {"sm", "32767"}, {"sm", "32768"}, {"sm", "-32768"}, {"sm", "-32769"}, {"sm", "40000"},
        {"us", "65535"}, {"us", "65536"}, {"us", "0"}, {"us", "-1"},
        {"me", "2147483647"}, {"me", "2147483648"}, {"me", "-2147483648"}, {"me", "-2147483649"},
        {"um", "4294967295"}, {"um", "4294967296"}, {"um", "0"}, {"um", "-1"},
        {"it", "2147483647"}, {"it", "2147483648"}, {"it", "-2147483648"}, {"it", "-2147483649"},
        {"ui", "4294967295"}, {"ui", "4294967296"}, {"ui", "0"}, {"ui", "-1"},
        {"bi", "9223372036854775807"}, {"bi", "9223372036854775808"},
        {"bi", "-9223372036854775808"}, {"bi", "-9223372036854775809"},
        {"ub", "18446744073709551615"}, {"ub", "18446744073709551616"}, {"ub", "0"}, {"ub", "-1"},
        {"f", "3.4028234663852886e38"}, {"f", "3.5e38"}, {"f", "-1e39"}, {"f", "1e300"},
        {"r", "1e300"}, {"sm", "3.2767e4"}, {"sm", "3.2768e4"}, {"ti", "-1e0"},
        {"v", "'abcdefghij'"}, {"v", "'abcdefghijk'"}, {"v", "'abcdefghij   '"}, {"v", "''"},
        {"c", "'abcde'"}, {"c", "'abcdef'"}, {"c", "'abcde '"},
    };
    using Put = std::function<void(I_FieldEx&, EValueAccess)>;
    struct Setter {
        std::string name;
        Put put;
        std::string sql;  // the same value as SQL is given it
    };
    auto settersOf = [](std::string const& column, std::string const& value) {
        std::vector<Setter> setters;
        auto typed = [](std::function<void(I_Value&)> put) {
            return [put](I_FieldEx& f, EValueAccess access) { put(*f.get_Value(access)); };
        };
        auto generic = [](smart_ptr<I_Value> source) {
            return [source](I_FieldEx& f, EValueAccess) { f.put_Value(*source); };
        };
        if (value[0] == '\'') {
            String const text = String::fromUtf8(value.substr(1, value.size() - 2));
            setters.push_back({"put_String", typed([text](I_Value& v) { v.put_String(text); }), value});
            setters.push_back({"put_Value(text)", generic(CreateValueString(text)), value});
            return setters;
        }
        String const text = String::fromUtf8(value);
        bool const real = value.find('e') != std::string::npos;
        // An integer field reads a text by the value's own rule, the
        // integer the text begins with, where SQL reads the whole number:
        // a real's text goes only to a real field.
        if (!real || column == "f" || column == "r")
            setters.push_back({"put_String", typed([text](I_Value& v) { v.put_String(text); }), "'" + value + "'"});
        if (real) {
            double const d = std::stod(value);
            setters.push_back({"put_Double", typed([d](I_Value& v) { v.put_Double(d); }), value});
            smart_ptr<I_Value> source = CreateValueOfType(kTypeDouble);
            source->put_Double(d);
            setters.push_back({"put_Value(DOUBLE)", generic(source), value});
            return setters;
        }
        errno = 0;
        long long const ll = std::strtoll(value.c_str(), nullptr, 10);
        if (errno == 0) {
            setters.push_back({"put_LLong", typed([ll](I_Value& v) { v.put_LLong(ll); }), value});
            if (ll >= INT_MIN && ll <= INT_MAX) {
                int const l = static_cast<int>(ll);
                setters.push_back({"put_Long", typed([l](I_Value& v) { v.put_Long(l); }), value});
            }
            smart_ptr<I_Value> source = CreateValueOfType(kTypeLLong);
            source->put_LLong(ll);
            setters.push_back({"put_Value(BIGINT)", generic(source), value});
            return setters;
        }
        errno = 0;
        unsigned long long const ull = std::strtoull(value.c_str(), nullptr, 10);
        if (errno == 0 && value[0] != '-') {
            setters.push_back({"put_ULLong", typed([ull](I_Value& v) { v.put_ULLong(ull); }), value});
            smart_ptr<I_Value> source = CreateValueOfType(kTypeULLong);
            source->put_ULLong(ull);
            setters.push_back({"put_Value(BIGINT UNSIGNED)", generic(source), value});
        }
        return setters;
    };
    auto table = [&] { return db->get_BaseDatabase()->get_Table(String("n")); };
    // The host's write: a new record 70, or record 3 updated, through the
    // table or through a read-write cursor over it (whose fields are the
    // result's own, written into the table's at AddRecord / UpdateRecord).
    // The code and text of the refusal, or 0 and nothing.
    auto hostWrite = [&](std::string const& column, Put const& put, bool add,
                         bool throughCursor) -> std::pair<std::uint32_t, std::string> {
        smart_ptr<I_TableEx> t;
        if (throughCursor) {
            smart_ptr<I_Cursor> cursor = db->SqlSelect(String(add ? "SELECT * FROM n" : "SELECT * FROM n WHERE id = 3"),
                                                       kServerSide, kNoLocks, kScrollable);
            EXPECT_TRUE(cursor && !cursor->get_IsReadOnly());
            t = cursor;
        } else {
            t = table();
        }
        I_FieldEx* f = t->get_Field(String::fromUtf8(column));
        std::pair<std::uint32_t, std::string> answer{0, ""};
        try {
            if (add) {
                t->SetBlank(kValueAccessNew);
                t->get_Field(String("id"))->get_Value(kValueAccessNew)->put_LLong(70);
                put(*f, kValueAccessNew);
                t->AddRecord();
            } else if (throughCursor) {
                EXPECT_TRUE(t->FirstRecord());
                put(*f, kValueAccessUpdate);
                t->UpdateRecord(0);
            } else {
                EXPECT_TRUE(t->put_RecID(3));
                put(*f, kValueAccessUpdate);
                t->UpdateRecord(3);
            }
        } catch (xException const& e) {
            answer = {e.get_ErrorCode(), e.get_ErrorString().toUtf8()};
        }
        if (!throughCursor) t->put_RecID(1);
        return answer;
    };
    std::string const before = State();
    for (bool inside : {false, true}) {
        for (Case const& c : cases) {
            for (Setter const& setter : settersOf(c.column, c.value)) {
                for (auto const& [add, throughCursor] : {std::pair{true, false}, std::pair{false, false},
                                                         std::pair{true, true}, std::pair{false, true}}) {
                    SCOPED_TRACE(std::string(c.column) + " " + c.value + " by " + setter.name +
                                 (add ? " into a new record" : " into a stored one") +
                                 (throughCursor ? " through a cursor" : "") + (inside ? " in a transaction" : ""));
                    // What SQL answers for the same value.
                    std::string const insert = "INSERT INTO n (id, " + std::string(c.column) + ") VALUES (70, " +
                                               setter.sql + ")";
                    std::string const message = MessageOf(insert);
                    std::uint32_t const code = message.empty() ? 0 : TextFails(insert);
                    std::string stored;
                    if (!code) {
                        stored = One(std::string("SELECT ") + c.column + " || '' FROM n WHERE id = 70");
                        ASSERT_EQ(ExecOurs("DELETE FROM n WHERE id = 70"), 0u);
                    }
                    if (inside) {
                        ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
                    }
                    auto const [hostCode, hostMessage] = hostWrite(c.column, setter.put, add, throughCursor);
                    EXPECT_EQ(hostCode, code);
                    EXPECT_EQ(hostMessage, message);
                    if (!hostCode) {
                        std::string const id = add ? "70" : "3";
                        EXPECT_EQ(One(std::string("SELECT ") + c.column + " || '' FROM n WHERE id = " + id), stored);
                        ASSERT_EQ(ExecOurs(add ? std::string("DELETE FROM n WHERE id = 70")
                                               : std::string("UPDATE n SET ") + c.column + " = NULL WHERE id = 3"),
                                  0u);
                    }
                    EXPECT_EQ(State(), before);
                    if (inside) {
                        ASSERT_EQ(ExecOurs("COMMIT"), 0u);
                    }
                }
            }
        }
        EXPECT_EQ(State(), before);
        Reopen();
        EXPECT_EQ(State(), before);
        // The indexes hold what the records hold.
        for (char const* query :
             {"SELECT COUNT(*) FROM n WHERE ti IN (0, 255)", "SELECT COUNT(*) FROM n WHERE us IN (0, 65535)",
              "SELECT COUNT(*) FROM n WHERE bi < 0 OR bi > 0", "SELECT COUNT(*) FROM n WHERE v LIKE 'abc%'"})
            EXPECT_EQ(One(query), "0") << query;
    }
    // A value that is no record buffer keeps its own conversions: a search
    // value taken from the field wraps, a copy of the buffer too.
    smart_ptr<I_TableEx> t = table();
    I_FieldEx* ti = t->get_Field(String("ti"));
    smart_ptr<I_Value> search = ti->get_Value()->Clone(false);
    search->put_LLong(300);
    EXPECT_EQ(search->get_LLong(), 44);
    smart_ptr<I_Value> copy = ti->get_Value()->Clone(true);
    copy->put_String(String("300"));
    EXPECT_EQ(copy->get_LLong(), 44);
}

// An integer literal past the signed range is a real as SQLite reads it,
// but a column or CAST of an integer type takes the integer written (the
// nearest real of 10000000000000000001 is 1e19; 2^64 - 1 and 2^64 share
// one), and refuses one past 64 bits instead of holding it at the top.
TEST_F(ColumnAssignment, IntegerLiteralsPastTheSignedRangeAreTakenAsWritten) {
    struct Case {
        std::string literal;
        std::uint32_t code;    // into BIGINT UNSIGNED
        char const* stored;    // with code 0
        char const* selected;  // the same through a query's column, a real there
    } const cases[] = {
        {"9223372036854775808", 0, "9223372036854775808", "9223372036854775808"},
        {"10000000000000000001", 0, "10000000000000000001", "10000000000000000000"},
        {"18446744073709551615", 0, "18446744073709551615", "18446744073709551615"},
        {"18446744073709551616", kOutOfRange, nullptr, nullptr},
        {"99999999999999999999", kOutOfRange, nullptr, nullptr},
        {"100000000000000000000000000000", kOutOfRange, nullptr, nullptr},
        // A CAST to BIGINT UNSIGNED gives an unsigned value wherever it goes.
        {"CAST(9223372036854775808 AS BIGINT UNSIGNED)", 0, "9223372036854775808", "9223372036854775808"},
        {"CAST(10000000000000000001 AS BIGINT UNSIGNED)", 0, "10000000000000000001", "10000000000000000001"},
        {"CAST('18446744073709551615' AS BIGINT UNSIGNED)", 0, "18446744073709551615", "18446744073709551615"},
        {"CAST(18446744073709551616 AS BIGINT UNSIGNED)", kOutOfRange, nullptr, nullptr},
        {"CAST(-1 AS BIGINT UNSIGNED)", kOutOfRange, nullptr, nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.literal);
        std::string const before = State();
        for (std::string const& text : EveryForm("ub", c.literal)) {
            EXPECT_EQ(ExecOurs(text), c.code) << text;
            if (c.code) continue;
            bool const selected = text.find("SELECT 93") != std::string::npos;
            std::string const shown = selected ? c.selected : c.stored;
            EXPECT_NE(One("SELECT COUNT(*) FROM n WHERE ub IS NOT NULL"), "0") << text;
            EXPECT_EQ(One("SELECT COUNT(*) FROM n WHERE ub IS NOT NULL AND ub || '' <> '" + shown + "'"), "0") << text;
            ASSERT_EQ(ExecOurs("DELETE FROM n WHERE id > 2"), 0u);
            ASSERT_EQ(ExecOurs("UPDATE n SET ub = NULL"), 0u);
        }
        EXPECT_EQ(State(), before);
        EXPECT_EQ(TextFails("SELECT CAST(" + c.literal + " AS BIGINT UNSIGNED)"), c.code);
        // A signed column refuses each: all are past its top.
        EXPECT_EQ(ExecOurs("INSERT INTO n (id, bi) VALUES (60, " + c.literal + ")"), kOutOfRange);
    }
}

// A column's DEFAULT is checked against the column when it is declared,
// as the value would be when a row takes it: CREATE TABLE, ALTER TABLE ...
// ADD and ALTER ... SET DEFAULT refuse what does not fit and change nothing.
TEST_F(ColumnAssignment, ADefaultThatDoesNotFitItsColumnIsRefusedWhereItIsDeclared) {
    struct Case {
        char const* type;
        char const* value;
        std::uint32_t code;
        char const* stored;  // with code 0: what a new row takes
    } const cases[] = {
        {"SMALLINT", "32767", 0, "32767"},
        {"SMALLINT", "32768", kOutOfRange, nullptr},
        {"TINYINT", "-1", kOutOfRange, nullptr},
        {"INTEGER", "99999999999", kOutOfRange, nullptr},
        {"INTEGER UNSIGNED", "-1", kOutOfRange, nullptr},
        {"BIGINT UNSIGNED", "18446744073709551615", 0, "18446744073709551615"},
        {"BIGINT UNSIGNED", "18446744073709551616", kOutOfRange, nullptr},
        {"INTEGER", "19.5", 0, "20"},
        {"INTEGER", "'five'", kNoNumber, nullptr},
        {"DOUBLE", "'2.5'", 0, "2.5"},
        {"DOUBLE", "'lots'", kNoNumber, nullptr},
        {"VARCHAR(3)", "'abc'", 0, "abc"},
        {"VARCHAR(3)", "'abc   '", 0, "abc"},
        {"VARCHAR(3)", "'abcd'", kTruncation, nullptr},
        {"CHAR(2)", "'abc'", kTruncation, nullptr},
        {"VARCHAR(4)", "12345", kTruncation, nullptr},
        {"TEXT", "'a text of more than twenty units'", 0, "a text of more than twenty units"},
        {"DATE", "'2026-02-28'", 0, "2026-02-28"},
        {"DATE", "'2026-02-30'", 0x22007, nullptr},
        {"DATETIME", "'soon'", 0x22007, nullptr},
    };
    int k = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " DEFAULT " + c.value);
        std::string const table = "df" + std::to_string(++k);
        std::string const column = std::string(c.type) + " DEFAULT " + c.value;
        EXPECT_EQ(ExecOurs("CREATE TABLE " + table + " (id INTEGER, c " + column + ")"), c.code);
        std::string const before = State();
        EXPECT_EQ(ExecOurs("ALTER TABLE n ADD dc " + column), c.code);
        if (c.code) {
            EXPECT_NE(TextFails("SELECT * FROM " + table), 0u) << "the table was not made";
            EXPECT_EQ(State(), before) << "no column was added";
            ASSERT_EQ(ExecOurs("ALTER TABLE n ADD dc " + std::string(c.type)), 0u);
            EXPECT_EQ(ExecOurs("ALTER TABLE n ALTER dc SET DEFAULT " + std::string(c.value)), c.code);
            ASSERT_EQ(ExecOurs("INSERT INTO n (id) VALUES (70)"), 0u);
            EXPECT_EQ(One("SELECT dc FROM n WHERE id = 70"), "NULL") << "the refused default is not the column's";
        } else {
            ASSERT_EQ(ExecOurs("INSERT INTO " + table + " (id) VALUES (1)"), 0u);
            EXPECT_EQ(One("SELECT c || '' FROM " + table), "'" + std::string(c.stored) + "'");
            EXPECT_EQ(One("SELECT dc || '' FROM n WHERE id = 1"), "'" + std::string(c.stored) + "'");
        }
        ASSERT_EQ(ExecOurs("DELETE FROM n WHERE id = 70"), 0u);
        ASSERT_EQ(ExecOurs("ALTER TABLE n DROP dc"), 0u);
    }
}

// A VARCHAR holds at most 2044 characters: a longer one is refused where
// it is declared, not taken as VARCHAR(2044) (whose values would then be
// refused or cut); CHAR and TEXT take any length.
TEST_F(ColumnAssignment, AVarcharPastItsLargestLengthIsRefusedWhereItIsDeclared) {
    struct Case {
        std::string text;
        std::uint32_t code;
    } const cases[] = {
        {"CREATE TABLE w1 (v VARCHAR(2044))", 0},
        {"CREATE TABLE w2 (v VARCHAR(2045))", 0xA000},
        {"CREATE TABLE w3 (id INTEGER, v VARCHAR(100000))", 0xA000},
        {"CREATE TABLE w4 (v CHAR(3000))", 0},
        // A VARBINARY holds at most 2044 bytes; BLOB any number.
        {"CREATE TABLE w6 (v VARBINARY(2044))", 0},
        {"CREATE TABLE w7 (v VARBINARY(2045))", 0xA000},
        {"CREATE TABLE w8 (id INTEGER, v VARBINARY(70000))", 0xA000},
        {"ALTER TABLE n ADD wb VARBINARY(3000)", 0xA000},
        {"ALTER TABLE n ADD wb VARBINARY(100)", 0},
        {"ALTER TABLE n MODIFY wb VARBINARY(2045)", 0xA000},
        {"ALTER TABLE n ADD w VARCHAR(3000)", 0xA000},
        {"ALTER TABLE n MODIFY v VARCHAR(5000)", 0xA000},
        {"ALTER TABLE n MODIFY v VARCHAR(2044)", 0},
    };
    for (Case const& c : cases) {
        std::string const before = State();
        EXPECT_EQ(ExecOurs(c.text), c.code) << c.text;
        if (c.code) {
            EXPECT_EQ(State(), before) << c.text;
        }
    }
    EXPECT_NE(MessageOf("CREATE TABLE w5 (v VARCHAR(3000))")
                  .find("VARCHAR(3000) for column 'v': a VARCHAR holds at most 2044"),
              std::string::npos);
    EXPECT_NE(MessageOf("CREATE TABLE w5 (b VARBINARY(3000))")
                  .find("VARBINARY(3000) for column 'b': a VARBINARY holds at most 2044 bytes"),
              std::string::npos);
    // The longest takes its whole length.
    std::string const bytes2044 = "X'" + std::string(4088, 'A') + "'";
    EXPECT_EQ(ExecOurs("INSERT INTO w6 VALUES (" + bytes2044 + ")"), 0u);
    EXPECT_EQ(One("SELECT LENGTH(v) FROM w6"), "2044");
    std::string const long4 = "'" + std::string(3000, 'x') + "'";
    EXPECT_EQ(ExecOurs("INSERT INTO w4 VALUES (" + long4 + ")"), 0u);
    EXPECT_EQ(One("SELECT LENGTH(v) FROM w4"), "3000");
}

}  // namespace
}  // namespace orx::zsql::test
