// A cursor handed a statement's text (Prepare, then Execute) answers what
// the database answers for that statement run as text: a query's rows,
// with a parameter or without, a data-change statement's change, the code
// of a text refused when parsed or when run. Never no rows and no error
// where the statement was not run. The values bound to its placeholders
// are those each Execute runs with, over the plan kept from the run before
// until the schema changes, as SQLite runs a prepared statement.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "database/i_database.h"
#include "kernel/errors/exceptions.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_database.h"
#include "sql/sql_enums.h"
#include "sql/sql_differential.h"
#include "sql/sql_statement.h"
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


// A host's script over one cursor and the same over SQLite: statements
// run as text by both, a text prepared, values bound, runs. Each run's rows
// and every table after each step are SQLite's; where our engine refuses a
// bind or a run, the code is the one given and nothing changed.
TEST_F(CursorPrepare, APreparedCursorRunsWithTheValuesBoundToItAndSeesSchemaChanges) {
    enum Kind { kSql, kPrepare, kBind, kRun };
    struct Step {
        Kind kind;
        std::string text{};     // kSql, kPrepare
        std::uint32_t index = 0;  // kBind
        Cell value{};           // kBind
        std::uint32_t code = 0; // our code; not 0: SQLite is not asked
        int prepared = -1;      // kRun: times the text was prepared so far (-1: not counted)
    };
    // A statement of both engines; ours refusing it with the code given.
    auto sql = [](std::string text, std::uint32_t code = 0) { return Step{kSql, std::move(text), 0, {}, code}; };
    auto prepare = [](std::string text) { return Step{kPrepare, std::move(text)}; };
    auto bind = [](std::uint32_t index, Cell value, std::uint32_t code = 0) {
        return Step{kBind, {}, index, std::move(value), code};
    };
    auto run = [](int prepared = -1, std::uint32_t code = 0) { return Step{kRun, {}, 0, {}, code, prepared}; };
    struct Case {
        char const* name;
        std::vector<Step> steps;
    } const cases[] = {
        // A value of another type than the slot's prepares again; NULL keeps the slot's type.
        {"a query rebound between runs, one preparation",
         {prepare("SELECT id, t FROM e WHERE n > ? ORDER BY id"), bind(0, Cell::Int(15)), run(1),
          bind(0, Cell::Int(25)), run(1), bind(0, Cell::Null()), run(1), bind(0, Cell::Real(9.5)), run(2),
          bind(0, Cell::Real(20)), run(2)}},
        {"a query of two placeholders",
         {prepare("SELECT id FROM e WHERE n BETWEEN ? AND ? ORDER BY id"), bind(0, Cell::Int(10)),
          bind(1, Cell::Int(20)), run(1), bind(1, Cell::Int(30)), run(1)}},
        {"placeholders bound in the other order",
         {prepare("SELECT id FROM e WHERE n > ? AND id < ? ORDER BY id"), bind(1, Cell::Int(4)),
          bind(0, Cell::Int(10)), run()}},
        {"text compared with text",
         {prepare("SELECT id FROM e WHERE t = ? ORDER BY id"), bind(0, Cell::Text("three")), run(1),
          bind(0, Cell::Text("one")), run(1), bind(0, Cell::Text("")), run(1), bind(0, Cell::Null()), run(1)}},
        {"a number's text compared with a number",
         {prepare("SELECT id FROM e WHERE id = ? ORDER BY id"), bind(0, Cell::Text("2")), run(),
          bind(0, Cell::Int(3)), run()}},
        // A text longer than the one the plan was made with makes it again.
        {"inserts rebound between runs",
         {prepare("INSERT INTO e VALUES (?, ?, ?)"), bind(0, Cell::Int(7)), bind(1, Cell::Int(70)),
          bind(2, Cell::Text("seven")), run(1), bind(0, Cell::Int(8)), bind(1, Cell::Null()),
          bind(2, Cell::Text("eight, with a comma and 'quotes'")), run(2), bind(0, Cell::Int(9)),
          bind(2, Cell::Null()), run(2), bind(0, Cell::Int(10)), bind(2, Cell::Text("ten")), run(2)}},
        {"an insert of a number's text into a number column",
         {prepare("INSERT INTO e (id, n) VALUES (?, ?)"), bind(0, Cell::Int(7)), bind(1, Cell::Text("42")), run()}},
        {"updates rebound between runs",
         {prepare("UPDATE e SET n = ?, t = ? WHERE id = ?"), bind(0, Cell::Int(11)), bind(1, Cell::Text("uno")),
          bind(2, Cell::Int(1)), run(1), bind(0, Cell::Null()), bind(2, Cell::Int(4)), run(1),
          bind(2, Cell::Int(99)), run(1)}},
        {"deletes rebound between runs",
         {prepare("DELETE FROM e WHERE id = ?"), bind(0, Cell::Int(2)), run(1), bind(0, Cell::Int(3)), run(1),
          bind(0, Cell::Null()), run(1)}},
        // SQLite takes a value never bound as NULL; ours refuses the run
        // (docs/sql.md, differences) and changes nothing.
        {"a placeholder left unbound",
         {prepare("INSERT INTO e VALUES (?, ?, ?)"), bind(0, Cell::Int(7)), bind(1, Cell::Int(70)),
          run(-1, 0x7001), bind(2, Cell::Text("seven")), run()}},
        {"a placeholder before the last left unbound",
         {prepare("SELECT id FROM e WHERE n > ? AND id < ? ORDER BY id"), bind(1, Cell::Int(4)), run(-1, 0x7001),
          bind(0, Cell::Int(0)), run()}},
        {"a value past every placeholder",
         {prepare("DELETE FROM e WHERE id = ?"), bind(0, Cell::Int(1)), bind(1, Cell::Int(2), 0x7001), run(),
          bind(5, Cell::Int(2), 0x7001), bind(0, Cell::Int(4)), run()}},
        {"a column added between runs",
         {prepare("SELECT * FROM e WHERE id > ? ORDER BY id"), bind(0, Cell::Int(2)), run(1),
          sql("ALTER TABLE e ADD COLUMN z INTEGER"), sql("UPDATE e SET z = id * 100"), run(2),
          bind(0, Cell::Int(0)), run(2)}},
        {"the table made anew of other columns between runs",
         {prepare("INSERT INTO x VALUES (?, ?)"), bind(0, Cell::Int(5)), bind(1, Cell::Text("e")), run(1),
          sql("DROP TABLE x"), sql("CREATE TABLE x (s VARCHAR(10), id INTEGER)"), bind(0, Cell::Text("f")),
          bind(1, Cell::Int(6)), run(2)}},
        // The rows of the last run hold the table: its drop is refused.
        {"the table of the rows held dropped between runs",
         {prepare("SELECT * FROM x WHERE id >= ? ORDER BY id"), bind(0, Cell::Int(1)), run(1),
          sql("DROP TABLE x", 0x70508), sql("INSERT INTO x VALUES (2, 'b')"), run(1)}},
        {"an insert after a column was added",
         {prepare("INSERT INTO x VALUES (?, ?)"), bind(0, Cell::Int(5)), bind(1, Cell::Text("e")), run(1),
          sql("ALTER TABLE x ADD COLUMN q INTEGER"), bind(0, Cell::Int(6)), run(-1, 0x21501)}},
        // Both refuse a run naming a column gone; SQLite when it prepares again.
        {"the column named dropped between runs",
         {prepare("UPDATE x SET s = 'z' WHERE id = ?"), bind(0, Cell::Int(1)), run(1),
          sql("ALTER TABLE x DROP COLUMN s"), run(-1, 0x51500)}},
        {"the table dropped between runs",
         {prepare("UPDATE x SET s = ? WHERE id = 1"), bind(0, Cell::Text("z")), run(1), sql("DROP TABLE x"),
          run(-1, 0x70503)}},
        // A ROLLBACK of schema changes lets go of a cursor holding rows of a
        // table it changed; one holding none prepares again. One let go
        // takes a new Prepare as a new cursor would.
        {"runs inside a transaction rolled back",
         {prepare("INSERT INTO x VALUES (?, ?)"), sql("BEGIN TRANSACTION"), bind(0, Cell::Int(5)),
          bind(1, Cell::Text("e")), run(1), sql("ROLLBACK"), bind(0, Cell::Int(6)), run(1), sql("BEGIN TRANSACTION"),
          bind(0, Cell::Int(7)), run(1), sql("COMMIT")}},
        {"a query between a change and its rollback",
         {prepare("SELECT id, s FROM x WHERE id > ? ORDER BY id"), bind(0, Cell::Int(0)), run(1),
          sql("BEGIN TRANSACTION"), sql("INSERT INTO x VALUES (9, 'i')"), run(1), sql("ROLLBACK"), run(1)}},
        {"a column added in a transaction rolled back",
         {prepare("SELECT * FROM x WHERE id > ? ORDER BY id"), bind(0, Cell::Int(0)), run(1),
          sql("BEGIN TRANSACTION"), sql("ALTER TABLE x ADD COLUMN q INTEGER"), run(2), sql("ROLLBACK"),
          run(-1, 0x56504), prepare("SELECT * FROM x WHERE id > ? ORDER BY id"), bind(0, Cell::Int(1)), run(1),
          sql("INSERT INTO x VALUES (4, 'd')"), run(1)}},
        {"a query over a table made in a transaction rolled back, prepared again",
         {sql("BEGIN TRANSACTION"), sql("CREATE TABLE y (a INTEGER)"), sql("INSERT INTO y VALUES (2), (1)"),
          prepare("SELECT a FROM y WHERE a > ? ORDER BY a"), bind(0, Cell::Int(0)), run(1), sql("ROLLBACK"),
          run(-1, 0x56504), prepare("INSERT INTO x VALUES (?, ?)"), bind(0, Cell::Int(5)),
          bind(1, Cell::Text("e")), run(1), prepare("SELECT s, id FROM x WHERE id <> ? ORDER BY id"),
          bind(0, Cell::Int(3)), run(1), sql("CREATE TABLE y (a INTEGER)"),
          prepare("SELECT a FROM y ORDER BY a"), run(1)}},
        {"a table made in a transaction rolled back, then made again",
         {sql("BEGIN TRANSACTION"), sql("CREATE TABLE y (a INTEGER)"), prepare("INSERT INTO y VALUES (?)"),
          bind(0, Cell::Int(1)), run(1), sql("ROLLBACK"), run(-1, 0x70503),
          sql("CREATE TABLE y (a VARCHAR(5), b INTEGER)"), run(-1, 0x21501), sql("DROP TABLE y"),
          sql("CREATE TABLE y (b VARCHAR(5))"), bind(0, Cell::Text("two")), run()}},
        // A run refused prepares again at the next.
        {"a text prepared anew forgets the earlier values",
         {prepare("DELETE FROM e WHERE id = ?"), bind(0, Cell::Int(1)), run(1), prepare("DELETE FROM e WHERE id = ?"),
          run(-1, 0x7004), bind(0, Cell::Int(2)), run(2)}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        for (char const* text : {"DROP TABLE IF EXISTS x", "DROP TABLE IF EXISTS e", "DROP TABLE IF EXISTS y",
                                 "CREATE TABLE e (id INTEGER, n INTEGER, t VARCHAR(40))",
                                 "INSERT INTO e VALUES (1, 10, 'one'), (2, 20, NULL), (3, 30, 'three'), (4, NULL, "
                                 "'four')",
                                 "CREATE TABLE x (id INTEGER, s VARCHAR(10))", "INSERT INTO x VALUES (1, 'a'), (3, 'c')"}) {
            ASSERT_EQ(ExecOurs(text), 0u) << text;
            ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text;
        }
        ASSERT_EQ(DiffEveryTable(), "");
        smart_ptr<I_Cursor> cursor = db->SqlSelect(String("SELECT id FROM x"), kServerSide, kNoLocks);
        ASSERT_TRUE(cursor);
        std::string theirText;
        std::map<std::uint32_t, Cell> theirValues;
        int n = 0;
        for (Step const& step : c.steps) {
            SCOPED_TRACE("step " + std::to_string(++n));
            switch (step.kind) {
                case kSql:
                    EXPECT_EQ(ExecOurs(step.text), step.code) << step.text;
                    if (step.code == 0) {
                        EXPECT_EQ(ExecSqlite(step.text), SQLITE_OK) << step.text;
                    }
                    break;
                case kPrepare:
                    ASSERT_EQ(ErrorOf([&] { cursor->Prepare(String::fromUtf8(step.text)); }), 0u);
                    ASSERT_TRUE(cursor->get_Statement());
                    theirText = step.text;
                    theirValues.clear();
                    break;
                case kBind:
                    EXPECT_EQ(ErrorOf([&] {
                                  I_SqlStatement& statement = *cursor->get_Statement();
                                  if (step.value.kind == Cell::kNull)
                                      statement.Bind_null(step.index);
                                  else
                                      statement.Bind_value(step.index, OurBinding(step.value));
                              }),
                              step.code);
                    if (step.code == 0) theirValues[step.index] = step.value;
                    break;
                case kRun: {
                    // A cursor the database let go throws why; any other answers its error.
                    std::uint32_t executed = 0;
                    std::uint32_t const thrown = ErrorOf([&] { executed = cursor->Execute(); });
                    EXPECT_EQ(thrown != 0 ? thrown : executed, step.code);
                    if (thrown != 0) {
                        // Its rows say so too, until it is prepared again.
                        EXPECT_EQ(ErrorOf([&] { cursor->FirstRecord(); }), thrown) << "its rows";
                        EXPECT_EQ(ErrorOf([&] { cursor->get_FieldCount(); }), thrown) << "its columns";
                        break;
                    }
                    EXPECT_EQ(cursor->get_Error(), executed);
                    if (step.prepared >= 0) {
                        auto* statement = dynamic_cast<SqlStatement*>(cursor->get_Statement().get());
                        ASSERT_TRUE(statement);
                        EXPECT_EQ(statement->get_PrepareCount(), static_cast<std::uint32_t>(step.prepared))
                            << "times prepared";
                    }
                    if (executed != 0) break;
                    std::vector<Binding> values;
                    for (auto const& [index, value] : theirValues) {
                        values.resize(index + 1);
                        values[index] = value;
                    }
                    EXPECT_EQ(DiffRows(ReadCursor(*cursor), RunSqlite(theirText, values), Compare::kOrdered), "");
                    break;
                }
            }
            EXPECT_EQ(DiffEveryTable(), "");
        }
        cursor = nullptr;
        Reopen();
        EXPECT_EQ(DiffEveryTable(), "") << "after a reopen";
    }
}

// However a cursor's rows went while its database stayed open (a ROLLBACK
// that took their table back or read the database anew, the COMMIT of a
// drop of a column they read), they answer why until a Prepare gives the
// cursor a new statement, which then runs as on a new cursor, locking or
// not; a text refused then is what its Execute answers. Once the database
// closed, a Prepare answers the close, after the database opened again too.
TEST_F(CursorPrepare, ACursorLetGoTakesANewStatement) {
    struct Case {
        char const* name;
        std::vector<std::string> before;  // ours, before the cursor is made
        char const* query;                // the cursor's rows
        std::vector<std::string> after;   // ours, letting the rows go
        std::uint32_t code;               // what the rows answer then
        bool close = false;
    } const cases[] = {
        {"a table made in a transaction rolled back",
         {"BEGIN TRANSACTION", "CREATE TABLE y (a INTEGER)", "INSERT INTO y VALUES (1), (2)"},
         "SELECT a FROM y",
         {"ROLLBACK"},
         0x56504},
        {"a ROLLBACK that read the database anew",
         {"CREATE TABLE y (a INTEGER)", "BEGIN TRANSACTION", "CREATE BINARY LINK lk ON TABLES (e, y) AS MANY TO MANY",
          "DROP TABLE y"},
         "SELECT id, t FROM e",
         {"ROLLBACK"},
         0x56504},
        {"a column read dropped, committed",
         {"BEGIN TRANSACTION"},
         "SELECT id, t FROM e WHERE id > 1",
         {"ALTER TABLE e DROP COLUMN t", "COMMIT"},
         0x56504},
        {"the database closed", {}, "SELECT id, t FROM e", {}, 0x59505, true},
    };
    std::string const query = "SELECT id, s FROM x WHERE id > ? ORDER BY id";
    for (Case const& c : cases) {
        for (ELockType const lock : {kNoLocks, kReadWrite}) {
            SCOPED_TRACE(std::string(c.name) + (lock == kReadWrite ? ", locking" : ""));
            MakeTables();
            for (char const* text : {"DROP TABLE IF EXISTS y", "DROP TABLE IF EXISTS x",
                                     "CREATE TABLE x (id INTEGER, s VARCHAR(10))",
                                     "INSERT INTO x VALUES (1, 'a'), (3, 'c'), (4, NULL)"}) {
                ASSERT_EQ(ExecOurs(text), 0u) << text;
                ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text;
            }
            for (std::string const& text : c.before) ASSERT_EQ(ExecOurs(text), 0u) << text;
            smart_ptr<I_Cursor> cursor = db->SqlSelect(String(c.query), kServerSide, lock);
            ASSERT_TRUE(cursor);
            ASSERT_FALSE(ReadCursor(*cursor).empty());
            for (std::string const& text : c.after) ASSERT_EQ(ExecOurs(text), 0u) << text;
            if (c.close) db->get_BaseDatabase()->Close();
            EXPECT_EQ(ErrorOf([&] { cursor->FirstRecord(); }), c.code) << "its rows";
            EXPECT_EQ(ErrorOf([&] { cursor->get_FieldCount(); }), c.code) << "its columns";
            EXPECT_EQ(ErrorOf([&] { cursor->Execute(); }), c.code) << "nothing to run again";
            if (c.close) {
                EXPECT_EQ(ErrorOf([&] { cursor->Prepare(String::fromUtf8(query)); }), c.code) << "closed";
                db->get_BaseDatabase()->Open();
                EXPECT_EQ(ErrorOf([&] { cursor->Prepare(String::fromUtf8(query)); }), c.code) << "opened again";
                EXPECT_EQ(ErrorOf([&] { cursor->FirstRecord(); }), c.code) << "its rows, opened again";
                continue;
            }
            // A text refused is what a run answers; the rows' refusal is gone with them.
            std::uint32_t const refused = TextFails("SELECT nosuch FROM x");
            ASSERT_NE(refused, 0u);
            EXPECT_EQ(ErrorOf([&] { cursor->Prepare(String("SELECT nosuch FROM x")); }), 0u);
            EXPECT_EQ(cursor->Execute(), refused);
            EXPECT_EQ(ErrorOf([&] { cursor->Prepare(String::fromUtf8(query)); }), 0u);
            ASSERT_TRUE(cursor->get_Statement());
            for (long long const above : {0, 3}) {
                cursor->get_Statement()->Bind_value(0, OurBinding(Cell::Int(above)));
                EXPECT_EQ(cursor->Execute(), 0u);
                EXPECT_EQ(DiffRows(ReadCursor(*cursor), RunSqlite(query, {Cell::Int(above)}), Compare::kOrdered), "")
                    << "above " << above;
            }
            EXPECT_EQ(cursor->get_Query().toUtf8(), query);
            cursor = nullptr;
            EXPECT_EQ(ExecOurs("DROP TABLE x"), 0u) << "the cursor's runs hold the table no longer";
            ASSERT_EQ(ExecSqlite("DROP TABLE x"), SQLITE_OK);
        }
    }
}

}  // namespace
}  // namespace orx::zsql::test
