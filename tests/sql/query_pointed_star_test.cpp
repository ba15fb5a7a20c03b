// A chain of pointer fields and links ending in * or ** in a select list
// (b.op->*, d.bp->ak->**): one column per field of the table the chain
// reaches, read through the chain, against SQLite's LEFT JOINs along the
// same pointers (a pointer that is NULL or points nowhere gives a row of
// NULLs). The join tables' a gets a calculated field, which * leaves out
// and ** keeps; d points at b through an ObjectPtr, for two-step chains
// through an ObjectPtr and through a link on values. Then the columns'
// names and the refused chains.
#include <gtest/gtest.h>

#include "sql/sql_differential.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

class QueryPointedStar : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        LoadJoinTables();
        TableSpec d;
        d.name = "d";
        d.columns = {{"id", kTypeLong, 0, true, "INTEGER"}, {"bp", kTypeObjectPtr, 0, false, "INTEGER"}};
        d.columns[1].target = "b";
        // b1 -> a2; b3 has no op; none; b5 -> a1 (and ak 4); b4 has no ak.
        d.rows = {{Cell::Int(1), Cell::Int(1)},
                  {Cell::Int(2), Cell::Int(3)},
                  {Cell::Int(3), Cell::Null()},
                  {Cell::Int(4), Cell::Int(5)},
                  {Cell::Int(5), Cell::Int(4)}};
        Load(d);
        ASSERT_EQ(ExecOurs("ALTER TABLE a ADD twice INTEGER METHOD ('v * 2')"), 0u);
    }
};

// a's visible fields, on SQLite's side.
#define A_FIELDS "a.id, a.k, a.v, a.s"

TEST_F(QueryPointedStar, AnswersAsSqlite) {
    std::vector<TextCase> const cases = {
        // One step: an ObjectPtr field, unqualified and qualified, among other columns.
        {"SELECT id, op->* FROM b", "SELECT b.id, " A_FIELDS " FROM b LEFT JOIN a ON a.rowid = b.op"},
        {"SELECT b.op->*, w FROM b", "SELECT " A_FIELDS ", b.w FROM b LEFT JOIN a ON a.rowid = b.op"},
        // One step over the pointer field of a link on values.
        {"SELECT ak->*, id FROM b", "SELECT " A_FIELDS ", b.id FROM b LEFT JOIN a ON a.id = b.ak"},
        {"SELECT op->*, ak->* FROM b",
         "SELECT " A_FIELDS ", a2.id, a2.k, a2.v, a2.s FROM b LEFT JOIN a ON a.rowid = b.op "
         "LEFT JOIN a AS a2 ON a2.id = b.ak"},
        // Two steps: ObjectPtr then ObjectPtr, ObjectPtr then a link on values.
        {"SELECT id, bp->op->* FROM d",
         "SELECT d.id, " A_FIELDS " FROM d LEFT JOIN b ON b.rowid = d.bp LEFT JOIN a ON a.rowid = b.op"},
        {"SELECT d.bp->ak->* FROM d",
         "SELECT " A_FIELDS " FROM d LEFT JOIN b ON b.rowid = d.bp LEFT JOIN a ON a.id = b.ak"},
        // With WHERE and ORDER BY by the position of an expanded column.
        {"SELECT op->* FROM b WHERE w > 10 ORDER BY 1",
         "SELECT " A_FIELDS " FROM b LEFT JOIN a ON a.rowid = b.op WHERE b.w > 10 ORDER BY 1", Compare::kOrdered},
        // In a join, from the second table; inside a derived table.
        {"SELECT c.id, b.op->* FROM b JOIN c ON b.id = c.bk",
         "SELECT c.id, " A_FIELDS " FROM b JOIN c ON b.id = c.bk LEFT JOIN a ON a.rowid = b.op"},
        {"SELECT * FROM (SELECT op->* FROM b) AS s",
         "SELECT * FROM (SELECT " A_FIELDS " FROM b LEFT JOIN a ON a.rowid = b.op) AS s"},
    };
    ExpectTextsAnswerAsSqlite(cases);
}

// ** shows RecID and OID and the calculated field too: the same rows as
// a.** of the target joined by its record id.
TEST_F(QueryPointedStar, DoubleStarGivesTheRecordIdsAndEveryField) {
    struct {
        char const* chain;
        char const* joined;
    } const cases[] = {
        {"SELECT op->** FROM b", "SELECT a.** FROM b LEFT JOIN a ON b.op = a.RecID"},
        {"SELECT bp->op->** FROM d",
         "SELECT x.** FROM d LEFT JOIN b ON d.bp = b.RecID LEFT JOIN a AS x ON b.op = x.RecID"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.chain);
        Rows const expanded = RunOursText(c.chain);
        ASSERT_EQ(columns.size(), 7u);
        Rows const joined = RunOursText(c.joined);
        EXPECT_EQ(DiffRows(expanded, joined, Compare::kMultiset), "");
    }
}

TEST_F(QueryPointedStar, ColumnsAreNamedByPosition) {
    struct {
        char const* text;
        std::vector<std::string> names;
    } const cases[] = {
        {"SELECT id, op->* FROM b", {"id", "No_name2", "No_name3", "No_name4", "No_name5"}},
        {"SELECT op->**, w AS x FROM b",
         {"No_name1", "No_name2", "No_name3", "No_name4", "No_name5", "No_name6", "No_name7", "x"}},
        {"SELECT op->v, ak->*, id FROM b", {"No_name1", "No_name2", "No_name3", "No_name4", "No_name5", "id"}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        RunOursText(c.text);
        EXPECT_EQ(columns, c.names);
    }
}

TEST_F(QueryPointedStar, RefusedChainsGiveTheirCodes) {
    struct {
        char const* text;
        std::uint32_t code;
    } const cases[] = {
        {"SELECT w->* FROM b", 0x81502},          // neither an ObjectPtr nor a link's pointer
        {"SELECT nosuch->* FROM b", 0x51500},     // no such field or link
        {"SELECT op->nosuch->* FROM b", 0x51500},  // no such step in a
        {"SELECT x.op->* FROM b", 0x51500},       // no such table
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextFails(c.text), c.code);
    }
}

}  // namespace
}  // namespace orx::zsql::test
