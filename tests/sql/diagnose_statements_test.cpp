// DIAGNOSE by SQL text: the report of a sound and of a damaged database,
// table, field and link as a one-row result of "fld_Text", the same text in
// "Diagnose_report.txt" beside the database or in the folder given, the
// levels, the refusals with their codes, and the trees of the grammar.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "database/i_database.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_statement.h"
#include "sql_differential.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

class DiagnoseStatements : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        LoadJoinTables();
    }
    // The report of the statement: its one row's text.
    std::string Report(std::string const& text) {
        Rows rows = RunOursListing(text);
        EXPECT_EQ(columns, std::vector<std::string>{"fld_Text"}) << text;
        EXPECT_EQ(columnTypes, std::vector<std::uint32_t>{kTypeText}) << text;
        EXPECT_EQ(rows.size(), 1u) << text;
        return rows.empty() || rows[0].empty() ? std::string() : rows[0][0].text;
    }
    std::string BesideTheDatabase() const { return folder->str() + "/Diagnose_report.txt"; }
    static std::string FileText(std::string const& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Record 2 of b leaves the index of its field ak: the index is out of
    // step with the table.
    void DamageAnIndex() {
        smart_ptr<I_TableEx> b = db->get_BaseDatabase()->get_Table(String("b"));
        b->put_RecID(2);
        b->get_Field(String("ak"))->DeleteFromIndex(2, false);
    }
};

TEST_F(DiagnoseStatements, ASoundDatabaseReportsNoProblem) {
    std::string const report = Report("DIAGNOSE DATABASE VERBOSE HIGH");
    EXPECT_EQ(report.find("Problems found"), std::string::npos) << report;
    EXPECT_FALSE(report.empty());
    // The report file beside the database holds the same text.
    EXPECT_EQ(FileText(BesideTheDatabase()), report);
    // A later run writes its own report, not after the first.
    std::string const quiet = Report("DIAGNOSE DATABASE");
    EXPECT_EQ(FileText(BesideTheDatabase()), quiet);
    EXPECT_LE(quiet.size(), report.size());
    // Each target form runs.
    for (char const* text : {"DIAGNOSE TABLE a, b LOW", "DIAGNOSE FIELD a.k, b.ak NORMAL", "DIAGNOSE LINK ab, ac",
                             "DIAGNOSE TABLE c VERBOSE VERYHIGH", "DIAGNOSE DATABASE NONE"}) {
        std::string const text2 = Report(text);
        EXPECT_EQ(text2.find("Problems found"), std::string::npos) << text << "\n" << text2;
    }
}

TEST_F(DiagnoseStatements, ADamagedIndexIsReported) {
    DamageAnIndex();
    std::string const database = Report("DIAGNOSE DATABASE");
    EXPECT_NE(database.find("Problems found"), std::string::npos) << database;
    EXPECT_NE(database.find("Table: b"), std::string::npos) << database;
    std::string const table = Report("DIAGNOSE TABLE b VERYHIGH");
    EXPECT_NE(table.find("Problems found"), std::string::npos) << table;
    EXPECT_NE(table.find("ak"), std::string::npos) << table;
    // The sound table alone reports nothing.
    EXPECT_EQ(Report("DIAGNOSE TABLE a").find("Problems found"), std::string::npos);
}

TEST_F(DiagnoseStatements, TheReportGoesToTheFolderGiven) {
    std::filesystem::path const where = std::filesystem::path(folder->str()) / "reports";
    std::filesystem::create_directories(where);
    std::string const report = Report("DIAGNOSE TABLE a '" + where.string() + "'");
    EXPECT_EQ(FileText((where / "Diagnose_report.txt").string()), report);
    // A folder that does not exist: the file cannot be written.
    EXPECT_EQ(TextFails("DIAGNOSE DATABASE '" + (where / "none" / "deeper").string() + "'"), 0x59506u);
}

TEST_F(DiagnoseStatements, RefusalsAnswerTheirCodes) {
    std::uint32_t const before = db->get_BaseDatabase()->get_TableCount();
    struct Case {
        char const* text;
        std::uint32_t code;
    } const cases[] = {
        {"DIAGNOSE TABLE a, nosuch", 0x70503},
        {"DIAGNOSE FIELD a.nosuch", 0x8050B},
        {"DIAGNOSE FIELD nosuch.k", 0x70503},
        {"DIAGNOSE LINK nolink", 0x81502},
        {"DIAGNOSE DATABASE '../up'", 0x55502},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(TextFails(c.text), c.code) << c.text;
        EXPECT_EQ(db->get_BaseDatabase()->get_TableCount(), before) << c.text;
    }
    // Malformed: no target, a level without its word, the level after the folder.
    for (char const* text : {"DIAGNOSE", "DIAGNOSE DATABASE VERBOSE", "DIAGNOSE DATABASE 'x' LOW",
                             "DIAGNOSE TABLE", "DIAGNOSE INDEX i", "DIAGNOSE DATABASE HIGH LOW"}) {
        std::uint32_t const code = TextFails(text);
        EXPECT_NE(code, 0u) << text;
        EXPECT_NE(code, 0xA000u) << text;
    }
    // A prepared DIAGNOSE of a table dropped since answers the table's code.
    smart_ptr<I_SqlStatement> statement = db->CreateStatement(String("DIAGNOSE TABLE c"));
    EXPECT_TRUE(statement->SqlSelect());
    ASSERT_EQ(ExecOurs("DROP TABLE c"), 0u);
    try {
        statement->SqlSelect();
        ADD_FAILURE() << "a diagnose of a dropped table ran";
    } catch (xException const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x70503u);
    }
    db->RemoveStatement(*statement);
}

}  // namespace
}  // namespace orx::zsql::test
