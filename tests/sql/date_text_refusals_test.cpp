// Date, time and date-time texts that the database's date-time format
// cannot read: a literal, a CAST or an assignment of one is a data
// exception, and the refused change leaves every row as it was, also
// after a reopen. SQLite has no typed date literals, so the engine is
// compared with itself. Every form a format reads stays a value, and so do
// the texts of the zero date that dumps write.
#include <string>
#include <vector>

#include "sql/sql_differential.h"
#include "support/error_of.h"

namespace orx::zsql::test {
namespace {

constexpr std::uint32_t kInvalidDateTime = 0x22007;

class DateTextRefusals : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        for (char const* text : {
                 "SET PROPERTY DateTimeFormat OF DATABASE TO 'YMD'",
                 "SET PROPERTY DateSeparator OF DATABASE TO '-'",
                 "CREATE TABLE d (id INTEGER, day DATE, t TIME, dt DATETIME, s VARCHAR(30))",
                 "INSERT INTO d VALUES (1, DATE '2024-02-29', TIME '13:45:30', DATETIME '2024-02-29 13:45:30', "
                 "'2023-01-31')",
                 "INSERT INTO d VALUES (2, DATE '1999-12-31', TIME '00:00', DATETIME '1999-12-31T23:59:59.250', "
                 "'not a date')",
             })
            ASSERT_EQ(ExecOurs(text), 0u) << text;
    }

    std::string State() {
        std::string s;
        for (Row const& row : RunOursText("SELECT id, day, t, dt, s FROM d ORDER BY id")) s += Show(row) + " ";
        return s;
    }
};

TEST_F(DateTextRefusals, AnUnreadableTextIsADataExceptionAndChangesNothing) {
    char const* const refused[] = {
        "INSERT INTO d (id, day) VALUES (3, DATE '2024-13-01')",
        "INSERT INTO d (id, day) VALUES (3, DATE '2023-02-29')",
        "INSERT INTO d (id, day) VALUES (3, DATE 'yesterday')",
        // the order of another format
        "INSERT INTO d (id, day) VALUES (3, DATE '31-12-2024')",
        "INSERT INTO d (id, day) VALUES (3, DATE '2024/12/31')",
        "INSERT INTO d (id, t) VALUES (3, TIME '24:00')",
        "INSERT INTO d (id, t) VALUES (3, TIME 'noon')",
        "INSERT INTO d (id, dt) VALUES (3, DATETIME '2024-01-01 10:61')",
        "INSERT INTO d (id, dt) VALUES (3, DATETIME '2024-01-01 x')",
        "UPDATE d SET day = DATE '2024-02-30'",
        "UPDATE d SET dt = DATETIME '2024-02-30 01:00' WHERE id = 2",
        "INSERT INTO d (id, day) VALUES (3, CAST('2024-00-10' AS DATE))",
        "INSERT INTO d (id, t) VALUES (3, CAST('7 pm' AS TIME))",
        "INSERT INTO d (id, dt) SELECT 3, CAST(s AS DATETIME) FROM d",
        // the first record's text is a date, the second's is none
        "UPDATE d SET day = CAST(s AS DATE)",
    };
    std::string const before = State();
    for (char const* text : refused) EXPECT_EQ(ExecOurs(text), kInvalidDateTime) << text;
    EXPECT_EQ(TextFails("SELECT CAST('2024-1-1 25:00' AS DATETIME)"), kInvalidDateTime);
    EXPECT_EQ(TextFails("SELECT id FROM d WHERE day = DATE '2024-02-31'"), kInvalidDateTime);
    EXPECT_EQ(State(), before);
    Reopen();
    EXPECT_EQ(State(), before) << "after reopening";
}

// What each format reads stays a value: its order with one- and two-digit
// parts and years, a time after a date (which a date drops), "T" between
// them; the zero date; the empty text (the zero date of a literal, no value
// of a CAST).
TEST_F(DateTextRefusals, EveryFormTheFormatsReadStaysAValue) {
    struct Case {
        char const* format;
        char const* separator;
        char const* expression;
        char const* shown;  // the value's text
    };
    Case const cases[] = {
        {"YMD", "-", "DATE '2024-2-9'", "2024-02-09"},
        {"YMD", "-", "DATE '2024-02-29 10:00'", "2024-02-29"},
        {"YMD", "-", "DATE '0000-00-00'", "0000-00-00"},
        {"YMD", "-", "DATE ''", "0000-00-00"},
        {"YMD", "-", "CAST('0000-00-00' AS DATE)", "0000-00-00"},
        {"YMD", "-", "CAST('' AS DATE)", "NULL"},
        {"YMD", "-", "DATETIME '2024-02-29T13:45'", "2024-02-29 13:45:00.000"},
        {"YMD", "-", "DATETIME '0000-00-00 10:20:30'", "0000-00-00 10:20:30.000"},
        {"YMD", "-", "TIME '2024-02-29 13:45:30.5'", "13:45:30.500"},
        {"MDY", "/", "DATE '12/31/99'", "1999-12-31"},
        {"MDY", "/", "DATE '00/00/0000'", "0000-00-00"},
        {"MDY", "/", "CAST('2/29/2024' AS DATE)", "2024-02-29"},
        {"DMY", ".", "DATE '31.12.2024'", "2024-12-31"},
        {"DMY", ".", "DATETIME '29.02.2024 23:59:59'", "2024-02-29 23:59:59.000"},
        {"DMY", ".", "DATETIME '00.00.0000 00:00:00'", "0000-00-00 00:00:00.000"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.expression);
        ASSERT_EQ(ExecOurs(std::string("SET PROPERTY DateTimeFormat OF DATABASE TO '") + c.format + "'"), 0u);
        ASSERT_EQ(ExecOurs(std::string("SET PROPERTY DateSeparator OF DATABASE TO '") + c.separator + "'"), 0u);
        Rows rows;
        ASSERT_EQ(orx::test::ErrorOf([&] { rows = RunOursText(std::string("SELECT ") + c.expression); }), 0u);
        ASSERT_EQ(rows.size(), 1u);
        std::string const shown = c.shown;
        EXPECT_EQ(Show(rows[0]), shown == "NULL" ? "(NULL)" : "('" + shown + "')");
    }
}

}  // namespace
}  // namespace orx::zsql::test
