// SELECT ... FOR REPORT: the report is made over the query's own cursor,
// which holds the rows SQLite gives for the same query and answers the
// query's text without its FOR REPORT clause; the rendered report takes the
// cursor's place as one record "Report_Result".
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "database/i_database.h"
#include "fields/i_fld_blob.h"
#include "sql/cursor.h"
#include "sql/reports/report_rendering.h"
#include "sql/reports/test_reports_product.h"
#include "sql/sql_differential.h"
#include "storage/tables/i_table_storage.h"
#include "zshared/values/field_types.h"
#include "zshared/values/storage_type.h"

namespace orx::zsql::test {
namespace {

// Runs SELECT ... FOR REPORT statements against a test reports product that writes what it is
// asked and what it reads into a shared log. Tests install the product first, then make and fill
// the table, run a statement, and check both the log and the one record that comes back. Tables
// are made and filled alike in SQLite, whose answer to the query without its clause is the measure
// for the logged rows. Other tests here check the query text, the column's type, the order of
// product calls and where a large result is stored.
class ForReport : public SqlDifferential {
protected:
    // Outlives each statement: query and rows are compared as those of the latest report, while
    // calls keeps growing until a test clears it.
    ReportLog log;

    void MakeTable() {
        char const* create = "CREATE TABLE t (a INTEGER, b VARCHAR(20), c DOUBLE)";
        ASSERT_EQ(ExecOurs(create), 0u);
        ASSERT_EQ(ExecSqlite(create), 0);
    }
    // Each draw sits in its own statement or behind a ?:, so a seed gives the same rows on every
    // run. Column a gets NULL or -10 to 29, and the cast to int comes before the subtraction
    // because an unsigned 3 - 10 would wrap. Column c ends in .5, which a double holds exactly, so
    // no rounding can make the two sides differ.
    void InsertRandomRows(std::mt19937& random, int count) {
        for (int i = 0; i < count; ++i) {
            std::string const a = random() % 7 == 0 ? "NULL" : std::to_string(static_cast<int>(random() % 40) - 10);
            std::string const b = random() % 5 == 0 ? "NULL" : "'w" + std::to_string(random() % 12) + "'";
            std::string const c = random() % 6 == 0 ? "NULL" : std::to_string(random() % 1000) + ".5";
            std::string const insert = "INSERT INTO t (a, b, c) VALUES (" + a + ", " + b + ", " + c + ")";
            ASSERT_EQ(ExecOurs(insert), 0u) << insert;
            ASSERT_EQ(ExecSqlite(insert), 0) << insert;
        }
    }
};

// Many seeds; rows added and the databases reopened between rounds: the
// product reads, through the cursor, the rows SQLite answers.
TEST_F(ForReport, TheReportReadsTheQuerysRowsAndText) {
    ReportsProductScope product(log);
    product->AddProject("p", {"listing"});
    MakeTable();
    struct Query {
        char const* text;
        // Ordered only where the query fixes the order or gives a single row; rows tied on both a
        // and b are identical, so their order cannot show.
        Compare mode;
    } const queries[] = {
        {"SELECT a, b FROM t WHERE a > 3 ORDER BY a, b", Compare::kOrdered},
        {"SELECT * FROM t", Compare::kMultiset},
        {"SELECT COUNT(*), SUM(a), MAX(c) FROM t", Compare::kOrdered},
        {"SELECT b, COUNT(*) FROM t GROUP BY b", Compare::kMultiset},
        {"SELECT DISTINCT b FROM t WHERE b IS NOT NULL ORDER BY b DESC LIMIT 3", Compare::kOrdered},
        {"SELECT a FROM t WHERE a IS NULL OR c < 300", Compare::kMultiset},
        {"SELECT a FROM t WHERE a < -100", Compare::kMultiset},
    };
    // Both tables are emptied for each seed, then grow over three rounds of 0 to 24 rows, so a
    // query may see an empty table or up to 72 rows.
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        ExecOurs("DELETE FROM t");
        ExecSqlite("DELETE FROM t");
        for (int round = 0; round < 3; ++round) {
            InsertRandomRows(random, static_cast<int>(random() % 25));
            Reopen();
            for (Query const& q : queries) {
                for (char const* format : {" AS HTML", "", " AS JPG ENCODE BASE64"}) {
                    std::string const text = std::string(q.text) + " FOR REPORT p.listing" + format;
                    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + text);
                    Rows const result = RunOursListing(text);
                    // One record comes back however many rows the query has: a < -100 matches
                    // nothing, as a is never below -10, and still gives a report.
                    ASSERT_EQ(result.size(), 1u);
                    EXPECT_EQ(columns, std::vector<std::string>{"Report_Result"});
                    EXPECT_EQ(log.query, q.text);
                    EXPECT_EQ(DiffRows(log.rows, RunSqlite(q.text), q.mode), "");
                    // The expected report is built from the query's text and a line for each
                    // logged row; with no rows it is the text alone.
                    std::string made = q.text;
                    for (Row const& row : log.rows) made += "\n" + Show(row);
                    // No AS clause means PDF, so the empty format is tested first.
                    std::uint32_t const output = *format == '\0' ? kReportOutputPdf
                                                 : std::string(format) == " AS HTML" ? kReportOutputHtml
                                                                                     : kReportOutputJpg;
                    std::string const bytes = TestReport::Rendering(output, 0, 0, made);
                    // Only HTML without ENCODE comes back as plain text that can be compared
                    // directly with the rendered bytes.
                    if (output == kReportOutputHtml) {
                        EXPECT_EQ(Show(result[0][0]), Show(Cell::Text(bytes)));
                    }
                    // Checked after each statement, so a rendering buffer not given back shows up
                    // at the query that kept it.
                    EXPECT_EQ(log.buffersOut, 0);
                }
            }
        }
    }
}

// The report query text is the statement's text up to the end of the token
// before the first FOR REPORT.
TEST(ReportQueryText, IsTheTextBeforeTheForReportClause) {
    struct Case {
        char const* statement;
        char const* query;
    } const cases[] = {
        {"SELECT * FROM t FOR REPORT p.r", "SELECT * FROM t"},
        {"select a from t for report p.r as html", "select a from t"},
        {"SELECT a FROM t /* note */ FOR\n  REPORT p.r", "SELECT a FROM t"},
        {"SELECT 'for report' AS \"for\" FROM t FOR REPORT p.r", "SELECT 'for report' AS \"for\" FROM t"},
        {"SELECT '\xC3\xA9\xF0\x9F\x98\x80' FROM t FOR REPORT p.r", "SELECT '\xC3\xA9\xF0\x9F\x98\x80' FROM t"},
        {"SELECT a FROM t FOR JSON FOR REPORT p.r", "SELECT a FROM t FOR JSON"},
        {"SELECT a FROM t", ""},
        {"FOR REPORT p.r", ""},
        {"", ""},
    };
    // The end is found by tokens, not by searching for words: 'for report' in a literal and "for"
    // as a quoted name do not end the query, nor does FOR JSON. A comment before the clause is no
    // token and is dropped. The multibyte characters would expose a position counted in the wrong
    // units. With no clause, or nothing before it, the result is empty.
    for (Case const& c : cases)
        EXPECT_EQ(ReportQueryText(String::fromUtf8(c.statement)).toUtf8(), c.query) << c.statement;
}

TEST_F(ForReport, EachFormatGivesItsColumnAndRunsAgainWithANewReport) {
    ReportsProductScope product(log);
    product->AddProject("p", {"r", "empty"});
    MakeTable();
    std::mt19937 random(7);
    InsertRandomRows(random, 5);
    struct Case {
        char const* clause;
        std::uint32_t type;
        std::uint32_t output;
        // Both are 0 when the clause has no PAGES, and are passed to the product that way.
        std::int32_t first, last;
        // Set for the report that renders to nothing: the record is still there, but its value is
        // NULL.
        bool null;
    } const cases[] = {
        {"FOR REPORT p.r", kTypeBLOB, kReportOutputPdf, 0, 0, false},
        {"FOR REPORT p.r AS PDF PAGES 2 TO 9", kTypeBLOB, kReportOutputPdf, 2, 9, false},
        {"FOR REPORT p.r AS HTML", kTypeText, kReportOutputHtml, 0, 0, false},
        {"FOR REPORT p.r AS JPG", kTypeBLOB, kReportOutputJpg, 0, 0, false},
        {"FOR REPORT p.r AS PDF ENCODE BASE64", kTypeText, kReportOutputPdf, 0, 0, false},
        {"FOR REPORT p.r AS HTML PAGES 1 TO 1 ENCODE BASE64", kTypeText, kReportOutputHtml, 1, 1, false},
        {"FOR REPORT p.empty AS JPG", kTypeBLOB, kReportOutputJpg, 0, 0, true},
    };
    for (Case const& c : cases) {
        std::string const text = std::string("SELECT a, b FROM t ORDER BY a ") + c.clause;
        SCOPED_TRACE(text);
        log.calls.clear();
        // Prepared once and run twice, then run once more through SqlSelect,
        // which prepares it again.
        Rows const rows = RunOursText(text);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0].kind == Cell::kNull, c.null);
        std::string const report = c.null ? "empty" : "r";
        std::string const render = "RenderReport " + std::to_string(c.output) + " " + std::to_string(c.first) + " " +
                                   std::to_string(c.last);
        // The calls of one execution; a NULL rendering leaves no data to free, so its run has no
        // FreeReportData.
        std::vector<std::string> run = {"MakeReportForCursor " + report + " SELECT a, b FROM t ORDER BY a", render};
        if (!c.null) run.push_back("FreeReportData");
        // The project is looked up once per preparation, not per run. For a report with data that
        // makes 1 + 3 + 3 calls for the statement run twice and 1 + 3 for the one prepared again,
        // 11 in all; for the empty one 8.
        std::vector<std::string> calls = {"get_Project p"};
        calls.insert(calls.end(), run.begin(), run.end());
        calls.insert(calls.end(), run.begin(), run.end());
        calls.push_back("get_Project p");
        calls.insert(calls.end(), run.begin(), run.end());
        EXPECT_EQ(log.calls, calls);
        // Runs the statement again for its column description, so it must follow the check of the
        // calls, to which it would add.
        RunOursListing(text);
        EXPECT_EQ(columnTypes, std::vector<std::uint32_t>{c.type});
        // Nullable in every case, since a report can render to NULL whatever its format.
        EXPECT_EQ(columnNullable, std::vector<bool>{true});
    }
}

// In a script each statement's report is told its own query's text; a
// variable as REPORT's data source passes its current text.
TEST_F(ForReport, EachStatementOfAScriptTellsItsOwnQuery) {
    ReportsProductScope product(log);
    product->AddProject("p", {"r"});
    MakeTable();
    // The statements before and after the report must not leak into its query text.
    ASSERT_EQ(ExecOurs("INSERT INTO t (a) VALUES (1); SELECT a FROM t WHERE a = 1 FOR REPORT p.r; SELECT 2"), 0u);
    EXPECT_EQ(log.query, "SELECT a FROM t WHERE a = 1");
    EXPECT_EQ(log.rows.size(), 1u);
    // Drops the calls of the first script, so that index 1 below counts from the second.
    log.calls.clear();
    // The DEFAULT is overwritten before REPORT runs, so "second" in the call shows that the value
    // is read at execution.
    ASSERT_EQ(ExecOurs("BEGIN DECLARE src VARCHAR(20) DEFAULT 'first'; SET src = 'second'; "
                       "REPORT p.r FROM src USING 'q'; END"),
              0u);
    // Stops the test before calls[1] could be read past the end.
    ASSERT_GE(log.calls.size(), 2u);
    EXPECT_EQ(log.calls[1], "CreateReport r second|q|0 values");
}

// A report of at most 10 MiB is held in memory, a larger one on disk.
TEST_F(ForReport, ALargeReportIsHeldOnDisk) {
    ReportsProductScope product(log);
    // The number in each name is the size in bytes expected of its rendering: 10 * 1024 * 1024 =
    // 10485760 is the last size kept in RAM, and one byte more goes to disk.
    product->AddProject("p", {"big10485760", "big10485761"});
    struct Case {
        char const* text;
        std::uint32_t size;
        EStorageType storage;
    } const cases[] = {
        {"SELECT 1 FOR REPORT p.big10485760", 10485760, kStorage_RAM},
        {"SELECT 1 FOR REPORT p.big10485761", 10485761, kStorage_Disk},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        // The cursor itself is needed here, since the storage is reached through its table; it
        // stays held while the raw field and blob pointers taken from it are in use.
        smart_ptr<I_Cursor> cursor = db->SqlSelect(String(c.text));
        ASSERT_TRUE(cursor);
        ASSERT_TRUE(cursor->FirstRecord());
        I_FieldEx* field = cursor->get_FieldEx(1);
        // The type is settled before the field is asked for its blob interface, whose pointer is
        // checked in turn before use.
        ASSERT_EQ(field->get_Type(), kTypeBLOB);
        auto* blob = static_cast<I_FldBlob*>(field->QueryInterface(I_FldBlob::kIID));
        ASSERT_TRUE(blob);
        EXPECT_EQ(blob->get_DataSize(), c.size);
        smart_ptr<I_TableEx> table = cursor->get_Table();
        ASSERT_TRUE(table && table->get_Storage());
        EXPECT_EQ(table->get_Storage()->get_StorageType(), c.storage);
    }
}

}  // namespace
}  // namespace orx::zsql::test
