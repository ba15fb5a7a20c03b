// Statements prepared once and run again while a variable they read takes
// another kind: a procedure's loop setting @vk to an integer on one turn,
// a real on the next, then a text, NULL and an integer again, each turn
// running the same prepared statement over it. Each turn's rows must be
// SQLite's for the statement with the turn's value written in (SQLite has
// no variables).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/i_sql_database.h"
#include "sql/sql_statement.h"
#include "sql_differential.h"

namespace orx::zsql::test {
namespace {

// The values @vk takes, turn by turn: as our SET writes them and as
// SQLite's statement holds them.
struct Kind {
    char const* ours;
    char const* sqlite;
};
std::vector<Kind> const kKinds = {{"1", "1"},       {"0.5", "0.5"},   {"'1'", "'1'"}, {"NULL", "NULL"},
                                  {"2", "2"},       {"-1.5", "-1.5"}, {"NULL", "NULL"}, {"0", "0"},
                                  {"'2.5'", "'2.5'"}, {"3", "3"}};

// The text with each mention of the variable replaced by the value.
std::string Written(std::string text, std::string const& value, std::string const& variable = "@vk") {
    for (std::size_t at = text.find(variable); at != std::string::npos; at = text.find(variable, at + value.size()))
        text.replace(at, variable.size(), value);
    return text;
}

// The statement as a statement of a block: a compound one (END IF, END
// CASE, END) takes no ";".
std::string InBlock(std::string const& statement) {
    for (std::string const end : {"END", "END IF", "END CASE"})
        if (statement.size() >= end.size() && statement.compare(statement.size() - end.size(), end.size(), end) == 0)
            return statement + " ";
    return statement + "; ";
}

class VariableKinds : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        for (char const* text :
             {"CREATE TABLE xa (id INTEGER, k INTEGER, r REAL)", "CREATE TABLE xb (id INTEGER, k INTEGER)",
              "INSERT INTO xa (id, k, r) VALUES (1, 0, 0.5), (2, 1, 1.5), (3, 0, -1), (4, 2, 2.5), (5, 0, 0), "
              "(6, -1, 3), (7, NULL, 1), (8, 1, NULL)",
              "INSERT INTO xb (id, k) VALUES (1, 1), (2, 2), (3, 0), (4, 3), (5, NULL), (6, 1)"}) {
            ASSERT_EQ(ExecOurs(text), 0u) << text << ": " << MessageOf(text);
            ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text << ": " << sqlite3_errmsg(peer);
        }
    }

    // A procedure whose loop sets the variable to the values in turn and
    // runs the statements on every turn; a call of n turns leaves the n-th
    // turn's rows.
    std::string Loop(std::string const& name, std::string const& variable, std::vector<std::string> const& values,
                     std::string const& statements) {
        std::string text = "CREATE PROCEDURE " + name + "(n INTEGER) BEGIN DECLARE i INTEGER DEFAULT 0; "
                           "WHILE i < n DO SET i = i + 1; CASE i";
        for (std::size_t t = 0; t < values.size(); ++t)
            text += " WHEN " + std::to_string(t + 1) + " THEN SET " + variable + " = " + values[t] + ";";
        text += " END CASE " + InBlock(statements) + "END WHILE END";
        return text;
    }
    std::string Loop(std::string const& name, std::string const& statements) {
        std::vector<std::string> values;
        for (Kind const& k : kKinds) values.emplace_back(k.ours);
        return Loop(name, "@vk", values, statements);
    }
};

TEST_F(VariableKinds, AStatementInALoopReadsEachTurnsKind) {
    struct Case {
        char const* statement;
        Compare mode = Compare::kMultiset;
        // A text in arithmetic answers a text here, as the text written in
        // does, where SQLite answers a number: on a text turn the rows are
        // those of our statement with the text written in.
        bool textIsOurs = false;
        char const* sqlite = nullptr;  // SQLite's statement where it differs
    };
    // The first turn a WHILE's condition fails, the first a REPEAT's holds.
    std::string const counting = "WITH RECURSIVE r(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM r WHERE n < 9) ";
    std::vector<Case> const cases = {
        {"SELECT COUNT(*) FROM xa WHERE xa.k + @vk = 1"},
        {"SELECT COUNT(*) FROM xa JOIN xb ON xa.k + @vk = xb.k"},
        {"SELECT xa.id, xb.id FROM xa LEFT JOIN xb ON xb.k = xa.k * @vk"},
        {"SELECT id, k + @vk, r * @vk FROM xa", Compare::kMultiset, true},
        {"SELECT id, CASE WHEN k < @vk THEN 'below' WHEN k = @vk THEN 'at' ELSE 'above' END FROM xa"},
        {"SELECT id FROM xa WHERE r > @vk"},
        {"SELECT id, ABS(k - @vk), @vk IS NULL FROM xa", Compare::kMultiset, true},
        {"SELECT id, k * @vk AS o FROM xa ORDER BY o DESC, id LIMIT 4", Compare::kOrdered, true},
        {"SELECT COUNT(*), SUM(k), MAX(r) FROM xa WHERE r < @vk OR k = @vk"},
        // The conditions of IF (and CASE), WHILE and REPEAT.
        {"IF @vk + 0 = 0.5 THEN SELECT 1; ELSEIF @vk > 1 THEN SELECT 2; ELSE SELECT 0; END IF",
         Compare::kMultiset, true, "SELECT CASE WHEN @vk + 0 = 0.5 THEN 1 WHEN @vk > 1 THEN 2 ELSE 0 END"},
        {"CASE WHEN (SELECT COUNT(*) FROM xa WHERE xa.k + @vk = 1) = 0 THEN SELECT 'none'; ELSE SELECT 'some'; "
         "END CASE",
         Compare::kMultiset, false,
         "SELECT CASE WHEN (SELECT COUNT(*) FROM xa WHERE xa.k + @vk = 1) = 0 THEN 'none' ELSE 'some' END"},
        {"BEGIN DECLARE c INTEGER DEFAULT 0; WHILE c + @vk < 3 DO SET c = c + 1; END WHILE SELECT c; END",
         Compare::kMultiset, true, "@turns SELECT MIN(n) FROM r WHERE (n + @vk < 3) IS NOT TRUE"},
        {"BEGIN DECLARE c INTEGER DEFAULT 0; REPEAT SET c = c + 1; UNTIL c + @vk >= 3 OR c > 5 END REPEAT "
         "SELECT c; END",
         Compare::kMultiset, true, "@turns SELECT MIN(n) FROM r WHERE n > 0 AND (n + @vk >= 3 OR n > 5) IS TRUE"},
    };
    for (int round = 0; round < 2; ++round) {
        if (round == 1) Reopen();
        for (std::size_t c = 0; c < cases.size(); ++c) {
            std::string const name = "xk" + std::to_string(round) + "_" + std::to_string(c);
            std::string const create = Loop(name, cases[c].statement);
            ASSERT_EQ(ExecOurs(create), 0u) << create << ": " << MessageOf(create);
            for (std::size_t turns = 1; turns <= kKinds.size(); ++turns) {
                SCOPED_TRACE(std::string(cases[c].statement) + " on turn " + std::to_string(turns) + ", @vk = " +
                             kKinds[turns - 1].ours + (round ? ", after a reopen" : ""));
                Rows const ours = RunOursText("CALL " + name + "(" + std::to_string(turns) + ")");
                Kind const& kind = kKinds[turns - 1];
                std::string const sqlite = Written(cases[c].sqlite ? cases[c].sqlite : cases[c].statement, counting, "@turns");
                Rows const theirs = cases[c].textIsOurs && kind.ours[0] == '\''
                                        ? RunOursText("BEGIN " + InBlock(Written(cases[c].statement, kind.ours)) + "END")
                                        : RunSqlite(Written(sqlite, kind.sqlite));
                EXPECT_EQ(DiffRows(ours, theirs, cases[c].mode), "");
            }
        }
    }
}

// The values a data change writes, each turn's row beside the row SQLite
// writes with the turn's value in the statement.
TEST_F(VariableKinds, AChangeInALoopWritesEachTurnsKind) {
    std::string const table = "CREATE TABLE xo (turn INTEGER, v REAL, w REAL, c INTEGER)";
    ASSERT_EQ(ExecOurs(table), 0u) << MessageOf(table);
    ASSERT_EQ(ExecSqlite(table), SQLITE_OK) << sqlite3_errmsg(peer);
    // #turn: the loop's turn (i in ours).
    std::string const change = "INSERT INTO xo (turn, v, c) VALUES (#turn, @vk * 2, (SELECT COUNT(*) FROM xb WHERE "
                               "xb.k > @vk)); UPDATE xo SET w = @vk + 1 WHERE turn = #turn; "
                               "INSERT INTO xo (turn, v, c) SELECT #turn + 100, xa.k + @vk, xa.id FROM xa WHERE "
                               "xa.r + @vk > 1; UPDATE xo SET w = v * @vk WHERE turn = #turn + 100 AND c + @vk > 3";
    std::string const create = Loop("xd", Written(change, "i", "#turn"));
    ASSERT_EQ(ExecOurs(create), 0u) << create << ": " << MessageOf(create);
    ASSERT_EQ(ExecOurs("CALL xd(" + std::to_string(kKinds.size()) + ")"), 0u) << MessageOf("CALL xd(" + std::to_string(kKinds.size()) + ")");
    for (std::size_t t = 0; t < kKinds.size(); ++t) {
        std::string const v = kKinds[t].sqlite;
        std::string const turn = std::to_string(t + 1);
        std::string const text = Written(Written(change, v), turn, "#turn");
        ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text << ": " << sqlite3_errmsg(peer);
    }
    Reopen();
    EXPECT_EQ(DiffRows(RunOursText("SELECT turn, v, w, c FROM xo"), RunSqlite("SELECT turn, v, w, c FROM xo"),
                       Compare::kMultiset),
              "");
}

// A text variable read at one length and then at lengths past those
// where a text's form changes (512 characters, 1024 bytes), then NULL,
// empty and short again.
TEST_F(VariableKinds, ATextVariableInALoopReadsEachTurnsLength) {
    std::vector<std::string> const texts = {"ab", std::string(600, 'x'), "", std::string(1100, 'y') + "z",
                                            "NULL", "c", std::string(511, 'w')};
    std::vector<std::string> values;
    for (std::string const& t : texts) values.push_back(t == "NULL" ? t : "'" + t + "'");
    std::string const statement = "SELECT id, @vt || '-' || id, LENGTH(@vt), @vt < 'b' FROM xa WHERE id < 3";
    std::string const create = Loop("xt", "@vt", values, statement);
    ASSERT_EQ(ExecOurs(create), 0u) << MessageOf(create);
    for (std::size_t turns = 1; turns <= values.size(); ++turns) {
        SCOPED_TRACE("turn " + std::to_string(turns) + ", a text of " + std::to_string(texts[turns - 1].size()));
        EXPECT_EQ(DiffRows(RunOursText("CALL xt(" + std::to_string(turns) + ")"),
                           RunSqlite(Written(statement, values[turns - 1], "@vt")),
                           Compare::kMultiset),
                  "");
    }
}

// A statement the host keeps and runs again after @vk was set to another
// kind by statements of its own: a query, and a block whose loop reads it.
TEST_F(VariableKinds, AKeptStatementReadsTheKindSetSince) {
    std::vector<std::string> const texts = {
        "SELECT COUNT(*) FROM xa WHERE xa.k + @vk = 1",
        "SELECT xa.id, xb.id FROM xa JOIN xb ON xa.k + @vk = xb.k",
        "BEGIN DECLARE i INTEGER DEFAULT 0; WHILE i < 2 DO SET i = i + 1; END WHILE "
        "SELECT id, k * @vk FROM xa WHERE r < @vk; END",
    };
    for (std::string const& text : texts) {
        smart_ptr<I_SqlStatement> statement = db->CreateStatement(String::fromUtf8(text));
        for (Kind const& kind : kKinds) {
            SCOPED_TRACE(text + " with @vk = " + kind.ours);
            if (kind.ours[0] == '\'') continue;  // a text in arithmetic answers a text here
            std::string const set = std::string("SET @vk = ") + kind.ours;
            ASSERT_EQ(ExecOurs(set), 0u) << MessageOf(set);
            smart_ptr<I_Cursor> cursor = statement->SqlSelect();
            ASSERT_TRUE(cursor);
            std::string const written = text.rfind("BEGIN", 0) == 0
                                            ? Written("SELECT id, k * @vk FROM xa WHERE r < @vk", kind.sqlite)
                                            : Written(text, kind.sqlite);
            EXPECT_EQ(DiffRows(ReadCursor(*cursor), RunSqlite(written), Compare::kMultiset), "");
        }
        db->RemoveStatement(*statement);
    }
}

// A trigger's body reading @vk, fired after each SET: each firing's rows
// beside those SQLite's statements give with the value and the row's id
// written in.
TEST_F(VariableKinds, ATriggerReadsTheKindSetSinceItsLastFiring) {
    for (char const* text : {"CREATE TABLE xt (id INTEGER)", "CREATE TABLE xo (turn INTEGER, n INTEGER)"}) {
        ASSERT_EQ(ExecOurs(text), 0u) << text << ": " << MessageOf(text);
        ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text << ": " << sqlite3_errmsg(peer);
    }
    // #id: the row's id (NEW.id in ours).
    std::string const body = "INSERT INTO xo (turn, n) VALUES (#id, (SELECT COUNT(*) FROM xa WHERE xa.k + @vk = 1)); "
                             "INSERT INTO xo (turn, n) SELECT #id + 100, xa.id FROM xa WHERE xa.r > @vk";
    std::string const create =
        "CREATE TRIGGER xtr AFTER INSERT ON xt FOR EACH ROW BEGIN " + Written(body, "NEW.id", "#id") + "; END";
    ASSERT_EQ(ExecOurs(create), 0u) << MessageOf(create);
    for (std::size_t t = 0; t < kKinds.size(); ++t) {
        std::string const id = std::to_string(t + 1);
        std::string const set = std::string("SET @vk = ") + kKinds[t].ours;
        ASSERT_EQ(ExecOurs(set), 0u) << MessageOf(set);
        std::string const insert = "INSERT INTO xt (id) VALUES (" + id + ")";
        ASSERT_EQ(ExecOurs(insert), 0u) << MessageOf(insert);
        std::string const theirs = Written(Written(body, kKinds[t].sqlite), id, "#id");
        ASSERT_EQ(ExecSqlite(theirs), SQLITE_OK) << theirs << ": " << sqlite3_errmsg(peer);
    }
    Reopen();
    EXPECT_EQ(DiffRows(RunOursText("SELECT turn, n FROM xo"), RunSqlite("SELECT turn, n FROM xo"), Compare::kMultiset),
              "");
}

// SQL functions reading @vk, called by a statement the host keeps and runs
// after each SET: a body of one RETURN, and one whose RETURN follows a SET.
TEST_F(VariableKinds, AFunctionReadsTheKindSetSinceItsLastCall) {
    for (char const* text : {
             "CREATE FUNCTION xf1(x INTEGER) RETURNS INTEGER BEGIN "
             "RETURN (SELECT COUNT(*) FROM xa WHERE xa.k + @vk = x); END",
             "CREATE FUNCTION xf2(x INTEGER) RETURNS INTEGER BEGIN DECLARE s INTEGER DEFAULT 0; "
             "SET s = (SELECT COUNT(*) FROM xa WHERE xa.k + @vk = x); "
             "RETURN s * 10 + (SELECT COUNT(*) FROM xa WHERE xa.r > @vk); END"})
        ASSERT_EQ(ExecOurs(text), 0u) << text << ": " << MessageOf(text);
    std::string const sqlite = "SELECT id, (SELECT COUNT(*) FROM xa y WHERE y.k + @vk = xa.k), "
                               "(SELECT COUNT(*) FROM xa y WHERE y.k + @vk = xa.k) * 10 + "
                               "(SELECT COUNT(*) FROM xa y WHERE y.r > @vk) FROM xa";
    smart_ptr<I_SqlStatement> statement = db->CreateStatement(String("SELECT id, xf1(k), xf2(k) FROM xa"));
    for (Kind const& kind : kKinds) {
        SCOPED_TRACE(std::string("@vk = ") + kind.ours);
        std::string const set = std::string("SET @vk = ") + kind.ours;
        ASSERT_EQ(ExecOurs(set), 0u) << MessageOf(set);
        smart_ptr<I_Cursor> cursor = statement->SqlSelect();
        ASSERT_TRUE(cursor);
        EXPECT_EQ(DiffRows(ReadCursor(*cursor), RunSqlite(Written(sqlite, kind.sqlite)), Compare::kMultiset), "");
    }
    db->RemoveStatement(*statement);
}

// What each turn of a text writes: a count over @vk and the rows it
// selects, under the turn's number (#turn).
std::string const kTurnReads =
    "INSERT INTO xo (turn, n) VALUES (#turn, (SELECT COUNT(*) FROM xa WHERE xa.k + @vk = 1)); "
    "INSERT INTO xo (turn, n) SELECT #turn + 100, xa.id FROM xa WHERE xa.r > @vk; ";

// The statements of one text whose SETs give @vk a new kind between the
// statements that read it, turn after turn. The text runs as a statement
// the host keeps (with the plans pool and without), as a block the host
// keeps, at once through the database and as a procedure's body outside
// any loop, several times each; the rows, read after a reopen, are those
// SQLite writes running its statements with each value written in as
// many times. A kept text is parsed once, and after its first run no
// statement of it is prepared again: the kinds it meets are those it met.
TEST_F(VariableKinds, AScriptReadsEachKindItsOwnSetsGive) {
    std::string const table = "CREATE TABLE xo (turn INTEGER, n INTEGER)";
    ASSERT_EQ(ExecOurs(table), 0u) << MessageOf(table);
    ASSERT_EQ(ExecSqlite(table), SQLITE_OK) << sqlite3_errmsg(peer);
    std::string ours, theirs;
    for (std::size_t t = 0; t < kKinds.size(); ++t) {
        std::string const turn = std::to_string(t + 1);
        ours += std::string("SET @vk = ") + kKinds[t].ours + "; " + Written(kTurnReads, turn, "#turn");
        theirs += Written(Written(kTurnReads, kKinds[t].sqlite), turn, "#turn");
    }
    std::string const procedure = "CREATE PROCEDURE xs() BEGIN " + ours + "END";
    ASSERT_EQ(ExecOurs(procedure), 0u) << MessageOf(procedure);
    enum class Way { kKept, kKeptUnpooled, kKeptBlock, kKeptCall, kAtOnce, kProcedure };
    struct Case {
        char const* name;
        Way way;
    };
    std::vector<Case> const cases = {{"a kept statement", Way::kKept},
                                     {"a kept statement without the plans pool", Way::kKeptUnpooled},
                                     {"a kept block", Way::kKeptBlock},
                                     {"a kept call of the procedure", Way::kKeptCall},
                                     {"the database's run of the text", Way::kAtOnce},
                                     {"a procedure's body", Way::kProcedure}};
    auto* ex = static_cast<I_SqlDatabaseEx*>(db->QueryInterface(I_SqlDatabaseEx::kIID));
    ASSERT_TRUE(ex);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ExecOurs("DELETE FROM xo"), 0u);
        ASSERT_EQ(ExecSqlite("DELETE FROM xo"), SQLITE_OK);
        // Another kind than the last turn leaves: a run that kept the
        // kinds of its preparation would read them again.
        ASSERT_EQ(ExecOurs("SET @vk = 0.25"), 0u);
        bool const kept = c.way != Way::kAtOnce && c.way != Way::kProcedure;
        ex->put_PlansPoolEnabled(c.way != Way::kKeptUnpooled);
        std::string const keptText = c.way == Way::kKeptBlock ? "BEGIN " + ours + "END"
                                     : c.way == Way::kKeptCall ? "CALL xs()"
                                                               : ours;
        smart_ptr<I_SqlStatement> statement = kept ? db->CreateStatement(String::fromUtf8(keptText)) : nullptr;
        std::uint32_t againAfterFirst = 0;
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE("run " + std::to_string(run + 1));
            if (kept) {
                try {
                    statement->SqlExecute();
                } catch (xException const& e) {
                    ADD_FAILURE() << "failed with " << std::hex << e.get_ErrorCode();
                }
                auto& imp = *dynamic_cast<SqlStatement*>(statement.get());
                EXPECT_EQ(imp.get_PrepareCount(), 1u);
                if (run == 0) againAfterFirst = imp.get_StatementsPreparedAgain();
                EXPECT_EQ(imp.get_StatementsPreparedAgain(), againAfterFirst);
            } else {
                std::string const text = c.way == Way::kAtOnce ? ours : "CALL xs()";
                ASSERT_EQ(ExecOurs(text), 0u) << MessageOf(text);
            }
            ASSERT_EQ(ExecSqlite(theirs), SQLITE_OK) << sqlite3_errmsg(peer);
        }
        if (statement) db->RemoveStatement(*statement);
        ex->put_PlansPoolEnabled(true);
        Reopen();
        ex = static_cast<I_SqlDatabaseEx*>(db->QueryInterface(I_SqlDatabaseEx::kIID));
        ASSERT_TRUE(ex);
        EXPECT_EQ(DiffRows(RunOursText("SELECT turn, n FROM xo"), RunSqlite("SELECT turn, n FROM xo"),
                           Compare::kMultiset),
                  "");
    }
}

// A trigger's body whose SETs give @vk a new kind between the statements
// that read it, fired by rows inserted one at a time and several at once:
// the rows it writes, read after a reopen, beside those SQLite's
// statements write with each row's id and each value written in. Then a
// BEFORE trigger setting the row's own values (SQLite has no SET NEW: its
// row is inserted with the values written in).
TEST_F(VariableKinds, ATriggerBodyReadsEachKindItsOwnSetsGive) {
    for (char const* text : {"CREATE TABLE xt (id INTEGER)", "CREATE TABLE xo (turn INTEGER, n INTEGER)"}) {
        ASSERT_EQ(ExecOurs(text), 0u) << text << ": " << MessageOf(text);
        ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text << ": " << sqlite3_errmsg(peer);
    }
    std::string body;
    for (std::size_t t = 0; t < kKinds.size(); ++t)
        body += std::string("SET @vk = ") + kKinds[t].ours + "; " +
                Written(kTurnReads, "NEW.id * 1000 + " + std::to_string(t + 1), "#turn");
    std::string const create = "CREATE TRIGGER xtr AFTER INSERT ON xt FOR EACH ROW BEGIN " + body + "END";
    ASSERT_EQ(ExecOurs(create), 0u) << MessageOf(create);
    ASSERT_EQ(ExecOurs("SET @vk = 0.25"), 0u);
    std::vector<std::vector<int>> const inserts = {{1}, {2}, {3, 4, 5}, {6}};
    for (std::vector<int> const& ids : inserts) {
        std::string insert = "INSERT INTO xt (id) VALUES ";
        for (std::size_t i = 0; i < ids.size(); ++i) insert += (i ? ", (" : "(") + std::to_string(ids[i]) + ")";
        ASSERT_EQ(ExecOurs(insert), 0u) << MessageOf(insert);
        for (int id : ids)
            for (std::size_t t = 0; t < kKinds.size(); ++t) {
                std::string const turn = std::to_string(id * 1000 + static_cast<int>(t) + 1);
                std::string const theirs = Written(Written(kTurnReads, kKinds[t].sqlite), turn, "#turn");
                ASSERT_EQ(ExecSqlite(theirs), SQLITE_OK) << theirs << ": " << sqlite3_errmsg(peer);
            }
    }
    // A row's own values set by a BEFORE trigger, each from a count over
    // the kind the SET just before it gave @vk.
    std::string const table = "CREATE TABLE xu (id INTEGER, n INTEGER, m INTEGER)";
    ASSERT_EQ(ExecOurs(table), 0u) << MessageOf(table);
    ASSERT_EQ(ExecSqlite(table), SQLITE_OK) << sqlite3_errmsg(peer);
    std::string const n = "(SELECT COUNT(*) FROM xa WHERE xa.k + @vk = 1) * 10 + NEW.id";
    std::string const m = "(SELECT COUNT(*) FROM xa WHERE xa.r > @vk) * 10 + (SELECT COUNT(*) FROM xb WHERE xb.k < @vk)";
    std::string const before = "CREATE TRIGGER xub BEFORE INSERT ON xu FOR EACH ROW BEGIN SET @vk = 1; SET NEW.n = " +
                               n + "; SET @vk = -1.5; SET NEW.m = " + m + "; SET @vk = 2; END";
    ASSERT_EQ(ExecOurs(before), 0u) << MessageOf(before);
    for (int id : {1, 2, 3}) {
        std::string const insert = "INSERT INTO xu (id) VALUES (" + std::to_string(id) + ")";
        ASSERT_EQ(ExecOurs(insert), 0u) << MessageOf(insert);
        std::string const theirs = "INSERT INTO xu (id, n, m) VALUES (" + std::to_string(id) + ", " +
                                   Written(Written(n, "1"), std::to_string(id), "NEW.id") + ", " +
                                   Written(m, "-1.5") + ")";
        ASSERT_EQ(ExecSqlite(theirs), SQLITE_OK) << theirs << ": " << sqlite3_errmsg(peer);
    }
    Reopen();
    EXPECT_EQ(DiffRows(RunOursText("SELECT turn, n FROM xo"), RunSqlite("SELECT turn, n FROM xo"), Compare::kMultiset),
              "");
    EXPECT_EQ(DiffRows(RunOursText("SELECT id, n, m FROM xu"), RunSqlite("SELECT id, n, m FROM xu"), Compare::kMultiset),
              "");
}

}  // namespace
}  // namespace orx::zsql::test
