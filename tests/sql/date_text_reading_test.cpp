// Date, time and date-time texts as users write them, through every place
// a statement turns a text into one: a VALUES row, a bound string, UPDATE
// SET, INSERT ... SELECT and UPDATE from a text column, a column's
// DEFAULT, a literal, CAST and a comparison in WHERE. Under each date
// format setting every form of the setting and every ISO 8601 form reads
// as the same value, and a text that is neither (a day past its month,
// month 13, a word, the empty text) is refused with 0x22007 naming the
// text and the forms expected, leaving every row as it was. What was
// written is read back after a reopen. SQLite has no date type (it keeps
// any text), so the engine is checked against the values themselves.
#include <map>
#include <string>
#include <vector>

#include "sql/i_sql_statement.h"
#include "sql/sql_differential.h"
#include "support/error_of.h"
#include "zshared/errors/exception.h"

namespace orx::zsql::test {
namespace {

constexpr std::uint32_t kInvalidDateTime = 0x22007;

char const* ColumnOf(DateKind kind) {
    switch (kind) {
        case DateKind::kDate: return "day";
        case DateKind::kTime: return "t";
        default: return "dt";
    }
}

struct ReadCase {
    DateKind kind;
    DateText text;
};

// Every form of a few values of each kind, and texts that are no value of
// the kind, in the setting.
std::vector<ReadCase> CasesOf(DateFormatSetting const& setting) {
    std::vector<ReadCase> cases;
    auto add = [&](DateKind kind, int y, int m, int d, int h, int mi, int s, int ms) {
        for (DateText const& t : DateTextForms(setting, kind, y, m, d, h, mi, s, ms)) cases.push_back({kind, t});
    };
    add(DateKind::kDate, 2026, 6, 1, 0, 0, 0, 0);
    add(DateKind::kDate, 2024, 2, 29, 0, 0, 0, 0);  // a leap day
    add(DateKind::kDate, 1999, 12, 31, 0, 0, 0, 0);
    add(DateKind::kDate, 2020, 3, 5, 0, 0, 0, 0);    // one-digit parts
    add(DateKind::kTime, 0, 0, 0, 0, 0, 0, 0);
    add(DateKind::kTime, 0, 0, 0, 23, 59, 59, 999);
    add(DateKind::kTime, 0, 0, 0, 7, 5, 0, 0);
    add(DateKind::kDateTime, 2026, 1, 31, 0, 0, 0, 0);  // midnight: the date alone too
    add(DateKind::kDateTime, 2008, 2, 29, 13, 45, 30, 250);
    // What is no value: impossible days and months in the setting's order
    // and in ISO, words, times past their range, the empty text.
    auto sep = std::string(1, setting.separator);
    auto inSetting = [&](int y, int m, int d) {
        std::string const year = std::to_string(y), month = std::to_string(m), day = std::to_string(d);
        switch (setting.name[0]) {
            case 'M': return month + sep + day + sep + year;
            case 'D': return day + sep + month + sep + year;
            default: return year + sep + month + sep + day;
        }
    };
    for (std::string const& bad :
         {inSetting(2026, 2, 30), inSetting(2023, 2, 29), inSetting(2026, 13, 1), inSetting(2026, 0, 10),
          inSetting(2026, 4, 31), inSetting(2026, 6, 0), inSetting(2020, 31, 1), std::string("2026-02-30"),
          std::string("2026-13-01"), std::string("2026-00-10"), std::string("soon"), std::string("")}) {
        cases.push_back({DateKind::kDate, {bad, ""}});
        cases.push_back({DateKind::kDateTime, {bad.empty() ? bad : bad + " 10:00", ""}});
    }
    for (char const* bad : {"2026-01-01 25:00", "2026-01-01 10:60", "2026-01-01 x", "tomorrow"})
        cases.push_back({DateKind::kDateTime, {bad, ""}});
    for (char const* bad : {"24:00", "10:60", "12:30:61", "noon", "7 pm", "1230", ""})
        cases.push_back({DateKind::kTime, {bad, ""}});
    return cases;
}

class DateTextReading : public SqlDifferentialWithoutSyncs {
protected:
    void SetUp() override {
        SqlDifferentialWithoutSyncs::SetUp();
        ASSERT_EQ(ExecOurs("CREATE TABLE d (id INTEGER, day DATE, t TIME, dt DATETIME, s VARCHAR(40))"), 0u);
    }

    std::uint32_t Bound(std::string const& text, std::string const& value) {
        smart_ptr<I_SqlStatement> statement = db->CreateStatement(String::fromUtf8(text));
        statement->Bind_string(0, String::fromUtf8(value));
        std::uint32_t const code = orx::test::ErrorOf([&] { statement->SqlExecute(); });
        db->RemoveStatement(*statement);
        return code;
    }

    std::string One(std::string const& query) {
        Rows rows = RunOursText(query);
        if (rows.size() != 1 || rows[0].size() != 1) return "<" + std::to_string(rows.size()) + " rows>";
        return rows[0][0].kind == Cell::kNull ? "NULL" : rows[0][0].text;
    }

    std::string Ids(std::string const& query) {
        std::string ids;
        for (Row const& row : RunOursText(query)) ids += std::to_string(row.at(0).i) + " ";
        return ids;
    }

    std::string Quoted(std::string const& text) { return "'" + text + "'"; }

    // Writes the case through every path as rows base + 1 ... (default
    // tables "df<base>"); what each stored goes into `expected`.
    void WriteThroughEveryPath(ReadCase const& c, int base) {
        std::string const col = ColumnOf(c.kind), kind = DateKindName(c.kind), text = Quoted(c.text.ours);
        std::string const id = std::to_string(base);
        auto row = [&](int k) { return std::to_string(base + k); };
        std::vector<std::pair<int, std::uint32_t>> written;
        // VALUES, a bound string, UPDATE SET, a literal.
        written.push_back({1, ExecOurs("INSERT INTO d (id, " + col + ") VALUES (" + row(1) + ", " + text + ")")});
        written.push_back({2, Bound("INSERT INTO d (id, " + col + ") VALUES (" + row(2) + ", ?)", c.text.ours)});
        ASSERT_EQ(ExecOurs("INSERT INTO d (id) VALUES (" + row(3) + ")"), 0u);
        written.push_back({3, ExecOurs("UPDATE d SET " + col + " = " + text + " WHERE id = " + row(3))});
        // From a text column: INSERT ... SELECT and UPDATE.
        ASSERT_EQ(ExecOurs("INSERT INTO d (id, s) VALUES (" + row(9) + ", " + text + ")"), 0u);
        written.push_back(
            {4, ExecOurs("INSERT INTO d (id, " + col + ") SELECT " + row(4) + ", s FROM d WHERE id = " + row(9))});
        written.push_back({9, ExecOurs("UPDATE d SET " + col + " = s WHERE id = " + row(9))});
        // The empty text is the zero date as a literal (a dump's date never set).
        if (!c.text.ours.empty())
            written.push_back({5, ExecOurs("INSERT INTO d (id, " + col + ") VALUES (" + row(5) + ", " + kind + " " +
                                           text + ")")});
        written.push_back({6, ExecOurs("CREATE TABLE df" + id + " (id INTEGER, v " + kind + " DEFAULT " + text + ")")});
        for (auto const& [k, code] : written) {
            SCOPED_TRACE("path " + std::to_string(k));
            EXPECT_EQ(code, c.text.valid() ? 0u : kInvalidDateTime);
            if (code != 0) continue;
            if (k == 6) {
                ASSERT_EQ(ExecOurs("INSERT INTO df" + id + " (id) VALUES (1)"), 0u);
                defaults["df" + id] = c.text.sqlite;
            } else {
                expected[base + k] = c.text.sqlite;
            }
        }
        // A refused row is not there, a refused update left NULL.
        if (!c.text.valid()) {
            EXPECT_EQ(Ids("SELECT id FROM d WHERE id > " + id + " AND id < " + row(10) + " ORDER BY id"),
                      row(3) + " " + row(9) + " ");
            EXPECT_EQ(One("SELECT " + col + " FROM d WHERE id = " + row(3)), "NULL");
            EXPECT_EQ(TextFails("SELECT id FROM d WHERE " + col + " = " + text), kInvalidDateTime);
            if (!c.text.ours.empty()) {
                EXPECT_EQ(TextFails("SELECT CAST(" + text + " AS " + kind + ")"), kInvalidDateTime);
                std::string const message =
                    MessageOf("INSERT INTO d (id, " + col + ") VALUES (" + row(1) + ", " + text + ")");
                EXPECT_NE(message.find(kind + " " + text + " for column 'd." + col + "': expected "), std::string::npos)
                    << message;
            }
            return;
        }
        EXPECT_EQ(One("SELECT CAST(" + text + " AS " + kind + ")"), c.text.sqlite);
        // WHERE reads the text as the same value: every row of the case.
        std::string ids;
        for (int k : {1, 2, 3, 4, 5, 9}) ids += row(k) + " ";
        EXPECT_EQ(Ids("SELECT id FROM d WHERE " + col + " = " + text + " AND id > " + id + " AND id < " + row(10) +
                      " ORDER BY id"),
                  ids);
    }

    std::map<int, std::string> expected;
    std::map<std::string, std::string> defaults;
};

TEST_F(DateTextReading, EveryFormOfEverySettingAndIsoReadsOthersAreRefused) {
    int base = 0;
    for (DateFormatSetting const& setting : DateFormatSettings()) {
        UseDateFormat(setting);
        for (ReadCase const& c : CasesOf(setting)) {
            SCOPED_TRACE(std::string(setting.name) + " '" + setting.separator + "' " + DateKindName(c.kind) + " '" +
                         c.text.ours + "'");
            base += 10;
            WriteThroughEveryPath(c, base);
            if (HasFatalFailure()) return;
        }
    }
    // What was written reads back, whatever format the database is given now.
    Reopen();
    std::map<int, std::string> stored;
    for (Row const& row : RunOursText("SELECT id, day, t, dt FROM d")) {
        for (std::size_t c = 1; c <= 3; ++c)
            if (row[c].kind != Cell::kNull) stored[static_cast<int>(row[0].i)] = row[c].text;
    }
    EXPECT_EQ(stored, expected);
    for (auto const& [table, shown] : defaults) EXPECT_EQ(One("SELECT v FROM " + table), shown) << table;
}

// A new database reads the ISO texts it writes, whatever the system's
// format gave it: the literal and the CAST of its own output.
TEST_F(DateTextReading, ANewDatabaseReadsBackItsOwnOutput) {
    for (DateFormatSetting const& setting : DateFormatSettings()) {
        UseDateFormat(setting);
        SCOPED_TRACE(std::string(setting.name) + setting.separator);
        EXPECT_EQ(One("SELECT DATE '2026-06-01'"), "2026-06-01");
        EXPECT_EQ(One("SELECT CAST('2026-03-01' AS DATE)"), "2026-03-01");
        EXPECT_EQ(One("SELECT TIME '10:30:00'"), "10:30:00.000");
        EXPECT_EQ(One("SELECT DATETIME '2026-06-01 10:30:00.125'"), "2026-06-01 10:30:00.125");
        ASSERT_EQ(ExecOurs("INSERT INTO d (id, day, t, dt) VALUES (1, CURDATE(), '12:00', NOW())"), 0u);
        for (char const* col : {"day", "t", "dt"}) {
            std::string const shown = One(std::string("SELECT ") + col + " FROM d WHERE id = 1");
            EXPECT_EQ(Ids(std::string("SELECT id FROM d WHERE ") + col + " = '" + shown + "'"), "1 ") << col;
        }
        ASSERT_EQ(ExecOurs("DELETE FROM d"), 0u);
    }
}

// A date, time or date-time cast to another of the kinds takes its part,
// from a column, an expression over one, an aggregate and a cast text, in
// the select list, in WHERE and into a column, where it read the encoded
// number as the other kind ('2705280-07-26' for a date-time's date, a
// comparison with the date that held for no row). A date is a date-time at
// midnight; a time one on today's date. A date and a time are not cast to
// each other (0x9050B), as standard SQL gives them no common part.
TEST_F(DateTextReading, ADateKindCastToAnotherTakesItsPart) {
    ASSERT_EQ(ExecOurs("INSERT INTO d (id, day, t, dt) VALUES (1, '2027-01-03', '11:22:33.444', "
                       "'2027-01-03 10:20:30.250'), (2, NULL, NULL, NULL)"),
              0u);
    struct Case {
        char const* text;
        char const* shown;
    } const cases[] = {
        {"SELECT CAST(dt AS DATE) FROM d WHERE id = 1", "2027-01-03"},
        {"SELECT CAST(dt AS TIME) FROM d WHERE id = 1", "10:20:30.250"},
        {"SELECT CAST(day AS DATETIME) FROM d WHERE id = 1", "2027-01-03 00:00:00.000"},
        {"SELECT SUBSTR(CAST(t AS DATETIME) || '', 12) FROM d WHERE id = 1", "11:22:33.444"},
        {"SELECT CAST(COALESCE(dt, dt) AS DATE) FROM d WHERE id = 1", "2027-01-03"},
        {"SELECT CAST(MAX(dt) AS DATE) FROM d", "2027-01-03"},
        {"SELECT CAST(CAST('2027-01-03 10:20:30' AS DATETIME) AS DATE)", "2027-01-03"},
        {"SELECT CAST(CAST(dt AS DATE) AS DATETIME) FROM d WHERE id = 1", "2027-01-03 00:00:00.000"},
        {"SELECT CASE WHEN CAST(dt AS DATE) = day AND CAST(day AS DATETIME) < dt THEN 'held' END FROM d WHERE id = 1",
         "held"},
        {"SELECT CAST(dt AS DATE) || '|' FROM d WHERE id = 1", "2027-01-03|"},
        {"SELECT CAST(dt AS DATE) FROM d WHERE id = 2", "NULL"},
    };
    ASSERT_EQ(ExecOurs("INSERT INTO d (id, day, t) SELECT 3, CAST(dt AS DATE), CAST(dt AS TIME) FROM d WHERE id = 1"), 0u);
    for (int round = 0; round < 2; ++round) {
        for (Case const& c : cases) EXPECT_EQ(One(c.text), c.shown) << c.text;
        EXPECT_EQ(Ids("SELECT id FROM d WHERE CAST(dt AS DATE) = '2027-01-03' ORDER BY id"), "1 ");
        EXPECT_EQ(Ids("SELECT id FROM d WHERE CAST(dt AS TIME) IS NULL ORDER BY id"), "2 3 ");
        EXPECT_EQ(Ids("SELECT id FROM d WHERE CAST(t AS DATETIME) > '2020-01-01' ORDER BY id"), "1 3 ");
        EXPECT_EQ(One("SELECT day FROM d WHERE id = 3"), "2027-01-03");
        EXPECT_EQ(One("SELECT t FROM d WHERE id = 3"), "10:20:30.250");
        for (char const* text : {"SELECT CAST(day AS TIME) FROM d", "SELECT CAST(t AS DATE) FROM d"})
            EXPECT_EQ(ExecOurs(text), 0x9050Bu) << text;
        Reopen();
    }
}

}  // namespace
}  // namespace orx::zsql::test
