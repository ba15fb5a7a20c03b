// REPORT: every form the grammar takes reaches its node, which refuses it
// with the coded error of a missing reports product; a malformed one is a
// syntax error; nothing is changed either way.
#include <gtest/gtest.h>

#include <string>

#include "database/i_database.h"
#include "sql/sql_differential.h"
#include "zshared/errors/exception.h"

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
        {"REPORT p.r FROM 'db' USING 'q' AS XML", 0x71000},
        {"REPORT p r FROM 'db' USING 'q'", 0x71000},
        {"REPORT p.r USING 'q'", 0x71000},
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

}  // namespace
}  // namespace orx::zsql::test
