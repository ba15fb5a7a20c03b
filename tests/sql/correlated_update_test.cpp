// UPDATE with a correlated scalar subquery on its right-hand side, against
// SQLite: each target record takes the one value its source records give
// (NULL when none does), in one table and across two, with a WHERE on the
// UPDATE; the affected count and every table compared after each change.
// A source that gives a target record two values is refused (0x21000) and
// changes nothing, where SQLite takes the first.
#include <gtest/gtest.h>

#include "sql/sql_differential.h"

namespace orx::zsql::test {
namespace {

class CorrelatedUpdate : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        LoadJoinTables();
    }
};

TEST_F(CorrelatedUpdate, AnswersAsSqlite) {
    char const* const changes[] = {
        "UPDATE a SET v = (SELECT b.w FROM b WHERE b.id = a.id)",
        "UPDATE c SET z = (SELECT a.v FROM a WHERE a.id = c.bk)",
        "UPDATE a SET k = (SELECT MAX(b.w) FROM b WHERE b.ak = a.id)",
        "UPDATE b SET w = (SELECT c.z FROM c WHERE c.id = b.id) WHERE b.id > 2",
        "UPDATE a SET s = (SELECT x.s FROM a AS x WHERE x.id = a.id + 1)",
        "UPDATE c SET z = (SELECT e.x FROM e WHERE e.id = c.id)",
    };
    for (char const* change : changes) {
        EXPECT_EQ(DiffersAsChange(change), "") << change;
        EXPECT_EQ(TablesDiffer(), "") << change;
    }
    Reopen();
    EXPECT_EQ(TablesDiffer(), "");
}

TEST_F(CorrelatedUpdate, TwoValuesForOneRecordAreRefusedAndChangeNothing) {
    EXPECT_EQ(ExecOurs("UPDATE a SET v = (SELECT b.w FROM b WHERE b.ak = a.id)"), 0x21000u);
    EXPECT_EQ(TablesDiffer(), "");
}

}  // namespace
}  // namespace orx::zsql::test
