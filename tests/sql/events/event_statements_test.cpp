// CREATE, ALTER and DROP EVENT by SQL and SHOW EVENTS: the rows they keep,
// kept over a reopen; the refusals, each leaving the events as they were;
// the text an event keeps of its action.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "database/i_database.h"
#include "fields/i_field_ex.h"
#include "sql/sql_differential.h"
#include "tables/i_table_ex.h"

namespace orx::zsql::test {
namespace {

// Drives event statements through the fixture's SQL helpers and reads the outcome back as text.
// Events() turns each row of SHOW EVENTS into a map from column name to text, and Field() and
// Names() run that listing anew on each call, so they see the state after the last statement. Text
// and times come back in single quotes, numbers bare and nulls as NULL, and the expected values
// are written in that form. The events the tests make are DISABLED or due in 2090 or later, so no
// run changes them while a test looks. Reopen() between two equal checks tells what was stored
// from what was only held in memory.
class EventStatements : public SqlDifferential {
protected:
    // SHOW EVENTS, each row as its column values by column name.
    std::vector<std::map<std::string, std::string>> Events(std::string const& text = "SHOW EVENTS") {
        // The listing also leaves its column names in `columns`, which outlives this call: the
        // test of the column order calls Events() first and then compares `columns`.
        Rows const rows = RunOursListing(text);
        std::vector<std::map<std::string, std::string>> out;
        for (Row const& row : rows) {
            std::map<std::string, std::string> named;
            // Values pair with names by position, up to the shorter of the two lists. A column
            // that is missing this way makes at() throw in Field() or Names() instead of passing
            // as an empty value.
            for (std::size_t i = 0; i < row.size() && i < columns.size(); ++i) named[columns[i]] = Show(row[i]);
            out.push_back(named);
        }
        return out;
    }
    // The name is compared with the quotes Show puts around text, so daily looks for 'daily'. The
    // comparison minds case although the engine's own lookup does not, which lets the rename tests
    // tell f from F.
    std::string Field(std::string const& event, std::string const& column) {
        for (auto const& row : Events())
            if (row.at("fld_name") == "'" + event + "'") return row.at(column);
        // A marker instead of a failure here: the caller's EXPECT_EQ then prints which event was
        // absent.
        return "<no event " + event + ">";
    }
    // Names in the order SHOW EVENTS gives them, each still quoted and followed by a space: two
    // events read "'daily' 'once' ", none reads as the empty string.
    std::string Names() {
        std::string names;
        for (auto const& row : Events()) names += row.at("fld_name") + " ";
        return names;
    }
};

TEST_F(EventStatements, ShowEventsListsTheColumnsInOrder) {
    // With no event made yet, the listing must still describe its columns; the checks below read
    // what this call left behind.
    EXPECT_TRUE(Events().empty());
    std::vector<std::string> const all = {
        "fld_name", "fld_db_name", "fld_enabled", "fld_preserve_on_completion", "fld_action", "fld_comment",
        "fld_created", "fld_modified", "fld_last_executed", "fld_execute_at", "fld_interval_value",
        "fld_interval_unit", "fld_starts", "fld_ends", "fld_next_execution"};
    EXPECT_EQ(columns, all);
    // Runs parallel to `all`, by position. The interval's value and unit are the schedule columns
    // that may not be null, so a one-time event without an interval still carries a unit, shown as
    // 'Unknown'.
    std::vector<bool> const nullable = {false, true, false, false, false, true, true, true,
                                        true, true, false, false, true, true, true};
    EXPECT_EQ(columnNullable, nullable);
    // Double quotes make the name a delimited identifier, so it need not be a plain word.
    std::string const name = "\"" + db->get_BaseDatabase()->get_Name().toUtf8() + "\"";
    Events("SHOW EVENTS FROM " + name);
    std::vector<std::string> fromDb = all;
    // Naming the database makes its column redundant: fld_db_name, second in the list, goes and
    // the other columns keep their order.
    fromDb.erase(fromDb.begin() + 1);
    EXPECT_EQ(columns, fromDb);
    EXPECT_EQ(TextFails("SHOW EVENTS FROM nodb"), 0x51504u);
}

TEST_F(EventStatements, CreateKeepsTheRowAndAReopenKeepsIt) {
    // Counts the events by a database property, a second path beside the listing. Any answer that
    // is not one row of one value becomes "no row", so a mismatch prints as text and nothing is
    // indexed out of range.
    auto eventCount = [&] {
        Rows rows = RunOursText("GET PROPERTY EventCount OF DATABASE");
        return rows.size() == 1 && rows[0].size() == 1 ? Show(rows[0][0]) : std::string("no row");
    };
    ASSERT_EQ(ExecOurs("CREATE TABLE t (a INTEGER)"), 0u);
    EXPECT_EQ(eventCount(), "0");
    ASSERT_EQ(ExecOurs("CREATE EVENT daily ON SCHEDULE EVERY 1 DAY DISABLED DO DELETE FROM t"), 0u);
    // The two spaces after DO and the closing semicolon belong to the case: neither may appear in
    // the action checked below.
    ASSERT_EQ(ExecOurs("CREATE EVENT once ON SCHEDULE AT TIMESTAMP '2090-01-31 10:00:00.000' + INTERVAL 2 HOUR "
                       "ON COMPLETION PRESERVE DISABLED COMMENT 'later' DO  INSERT INTO t VALUES (1);"),
              0u);
    // Round 0 reads the rows as made, round 1 the same rows after a reopen. Each round must
    // therefore end with `once` disabled again. Only its time of change differs by then, and that
    // is not compared; the NULL expected for daily in round 1 also shows that altering one event
    // leaves the other's row alone.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(Names(), "'daily' 'once' ");
        EXPECT_EQ(eventCount(), "2");
        EXPECT_EQ(Field("daily", "fld_action"), "'DELETE FROM t'");
        EXPECT_EQ(Field("daily", "fld_enabled"), "0");
        EXPECT_EQ(Field("daily", "fld_preserve_on_completion"), "0");
        EXPECT_EQ(Field("daily", "fld_interval_value"), "1");
        EXPECT_EQ(Field("daily", "fld_interval_unit"), "'Day'");
        // Without ENDS the row holds the last second of the year 9999, not a null.
        EXPECT_EQ(Field("daily", "fld_ends"), "'9999-12-31 23:59:59.000'");
        // Without STARTS the window opens at the making, so the two columns are compared with each
        // other and the test needs no clock.
        EXPECT_EQ(Field("daily", "fld_starts"), Field("daily", "fld_created"));
        EXPECT_EQ(Field("daily", "fld_execute_at"), "NULL");
        EXPECT_EQ(Field("daily", "fld_comment"), "NULL");
        EXPECT_EQ(Field("daily", "fld_modified"), "NULL");
        EXPECT_EQ(Field("daily", "fld_db_name"), "NULL");
        EXPECT_EQ(Field("daily", "fld_next_execution"), "NULL");  // disabled
        // The moment and the interval are kept apart; the sum is the next start.
        EXPECT_EQ(Field("once", "fld_action"), "'INSERT INTO t VALUES (1)'");
        EXPECT_EQ(Field("once", "fld_execute_at"), "'2090-01-31 10:00:00.000'");
        EXPECT_EQ(Field("once", "fld_interval_value"), "2");
        EXPECT_EQ(Field("once", "fld_interval_unit"), "'Hour'");
        EXPECT_EQ(Field("once", "fld_starts"), "NULL");
        EXPECT_EQ(Field("once", "fld_comment"), "'later'");
        EXPECT_EQ(Field("once", "fld_preserve_on_completion"), "1");
        // A disabled event has no next execution, so `once` is enabled just long enough to read
        // it: 10:00 plus 2 hours gives 12:00. It is disabled again before the reopen, as the next
        // round expects.
        ASSERT_EQ(ExecOurs("ALTER EVENT once ENABLED"), 0u);
        EXPECT_EQ(Field("once", "fld_next_execution"), "'2090-01-31 12:00:00.000'");
        ASSERT_EQ(ExecOurs("ALTER EVENT once DISABLED"), 0u);
        Reopen();
    }
    ASSERT_EQ(ExecOurs("DROP EVENT daily"), 0u);
    EXPECT_EQ(eventCount(), "1");
    // The events' table is a system table of the database.
    smart_ptr<I_TableEx> events = db->get_BaseDatabase()->get_Table(String("sysevent"));
    ASSERT_TRUE(events);
    EXPECT_TRUE(events->get_IsSystem());
}

// Blanks around the statement, the closing semicolon and a comment after it are dropped, while
// blanks and line breaks inside stay: "SELECT  1 ;" keeps its two inner spaces. A BEGIN block
// keeps the semicolons between its statements. Show adds its quotes without doubling those inside,
// hence the odd look of 'SELECT 'é''. The é takes two bytes in UTF-8, so a text cut by counting in
// the wrong unit would differ.
TEST_F(EventStatements, TheActionTextIsTheStatementAsWritten) {
    struct Case {
        char const* action;
        char const* kept;
    } const cases[] = {
        {"DO SELECT 1", "'SELECT 1'"},
        {"DO   SELECT  1 ;", "'SELECT  1'"},
        {"DO SELECT 'é' /* after */", "'SELECT 'é''"},
        {"DO BEGIN SELECT 1; SELECT 2; END", "'BEGIN SELECT 1; SELECT 2; END'"},
        {"DO\nDELETE FROM t\nWHERE a > 1", "'DELETE FROM t\nWHERE a > 1'"},
    };
    ASSERT_EQ(ExecOurs("CREATE TABLE t (a INTEGER)"), 0u);
    for (Case const& c : cases) {
        // OR REPLACE lets each case reuse the name e, so Field() finds the event of the current
        // case.
        ASSERT_EQ(ExecOurs(std::string("CREATE OR REPLACE EVENT e ON SCHEDULE EVERY 1 HOUR DISABLED ") + c.action), 0u)
            << c.action;
        EXPECT_EQ(Field("e", "fld_action"), c.kept) << c.action;
    }
}

// SHOW EVENTS shows an action without the passwords it spells out, as a
// procedure's text is shown; the event keeps them, to run with them.
TEST_F(EventStatements, ShowEventsShowsNoPasswordOfAnAction) {
    // Only the literal is masked; the keyword keeps its spelling and the text after it stays. In
    // the second case the literal holds a doubled quote, so the mask has to run to its real end:
    // stopping at the first inner quote would leave the w in view.
    struct Case {
        char const* action;
        char const* shown;
    } const cases[] = {
        {"__mail __from 'f' __to 't' __subject 's' __body 'b' __smtp 'h' __port 25 __user 'u' __PASSWORD 'hunter2'",
         "'__mail __from 'f' __to 't' __subject 's' __body 'b' __smtp 'h' __port 25 __user 'u' __PASSWORD '***''"},
        {"BEGIN __mail __from 'f' __to 't' __subject 's' __body 'b' __smtp 'h' __port 25 __user 'u' __password 'p''w'; "
         "SELECT 1; END",
         "'BEGIN __mail __from 'f' __to 't' __subject 's' __body 'b' __smtp 'h' __port 25 __user 'u' __password '***'; "
         "SELECT 1; END'"},
        {"CREATE USER a IDENTIFIED BY 'pa'", "'CREATE USER a IDENTIFIED BY '***''"},
        // A password from a variable is no secret of the text.
        {"__mail __from 'f' __to 't' __subject 's' __body 'b' __smtp 'h' __port 25 __user 'u' __password @pw",
         "'__mail __from 'f' __to 't' __subject 's' __body 'b' __smtp 'h' __port 25 __user 'u' __password @pw'"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.action);
        ASSERT_EQ(ExecOurs(std::string("CREATE OR REPLACE EVENT e ON SCHEDULE EVERY 1 HOUR DISABLED DO ") + c.action),
                  0u);
        // Each round reads the action twice, masked through SHOW EVENTS and whole from the table.
        // The second round does so after a reopen, which shows that the mask was not what got
        // stored.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(Field("e", "fld_action"), c.shown);
            smart_ptr<I_TableEx> events = db->get_BaseDatabase()->get_Table(String("sysevent"));
            // The event e is the only one in this test, so the first record is its row.
            ASSERT_TRUE(events && events->FirstRecord());
            EXPECT_EQ(events->get_Field(String("fld_action"))->get_Value()->get_String().toUtf8(), c.action);
            Reopen();
        }
    }
}

TEST_F(EventStatements, RefusalsGiveTheirCodesAndChangeNothing) {
    ASSERT_EQ(ExecOurs("CREATE TABLE t (a INTEGER)"), 0u);
    ASSERT_EQ(ExecOurs("CREATE EVENT e ON SCHEDULE EVERY 1 HOUR DISABLED COMMENT 'c' DO DELETE FROM t"), 0u);
    // The second event is what the refused RENAME TO F collides with, as names are matched without
    // regard to case.
    ASSERT_EQ(ExecOurs("CREATE EVENT f ON SCHEDULE EVERY 2 MINUTE DISABLED DO DELETE FROM t"), 0u);
    // The interval's count is kept in 16 bits. Cut to that size, 65536 would become 0, 65537 would
    // become 1 and 70000 would become 4464, so these must be refused for their size, with a code
    // other than the one for a count of 0. A window whose ENDS equals its STARTS is refused too.
    // The later cases fail in the parser: clauses have a fixed order, and the action itself is
    // parsed when the event is made.
    struct Case {
        char const* text;
        std::uint32_t code;
    } const cases[] = {
        {"CREATE EVENT g ON SCHEDULE EVERY 0 HOUR DO DELETE FROM t", 0x67504},
        {"CREATE EVENT g ON SCHEDULE EVERY 65536 SECOND DO DELETE FROM t", 0x55502},
        {"CREATE EVENT g ON SCHEDULE EVERY 65537 SECOND DO DELETE FROM t", 0x55502},
        {"CREATE EVENT g ON SCHEDULE AT CURRENT_TIMESTAMP + INTERVAL 70000 MINUTE DO DELETE FROM t", 0x55502},
        {"CREATE EVENT g ON SCHEDULE AT CURRENT_TIMESTAMP + INTERVAL 0 DAY DO DELETE FROM t", 0x67504},
        {"CREATE EVENT g ON SCHEDULE EVERY 1 DAY STARTS TIMESTAMP '2030-01-01 00:00:00.000' "
         "ENDS TIMESTAMP '2030-01-01 00:00:00.000' DO DELETE FROM t",
         0x67500},
        {"CREATE EVENT g ON SCHEDULE EVERY 1 DAY ENDS TIMESTAMP '2001-01-01 00:00:00.000' DO DELETE FROM t", 0x67500},
        {"CREATE EVENT e ON SCHEDULE EVERY 1 DAY DO DELETE FROM t", 0x67506},
        {"CREATE EVENT E ON SCHEDULE EVERY 1 DAY DO DELETE FROM t", 0x67506},
        {"CREATE EVENT g FOR DATABASE sales ON SCHEDULE EVERY 1 DAY DO DELETE FROM t", 0x70503},
        {"ALTER EVENT nosuch ENABLED", 0x67505},
        {"ALTER EVENT e RENAME TO F", 0x67506},
        {"ALTER EVENT e ON SCHEDULE EVERY 0 DAY", 0x67504},
        {"DROP EVENT nosuch", 0x67505},
        // What the grammar refuses.
        {"CREATE EVENT g ON SCHEDULE EVERY 2 fortnight DO DELETE FROM t", 0x71000},
        {"CREATE EVENT g ON SCHEDULE EVERY 1 hours DO DELETE FROM t", 0x71000},
        {"CREATE EVENT g ON SCHEDULE EVERY 1.5 HOUR DO DELETE FROM t", 0x71000},
        {"CREATE EVENT g ON SCHEDULE EVERY 1 HOUR", 0x71000},
        {"CREATE EVENT g ON SCHEDULE EVERY 1 HOUR COMMENT 'c' ENABLED DO DELETE FROM t", 0x71000},
        {"CREATE EVENT g ON SCHEDULE EVERY 1 DAY ENDS CURRENT_TIMESTAMP STARTS CURRENT_TIMESTAMP DO DELETE FROM t",
         0x71000},
        {"ALTER EVENT e ENABLED COMMENT 'c'", 0x71000},
        {"CREATE EVENT g ON SCHEDULE EVERY 1 HOUR DO SELEC 1", 0x71000},
    };
    // A snapshot that would show an added g, a lost or renamed event, or an ALTER of e that was
    // applied in part.
    std::string const before = Names() + Field("e", "fld_comment") + Field("e", "fld_interval_unit");
    for (Case const& c : cases) {
        EXPECT_EQ(TextFails(c.text), c.code) << c.text;
        // Compared after each statement, so the message names the one that left a trace.
        EXPECT_EQ(Names() + Field("e", "fld_comment") + Field("e", "fld_interval_unit"), before) << c.text;
    }
    Reopen();
    EXPECT_EQ(Names() + Field("e", "fld_comment") + Field("e", "fld_interval_unit"), before);
}

TEST_F(EventStatements, AlterChangesWhatItNamesAndKeepsTheRest) {
    ASSERT_EQ(ExecOurs("CREATE TABLE t (a INTEGER)"), 0u);
    ASSERT_EQ(ExecOurs("CREATE EVENT e ON SCHEDULE AT TIMESTAMP '2090-05-01 08:00:00.000' ON COMPLETION PRESERVE "
                       "DISABLED COMMENT 'first' DO DELETE FROM t"),
              0u);
    // A comment alone keeps the event disabled and preserved.
    ASSERT_EQ(ExecOurs("ALTER EVENT e COMMENT 'second'"), 0u);
    EXPECT_EQ(Field("e", "fld_enabled"), "0");
    EXPECT_EQ(Field("e", "fld_preserve_on_completion"), "1");
    EXPECT_EQ(Field("e", "fld_comment"), "'second'");
    // The time of change is NULL from the making until the first ALTER, as the test of CREATE
    // checks.
    EXPECT_NE(Field("e", "fld_modified"), "NULL");
    // An empty comment keeps the old one.
    ASSERT_EQ(ExecOurs("ALTER EVENT e COMMENT ''"), 0u);
    EXPECT_EQ(Field("e", "fld_comment"), "'second'");
    // From AT to EVERY: the moment goes, the window comes.
    ASSERT_EQ(ExecOurs("ALTER EVENT e ON SCHEDULE EVERY 3 WEEK STARTS TIMESTAMP '2090-06-01 00:00:00.000' "
                       "ON COMPLETION NOT PRESERVE ENABLED"),
              0u);
    EXPECT_EQ(Field("e", "fld_execute_at"), "NULL");
    EXPECT_EQ(Field("e", "fld_starts"), "'2090-06-01 00:00:00.000'");
    EXPECT_EQ(Field("e", "fld_interval_unit"), "'Week'");
    EXPECT_EQ(Field("e", "fld_interval_value"), "3");
    EXPECT_EQ(Field("e", "fld_preserve_on_completion"), "0");
    // STARTS lies ahead, so the first run is STARTS itself and not one interval later: June 1, not
    // June 22.
    EXPECT_EQ(Field("e", "fld_next_execution"), "'2090-06-01 00:00:00.000'");
    // And back: the window goes.
    ASSERT_EQ(ExecOurs("ALTER EVENT e ON SCHEDULE AT TIMESTAMP '2091-01-01 00:00:00.000' DISABLED"), 0u);
    // Both ends of the window in one comparison: two nulls join to NULLNULL.
    EXPECT_EQ(Field("e", "fld_starts") + Field("e", "fld_ends"), "NULLNULL");
    EXPECT_EQ(Field("e", "fld_interval_unit"), "'Unknown'");
    // The rename and the new action go in one statement. DISABLED is not repeated, so the event
    // must stay disabled under its new name.
    ASSERT_EQ(ExecOurs("ALTER EVENT e RENAME TO f DO INSERT INTO t VALUES (2)"), 0u);
    EXPECT_EQ(Names(), "'f' ");
    EXPECT_EQ(Field("f", "fld_action"), "'INSERT INTO t VALUES (2)'");
    EXPECT_EQ(Field("f", "fld_enabled"), "0");
    // A rename to its own name in another case.
    ASSERT_EQ(ExecOurs("ALTER EVENT f RENAME TO F"), 0u);
    EXPECT_EQ(Names(), "'F' ");
    Reopen();
    EXPECT_EQ(Field("F", "fld_action"), "'INSERT INTO t VALUES (2)'");
}

TEST_F(EventStatements, IfNotExistsOrReplaceAndIfExists) {
    ASSERT_EQ(ExecOurs("CREATE TABLE t (a INTEGER)"), 0u);
    ASSERT_EQ(ExecOurs("CREATE EVENT e ON SCHEDULE EVERY 1 DAY DISABLED COMMENT 'one' DO DELETE FROM t"), 0u);
    // Succeeds without doing anything: the code is 0, yet the comment stays 'one'.
    ASSERT_EQ(ExecOurs("CREATE EVENT IF NOT EXISTS e ON SCHEDULE EVERY 2 DAY DISABLED COMMENT 'two' DO SELECT 1"), 0u);
    EXPECT_EQ(Field("e", "fld_comment"), "'one'");
    ASSERT_EQ(ExecOurs("CREATE OR REPLACE EVENT e ON SCHEDULE EVERY 2 DAY DISABLED COMMENT 'two' DO SELECT 1"), 0u);
    EXPECT_EQ(Field("e", "fld_comment"), "'two'");
    EXPECT_EQ(Field("e", "fld_interval_value"), "2");
    EXPECT_EQ(Names(), "'e' ");
    // A replacement the table refuses (here a CHECK the host put on the
    // events' table) leaves the event it would have replaced.
    ASSERT_EQ(ExecOurs("ALTER TABLE sysevent ADD CONSTRAINT few CHECK (fld_interval_value < 3)"), 0u);
    // The failure comes from the table, after the statement itself was accepted. The old event
    // must still be whole then, so a replacement cannot simply drop it first and insert later.
    EXPECT_NE(ExecOurs("CREATE OR REPLACE EVENT e ON SCHEDULE EVERY 3 DAY DISABLED COMMENT 'three' DO SELECT 2"), 0u);
    EXPECT_EQ(Field("e", "fld_comment"), "'two'");
    EXPECT_EQ(Field("e", "fld_interval_value"), "2");
    EXPECT_EQ(ExecOurs("DROP EVENT IF EXISTS nosuch"), 0u);
    EXPECT_EQ(ExecOurs("DROP EVENT e"), 0u);
    EXPECT_EQ(Names(), "");
    // The event is gone by now, so the same name that was just dropped takes the IF EXISTS path.
    EXPECT_EQ(ExecOurs("DROP EVENT IF EXISTS e"), 0u);
    Reopen();
    EXPECT_EQ(Names(), "");
}

TEST_F(EventStatements, ForDatabaseLinksToTheHostsDatabaseRow) {
    // A host server's master database: its databases and the link to them.
    smart_ptr<I_Database> base = db->get_BaseDatabase();
    ASSERT_EQ(ExecOurs("CREATE SYSTEM TABLE sysdatabase (fld_name VARCHAR(100))"), 0u);
    ASSERT_EQ(ExecOurs("INSERT INTO sysdatabase VALUES ('sales.vdb'); INSERT INTO sysdatabase VALUES ('hr.vdb')"), 0u);
    // Made before the link exists and without FOR DATABASE; it must go on showing NULL once the
    // link is there.
    ASSERT_EQ(ExecOurs("CREATE EVENT plain ON SCHEDULE EVERY 1 DAY DISABLED DO SELECT 1"), 0u);
    ASSERT_EQ(ExecOurs("CREATE SYSTEM BINARY LINK Lnk_sysevent_sysdatabase ON TABLES (sysdatabase, sysevent) AS ONE TO MANY"), 0u)
        << "the link between the host's tables";
    // The database is found without its extension and in any case: Sales finds 'sales.vdb'. The
    // word DATABASE may be left out, as the next statement does.
    ASSERT_EQ(ExecOurs("CREATE EVENT e FOR DATABASE Sales ON SCHEDULE EVERY 1 DAY DISABLED DO SELECT 1"), 0u);
    ASSERT_EQ(ExecOurs("CREATE EVENT f FOR hr ON SCHEDULE EVERY 1 DAY DISABLED DO SELECT 1"), 0u);
    // With the host's tables present an unknown database has its own code; without them the same
    // clause gives 0x70503, as among the refusals above.
    EXPECT_EQ(TextFails("CREATE EVENT g FOR DATABASE Nowhere ON SCHEDULE EVERY 1 DAY DO SELECT 1"), 0x67501u);
    EXPECT_EQ(Field("e", "fld_db_name"), "'sales.vdb'");
    EXPECT_EQ(Field("f", "fld_db_name"), "'hr.vdb'");
    EXPECT_EQ(Field("plain", "fld_db_name"), "NULL");
    // The refused g has left no event behind.
    EXPECT_EQ(Names(), "'plain' 'e' 'f' ");
}

}  // namespace
}  // namespace orx::zsql::test
