// LINK name as a query against SQLite: one row per linked pair of records,
// a column of record ids per table of the link, over a link on values, an
// ObjectPtr field and a binary link (its junction table on SQLite's side);
// ordered and limited around it, in a derived table; each case prepared
// once and run twice, and again after a reopen. Then the column names and
// the error. Record ids are SQLite's rowids: the rows are loaded in order.
#include <gtest/gtest.h>

#include "sql/sql_differential.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

class QueryLink : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        LoadJoinTables();
    }
};

TEST_F(QueryLink, AnswersAsSqlite) {
    std::vector<TextCase> const cases = {
        {"LINK ab", "SELECT a.rowid, b.rowid FROM a JOIN b ON a.id = b.ak"},
        {"LINK ac", "SELECT l, r FROM ac"},
        {"LINK b_op", "SELECT b.op, b.rowid FROM b WHERE b.op IS NOT NULL"},
        {"LINK ab ORDER BY 2 DESC LIMIT 2", "SELECT a.rowid, b.rowid FROM a JOIN b ON a.id = b.ak ORDER BY 2 DESC LIMIT 2",
         Compare::kOrdered},
        {"SELECT l.fld_a_RecID, COUNT(*) FROM (LINK ab) AS l GROUP BY l.fld_a_RecID",
         "SELECT a.rowid, COUNT(*) FROM a JOIN b ON a.id = b.ak GROUP BY a.rowid"},
        {"SELECT a.s FROM a WHERE a.RecID IN (SELECT l.fld_a_RecID FROM (LINK ac) AS l)",
         "SELECT a.s FROM a WHERE a.rowid IN (SELECT l FROM ac)"},
    };
    ExpectTextsAnswerAsSqlite(cases);
}

TEST_F(QueryLink, ColumnsAreNamedByTheirTables) {
    TableSpec pp;
    pp.name = "pp";
    pp.columns = {{"id", kTypeLong, 0, true, "INTEGER"}, {"up", kTypeLong, 0, true, "INTEGER"}};
    pp.columns[0].unique = true;
    pp.rows = {{Cell::Int(1), Cell::Null()}, {Cell::Int(2), Cell::Int(1)}, {Cell::Int(3), Cell::Int(1)},
               {Cell::Int(4), Cell::Int(3)}};
    Load(pp);
    LoadLink({LinkSpec::kOnValues, "aa", "pp", "id", "pp", "up", {}});
    struct {
        char const* text;
        std::vector<std::string> names;
        std::size_t rows;
    } const cases[] = {
        {"SELECT * FROM (LINK ab) AS l", {"fld_a_RecID", "fld_b_RecID"}, 5},
        {"SELECT * FROM (LINK aa) AS l", {"fld_pp_RecID", "fld_pp_RecID_2"}, 3},
        {"SELECT * FROM (LINK ac) AS l WHERE l.fld_c_RecID > 99", {"fld_a_RecID", "fld_c_RecID"}, 0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RunOursText(c.text).size(), c.rows);
        EXPECT_EQ(columns, c.names);
    }
    EXPECT_EQ(TextFails("LINK nosuch"), 0x81502u);
    EXPECT_EQ(TextFails("SELECT * FROM (LINK nosuch) AS l"), 0x81502u);
}

}  // namespace
}  // namespace orx::zsql::test
