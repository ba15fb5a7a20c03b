// ARRAY(query) against SQLite's json_group_array over the same ordered
// query: uncorrelated and correlated (one array per outer row), empty,
// through the array functions; each case prepared once and run twice, and
// again after a reopen; a second run sees changed data; the errors.
#include <gtest/gtest.h>

#include "sql/sql_differential.h"

namespace orx::zsql::test {
namespace {

class QueryArray : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        LoadJoinTables();
    }
};

TEST_F(QueryArray, AnswersAsSqlite) {
    std::vector<TextCase> const cases = {
        {"SELECT ARRAY_TO_JSON(ARRAY(SELECT a.id FROM a ORDER BY a.id DESC))",
         "SELECT json_group_array(id) FROM (SELECT id FROM a ORDER BY id DESC)"},
        {"SELECT ARRAY_TO_JSON(ARRAY(SELECT a.k FROM a WHERE a.k IS NOT NULL ORDER BY a.k, a.id))",
         "SELECT json_group_array(k) FROM (SELECT k FROM a WHERE k IS NOT NULL ORDER BY k, id)"},
        {"SELECT ARRAY_TO_JSON(ARRAY(SELECT a.s FROM a WHERE a.s IS NOT NULL ORDER BY a.id))",
         "SELECT json_group_array(s) FROM (SELECT s FROM a WHERE s IS NOT NULL ORDER BY id)"},
        {"SELECT a.id, ARRAY_TO_JSON(ARRAY(SELECT b.id FROM b WHERE b.ak = a.id ORDER BY b.id)) FROM a",
         "SELECT a.id, (SELECT json_group_array(id) FROM (SELECT b.id FROM b WHERE b.ak = a.id ORDER BY b.id)) FROM a"},
        {"SELECT ARRAY_LENGTH(ARRAY(SELECT e.x FROM e))", "SELECT 0"},
        {"SELECT ARRAY_LENGTH(ARRAY(SELECT b.w FROM b))", "SELECT COUNT(*) FROM b"},
        {"SELECT a.id FROM a WHERE ARRAY_LENGTH(ARRAY(SELECT b.id FROM b WHERE b.ak = a.id)) > 1",
         "SELECT a.id FROM a WHERE (SELECT COUNT(*) FROM b WHERE b.ak = a.id) > 1"},
        {"SELECT ARRAY_TO_JSON(ARRAY(SELECT 1))", "SELECT json_array(1)"},
    };
    ExpectTextsAnswerAsSqlite(cases);
}

TEST_F(QueryArray, ASecondRunSeesChangedData) {
    ExpectASecondRunSeesARowOfE({
        {"SELECT a.id FROM a WHERE ARRAY_LENGTH(ARRAY(SELECT e.x FROM e)) = 1", 0, 5},
    });
}

TEST_F(QueryArray, RefusedFormsGiveTheirCodes) {
    EXPECT_EQ(TextFails("SELECT ARRAY(SELECT a.id, a.k FROM a)"), 0x21503u);
    EXPECT_EQ(TextFails("SELECT ARRAY(SELECT a.nosuch FROM a)"), 0x51500u);
}

}  // namespace
}  // namespace orx::zsql::test
