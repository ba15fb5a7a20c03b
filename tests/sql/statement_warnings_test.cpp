// The warnings a statement run hands back: a statement that finds what it
// looks for, or checks that a new name is free, logs nothing; only what
// the host should hear of (a name that hides another object) is logged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/query_result.h"
#include "sql/sql_differential.h"

namespace orx::zsql::test {
namespace {

class StatementWarnings : public SqlDifferential {
protected:
    // The warnings of one run with the warnings log on, one text a line.
    std::vector<std::string> WarningsOf(std::string const& text) {
        std::vector<std::string> lines;
        smart_ptr<QueryResult> r =
            db->SqlQueryEx(String::fromUtf8(text), 1, kServerSide, kNoLocks, kForwardOnly, nullptr);
        if (r->get_Warnings())
            for (std::uint32_t i = 1; i <= r->get_Warnings()->get_Count(); ++i)
                lines.push_back(r->get_Warnings()->get_ItemAt(i).toUtf8());
        return lines;
    }
};

TEST_F(StatementWarnings, NewNamesAndFoundNamesLogNothing) {
    char const* const statements[] = {
        "CREATE TABLE t (a INTEGER, b INTEGER DEFAULT 5, s VARCHAR(10))",
        "INSERT INTO t VALUES (1, 2, 'x'), (2, NULL, 'y')",
        "CREATE TABLE c AS SELECT a, b AS bb, s FROM t",
        "CREATE TABLE d (x INTEGER, y INTEGER)",
        "INSERT INTO d SELECT a, b FROM t",
        "INSERT INTO d (y, x) SELECT a, bb FROM c",
        "ALTER TABLE d ADD COLUMN z INTEGER",
        "ALTER TABLE d ADD w VARCHAR(5) DEFAULT 'q', ALTER x RENAME AS xx",
        "ALTER TABLE d MODIFY y BIGINT",
        "ALTER TABLE d RENAME AS e",
        "CREATE PROCEDURE p() BEGIN SELECT 1; END",
        "CREATE OR REPLACE PROCEDURE p() BEGIN SELECT 2; END",
        "CREATE FUNCTION f1() RETURNS INTEGER BEGIN RETURN 1; END",
        "SELECT f1(), xx FROM e",
    };
    for (char const* text : statements) {
        std::vector<std::string> warnings;
        ASSERT_NO_THROW(warnings = WarningsOf(text)) << text;
        for (std::string const& w : warnings) ADD_FAILURE() << text << ": " << w;
    }
}

}  // namespace
}  // namespace orx::zsql::test
