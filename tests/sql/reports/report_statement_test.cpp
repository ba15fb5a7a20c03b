// REPORT: without a reports product every form that parses is refused with
// the coded error of a missing product; with the test product installed a
// report is made from the statement's texts and bound values and rendered
// into one record "Report_Result" of the kind its format asks; each refusal
// answers its code and leaves nothing behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/i_database.h"
#include "kernel/process/fake_client_handler.h"
#include "sql/reports/report_rendering.h"
#include "sql/reports/test_reports_product.h"
#include "sql/sql_differential.h"
#include "zshared/errors/exception.h"
#include "zshared/strings/base64.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_factory.h"

namespace orx::zsql::test {
namespace {

class ReportStatement : public SqlDifferential {};

TEST_F(ReportStatement, EachFormIsRefusedAsNotAvailable) {
    ASSERT_EQ(ExecOurs("CREATE TABLE t (a INTEGER)"), 0u);
    struct Case {
        char const* text;
        std::uint32_t code;
    } const cases[] = {
        {"REPORT p.r FROM 'db' USING 'SELECT a FROM t'", 0x0A000},
        {"REPORT p.r FROM 'db' USING 'q' AS PDF PAGES 2 TO 5 ENCODE BASE64", 0x0A000},
        {"REPORT p.r FROM 'db' USING 'q' AS HTML", 0x0A000},
        {"REPORT p.r FROM 'db' USING 'q' AS JPG ENCODE BASE64", 0x0A000},
        // The missing product is found before the texts are looked at.
        {"REPORT p.r FROM nowhere USING 'q'", 0x0A000},
        {"SELECT a FROM t FOR REPORT p.r", 0x0A000},
        {"REPORT p.r FROM 'db' USING 'q' AS XML", 0x71000},
        {"REPORT p r FROM 'db' USING 'q'", 0x71000},
        {"REPORT p.r USING 'q'", 0x71000},
        {"REPORT p.r FROM 'db' USING 'q' PAGES 1 TO 2 AS PDF", 0x71000},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(ExecOurs(c.text), c.code) << c.text;
        EXPECT_EQ(db->get_BaseDatabase()->get_TableCount(), 1u) << c.text;
    }
    try {
        db->SqlExecute(String("REPORT p.r FROM 'db' USING 'q'"), smart_ptr<BindValues>());
        ADD_FAILURE() << "REPORT ran";
    } catch (xException const& e) {
        EXPECT_NE(e.get_ErrorString().toUtf8().find("ZReport is not available"), std::string::npos)
            << e.get_ErrorString().toUtf8();
    }
}

std::string Hex(std::string const& bytes) {
    static char const digits[] = "0123456789ABCDEF";
    std::string out = "x'";
    for (unsigned char b : bytes) out += digits[b >> 4], out += digits[b & 15];
    return out + "'";
}

std::string Base64(std::string const& bytes) {
    return DataToBase64(reinterpret_cast<std::uint8_t const*>(bytes.data()), bytes.size());
}

// What the one cell of a rendered report reads as: Base64 text, the text
// itself for HTML, the bytes for PDF and JPG; NULL for nothing.
Cell RenderedCell(std::uint32_t output, std::int32_t first, std::int32_t last, std::string const& made, bool base64) {
    std::string const bytes = TestReport::Rendering(output, first, last, made);
    if (bytes.empty()) return Cell::Null();
    if (base64) return Cell::Text(Base64(bytes));
    return Cell::Text(output == kReportOutputHtml ? bytes : Hex(bytes));
}

TEST_F(ReportStatement, RendersTheReportMadeFromItsTextsInTheFormatAsked) {
    ReportLog log;
    ReportsProductScope product(log);
    product->AddProject("sales", {"monthly", "empty"});
    struct Case {
        char const* text;
        std::uint32_t output;
        std::int32_t first, last;
        bool base64;
        char const* made;  // what the report was made from
    } const cases[] = {
        {"REPORT sales.monthly FROM 'db1' USING 'SELECT a FROM t'", kReportOutputPdf, 0, 0, false,
         "db1|SELECT a FROM t|0 values"},
        {"REPORT sales.monthly FROM 'db1' USING 'q' AS PDF", kReportOutputPdf, 0, 0, false, "db1|q|0 values"},
        {"REPORT sales.monthly FROM 'db1' USING 'q' AS HTML", kReportOutputHtml, 0, 0, false, "db1|q|0 values"},
        {"REPORT sales.monthly FROM 'd\xC3\xA9' USING 'q' AS HTML ENCODE BASE64", kReportOutputHtml, 0, 0, true,
         "d\xC3\xA9|q|0 values"},
        {"REPORT sales.monthly FROM 'db1' USING 'q' AS JPG PAGES 2 TO 5", kReportOutputJpg, 2, 5, false,
         "db1|q|0 values"},
        {"REPORT sales.monthly FROM 'db1' USING 'q' PAGES 3 TO 3 ENCODE BASE64", kReportOutputPdf, 3, 3, true,
         "db1|q|0 values"},
        {"REPORT sales.monthly FROM 'db1' USING 'q' AS JPG ENCODE BASE64", kReportOutputJpg, 0, 0, true,
         "db1|q|0 values"},
        // A report that renders nothing gives one NULL.
        {"REPORT sales.empty FROM 'db1' USING 'q' AS HTML", kReportOutputHtml, 0, 0, false, "db1|q|0 values"},
        {"REPORT sales.empty FROM 'db1' USING 'q'", kReportOutputPdf, 0, 0, false, "db1|q|0 values"},
    };
    for (int round = 0; round < 2; ++round) {
        for (Case const& c : cases) {
            SCOPED_TRACE(c.text);
            log.calls.clear();
            Rows const rows = RunOursListing(c.text);
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(columns, std::vector<std::string>{"Report_Result"});
            bool const text = c.base64 || c.output == kReportOutputHtml;
            EXPECT_EQ(columnTypes, std::vector<std::uint32_t>{text ? kTypeText : kTypeBLOB});
            EXPECT_EQ(columnNullable, std::vector<bool>{true});
            bool const empty = std::string(c.text).find(".empty") != std::string::npos;
            std::string const report = empty ? "empty" : "monthly";
            EXPECT_EQ(Show(rows[0][0]), Show(RenderedCell(c.output, c.first, c.last, empty ? "" : c.made, c.base64)));
            std::vector<std::string> calls = {"get_Project sales", "CreateReport " + report + " " + c.made,
                                              "RenderReport " + std::to_string(c.output) + " " +
                                                  std::to_string(c.first) + " " + std::to_string(c.last)};
            if (!empty) calls.push_back("FreeReportData");
            EXPECT_EQ(log.calls, calls);
            EXPECT_EQ(log.buffersOut, 0);
        }
        // The result tables went with their cursors.
        EXPECT_EQ(db->get_BaseDatabase()->get_TableCount(), 0u);
        Reopen();
    }
}

// In a block a REPORT statement follows the statement before it as FOR
// REPORT follows its query: after a query it is still a statement of its
// own, and a query's own FOR REPORT still renders the query.
TEST_F(ReportStatement, AReportAfterAQueryInABlockIsAStatementOfItsOwn) {
    ReportLog log;
    ReportsProductScope product(log);
    product->AddProject("p", {"r"});
    ASSERT_EQ(ExecOurs("CREATE TABLE t (a INTEGER)"), 0u);
    ASSERT_EQ(ExecOurs("INSERT INTO t VALUES (1)"), 0u);
    ASSERT_EQ(ExecOurs("CREATE PROCEDURE pr() BEGIN SELECT a FROM t; END"), 0u);
    std::string const report = "CreateReport r db1|q|0 values";
    struct Case {
        char const* text;
        std::vector<std::string> made;  // the reports made, in order ("cursor": over a query's rows)
    } const cases[] = {
        {"BEGIN SELECT a FROM t; REPORT p.r FROM 'db1' USING 'q'; END", {report}},
        {"BEGIN SELECT a FROM t ORDER BY a LIMIT 1; REPORT p.r FROM 'db1' USING 'q' AS HTML; END", {report}},
        {"BEGIN SELECT a FROM t FOR JSON; REPORT p.r FROM 'db1' USING 'q'; END", {report}},
        {"BEGIN DECLARE x INTEGER; SET x = SELECT a FROM t; REPORT p.r FROM 'db1' USING 'q'; END", {report}},
        {"BEGIN CALL pr(); REPORT p.r FROM 'db1' USING 'q'; END", {report}},
        {"BEGIN SELECT a FROM t FOR REPORT p.r; REPORT p.r FROM 'db1' USING 'q'; END", {"cursor", report}},
        {"BEGIN SELECT a FROM t FOR REPORT p.r AS HTML; SELECT 1; END", {"cursor"}},
        {"BEGIN SELECT a FROM t FOR REPORT p.r; END", {"cursor"}},
        {"SELECT a FROM t FOR REPORT p.r PAGES 1 TO 2", {"cursor"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        log.calls.clear();
        EXPECT_EQ(ExecOurs(c.text), 0u);
        std::vector<std::string> made;
        for (std::string const& call : log.calls) {
            if (call.rfind("MakeReportForCursor ", 0) == 0) made.push_back("cursor");
            else if (call.rfind("CreateReport ", 0) == 0) made.push_back(call);
        }
        EXPECT_EQ(made, c.made);
    }
}

TEST_F(ReportStatement, TheReportIsGivenTheBoundValues) {
    ReportLog log;
    ReportsProductScope product(log);
    product->AddProject("p", {"r"});
    smart_ptr<BindValues> values(new BindValues(2, kOwnItems));
    smart_ptr<I_Value> number = internal::CreateValue(kTypeLLong, internal::kValueNullable);
    number->put_LLong(42);
    values->AddItem(number);
    values->AddItem(internal::CreateValue(kTypeLLong, internal::kValueNullable));
    db->SqlExecute(String("REPORT p.r FROM 'src' USING 'SELECT 1'"), values);
    ASSERT_GE(log.calls.size(), 2u);
    EXPECT_EQ(log.calls[1], "CreateReport r src|SELECT 1|2 values: 42,NULL");
}

TEST_F(ReportStatement, RefusalsAnswerTheirCodesAndLeaveNothing) {
    ReportLog log;
    ReportsProductScope product(log);
    product->AddProject("p", {"r"});
    ASSERT_EQ(ExecOurs("CREATE TABLE t (a INTEGER)"), 0u);
    struct Case {
        char const* text;
        std::uint32_t code;
        std::vector<std::string> calls;
    } const cases[] = {
        {"REPORT nope.r FROM 'db' USING 'q'", 0x95507, {"get_Project nope"}},
        {"REPORT p.nope FROM 'db' USING 'q'", 0x95501, {"get_Project p", "CreateReport nope db|q|0 values"}},
        {"SELECT a FROM t FOR REPORT nope.r", 0x95507, {"get_Project nope"}},
        // An unknown report is found when the statement runs, over the query's cursor.
        {"SELECT a FROM t FOR REPORT p.nope", 0x95501, {"get_Project p", "MakeReportForCursor nope SELECT a FROM t"}},
        {"SELECT a FROM t FOR XML RAW WITH CDATA FOR REPORT p.r", 0xA000, {}},
        {"SELECT a FROM t FOR JSON FOR REPORT p.r", 0xA000, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        log.calls.clear();
        EXPECT_EQ(ExecOurs(c.text), c.code);
        EXPECT_EQ(log.calls, c.calls);
        EXPECT_EQ(db->get_BaseDatabase()->get_TableCount(), 1u);
    }
    // A format the statements cannot write, as a caller of the shared step may give it.
    try {
        PreprocessSqlForReports(String("p"), static_cast<EZReportFormat>(3));
        ADD_FAILURE() << "format 3 taken";
    } catch (xException const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
        EXPECT_NE(e.get_ErrorString().toUtf8().find("Report format is not available"), std::string::npos);
    }
}

// Under a host server, a project the server has not open is opened from
// its file first; one it has open is taken as it is.
TEST_F(ReportStatement, UnderAHostServerAProjectNotOpenIsOpenedFromItsFile) {
    ReportLog log;
    ReportsProductScope product(log);
    product->AddProject("sales", {"r"});
    orx::test::FakeClientHandler client;
    orx::test::ClientScope scope(&client);
    EXPECT_EQ(ExecOurs("REPORT sales.r FROM 'db' USING 'q'"), 0u);
    EXPECT_EQ(client.mCalls, std::vector<std::string>{"OpenProjectFile sales.zsp"});
    client.mCalls.clear();
    EXPECT_EQ(ExecOurs("SELECT 1 FOR REPORT sales.r"), 0u);
    EXPECT_EQ(client.mCalls, std::vector<std::string>{});
    EXPECT_EQ(ExecOurs("REPORT other.r FROM 'db' USING 'q'"), 0x95507u);
    EXPECT_EQ(client.mCalls, std::vector<std::string>{"OpenProjectFile other.zsp"});
    // A project name that would reach out of the server's folder is refused
    // before the server is asked to open anything.
    for (char const* text : {"REPORT \"../other\".r FROM 'db' USING 'q'", "SELECT 1 FOR REPORT \"/etc/x\".r"}) {
        client.mCalls.clear();
        EXPECT_EQ(ExecOurs(text), 0x55502u) << text;
        EXPECT_EQ(client.mCalls, std::vector<std::string>{}) << text;
    }
}

}  // namespace
}  // namespace orx::zsql::test
