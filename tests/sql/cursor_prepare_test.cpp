// A cursor handed a statement's text (Prepare, then Execute) answers what
// the database answers for that statement run as text: a query's rows,
// with a parameter or without, a data-change statement's change, the code
// of a text refused when parsed or when run. Never no rows and no error
// where the statement was not run.
#include <gtest/gtest.h>

#include <string>

#include "kernel/errors/exceptions.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_database.h"
#include "sql/sql_enums.h"
#include "sql/sql_differential.h"
#include "support/error_of.h"

namespace orx::zsql::test {
namespace {

using orx::test::ErrorOf;

class CursorPrepare : public SqlDifferential {
protected:
    void MakeTables() {
        for (char const* text :
             {"DROP TABLE IF EXISTS x", "DROP TABLE IF EXISTS e",
              "CREATE TABLE e (id INTEGER, n INTEGER, t VARCHAR(10))",
              "INSERT INTO e VALUES (1, 10, 'one'), (2, 20, NULL), (3, 30, 'three'), (4, NULL, 'four')",
              "CREATE TABLE x (id INTEGER, s VARCHAR(10))", "INSERT INTO x VALUES (1, 'a'), (3, 'c')"}) {
            ASSERT_EQ(ExecOurs(text), 0u) << text;
        }
    }
    // Every row of both tables, in one list.
    Rows Everything() {
        Rows rows = RunOursText("SELECT id, n, t FROM e ORDER BY id");
        for (Row const& row : RunOursText("SELECT id, s FROM x ORDER BY id")) rows.push_back(row);
        return rows;
    }
    // The statement run as text: its code, and its rows when it made a cursor.
    std::uint32_t Direct(std::string const& text, Rows& rows) {
        rows.clear();
        return ErrorOf([&] {
            if (smart_ptr<I_Cursor> cursor = db->SqlSelect(String::fromUtf8(text))) rows = ReadCursor(*cursor);
        });
    }
};

TEST_F(CursorPrepare, ACursorRunsThePreparedStatementAsTheDatabaseRunsItsText) {
    struct Case {
        char const* text;
        char const* direct = nullptr;  // what the database is asked; null: the text
    } const cases[] = {
        {"SELECT id, t FROM e ORDER BY id"},
        {"SELECT id, n FROM e WHERE n > 15 ORDER BY n DESC"},
        {"SELECT COUNT(*), SUM(n), MAX(t) FROM e"},
        {"SELECT e.id, x.s FROM e JOIN x ON x.id = e.id ORDER BY e.id"},
        {"SELECT id FROM e WHERE n > 100"},
        // A parameter no value was bound to.
        {"SELECT id, n FROM e WHERE n > ? ORDER BY id"},
        // Only the text's first statement is the cursor's.
        {"SELECT id FROM e WHERE id < 3 ORDER BY id; DELETE FROM e", "SELECT id FROM e WHERE id < 3 ORDER BY id"},
        {"UPDATE e SET n = n + 1 WHERE id > 2"},
        {"INSERT INTO e VALUES (5, 50, 'five')"},
        {"DELETE FROM x"},
        // Refused when parsed, and when run.
        {"SELECT id FROM e WHER n > 1"},
        {"SELEC id FROM e"},
        {"SELECT id FROM nosuch"},
        {"SELECT nosuch FROM e"},
        {"INSERT INTO e (nosuch) VALUES (1)"},
    };
    // Rows written between a run and the next.
    auto more = [this] {
        ASSERT_EQ(ExecOurs("INSERT INTO e VALUES (6, 60, 'six')"), 0u);
        ASSERT_EQ(ExecOurs("INSERT INTO x VALUES (6, 'f')"), 0u);
    };
    for (Case const& c : cases) {
        for (ELockType const lock : {kNoLocks, kReadWrite}) {
            SCOPED_TRACE(std::string(c.text) + (lock == kReadWrite ? ", locking" : ""));
            std::string const direct = c.direct ? c.direct : c.text;
            MakeTables();
            Rows directRows[2];
            Rows directAfter[2];
            std::uint32_t const directCode = Direct(direct, directRows[0]);
            directAfter[0] = Everything();
            more();
            EXPECT_EQ(Direct(direct, directRows[1]), directCode) << "run again";
            directAfter[1] = Everything();
            MakeTables();
            // A cursor the database handed out, given another statement.
            smart_ptr<I_Cursor> cursor = db->SqlSelect(String("SELECT id FROM x"), kServerSide, lock);
            ASSERT_TRUE(cursor);
            std::uint32_t const prepared = ErrorOf([&] { cursor->Prepare(String::fromUtf8(c.text)); });
            EXPECT_EQ(cursor->get_Query().toUtf8(), c.text);
            for (int run = 0; run < 2; ++run) {
                SCOPED_TRACE(run == 0 ? "the first run" : "run again over the rows written since");
                if (run == 1) more();
                std::uint32_t executed = 0;
                EXPECT_EQ(ErrorOf([&] { executed = cursor->Execute(); }), 0u) << "Execute answers its error";
                EXPECT_EQ(prepared != 0 ? prepared : executed, directCode);
                if (prepared != 0) {
                    EXPECT_EQ(executed, prepared) << "nothing was prepared to run";
                }
                EXPECT_EQ(cursor->get_Error(), executed);
                EXPECT_EQ(DiffRows(ReadCursor(*cursor), directRows[run], Compare::kOrdered), "");
                EXPECT_EQ(DiffRows(Everything(), directAfter[run], Compare::kOrdered), "");
            }
            cursor = nullptr;
            EXPECT_EQ(ExecOurs("DROP TABLE e"), 0u) << "the cursor's runs hold the table no longer";
        }
    }
}

}  // namespace
}  // namespace orx::zsql::test
