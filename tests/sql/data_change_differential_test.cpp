// INSERT, UPDATE, DELETE and TRUNCATE through SQL against SQLite: a table of
// cases, then seeded random scripts over a parent table with a primary key,
// a unique key, NOT NULL and CHECK columns, and three child tables whose
// foreign keys cascade, set NULL and restrict; the scripts also upsert
// (beside SQLite's ON CONFLICT ... DO UPDATE), MERGE (beside the statements
// it stands for) and TRUNCATE (beside DELETE). After every statement both
// engines must have taken it or refused it alike, with one affected count,
// and every table must hold the same rows: a statement refused part way
// (a key met at a later row, a CHECK failing at some record, a restricting
// child reached by a cascade) leaves both unchanged. Both databases are
// closed and opened again between rounds. A table of pairs under a
// compound UNIQUE key takes updates of many rows at once.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "database/database_imp.h"
#include "database/i_database.h"
#include "database/i_diagnose_reporter.h"
#include "fields/i_field_ex.h"
#include "kernel/logs/field_statistics.h"
#include "sql/sql_differential.h"
#include "sql/i_sql_statement.h"
#include "support/diagnose_report.h"
#include "tables/changes/change_log.h"
#include "tables/i_table_ex.h"
#include "tables/table_hooks.h"
#include "zshared/errors/exception.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

// p(id primary key, u unique, v NOT NULL CHECK (v >= 0), w, s), and
// children c1 (CASCADE), c2 (SET NULL), c3 (RESTRICT) over p.id.
std::vector<TableSpec> Schema(unsigned seed, int parents) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    TableSpec p;
    p.name = "p";
    p.columns = {
        {"id", kTypeLong, 0, false, "INTEGER"},
        {"u", kTypeLong, 0, false, "INTEGER"},
        {"v", kTypeLong, 0, false, "INTEGER"},
        {"w", kTypeLong, 0, true, "INTEGER"},
        {"s", kTypeVarChar, 20, false, "TEXT"},
    };
    p.columns[0].primary = true;
    p.columns[1].unique = true;
    p.columns[2].notNull = true;
    p.columns[2].check = "v >= 0";
    for (int i = 1; i <= parents; ++i)
        p.rows.push_back({Cell::Int(i), pick(3) ? Cell::Int(100 + i) : Cell::Null(), Cell::Int(pick(10)),
                          pick(5) ? Cell::Int(pick(7)) : Cell::Null(), Cell::Text("s" + std::to_string(pick(5)))});
    std::vector<TableSpec> tables{p};
    long long const rules[] = {2, 1, 3};
    for (int c = 1; c <= 3; ++c) {
        TableSpec t;
        t.name = "c" + std::to_string(c);
        t.columns = {{"cid", kTypeLong, 0, false, "INTEGER"}, {"pid", kTypeLong, 0, false, "INTEGER"},
                     {"x", kTypeLong, 0, false, "INTEGER"}};
        t.keys = {{"pid", "p", "id", rules[c - 1]}};
        int const children = c == 3 ? parents / 4 : parents;
        for (int i = 1; i <= children; ++i)
            t.rows.push_back({Cell::Int(i), Cell::Int(1 + pick(parents)), pick(4) ? Cell::Int(pick(9)) : Cell::Null()});
        tables.push_back(t);
    }
    // q(id, a, b) under UNIQUE (a, b), added once loaded: every pair apart.
    // The key's columns take no NULL: a compound key of numbers alone holds
    // one record for a NULL part as for a value, SQLite any number.
    TableSpec q;
    q.name = "q";
    q.columns = {{"id", kTypeLong, 0, false, "INTEGER"}, {"a", kTypeLong, 0, false, "INTEGER"},
                 {"b", kTypeLong, 0, false, "INTEGER"}};
    q.columns[1].notNull = q.columns[2].notNull = true;
    for (int i = 1; i <= parents; ++i) q.rows.push_back({Cell::Int(i), Cell::Int(i % 3), Cell::Int(i / 3)});
    tables.push_back(q);
    return tables;
}

// Two steps through keys no row holds: SQLite's end state of `set` (an
// expression of `column`) over the rows `where` picks. SQLite checks each
// row's key as it writes it and refuses keys that trade places; by way of
// -1000 - k its cascades follow the keys one by one.
std::string TwoSteps(std::string const& table, std::string const& column, std::string const& set,
                     std::string const& where) {
    std::string moved = set;
    for (std::size_t at = 0; (at = moved.find(column, at)) != std::string::npos;) {
        bool const word = (at == 0 || !std::isalnum(static_cast<unsigned char>(moved[at - 1]))) &&
                          (at + column.size() >= moved.size() ||
                           !std::isalnum(static_cast<unsigned char>(moved[at + column.size()])));
        if (!word) {
            at += column.size();
            continue;
        }
        std::string const old = "(-1000 - " + column + ")";
        moved.replace(at, column.size(), old);
        at += old.size();
    }
    return "UPDATE " + table + " SET " + column + " = -1000 - " + column + " WHERE " + where + "; UPDATE " + table +
           " SET " + column + " = " + moved + " WHERE " + column + " < -500";
}

// An UPDATE of ours, SQLite's statements for its end state, SQLite's count
// of the rows ours updates (empty: SQLite runs ours and counts so), and
// whether it is taken.
struct TradeCase {
    std::string ours;
    std::string sqlite;
    std::string count;
    bool taken;
};

// The keys of `column` set to `set` over the rows `where` picks, SQLite's
// end state had in two steps.
TradeCase Cycle(std::string const& table, std::string const& column, std::string const& set, std::string const& where,
                bool taken) {
    return TradeCase{"UPDATE " + table + " SET " + column + " = " + set + " WHERE " + where,
                     TwoSteps(table, column, set, where), "SELECT COUNT(*) FROM " + table + " WHERE " + where, taken};
}

// One statement of a script: our text and SQLite's (empty: the same).
// SQLite may first run `setup`, which changes no compared table (a MERGE's
// matches, kept in a TEMP table before either side changes anything), and
// a query whose count, when not 0, means the statement must be refused (a
// target row two source rows match, a link that holds records under
// TRUNCATE): SQLite then runs a statement that fails.
struct Step {
    std::string ours;
    std::string sqlite{};
    std::string setup{};
    std::string refusedWhen{};
    // A query SQLite answers before the change with the count ours must
    // give, where SQLite's statements count otherwise; empty: its count.
    std::string count{};
};

class DataChangeDifferential : public SqlDifferentialWithoutSyncs {
protected:
    std::string DiffKeyLookups();

    // g(id, k, x) of 20,000 rows on both sides: the database's change log,
    // whose spare run room the changes of g take and give.
    ChangeLog* LoadTableOfSpareRoom() {
        char const* const setup[] = {
            "CREATE TABLE g (id INTEGER PRIMARY KEY, k INTEGER, x DOUBLE)",
            "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 20000) "
            "INSERT INTO g SELECT i, i % 97, i / 4.0 FROM r",
        };
        for (char const* text : setup)
            if (ExecSqlite(text) != SQLITE_OK) {
                ADD_FAILURE() << text << ": " << sqlite3_errmsg(peer);
                return nullptr;
            }
        ConvertPeerIntoOurs();
        auto* base = dynamic_cast<Database_imp*>(db->get_BaseDatabase().get());
        return base ? base->get_ChangeLog() : nullptr;
    }

    void LoadSchema(unsigned seed, int parents) {
        for (TableSpec const& t : Schema(seed, parents)) Load(t);
        ASSERT_EQ(ExecOurs("ALTER TABLE q ADD CONSTRAINT qab UNIQUE (a, b)"), 0u);
        ASSERT_EQ(ExecSqlite("CREATE UNIQUE INDEX qab ON q (a, b)"), SQLITE_OK);
    }

    // Each change (ours, SQLite's text) as SQLite takes it, the tables
    // alike after each, twice: before and after a close and open.
    void ExpectChangesAsSqliteAroundAReopen(std::vector<std::pair<std::string, std::string>> const& cases) {
        for (bool reopened : {false, true}) {
            for (auto const& [ours, sqlite] : cases) {
                SCOPED_TRACE(ours + (reopened ? " (reopened)" : ""));
                EXPECT_EQ(DiffersAsChange(ours, sqlite.c_str()), "");
                EXPECT_EQ(TablesDiffer(), "");
            }
            Reopen();
            EXPECT_EQ(TablesDiffer(), "");
        }
    }

    // Each statement run by both engines, which both take it.
    void ExecBoth(std::vector<char const*> const& texts) {
        for (char const* text : texts) {
            ASSERT_EQ(ExecOurs(text), 0u) << text << ": " << MessageOf(text);
            ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text;
        }
    }
    // Each change run on both sides, refused by both or taken by both as
    // given, every table alike after it.
    struct TakenOrRefused {
        char const* text;
        bool refused;
    };
    void ExpectChangesAsSqlite(std::vector<TakenOrRefused> const& cases, std::string const& when = {}) {
        for (TakenOrRefused const& c : cases) {
            SCOPED_TRACE(std::string(c.text) + when);
            EXPECT_EQ(DiffersAsChange(c.text), "");
            EXPECT_EQ(lastChangeRefused, c.refused);
            EXPECT_EQ(DiffEveryTable(), "");
        }
    }

    // A change after its setup (a trigger, made by `fill`), taken or refused
    // as SQLite takes it (a refusal with `code`: the foreign key's 0x23502,
    // a link's over several columns 0x81521), outside a transaction and
    // inside one, then what it left (ExpectLeftAsSqlite).
    struct SetupCase {
        char const* setup;
        char const* change;
        bool refused;
        std::uint32_t code = 0x23502;
        // SQLite's text of the change where its dialect words it apart.
        char const* sqlite = nullptr;
    };
    void RunCasesOverSetups(std::vector<SetupCase> const& cases, std::function<void(char const*)> const& fill,
                            std::function<std::string()> const& lookups) {
        for (bool const inside : {false, true})
            for (SetupCase const& c : cases) {
                SCOPED_TRACE(std::string(c.setup) + " / " + c.change + (inside ? ", in a transaction" : ""));
                fill(c.setup);
                if (HasFatalFailure()) return;
                if (inside) ExecBoth({"BEGIN TRANSACTION"});
                if (c.sqlite) {
                    EXPECT_EQ(DiffersAsChange(c.change, c.sqlite), "");
                    EXPECT_EQ(lastChangeRefused, c.refused);
                    EXPECT_EQ(DiffEveryTable(), "");
                } else {
                    ExpectChangesAsSqlite({{c.change, c.refused}});
                }
                if (c.refused) {
                    EXPECT_EQ(lastChangeCode, c.code) << std::hex << lastChangeCode;
                }
                if (inside) ExecBoth({"COMMIT"});
                ExpectLeftAsSqlite(lookups);
            }
    }

    // Row triggers that point the rows naming a key elsewhere: c's rows to
    // p's new id after the update and before it, and t's g after its f.
    static constexpr char const* kRowsFollowTheKey =
        "CREATE TRIGGER pu AFTER UPDATE ON p FOR EACH ROW BEGIN UPDATE c SET r = NEW.id WHERE r = OLD.id; END";
    static constexpr char const* kRowsLeadTheKey =
        "CREATE TRIGGER pu BEFORE UPDATE ON p FOR EACH ROW BEGIN UPDATE c SET r = NEW.id WHERE r = OLD.id; END";
    static constexpr char const* kGFollowsF =
        "CREATE TRIGGER tf AFTER UPDATE OF f ON t FOR EACH ROW BEGIN UPDATE t SET g = NEW.f * 10 WHERE id = NEW.id; END";

    // p named by c's r, and q named by t's f (CASCADE both ways) and g (by
    // u), each under NO ACTION for the rest, then `setup`: a statement
    // trigger is made as such here and as a row trigger in SQLite, which
    // has none.
    void FillKeysNamedUnderNoAction(char const* setup) {
        for (char const* t : {"c", "p", "t", "q"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth({"CREATE TABLE p (id INTEGER PRIMARY KEY)",
                  "CREATE TABLE c (id INTEGER PRIMARY KEY, r INTEGER REFERENCES p (id))",
                  "INSERT INTO p VALUES (1), (2), (3)", "INSERT INTO c VALUES (1, 1), (2, 1), (3, 2), (4, NULL)",
                  "CREATE TABLE q (id INTEGER PRIMARY KEY, u INTEGER UNIQUE)",
                  "CREATE TABLE t (id INTEGER PRIMARY KEY, f INTEGER REFERENCES q (id) ON DELETE CASCADE ON UPDATE "
                  "CASCADE, g INTEGER REFERENCES q (u))",
                  "INSERT INTO q VALUES (1, 10), (2, 20), (3, 30)", "INSERT INTO t VALUES (1, 1, 10), (2, 2, 20)"});
        if (!*setup) return;
        std::string const text = setup;
        std::size_t const statement = text.find("FOR EACH STATEMENT");
        if (statement == std::string::npos) return ExecBoth({setup});
        ASSERT_EQ(ExecOurs(text), 0u) << text << ": " << MessageOf(text);
        std::string const asRow = text.substr(0, statement) + "FOR EACH ROW" + text.substr(statement + 18);
        ASSERT_EQ(ExecSqlite(asRow), SQLITE_OK) << asRow;
    }
    std::string KeysNamedUnderNoActionLookups() {
        return DiffLookupsUpTo(13, {"SELECT id FROM c WHERE r = ", "SELECT id FROM t WHERE f = "}) +
               DiffersAsText("SELECT id FROM c WHERE r IS NULL", nullptr, Compare::kMultiset) +
               DiffersAsText("SELECT id, g FROM t WHERE g >= 10", nullptr, Compare::kMultiset);
    }

    // Each case's change after `fill(case, reversed)`, its keys inserted
    // one way and the other, outside a transaction and inside one: taken or
    // refused with its code (0: taken) as SQLite takes it, then what it left
    // (ExpectLeftAsSqlite). `name` says which case a failure is of.
    template <class Case>
    void RunCasesBothWays(std::span<Case const> cases, std::function<std::string(Case const&)> const& name,
                          std::function<void(Case const&, bool)> const& fill,
                          std::function<std::string()> const& lookups) {
        for (int run = 0; run < 4; ++run) {
            bool const reversed = run & 1;
            bool const inside = run & 2;
            for (Case const& c : cases) {
                SCOPED_TRACE(name(c) + ": " + c.change + (reversed ? ", the keys the other way" : "") +
                             (inside ? ", in a transaction" : ""));
                fill(c, reversed);
                if (HasFatalFailure()) return;
                ExpectChangeWithCode(c.change, c.code, inside, lookups);
            }
        }
    }

    // The change taken or refused with `code` (0: taken) as SQLite takes
    // it, in a transaction when `inside`, then what it left
    // (ExpectLeftAsSqlite).
    void ExpectChangeWithCode(char const* change, std::uint32_t code, bool inside,
                              std::function<std::string()> const& lookups) {
        if (inside) ExecBoth({"BEGIN TRANSACTION"});
        ExpectChangesAsSqlite({{change, code != 0}});
        EXPECT_EQ(lastChangeCode, code) << std::hex << lastChangeCode;
        if (inside) ExecBoth({"COMMIT"});
        ExpectLeftAsSqlite(lookups);
    }

    // Every table, then `k` of `table` looked up through each column's index
    // at 0 to 10 and 100 to 110: the keys and pointers a self-referencing
    // table's cases hold.
    std::string DiffLookupsOfK(std::string const& table, std::initializer_list<char const*> columns) {
        std::string diff = DiffEveryTable();
        for (char const* column : columns)
            for (int v = 0; v <= 10; ++v)
                for (int at : {v, v + 100})
                    diff += DiffersAsText("SELECT k FROM " + table + " WHERE " + column + " = " + std::to_string(at),
                                          nullptr, Compare::kMultiset);
        return diff;
    }

    // Each query ending in "= " with each value from 0 to `last` after it,
    // beside SQLite's answer: the rows each key and pointer holds, looked up
    // through its index.
    std::string DiffLookupsUpTo(int last, std::initializer_list<char const*> queries) {
        std::string diff;
        for (int v = 0; v <= last; ++v)
            for (char const* q : queries) diff += DiffersAsText(q + std::to_string(v), nullptr, Compare::kMultiset);
        return diff;
    }

    // n (id, k, p) naming itself by p (`pointer` the rest of p's column:
    // its constraints and rule), a row trigger of UPDATE before and after
    // logging into lg, rows in chains, a ring and rows naming themselves;
    // r restricts the deletion of n's rows, holding 8 when `restricted`.
    void FillSelfReferring(std::string const& pointer, bool restricted) {
        for (char const* t : {"r", "n", "lg"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth({("CREATE TABLE n (id INTEGER PRIMARY KEY, k INTEGER, p INTEGER " + pointer + ")").c_str(),
                  "CREATE TABLE lg (a INTEGER, b INTEGER)",
                  "CREATE TRIGGER nu AFTER UPDATE ON n FOR EACH ROW BEGIN INSERT INTO lg VALUES (OLD.id, NEW.p); END",
                  "CREATE TRIGGER nb BEFORE UPDATE ON n FOR EACH ROW BEGIN INSERT INTO lg VALUES (OLD.p, NULL); END",
                  "INSERT INTO n VALUES (6, 6, 6), (7, 7, 6), (8, 8, 7), (5, 5, 8), (9, 9, 9), (2, 2, 6), (1, 1, 1)",
                  "CREATE TABLE r (x INTEGER REFERENCES n (id) ON DELETE RESTRICT)"});
        if (restricted) ExecBoth({"INSERT INTO r VALUES (8)"});
    }

    // What a case left beside what SQLite's left: every pointer and key
    // `lookups` reads through its index, the database sound, and both
    // again (with every table) after a reopen.
    void ExpectLeftAsSqlite(std::function<std::string()> const& lookups) {
        EXPECT_EQ(lookups(), "");
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase()), "");
        Reopen();
        EXPECT_EQ(DiffEveryTable(), "") << "after reopening";
        EXPECT_EQ(lookups(), "") << "after reopening";
    }

    // The step on both sides (SQLite's setup first, and its refusal where
    // the step's query counts a row), then every loaded table compared.
    void RunStep(Step const& step) {
        SCOPED_TRACE(step.ours.substr(0, 300));
        if (!step.setup.empty()) {
            ASSERT_EQ(ExecSqlite(step.setup), SQLITE_OK) << step.setup;
        }
        std::string sqlite = step.sqlite.empty() ? step.ours : step.sqlite;
        if (!step.refusedWhen.empty() && RunSqlite(step.refusedWhen).at(0).at(0).i != 0)
            sqlite = "SELECT RAISE(ABORT, 'refused')";
        SCOPED_TRACE(sqlite.substr(0, 300));
        EXPECT_EQ(DiffersAsChange(step.ours, sqlite.c_str(), step.count.empty() ? nullptr : step.count.c_str()), "");
        EXPECT_EQ(TablesDiffer(), "");
    }

    // Three rounds of `steps` changes each, a round outside a transaction,
    // committed or rolled back (picked), then a reopen and every table
    // compared. `next` makes each step and may leave a statement that both
    // sides run after it; `refusal` checks a refused step. Counts the steps
    // taken and refused.
    void RunChangeRounds(SeededPicks& p, int steps, std::function<void(Step&, std::string& undo)> const& next,
                         std::function<void(Step const&)> const& refusal, int& taken, int& refused) {
        auto both = [&](std::string const& text) {
            EXPECT_EQ(ExecOurs(text), 0u) << text;
            EXPECT_EQ(ExecSqlite(text), SQLITE_OK) << text;
        };
        for (int round = 0; round < 3 && !HasFailure(); ++round) {
            int const inside = p.Pick(3);  // 0: none, 1: committed, 2: rolled back
            if (inside) both("BEGIN TRANSACTION");
            for (int i = 0; i < steps && !HasFailure(); ++i) {
                Step step;
                std::string undo;
                next(step, undo);
                if (HasFailure()) return;
                RunStep(step);
                if (!undo.empty()) both(undo);
                if (lastChangeRefused) {
                    refusal(step);
                    ++refused;
                } else {
                    ++taken;
                }
            }
            if (inside == 1) both("COMMIT");
            if (inside == 2) {
                both("ROLLBACK");
                EXPECT_EQ(TablesDiffer(), "") << "after ROLLBACK";
            }
            Reopen();
            EXPECT_EQ(DiffEveryTable(), "") << "after reopening";
        }
    }

    // `rounds` rounds of `statements` changes made by `next`, a round
    // inside a transaction (committed or rolled back) or not, each change
    // run on both sides with every table compared after it (`refusal`, when
    // given, checks a refused one); between rounds the database sound, a
    // reopen, every table again and `check`. Counts the changes taken and
    // refused.
    void RunRandomChangeRounds(SeededPicks& picks, int rounds, int statements, std::function<std::string()> const& next,
                               std::function<void()> const& refusal, std::function<void()> const& check, int& taken,
                               int& refused) {
        for (int round = 0; round < rounds && !HasFailure(); ++round) {
            bool const inside = picks.Chance(40);
            if (inside) ExecBoth({"BEGIN TRANSACTION"});
            for (int i = 0; i < statements && !HasFailure(); ++i) {
                std::string const text = next();
                SCOPED_TRACE(text);
                EXPECT_EQ(DiffersAsChange(text), "");
                if (lastChangeRefused && refusal) refusal();
                ++(lastChangeRefused ? refused : taken);
                EXPECT_EQ(DiffEveryTable(), "");
            }
            if (inside) ExecBoth({picks.Chance(50) ? "COMMIT" : "ROLLBACK"});
            EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase()), "");
            Reopen();
            EXPECT_EQ(DiffEveryTable(), "") << "after reopening";
            if (check) check();
        }
    }

    // Each case from the rows `fill` makes: ours taken or refused as it
    // says, beside SQLite's end state; `differ` finds what the two hold
    // apart, after the change and after a reopen, and the database is sound.
    void RunTradeCases(std::vector<TradeCase> const& cases, std::function<void()> const& fill,
                       std::function<std::string()> const& differ) {
        for (TradeCase const& c : cases) {
            SCOPED_TRACE(c.ours);
            fill();
            // An empty text: SQLite runs ours as it stands, and counts so.
            EXPECT_EQ(DiffersAsChange(c.ours, c.sqlite.empty() ? nullptr : c.sqlite.c_str(),
                                      c.count.empty() ? nullptr : c.count.c_str()),
                      "");
            EXPECT_EQ(!lastChangeRefused, c.taken);
            if (!c.taken) {
                EXPECT_TRUE(lastChangeCode == 0x23503 || lastChangeCode == 0x23508 || lastChangeCode == 0x23502 ||
                            lastChangeCode == 0x81521 || lastChangeCode == 0x23501)
                    << std::hex << lastChangeCode;
            }
            EXPECT_EQ(differ(), "");
            EXPECT_TRUE(db->get_BaseDatabase()->Diagnose(nullptr, kVerbose_None));
            Reopen();
            EXPECT_EQ(differ(), "") << "after reopening";
        }
    }
};

struct ChangeCase {
    char const* ours;
    char const* sqlite;  // null: the same text
};

TEST_F(DataChangeDifferential, TruncateEmptiesATableNoLinkHolds) {
    LoadSchema(2, 12);
    // A link that still links records keeps TRUNCATE off its tables.
    std::string const before = TablesDiffer();
    EXPECT_EQ(TextFails("TRUNCATE TABLE c1"), 0xA000u);
    EXPECT_EQ(TextFails("TRUNCATE p"), 0xA000u);
    EXPECT_EQ(TablesDiffer(), before);
    EXPECT_EQ(DiffersAsChange("DELETE FROM c1 WHERE cid > 3"), "");
    EXPECT_EQ(DiffersAsChange("DELETE FROM c2"), "");
    EXPECT_EQ(DiffersAsChange("DELETE FROM c3"), "");
    EXPECT_EQ(DiffersAsChange("DELETE FROM c1"), "");
    EXPECT_EQ(DiffersAsChange("TRUNCATE TABLE p", "DELETE FROM p"), "");
    EXPECT_EQ(TablesDiffer(), "");
    EXPECT_EQ(DiffersAsChange("INSERT INTO p (id, v) VALUES (1, 1), (2, 2)"), "");
    EXPECT_EQ(DiffersAsChange("TRUNCATE p", "DELETE FROM p"), "");
    Reopen();
    EXPECT_EQ(TablesDiffer(), "");
}

// A NULL the statement gives is stored as NULL where the column has a
// default, from a query as from VALUES; a column the statement leaves out
// takes its default (the standard's rule and SQLite's).
TEST_F(DataChangeDifferential, AGivenNullIsStoredWhereTheColumnHasADefault) {
    for (char const* text : {"CREATE TABLE dn (id INTEGER, b INTEGER DEFAULT 5, s VARCHAR(5) DEFAULT 'd')"}) {
        ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text;
    }
    for (char const* change : {"INSERT INTO dn SELECT 1, NULL, NULL", "INSERT INTO dn VALUES (2, NULL, NULL)",
                               "INSERT INTO dn (id) SELECT 3", "INSERT INTO dn (id, s) SELECT 4, NULL",
                               "INSERT INTO dn (b, id) VALUES (NULL, 5)"})
        EXPECT_EQ(DiffersAsChange(change), "");
    EXPECT_EQ(DiffersAsText("SELECT id, b, s FROM dn", nullptr, Compare::kMultiset), "");
    Reopen();
    EXPECT_EQ(DiffersAsText("SELECT id, b, s FROM dn", nullptr, Compare::kMultiset), "");
}

TEST_F(DataChangeDifferential, CasesAnswerAsSqlite) {
    LoadSchema(1, 12);
    ChangeCase const cases[] = {
        {"INSERT INTO p VALUES (100, 1, 5, 7, 'new')", nullptr},
        {"INSERT INTO p (s, v, id) VALUES ('x', 3, 101)", nullptr},
        {"INSERT INTO p (id, v) VALUES (102, 1), (103, 2), (104, 3)", nullptr},
        // refused at the third row: nothing of the statement stays
        {"INSERT INTO p (id, v) VALUES (105, 1), (106, 2), (105, 3)", nullptr},
        {"INSERT INTO p (id, v) VALUES (107, 1), (108, NULL)", nullptr},
        {"INSERT INTO p (id, v) VALUES (109, 1), (110, -1)", nullptr},
        // DEFAULT for a NOT NULL column without a default of its own
        {"INSERT INTO p (id, v) VALUES (113, 1), (114, DEFAULT)", "INSERT INTO p (id, v) VALUES (113, 1), (114, NULL)"},
        {"INSERT INTO p (id, v, w) VALUES (115, 1, DEFAULT)", "INSERT INTO p (id, v) VALUES (115, 1)"},
        {"INSERT INTO p (id, u, v) VALUES (111, 500, 1), (112, 500, 1)", nullptr},
        {"INSERT INTO c2 DEFAULT VALUES", nullptr},
        {"INSERT INTO c1 (cid, pid) VALUES (900, 1)", nullptr},
        {"INSERT INTO c1 (cid, pid) VALUES (901, 99999)", nullptr},
        {"INSERT INTO c1 (cid, pid, x) SELECT id + 1000, id, w FROM p WHERE id < 5", nullptr},
        {"INSERT INTO c2 SELECT id + 2000, id, NULL FROM p WHERE v > 4", nullptr},
        {"INSERT INTO p (id, v) SELECT id + 200, v FROM p WHERE id < 4", nullptr},
        {"INSERT INTO p (id, v) SELECT 300, v FROM p", nullptr},
        {"UPDATE p SET w = 1", nullptr},
        {"UPDATE p SET w = w + v WHERE id > 3", nullptr},
        {"UPDATE p SET w = v, v = w WHERE w IS NOT NULL AND w >= 0", nullptr},
        {"UPDATE p SET v = v - 3", nullptr},
        {"UPDATE p SET u = 7", nullptr},
        {"UPDATE p SET u = 7 WHERE id = 2", nullptr},
        {"UPDATE p SET v = NULL WHERE id = 2", nullptr},
        {"UPDATE p SET s = 'changed' WHERE s = 's1' OR id = 4", nullptr},
        {"UPDATE p SET w = 5 WHERE id = 424242", nullptr},
        // A key given its own value again changes no child, restricts nothing.
        {"UPDATE p SET id = 4 WHERE id = 4", nullptr},
        {"UPDATE p SET id = id, v = v + 1 WHERE id < 8", nullptr},
        {"UPDATE p SET id = 50 WHERE id = 1", nullptr},
        {"UPDATE c3 SET x = x + 1", nullptr},
        // The row an upsert proposes passes the CHECK also where it clashes.
        {"INSERT INTO p (id, v) VALUES (3, -1) ON DUPLICATE KEY UPDATE w = 9",
         "INSERT INTO p (id, v) VALUES (3, -1) ON CONFLICT (id) DO UPDATE SET w = 9"},
        // Each record of a compound key updated at once keeps its own key
        // in the index: a second record of that key is refused.
        {"UPDATE q SET a = 4 WHERE id IN (3, 10)", nullptr},
        {"INSERT INTO q (id, a, b) VALUES (50, 4, 1)", nullptr},
        {"UPDATE q SET a = 0 WHERE id = 3", nullptr},
        {"UPDATE q SET a = 1 WHERE id = 10", nullptr},
        // A compound key written on many rows: refused only where two rows
        // take one key or a row meets a key another holds. (Keys that SQLite
        // meets row by row but that end apart are the end-state test's.)
        {"UPDATE q SET a = 8 WHERE id IN (1, 4)", nullptr},
        {"UPDATE q SET a = 9 WHERE id IN (1, 2)", nullptr},
        {"UPDATE q SET a = 2 WHERE id IN (3, 6)", nullptr},
        {"UPDATE q SET a = 7, b = 1 WHERE id < 5", nullptr},
        {"UPDATE q SET a = 7, b = 9 WHERE id = 7", nullptr},
        {"UPDATE q SET b = NULL", nullptr},
        {"UPDATE q SET a = 5", nullptr},
        {"UPDATE q SET a = a - 1", nullptr},
        {"DELETE FROM c3 WHERE x IS NULL", nullptr},
        {"DELETE FROM p WHERE id = 50", nullptr},
        {"DELETE FROM p WHERE v > 100", nullptr},
        {"DELETE FROM c3", nullptr},
        {"DELETE FROM p WHERE id < 6", nullptr},
        {"DELETE FROM p", nullptr},
    };
    for (ChangeCase const& c : cases) {
        SCOPED_TRACE(c.ours);
        EXPECT_EQ(DiffersAsChange(c.ours, c.sqlite), "");
        EXPECT_EQ(TablesDiffer(), "");
    }
    Reopen();
    EXPECT_EQ(TablesDiffer(), "");
}

// An UPDATE's unique keys are judged by where the statement ends, not row
// by row: final keys all apart are taken whatever order the rows are
// written in; a statement that ends with a repeat (or meets a key of a row
// it does not update) is refused and leaves the table as it was. SQLite
// judges each row as it writes it and refuses some whose final keys are
// apart (`sqliteRowByRow` false); its end state is had here by dropping the
// key, updating and making the key again, all or nothing. Keys that trade
// places among themselves (a cycle: SET a = 3 - a over 1 and 2) are taken
// here, where SQLite refuses them row by row.
// Each key looked up through the indexes, a miss too: a record left out of
// an index, or one there twice, answers apart from SQLite.
std::string DataChangeDifferential::DiffKeyLookups() {
    std::string diff;
    for (int v = -1; v <= 12; ++v) {
        std::string const n = std::to_string(v);
        diff += DiffersAsText("SELECT id FROM ua WHERE a = " + n, nullptr, Compare::kMultiset);
        diff += DiffersAsText("SELECT id FROM ua WHERE b = " + n, nullptr, Compare::kMultiset);
        diff += DiffersAsText("SELECT n FROM uk WHERE id = " + n, nullptr, Compare::kMultiset);
        for (int w = 0; w <= 3; ++w)
            diff += DiffersAsText("SELECT id FROM uc WHERE a = " + n + " AND b = " + std::to_string(w), nullptr,
                                  Compare::kMultiset);
    }
    return diff;
}

TEST_F(DataChangeDifferential, AnUpdatesUniqueKeysAreJudgedWhereItEnds) {
    struct Table {
        char const* ours;
        char const* sqlite;
        char const* key;     // the unique key: its name and columns
        char const* columns;
        char const* rows;
    } const tables[] = {
        {"CREATE TABLE ua (id INTEGER PRIMARY KEY, a INTEGER, b INTEGER)",
         "CREATE TABLE ua (id INTEGER PRIMARY KEY, a INTEGER, b INTEGER)", "ua_a", "ua (a)",
         "INSERT INTO ua (id, a, b) VALUES (1, 7, NULL), (2, 1, 5), (3, 2, NULL), (4, NULL, 4), (5, 10, 2)"},
        // The primary key itself (SQLite's table keeps it as a unique
        // index, which can go and come back).
        {"CREATE TABLE uk (id INTEGER PRIMARY KEY, n INTEGER)", "CREATE TABLE uk (id INTEGER NOT NULL, n INTEGER)",
         "uk_id", "uk (id)", "INSERT INTO uk (id, n) VALUES (1, 7), (2, 8), (3, 9), (5, 1)"},
        {"CREATE TABLE uc (id INTEGER PRIMARY KEY, a INTEGER NOT NULL, b INTEGER NOT NULL)",
         "CREATE TABLE uc (id INTEGER PRIMARY KEY, a INTEGER NOT NULL, b INTEGER NOT NULL)", "uc_ab", "uc (a, b)",
         "INSERT INTO uc (id, a, b) VALUES (1, 1, 1), (2, 2, 1), (3, 3, 1), (4, 1, 2), (5, 2, 2)"},
    };
    for (Table const& t : tables) {
        ASSERT_EQ(ExecOurs(t.ours), 0u) << t.ours;
        ASSERT_EQ(ExecSqlite(t.sqlite), SQLITE_OK) << t.sqlite;
        std::string const key = std::string(t.key) + " ON " + t.columns;
        if (std::string(t.key) != "uk_id") {
            ASSERT_EQ(ExecOurs("CREATE UNIQUE INDEX " + key), 0u) << key;
        }
        ASSERT_EQ(ExecSqlite("CREATE UNIQUE INDEX " + key), SQLITE_OK) << key;
    }
    // An index the keys' records leave and enter with them.
    ASSERT_EQ(ExecOurs("CREATE INDEX ua_b ON ua (b)"), 0u);
    ASSERT_EQ(ExecSqlite("CREATE INDEX ua_b ON ua (b)"), SQLITE_OK);
    // Each case starts from the same rows.
    auto fill = [&] {
        for (Table const& t : tables) {
            std::string const name = std::string(t.key).substr(0, 2);
            ASSERT_EQ(ExecOurs("DELETE FROM " + name), 0u);
            ASSERT_EQ(ExecSqlite("DELETE FROM " + name), SQLITE_OK);
            ASSERT_EQ(ExecOurs(t.rows), 0u);
            ASSERT_EQ(ExecSqlite(t.rows), SQLITE_OK);
        }
    };
    struct Case {
        char const* update;
        char const* key;     // the key SQLite drops and makes again
        bool apart;          // the final keys are apart: SQLite's end state takes it
        bool sqliteTakes;    // SQLite row by row takes it
        bool oursTakes;
    } const cases[] = {
        // Each row's key meets one that a later row gives up.
        {"UPDATE ua SET a = COALESCE(id, b)", "ua_a ON ua (a)", true, false, true},
        {"UPDATE ua SET a = a + 1", "ua_a ON ua (a)", true, false, true},
        {"UPDATE ua SET a = a - 1", "ua_a ON ua (a)", true, true, true},
        {"UPDATE ua SET a = a + 1 WHERE id > 1", "ua_a ON ua (a)", true, false, true},
        {"UPDATE ua SET a = a * 2 + 1 WHERE a IS NOT NULL", "ua_a ON ua (a)", true, true, true},
        // Ends with a repeat, or meets a row it leaves as it is.
        {"UPDATE ua SET a = a % 2", "ua_a ON ua (a)", false, false, false},
        {"UPDATE ua SET a = a + 1 WHERE id < 3", "ua_a ON ua (a)", false, false, false},
        {"UPDATE ua SET a = b WHERE b IS NOT NULL OR a = 1", "ua_a ON ua (a)", false, false, false},
        // Keys that trade places: a cycle, which no order of the rows
        // writes one by one. SQLite checks each row as it writes it and
        // refuses them; this system judges the keys where the statement
        // ends, so it takes them.
        {"UPDATE ua SET a = 3 - a WHERE a IN (1, 2)", "ua_a ON ua (a)", true, false, true},
        {"UPDATE ua SET a = CASE a WHEN 1 THEN 2 WHEN 2 THEN 1 END", "ua_a ON ua (a)", true, false, true},
        {"UPDATE ua SET a = CASE a WHEN 1 THEN 2 WHEN 2 THEN 10 WHEN 10 THEN 1 ELSE a END", "ua_a ON ua (a)", true,
         false, true},
        {"UPDATE ua SET a = CASE a WHEN 1 THEN 2 WHEN 2 THEN 1 ELSE a + 1 END", "ua_a ON ua (a)", true, false, true},
        {"UPDATE ua SET a = CASE a WHEN 1 THEN 2 WHEN 2 THEN 1 END, b = b WHERE a < 3", "ua_a ON ua (a)", true, false,
         true},
        // A cycle that ends with a repeat, or meets a row it leaves as it is.
        {"UPDATE ua SET a = CASE a WHEN 1 THEN 2 ELSE 1 END WHERE a IN (1, 2, 10)", "ua_a ON ua (a)", false, false,
         false},
        {"UPDATE ua SET a = CASE a WHEN 1 THEN 2 WHEN 2 THEN 7 END WHERE a IN (1, 2)", "ua_a ON ua (a)", false,
         false, false},
        {"UPDATE ua SET a = CASE a WHEN 1 THEN 2 WHEN 2 THEN 1 WHEN 7 THEN 10 ELSE 2 END WHERE a IS NOT NULL",
         "ua_a ON ua (a)", false, false, false},
        {"UPDATE uk SET id = CASE id WHEN 1 THEN 2 WHEN 2 THEN 1 ELSE id END", "uk_id ON uk (id)", true, false, true},
        {"UPDATE uk SET id = CASE id WHEN 1 THEN 2 WHEN 2 THEN 3 WHEN 3 THEN 1 ELSE id END", "uk_id ON uk (id)", true,
         false, true},
        {"UPDATE uk SET id = CASE id WHEN 1 THEN 2 WHEN 2 THEN 3 WHEN 3 THEN 5 ELSE id END", "uk_id ON uk (id)", false,
         false, false},
        {"UPDATE uk SET id = id + 1", "uk_id ON uk (id)", true, false, true},
        {"UPDATE uk SET id = id + 1 WHERE id < 5", "uk_id ON uk (id)", true, false, true},
        {"UPDATE uk SET id = id + 2", "uk_id ON uk (id)", true, false, true},
        {"UPDATE uk SET id = 10 - id", "uk_id ON uk (id)", true, true, true},
        {"UPDATE uk SET id = id % 3", "uk_id ON uk (id)", false, false, false},
        // A chain whose first key a row left as it is holds: once out of
        // the index, the later records take their keys and the first is
        // refused, which must leave every index as the rows are.
        {"UPDATE uk SET id = id - 1 WHERE id IN (2, 3)", "uk_id ON uk (id)", false, false, false},
        {"UPDATE ua SET a = CASE a WHEN 2 THEN 1 WHEN 7 THEN 2 END WHERE a IN (2, 7)", "ua_a ON ua (a)", false,
         false, false},
        {"UPDATE ua SET a = CASE a WHEN 7 THEN 1 WHEN 2 THEN 7 END WHERE a IN (2, 7)", "ua_a ON ua (a)", false,
         false, false},
        {"UPDATE uc SET a = a - 1 WHERE b = 1 AND a > 1", "uc_ab ON uc (a, b)", false, false, false},
        {"UPDATE uc SET a = a + 1", "uc_ab ON uc (a, b)", true, false, true},
        {"UPDATE uc SET a = a + 1 WHERE b = 1", "uc_ab ON uc (a, b)", true, false, true},
        {"UPDATE uc SET b = 3 - b WHERE a = 1", "uc_ab ON uc (a, b)", true, false, true},
        {"UPDATE uc SET a = CASE a WHEN 1 THEN 2 WHEN 2 THEN 1 ELSE a END", "uc_ab ON uc (a, b)", true, false, true},
        {"UPDATE uc SET a = b, b = a", "uc_ab ON uc (a, b)", true, false, true},
        {"UPDATE uc SET a = b, b = a WHERE id < 4", "uc_ab ON uc (a, b)", false, false, false},
        {"UPDATE uc SET b = 1", "uc_ab ON uc (a, b)", false, false, false},
        {"UPDATE uc SET b = id, a = 0", "uc_ab ON uc (a, b)", true, true, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.update);
        fill();
        // SQLite row by row, undone.
        ASSERT_EQ(ExecSqlite("SAVEPOINT rowByRow"), SQLITE_OK);
        EXPECT_EQ(ExecSqlite(c.update) == SQLITE_OK, c.sqliteTakes);
        ExecSqlite("ROLLBACK TO rowByRow");
        ExecSqlite("RELEASE rowByRow");
        // SQLite by the end state, kept where ours takes it.
        std::string const key(c.key);
        ASSERT_EQ(ExecSqlite("SAVEPOINT endState"), SQLITE_OK);
        ASSERT_EQ(ExecSqlite("DROP INDEX " + key.substr(0, key.find(' '))), SQLITE_OK);
        ASSERT_EQ(ExecSqlite(c.update), SQLITE_OK);
        std::uint32_t const theirCount = static_cast<std::uint32_t>(sqlite3_changes(peer));
        bool const apart = ExecSqlite("CREATE UNIQUE INDEX " + key) == SQLITE_OK;
        EXPECT_EQ(apart, c.apart);
        // Undone with the key's drop.
        if (!apart || !c.oursTakes) ExecSqlite("ROLLBACK TO endState");
        ExecSqlite("RELEASE endState");
        std::uint32_t ourCount = 0;
        std::uint32_t code = 0;
        try {
            ourCount = db->SqlExecute(String::fromUtf8(c.update));
        } catch (xException const& e) {
            code = e.get_ErrorCode();
        }
        if (c.oursTakes) {
            EXPECT_EQ(code, 0u) << std::hex << code;
            EXPECT_EQ(ourCount, theirCount);
        } else {
            EXPECT_TRUE(code == 0x23503 || code == 0x23508) << std::hex << code;
        }
        EXPECT_EQ(DiffEveryTable(), "");
        EXPECT_EQ(DiffKeyLookups(), "");
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase()), "");
        Reopen();
        EXPECT_EQ(DiffEveryTable(), "") << "after reopening";
        EXPECT_EQ(DiffKeyLookups(), "") << "after reopening";
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase()), "") << "after reopening";
    }
}

// Keys that trade places in tables with rules around them: a table others
// refer to by FOREIGN KEY, one that refers to another, one with a binary
// link, one with row triggers. This system judges the statement's keys
// where it ends, as on a plain table; SQLite checks each row as it writes
// it and refuses the cycle, so its end state is had in two steps through
// keys no row holds (-1000 - k), which its cascades follow one by one.
// ON UPDATE CASCADE moves each referring row with the row it referred to
// (by the key that row had when the statement began), SET NULL empties
// them, RESTRICT refuses a changed key that rows refer to. A row trigger
// runs once a row with the row's OLD and NEW values (SQLite's end state:
// the key dropped, the update made, the key made again). A statement that
// ends with a repeat is refused whole: rows, indexes, referring rows and
// link pairs stay as they were. Each case starts from the same rows.
TEST_F(DataChangeDifferential, TradedKeysMoveWithTheirRowsUnderRulesAndTriggers) {
    char const* const tables[] = {
        "CREATE TABLE fp (id INTEGER PRIMARY KEY, k INTEGER NOT NULL, n INTEGER)",
        "CREATE UNIQUE INDEX fp_k ON fp (k)",
        "CREATE TABLE fc (cid INTEGER, pk INTEGER, FOREIGN KEY (pk) REFERENCES fp (k) ON UPDATE CASCADE)",
        "CREATE TABLE fn (cid INTEGER, pk INTEGER, FOREIGN KEY (pk) REFERENCES fp (k) ON UPDATE SET NULL)",
        "CREATE TABLE fr (cid INTEGER, pid INTEGER, FOREIGN KEY (pid) REFERENCES fp (id) ON UPDATE RESTRICT)",
        // A table that refers to fp and trades keys of its own.
        "CREATE TABLE fu (id INTEGER PRIMARY KEY, u INTEGER NOT NULL, pk INTEGER, "
        "FOREIGN KEY (pk) REFERENCES fp (k) ON UPDATE CASCADE)",
        "CREATE UNIQUE INDEX fu_u ON fu (u)",
        // A compound key and the rows that refer to it.
        "CREATE TABLE fq (id INTEGER PRIMARY KEY, a INTEGER NOT NULL, b INTEGER NOT NULL)",
        "CREATE UNIQUE INDEX fq_ab ON fq (a, b)",
        "CREATE TABLE fqc (cid INTEGER, x INTEGER, y INTEGER, FOREIGN KEY (x, y) REFERENCES fq (a, b) ON UPDATE CASCADE)",
        // Row triggers that log each row's OLD and NEW.
        "CREATE TABLE tt (id INTEGER PRIMARY KEY, a INTEGER NOT NULL)",
        "CREATE UNIQUE INDEX tt_a ON tt (a)",
        "CREATE TABLE audit (tag VARCHAR(4), id INTEGER, was INTEGER, now INTEGER)",
        "CREATE TRIGGER tt_before BEFORE UPDATE ON tt FOR EACH ROW BEGIN "
        "INSERT INTO audit VALUES ('b', OLD.id, OLD.a, NEW.a); END",
        "CREATE TRIGGER tt_after AFTER UPDATE ON tt FOR EACH ROW BEGIN "
        "INSERT INTO audit VALUES ('a', NEW.id, OLD.a, NEW.a); END",
        // A binary link of tb's records to tt's (SQLite: its junction table).
        "CREATE TABLE tb (id INTEGER PRIMARY KEY, w INTEGER)",
    };
    for (char const* text : tables) {
        ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text << ": " << sqlite3_errmsg(peer);
    }
    ASSERT_EQ(ExecOurs("CREATE BINARY LINK tl ON TABLES (tt, tb) AS MANY TO MANY"), 0u);
    ASSERT_EQ(ExecSqlite("CREATE TABLE tl (l INTEGER, r INTEGER)"), SQLITE_OK);
    char const* const rows[] = {
        "INSERT INTO fp (id, k, n) VALUES (1, 1, 10), (2, 2, 20), (3, 3, 30), (4, 7, 40)",
        "INSERT INTO fc (cid, pk) VALUES (1, 1), (2, 1), (3, 2), (4, 3), (5, NULL), (6, 7)",
        "INSERT INTO fn (cid, pk) VALUES (1, 1), (2, 2), (3, 7)",
        "INSERT INTO fr (cid, pid) VALUES (1, 4)",
        "INSERT INTO fu (id, u, pk) VALUES (1, 1, 1), (2, 2, 2), (3, 3, 1)",
        "INSERT INTO fq (id, a, b) VALUES (1, 1, 1), (2, 2, 1), (3, 1, 2)",
        "INSERT INTO fqc (cid, x, y) VALUES (1, 1, 1), (2, 2, 1), (3, 2, 1), (4, 1, 2)",
        "INSERT INTO tt (id, a) VALUES (1, 1), (2, 2), (3, 3), (4, 9)",
    };
    auto fill = [&] {
        for (char const* t : {"fc", "fn", "fr", "fu", "fqc", "fp", "fq", "audit"}) {
            ASSERT_EQ(ExecOurs(std::string("DELETE FROM ") + t), 0u) << t;
            ASSERT_EQ(ExecSqlite(std::string("DELETE FROM ") + t), SQLITE_OK) << t;
        }
        // tt's records keep their numbers, which the link's pairs name.
        ASSERT_EQ(ExecOurs("UPDATE tt SET a = id + 100"), 0u);
        ASSERT_EQ(ExecOurs("UPDATE tt SET a = CASE id WHEN 4 THEN 9 ELSE id END"), 0u);
        ExecSqlite("DELETE FROM tt; DELETE FROM tl; INSERT INTO tt (id, a) VALUES (1, 1), (2, 2), (3, 3), (4, 9); "
                   "INSERT INTO tl VALUES (1, 1), (2, 1), (2, 2)");
        ASSERT_EQ(ExecOurs("DELETE FROM audit"), 0u);
        for (char const* text : rows) {
            if (std::string(text).find("INTO tt ") != std::string::npos) continue;
            ASSERT_EQ(ExecOurs(text), 0u) << text;
            ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text;
        }
    };
    // Both databases start with tt's and tb's rows and the link's pairs.
    ASSERT_EQ(ExecOurs(rows[7]), 0u);
    ASSERT_EQ(ExecOurs("INSERT INTO tb (id, w) VALUES (1, 100), (2, 200)"), 0u);
    ASSERT_EQ(ExecSqlite("INSERT INTO tb (id, w) VALUES (1, 100), (2, 200)"), SQLITE_OK);
    ASSERT_EQ(ExecOurs("LINK RECORDS (1, 2) OF tt WITH RECORDS (1, 1) OF tb"), 0u);
    ASSERT_EQ(ExecOurs("LINK RECORDS (2) OF tt WITH RECORDS (2) OF tb"), 0u);
    // The end state with the key dropped around the update: the triggers'.
    auto dropped = [](std::string const& update, std::string const& index, std::string const& on, bool taken) {
        std::string const table = on.substr(0, on.find(' '));
        std::string const where = update.find(" WHERE ") == std::string::npos ? "" : update.substr(update.find(" WHERE "));
        return TradeCase{update, "DROP INDEX " + index + "; " + update + "; CREATE UNIQUE INDEX " + index + " ON " + on,
                    "SELECT COUNT(*) FROM " + table + where, taken};
    };
    std::vector<TradeCase> const cases = {
        // A referred key that cycles: its rows move with it.
        Cycle("fp", "k", "CASE k WHEN 1 THEN 2 WHEN 2 THEN 1 END", "k IN (1, 2)", true),
        Cycle("fp", "k", "CASE k WHEN 1 THEN 2 WHEN 2 THEN 3 WHEN 3 THEN 1 END", "k < 4", true),
        Cycle("fp", "k", "CASE k WHEN 1 THEN 3 WHEN 3 THEN 1 ELSE k + 1 END", "k <> 2", true),
        Cycle("fp", "k", "10 - k", "k IN (3, 7)", true),
        // A cycle and a chain into a free key.
        Cycle("fp", "k", "CASE k WHEN 1 THEN 2 WHEN 2 THEN 1 WHEN 7 THEN 8 ELSE k END", "k > 0", true),
        // Ends with a repeat, or meets a key the statement leaves.
        Cycle("fp", "k", "CASE k WHEN 1 THEN 2 ELSE 1 END", "k IN (1, 2, 3)", false),
        Cycle("fp", "k", "CASE k WHEN 1 THEN 2 WHEN 2 THEN 7 END", "k IN (1, 2)", false),
        // The primary key that fr refers to: its row's key may not change,
        // the others' may.
        Cycle("fp", "id", "CASE id WHEN 1 THEN 2 WHEN 2 THEN 1 END", "id IN (1, 2)", true),
        Cycle("fp", "id", "CASE id WHEN 4 THEN 3 WHEN 3 THEN 4 END", "id IN (3, 4)", false),
        // A table that refers to fp trades keys of its own, and its
        // references too.
        Cycle("fu", "u", "4 - u", "u > 0", true),
        Cycle("fu", "id", "CASE id WHEN 1 THEN 3 WHEN 3 THEN 1 END", "id IN (1, 3)", true),
        // A compound key: its rows move with it.
        {"UPDATE fq SET a = CASE a WHEN 1 THEN 2 ELSE 1 END WHERE b = 1",
         "UPDATE fq SET a = -1000 - a WHERE b = 1; UPDATE fq SET a = CASE -1000 - a WHEN 1 THEN 2 ELSE 1 END WHERE a < -500",
         "SELECT COUNT(*) FROM fq WHERE b = 1", true},
        {"UPDATE fq SET a = b, b = a",
         "UPDATE fq SET a = -1000 - a; UPDATE fq SET a = b, b = -1000 - a", "SELECT COUNT(*) FROM fq", true},
        {"UPDATE fq SET a = b WHERE id > 1", "UPDATE fq SET a = -1000 - a WHERE id > 1; UPDATE fq SET a = b WHERE a < -500",
         "SELECT COUNT(*) FROM fq WHERE id > 1", false},
        // Row triggers: a chain whose first try meets a key, and cycles.
        dropped("UPDATE tt SET a = a + 1", "tt_a", "tt (a)", true),
        dropped("UPDATE tt SET a = CASE a WHEN 1 THEN 2 WHEN 2 THEN 1 ELSE a END", "tt_a", "tt (a)", true),
        dropped("UPDATE tt SET a = CASE a WHEN 1 THEN 2 WHEN 2 THEN 3 WHEN 3 THEN 1 END WHERE a < 4", "tt_a", "tt (a)",
                true),
        dropped("UPDATE tt SET a = 4 - a WHERE id < 4", "tt_a", "tt (a)", true),
        dropped("UPDATE tt SET a = CASE a WHEN 1 THEN 2 ELSE 1 END WHERE a < 4", "tt_a", "tt (a)", false),
        dropped("UPDATE tt SET a = a + 1 WHERE id < 3", "tt_a", "tt (a)", false),
    };
    // Each key looked up through its index, a miss too.
    auto lookups = [&] {
        std::string diff;
        for (int v = -1; v <= 10; ++v) {
            std::string const n = std::to_string(v);
            for (std::string const& q :
                 {"SELECT id FROM fp WHERE k = " + n, "SELECT n FROM fp WHERE id = " + n, "SELECT cid FROM fc WHERE pk = " + n,
                  "SELECT cid FROM fn WHERE pk = " + n, "SELECT id FROM fu WHERE u = " + n, "SELECT u FROM fu WHERE id = " + n,
                  "SELECT id FROM fu WHERE pk = " + n, "SELECT id FROM tt WHERE a = " + n,
                  "SELECT id FROM fq WHERE a = " + n + " AND b = 1", "SELECT cid FROM fqc WHERE x = " + n + " AND y = 1"})
                diff += DiffersAsText(q, nullptr, Compare::kMultiset);
        }
        // The rows of a referring table joined with their referred rows.
        diff += DiffersAsText("SELECT fc.cid, fp.id FROM fc JOIN fp ON fp.k = fc.pk", nullptr, Compare::kMultiset);
        diff += DiffersAsText("SELECT fqc.cid, fq.id FROM fqc JOIN fq ON fq.a = fqc.x AND fq.b = fqc.y", nullptr,
                              Compare::kMultiset);
        return diff;
    };
    // Every table's rows (SQLite's junction table is the link's, compared
    // as its pairs).
    auto tablesDiffer = [&] {
        std::string diff;
        for (char const* t : {"fp", "fc", "fn", "fr", "fu", "fq", "fqc", "tt", "audit", "tb"})
            diff += DiffersAsText(std::string("SELECT * FROM ") + t, nullptr, Compare::kMultiset);
        return diff + DiffLinkPairs("tl", "tt");
    };
    RunTradeCases(cases, fill, [&] { return tablesDiffer() + lookups(); });
}

// Keys that trade places in a table that refers to itself: each row's boss
// names a row of the same table, by its primary key (under CASCADE, SET
// NULL and RESTRICT), by a unique key, and by a compound one. The bosses
// make no tree: rows that name each other, a row its own boss, chains,
// rows without one. This system judges the keys where the statement ends,
// as in any table: CASCADE moves each row's boss with the row it named
// when the statement began (a row that trades keys and names one that does
// too follows it), SET NULL empties it, RESTRICT refuses a changed key
// that a row names (the row itself too). SQLite's end state is had in two
// steps through keys no row holds. A refused statement leaves every row
// and index as it was.
TEST_F(DataChangeDifferential, TradedKeysOfATableThatRefersToItself) {
    char const* const tables[] = {
        "CREATE TABLE ec (id INTEGER PRIMARY KEY, boss INTEGER, FOREIGN KEY (boss) REFERENCES ec (id) ON UPDATE CASCADE)",
        "CREATE TABLE en (id INTEGER PRIMARY KEY, boss INTEGER, FOREIGN KEY (boss) REFERENCES en (id) ON UPDATE SET NULL)",
        "CREATE TABLE er (id INTEGER PRIMARY KEY, boss INTEGER, FOREIGN KEY (boss) REFERENCES er (id) ON UPDATE RESTRICT)",
        "CREATE TABLE eu (id INTEGER PRIMARY KEY, k INTEGER NOT NULL UNIQUE, boss INTEGER, "
        "FOREIGN KEY (boss) REFERENCES eu (k) ON UPDATE CASCADE)",
        // The reference written beside its column, and a second unique key.
        "CREATE TABLE eb (id INTEGER PRIMARY KEY, parent INTEGER REFERENCES eb (id) ON UPDATE CASCADE, u INTEGER UNIQUE)",
        "CREATE TABLE ea (id INTEGER PRIMARY KEY, parent INTEGER REFERENCES ea (id) ON UPDATE NO ACTION, "
        "u INTEGER UNIQUE)",
        "CREATE TABLE eq (id INTEGER PRIMARY KEY, a INTEGER NOT NULL, b INTEGER NOT NULL, x INTEGER, y INTEGER, "
        "UNIQUE (a, b), FOREIGN KEY (x, y) REFERENCES eq (a, b) ON UPDATE CASCADE)",
    };
    for (char const* text : tables) {
        ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text << ": " << sqlite3_errmsg(peer);
    }
    // Rows before the rows that name them (the foreign keys hold at each
    // INSERT), then the bosses that close cycles.
    char const* const rows[] = {
        "INSERT INTO ec (id, boss) VALUES (1, NULL), (2, 1), (3, 3), (4, 1), (5, 4), (6, NULL), (8, 3)",
        "UPDATE ec SET boss = 2 WHERE id = 1",
        "INSERT INTO en (id, boss) VALUES (1, NULL), (2, 1), (3, 3), (4, 1), (5, 4), (6, NULL), (8, 3)",
        "UPDATE en SET boss = 2 WHERE id = 1",
        // Rows 2, 5 and 6 are no row's boss.
        "INSERT INTO er (id, boss) VALUES (1, NULL), (2, NULL), (3, 1), (4, 4), (5, 3), (6, NULL)",
        "INSERT INTO eu (id, k, boss) VALUES (1, 1, NULL), (2, 2, 1), (3, 3, 3), (4, 7, 1), (5, 8, 7)",
        "UPDATE eu SET boss = 2 WHERE id = 1",
        "INSERT INTO eq (id, a, b, x, y) VALUES (1, 1, 1, NULL, NULL), (2, 2, 1, 1, 1), (3, 1, 2, 1, 2), (4, 3, 1, 1, 2)",
        "UPDATE eq SET x = 2, y = 1 WHERE id = 1",
        "INSERT INTO eb (id, parent, u) VALUES (1, NULL, 1), (2, 1, 2), (3, 3, 3), (4, 2, NULL), (5, 4, 7)",
        "UPDATE eb SET parent = 2 WHERE id = 1",
        // Rows 3 and 5 are no row's parent.
        "INSERT INTO ea (id, parent, u) VALUES (1, NULL, 1), (2, 1, 2), (3, NULL, 3), (4, 4, 4), (5, NULL, 5)",
    };
    auto fill = [&] {
        for (char const* t : {"ec", "en", "er", "eu", "eq", "eb", "ea"}) {
            std::string const unlink = std::string("UPDATE ") + t +
                                       (t[1] == 'q'   ? " SET x = NULL, y = NULL"
                                        : t[1] == 'b' || t[1] == 'a' ? " SET parent = NULL"
                                                                     : " SET boss = NULL");
            std::string const empty = std::string("DELETE FROM ") + t;
            for (std::string const& text : {unlink, empty}) {
                ASSERT_EQ(ExecOurs(text), 0u) << text;
                ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text;
            }
        }
        for (char const* text : rows) {
            ASSERT_EQ(ExecOurs(text), 0u) << text;
            ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text << ": " << sqlite3_errmsg(peer);
        }
        ASSERT_EQ(DiffEveryTable(), "");
    };
    std::vector<TradeCase> const cases = {
        // Two rows that name each other trade keys: each still names the
        // other.
        Cycle("ec", "id", "CASE id WHEN 1 THEN 2 WHEN 2 THEN 1 END", "id IN (1, 2)", true),
        Cycle("ec", "id", "CASE id WHEN 1 THEN 2 WHEN 2 THEN 3 WHEN 3 THEN 1 END", "id < 4", true),
        // A row its own boss trades with one that names another.
        Cycle("ec", "id", "CASE id WHEN 3 THEN 4 WHEN 4 THEN 3 END", "id IN (3, 4)", true),
        // A cycle and a chain into a free key; every key at once.
        Cycle("ec", "id", "CASE id WHEN 1 THEN 2 WHEN 2 THEN 1 WHEN 8 THEN 7 ELSE id END", "id > 0", true),
        Cycle("ec", "id", "9 - id", "id > 0", true),
        // Keys that move onto free ones, row by row.
        Cycle("ec", "id", "id + 10", "id < 4", true),
        Cycle("ec", "id", "id + 1", "id > 0", true),
        // Ends with a repeat, or meets a key the statement leaves.
        Cycle("ec", "id", "CASE id WHEN 1 THEN 2 ELSE 1 END", "id IN (1, 2, 3)", false),
        Cycle("ec", "id", "CASE id WHEN 1 THEN 2 WHEN 2 THEN 5 END", "id IN (1, 2)", false),
        // Pointers the statement sets beside keys that trade places: the
        // rule would write them too (SQLite refuses the swap row by row).
        {"UPDATE ec SET id = CASE id WHEN 1 THEN 2 WHEN 2 THEN 1 END, boss = NULL WHERE id IN (1, 2)", "", "", false},
        Cycle("en", "id", "CASE id WHEN 1 THEN 2 WHEN 2 THEN 1 END", "id IN (1, 2)", true),
        Cycle("en", "id", "CASE id WHEN 3 THEN 4 WHEN 4 THEN 3 END", "id IN (3, 4)", true),
        Cycle("en", "id", "9 - id", "id > 0", true),
        Cycle("en", "id", "CASE id WHEN 1 THEN 2 ELSE 1 END", "id IN (1, 2, 3)", false),
        // Rows no row names trade keys; a named one may not change its key.
        Cycle("er", "id", "CASE id WHEN 2 THEN 6 WHEN 6 THEN 2 END", "id IN (2, 6)", true),
        Cycle("er", "id", "CASE id WHEN 2 THEN 5 WHEN 5 THEN 6 WHEN 6 THEN 2 END", "id IN (2, 5, 6)", true),
        Cycle("er", "id", "CASE id WHEN 1 THEN 2 WHEN 2 THEN 1 END", "id IN (1, 2)", false),
        Cycle("er", "id", "CASE id WHEN 4 THEN 6 WHEN 6 THEN 4 END", "id IN (4, 6)", false),
        // A unique key that is not the primary one.
        Cycle("eu", "k", "CASE k WHEN 1 THEN 2 WHEN 2 THEN 1 END", "k IN (1, 2)", true),
        Cycle("eu", "k", "CASE k WHEN 3 THEN 7 WHEN 7 THEN 3 END", "k IN (3, 7)", true),
        Cycle("eu", "k", "9 - k", "k > 0", true),
        Cycle("eu", "k", "CASE k WHEN 1 THEN 2 WHEN 2 THEN 8 END", "k IN (1, 2)", false),
        // A compound key: rows 1 and 2 name each other, row 3 itself.
        {"UPDATE eq SET a = CASE a WHEN 1 THEN 2 ELSE 1 END WHERE b = 1 AND a < 3",
         "UPDATE eq SET a = -1000 - a WHERE b = 1 AND a < 3; "
         "UPDATE eq SET a = CASE -1000 - a WHEN 1 THEN 2 ELSE 1 END WHERE a < -500",
         "SELECT COUNT(*) FROM eq WHERE b = 1 AND a < 3", true},
        {"UPDATE eq SET a = b, b = a", "UPDATE eq SET a = -1000 - a; UPDATE eq SET a = b, b = -1000 - a",
         "SELECT COUNT(*) FROM eq", true},
        {"UPDATE eq SET a = 1 WHERE id > 1", "UPDATE eq SET a = -1000 - a WHERE id > 1; UPDATE eq SET a = 1 WHERE a < -500",
         "SELECT COUNT(*) FROM eq WHERE id > 1", false},
        // A second unique key trades places while the rows name each
        // other by the first: no pointer moves.
        Cycle("eb", "u", "CASE u WHEN 1 THEN 2 WHEN 2 THEN 1 END", "u IN (1, 2)", true),
        Cycle("eb", "u", "CASE u WHEN 1 THEN 3 WHEN 3 THEN 7 WHEN 7 THEN 1 END", "u IN (1, 3, 7)", true),
        Cycle("eb", "u", "8 - u", "u IS NOT NULL", true),
        Cycle("eb", "u", "CASE u WHEN 1 THEN 2 WHEN 2 THEN 3 END", "u IN (1, 2)", false),
        // The referred key: each row's parent follows the row it named.
        Cycle("eb", "id", "CASE id WHEN 1 THEN 2 WHEN 2 THEN 1 END", "id IN (1, 2)", true),
        Cycle("eb", "id", "CASE id WHEN 1 THEN 4 WHEN 4 THEN 2 WHEN 2 THEN 1 END", "id IN (1, 2, 4)", true),
        Cycle("eb", "id", "6 - id", "id > 0", true),
        Cycle("eb", "id", "id + 1", "id > 0", true),
        Cycle("eb", "id", "CASE id WHEN 1 THEN 2 WHEN 2 THEN 3 END", "id IN (1, 2)", false),
        // Both keys at once.
        {"UPDATE eb SET id = 6 - id, u = 8 - u WHERE id IN (2, 4)",
         "UPDATE eb SET id = -1000 - id, u = -1000 - u WHERE id IN (2, 4); "
         "UPDATE eb SET id = 6 - (-1000 - id), u = 8 - (-1000 - u) WHERE id < -500",
         "SELECT COUNT(*) FROM eb WHERE id IN (2, 4)", true},
        // NO ACTION is RESTRICT here: a changed key that a row names is
        // refused, also where the key is back on another row when the
        // statement ends (SQLite's NO ACTION would take the end state
        // there, and gives its child the other row). Rows no row names
        // trade keys, and any row its second key.
        Cycle("ea", "id", "CASE id WHEN 3 THEN 5 WHEN 5 THEN 3 END", "id IN (3, 5)", true),
        Cycle("ea", "u", "CASE u WHEN 1 THEN 2 WHEN 2 THEN 1 END", "u IN (1, 2)", true),
        Cycle("ea", "id", "CASE id WHEN 1 THEN 2 WHEN 2 THEN 1 END", "id IN (1, 2)", false),
        Cycle("ea", "id", "CASE id WHEN 4 THEN 5 WHEN 5 THEN 4 END", "id IN (4, 5)", false),
    };
    // Each row, its boss's row, each key looked up through its index.
    auto differ = [&] {
        std::string diff;
        for (char const* t : {"ec", "en", "er", "eu", "eq", "eb", "ea"})
            diff += DiffersAsText(std::string("SELECT * FROM ") + t, nullptr, Compare::kMultiset);
        for (char const* t : {"eb", "ea"})
            diff += DiffersAsText(std::string("SELECT e.id, p.id FROM ") + t + " e JOIN " + t + " p ON p.id = e.parent",
                                  nullptr, Compare::kMultiset);
        for (char const* t : {"ec", "en", "er"})
            diff += DiffersAsText(std::string("SELECT e.id, b.id FROM ") + t + " e JOIN " + t + " b ON b.id = e.boss",
                                  nullptr, Compare::kMultiset);
        diff += DiffersAsText("SELECT e.id, b.id FROM eu e JOIN eu b ON b.k = e.boss", nullptr, Compare::kMultiset);
        diff += DiffersAsText("SELECT e.id, b.id FROM eq e JOIN eq b ON b.a = e.x AND b.b = e.y", nullptr,
                              Compare::kMultiset);
        for (int v = -1; v <= 10; ++v) {
            std::string const n = std::to_string(v);
            for (std::string const& q :
                 {"SELECT boss FROM ec WHERE id = " + n, "SELECT id FROM ec WHERE boss = " + n,
                  "SELECT id FROM en WHERE boss = " + n, "SELECT boss FROM er WHERE id = " + n,
                  "SELECT id FROM eu WHERE k = " + n, "SELECT id FROM eu WHERE boss = " + n,
                  "SELECT id FROM eq WHERE a = " + n + " AND b = 1", "SELECT id FROM eq WHERE x = " + n + " AND y = 1",
                  "SELECT id FROM eb WHERE u = " + n, "SELECT id FROM eb WHERE parent = " + n,
                  "SELECT u FROM eb WHERE id = " + n, "SELECT id FROM ea WHERE u = " + n,
                  "SELECT id FROM ea WHERE parent = " + n})
                diff += DiffersAsText(q, nullptr, Compare::kMultiset);
        }
        return diff;
    };
    RunTradeCases(cases, fill, differ);
}

// The values of an UPDATE are computed record by record, each reading the
// tables as the records written before it left them (SQLite's rule too).
// Keys that trade places would be written while the records not yet
// written are out of the table's indexes: a subquery of the values that
// read the table then (by its index or not), one its rules write, or a
// view, would miss a row or meet a key twice; a record put off behind the
// others would read them written where SQLite reads them not yet written.
// Such a statement writes its records one by one in their order, as SQLite
// does, and refuses keys that trade places and chains of keys there; a
// subquery over a table the statement does not write leaves them to trade
// (SQLite's end state then had in two steps through keys no row holds).
TEST_F(DataChangeDifferential, AnUpdateWhoseValuesReadItsTableWritesRowByRow) {
    for (char const* text : {"CREATE TABLE sv (id INTEGER PRIMARY KEY, a INTEGER NOT NULL, b INTEGER)",
                             "CREATE UNIQUE INDEX sv_a ON sv (a)",
                             "CREATE TABLE svc (cid INTEGER, pk INTEGER, FOREIGN KEY (pk) REFERENCES sv (a) ON UPDATE CASCADE)",
                             "CREATE TABLE other (id INTEGER PRIMARY KEY, w INTEGER)",
                             "INSERT INTO other (id, w) VALUES (1, 5), (2, 6), (3, 7)",
                             "CREATE VIEW svv AS SELECT id, a FROM sv WHERE a < 4"}) {
        ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text << ": " << sqlite3_errmsg(peer);
    }
    // A stored function may read any table: SQLite's side is its body
    // written into the statement.
    ASSERT_EQ(ExecOurs("CREATE FUNCTION sv_below(x INTEGER) RETURNS INTEGER BEGIN RETURN (SELECT COUNT(*) FROM sv WHERE sv.a < x); END"),
              0u);
    ASSERT_EQ(ExecOurs("CREATE FUNCTION plus_one(x INTEGER) RETURNS INTEGER BEGIN RETURN x + 1; END"), 0u);
    auto fill = [&] {
        for (char const* text : {"DELETE FROM svc", "DELETE FROM sv",
                                 "INSERT INTO sv (id, a, b) VALUES (1, 1, 10), (2, 2, 20), (3, 3, 30), (4, 5, 40)",
                                 "INSERT INTO svc (cid, pk) VALUES (1, 1), (2, 1), (3, 2), (4, 5)"}) {
            ASSERT_EQ(ExecOurs(text), 0u) << text;
            ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text;
        }
    };
    // As SQLite runs it: row by row, refused at the first key a row not
    // yet written holds.
    auto rowByRow = [](std::string const& update, bool taken) { return TradeCase{update, "", "", taken}; };
    std::vector<TradeCase> const cases = {
        // Keys that trade places beside a subquery over the table, a table
        // its rule writes, or a view of it.
        rowByRow("UPDATE sv SET a = 4 - a, b = (SELECT COUNT(*) FROM sv y WHERE y.a <= sv.a) WHERE a < 4", false),
        rowByRow("UPDATE sv SET a = CASE WHEN EXISTS (SELECT 1 FROM sv y WHERE y.a = sv.a + 1) THEN sv.a + 1 ELSE 1 "
                 "END WHERE a < 4",
                 false),
        rowByRow("UPDATE sv SET a = COALESCE((SELECT MIN(y.a) FROM sv y WHERE y.a > sv.a AND y.a < 4), 1) WHERE a < 4",
                 false),
        rowByRow("UPDATE sv SET a = 4 - a, b = (SELECT MAX(y.b) FROM sv y) WHERE a < 4", false),
        rowByRow("UPDATE sv SET a = 4 - a, b = (SELECT COUNT(*) FROM svc WHERE svc.pk = sv.a) WHERE a < 4", false),
        rowByRow("UPDATE sv SET a = 4 - a, b = (SELECT COUNT(*) FROM svv WHERE svv.a < sv.a) WHERE a < 4", false),
        rowByRow("UPDATE sv SET a = 4 - a, b = CASE WHEN a = 3 THEN (SELECT SUM(y.b) FROM sv y) END WHERE a < 4",
                 false),
        // No key trades places: each row's values read the rows written
        // before it.
        rowByRow("UPDATE sv SET b = (SELECT SUM(y.b) FROM sv y WHERE y.id <= sv.id) WHERE id > 0", true),
        rowByRow("UPDATE sv SET b = (SELECT COUNT(*) FROM sv y WHERE y.a < sv.a + 10), a = a + 10 WHERE id > 0", true),
        rowByRow("UPDATE sv SET b = (SELECT COUNT(*) FROM sv y WHERE y.a = sv.a - 1), a = a - 1 WHERE id > 0", true),
        rowByRow("UPDATE sv SET a = (SELECT MAX(y.a) FROM sv y WHERE y.a <= sv.a + 1) WHERE a < 4", false),
        // A chain of keys, each onto the next one's: the first row meets a
        // key not yet moved.
        rowByRow("UPDATE sv SET a = a + 1, b = (SELECT MAX(y.b) FROM sv y) WHERE a < 4", false),
        rowByRow("UPDATE sv SET a = a + 1, b = (SELECT COUNT(*) FROM sv y WHERE y.a > sv.a) WHERE a IN (2, 3)", false),
        rowByRow("UPDATE sv SET a = a + 1, b = (SELECT COUNT(*) FROM svv) WHERE a IN (1, 2, 3)", false),
        // The same chain the other way round goes key by key onto free ones.
        rowByRow("UPDATE sv SET a = a - 1, b = (SELECT COUNT(*) FROM svc WHERE svc.pk < sv.a) WHERE id > 0", true),
        // A stored routine, whatever it reads.
        {"UPDATE sv SET a = 4 - a, b = sv_below(a) WHERE a < 4",
         "UPDATE sv SET a = 4 - a, b = (SELECT COUNT(*) FROM sv y WHERE y.a < sv.a) WHERE a < 4", "", false},
        {"UPDATE sv SET a = 4 - a, b = plus_one(b) WHERE a < 4", "UPDATE sv SET a = 4 - a, b = b + 1 WHERE a < 4", "",
         false},
        // A subquery over a table the statement leaves: the keys trade.
        Cycle("sv", "a", "4 - a", "a < 4", true),
        {"UPDATE sv SET a = 4 - a, b = (SELECT w FROM other WHERE other.id = sv.id) + (SELECT MAX(w) FROM other) "
         "WHERE a < 4",
         "UPDATE sv SET a = -1000 - a WHERE a < 4; UPDATE sv SET a = 4 - (-1000 - a), b = (SELECT w FROM other WHERE "
         "other.id = sv.id) + (SELECT MAX(w) FROM other) WHERE a < -500",
         "SELECT COUNT(*) FROM sv WHERE a < 4", true},
    };
    auto differ = [&] {
        std::string diff;
        for (char const* t : {"sv", "svc"})
            diff += DiffersAsText(std::string("SELECT * FROM ") + t, nullptr, Compare::kMultiset);
        for (int v = -1; v <= 14; ++v)
            diff += DiffersAsText("SELECT id, b FROM sv WHERE a = " + std::to_string(v), nullptr, Compare::kMultiset);
        return diff;
    };
    RunTradeCases(cases, fill, differ);
}

// A row trigger whose body reads its own table would look the table up
// while the records whose keys trade places are out of its indexes, and
// miss them: such a table takes its records one by one, and refuses keys
// that trade places or a chain of them (as SQLite does, row by row); so
// does a table whose rule writes a table with such a trigger. A trigger
// that reads only OLD and NEW takes them
// (TradedKeysMoveWithTheirRowsUnderRulesAndTriggers).
TEST_F(DataChangeDifferential, KeysTradePlacesNotUnderATriggerThatReadsItsTable) {
    for (char const* text :
         {"CREATE TABLE st (id INTEGER PRIMARY KEY, a INTEGER NOT NULL)", "CREATE UNIQUE INDEX st_a ON st (a)",
          "CREATE TABLE seen (id INTEGER, n INTEGER, holder INTEGER)",
          "CREATE TRIGGER st_after AFTER UPDATE ON st FOR EACH ROW BEGIN INSERT INTO seen VALUES (NEW.id, "
          "(SELECT COUNT(*) FROM st y WHERE y.a BETWEEN 1 AND 3), (SELECT y.id FROM st y WHERE y.a = NEW.a)); END",
          "INSERT INTO st (id, a) VALUES (1, 1), (2, 2), (3, 3), (4, 9)"}) {
        ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text << ": " << sqlite3_errmsg(peer);
    }
    for (char const* update : {"UPDATE st SET a = 4 - a WHERE a < 4", "UPDATE st SET a = a + 1 WHERE a < 4",
                               "UPDATE st SET a = CASE a WHEN 1 THEN 2 WHEN 2 THEN 3 ELSE 1 END WHERE a < 4"}) {
        SCOPED_TRACE(update);
        EXPECT_EQ(DiffersAsChange(update), "");
        EXPECT_TRUE(lastChangeRefused);
        EXPECT_EQ(lastChangeCode, 0x23503u) << std::hex << lastChangeCode;
        EXPECT_EQ(DiffEveryTable(), "");
    }
    // Keys that move onto free ones, row by row: the trigger sees them all.
    EXPECT_EQ(DiffersAsChange("UPDATE st SET a = a + 10 WHERE a < 4"), "");
    EXPECT_EQ(DiffEveryTable(), "");
    Reopen();
    EXPECT_EQ(DiffEveryTable(), "") << "after reopening";
    // A trigger of a table the keys' rule writes, reading the keys' table.
    for (char const* text :
         {"CREATE TABLE sk (id INTEGER PRIMARY KEY, a INTEGER NOT NULL UNIQUE)",
          "CREATE TABLE skc (cid INTEGER, pk INTEGER, FOREIGN KEY (pk) REFERENCES sk (a) ON UPDATE CASCADE)",
          "CREATE TRIGGER skc_after AFTER UPDATE ON skc FOR EACH ROW BEGIN INSERT INTO seen VALUES (NEW.cid, "
          "(SELECT COUNT(*) FROM sk WHERE sk.a = NEW.pk), NULL); END",
          "INSERT INTO sk (id, a) VALUES (1, 1), (2, 2), (3, 3)", "INSERT INTO skc (cid, pk) VALUES (1, 1), (2, 2)"}) {
        ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text << ": " << sqlite3_errmsg(peer);
    }
    EXPECT_EQ(DiffersAsChange("UPDATE sk SET a = 3 - a WHERE a < 3"), "");
    EXPECT_TRUE(lastChangeRefused);
    EXPECT_EQ(DiffEveryTable(), "");
    // Without it the keys trade, the rows that referred to them following.
    ASSERT_EQ(ExecOurs("DROP TRIGGER skc_after"), 0u);
    ASSERT_EQ(ExecSqlite("DROP TRIGGER skc_after"), SQLITE_OK);
    EXPECT_EQ(DiffersAsChange("UPDATE sk SET a = 3 - a WHERE a < 3", TwoSteps("sk", "a", "3 - a", "a < 3").c_str(),
                              "SELECT COUNT(*) FROM sk WHERE a < 3"),
              "");
    EXPECT_FALSE(lastChangeRefused);
    EXPECT_EQ(DiffEveryTable(), "");
    Reopen();
    EXPECT_EQ(DiffEveryTable(), "") << "after reopening";
}

// Random moves of the keys of a table that refers to itself: sr(id primary
// key, k unique NOT NULL, u unique, boss) whose boss names a row by id or
// by k under CASCADE, SET NULL, RESTRICT or NO ACTION (one rule here: a
// changed key a row names is refused), with bosses that name each other,
// themselves, chains and none. Each statement trades keys among a few
// rows, shifts a range by one or two, or mirrors it, over the referred key,
// the other unique key or the nullable one, so that some end apart and
// some with a repeat. This system judges the keys where the statement
// ends; SQLite's end state is had in two steps through keys no row holds
// (the rows whose key stays as it is left where they are, as a key given
// its own value moves no pointer here). Both take or refuse each
// statement alike; the rows, each key through its index, each row's boss
// and Diagnose agree after it, and after a reopen now and then.
TEST_F(DataChangeDifferential, RandomKeyMovesInATableThatRefersToItself) {
    int const kSeeds = DifferentialSeeds(60);
    unsigned const first = DifferentialFirstSeed();
    int constexpr kStatements = 10;
    int taken = 0;
    int refused = 0;
    for (unsigned seed = first; seed < first + static_cast<unsigned>(kSeeds) && !HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SeededPicks picks(seed);
        char const* const rules[] = {"CASCADE", "SET NULL", "RESTRICT", "NO ACTION"};
        std::string const rule = rules[picks.Pick(4)];
        std::string const key = picks.Chance(50) ? "id" : "k";
        ExecOurs("DROP TABLE sr");
        ExecSqlite("DROP TABLE IF EXISTS sr");
        std::string const create = "CREATE TABLE sr (id INTEGER PRIMARY KEY, k INTEGER NOT NULL UNIQUE, u INTEGER "
                                   "UNIQUE, boss INTEGER, FOREIGN KEY (boss) REFERENCES sr (" +
                                   key + ") ON UPDATE " + rule + ")";
        SCOPED_TRACE(create);
        ASSERT_EQ(ExecOurs(create), 0u) << create;
        ASSERT_EQ(ExecSqlite(create), SQLITE_OK) << create << ": " << sqlite3_errmsg(peer);
        // Rows with keys apart, then each one's boss, once every key is there.
        int const n = 3 + picks.Pick(6);
        int const top = n + 2;
        auto apart = [&](int count) {
            std::vector<int> all;
            for (int v = 1; v <= top; ++v) all.push_back(v);
            std::shuffle(all.begin(), all.end(), picks.rng);
            all.resize(static_cast<std::size_t>(count));
            return all;
        };
        std::vector<int> const ks = apart(n);
        std::vector<int> const us = apart(n);
        std::vector<std::string> setup;
        for (int i = 0; i < n; ++i)
            setup.push_back("INSERT INTO sr (id, k, u) VALUES (" + std::to_string(i + 1) + ", " + std::to_string(ks[i]) +
                            ", " + (picks.Chance(20) ? std::string("NULL") : std::to_string(us[i])) + ")");
        for (int i = 0; i < n; ++i)
            if (picks.Chance(70)) {
                int const named = picks.Pick(n);
                setup.push_back("UPDATE sr SET boss = " + std::to_string(key == "id" ? named + 1 : ks[named]) +
                                " WHERE id = " + std::to_string(i + 1));
            }
        for (std::string const& text : setup) {
            ASSERT_EQ(ExecOurs(text), 0u) << text;
            ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text << ": " << sqlite3_errmsg(peer);
        }
        auto differ = [&] {
            std::string diff = DiffersAsText("SELECT * FROM sr", nullptr, Compare::kMultiset);
            diff += DiffersAsText("SELECT e.id, b.id FROM sr e JOIN sr b ON b." + key + " = e.boss", nullptr,
                                  Compare::kMultiset);
            for (int v = 0; v <= top + 3; ++v) {
                std::string const x = std::to_string(v);
                for (std::string const& q : {"SELECT id FROM sr WHERE k = " + x, "SELECT id FROM sr WHERE u = " + x,
                                             "SELECT k, u FROM sr WHERE id = " + x, "SELECT id FROM sr WHERE boss = " + x})
                    diff += DiffersAsText(q, nullptr, Compare::kMultiset);
            }
            return diff;
        };
        for (int i = 0; i < kStatements && !HasFailure(); ++i) {
            char const* const columns[] = {"id", "k", "u"};
            std::string const column = columns[picks.Pick(3)];
            Rows const held = RunSqlite("SELECT " + column + " FROM sr WHERE " + column + " IS NOT NULL ORDER BY 1");
            if (held.size() < 2) continue;
            auto heldAt = [&](std::size_t at) { return static_cast<int>(held[at][0].i); };
            std::string set;
            std::string where;
            int const form = picks.Pick(3);
            if (form == 0) {
                // Keys that trade places among a few rows, now and then one
                // of them sent to a key that may be free or held.
                std::vector<int> from;
                for (std::size_t at = 0; at < held.size(); ++at) from.push_back(heldAt(at));
                std::shuffle(from.begin(), from.end(), picks.rng);
                from.resize(std::min<std::size_t>(from.size(), 2 + static_cast<std::size_t>(picks.Pick(3))));
                std::vector<int> to = from;
                std::shuffle(to.begin(), to.end(), picks.rng);
                if (picks.Chance(25)) to[static_cast<std::size_t>(picks.Pick(static_cast<int>(to.size())))] = 1 + picks.Pick(top + 1);
                set = "CASE " + column;
                std::string list;
                for (std::size_t j = 0; j < from.size(); ++j) {
                    set += " WHEN " + std::to_string(from[j]) + " THEN " + std::to_string(to[j]);
                    list += (j ? ", " : "") + std::to_string(from[j]);
                }
                set += " ELSE " + column + " END";
                where = picks.Chance(30) ? column + " IS NOT NULL" : column + " IN (" + list + ")";
            } else {
                int lo = heldAt(static_cast<std::size_t>(picks.Pick(static_cast<int>(held.size()))));
                int hi = heldAt(static_cast<std::size_t>(picks.Pick(static_cast<int>(held.size()))));
                if (lo > hi) std::swap(lo, hi);
                if (form == 1) {
                    int const by = (1 + picks.Pick(2)) * (picks.Chance(50) ? 1 : -1);
                    lo = std::max(lo, 1 - by);
                    set = column + (by > 0 ? " + " : " - ") + std::to_string(std::abs(by));
                } else {
                    set = std::to_string(lo + hi + picks.Pick(3) - 1 + (lo == 1 ? 1 : 0)) + " - " + column;
                    // Every key it gives is 1 or more.
                    int const mirror = std::stoi(set);
                    lo = std::max(lo, 1);
                    hi = std::min(hi, mirror - 1);
                }
                where = column + " BETWEEN " + std::to_string(lo) + " AND " + std::to_string(hi);
            }
            std::string const ours = "UPDATE sr SET " + column + " = " + set + " WHERE " + where;
            std::string const sqlite = TwoSteps("sr", column, set, "(" + where + ") AND (" + set + ") IS NOT " + column);
            SCOPED_TRACE(ours);
            EXPECT_EQ(DiffersAsChange(ours, sqlite.c_str(), ("SELECT COUNT(*) FROM sr WHERE " + where).c_str()), "");
            if (lastChangeRefused) {
                ++refused;
                EXPECT_TRUE(lastChangeCode == 0x23503 || lastChangeCode == 0x23508 || lastChangeCode == 0x23502 ||
                            lastChangeCode == 0x81521 || lastChangeCode == 0x81520)
                    << std::hex << lastChangeCode;
            } else {
                ++taken;
            }
            EXPECT_EQ(differ(), "");
            EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase()), "");
            if (picks.Chance(30)) {
                Reopen();
                EXPECT_EQ(differ(), "") << "after reopening";
            }
        }
        Reopen();
        EXPECT_EQ(differ(), "") << "after reopening";
    }
    // Both ways were walked.
    EXPECT_GT(taken, kSeeds * 2);
    EXPECT_GT(refused, kSeeds);
}

// Random UPDATEs of a table that refers to itself that move keys and the
// pointers naming them in one statement, beside SQLite: a key of one
// column (the primary one or a unique one) or one part of a key over two
// columns, with the pointer column (or part) beside it. Keys that trade
// places, cycles and chains under RESTRICT (NO ACTION in SQLite, judged at
// the statement's end as ours is), SQLite's end state had in two steps
// through keys no row holds; keys moved onto free ones with their
// pointers following, staying, emptied or sent elsewhere, under every
// rule, SQLite running ours as it stands. Every row, each key and pointer
// looked up, the database sound, a reopen now and then.
TEST_F(DataChangeDifferential, RandomKeysAndPointersMovedTogetherInATableThatRefersToItself) {
    int const kSeeds = DifferentialSeeds(40);
    unsigned const first = DifferentialFirstSeed();
    int constexpr kStatements = 8;
    int taken = 0;
    int refused = 0;
    for (unsigned seed = first; seed < first + static_cast<unsigned>(kSeeds) && !HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SeededPicks picks(seed);
        char const* const rules[] = {"RESTRICT", "NO ACTION", "CASCADE", "SET NULL"};
        int const r = picks.Pick(picks.Chance(60) ? 2 : 4);
        bool const restricts = r < 2;
        // 0: the primary key, 1: a unique key, 2: a key over (a, b).
        int const shape = picks.Pick(3);
        // The key column moved and the pointer column beside it.
        std::string const key = shape == 0 ? "id" : shape == 1 ? "k" : picks.Chance(50) ? "a" : "b";
        std::string const ptr = shape < 2 ? "boss" : "p" + key;
        ExecOurs("DROP TABLE sp");
        ExecSqlite("DROP TABLE IF EXISTS sp");
        auto create = [&](std::string const& rule) {
            if (shape < 2)
                return "CREATE TABLE sp (id INTEGER PRIMARY KEY, k INTEGER NOT NULL UNIQUE, boss INTEGER, "
                       "FOREIGN KEY (boss) REFERENCES sp (" + key + ") ON UPDATE " + rule + ")";
            return "CREATE TABLE sp (id INTEGER PRIMARY KEY, a INTEGER NOT NULL, b INTEGER NOT NULL, pa INTEGER, "
                   "pb INTEGER, CONSTRAINT sp_ab UNIQUE (a, b), CONSTRAINT sp_p FOREIGN KEY (pa, pb) REFERENCES "
                   "sp (a, b) ON UPDATE " + rule + ")";
        };
        std::string const ours = create(rules[r]);
        SCOPED_TRACE(ours);
        ASSERT_EQ(ExecOurs(ours), 0u) << ours;
        ASSERT_EQ(ExecSqlite(create(restricts ? "NO ACTION" : rules[r])), SQLITE_OK) << sqlite3_errmsg(peer);
        // Rows with keys apart, then each one's pointer, once every key is there.
        int const n = 3 + picks.Pick(6);
        std::vector<int> ks;
        for (int v = 1; v <= n + 2; ++v) ks.push_back(v);
        std::shuffle(ks.begin(), ks.end(), picks.rng);
        std::vector<std::string> setup;
        auto both = [&](std::string const& text) {
            ASSERT_EQ(ExecOurs(text), 0u) << text;
            ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text << ": " << sqlite3_errmsg(peer);
        };
        for (int i = 0; i < n; ++i) {
            std::string const id = std::to_string(i + 1);
            both(shape < 2 ? "INSERT INTO sp (id, k) VALUES (" + id + ", " + std::to_string(ks[i]) + ")"
                           : "INSERT INTO sp (id, a, b) VALUES (" + id + ", " + std::to_string(1 + i % 3) + ", " +
                                 std::to_string(1 + i / 3) + ")");
        }
        for (int i = 0; i < n && !HasFatalFailure(); ++i) {
            if (!picks.Chance(75)) continue;
            int const named = picks.Pick(n);
            std::string const id = std::to_string(i + 1);
            if (shape == 0) both("UPDATE sp SET boss = " + std::to_string(named + 1) + " WHERE id = " + id);
            if (shape == 1) both("UPDATE sp SET boss = " + std::to_string(ks[named]) + " WHERE id = " + id);
            if (shape == 2)
                both("UPDATE sp SET pa = " + std::to_string(1 + named % 3) + ", pb = " +
                     (picks.Chance(10) ? std::string("NULL") : std::to_string(1 + named / 3)) + " WHERE id = " + id);
        }
        if (HasFatalFailure()) return;
        auto differ = [&] {
            std::string diff = DiffersAsText("SELECT * FROM sp", nullptr, Compare::kMultiset);
            diff += DiffersAsText(shape < 2 ? "SELECT e.id, b.id FROM sp e JOIN sp b ON b." + key + " = e.boss"
                                            : "SELECT e.id, b.id FROM sp e JOIN sp b ON b.a = e.pa AND b.b = e.pb",
                                  nullptr, Compare::kMultiset);
            Rows const held = RunSqlite("SELECT DISTINCT " + key + " FROM sp UNION SELECT " + ptr +
                                        " FROM sp WHERE " + ptr + " IS NOT NULL");
            for (auto const& row : held) {
                std::string const x = std::to_string(row[0].i);
                for (std::string const& q : {"SELECT id FROM sp WHERE " + key + " = " + x,
                                             "SELECT id FROM sp WHERE " + ptr + " = " + x})
                    diff += DiffersAsText(q, nullptr, Compare::kMultiset);
            }
            return diff;
        };
        for (int i = 0; i < kStatements && !HasFailure(); ++i) {
            Rows const held = RunSqlite("SELECT DISTINCT " + key + " FROM sp ORDER BY 1");
            if (held.size() < 2) break;
            std::string ours;
            std::string sqlite;
            std::string count;
            if (restricts && picks.Chance(60)) {
                // A few keys trade places (a cycle, a swap), now and then
                // one sent to a key that may be free or held, the pointers
                // naming them following; the rows written are those of the
                // keys, mostly with those of their pointers too.
                std::vector<int> from;
                for (auto const& row : held) from.push_back(static_cast<int>(row[0].i));
                int const top = from.back();
                std::shuffle(from.begin(), from.end(), picks.rng);
                from.resize(std::min<std::size_t>(from.size(), 2 + static_cast<std::size_t>(picks.Pick(3))));
                std::vector<int> to = from;
                std::shuffle(to.begin(), to.end(), picks.rng);
                if (picks.Chance(20))
                    to[static_cast<std::size_t>(picks.Pick(static_cast<int>(to.size())))] = 1 + picks.Pick(top + 2);
                // A key that stays changes nothing (SQLite's two steps would
                // move it away and back).
                for (std::size_t j = from.size(); j-- > 0;)
                    if (from[j] == to[j]) {
                        from.erase(from.begin() + static_cast<std::ptrdiff_t>(j));
                        to.erase(to.begin() + static_cast<std::ptrdiff_t>(j));
                    }
                if (from.empty()) continue;
                std::string list;
                std::string oursMap;
                std::string backMap;
                for (std::size_t j = 0; j < from.size(); ++j) {
                    std::string const f = std::to_string(from[j]);
                    std::string const t = std::to_string(to[j]);
                    list += (j ? ", " : "") + f;
                    oursMap += " WHEN " + f + " THEN " + t;
                    backMap += " WHEN " + std::to_string(-1000 - from[j]) + " THEN " + t;
                }
                int const rows = picks.Pick(4);
                std::string const where = rows == 0   ? key + " IN (" + list + ")"
                                          : rows == 1 ? "id > 0"
                                                      : key + " IN (" + list + ") OR " + ptr + " IN (" + list + ")";
                ours = "UPDATE sp SET " + key + " = CASE " + key + oursMap + " ELSE " + key + " END, " + ptr +
                       " = CASE " + ptr + oursMap + " ELSE " + ptr + " END WHERE " + where;
                auto away = [&](std::string const& c) {
                    return c + " = CASE WHEN " + c + " IN (" + list + ") THEN -1000 - " + c + " ELSE " + c + " END";
                };
                auto back = [&](std::string const& c) {
                    return c + " = CASE WHEN " + c + " < -500 THEN CASE " + c + backMap + " END ELSE " + c + " END";
                };
                sqlite = "UPDATE sp SET " + away(key) + ", " + away(ptr) + " WHERE " + where + "; UPDATE sp SET " +
                         back(key) + ", " + back(ptr) + " WHERE " + key + " < -500 OR " + ptr + " < -500";
                count = "SELECT COUNT(*) FROM sp WHERE " + where;
            } else {
                // Every key written moves onto a free one; its pointers
                // follow, stay, go NULL or name another.
                int const top = static_cast<int>(held.back()[0].i);
                int const by = top + 1 + picks.Pick(3);
                std::string const d = std::to_string(by);
                std::string const pointer[] = {
                    ptr + " + " + d, ptr, "NULL",
                    "CASE WHEN " + ptr + " % 2 = 0 THEN " + ptr + " + " + d + " ELSE " + ptr + " END",
                    ptr + " + " + std::to_string(by + 1)};
                int const lo = 1 + picks.Pick(n);
                int const hi = lo + picks.Pick(n);
                // A rule that rewrites pointers the statement then reads
                // answers by the order the records go in, SQLite's by its
                // keys, ours by the records': moving every primary key by
                // one step keeps the two orders one.
                std::string const where = picks.Chance(50) || (shape == 0 && !restricts)
                                              ? "id > 0"
                                              : "id BETWEEN " + std::to_string(lo) + " AND " + std::to_string(hi);
                ours = "UPDATE sp SET " + key + " = " + key + " + " + d + ", " + ptr + " = " + pointer[picks.Pick(5)] +
                       " WHERE " + where;
            }
            SCOPED_TRACE(ours);
            bool const inside = picks.Chance(20);
            if (inside) both("BEGIN TRANSACTION");
            EXPECT_EQ(DiffersAsChange(ours, sqlite.empty() ? nullptr : sqlite.c_str(),
                                      count.empty() ? nullptr : count.c_str()),
                      "");
            if (lastChangeRefused) {
                ++refused;
                EXPECT_TRUE(lastChangeCode == 0x23503 || lastChangeCode == 0x23508 || lastChangeCode == 0x23502 ||
                            lastChangeCode == 0x81521)
                    << std::hex << lastChangeCode;
            } else {
                ++taken;
            }
            EXPECT_EQ(differ(), "");
            if (inside) both("COMMIT");
            EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase()), "");
            if (picks.Chance(30)) {
                Reopen();
                EXPECT_EQ(differ(), "") << "after reopening";
            }
        }
        Reopen();
        EXPECT_EQ(differ(), "") << "after reopening";
    }
    // Both ways were walked.
    EXPECT_GE(taken, kSeeds);
    EXPECT_GE(refused, kSeeds / 4);
}

// In a compound unique key a row with a NULL part repeats no other row
// (the standard's rule and SQLite's): a key made over such repeats, by
// ALTER TABLE or CREATE UNIQUE INDEX, is taken, and so are INSERT, UPDATE
// and an upsert that make more; a key whose parts are all values is still
// one row's. Keys with a text part, and keys of numbers, dates and
// booleans alone (whose index pages hold parts of fixed width), two and
// three parts; DELETE, lookups, Diagnose, a reopen. SQLite has no ADD
// CONSTRAINT: its unique index stands for it.
TEST_F(DataChangeDifferential, ACompoundKeyWithANullPartRepeatsNoOther) {
    for (char const* text : {"CREATE TABLE n2 (id INTEGER, c INTEGER, s VARCHAR(10))",
                             "CREATE TABLE n3 (id INTEGER, c INTEGER, s VARCHAR(10), d DOUBLE)",
                             "INSERT INTO n2 (id, c, s) VALUES (1, 1, NULL), (2, 1, NULL), (3, 2, 'a'), (4, NULL, 'a'), "
                             "(5, NULL, 'a'), (6, NULL, NULL), (7, NULL, NULL), (8, 1, '')",
                             "INSERT INTO n3 (id, c, s, d) VALUES (1, 1, 'x', NULL), (2, 1, 'x', NULL), (3, 1, NULL, 2.5), "
                             "(4, 1, NULL, 2.5), (5, 1, 'x', 2.5)",
                             "CREATE TABLE nf (id INTEGER, c INTEGER, d INTEGER)",
                             "CREATE TABLE ng (id INTEGER, a SMALLINT, x DOUBLE, b BOOLEAN)",
                             "CREATE TABLE nd (id INTEGER, c INTEGER, t DATE)",
                             "INSERT INTO nf (id, c, d) VALUES (1, 1, NULL), (2, 2, NULL), (3, NULL, NULL), (4, NULL, NULL), "
                             "(5, 1, NULL), (6, NULL, 7), (7, NULL, 7)",
                             "INSERT INTO ng (id, a, x, b) VALUES (1, 1, 2.5, NULL), (2, 1, 2.5, NULL), (3, 1, NULL, TRUE), "
                             "(4, 1, NULL, TRUE), (5, 1, 2.5, TRUE), (6, NULL, NULL, FALSE), (7, NULL, NULL, FALSE)",
                             "INSERT INTO nd (id, c, t) VALUES (1, 1, NULL), (2, 1, NULL), (3, NULL, '2020-01-02'), "
                             "(4, NULL, '2020-01-02'), (5, 1, '2020-01-02')"}) {
        ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text;
    }
    // The keys, made over the rows' repeats.
    for (char const* table : {"n2 ADD CONSTRAINT n2cs UNIQUE (c, s)", "nf ADD CONSTRAINT nfcd UNIQUE (c, d)"})
        EXPECT_EQ(ExecOurs(std::string("ALTER TABLE ") + table), 0u) << table;
    ASSERT_EQ(ExecSqlite("CREATE UNIQUE INDEX n2cs ON n2 (c, s)"), SQLITE_OK);
    ASSERT_EQ(ExecSqlite("CREATE UNIQUE INDEX nfcd ON nf (c, d)"), SQLITE_OK);
    for (char const* text : {"CREATE UNIQUE INDEX n3csd ON n3 (c, s, d)", "CREATE UNIQUE INDEX n2sc ON n2 (s, c)",
                             "CREATE UNIQUE INDEX ngaxb ON ng (a, x, b)", "CREATE UNIQUE INDEX nfdc ON nf (d, c)",
                             "CREATE UNIQUE INDEX ndct ON nd (c, t)"}) {
        EXPECT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text;
    }
    struct Case {
        char const* ours;
        char const* sqlite;  // null: the same text
    } const cases[] = {
        {"INSERT INTO n2 (id, c, s) VALUES (9, 1, NULL)", nullptr},
        {"INSERT INTO n2 (id, c, s) VALUES (10, NULL, 'a'), (11, NULL, 'a'), (12, NULL, NULL)", nullptr},
        // Values in every part: one row's key.
        {"INSERT INTO n2 (id, c, s) VALUES (13, 2, 'a')", nullptr},
        {"INSERT INTO n2 (id, c, s) VALUES (13, 1, '')", nullptr},
        {"INSERT INTO n3 (id, c, s, d) VALUES (6, 1, 'x', NULL), (7, 1, NULL, 2.5)", nullptr},
        {"INSERT INTO n3 (id, c, s, d) VALUES (8, 1, 'x', 2.5)", nullptr},
        // A row given a NULL part joins the others; one given values meets
        // the row that holds them.
        {"UPDATE n2 SET s = NULL WHERE id = 3", nullptr},
        {"UPDATE n2 SET c = 1, s = NULL WHERE id > 9", nullptr},
        {"UPDATE n2 SET c = NULL WHERE s = ''", nullptr},
        {"UPDATE n2 SET s = 'b' WHERE c = 1", nullptr},
        {"UPDATE n2 SET s = 'b' WHERE id = 1", nullptr},
        {"UPDATE n2 SET s = 'b' WHERE id = 2", nullptr},
        {"UPDATE n2 SET c = 1, s = 'b' WHERE c IS NULL", nullptr},
        {"UPDATE n3 SET d = NULL", nullptr},
        {"UPDATE n3 SET d = 1.5 WHERE s IS NULL", nullptr},
        {"UPDATE n3 SET d = 1.5, s = 'x'", nullptr},
        // An upsert's row with a NULL part clashes with none: it is added.
        {"INSERT INTO n2 (id, c, s) VALUES (20, 5, NULL) ON DUPLICATE KEY UPDATE id = 21",
         "INSERT INTO n2 (id, c, s) VALUES (20, 5, NULL) ON CONFLICT (c, s) DO UPDATE SET id = 21"},
        {"INSERT INTO n2 (id, c, s) VALUES (20, 5, NULL) ON DUPLICATE KEY UPDATE id = 21",
         "INSERT INTO n2 (id, c, s) VALUES (20, 5, NULL) ON CONFLICT (c, s) DO UPDATE SET id = 21"},
        // Keys of numbers, dates and booleans alone, the same.
        {"INSERT INTO nf (id, c, d) VALUES (8, 1, NULL)", nullptr},
        {"INSERT INTO nf (id, c, d) VALUES (9, NULL, 7), (10, NULL, 7), (11, NULL, NULL)", nullptr},
        {"INSERT INTO ng (id, a, x, b) VALUES (8, 1, 2.5, NULL), (9, 1, NULL, TRUE), (10, NULL, NULL, NULL)", nullptr},
        {"INSERT INTO nd (id, c, t) VALUES (6, 1, NULL), (7, NULL, '2020-01-02')", nullptr},
        {"INSERT INTO nf (id, c, d) VALUES (12, 1, 1), (13, 1, 1)", nullptr},
        {"INSERT INTO ng (id, a, x, b) VALUES (11, 1, 2.5, TRUE)", nullptr},
        {"INSERT INTO nd (id, c, t) VALUES (8, 1, '2020-01-02')", nullptr},
        {"UPDATE nf SET d = NULL WHERE id = 12", nullptr},
        {"UPDATE nf SET c = 1, d = NULL WHERE id > 8", nullptr},
        {"UPDATE nf SET d = 1 WHERE id = 1", nullptr},
        {"UPDATE nf SET d = 1 WHERE id = 2", nullptr},
        {"UPDATE nf SET d = 1 WHERE c = 1", nullptr},
        {"UPDATE nf SET d = 2 WHERE id = 5", nullptr},
        {"UPDATE nf SET c = 2 WHERE id = 5", nullptr},
        {"UPDATE ng SET b = NULL", nullptr},
        {"UPDATE ng SET b = FALSE WHERE x IS NULL", nullptr},
        {"UPDATE ng SET x = 2.5, b = TRUE WHERE a = 1", nullptr},
        {"UPDATE nd SET t = NULL", nullptr},
        {"UPDATE nd SET t = '2021-03-04' WHERE c = 1", nullptr},
        {"UPDATE nd SET t = '2021-03-04' WHERE id = 1", nullptr},
        {"DELETE FROM nf WHERE id = 3", nullptr},
        {"DELETE FROM ng WHERE b IS NULL AND id > 8", nullptr},
        {"INSERT INTO nf (id, c, d) VALUES (20, 5, NULL) ON DUPLICATE KEY UPDATE id = 21",
         "INSERT INTO nf (id, c, d) VALUES (20, 5, NULL) ON CONFLICT (c, d) DO UPDATE SET id = 21"},
        {"INSERT INTO nf (id, c, d) VALUES (20, 5, NULL) ON DUPLICATE KEY UPDATE id = 21",
         "INSERT INTO nf (id, c, d) VALUES (20, 5, NULL) ON CONFLICT (c, d) DO UPDATE SET id = 21"},
        {"INSERT INTO ng (id, a, x, b) VALUES (20, 5, NULL, TRUE) ON DUPLICATE KEY UPDATE id = 21",
         "INSERT INTO ng (id, a, x, b) VALUES (20, 5, NULL, TRUE) ON CONFLICT (a, x, b) DO UPDATE SET id = 21"},
        {"INSERT INTO ng (id, a, x, b) VALUES (20, 5, NULL, TRUE) ON DUPLICATE KEY UPDATE id = 21",
         "INSERT INTO ng (id, a, x, b) VALUES (20, 5, NULL, TRUE) ON CONFLICT (a, x, b) DO UPDATE SET id = 21"},
    };
    auto lookups = [&] {
        std::string diff;
        for (char const* where : {"c = 1 AND s IS NULL", "c IS NULL AND s = 'a'", "c IS NULL AND s IS NULL",
                                  "c = 1 AND s = 'b'", "c = 5", "s IS NULL", "c = 1 AND s = ''"})
            diff += DiffersAsText(std::string("SELECT id FROM n2 WHERE ") + where, nullptr, Compare::kMultiset);
        for (char const* where : {"c = 1 AND s = 'x' AND d IS NULL", "c = 1 AND s IS NULL AND d = 1.5",
                                  "c = 1 AND s = 'x' AND d = 1.5"})
            diff += DiffersAsText(std::string("SELECT id FROM n3 WHERE ") + where, nullptr, Compare::kMultiset);
        for (char const* where : {"c = 1 AND d IS NULL", "c IS NULL AND d = 7", "c IS NULL AND d IS NULL",
                                  "c = 1 AND d = 1", "c = 5", "d IS NULL"})
            diff += DiffersAsText(std::string("SELECT id FROM nf WHERE ") + where, nullptr, Compare::kMultiset);
        for (char const* where : {"a = 1 AND x = 2.5 AND b IS NULL", "a = 1 AND x IS NULL AND b = TRUE",
                                  "a = 1 AND x = 2.5 AND b = TRUE", "a IS NULL"})
            diff += DiffersAsText(std::string("SELECT id FROM ng WHERE ") + where, nullptr, Compare::kMultiset);
        for (char const* where : {"c = 1 AND t IS NULL", "c IS NULL", "t IS NOT NULL"})
            diff += DiffersAsText(std::string("SELECT id FROM nd WHERE ") + where, nullptr, Compare::kMultiset);
        return diff;
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.ours);
        EXPECT_EQ(DiffersAsChange(c.ours, c.sqlite), "");
        EXPECT_EQ(DiffEveryTable(), "");
        EXPECT_EQ(lookups(), "");
    }
    ExpectLeftAsSqlite(lookups);
    // The keys hold on after the reopen.
    for (char const* text : {"INSERT INTO n2 (id, c, s) VALUES (30, 2, NULL)", "INSERT INTO n2 (id, c, s) VALUES (31, 1, 'b')",
                             "INSERT INTO n3 (id, c, s, d) VALUES (30, 1, 'x', 1.5)",
                             "INSERT INTO nf (id, c, d) VALUES (30, 2, NULL)", "INSERT INTO nf (id, c, d) VALUES (31, 1, 1)",
                             "UPDATE nf SET d = NULL WHERE id = 31", "INSERT INTO ng (id, a, x, b) VALUES (30, 1, 2.5, TRUE)",
                             "INSERT INTO ng (id, a, x, b) VALUES (31, 1, 2.5, NULL)", "DELETE FROM nf WHERE d IS NULL"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(DiffersAsChange(text), "");
        EXPECT_EQ(DiffEveryTable(), "");
    }
    EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");
}

// A key of two columns given its own values again changes no child and
// restricts nothing; a changed one does.
TEST_F(DataChangeDifferential, AKeyOfTwoColumnsSetToItselfChangesNoChild) {
    for (char const* text : {"CREATE TABLE pp (id INTEGER, h INTEGER, CONSTRAINT pk UNIQUE (id, h))",
                             "CREATE TABLE e (eid INTEGER, x INTEGER, y INTEGER, "
                             "FOREIGN KEY (x, y) REFERENCES pp (id, h) ON UPDATE SET NULL)",
                             "CREATE TABLE f (fid INTEGER, x INTEGER, y INTEGER, "
                             "FOREIGN KEY (x, y) REFERENCES pp (id, h) ON UPDATE RESTRICT)",
                             "INSERT INTO pp VALUES (1, 1), (2, 2), (3, 3)", "INSERT INTO e VALUES (1, 1, 1), (2, 3, 3)",
                             "INSERT INTO f VALUES (1, 2, 2)"}) {
        ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text;
    }
    for (char const* text : {"UPDATE pp SET id = 1 WHERE id = 1", "UPDATE pp SET id = 2, h = 2 WHERE id = 2",
                             "UPDATE pp SET h = h WHERE id > 1", "UPDATE pp SET h = 4 WHERE id = 2",
                             "UPDATE pp SET h = 5 WHERE id = 3"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(DiffersAsChange(text), "");
        EXPECT_EQ(DiffEveryTable(), "");
    }
}

// ON DELETE SET DEFAULT writes the pointers' default into the rows that
// named the deleted key, over one column and over two, and refuses the
// DELETE where the default names no key that stays (none, or the key
// deleted), leaving every row; a NULL default names none. As SQLite.
TEST_F(DataChangeDifferential, ADeletedKeysSetDefaultRuleWritesTheDefaultThatNamesAKey) {
    ExecBoth({"CREATE TABLE p (k INTEGER PRIMARY KEY)",
          "CREATE TABLE c (id INTEGER, r INTEGER DEFAULT 9, CONSTRAINT c_r FOREIGN KEY (r) REFERENCES p (k) "
          "ON DELETE SET DEFAULT)",
          "CREATE TABLE n (id INTEGER, r INTEGER, CONSTRAINT n_r FOREIGN KEY (r) REFERENCES p (k) ON DELETE SET DEFAULT)",
          "CREATE TABLE q (a INTEGER, b INTEGER, CONSTRAINT q_ab UNIQUE (a, b))",
          "CREATE TABLE d (id INTEGER, x INTEGER DEFAULT 7, y INTEGER DEFAULT 7, CONSTRAINT d_xy FOREIGN KEY (x, y) "
          "REFERENCES q (a, b) ON DELETE SET DEFAULT)",
          "INSERT INTO p VALUES (1), (2), (3), (4), (9)", "INSERT INTO c VALUES (1, 1), (2, 2), (3, 3), (4, NULL)",
          "INSERT INTO n VALUES (1, 4), (2, 3)", "INSERT INTO q VALUES (1, 1), (2, 2), (3, 3), (7, 7)",
              "INSERT INTO d VALUES (1, 1, 1), (2, 2, 2), (3, 3, NULL)"});
    ExpectChangesAsSqlite({
        {"DELETE FROM p WHERE k = 1", false},
        {"DELETE FROM p WHERE k = 9", true},
        {"DELETE FROM p WHERE k IN (2, 3)", false},
        {"DELETE FROM p WHERE k = 4", false},
        {"DELETE FROM q WHERE a = 1", false},
        {"DELETE FROM q WHERE a = 7", true},
        {"DELETE FROM q WHERE b > 1 AND a < 7", false},
    });
    Reopen();
    EXPECT_EQ(DiffEveryTable(), "") << "after reopening";
    ExpectChangesAsSqlite({{"DELETE FROM p WHERE k = 9", true}}, ", after reopening");
}

// One DELETE that removes both the key a SET DEFAULT names and rows that
// name it is judged at the statement's end, as SQLite judges it: a row the
// statement also deletes (through the DELETE itself or a cascade) may be
// set to a default that names a key gone, one it leaves may not. The
// default's key comes before or after the rows naming the deleted keys in
// record order, so the order of the deletions cannot decide; SET NULL and
// CASCADE run in the same statements. A refused DELETE leaves every row and
// every index entry as it was, also after a reopen.
TEST_F(DataChangeDifferential, ASetDefaultIsJudgedWhereTheDeletionEnds) {
    std::vector<char const*> const tables = {"c", "e", "n", "m", "p", "t", "tt", "d", "q"};
    // The rows of a table, inserted in the order given or the other way.
    auto insert = [](std::string const& table, std::vector<char const*> rows, bool reversed) {
        if (reversed) std::reverse(rows.begin(), rows.end());
        std::string text = "INSERT INTO " + table + " VALUES ";
        for (char const* row : rows) text += std::string(row) + (row == rows.back() ? "" : ", ");
        return text;
    };
    auto fill = [&](bool reversed) {
        for (char const* t : tables) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        std::vector<std::string> const rows = {
            insert("p", {"(1)", "(2)", "(3)", "(4)"}, reversed),
            insert("m", {"(10, 1)", "(11, 2)", "(12, 3)", "(13, 4)"}, reversed),
            insert("c", {"(1, 10, NULL)", "(2, 11, 2)", "(3, 12, NULL)", "(4, 11, 2)"}, reversed),
            insert("e", {"(1, NULL, 10)", "(2, 4, 11)", "(3, 4, 13)"}, reversed),
            insert("n", {"(1, 1)", "(2, 2)", "(3, 4)"}, reversed),
            // A table that refers to itself takes its pointers once every
            // row is in.
            insert("t", {"(1, NULL)", "(2, NULL)", "(3, NULL)", "(4, NULL)", "(5, NULL)", "(6, NULL)", "(7, NULL)",
                         "(8, NULL)", "(9, NULL)"},
                   reversed),
            "UPDATE t SET up = CASE id WHEN 2 THEN 1 WHEN 3 THEN 1 WHEN 4 THEN 2 WHEN 5 THEN 6 WHEN 6 THEN 5 "
            "WHEN 7 THEN 7 WHEN 8 THEN 6 END",
            insert("tt", {"(1, 1, NULL, NULL)", "(2, 2, NULL, NULL)", "(3, 3, NULL, NULL)", "(4, 4, NULL, NULL)",
                          "(9, 9, NULL, NULL)"},
                   reversed),
            "UPDATE tt SET pa = CASE a WHEN 2 THEN 3 WHEN 3 THEN 2 WHEN 4 THEN 3 END, pb = CASE a WHEN 2 THEN 3 "
            "WHEN 3 THEN 2 WHEN 4 THEN 3 END",
            insert("q", {"(0, 0)", "(1, 1)", "(2, 2)"}, reversed),
            insert("d", {"(1, 1, 1)", "(2, 2, 2)"}, reversed),
        };
        ExecBoth({
            // p -> m cascades, m -> c and e set defaults (13, 12), c and e
            // also go with their p by s, n sets NULL.
            "CREATE TABLE p (k INTEGER PRIMARY KEY)",
            "CREATE TABLE m (id INTEGER PRIMARY KEY, pk INTEGER REFERENCES p (k) ON DELETE CASCADE)",
            "CREATE TABLE c (id INTEGER, r INTEGER DEFAULT 13, s INTEGER, "
            "CONSTRAINT c_r FOREIGN KEY (r) REFERENCES m (id) ON DELETE SET DEFAULT, "
            "CONSTRAINT c_s FOREIGN KEY (s) REFERENCES p (k) ON DELETE CASCADE)",
            // The same two rules declared the other way round.
            "CREATE TABLE e (id INTEGER, s INTEGER, r INTEGER DEFAULT 12, "
            "CONSTRAINT e_s FOREIGN KEY (s) REFERENCES p (k) ON DELETE CASCADE, "
            "CONSTRAINT e_r FOREIGN KEY (r) REFERENCES m (id) ON DELETE SET DEFAULT)",
            "CREATE TABLE n (id INTEGER, r INTEGER, CONSTRAINT n_r FOREIGN KEY (r) REFERENCES p (k) ON DELETE SET NULL)",
            // A table that refers to itself: a tree under 1, a cycle 5 <-> 6
            // with 8 under 6, 7 under itself; the default 9.
            "CREATE TABLE t (id INTEGER PRIMARY KEY, up INTEGER DEFAULT 9, "
            "CONSTRAINT t_up FOREIGN KEY (up) REFERENCES t (id) ON DELETE SET DEFAULT)",
            // The same over two columns: a cycle (2, 2) <-> (3, 3) with
            // (4, 4) under (3, 3); the default (9, 9).
            "CREATE TABLE tt (a INTEGER, b INTEGER, pa INTEGER DEFAULT 9, pb INTEGER DEFAULT 9, "
            "CONSTRAINT tt_ab UNIQUE (a, b), "
            "CONSTRAINT tt_p FOREIGN KEY (pa, pb) REFERENCES tt (a, b) ON DELETE SET DEFAULT)",
            // Two tables over two columns, the default's key (0, 0).
            "CREATE TABLE q (a INTEGER, b INTEGER, CONSTRAINT q_ab UNIQUE (a, b))",
            "CREATE TABLE d (id INTEGER, x INTEGER DEFAULT 0, y INTEGER DEFAULT 0, "
            "CONSTRAINT d_xy FOREIGN KEY (x, y) REFERENCES q (a, b) ON DELETE SET DEFAULT)",
        });
        for (std::string const& text : rows) ExecBoth({text.c_str()});
    };
    // Every pointer looked up through its index, a miss too.
    auto lookups = [&] {
        std::string diff;
        for (int v = 0; v <= 14; ++v) {
            std::string const n = std::to_string(v);
            for (std::string const q : {"SELECT id FROM c WHERE r = ", "SELECT id FROM e WHERE r = ",
                                        "SELECT id FROM n WHERE r = ", "SELECT id FROM m WHERE pk = ",
                                        "SELECT id FROM t WHERE up = ", "SELECT a FROM tt WHERE pa = ",
                                        "SELECT id FROM d WHERE x = "})
                diff += DiffersAsText(q + n, nullptr, Compare::kMultiset);
        }
        return diff;
    };
    std::vector<TakenOrRefused> const cases = {
        // The defaults' keys stay.
        {"DELETE FROM p WHERE k = 1", false},
        {"DELETE FROM m WHERE id = 11", false},
        {"DELETE FROM t WHERE id IN (1, 2)", false},
        {"DELETE FROM tt WHERE a IN (2, 3)", false},
        {"DELETE FROM q WHERE a = 1", false},
        // The default's key goes with rows left naming deleted keys.
        {"DELETE FROM m WHERE id IN (12, 13)", true},
        {"DELETE FROM m WHERE id IN (11, 12)", true},
        {"DELETE FROM p WHERE k IN (1, 3)", true},
        {"DELETE FROM m", true},
        {"DELETE FROM t WHERE id IN (5, 6, 9)", true},
        {"DELETE FROM t WHERE id IN (1, 2, 9)", true},
        {"DELETE FROM tt WHERE a IN (2, 3, 9)", true},
        {"DELETE FROM q WHERE a IN (0, 1)", true},
        {"DELETE FROM q", true},
        // The default's key goes, and so does every row that would take it:
        // a cascade deletes them, or the DELETE itself.
        {"DELETE FROM p WHERE k = 2", false},
        {"DELETE FROM p WHERE k IN (1, 4)", true},
        {"DELETE FROM t WHERE id IN (5, 6, 8, 9)", false},
        {"DELETE FROM t WHERE id IN (1, 2, 3, 4, 9)", false},
        {"DELETE FROM t WHERE id IN (7, 9)", false},
        {"DELETE FROM t WHERE id <> 9", false},
        {"DELETE FROM t", false},
        {"DELETE FROM tt WHERE a IN (2, 3, 4, 9)", false},
        {"DELETE FROM tt", false},
        {"DELETE FROM p WHERE k IN (2, 4)", false},
    };
    // The rows in both orders: the default's key comes before the rows
    // naming the deleted keys, then after them.
    for (int order = 0; order < 2; ++order) {
        for (TakenOrRefused const& c : cases) {
            SCOPED_TRACE(std::string(c.text) + (order ? ", rows the other way" : ""));
            fill(order == 1);
            if (HasFatalFailure()) return;
            ExpectChangesAsSqlite({c});
            if (c.refused) {
                EXPECT_EQ(lastChangeCode, 0x81521u) << std::hex << lastChangeCode;
            }
            ExpectLeftAsSqlite(lookups);
        }
    }
}

// ON UPDATE SET DEFAULT writes the pointers' default into the rows that
// named the changed key, over one column, over two and in a table that
// refers to itself, and refuses the UPDATE where the default then names no
// key (none, or the key changed away; the key's new value names one),
// leaving every row (a NOT NULL column without a default was written 0,
// naming none); a default with a NULL part names none. As SQLite, after a
// reopen too.
TEST_F(DataChangeDifferential, AChangedKeysSetDefaultRuleWritesADefaultThatNamesAKey) {
    ExecBoth({"CREATE TABLE p (k INTEGER PRIMARY KEY)",
              "CREATE TABLE c (id INTEGER, r INTEGER DEFAULT 9, CONSTRAINT c_r FOREIGN KEY (r) REFERENCES p (k) "
              "ON UPDATE SET DEFAULT)",
              "CREATE TABLE m (id INTEGER, r INTEGER DEFAULT 99, CONSTRAINT m_r FOREIGN KEY (r) REFERENCES p (k) "
              "ON UPDATE SET DEFAULT)",
              "CREATE TABLE nn (id INTEGER, r INTEGER NOT NULL, CONSTRAINT nn_r FOREIGN KEY (r) REFERENCES p (k) "
              "ON UPDATE SET DEFAULT)",
              "CREATE TABLE q (a INTEGER, b INTEGER, CONSTRAINT q_ab UNIQUE (a, b))",
              "CREATE TABLE d (id INTEGER, x INTEGER DEFAULT 7, y INTEGER DEFAULT 7, CONSTRAINT d_xy FOREIGN KEY (x, y) "
              "REFERENCES q (a, b) ON UPDATE SET DEFAULT)",
              "CREATE TABLE e (id INTEGER, x INTEGER DEFAULT 7, y INTEGER, CONSTRAINT e_xy FOREIGN KEY (x, y) "
              "REFERENCES q (a, b) ON UPDATE SET DEFAULT)",
              "CREATE TABLE en (id INTEGER, x INTEGER DEFAULT 7, y INTEGER NOT NULL, CONSTRAINT en_xy FOREIGN KEY (x, y) "
              "REFERENCES q (a, b) ON UPDATE SET DEFAULT)",
              "CREATE TABLE s (id INTEGER PRIMARY KEY, up INTEGER DEFAULT 1, CONSTRAINT s_up FOREIGN KEY (up) "
              "REFERENCES s (id) ON UPDATE SET DEFAULT)",
              "INSERT INTO p VALUES (1), (2), (3), (4), (9), (20), (30)",
              "INSERT INTO c VALUES (1, 1), (2, 2), (3, 3), (4, NULL), (5, 30)", "INSERT INTO m VALUES (1, 20)",
              "INSERT INTO nn VALUES (1, 4)", "INSERT INTO q VALUES (1, 1), (2, 2), (3, 3), (5, 5), (7, 7)",
              "INSERT INTO d VALUES (1, 1, 1), (2, 2, 2), (3, 3, NULL)", "INSERT INTO e VALUES (1, 1, 1), (2, 3, 3)",
              "INSERT INTO en VALUES (1, 5, 5)", "INSERT INTO s VALUES (1, NULL), (2, 1), (3, 2)"});
    struct Case {
        char const* text;
        std::uint32_t code;  // ours; 0: taken
        bool once = false;   // a later case takes its key away
    };
    std::vector<Case> const cases = {
        {"UPDATE p SET k = 11 WHERE k = 1", 0},
        // The rows that took the default 9 would name the key changed away.
        {"UPDATE p SET k = 19 WHERE k = 9", 0x81521},
        // No key 99.
        {"UPDATE p SET k = 21 WHERE k = 20", 0x81521, true},
        // The key's new value is the default.
        {"UPDATE p SET k = 99 WHERE k = 20", 0},
        // A NOT NULL column without a default: its default 0 names no key.
        {"UPDATE p SET k = 40 WHERE k = 4", 0x81521},
        {"UPDATE p SET k = k + 100 WHERE k IN (2, 3)", 0},
        {"UPDATE q SET a = 11 WHERE a = 1", 0},
        {"UPDATE q SET a = 17 WHERE a = 7", 0x81521},
        {"UPDATE q SET b = 70 WHERE a = 2", 0},
        {"UPDATE q SET a = 13 WHERE b = 3", 0},
        {"UPDATE q SET b = 50 WHERE a = 5", 0x81521},
        {"UPDATE s SET id = 12 WHERE id = 2", 0},
        {"UPDATE s SET id = 11 WHERE id = 1", 0x81521},
    };
    for (bool reopened : {false, true}) {
        for (Case const& c : cases) {
            if (reopened && (c.code == 0 || c.once)) continue;
            ExpectChangesAsSqlite({{c.text, c.code != 0}}, reopened ? ", after reopening" : "");
            EXPECT_EQ(lastChangeCode, c.code) << c.text << std::hex << " 0x" << lastChangeCode;
        }
        Reopen();
        EXPECT_EQ(DiffEveryTable(), "") << "after reopening";
    }
}

// One UPDATE whose later record takes the key an earlier record's SET
// DEFAULT writes is judged where it ends, as SQLite judges it: the key
// records come in either order (inserted one way, then the other), and the
// order cannot decide, where the first record to go was refused because
// the default's key was not there yet. A default no record of the
// statement takes is still refused, and so is a key a RESTRICT rule holds.
TEST_F(DataChangeDifferential, ASetDefaultOnUpdateNamesAKeyALaterRecordOfTheStatementTakes) {
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "the keys inserted the other way" : "");
        std::vector<char const*> const keys = reversed ? std::vector<char const*>{"(4)", "(3)", "(2)", "(1)"}
                                                       : std::vector<char const*>{"(1)", "(2)", "(3)", "(4)"};
        for (char const* t : {"c", "m", "r", "d", "q", "p"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth({"CREATE TABLE p (k INTEGER PRIMARY KEY)",
                  "CREATE TABLE c (id INTEGER, r INTEGER DEFAULT 101, CONSTRAINT c_r FOREIGN KEY (r) REFERENCES p (k) "
                  "ON UPDATE SET DEFAULT)",
                  "CREATE TABLE m (id INTEGER, r INTEGER DEFAULT 104, CONSTRAINT m_r FOREIGN KEY (r) REFERENCES p (k) "
                  "ON UPDATE SET DEFAULT)",
                  "CREATE TABLE r (id INTEGER, k INTEGER, CONSTRAINT r_k FOREIGN KEY (k) REFERENCES p (k) "
                  "ON UPDATE RESTRICT)",
                  "CREATE TABLE q (a INTEGER, b INTEGER, CONSTRAINT q_ab UNIQUE (a, b))",
                  "CREATE TABLE d (id INTEGER, x INTEGER DEFAULT 101, y INTEGER DEFAULT 1, CONSTRAINT d_xy FOREIGN KEY "
                  "(x, y) REFERENCES q (a, b) ON UPDATE SET DEFAULT)"});
        for (char const* k : keys) ExecBoth({(std::string("INSERT INTO p VALUES ") + k).c_str()});
        ExecBoth({"INSERT INTO c VALUES (1, 3), (2, 2)", "INSERT INTO m VALUES (1, 2)", "INSERT INTO r VALUES (1, 4)",
                  reversed ? "INSERT INTO q VALUES (3, 1), (2, 1), (1, 1)" : "INSERT INTO q VALUES (1, 1), (2, 1), (3, 1)",
                  "INSERT INTO d VALUES (1, 3, 1)"});
        ExpectChangesAsSqlite({
            // 104 comes with no record of the statement.
            {"UPDATE p SET k = k + 100 WHERE k IN (1, 2)", true},
            // The RESTRICT rule holds 4.
            {"UPDATE p SET k = k + 100", true},
            {"UPDATE p SET k = k + 100 WHERE k IN (1, 3)", false},
            {"UPDATE q SET a = a + 100 WHERE a IN (1, 3)", false},
        });
        Reopen();
        EXPECT_EQ(DiffEveryTable(), "") << "after reopening";
    }
}

// A constant SET over several records of a key of two columns is judged
// where it ends, as one record after another is: an ON UPDATE SET DEFAULT
// may write a default that names another record's new key, and is refused
// (0x81521, every row left) where its default names a key the statement
// changes away or none, the key records in either order. One column: the
// keys a constant SET gives several records are NULL.
TEST_F(DataChangeDifferential, AConstantSetOverSeveralKeysJudgesItsDefaultsWhereItEnds) {
    struct Case {
        char const* text;
        std::uint32_t code;  // ours; 0: taken
    } const cases[] = {
        // d's row takes (3, 5), record (3, 1)'s new key.
        {"UPDATE q SET b = 5 WHERE a IN (1, 3)", 0},
        // e's default (3, 1) is a key the statement changes away.
        {"UPDATE q SET b = 5 WHERE a IN (1, 3, 4)", 0x81521},
        // (3, 5) is no key where it ends.
        {"UPDATE q SET b = 6 WHERE a IN (1, 3)", 0x81521},
        // c's default 2 is u's key the statement empties.
        {"UPDATE p SET u = NULL", 0x81521},
        {"UPDATE p SET u = NULL WHERE id = 1", 0},
    };
    for (int run = 0; run < 4; ++run) {
        bool const reversed = run & 1;
        bool const inside = run & 2;
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.text) + (reversed ? ", the keys inserted the other way" : "") +
                         (inside ? ", in a transaction" : ""));
            for (char const* t : {"c", "d", "e", "p", "q"})
                ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
            ExecBoth({"CREATE TABLE q (a INTEGER NOT NULL, b INTEGER NOT NULL, CONSTRAINT q_ab UNIQUE (a, b))",
                      reversed ? "INSERT INTO q VALUES (4, 4), (3, 1), (1, 1)"
                               : "INSERT INTO q VALUES (1, 1), (3, 1), (4, 4)",
                      "CREATE TABLE d (x INTEGER DEFAULT 3, y INTEGER DEFAULT 5, FOREIGN KEY (x, y) "
                      "REFERENCES q (a, b) ON UPDATE SET DEFAULT)",
                      "CREATE TABLE e (x INTEGER DEFAULT 3, y INTEGER DEFAULT 1, FOREIGN KEY (x, y) "
                      "REFERENCES q (a, b) ON UPDATE SET DEFAULT)",
                      "INSERT INTO d VALUES (1, 1)", "INSERT INTO e VALUES (4, 4)",
                      "CREATE TABLE p (id INTEGER PRIMARY KEY, u INTEGER UNIQUE)",
                      reversed ? "INSERT INTO p VALUES (2, 1), (1, 2)" : "INSERT INTO p VALUES (1, 2), (2, 1)",
                      "CREATE TABLE c (x INTEGER DEFAULT 2 REFERENCES p (u) ON UPDATE SET DEFAULT)",
                      "INSERT INTO c VALUES (1)"});
            if (HasFatalFailure()) return;
            if (inside) ExecBoth({"BEGIN TRANSACTION"});
            ExpectChangesAsSqlite({{c.text, c.code != 0}});
            EXPECT_EQ(lastChangeCode, c.code) << std::hex << lastChangeCode;
            if (inside) ExecBoth({"COMMIT"});
            for (std::string const v : {"1", "3", "4"})
                for (std::string const q :
                     {"SELECT y FROM d WHERE x = ", "SELECT y FROM e WHERE x = ", "SELECT b FROM q WHERE a = "})
                    EXPECT_EQ(DiffersAsText(q + v, nullptr, Compare::kMultiset), "") << q + v;
            EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase()), "");
            Reopen();
            EXPECT_EQ(DiffEveryTable(), "") << "after reopening";
        }
    }
}

// An UPDATE of several records of a table that refers to itself that moves
// keys and the pointers naming them together is judged where it ends,
// against the rows it leaves (SQLite's immediate foreign keys): a pointer
// may name a key a later record of the statement takes, and a key RESTRICT
// holds may change where every record naming it is one whose pointer the
// statement writes too. Swaps and cycles, shifts, NULL pointers, over one
// column and two; a pointer naming no key where the statement ends, and a
// key changed under a record the statement leaves naming it, refuse it
// with every row and index entry left, in a transaction too, after a
// reopen too. SQLite refuses a key another row still holds: its swaps go
// through keys no row holds. RESTRICT and NO ACTION are one rule here,
// judged so (SQLite's RESTRICT refuses the record that changes a named
// key as it comes): SQLite's table tr has NO ACTION for it.
TEST_F(DataChangeDifferential, KeysAndPointersMovedTogetherAreJudgedWhereTheUpdateEnds) {
    struct Case {
        char const* ours;
        char const* sqlite;  // empty: the same
        std::uint32_t code;  // ours; 0: taken
        char const* count = nullptr;  // where SQLite's text counts other rows: the rows ours updates
    };
    // SQLite's end states of swaps and cycles, through keys no row holds.
    std::string const swap =
        "UPDATE t SET id = CASE WHEN id <= 2 THEN -1000 - id ELSE id END, "
        "p = CASE WHEN p <= 2 THEN -1000 - p ELSE p END; "
        "UPDATE t SET id = CASE id WHEN -1001 THEN 2 WHEN -1002 THEN 1 ELSE id END, "
        "p = CASE p WHEN -1001 THEN 2 WHEN -1002 THEN 1 ELSE p END";
    std::string const cycled =
        "UPDATE t SET id = CASE WHEN id <= 3 THEN -1000 - id ELSE id END, "
        "p = CASE WHEN p <= 3 THEN -1000 - p ELSE p END; "
        "UPDATE t SET id = CASE id WHEN -1001 THEN 2 WHEN -1002 THEN 3 WHEN -1003 THEN 1 ELSE id END, "
        "p = CASE p WHEN -1001 THEN 2 WHEN -1002 THEN 3 WHEN -1003 THEN 1 ELSE p END";
    std::string const ttSwap =
        "UPDATE tt SET a = CASE WHEN a <= 2 THEN -1000 - a ELSE a END, "
        "pa = CASE WHEN pa <= 2 THEN -1000 - pa ELSE pa END; "
        "UPDATE tt SET a = CASE a WHEN -1001 THEN 2 WHEN -1002 THEN 1 ELSE a END, "
        "b = CASE WHEN a < -500 THEN 3 - b ELSE b END, "
        "pa = CASE pa WHEN -1001 THEN 2 WHEN -1002 THEN 1 ELSE pa END, "
        "pb = CASE WHEN pa < -500 THEN 3 - pb ELSE pb END";
    std::vector<Case> const cases = {
        {"UPDATE t2 SET id = id + 100, p = p + 100", "", 0},
        {"UPDATE t SET id = id + 100, p = p + 100", "", 0},
        {"UPDATE t SET id = id + 100, p = p + 100 WHERE id <= 3", "", 0},
        {"UPDATE t SET id = id + 100, p = p + 100 WHERE id IN (4, 5, 6)", "", 0},
        // A row naming itself, alone.
        {"UPDATE t SET id = 50, p = 50 WHERE id = 5", "", 0},
        {"UPDATE t SET id = 50, p = 5 WHERE id = 5", "", 0x23502},
        // Keys 1, 2 and 3 trade places, every pointer following.
        {"UPDATE t SET id = CASE id WHEN 1 THEN 2 WHEN 2 THEN 1 ELSE id END, "
         "p = CASE p WHEN 1 THEN 2 WHEN 2 THEN 1 ELSE p END",
         swap.c_str(), 0, "SELECT COUNT(*) FROM t"},
        {"UPDATE t SET id = CASE id WHEN 1 THEN 2 WHEN 2 THEN 3 WHEN 3 THEN 1 END, "
         "p = CASE p WHEN 1 THEN 2 WHEN 2 THEN 3 WHEN 3 THEN 1 END WHERE id <= 3",
         cycled.c_str(), 0, "SELECT COUNT(*) FROM t WHERE id <= 3"},
        // NULL pointers, or some of them.
        {"UPDATE t SET id = id + 100, p = NULL", "", 0},
        {"UPDATE t SET id = id + 10, p = CASE WHEN p < 4 THEN p + 10 END", "", 0},
        // The pointers alone, the keys alone.
        {"UPDATE t SET p = CASE p WHEN 1 THEN 4 WHEN 4 THEN 1 ELSE p END", "", 0},
        {"UPDATE t SET p = p + 100", "", 0x23502},
        {"UPDATE t SET id = id + 100", "", 0x23502},
        {"UPDATE t SET id = id + 100 WHERE id = 6", "", 0},
        // Row 3 names 1 and is left out; pointers naming keys no row takes,
        // or the keys moved away.
        {"UPDATE t SET id = id + 100, p = p + 100 WHERE id <= 2", "", 0x23502},
        {"UPDATE t SET id = id + 100, p = p + 200", "", 0x23502},
        {"UPDATE t SET id = id + 100, p = p", "", 0x23502},
        {"UPDATE t SET id = id + 100, p = p + 100 WHERE id <= 5", "", 0x23502},
        // One part of a key over two columns, or the other, or both.
        {"UPDATE tt SET a = a + 10, pa = pa + 10", "", 0},
        {"UPDATE tt SET b = b + 10, pb = pb + 10", "", 0},
        {"UPDATE tt SET a = CASE a WHEN 1 THEN 2 WHEN 2 THEN 1 ELSE a END, b = CASE WHEN a <= 2 THEN 3 - b ELSE b END, "
         "pa = CASE pa WHEN 1 THEN 2 WHEN 2 THEN 1 ELSE pa END, pb = CASE WHEN pa <= 2 THEN 3 - pb ELSE pb END",
         ttSwap.c_str(), 0, "SELECT COUNT(*) FROM tt"},
        // A constant SET of both.
        {"UPDATE tt SET b = 7, pb = 7", "", 0},
        {"UPDATE tt SET b = 7, pb = 8", "", 0x81521},
        {"UPDATE tt SET b = b + 10, pb = pb + 10 WHERE a <= 3", "", 0x81521},
        {"UPDATE tt SET a = a + 10, pa = pa + 20", "", 0x81521},
        // The rules beside: a cascade rewrites the pointer the statement
        // writes next (as SQLite's does), SET NULL empties it.
        {"UPDATE tc SET id = id + 100, p = p + 100", "", 0x23502},
        {"UPDATE tc SET id = id + 100", "", 0},
        {"UPDATE tn SET id = id + 100, p = p + 100", "", 0},
        // A row naming its own old key keeps the part of its pointer the
        // statement leaves; the row naming it loses both parts.
        {"UPDATE tq SET a = a + 10, pa = pa + 10 WHERE a = 1", "", 0},
        {"UPDATE tq SET b = b + 10, pb = pb + 10", "", 0},
        {"UPDATE tr SET id = id + 100, p = p + 100", "", 0},
        {"UPDATE tr SET id = id + 100", "", 0x23502},
    };
    // With row triggers on every table that refers to itself, logging each
    // row they see: the statement is judged where it ends all the same.
    auto fill = [&](bool triggered) {
        for (char const* t : {"g", "t", "t2", "tt", "tq", "tc", "tn", "tr", "lg"})
            ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth({"CREATE TABLE t (id INTEGER PRIMARY KEY, p INTEGER REFERENCES t (id))",
                  "CREATE TABLE t2 (id INTEGER PRIMARY KEY, p INTEGER REFERENCES t2 (id))",
                  "CREATE TABLE g (id INTEGER PRIMARY KEY, r INTEGER REFERENCES t (id) ON UPDATE CASCADE)",
                  "CREATE TABLE tt (a INTEGER NOT NULL, b INTEGER NOT NULL, pa INTEGER, pb INTEGER, "
                  "CONSTRAINT tt_ab UNIQUE (a, b), CONSTRAINT tt_p FOREIGN KEY (pa, pb) REFERENCES tt (a, b))",
                  "CREATE TABLE tq (a INTEGER NOT NULL, b INTEGER NOT NULL, pa INTEGER, pb INTEGER, "
                  "CONSTRAINT tq_ab UNIQUE (a, b), "
                  "CONSTRAINT tq_p FOREIGN KEY (pa, pb) REFERENCES tq (a, b) ON UPDATE SET NULL)",
                  "CREATE TABLE tc (id INTEGER PRIMARY KEY, p INTEGER REFERENCES tc (id) ON UPDATE CASCADE)",
                  "CREATE TABLE tn (id INTEGER PRIMARY KEY, p INTEGER REFERENCES tn (id) ON UPDATE SET NULL)",
                  "INSERT INTO t VALUES (1, 2), (2, 3), (3, 1), (4, NULL), (5, 5), (6, 4)",
                  "INSERT INTO t2 VALUES (1, 2), (2, 1)", "INSERT INTO g VALUES (1, 1), (2, 6)",
                  "INSERT INTO tt VALUES (1, 1, 2, 2), (2, 2, 1, 1), (3, 3, 3, 3), (4, 4, NULL, NULL), (5, 5, 1, 1)",
                  "INSERT INTO tq VALUES (1, 2, 1, 2), (2, 2, 1, 2), (3, 3, 2, 2)",
                  "INSERT INTO tc VALUES (1, 2), (2, 1), (3, NULL)",
                  "INSERT INTO tn VALUES (1, 2), (2, 1), (3, NULL)"});
        std::string const tr = "CREATE TABLE tr (id INTEGER PRIMARY KEY, p INTEGER REFERENCES tr (id) ON UPDATE ";
        ASSERT_EQ(ExecOurs(tr + "RESTRICT)"), 0u);
        ASSERT_EQ(ExecSqlite(tr + "NO ACTION)"), SQLITE_OK);
        ExecBoth({"INSERT INTO tr VALUES (1, 2), (2, 1), (3, NULL)", "CREATE TABLE lg (w VARCHAR(4), a INTEGER, b INTEGER)"});
        if (!triggered) return;
        for (auto const& [table, key, pointer] : {std::array<char const*, 3>{"t", "id", "p"}, {"t2", "id", "p"},
                                                  {"tt", "a", "pa"}, {"tq", "b", "pb"}, {"tc", "id", "p"},
                                                  {"tn", "id", "p"}, {"tr", "id", "p"}})
            for (char const* when : {"BEFORE", "AFTER"}) {
                std::string const name = std::string(table) + (*when == 'B' ? "b" : "a");
                ExecBoth({("CREATE TRIGGER " + name + " " + when + " UPDATE ON " + table +
                           " FOR EACH ROW BEGIN INSERT INTO lg VALUES ('" + name + "', NEW." + key + ", NEW." +
                           pointer + "); END")
                              .c_str()});
            }
    };
    // Each key and pointer looked up through its index.
    auto lookups = [&] {
        std::string diff;
        for (int v = 0; v <= 212; v = v == 12 ? 100 : v + 1) {
            std::string const n = std::to_string(v);
            for (std::string const q :
                 {"SELECT id FROM t WHERE p = ", "SELECT p FROM t WHERE id = ", "SELECT id FROM g WHERE r = ",
                  "SELECT a FROM tt WHERE pa = ", "SELECT b FROM tt WHERE pb = ", "SELECT pb FROM tt WHERE a = ",
                  "SELECT id FROM tc WHERE p = ", "SELECT id FROM tn WHERE p = ", "SELECT id FROM tr WHERE p = ",
                  "SELECT a FROM tq WHERE pa = ", "SELECT a FROM tq WHERE pb = "})
                diff += DiffersAsText(q + n, nullptr, Compare::kMultiset);
        }
        diff += DiffersAsText("SELECT e.id, b.id FROM t e JOIN t b ON b.id = e.p", nullptr, Compare::kMultiset);
        diff += DiffersAsText("SELECT e.a, e.b, k.a, k.b FROM tt e JOIN tt k ON k.a = e.pa AND k.b = e.pb", nullptr,
                              Compare::kMultiset);
        return diff;
    };
    for (int run = 0; run < 4; ++run) {
        bool const inside = run & 1;
        bool const triggered = run & 2;
        for (Case const& c : cases) {
            // SQLite's two steps would fire its triggers twice.
            if (triggered && *c.sqlite) continue;
            SCOPED_TRACE(std::string(c.ours) + (inside ? ", in a transaction" : "") + (triggered ? ", row triggers" : ""));
            fill(triggered);
            if (HasFatalFailure()) return;
            if (inside) ExecBoth({"BEGIN TRANSACTION"});
            EXPECT_EQ(DiffersAsChange(c.ours, *c.sqlite ? c.sqlite : nullptr, c.count), "");
            EXPECT_EQ(lastChangeRefused, c.code != 0);
            EXPECT_EQ(lastChangeCode, c.code) << std::hex << lastChangeCode;
            EXPECT_EQ(DiffEveryTable(), "");
            EXPECT_EQ(lookups(), "");
            if (inside) ExecBoth({"COMMIT"});
            ExpectLeftAsSqlite(lookups);
        }
    }
}

// A pointer an INSERT of several rows writes into a table that refers to
// itself is judged against the keys as the statement leaves them, as
// SQLite judges an immediate foreign key: a row may name one the same
// statement writes later (a pair naming each other, a chain, a row naming
// itself), by VALUES and by INSERT ... SELECT, over one column and over
// two; so may the pointer an upsert's update writes into a row that
// clashes. A statement that still names a missing key, or is refused for
// another reason after such a row, leaves every row and index entry as
// before, in a transaction too, and after a reopen.
TEST_F(DataChangeDifferential, AnInsertsPointersAreJudgedWhereItEnds) {
    // With row triggers on t and tt that read them, numbering their rows as
    // they fire: a body sees the rows added so far, as SQLite's does.
    auto fill = [&](bool triggers) {
        for (char const* t : {"t", "tt", "s", "ss", "seen"})
            ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth({
            "CREATE TABLE t (id INTEGER PRIMARY KEY, p INTEGER REFERENCES t (id))",
            "CREATE TABLE tt (a INTEGER, b INTEGER, pa INTEGER, pb INTEGER, CONSTRAINT tt_ab UNIQUE (a, b), "
            "CONSTRAINT tt_p FOREIGN KEY (pa, pb) REFERENCES tt (a, b))",
            "CREATE TABLE s (id INTEGER, p INTEGER)",
            "CREATE TABLE ss (a INTEGER, b INTEGER, pa INTEGER, pb INTEGER)",
            "INSERT INTO t VALUES (10, NULL), (11, 10)",
            "INSERT INTO tt VALUES (10, 10, NULL, NULL), (11, 11, 10, 10)",
            "INSERT INTO s VALUES (1, 2), (2, 1), (3, 3), (4, 11), (5, 9)",
            "INSERT INTO ss VALUES (1, 1, 2, 2), (2, 2, 1, 1), (3, 3, 3, 3), (4, 4, 11, 11), (5, 5, 9, 9)",
            "CREATE TABLE seen (n INTEGER, tag VARCHAR(4), id INTEGER, p INTEGER, c INTEGER)",
        });
        if (!triggers) return;
        std::string const next = "(SELECT COUNT(*) FROM seen) + 1";
        for (std::string const& text : {
                 "CREATE TRIGGER tbi BEFORE INSERT ON t FOR EACH ROW BEGIN INSERT INTO seen VALUES (" + next +
                     ", 'tbi', NEW.id, NEW.p, (SELECT COUNT(*) FROM t)); END",
                 "CREATE TRIGGER tai AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO seen VALUES (" + next +
                     ", 'tai', NEW.id, NEW.p, (SELECT COUNT(*) FROM t WHERE id = NEW.p)); END",
                 "CREATE TRIGGER tau AFTER UPDATE ON t FOR EACH ROW BEGIN INSERT INTO seen VALUES (" + next +
                     ", 'tau', OLD.p, NEW.p, (SELECT COUNT(*) FROM t)); END",
                 "CREATE TRIGGER tti AFTER INSERT ON tt FOR EACH ROW BEGIN INSERT INTO seen VALUES (" + next +
                     ", 'tti', NEW.a, NEW.pa, (SELECT COUNT(*) FROM tt WHERE a = NEW.pa AND b = NEW.pb)); END",
             })
            ExecBoth({text.c_str()});
    };
    auto lookups = [&] {
        std::string diff;
        for (int v = 0; v <= 12; ++v) {
            std::string const n = std::to_string(v);
            for (std::string const q : {"SELECT id FROM t WHERE p = ", "SELECT p FROM t WHERE id = ",
                                        "SELECT a FROM tt WHERE pa = ", "SELECT pa FROM tt WHERE a = "})
                diff += DiffersAsText(q + n, nullptr, Compare::kMultiset);
            diff += DiffersAsText("SELECT a FROM tt WHERE a = " + n + " AND b = " + n, nullptr, Compare::kMultiset);
        }
        return diff;
    };
    struct Case {
        char const* text;
        std::uint32_t refusal;  // 0: taken
        char const* sqlite = nullptr;  // null: the same text
        // SQLite fires the BEFORE INSERT trigger of a row that clashes as
        // well as its update's; ours fires its update's alone, so such a
        // case runs without triggers.
        bool clashesUnderTriggers = false;
    } const cases[] = {
        {"INSERT INTO t VALUES (1, 2), (2, 1)", 0},
        {"INSERT INTO t VALUES (3, 3)", 0},
        {"INSERT INTO t VALUES (1, 2), (2, 3), (3, 10)", 0},
        {"INSERT INTO t VALUES (1, 11), (2, 1), (3, NULL)", 0},
        {"INSERT INTO t VALUES (1, 1), (2, 2), (3, 1)", 0},
        {"INSERT INTO t SELECT id, p FROM s WHERE id <= 4", 0},
        {"INSERT INTO t (p, id) SELECT p, id FROM s WHERE id IN (1, 2)", 0},
        {"INSERT INTO t VALUES (1, 2), (2, 9)", 0x23502},
        {"INSERT INTO t VALUES (1, 9), (2, 1)", 0x23502},
        {"INSERT INTO t VALUES (1, 2), (2, 1), (3, 4)", 0x23502},
        {"INSERT INTO t VALUES (1, 5)", 0x23502},
        {"INSERT INTO t SELECT id, p FROM s", 0x23502},
        // A repeated key after rows that wait for theirs.
        {"INSERT INTO t VALUES (1, 2), (2, 1), (1, 1)", 0x23508},
        {"INSERT INTO tt VALUES (1, 1, 2, 2), (2, 2, 1, 1)", 0},
        {"INSERT INTO tt VALUES (3, 3, 3, 3)", 0},
        {"INSERT INTO tt VALUES (1, 1, 2, 2), (2, 2, 11, 11), (3, 3, 2, NULL)", 0},
        {"INSERT INTO tt SELECT a, b, pa, pb FROM ss WHERE a <= 4", 0},
        {"INSERT INTO tt VALUES (1, 1, 2, 2), (2, 2, 3, 3)", 0x81521},
        {"INSERT INTO tt VALUES (1, 1, 2, 1), (2, 2, 1, 1)", 0x81521},
        {"INSERT INTO tt SELECT a, b, pa, pb FROM ss", 0x81521},
        // Upserts: a clash updates the row there before, whose new pointer
        // names a key already.
        {"INSERT INTO t VALUES (1, 2), (2, 1), (11, 2) ON DUPLICATE KEY UPDATE p = VALUES(p)", 0,
         "INSERT INTO t VALUES (1, 2), (2, 1), (11, 2) ON CONFLICT (id) DO UPDATE SET p = excluded.p", true},
        {"INSERT INTO t SELECT id, p FROM s WHERE id <= 2 ON DUPLICATE KEY UPDATE p = VALUES(p)", 0,
         "INSERT INTO t SELECT id, p FROM s WHERE id <= 2 ON CONFLICT (id) DO UPDATE SET p = excluded.p"},
        {"INSERT INTO t VALUES (1, 2), (2, 9), (11, 1) ON DUPLICATE KEY UPDATE p = VALUES(p)", 0x23502,
         "INSERT INTO t VALUES (1, 2), (2, 9), (11, 1) ON CONFLICT (id) DO UPDATE SET p = excluded.p"},
        {"INSERT INTO tt VALUES (1, 1, 2, 2), (2, 2, 1, 1), (11, 11, 0, 0) ON DUPLICATE KEY UPDATE pa = 1, pb = 1", 0,
         "INSERT INTO tt VALUES (1, 1, 2, 2), (2, 2, 1, 1), (11, 11, 0, 0) ON CONFLICT (a, b) DO UPDATE SET pa = 1, pb = 1"},
        // A clash's update writes a pointer naming a key a later row adds:
        // judged where the statement ends as well.
        {"INSERT INTO t VALUES (11, 1), (1, NULL) ON DUPLICATE KEY UPDATE p = VALUES(p)", 0,
         "INSERT INTO t VALUES (11, 1), (1, NULL) ON CONFLICT (id) DO UPDATE SET p = excluded.p", true},
        {"INSERT INTO t VALUES (10, 2), (11, 1), (1, 2), (2, 10) ON DUPLICATE KEY UPDATE p = VALUES(p)", 0,
         "INSERT INTO t VALUES (10, 2), (11, 1), (1, 2), (2, 10) ON CONFLICT (id) DO UPDATE SET p = excluded.p", true},
        // Written twice: the first names a key no row adds, the second one a
        // later row adds; the end judges the last.
        {"INSERT INTO t VALUES (11, 7), (11, 1), (1, NULL) ON DUPLICATE KEY UPDATE p = VALUES(p)", 0,
         "INSERT INTO t VALUES (11, 7), (11, 1), (1, NULL) ON CONFLICT (id) DO UPDATE SET p = excluded.p", true},
        {"INSERT INTO t VALUES (11, 1), (1, NULL), (11, 7) ON DUPLICATE KEY UPDATE p = VALUES(p)", 0x23502,
         "INSERT INTO t VALUES (11, 1), (1, NULL), (11, 7) ON CONFLICT (id) DO UPDATE SET p = excluded.p", true},
        {"INSERT INTO t VALUES (11, 7), (1, NULL) ON DUPLICATE KEY UPDATE p = VALUES(p)", 0x23502,
         "INSERT INTO t VALUES (11, 7), (1, NULL) ON CONFLICT (id) DO UPDATE SET p = excluded.p", true},
        {"INSERT INTO t VALUES (11, 1), (1, NULL) ON DUPLICATE KEY UPDATE p = p + 2", 0x23502,
         "INSERT INTO t VALUES (11, 1), (1, NULL) ON CONFLICT (id) DO UPDATE SET p = p + 2", true},
        {"INSERT INTO t SELECT CASE WHEN id = 1 THEN 11 ELSE id END, CASE WHEN id = 1 THEN 3 ELSE p END FROM s "
         "WHERE id IN (1, 3) ORDER BY 1 DESC ON DUPLICATE KEY UPDATE p = VALUES(p)",
         0,
         "INSERT INTO t SELECT CASE WHEN id = 1 THEN 11 ELSE id END, CASE WHEN id = 1 THEN 3 ELSE p END FROM s "
         "WHERE id IN (1, 3) ORDER BY 1 DESC ON CONFLICT (id) DO UPDATE SET p = excluded.p",
         true},
        {"INSERT INTO tt VALUES (11, 11, 1, 1), (1, 1, NULL, NULL) ON DUPLICATE KEY UPDATE pa = VALUES(pa), pb = VALUES(pb)", 0,
         "INSERT INTO tt VALUES (11, 11, 1, 1), (1, 1, NULL, NULL) ON CONFLICT (a, b) DO UPDATE SET pa = excluded.pa, pb = excluded.pb",
         true},
        {"INSERT INTO tt VALUES (11, 11, 1, 1), (1, 2, NULL, NULL) ON DUPLICATE KEY UPDATE pa = VALUES(pa), pb = VALUES(pb)", 0x81521,
         "INSERT INTO tt VALUES (11, 11, 1, 1), (1, 2, NULL, NULL) ON CONFLICT (a, b) DO UPDATE SET pa = excluded.pa, pb = excluded.pb",
         true},
    };
    for (int round = 0; round < 4; ++round) {
        bool const inside = round % 2 != 0, triggers = round >= 2;
        for (Case const& c : cases) {
            if (triggers && c.clashesUnderTriggers) continue;
            SCOPED_TRACE(std::string(c.text) + (inside ? ", in a transaction" : "") + (triggers ? ", with triggers" : ""));
            fill(triggers);
            if (HasFatalFailure()) return;
            if (inside) ExecBoth({"BEGIN TRANSACTION"});
            EXPECT_EQ(DiffersAsChange(c.text, c.sqlite), "");
            EXPECT_EQ(lastChangeRefused, c.refusal != 0);
            EXPECT_EQ(lastChangeCode, c.refusal) << std::hex << lastChangeCode;
            if (inside) ExecBoth({"COMMIT"});
            EXPECT_EQ(DiffEveryTable(), "");
            EXPECT_EQ(DiffersAsText("SELECT * FROM seen ORDER BY n", nullptr, Compare::kOrdered), "");
            ExpectLeftAsSqlite(lookups);
            // The keys the refused statement wrote are free again.
            ExpectChangesAsSqlite({{"INSERT INTO t VALUES (7, 8), (8, 7)", false}}, ", after reopening");
        }
    }
}

// Random INSERTs of several rows and upserts into a table that refers to
// itself, beside SQLite: sr(id primary key, k unique, boss) whose boss
// names a row by id or by k (k is id + 100 in every row, so an upsert
// clashes with one row by either key, as SQLite's ON CONFLICT (id) does),
// ON DELETE CASCADE or SET NULL. Rows name rows there, rows of the same
// statement that come later or earlier, themselves, none, and keys no row
// holds; an upsert's update writes the clashing row's pointer from the row
// (VALUES), from a constant, or leaves it; the rows come from VALUES and
// from a query in either order; single DELETEs free keys and single
// UPDATEs move pointers between them. The pointers of the statement are
// judged where it ends, as SQLite judges its immediate foreign keys, with
// AFTER row triggers that log what they see or without, in a transaction
// or outside one: both take or refuse each statement alike, and a refused
// one leaves every row, index entry and log line as before. The rows, each
// key and pointer looked up, the log and Diagnose agree after each
// statement, and after a reopen now and then.
TEST_F(DataChangeDifferential, RandomInsertsAndUpsertsIntoATableThatRefersToItself) {
    int const kSeeds = DifferentialSeeds(60);
    unsigned const first = DifferentialFirstSeed();
    int constexpr kStatements = 12;
    int constexpr kTop = 10;  // ids 1 to kTop; a few past it no row holds
    std::map<std::string, std::pair<int, int>> walked;  // taken, refused
    for (unsigned seed = first; seed < first + static_cast<unsigned>(kSeeds) && !HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SeededPicks picks(seed);
        bool const byK = picks.Chance(50);
        std::string const key = byK ? "k" : "id";
        std::string const rule = picks.Chance(50) ? "CASCADE" : "SET NULL";
        bool const triggers = picks.Chance(50);
        bool const inside = picks.Chance(30);
        for (char const* t : {"sr", "src", "seen"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        std::string const create = "CREATE TABLE sr (id INTEGER PRIMARY KEY, k INTEGER NOT NULL UNIQUE, boss INTEGER, "
                                   "FOREIGN KEY (boss) REFERENCES sr (" + key + ") ON DELETE " + rule + ")";
        SCOPED_TRACE(create + (triggers ? ", with triggers" : "") + (inside ? ", in transactions" : ""));
        ExecBoth({create.c_str(), "CREATE TABLE src (id INTEGER, boss INTEGER)",
                  "CREATE TABLE seen (tag VARCHAR(4), id INTEGER, boss INTEGER, c INTEGER)"});
        if (HasFatalFailure()) return;
        if (triggers)
            ExecBoth({"CREATE TRIGGER sri AFTER INSERT ON sr FOR EACH ROW BEGIN INSERT INTO seen VALUES ('i', NEW.id, "
                      "NEW.boss, (SELECT COUNT(*) FROM sr)); END",
                      "CREATE TRIGGER sru AFTER UPDATE ON sr FOR EACH ROW BEGIN INSERT INTO seen VALUES ('u', NEW.id, "
                      "NEW.boss, OLD.boss); END"});
        // The key value that names the row of id `id`.
        auto name = [&](int id) { return std::to_string(byK ? id + 100 : id); };
        auto id = [&] { return 1 + picks.Pick(kTop); };
        // A pointer: NULL, one of the statement's own rows, any row or none.
        auto pointer = [&](std::vector<int> const& own) {
            int const c = picks.Pick(10);
            if (c < 2) return std::string("NULL");
            if (c < 6 && !own.empty()) return name(own[static_cast<std::size_t>(picks.Pick(static_cast<int>(own.size())))]);
            if (c < 9) return name(id());
            return name(kTop + 1 + picks.Pick(3));
        };
        // The source rows name rows by id; the query turns them into keys.
        for (int i = 0, n = 4 + picks.Pick(5); i < n; ++i) {
            std::string const boss = picks.Chance(20) ? "NULL" : std::to_string(picks.Chance(90) ? id() : kTop + 1);
            std::string const text = "INSERT INTO src VALUES (" + std::to_string(id()) + ", " + boss + ")";
            ExecBoth({text.c_str()});
        }
        for (int i = 1; i <= kTop; ++i)
            if (picks.Chance(40)) {
                std::string const text = "INSERT INTO sr VALUES (" + std::to_string(i) + ", " + std::to_string(i + 100) + ", NULL)";
                ExecBoth({text.c_str()});
            }
        auto differ = [&] {
            std::string diff = DiffersAsText("SELECT * FROM sr", nullptr, Compare::kMultiset);
            diff += DiffersAsText("SELECT e.id, b.id FROM sr e JOIN sr b ON b." + key + " = e.boss", nullptr,
                                  Compare::kMultiset);
            diff += DiffersAsText("SELECT * FROM seen", nullptr, Compare::kMultiset);
            for (int v = 0; v <= kTop + 3; ++v) {
                std::string const x = std::to_string(v);
                for (std::string const& q : {"SELECT id FROM sr WHERE boss = " + name(v), "SELECT boss FROM sr WHERE id = " + x,
                                             "SELECT id FROM sr WHERE k = " + std::to_string(v + 100)})
                    diff += DiffersAsText(q, nullptr, Compare::kMultiset);
            }
            return diff;
        };
        if (inside) ExecBoth({"BEGIN TRANSACTION"});
        for (int i = 0; i < kStatements && !HasFailure(); ++i) {
            std::string ours, sqlite, form;
            int const kind = picks.Pick(10);
            bool const upsert = picks.Chance(70);
            // The update of a clash: the row's pointer, a constant, or none.
            std::string set, setSqlite;
            switch (picks.Pick(4)) {
                case 0:
                case 1: set = "boss = VALUES(boss)", setSqlite = "boss = excluded.boss"; break;
                case 2: set = setSqlite = "boss = " + pointer({}); break;
                default: set = setSqlite = "boss = boss"; break;
            }
            std::string const onClash = upsert ? " ON DUPLICATE KEY UPDATE " + set : "";
            std::string const onClashSqlite = upsert ? " ON CONFLICT (id) DO UPDATE SET " + setSqlite : "";
            // A plain INSERT mostly of ids no row holds, now and then one held.
            std::vector<int> free;
            for (int v = 1; v <= kTop; ++v) free.push_back(v);
            for (auto const& row : RunSqlite("SELECT id FROM sr"))
                free.erase(std::remove(free.begin(), free.end(), static_cast<int>(row[0].i)), free.end());
            auto newId = [&] {
                if (upsert || free.empty() || picks.Chance(10)) return id();
                return free[static_cast<std::size_t>(picks.Pick(static_cast<int>(free.size())))];
            };
            if (kind < 6) {
                std::vector<int> ids;
                for (int n = 1 + picks.Pick(4); static_cast<int>(ids.size()) < n;) ids.push_back(newId());
                std::string rows;
                for (int r : ids)
                    rows += (rows.empty() ? "(" : ", (") + std::to_string(r) + ", " + std::to_string(r + 100) + ", " +
                            pointer(ids) + ")";
                ours = "INSERT INTO sr VALUES " + rows + onClash;
                sqlite = "INSERT INTO sr VALUES " + rows + onClashSqlite;
                form = upsert ? "upsert" : "insert";
            } else if (kind < 8) {
                int lo = id(), hi = id();
                if (lo > hi) std::swap(lo, hi);
                std::string const query = "INSERT INTO sr SELECT id, id + 100, " + std::string(byK ? "boss + 100" : "boss") +
                                          " FROM src WHERE id BETWEEN " + std::to_string(lo) + " AND " +
                                          std::to_string(hi) +
                                          (!upsert && picks.Chance(80) ? " AND id NOT IN (SELECT id FROM sr)" : "") +
                                          " ORDER BY id" + (picks.Chance(50) ? " DESC" : "") + ", boss";
                ours = query + onClash;
                sqlite = query + onClashSqlite;
                form = upsert ? "upsert query" : "insert query";
            } else if (kind < 9) {
                ours = sqlite = "DELETE FROM sr WHERE id = " + std::to_string(id());
                form = "delete";
            } else {
                ours = sqlite = "UPDATE sr SET boss = " + pointer({}) + " WHERE id = " + std::to_string(id());
                form = "update";
            }
            SCOPED_TRACE(ours);
            EXPECT_EQ(DiffersAsChange(ours, sqlite.c_str()), "");
            (lastChangeRefused ? walked[form].second : walked[form].first) += 1;
            EXPECT_EQ(differ(), "");
            EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase()), "");
            if (!inside && picks.Chance(20)) {
                Reopen();
                EXPECT_EQ(differ(), "") << "after reopening";
            }
        }
        if (inside) ExecBoth({"COMMIT"});
        Reopen();
        EXPECT_EQ(differ(), "") << "after reopening";
    }
    // Each form was taken and refused.
    for (char const* f : {"insert", "upsert", "insert query", "upsert query"}) {
        EXPECT_GT(walked[f].first, kSeeds / 4) << f;
        EXPECT_GT(walked[f].second, kSeeds / 8) << f;
    }
}

// A rule that rewrites a column that is a key itself (a UNIQUE pointer that
// other rows refer to) is an update of that key: the rows that refer to it
// meet their own update rules, level after level, over one column and two,
// from an UPDATE of the first key and from a DELETE whose SET NULL rewrites
// the middle one. Each refusal leaves every row and index entry (looked up
// by each pointer), the database sound, after a reopen too.
TEST_F(DataChangeDifferential, ARuleThatRewritesAKeyAppliesTheRulesOfTheKeysThatReferToIt) {
    struct Case {
        char const* change;
        char const* middle;  // the middle key's rules over the first
        char const* second;  // the rules of the rows that refer to the middle key
        char const* third;   // the rules of a third level over the second (null: none)
        char const* secondDefault;
        bool refused;
    };
    char const* const update = "UPDATE p SET k = k + 100 WHERE k = 1";
    char const* const deletion = "DELETE FROM p WHERE k = 1";
    char const* const setsNull = "ON UPDATE CASCADE ON DELETE SET NULL";
    char const* const deletes = "ON UPDATE CASCADE ON DELETE CASCADE";
    std::vector<Case> const cases = {
        {update, setsNull, "ON UPDATE CASCADE", nullptr, "102", false},
        {update, setsNull, "ON UPDATE SET NULL", nullptr, "102", false},
        // 102 names no key of c; 2 does.
        {update, setsNull, "ON UPDATE SET DEFAULT", nullptr, "102", true},
        {update, setsNull, "ON UPDATE SET DEFAULT", nullptr, "2", false},
        {update, setsNull, "ON UPDATE RESTRICT", nullptr, "102", true},
        {update, setsNull, "ON UPDATE NO ACTION", nullptr, "102", true},
        {update, setsNull, "ON UPDATE CASCADE", "ON UPDATE CASCADE", "102", false},
        {update, setsNull, "ON UPDATE CASCADE", "ON UPDATE SET NULL", "102", false},
        {update, setsNull, "ON UPDATE CASCADE", "ON UPDATE SET DEFAULT", "102", true},
        {update, setsNull, "ON UPDATE CASCADE", "ON UPDATE RESTRICT", "102", true},
        {update, setsNull, "ON UPDATE CASCADE", "ON UPDATE NO ACTION", "102", true},
        {update, setsNull, "ON UPDATE SET NULL", "ON UPDATE CASCADE", "102", false},
        {update, setsNull, "ON UPDATE SET NULL", "ON UPDATE RESTRICT", "102", true},
        // Several records, the refusal met after others were rewritten.
        {"UPDATE p SET k = k + 100", setsNull, "ON UPDATE CASCADE", "ON UPDATE CASCADE", "102", false},
        {"UPDATE p SET k = k + 100", setsNull, "ON UPDATE RESTRICT", nullptr, "102", true},
        {"UPDATE p SET k = k + 100 WHERE k IN (2, 3)", setsNull, "ON UPDATE RESTRICT", nullptr, "102", true},
        {"UPDATE p SET k = k + 100 WHERE k IN (2, 3)", setsNull, "ON UPDATE CASCADE", "ON UPDATE RESTRICT", "102",
         true},
        {"DELETE FROM p WHERE k IN (2, 3)", setsNull, "ON UPDATE RESTRICT", nullptr, "102", true},
        {deletion, setsNull, "ON UPDATE CASCADE", nullptr, "102", false},
        {deletion, setsNull, "ON UPDATE SET NULL", nullptr, "102", false},
        {deletion, setsNull, "ON UPDATE SET DEFAULT", nullptr, "2", false},
        {deletion, setsNull, "ON UPDATE RESTRICT", nullptr, "102", true},
        {deletion, setsNull, "ON UPDATE CASCADE", "ON UPDATE CASCADE", "102", false},
        {deletion, setsNull, "ON UPDATE CASCADE", "ON UPDATE RESTRICT", "102", true},
        {deletion, deletes, "ON DELETE CASCADE", nullptr, "102", false},
        {deletion, deletes, "ON DELETE SET NULL", nullptr, "102", false},
        {deletion, deletes, "ON DELETE RESTRICT", nullptr, "102", true},
        {deletion, deletes, "ON DELETE CASCADE", "ON DELETE CASCADE", "102", false},
        {deletion, deletes, "ON DELETE CASCADE", "ON DELETE RESTRICT", "102", true},
    };
    for (int columns : {1, 2}) {
        // A key over the columns `name` (and `name`2); a value of it, the
        // second column 1 throughout.
        auto cols = [&](std::string const& name) { return columns == 1 ? name : name + ", " + name + "2"; };
        auto key = [&](std::string const& v) { return columns == 1 ? v : v + ", 1"; };
        auto rows = [&](std::vector<std::pair<int, char const*>> const& list) {
            std::string out;
            for (auto const& [id, v] : list) out += (out.empty() ? "(" : ", (") + std::to_string(id) + ", " + key(v) + ")";
            return out;
        };
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.change) + " | " + c.middle + " | " + c.second + " | " + (c.third ? c.third : "") +
                         " | columns " + std::to_string(columns));
            for (char const* t : {"h", "g", "c", "p"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
            std::string const second2 = columns == 1 ? "" : ", r2 INTEGER DEFAULT 1";
            std::vector<std::string> const setup = {
                columns == 1 ? "CREATE TABLE p (k INTEGER PRIMARY KEY)"
                             : "CREATE TABLE p (k INTEGER, k2 INTEGER, CONSTRAINT p_k UNIQUE (k, k2))",
                "CREATE TABLE c (id INTEGER PRIMARY KEY, pk INTEGER" + std::string(columns == 1 ? "" : ", pk2 INTEGER") +
                    ", CONSTRAINT c_u UNIQUE (" + cols("pk") + "), CONSTRAINT c_pk FOREIGN KEY (" + cols("pk") +
                    ") REFERENCES p (" + cols("k") + ") " + c.middle + ")",
                "CREATE TABLE g (id INTEGER PRIMARY KEY, r INTEGER DEFAULT " + std::string(c.secondDefault) + second2 +
                    (c.third ? ", CONSTRAINT g_u UNIQUE (" + cols("r") + ")" : std::string()) +
                    ", CONSTRAINT g_r FOREIGN KEY (" + cols("r") + ") REFERENCES c (" + cols("pk") + ") " + c.second +
                    ")",
                c.third ? "CREATE TABLE h (id INTEGER PRIMARY KEY, s INTEGER DEFAULT 102" +
                              std::string(columns == 1 ? "" : ", s2 INTEGER DEFAULT 1") +
                              ", CONSTRAINT h_s FOREIGN KEY (" + cols("s") + ") REFERENCES g (" + cols("r") + ") " +
                              c.third + ")"
                        : "CREATE TABLE h (id INTEGER PRIMARY KEY)",
                "INSERT INTO p VALUES (" + key("1") + "), (" + key("2") + "), (" + key("3") + ")",
                "INSERT INTO c VALUES " + rows({{1, "1"}, {2, "2"}, {3, "3"}}),
                "INSERT INTO g VALUES " + (c.third ? rows({{1, "1"}, {2, "3"}}) : rows({{1, "1"}, {2, "1"}, {3, "3"}})),
                c.third ? "INSERT INTO h VALUES " + rows({{1, "1"}, {2, "1"}, {3, "3"}}) : "INSERT INTO h VALUES (1)",
            };
            for (std::string const& text : setup) ExecBoth({text.c_str()});
            // Every pointer and key looked up through its index, NULL too.
            auto lookups = [&] {
                std::string diff;
                for (std::string const v : {"1", "2", "3", "101", "102"})
                    for (std::string const q : {"SELECT id FROM c WHERE pk = ", "SELECT id FROM g WHERE r = ",
                                                "SELECT id FROM h WHERE s = "})
                        if (c.third || q.find(" h ") == std::string::npos)
                            diff += DiffersAsText(q + v, nullptr, Compare::kMultiset);
                diff += DiffersAsText("SELECT id FROM g WHERE r IS NULL", nullptr, Compare::kMultiset);
                return diff;
            };
            ExpectChangesAsSqlite({{c.change, c.refused}});
            if (c.refused) {
                EXPECT_TRUE(lastChangeCode == 0x81521 || lastChangeCode == 0x23506 || lastChangeCode == 0x23502)
                    << std::hex << lastChangeCode;
            }
            ExpectLeftAsSqlite(lookups);
        }
    }
}

// A cascade that comes back to the table whose change set it going would
// write over that change, and a cycle of cascades would not end: it is
// refused (0x81521) and leaves every row as it was, after a reopen too,
// where SQLite carries the key round the cycle.
TEST_F(DataChangeDifferential, ACascadeThatComesBackToTheTableItStartedFromIsRefused) {
    ASSERT_EQ(ExecOurs("CREATE TABLE a (k INTEGER PRIMARY KEY, u INTEGER UNIQUE)"), 0u);
    ASSERT_EQ(ExecSqlite("CREATE TABLE a (k INTEGER PRIMARY KEY, u INTEGER UNIQUE, CONSTRAINT a_u FOREIGN KEY (u) "
                         "REFERENCES b (ak) ON UPDATE CASCADE)"),
              SQLITE_OK);
    ExecBoth({"CREATE TABLE b (id INTEGER PRIMARY KEY, ak INTEGER UNIQUE, v INTEGER, CONSTRAINT b_ak FOREIGN KEY (ak) "
              "REFERENCES a (k) ON UPDATE CASCADE, CONSTRAINT b_v FOREIGN KEY (v) REFERENCES a (u) ON UPDATE CASCADE)"});
    ASSERT_EQ(ExecOurs("ALTER TABLE a ADD CONSTRAINT a_u FOREIGN KEY (u) REFERENCES b (ak) ON UPDATE CASCADE"), 0u);
    ExecBoth({"INSERT INTO a VALUES (1, NULL), (2, NULL)", "INSERT INTO b VALUES (1, 1, NULL), (2, 2, NULL)",
              "UPDATE a SET u = k", "UPDATE b SET v = ak"});
    for (char const* change : {"UPDATE a SET k = 101 WHERE k = 1", "UPDATE a SET k = k + 100"}) {
        SCOPED_TRACE(change);
        EXPECT_EQ(ExecOurs(change), 0x81521u);
        EXPECT_EQ(DiffEveryTable(), "");
        EXPECT_EQ(DiffersAsText("SELECT k FROM a WHERE u = 1", nullptr, Compare::kMultiset), "");
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase()), "");
        Reopen();
        EXPECT_EQ(DiffEveryTable(), "") << "after reopening";
    }
}

// An UPDATE that writes some columns of a foreign key over several judges
// the new pointers beside the columns it leaves, as the row holds them:
// a row whose unwritten part is NULL names no key and is taken, one whose
// parts then name no key is refused and left as it was, in any order of
// the rows (the row read last holds other cells), in a table that refers
// to itself too, after a reopen as well.
TEST_F(DataChangeDifferential, AnUpdateOfPartOfAForeignKeyJudgesTheRowsOtherParts) {
    ExecBoth({"CREATE TABLE p (a INTEGER, b INTEGER, CONSTRAINT p_ab UNIQUE (a, b))",
          "CREATE TABLE c (id INTEGER, x INTEGER, y INTEGER, CONSTRAINT c_xy FOREIGN KEY (x, y) REFERENCES p (a, b))",
          "CREATE TABLE s (id INTEGER, a INTEGER, up INTEGER, ua INTEGER, CONSTRAINT s_ia UNIQUE (id, a), "
          "CONSTRAINT s_up FOREIGN KEY (up, ua) REFERENCES s (id, a))",
          "INSERT INTO p VALUES (1, 1), (1, 2), (2, 1)",
          "INSERT INTO c VALUES (1, 1, 1), (2, 1, NULL), (4, 2, 1), (3, NULL, 2), (5, 1, 2)",
              "INSERT INTO s VALUES (1, 10, NULL, NULL), (2, 20, 1, 10), (3, 30, NULL, 99), (4, 40, 2, 20)"});
    std::vector<TakenOrRefused> const cases = {
        {"UPDATE c SET y = 3 WHERE id = 1", true},
        {"UPDATE c SET x = 9 WHERE id = 5", true},
        {"UPDATE c SET x = 7 WHERE id = 2", false},
        {"UPDATE c SET y = 9 WHERE id = 3", false},
        {"UPDATE c SET x = 1 WHERE id = 4", false},
        {"UPDATE c SET y = 2 WHERE id IN (1, 4)", false},
        {"UPDATE c SET x = 2 WHERE id <> 3", true},
        {"UPDATE c SET x = 2 WHERE y = 1", false},
        {"UPDATE s SET up = 2 WHERE id = 3", true},
        {"UPDATE s SET up = 3 WHERE id = 1", false},
        {"UPDATE s SET ua = 20 WHERE id = 1", true},
        {"UPDATE s SET ua = 30 WHERE id = 1", false},
        {"UPDATE s SET ua = 10 WHERE id = 3", false},
        {"UPDATE s SET ua = 11 WHERE id IN (2, 4)", true},
    };
    for (int round = 0; round < 2; ++round) {
        ExpectChangesAsSqlite(cases, round ? ", after a reopen" : "");
        Reopen();
        EXPECT_EQ(DiffEveryTable(), "") << "after reopening";
    }
}

// A foreign key's rule that rewrites the referring rows (SET NULL and
// CASCADE, of a key over one column and over two) moves them in a unique
// index over the referring columns and another, whichever comes first in
// it: the index then
// refuses a new row with the key a moved row held before no longer, and
// one with the key it holds now, and answers each lookup by both, after a
// reopen too.
TEST_F(DataChangeDifferential, ARowARuleRewritesMovesInTheIndexesOverItsColumns) {
    for (char const* text :
         {"CREATE TABLE rp (id INTEGER PRIMARY KEY, h INTEGER, CONSTRAINT rp_idh UNIQUE (id, h))",
          "CREATE TABLE rn (id INTEGER, p INTEGER DEFAULT 9 REFERENCES rp (id) ON DELETE SET NULL ON UPDATE CASCADE, "
          "v INTEGER)",
          "CREATE TABLE rd (id INTEGER, p INTEGER REFERENCES rp (id) ON DELETE SET NULL ON UPDATE SET NULL, v INTEGER)",
          "CREATE TABLE r2 (id INTEGER, x INTEGER, y INTEGER, v INTEGER, "
          "FOREIGN KEY (x, y) REFERENCES rp (id, h) ON DELETE SET NULL ON UPDATE CASCADE)",
          "CREATE UNIQUE INDEX rn_pv ON rn (p, v)", "CREATE UNIQUE INDEX rd_vp ON rd (v, p)",
          "CREATE UNIQUE INDEX r2_xyv ON r2 (x, y, v)",
          "INSERT INTO rp VALUES (1, 10), (2, 20), (3, 30), (4, 40), (9, 90)",
          "INSERT INTO rn VALUES (1, 1, 5), (2, 2, 5), (3, 3, 5)", "INSERT INTO rd VALUES (1, 1, 5), (2, 2, 5), (3, 4, 5)",
          "INSERT INTO r2 VALUES (1, 1, 10, 5), (2, 2, 20, 5), (3, 3, 30, 5)"}) {
        ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text;
    }
    auto lookups = [&] {
        std::string diff;
        for (char const* where : {"p = 1 AND v = 5", "p = 2 AND v = 5", "p = 7 AND v = 5", "p = 9 AND v = 5",
                                  "p IS NULL AND v = 5", "v = 5"}) {
            diff += DiffersAsText(std::string("SELECT id FROM rn WHERE ") + where, nullptr, Compare::kMultiset);
            diff += DiffersAsText(std::string("SELECT id FROM rd WHERE ") + where, nullptr, Compare::kMultiset);
        }
        for (char const* where : {"x = 1 AND y = 10 AND v = 5", "x = 7 AND y = 20 AND v = 5", "x IS NULL AND v = 5"})
            diff += DiffersAsText(std::string("SELECT id FROM r2 WHERE ") + where, nullptr, Compare::kMultiset);
        diff += DiffersAsText("SELECT id, p, v FROM rn WHERE p IS NOT NULL ORDER BY p, v", nullptr, Compare::kOrdered);
        return diff;
    };
    for (char const* text :
         {"DELETE FROM rp WHERE id = 1", "INSERT INTO rp VALUES (1, 10)", "INSERT INTO rn VALUES (4, 1, 5)",
          "INSERT INTO rd VALUES (4, 1, 5)", "INSERT INTO r2 VALUES (4, 1, 10, 5)", "INSERT INTO rd VALUES (5, 9, 5)",
          "UPDATE rp SET id = 7 WHERE id = 2", "INSERT INTO rp VALUES (2, 20)", "INSERT INTO rn VALUES (5, 2, 5)",
          "INSERT INTO rn VALUES (6, 7, 5)", "INSERT INTO rd VALUES (6, 2, 5)", "INSERT INTO r2 VALUES (5, 2, 20, 5)",
          "INSERT INTO r2 VALUES (6, 7, 20, 5)", "UPDATE rn SET v = 6 WHERE p = 7", "DELETE FROM rn WHERE p IS NULL"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(DiffersAsChange(text), "");
        EXPECT_EQ(DiffEveryTable(), "");
        EXPECT_EQ(lookups(), "");
    }
    ExpectLeftAsSqlite(lookups);
}

// A compound key changed to one with NULL parts, or with all of them NULL,
// and its row deleted, under each rule of a foreign key over it: CASCADE
// writes the new key into the rows that referred to the old one, NULL
// parts too (which then name no row, as SQLite and the standard have it;
// a column that takes no NULL refuses the change; a key of one column
// set to NULL the same),
// SET NULL empties them, SET DEFAULT writes the columns' defaults (one
// that names a row, one with a NULL part), RESTRICT refuses the change
// whole. A row whose own key has a NULL part refers to nothing and no
// rule touches it. Each case starts from the same rows; the rows, each
// key looked up and the joins agree after it and after a reopen.
TEST_F(DataChangeDifferential, AKeyChangedToNullPartsUnderEveryRule) {
    for (char const* text :
         {"CREATE TABLE kp (id INTEGER UNIQUE, a INTEGER, b INTEGER, CONSTRAINT kp_ab UNIQUE (a, b))",
          "CREATE TABLE kc (cid INTEGER, x INTEGER, y INTEGER, "
          "FOREIGN KEY (x, y) REFERENCES kp (a, b) ON UPDATE CASCADE ON DELETE CASCADE)",
          "CREATE TABLE kn (cid INTEGER, x INTEGER, y INTEGER, "
          "FOREIGN KEY (x, y) REFERENCES kp (a, b) ON UPDATE SET NULL ON DELETE SET NULL)",
          "CREATE TABLE kd (cid INTEGER, x INTEGER DEFAULT 9, y INTEGER DEFAULT 90, "
          "FOREIGN KEY (x, y) REFERENCES kp (a, b) ON UPDATE SET DEFAULT ON DELETE SET DEFAULT)",
          "CREATE TABLE ke (cid INTEGER, x INTEGER DEFAULT 7, y INTEGER, "
          "FOREIGN KEY (x, y) REFERENCES kp (a, b) ON UPDATE SET DEFAULT ON DELETE SET DEFAULT)",
          "CREATE TABLE kr (cid INTEGER, x INTEGER, y INTEGER, "
          "FOREIGN KEY (x, y) REFERENCES kp (a, b) ON UPDATE RESTRICT ON DELETE RESTRICT)",
          "CREATE TABLE kz (cid INTEGER, x INTEGER NOT NULL, y INTEGER, "
          "FOREIGN KEY (x, y) REFERENCES kp (a, b) ON UPDATE CASCADE)",
          "CREATE TABLE ks (cid INTEGER, x INTEGER, FOREIGN KEY (x) REFERENCES kp (id) ON UPDATE CASCADE ON DELETE SET NULL)",
          "CREATE TABLE kt (cid INTEGER, x INTEGER NOT NULL, FOREIGN KEY (x) REFERENCES kp (id) ON UPDATE CASCADE)"}) {
        ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text;
    }
    char const* const children[] = {"kc", "kn", "kd", "ke", "kr", "kz"};
    auto fill = [&] {
        for (char const* t : {"kc", "kn", "kd", "ke", "kr", "kz", "ks", "kt", "kp"}) {
            ASSERT_EQ(ExecOurs(std::string("DELETE FROM ") + t), 0u) << t;
            ASSERT_EQ(ExecSqlite(std::string("DELETE FROM ") + t), SQLITE_OK) << t;
        }
        for (char const* text :
             {"INSERT INTO kp (id, a, b) VALUES (1, 1, 10), (2, 2, 20), (3, 3, 30), (4, 4, 40), (5, 5, 50), "
              "(6, 6, NULL), (8, 8, 80), (9, 9, 90)",
              // Rows of a NULL part refer to nothing.
              "INSERT INTO kc (cid, x, y) VALUES (1, 1, 10), (2, 1, 10), (3, 2, 20), (4, 1, NULL), (5, 6, NULL), "
              "(6, NULL, 10)",
              "INSERT INTO kn (cid, x, y) VALUES (1, 2, 20), (2, 3, 30), (3, NULL, 30)",
              "INSERT INTO kd (cid, x, y) VALUES (1, 3, 30), (2, 4, 40), (3, 9, 90)",
              "INSERT INTO ke (cid, x, y) VALUES (1, 4, 40), (2, 5, 50)",
              "INSERT INTO kr (cid, x, y) VALUES (1, 5, 50), (2, 6, NULL)",
              "INSERT INTO kz (cid, x, y) VALUES (1, 8, 80)",
              "INSERT INTO ks (cid, x) VALUES (1, 1), (2, 1), (3, 2), (4, NULL)", "INSERT INTO kt (cid, x) VALUES (1, 8)"}) {
            ASSERT_EQ(ExecOurs(text), 0u) << text;
            ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text;
        }
    };
    auto same = [](char const* text, bool taken) { return TradeCase{text, "", "", taken}; };
    std::vector<TradeCase> const cases = {
        // CASCADE alone: the new key with its NULL parts.
        same("UPDATE kp SET a = 2, b = NULL WHERE id = 1", true),
        same("UPDATE kp SET b = NULL WHERE id = 1", true),
        same("UPDATE kp SET a = NULL WHERE id = 1", true),
        same("UPDATE kp SET a = NULL, b = NULL WHERE id = 1", true),
        same("UPDATE kp SET a = 11, b = 110 WHERE id = 1", true),
        // CASCADE and SET NULL.
        same("UPDATE kp SET a = NULL WHERE id = 2", true),
        same("UPDATE kp SET a = 12, b = NULL WHERE id = 2", true),
        // SET NULL and SET DEFAULT to a key a row holds.
        same("UPDATE kp SET b = NULL WHERE id = 3", true),
        // SET DEFAULT, to a key a row holds and to one with a NULL part.
        same("UPDATE kp SET a = NULL, b = NULL WHERE id = 4", true),
        same("UPDATE kp SET a = 14 WHERE id = 4", true),
        // RESTRICT refuses the change whole, the other rows' rules too.
        same("UPDATE kp SET b = NULL WHERE id = 5", false),
        same("UPDATE kp SET b = NULL", false),
        // Every rule at once.
        same("UPDATE kp SET b = NULL WHERE id < 5", true),
        same("UPDATE kp SET a = a + 20, b = NULL WHERE id < 5", true),
        same("UPDATE kp SET a = NULL, b = NULL WHERE id < 5", true),
        // CASCADE into a column that takes no NULL: refused where the
        // new key's part for it is NULL.
        same("UPDATE kp SET a = NULL WHERE id = 8", false),
        same("UPDATE kp SET b = NULL WHERE id = 8", true),
        same("UPDATE kp SET a = NULL, b = NULL WHERE id > 4", false),
        // A key with a NULL part given values: no row referred to it.
        same("UPDATE kp SET b = 60 WHERE id = 6", true),
        same("UPDATE kp SET a = 1, b = 10 WHERE id = 6", false),
        // A key of one column.
        same("UPDATE kp SET id = NULL WHERE id = 1", true),
        same("UPDATE kp SET id = NULL WHERE id < 3", true),
        same("UPDATE kp SET id = id + 10 WHERE id < 3", true),
        same("UPDATE kp SET id = NULL WHERE id = 8", false),
        // The deletion rules.
        same("DELETE FROM kp WHERE id = 1", true),
        same("DELETE FROM kp WHERE id = 2", true),
        same("DELETE FROM kp WHERE id = 3", true),
        same("DELETE FROM kp WHERE id = 4", true),
        same("DELETE FROM kp WHERE id = 5", false),
        same("DELETE FROM kp WHERE id = 6", true),
        same("DELETE FROM kp WHERE id < 5", true),
    };
    auto differ = [&] {
        std::string diff;
        for (char const* t : children) {
            diff += DiffersAsText(std::string("SELECT * FROM ") + t, nullptr, Compare::kMultiset);
            diff += DiffersAsText(std::string("SELECT ") + t + ".cid, kp.id FROM " + t + " JOIN kp ON kp.a = " + t +
                                      ".x AND kp.b = " + t + ".y",
                                  nullptr, Compare::kMultiset);
            for (char const* where : {"x = 2 AND y IS NULL", "x IS NULL AND y IS NULL", "x = 9 AND y = 90", "y IS NULL"})
                diff += DiffersAsText(std::string("SELECT cid FROM ") + t + " WHERE " + where, nullptr,
                                      Compare::kMultiset);
        }
        for (char const* t : {"ks", "kt"}) {
            diff += DiffersAsText(std::string("SELECT * FROM ") + t, nullptr, Compare::kMultiset);
            diff += DiffersAsText(std::string("SELECT cid FROM ") + t + " WHERE x IS NULL", nullptr, Compare::kMultiset);
        }
        diff += DiffersAsText("SELECT * FROM kp", nullptr, Compare::kMultiset);
        diff += DiffersAsText("SELECT id FROM kp WHERE b IS NULL", nullptr, Compare::kMultiset);
        return diff;
    };
    RunTradeCases(cases, fill, differ);
}

// Rows of a table that refers to itself that name each other in a ring
// (two or three, by the primary key or by another unique key, over one
// column and over two) under ON DELETE CASCADE: a DELETE of one of them
// reaches the others, whose cascade comes back to the row it began from.
// That row goes once, as SQLite deletes it: the second deletion took the
// index entries of the record the table stood on then, a row outside the
// ring, which the indexes then missed. The rows go as they are: none is
// first updated (its pointer emptied), so the row triggers see each row go
// once and no update, and a NOT NULL pointer takes the cascade. A row
// outside the ring stays, found by each key and pointer. The DELETE counts
// the rows its WHERE picks (SQLite those it reaches before a cascade).
TEST_F(DataChangeDifferential, RowsThatNameEachOtherInARingGoOnceUnderACascade) {
    struct Case {
        char const* create;
        std::vector<char const*> rows;
        char const* change;
        char const* ourCount = nullptr;  // SQLite's query for our count; null: SQLite's
    } const cases[] = {
        {"CREATE TABLE rg (id INTEGER PRIMARY KEY, k INTEGER UNIQUE, boss INTEGER REFERENCES rg (id) ON DELETE CASCADE)",
         {"(1, 101, NULL)", "(5, 105, 9)", "(9, 109, 5)"},
         "DELETE FROM rg WHERE id = 9"},
        {"CREATE TABLE rg (id INTEGER PRIMARY KEY, k INTEGER UNIQUE, boss INTEGER REFERENCES rg (k) ON DELETE CASCADE)",
         {"(1, 101, NULL)", "(5, 105, 109)", "(9, 109, 105)"},
         "DELETE FROM rg WHERE id = 5"},
        {"CREATE TABLE rg (id INTEGER PRIMARY KEY, k INTEGER UNIQUE, boss INTEGER REFERENCES rg (id) ON DELETE CASCADE)",
         {"(1, 101, 2)", "(2, 102, 3)", "(3, 103, 1)", "(4, 104, NULL)", "(6, 106, 4)"},
         "DELETE FROM rg WHERE id = 2"},
        {"CREATE TABLE rg (id INTEGER PRIMARY KEY, k INTEGER UNIQUE, boss INTEGER REFERENCES rg (id) ON DELETE CASCADE)",
         {"(1, 101, 2)", "(2, 102, 3)", "(3, 103, 1)", "(4, 104, 4)", "(6, 106, NULL)"},
         "DELETE FROM rg WHERE id IN (1, 4)"},
        {"CREATE TABLE rg (id INTEGER PRIMARY KEY, k INTEGER UNIQUE, boss INTEGER REFERENCES rg (id) ON DELETE CASCADE)",
         {"(1, 101, 2)", "(2, 102, 1)", "(3, 103, NULL)"},
         "DELETE FROM rg WHERE id <= 2", "SELECT 2"},
        {"CREATE TABLE rg (id INTEGER PRIMARY KEY, k INTEGER UNIQUE, boss INTEGER NOT NULL REFERENCES rg (id) ON DELETE "
         "CASCADE)",
         {"(1, 101, 1)", "(5, 105, 9)", "(9, 109, 5)", "(3, 103, 5)"},
         "DELETE FROM rg WHERE id = 5"},
        {"CREATE TABLE rg (a INTEGER, b INTEGER, k INTEGER UNIQUE, pa INTEGER, pb INTEGER, CONSTRAINT rg_ab UNIQUE (a, b), "
         "CONSTRAINT rg_p FOREIGN KEY (pa, pb) REFERENCES rg (a, b) ON DELETE CASCADE)",
         {"(1, 1, 101, NULL, NULL)", "(5, 5, 105, 9, 9)", "(9, 9, 109, 5, 5)"},
         "DELETE FROM rg WHERE a = 9"},
    };
    for (int round = 0; round < 4; ++round) {
        bool const inside = round % 2 != 0, trigger = round >= 2;
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.create) + ": " + c.change + (inside ? ", in a transaction" : "") +
                         (trigger ? ", with a trigger" : ""));
            ExecBoth({"DROP TABLE IF EXISTS rg", "DROP TABLE IF EXISTS gone", c.create,
                      "CREATE TABLE gone (tag VARCHAR(2), k INTEGER)"});
            std::string rows;
            for (char const* r : c.rows) rows += (rows.empty() ? "" : ", ") + std::string(r);
            std::string const fill = "INSERT INTO rg VALUES " + rows;
            ExecBoth({fill.c_str()});
            if (trigger)
                ExecBoth({"CREATE TRIGGER rgd AFTER DELETE ON rg FOR EACH ROW BEGIN INSERT INTO gone VALUES ('d', OLD.k); END",
                          "CREATE TRIGGER rgu AFTER UPDATE ON rg FOR EACH ROW BEGIN INSERT INTO gone VALUES ('u', OLD.k); END"});
            if (HasFatalFailure()) return;
            if (inside) ExecBoth({"BEGIN TRANSACTION"});
            EXPECT_EQ(DiffersAsChange(c.change, nullptr, c.ourCount), "");
            EXPECT_FALSE(lastChangeRefused);
            if (inside) ExecBoth({"COMMIT"});
            // Each key and pointer looked up through its index.
            bool const pair = std::string(c.create).find(" pa ") != std::string::npos;
            auto lookups = [&] { return DiffLookupsOfK("rg", {pair ? "a" : "id", "k", pair ? "pa" : "boss"}); };
            ExpectLeftAsSqlite(lookups);
        }
    }
}

// ON DELETE SET NULL in a table that refers to itself empties the pointers
// of the rows that name the row that goes, not that row's own (one that
// names itself): it goes as it is, its UPDATE triggers not fired, as
// SQLite's rule runs once the row is gone. By the primary key and by
// another unique key, a DELETE of one row and of several, in a
// transaction and not; each key and pointer looked up, and a reopen.
TEST_F(DataChangeDifferential, ARowThatNamesItselfGoesAsItIsUnderSetNull) {
    struct Case {
        char const* key;
        char const* rows;
        char const* change;
    } const cases[] = {
        {"id", "(1, 101, NULL), (3, 103, 3), (6, 106, 3), (9, 109, 3)", "DELETE FROM sn WHERE id = 3"},
        {"k", "(1, 101, NULL), (3, 103, 103), (6, 106, 103), (9, 109, 103)", "DELETE FROM sn WHERE id = 3"},
        {"k", "(1, 101, 101), (3, 103, 103), (6, 106, 103), (9, 109, 101)", "DELETE FROM sn WHERE id IN (1, 3)"},
        {"id", "(1, 101, 1), (3, 103, 1), (6, 106, 6)", "DELETE FROM sn WHERE id <> 3"},
    };
    for (bool const inside : {false, true})
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.key) + ": " + c.rows + ": " + c.change + (inside ? ", in a transaction" : ""));
            std::string const create = "CREATE TABLE sn (id INTEGER PRIMARY KEY, k INTEGER UNIQUE, boss INTEGER REFERENCES sn (" +
                                       std::string(c.key) + ") ON DELETE SET NULL)";
            std::string const fill = "INSERT INTO sn VALUES " + std::string(c.rows);
            ExecBoth({"DROP TABLE IF EXISTS sn", "DROP TABLE IF EXISTS snlog", create.c_str(),
                      "CREATE TABLE snlog (tag VARCHAR(2), k INTEGER, boss INTEGER)", fill.c_str(),
                      "CREATE TRIGGER snu AFTER UPDATE ON sn FOR EACH ROW BEGIN INSERT INTO snlog VALUES ('u', OLD.k, "
                      "NEW.boss); END",
                      "CREATE TRIGGER snd AFTER DELETE ON sn FOR EACH ROW BEGIN INSERT INTO snlog VALUES ('d', OLD.k, "
                      "OLD.boss); END"});
            if (HasFatalFailure()) return;
            if (inside) ExecBoth({"BEGIN TRANSACTION"});
            EXPECT_EQ(DiffersAsChange(c.change), "");
            EXPECT_FALSE(lastChangeRefused);
            if (inside) ExecBoth({"COMMIT"});
            auto lookups = [&] { return DiffLookupsOfK("sn", {"id", "k", "boss"}); };
            ExpectLeftAsSqlite(lookups);
        }
}

// A table whose foreign key refers to itself, over one column and over
// two, after a cascade through it: a row that refers to its own key has
// that key changed (to a value, to NULL parts), the rule rewriting the row
// itself, while the statement writes no referring column. The cascade
// before it left another row's old pointer where the change is judged,
// which named no key any more and refused the change.
TEST_F(DataChangeDifferential, ARowReferringToItsOwnKeyAfterACascade) {
    for (char const* text :
         {"CREATE TABLE so (id INTEGER UNIQUE, p INTEGER, "
          "FOREIGN KEY (p) REFERENCES so (id) ON UPDATE CASCADE ON DELETE SET NULL)",
          "CREATE TABLE sn (id INTEGER UNIQUE, p INTEGER, "
          "FOREIGN KEY (p) REFERENCES sn (id) ON UPDATE SET NULL ON DELETE CASCADE)",
          "CREATE TABLE st (id INTEGER, a INTEGER, b INTEGER, pa INTEGER, pb INTEGER, CONSTRAINT st_ab UNIQUE (a, b), "
          "FOREIGN KEY (pa, pb) REFERENCES st (a, b) ON UPDATE CASCADE ON DELETE CASCADE)"}) {
        ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text;
    }
    auto fill = [&] {
        for (char const* text :
             {"DELETE FROM so", "DELETE FROM sn", "DELETE FROM st",
              "INSERT INTO so (id, p) VALUES (1, NULL), (4, 4), (6, 4), (5, 1)",
              "INSERT INTO sn (id, p) VALUES (1, NULL), (4, 4), (6, 4), (5, 1)",
              "INSERT INTO st VALUES (1, 1, 10, NULL, NULL), (4, 4, 40, 4, 40), (6, 6, 60, 4, 40), (5, 5, 50, 1, 10)",
              // The cascades the cases follow.
              "UPDATE so SET id = 11 WHERE id = 1", "UPDATE sn SET id = 11 WHERE id = 1",
              "UPDATE st SET a = 11 WHERE id = 1"}) {
            ASSERT_EQ(ExecOurs(text), 0u) << text;
            ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text;
        }
    };
    auto same = [](char const* text, bool taken) { return TradeCase{text, "", "", taken}; };
    std::vector<TradeCase> const cases = {
        same("UPDATE so SET id = 8 WHERE id = 4", true),
        same("UPDATE so SET id = NULL WHERE id = 4", true),
        same("UPDATE so SET id = 8, p = 8 WHERE id = 4", true),
        same("UPDATE so SET p = 11 WHERE id = 4", true),
        same("UPDATE so SET p = 99 WHERE id = 4", false),
        same("UPDATE so SET id = id + 100", true),
        same("UPDATE sn SET id = 8 WHERE id = 4", true),
        same("UPDATE sn SET id = NULL WHERE id = 4", true),
        same("UPDATE st SET a = 8 WHERE id = 4", true),
        same("UPDATE st SET a = NULL WHERE id = 4", true),
        same("UPDATE st SET a = NULL, b = NULL WHERE id = 4", true),
        same("UPDATE st SET pa = 99 WHERE id = 4", false),
        same("UPDATE st SET a = a + 100", true),
        same("DELETE FROM so WHERE id = 4", true),
        same("DELETE FROM sn WHERE id = 4", true),
        same("DELETE FROM st WHERE id = 4", true),
    };
    auto differ = [&] {
        std::string diff;
        for (char const* t : {"so", "sn"}) {
            diff += DiffersAsText(std::string("SELECT * FROM ") + t, nullptr, Compare::kMultiset);
            diff += DiffersAsText(std::string("SELECT x.id, y.id FROM ") + t + " x JOIN " + t + " y ON x.p = y.id",
                                  nullptr, Compare::kMultiset);
            diff += DiffersAsText(std::string("SELECT id FROM ") + t + " WHERE p IS NULL", nullptr, Compare::kMultiset);
        }
        diff += DiffersAsText("SELECT * FROM st", nullptr, Compare::kMultiset);
        diff += DiffersAsText("SELECT x.id, y.id FROM st x JOIN st y ON x.pa = y.a AND x.pb = y.b", nullptr,
                              Compare::kMultiset);
        return diff;
    };
    RunTradeCases(cases, fill, differ);
}

// Integer literals at and past each 64-bit bound: -2^63 is exact, a
// number past 2^63 - 1 is a real as in SQLite, which an unsigned 64-bit
// column takes up to its top, never held at the signed bound.
TEST_F(DataChangeDifferential, IntegerLiteralsAtTheBoundsOf64Bits) {
    TableSpec n;
    n.name = "n";
    n.columns = {{"id", kTypeLong, 0, false, "INTEGER"},
                 {"ll", kTypeLLong, 0, false, "INTEGER"},
                 {"ull", kTypeULLong, 0, false, "INTEGER"},
                 {"d", kTypeDouble, 0, false, "REAL"}};
    Load(n);
    ChangeCase const changes[] = {
        {"INSERT INTO n (id, ll) VALUES (1, -9223372036854775808)", nullptr},
        {"INSERT INTO n (id, ll) VALUES (2, 9223372036854775807)", nullptr},
        {"INSERT INTO n (id, ll) VALUES (3, -9223372036854775807)", nullptr},
        {"INSERT INTO n (id, ll) VALUES (4, - 9223372036854775808)", nullptr},
        {"INSERT INTO n (id, ull) VALUES (5, 18446744073709551615)", nullptr},
        {"INSERT INTO n (id, ull) VALUES (6, 9223372036854775808)", nullptr},
        {"INSERT INTO n (id, ull) VALUES (7, 9223372036854775807)", nullptr},
        {"INSERT INTO n (id, ull) VALUES (8, 18446744073709551614)", nullptr},
        {"INSERT INTO n (id, d) VALUES (9, 18446744073709551616)", nullptr},
        {"INSERT INTO n (id, d) VALUES (10, -9223372036854775809)", nullptr},
        {"INSERT INTO n (id, d) VALUES (11, 99999999999999999999)", nullptr},
        {"INSERT INTO n (id, d) VALUES (12, -18446744073709551616)", nullptr},
        {"UPDATE n SET ll = -9223372036854775808 WHERE id = 3", nullptr},
    };
    for (ChangeCase const& c : changes) {
        SCOPED_TRACE(c.ours);
        EXPECT_EQ(DiffersAsChange(c.ours, c.sqlite), "");
        EXPECT_EQ(TablesDiffer(), "");
    }
    Reopen();
    EXPECT_EQ(TablesDiffer(), "");
    // The cells compare reals; the texts show what the unsigned column kept.
    Rows const kept = RunOursText("SELECT id, CAST(ull AS VARCHAR(24)), CAST(ll AS VARCHAR(24)) FROM n WHERE id IN (1, 5, 6) ORDER BY id");
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0][2].text, "-9223372036854775808");
    EXPECT_EQ(kept[1][1].text, "18446744073709551615");
    EXPECT_EQ(kept[2][1].text, "9223372036854775808");

    ExpectTextsAnswerAsSqlite({
        {"SELECT 9223372036854775807, -9223372036854775807, -9223372036854775808", nullptr},
        {"SELECT 9223372036854775808, -9223372036854775809", nullptr},
        {"SELECT 18446744073709551615, -18446744073709551615", nullptr},
        {"SELECT 18446744073709551616, -18446744073709551616, 99999999999999999999", nullptr},
        {"SELECT -9223372036854775808 + 1, 18446744073709551615 * 1.0, 9223372036854775808 + 1", nullptr},
        {"SELECT 9223372036854775808 - 1, -(9223372036854775808), 18446744073709551615 / 2", nullptr},
        {"SELECT CASE WHEN -9223372036854775808 < -9223372036854775807 THEN 1 ELSE 0 END", nullptr},
        {"SELECT CASE WHEN 18446744073709551615 > 1 THEN 1 ELSE 0 END", nullptr},
        {"SELECT CASE WHEN 18446744073709551615 = 18446744073709551615.0 THEN 1 ELSE 0 END", nullptr},
        // The literal is the real 2^64, which SQLite's column holds for both
        // rows; ours holds 2^64 - 1 and 2^64 - 2 exactly, below that real.
        {"SELECT id FROM n WHERE ull = 18446744073709551615", "SELECT id FROM n WHERE 0"},
        {"SELECT id FROM n WHERE ull < 18446744073709551615 AND ull > 9223372036854775808",
         "SELECT id FROM n WHERE ull >= 18446744073709551615"},
        {"SELECT id FROM n WHERE ull > 9223372036854775807", nullptr},
        {"SELECT id FROM n WHERE d < -9223372036854775808", nullptr},
        {"SELECT id FROM n WHERE ll = -9223372036854775808", nullptr},
        {"SELECT id FROM n WHERE ll < -9223372036854775807", nullptr},
    });
}

// k(id primary key, hits NOT NULL, name): the upsert's clash is on the one key
// both engines are told of (SQLite's ON CONFLICT (id)).
TableSpec Counters() {
    TableSpec k;
    k.name = "k";
    k.columns = {{"id", kTypeLong, 0, false, "INTEGER"},
                 {"hits", kTypeLong, 0, false, "INTEGER"},
                 {"name", kTypeVarChar, 20, false, "TEXT"}};
    k.columns[0].primary = true;
    k.columns[1].notNull = true;
    for (int i = 1; i <= 5; ++i) k.rows.push_back({Cell::Int(i), Cell::Int(i * 10), Cell::Text("n" + std::to_string(i))});
    return k;
}

// One prepared INSERT with binds, run again after the table changed shape
// (a column before the listed ones dropped, one added with a default, a
// column of the list retyped by a drop and add under its name): each run
// puts each bound value in the column the list names, and the rest take
// their defaults, as SQLite's statement prepared anew does; after a reopen
// the rows are read back from the files.
TEST_F(DataChangeDifferential, APreparedInsertWritesTheColumnsItNamesAsTheTableChangesShape) {
    for (char const* text : {"CREATE TABLE pi (z INTEGER, a INTEGER, b VARCHAR(8), c DOUBLE)"}) {
        ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text;
    }
    char const* const insert = "INSERT INTO pi (c, a, b) VALUES (?, ?, ?)";
    smart_ptr<I_SqlStatement> st = db->CreateStatement(String(insert));
    std::vector<std::string> const shapes[] = {
        {},
        {"ALTER TABLE pi DROP COLUMN z"},
        {"ALTER TABLE pi ADD COLUMN d INTEGER DEFAULT 7"},
        {"ALTER TABLE pi DROP COLUMN a", "ALTER TABLE pi ADD COLUMN a INTEGER"},
    };
    long long run = 0;
    for (std::vector<std::string> const& shape : shapes) {
        for (std::string const& change : shape) {
            ASSERT_EQ(ExecOurs(change), 0u) << change;
            ASSERT_EQ(ExecSqlite(change), SQLITE_OK) << change;
        }
        for (int k = 0; k < 3; ++k) {
            ++run;
            SCOPED_TRACE("run " + std::to_string(run));
            // An empty text and a NULL among them.
            std::string const b = run % 3 == 0 ? "" : "t" + std::to_string(run);
            Cell const a = run % 4 == 0 ? Cell::Null() : Cell::Int(run * 1000);
            st->Bind_double(0, run / 4.0);
            if (a.kind == Cell::kNull)
                st->Bind_null(1);
            else
                st->Bind_int64(1, a.i);
            st->Bind_string(2, String::fromUtf8(b));
            EXPECT_EQ(st->SqlExecute(), 1u);
            RunSqlite(insert, {Cell::Real(run / 4.0), a, Cell::Text(b)});
            EXPECT_EQ(DiffEveryTable(), "");
        }
    }
    db->RemoveStatement(*st);
    Reopen();
    EXPECT_EQ(DiffEveryTable(), "") << "after reopening";
}

TEST_F(DataChangeDifferential, UpsertsAnswerAsSqliteOnConflict) {
    Load(Counters());
    TableSpec src;
    src.name = "src";
    src.columns = {{"sid", kTypeLong, 0, false, "INTEGER"}, {"n", kTypeLong, 0, false, "INTEGER"}};
    for (int i = 1; i <= 8; ++i) src.rows.push_back({Cell::Int(i), Cell::Int(100 + i)});
    Load(src);
    ChangeCase const cases[] = {
        {"INSERT INTO k (id, hits, name) VALUES (9, 1, 'new') ON DUPLICATE KEY UPDATE hits = hits + 1",
         "INSERT INTO k (id, hits, name) VALUES (9, 1, 'new') ON CONFLICT (id) DO UPDATE SET hits = hits + 1"},
        {"INSERT INTO k (id, hits, name) VALUES (2, 1, 'two') ON DUPLICATE KEY UPDATE hits = hits + 1",
         "INSERT INTO k (id, hits, name) VALUES (2, 1, 'two') ON CONFLICT (id) DO UPDATE SET hits = hits + 1"},
        {"INSERT INTO k (id, hits, name) VALUES (3, 7, 'three') ON DUPLICATE KEY UPDATE name = VALUES(name), hits = VALUES(hits)",
         "INSERT INTO k (id, hits, name) VALUES (3, 7, 'three') ON CONFLICT (id) DO UPDATE SET name = excluded.name, hits = excluded.hits"},
        // two rows of one new key: the first adds, the second updates it
        {"INSERT INTO k (id, hits, name) VALUES (20, 1, 'a'), (20, 1, 'b'), (4, 0, 'c') ON DUPLICATE KEY UPDATE hits = hits + 5, name = VALUES(name)",
         "INSERT INTO k (id, hits, name) VALUES (20, 1, 'a'), (20, 1, 'b'), (4, 0, 'c') ON CONFLICT (id) DO UPDATE SET hits = hits + 5, name = excluded.name"},
        {"INSERT INTO k (id, hits) SELECT sid, n FROM src WHERE sid > 2 ON DUPLICATE KEY UPDATE hits = hits * 2",
         "INSERT INTO k (id, hits) SELECT sid, n FROM src WHERE sid > 2 ON CONFLICT (id) DO UPDATE SET hits = hits * 2"},
        // refused at its second row: the first row's update is undone too
        {"INSERT INTO k (id, hits) VALUES (1, 1), (30, NULL) ON DUPLICATE KEY UPDATE hits = hits + 1",
         "INSERT INTO k (id, hits) VALUES (1, 1), (30, NULL) ON CONFLICT (id) DO UPDATE SET hits = hits + 1"},
        {"INSERT INTO k (id, hits) VALUES (5, 1) ON DUPLICATE KEY UPDATE hits = NULL",
         "INSERT INTO k (id, hits) VALUES (5, 1) ON CONFLICT (id) DO UPDATE SET hits = NULL"},
        // The assignments name the clashing record's fields, never the query's.
        {"INSERT INTO k (id, hits) SELECT sid, n FROM src WHERE sid < 3 ON DUPLICATE KEY UPDATE hits = n",
         "INSERT INTO k (id, hits) SELECT sid, n FROM src WHERE sid < 3 ON CONFLICT (id) DO UPDATE SET hits = n"},
        {"INSERT INTO k (id, hits) SELECT id, hits FROM k WHERE id = 2 ON DUPLICATE KEY UPDATE hits = hits + 1",
         "INSERT INTO k (id, hits) SELECT id, hits FROM k WHERE id = 2 ON CONFLICT (id) DO UPDATE SET hits = hits + 1"},
        // A query over the target is read whole before the first clash
        // changes a record it reads.
        {"INSERT INTO k (id, hits) SELECT id + 1, hits + 1 FROM k WHERE id < 4 ORDER BY id "
         "ON DUPLICATE KEY UPDATE hits = VALUES(hits)",
         "INSERT INTO k (id, hits) SELECT id + 1, hits + 1 FROM k WHERE id < 4 ORDER BY id "
         "ON CONFLICT (id) DO UPDATE SET hits = excluded.hits"},
    };
    for (ChangeCase const& c : cases) {
        SCOPED_TRACE(c.ours);
        EXPECT_EQ(DiffersAsChange(c.ours, c.sqlite), "");
        EXPECT_EQ(TablesDiffer(), "");
    }
    Reopen();
    EXPECT_EQ(TablesDiffer(), "");
}

// MERGE beside its equivalent statements in SQLite (run as one: all of them
// or none, their counts added): the matched update and delete, the
// not-matched-by-source action, then the insert of the source rows no
// target row met.
// A CAST to each type in MERGE's SET, in MERGE's inserted row (beside
// SQLite's INSERT ... SELECT of the source rows no target row matches) and
// in INSERT ... VALUES, as SQLite stores it; the column's type converts a
// value written as it stands.
TEST_F(DataChangeDifferential, CastsInMergeAndInsertStoreAsSqlite) {
    for (char const* text : {"CREATE TABLE ct (id INTEGER, i BIGINT, u BIGINT UNSIGNED, d DOUBLE, s VARCHAR(20))",
                             "CREATE TABLE cs (sid INTEGER)", "INSERT INTO cs (sid) VALUES (1), (94)",
                             "INSERT INTO ct (id) VALUES (1)"}) {
        ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text;
    }
    struct Cast {
        char const* column;
        char const* value;
    } const casts[] = {
        {"i", "CAST(7 AS SMALLINT)"},          {"i", "CAST(-7 AS INTEGER)"},         {"i", "CAST(4.9 AS BIGINT)"},
        {"i", "CAST('12abc' AS INTEGER)"},     {"u", "CAST(94 AS BIGINT UNSIGNED)"}, {"u", "CAST(5 AS INTEGER UNSIGNED)"},
        {"u", "CAST('8' AS BIGINT UNSIGNED)"}, {"d", "CAST(3 AS DOUBLE)"},           {"d", "CAST('2.5' AS REAL)"},
        {"s", "CAST(42 AS VARCHAR(10))"},      {"s", "CAST(2.5 AS VARCHAR(10))"},    {"s", "CAST('abc' AS CHAR(3))"},
        {"s", "CAST(NULL AS VARCHAR(5))"},     {"i", "CAST(NULL AS INTEGER)"},
    };
    int id = 10;
    for (Cast const& c : casts) {
        SCOPED_TRACE(c.value);
        std::string const column(c.column);
        std::string const n = std::to_string(++id);
        EXPECT_EQ(DiffersAsChange("INSERT INTO ct (id, " + column + ") VALUES (" + n + ", " + c.value + ")"), "");
        EXPECT_EQ(DiffersAsChange("MERGE INTO ct USING cs ON ct.id = cs.sid WHEN MATCHED THEN UPDATE SET " + column +
                                      " = " + c.value,
                                  ("UPDATE ct SET " + column + " = " + c.value + " WHERE id IN (SELECT sid FROM cs)").c_str()),
                  "");
        std::string const key = "cs.sid * 1000 + " + n;
        EXPECT_EQ(DiffersAsChange("MERGE INTO ct USING cs ON ct.id = " + key + " WHEN NOT MATCHED THEN INSERT (id, " +
                                      column + ") VALUES (" + key + ", " + c.value + ")",
                                  ("INSERT INTO ct (id, " + column + ") SELECT " + key + ", " + c.value +
                                   " FROM cs WHERE NOT EXISTS (SELECT 1 FROM ct WHERE ct.id = " + key + ")")
                                      .c_str()),
                  "");
        EXPECT_EQ(DiffEveryTable(), "");
    }
    // The value as it stands, converted by the column.
    EXPECT_EQ(DiffersAsChange("MERGE INTO ct USING cs ON ct.id = cs.sid WHEN NOT MATCHED THEN INSERT (id, u, s) "
                              "VALUES (94, 94, 'x')",
                              "INSERT INTO ct (id, u, s) VALUES (94, 94, 'x')"),
              "");
    Reopen();
    EXPECT_EQ(DiffEveryTable(), "") << "after reopening";
}

// MERGE's inserted row takes the expressions of a row of INSERT ... VALUES
// over the source's columns, beside SQLite's INSERT ... SELECT of the source
// rows no target row matches (SQLite has no MERGE). A value the column
// cannot hold (past an integer column's range, a text past its length) is
// refused as our INSERT refuses it, where SQLite stores it (or a real for
// an integer past 64 bits): there the rule of docs/sql.md's "Types and
// values" decides (nothing cut or wrapped silently), the statement changes
// nothing, its matched updates neither, and our INSERT ... SELECT of the
// same rows gives the same code.
TEST_F(DataChangeDifferential, MergesInsertedRowTakesExpressionsOverTheSource) {
    for (char const* text :
         {"CREATE TABLE mt (id INTEGER, i BIGINT, u BIGINT UNSIGNED, d DOUBLE, s VARCHAR(20), sm SMALLINT, v VARCHAR(5), "
          "ti TINYINT)",
          "CREATE TABLE ms (sid INTEGER, a INTEGER, b INTEGER, y DOUBLE, x VARCHAR(20), t VARCHAR(20))",
          "CREATE TABLE mo (k INTEGER, n INTEGER)", "INSERT INTO mt (id, i) VALUES (1, 10), (2, 20)",
          // Unmatched in this order: 10, 11 (NULLs), 12.
          "INSERT INTO ms (sid, a, b, y, x, t) VALUES (1, 5, 1, 0.5, '7', 'one'), (10, 0, 2, 2.5, '12', 'abc'), "
          "(11, NULL, 3, NULL, '-3', NULL), (12, 7, NULL, -1.25, NULL, 'xy z')",
          "INSERT INTO mo (k, n) VALUES (10, 100), (12, 120), (3, 30)"}) {
        ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text;
    }
    struct Case {
        char const* column;
        char const* value;       // over the source row s
        std::uint32_t code = 0;  // ours refuses it so (SQLite stores it)
    } const cases[] = {
        // a CAST to each type
        {"i", "CAST(s.x AS INTEGER)"},
        {"i", "CAST(s.y AS BIGINT)"},
        {"u", "CAST(s.b AS INTEGER UNSIGNED)"},
        {"u", "CAST(s.x AS BIGINT UNSIGNED)", 0x22003},  // '-3' at the second row
        {"d", "CAST(s.a AS DOUBLE)"},
        {"d", "CAST(s.x AS REAL)"},
        {"s", "CAST(s.a AS VARCHAR(10))"},
        {"s", "CAST(s.y AS VARCHAR(10))"},
        {"sm", "CAST(s.a AS SMALLINT)"},
        {"ti", "CAST(s.b AS TINYINT)"},
        // arithmetic, functions and CASE over the source, NULLs among them
        {"i", "s.a + 1"},
        {"i", "s.a * s.b - 2"},
        {"i", "-s.a"},
        {"i", "ABS(s.a - 10)"},
        {"i", "COALESCE(s.a, s.b, 0) + 100"},
        {"d", "COALESCE(s.y, 0)"},
        {"d", "s.y * 2 + s.a"},
        {"i", "CASE WHEN s.a IS NULL THEN -1 WHEN s.a > 4 THEN s.a * 10 ELSE s.b END"},
        {"s", "UPPER(s.t)"},
        {"s", "s.t || '-' || s.x"},
        {"s", "LOWER(COALESCE(s.t, 'NONE'))"},
        {"s", "SUBSTR(s.t, 2)"},
        {"i", "sid * 2"},  // unqualified: the source's column
        // scalar subqueries, correlated with the source row or not
        {"i", "(SELECT MAX(n) FROM mo)"},
        {"i", "(SELECT n FROM mo WHERE mo.k = s.sid)"},
        {"i", "(SELECT COUNT(*) FROM ms AS o WHERE o.a < s.a)"},
        {"i", "s.b + (SELECT MIN(k) FROM mo)"},
        // over the target: no row sees the rows inserted before it
        {"i", "(SELECT COUNT(*) FROM mt)"},
        {"i", "(SELECT MAX(id) FROM mt) + s.sid"},
        {"i", "(SELECT COUNT(*) FROM mt WHERE mt.id < s.sid)"},
        {"i", "(SELECT MAX(id) FROM mt WHERE mt.id <> s.sid)"},
        {"i", "s.sid + (SELECT COUNT(*) FROM mt WHERE mt.id > s.a)"},
        // truth values, as INSERT stores them
        {"i", "TRUE"},
        {"s", "FALSE"},
        {"i", "s.a > 1"},
        {"s", "s.a > 1"},
        // a text at and past the column's length (5), past it at the third row
        {"v", "s.t"},
        {"v", "s.t || 'xy'", 0x22001},
        // integer columns at and past their ranges, past them at a later row
        {"sm", "s.a + 32760"},
        {"sm", "s.a + 32761", 0x22003},
        {"sm", "-32768 + s.b - 2"},
        {"ti", "s.b * 100 - 45"},
        {"ti", "s.b * 100 - 44", 0x22003},
        {"u", "s.b - 3", 0x22003},
        {"i", "s.a + 9223372036854775800"},
        {"i", "s.a + 9223372036854775801", 0x22003},
    };
    auto mergeOf = [](Case const& c, char const* matched) {
        return "MERGE INTO mt USING ms AS s ON mt.id = s.sid " + std::string(matched) +
               "WHEN NOT MATCHED THEN INSERT (id, " + c.column + ") VALUES (s.sid, " + c.value + ")";
    };
    auto insertOf = [](Case const& c) {
        return "INSERT INTO mt (id, " + std::string(c.column) + ") SELECT s.sid, " + c.value +
               " FROM ms AS s WHERE NOT EXISTS (SELECT 1 FROM mt WHERE mt.id = s.sid)";
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.value);
        std::string const insert = insertOf(c);
        if (c.code == 0) {
            EXPECT_EQ(DiffersAsChange(mergeOf(c, ""), insert.c_str()), "");
        } else {
            EXPECT_EQ(DiffersAsChange(mergeOf(c, ""), "SELECT RAISE(ABORT, 'refused')"), "");
            EXPECT_EQ(lastChangeCode, c.code);
            // With a matched update run before the inserts: undone too.
            EXPECT_EQ(DiffersAsChange(mergeOf(c, "WHEN MATCHED THEN UPDATE SET i = i + 1 "), "SELECT RAISE(ABORT, 'refused')"),
                      "");
            EXPECT_EQ(lastChangeCode, c.code);
            EXPECT_EQ(ExecOurs(insert), c.code) << "our INSERT ... SELECT";
        }
        EXPECT_EQ(DiffEveryTable(), "");
        EXPECT_EQ(DiffersAsChange("DELETE FROM mt WHERE id >= 10"), "");
    }
    // After a matched update the inserted row reads the target as the
    // update left it, as SQLite's INSERT after its UPDATE does.
    EXPECT_EQ(DiffersAsChange("MERGE INTO mt USING ms AS s ON mt.id = s.sid WHEN MATCHED THEN UPDATE SET i = i + 5 "
                              "WHEN NOT MATCHED THEN INSERT (id, i, sm) VALUES (s.sid, (SELECT SUM(i) FROM mt), "
                              "(SELECT COUNT(*) FROM mt WHERE mt.id <= s.sid))",
                              "UPDATE mt SET i = i + 5 WHERE id IN (SELECT sid FROM ms); INSERT INTO mt (id, i, sm) "
                              "SELECT s.sid, (SELECT SUM(i) FROM mt), (SELECT COUNT(*) FROM mt WHERE mt.id <= s.sid) "
                              "FROM ms AS s WHERE NOT EXISTS (SELECT 1 FROM mt WHERE mt.id = s.sid)"),
              "");
    EXPECT_EQ(DiffEveryTable(), "");
    // Prepared once, run with other bound values and other rows in the
    // tables their subqueries read: each run reads them anew, in the
    // inserted row and in the SET of both UPDATE actions.
    ASSERT_EQ(DiffersAsChange("DELETE FROM mt WHERE id >= 10"), "");
    struct Bound {
        char const* ours;
        std::vector<char const*> sqlite;  // one statement each, bound ?1 and ?2
    } const bound[] = {
        {"MERGE INTO mt USING ms AS s ON mt.id = s.sid WHEN NOT MATCHED THEN INSERT (id, i, d) "
         "VALUES (s.sid, s.b * ? + (SELECT MAX(n) FROM mo), (SELECT COUNT(*) FROM mt) + ?)",
         {"INSERT INTO mt (id, i, d) SELECT s.sid, s.b * ?1 + (SELECT MAX(n) FROM mo), (SELECT COUNT(*) FROM mt) + ?2 "
          "FROM ms AS s WHERE NOT EXISTS (SELECT 1 FROM mt WHERE mt.id = s.sid)"}},
        {"MERGE INTO mt USING ms AS s ON mt.id = s.sid WHEN MATCHED THEN UPDATE SET i = (SELECT MAX(n) FROM mo) + s.a * ? "
         "WHEN NOT MATCHED BY SOURCE THEN UPDATE SET d = (SELECT MIN(n) FROM mo) + ?",
         {"UPDATE mt SET i = (SELECT MAX(n) FROM mo) + (SELECT a FROM ms WHERE ms.sid = mt.id) * ?1 "
          "WHERE id IN (SELECT sid FROM ms)",
          "UPDATE mt SET d = (SELECT MIN(n) FROM mo) + ?2 WHERE id NOT IN (SELECT sid FROM ms)"}},
    };
    int fresh = 2;
    for (Bound const& b : bound) {
        SCOPED_TRACE(b.ours);
        smart_ptr<I_SqlStatement> st = db->CreateStatement(String(b.ours));
        for (long long run = 1; run <= 3; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            st->Bind_int64(0, run * 10);
            st->Bind_int64(1, -run);
            std::uint32_t const ours = st->SqlExecute();
            std::uint32_t theirs = 0;
            for (char const* text : b.sqlite) {
                RunSqlite(text, {Cell::Int(run * 10), Cell::Int(-run)});
                theirs += static_cast<std::uint32_t>(sqlite3_changes(peer));
            }
            EXPECT_EQ(ours, theirs);
            EXPECT_EQ(DiffEveryTable(), "");
            std::string const changes[] = {"UPDATE mo SET n = n + 1000", "DELETE FROM mt WHERE id >= 10",
                                           "INSERT INTO mt (id) VALUES (" + std::to_string(++fresh) + ")"};
            for (std::string const& change : changes) {
                ASSERT_EQ(ExecOurs(change), 0u);
                ASSERT_EQ(ExecSqlite(change), SQLITE_OK);
            }
        }
        db->RemoveStatement(*st);
    }
    Reopen();
    EXPECT_EQ(DiffEveryTable(), "") << "after reopening";
}

TEST_F(DataChangeDifferential, MergeAnswersAsItsEquivalentStatements) {
    Load(Counters());
    TableSpec src;
    src.name = "src";
    src.columns = {{"sid", kTypeLong, 0, false, "INTEGER"}, {"n", kTypeLong, 0, false, "INTEGER"},
                   {"label", kTypeVarChar, 20, false, "TEXT"}};
    for (int i = 3; i <= 8; ++i) src.rows.push_back({Cell::Int(i), Cell::Int(100 + i), Cell::Text("l" + std::to_string(i))});
    Load(src);
    TableSpec twice = src;
    twice.name = "twice";
    twice.rows = {{Cell::Int(4), Cell::Int(1), Cell::Text("a")}, {Cell::Int(4), Cell::Int(2), Cell::Text("b")}};
    Load(twice);
    char const* const exists = "EXISTS (SELECT 1 FROM src WHERE src.sid = k.id)";
    std::string const matchedUpdate =
        std::string("UPDATE k SET hits = (SELECT n FROM src WHERE src.sid = k.id) WHERE ") + exists;
    std::string const lonelyDelete = std::string("DELETE FROM k WHERE NOT ") + exists;
    std::string const insert =
        "INSERT INTO k (id, hits, name) SELECT sid, n, label FROM src WHERE NOT EXISTS (SELECT 1 FROM k WHERE k.id = src.sid)";
    struct MergeCase {
        std::string ours;
        std::string sqlite;
    } const cases[] = {
        {"MERGE INTO k USING src ON k.id = src.sid WHEN MATCHED THEN UPDATE SET hits = n", matchedUpdate},
        // the whole ON is the match: a source record failing its second
        // part is not matched and its insert meets the key
        {"MERGE INTO k USING src ON k.id = src.sid AND src.n > 104 WHEN NOT MATCHED THEN INSERT (id, hits, name) "
         "VALUES (sid, n, label)",
         "INSERT INTO k (id, hits, name) SELECT sid, n, label FROM src WHERE NOT EXISTS (SELECT 1 FROM k WHERE k.id = "
         "src.sid AND src.n > 104)"},
        {"MERGE k AS t USING src AS s ON t.id = s.sid WHEN MATCHED THEN UPDATE SET hits = n + 1 "
         "WHEN NOT MATCHED BY SOURCE THEN UPDATE SET hits = 0 WHEN NOT MATCHED THEN INSERT (id, hits, name) VALUES (sid, n, label)",
         "UPDATE k SET hits = (SELECT n + 1 FROM src WHERE src.sid = k.id) WHERE " + std::string(exists) +
             "; UPDATE k SET hits = 0 WHERE NOT " + exists + "; " + insert},
        // a target record met by two source records: refused, nothing changes
        {"MERGE INTO k USING twice ON k.id = twice.sid WHEN MATCHED THEN DELETE", "SELECT RAISE(ABORT, 'twice')"},
        // NOT NULL met by an inserted row after the update: nothing changes
        {"MERGE INTO k USING src ON k.id = src.sid + 2 WHEN MATCHED THEN UPDATE SET hits = n "
         "WHEN NOT MATCHED THEN INSERT (id, name) VALUES (sid, label)",
         "UPDATE k SET hits = (SELECT n FROM src WHERE src.sid + 2 = k.id) WHERE EXISTS (SELECT 1 FROM src WHERE "
         "src.sid + 2 = k.id); INSERT INTO k (id, name) SELECT sid, label FROM src WHERE NOT EXISTS (SELECT 1 FROM k "
         "WHERE k.id = src.sid + 2)"},
        {"MERGE INTO k USING src ON k.id = src.sid WHEN NOT MATCHED BY SOURCE THEN DELETE", lonelyDelete},
        {"MERGE INTO k USING src ON k.id = src.sid WHEN MATCHED THEN DELETE", std::string("DELETE FROM k WHERE ") + exists},
        // DEFAULT in the inserted row is the column's default (none here)
        {"MERGE INTO k USING src ON k.id = src.sid WHEN NOT MATCHED THEN INSERT (id, hits, name) VALUES (sid, n, DEFAULT)",
         "INSERT INTO k (id, hits) SELECT sid, n FROM src WHERE NOT EXISTS (SELECT 1 FROM k WHERE k.id = src.sid)"},
        {"INSERT INTO k (id, hits, name) VALUES (1, 1, 'a'), (2, 2, 'b')", "INSERT INTO k (id, hits, name) VALUES (1, 1, 'a'), (2, 2, 'b')"},
        // a target record no source record matches reads the source's fields as NULL
        {"MERGE INTO k USING src ON k.id = src.sid WHEN NOT MATCHED BY SOURCE THEN UPDATE SET name = label",
         std::string("UPDATE k SET name = NULL WHERE NOT ") + exists},
        {"MERGE INTO k USING src ON k.id = src.sid WHEN NOT MATCHED BY SOURCE THEN UPDATE SET hits = COALESCE(n, sid, -1)",
         std::string("UPDATE k SET hits = -1 WHERE NOT ") + exists},
        {"MERGE INTO k USING src ON k.id = src.sid WHEN NOT MATCHED BY SOURCE THEN UPDATE SET hits = n",
         std::string("UPDATE k SET hits = NULL WHERE NOT ") + exists},
        // DEFAULT into NOT NULL: refused, nothing changes
        {"DELETE FROM k WHERE id = 8", "DELETE FROM k WHERE id = 8"},
        {"MERGE INTO k USING src ON k.id = src.sid WHEN NOT MATCHED THEN INSERT (id, hits, name) VALUES (sid, DEFAULT, label)",
         "INSERT INTO k (id, name) SELECT sid, label FROM src WHERE NOT EXISTS (SELECT 1 FROM k WHERE k.id = src.sid)"},
    };
    auto answerAlike = [this](auto const& list) {
        for (MergeCase const& c : list) {
            SCOPED_TRACE(c.ours);
            EXPECT_EQ(DiffersAsChange(c.ours, c.sqlite.c_str()), "");
            EXPECT_EQ(TablesDiffer(), "");
        }
    };
    answerAlike(cases);
    // A second clause of one kind would never run: refused when prepared.
    EXPECT_EQ(TextFails("MERGE INTO k USING src ON k.id = src.sid WHEN MATCHED THEN DELETE WHEN MATCHED THEN DELETE"),
              0xA000u);
    Reopen();
    EXPECT_EQ(TablesDiffer(), "");

    // The other join specifications: ON the link of kin.kfk -> k.id
    // (CASCADE), nothing written (the one link between the two tables),
    // USING (columns) over twin, which shares k's column names.
    ASSERT_EQ(DiffersAsChange("INSERT INTO k (id, hits, name) VALUES (60, 6, 'x'), (61, 6, 'y'), (62, 6, 'z'), (63, 6, 'w')"), "");
    TableSpec kin;
    kin.name = "kin";
    kin.columns = {{"kid", kTypeLong, 0, false, "INTEGER"}, {"kfk", kTypeLong, 0, false, "INTEGER"},
                   {"n", kTypeLong, 0, false, "INTEGER"}, {"label", kTypeVarChar, 20, false, "TEXT"}};
    kin.keys = {{"kfk", "k", "id", 2}};
    kin.rows = {{Cell::Int(71), Cell::Int(60), Cell::Int(201), Cell::Text("a")},
                {Cell::Int(72), Cell::Int(61), Cell::Int(202), Cell::Text("b")},
                {Cell::Int(73), Cell::Null(), Cell::Int(203), Cell::Text("c")},
                {Cell::Int(74), Cell::Int(62), Cell::Int(204), Cell::Text("d")},
                {Cell::Int(75), Cell::Null(), Cell::Int(205), Cell::Text("e")}};
    Load(kin);
    TableSpec twin;
    twin.name = "twin";
    twin.columns = {{"id", kTypeLong, 0, false, "INTEGER"}, {"hits", kTypeLong, 0, false, "INTEGER"},
                    {"label", kTypeVarChar, 20, false, "TEXT"}};
    twin.rows = {{Cell::Int(3), Cell::Int(1000), Cell::Text("p")}, {Cell::Int(60), Cell::Int(1001), Cell::Text("q")},
                 {Cell::Int(90), Cell::Int(1002), Cell::Text("r")}, {Cell::Int(91), Cell::Null(), Cell::Text("s")},
                 {Cell::Null(), Cell::Int(1004), Cell::Text("t")}};
    Load(twin);
    std::string const linked = "EXISTS (SELECT 1 FROM kin WHERE kin.kfk = k.id)";
    std::string const twinned = "EXISTS (SELECT 1 FROM twin WHERE twin.id = k.id)";
    std::string const twinInsert =
        "INSERT INTO k (id, hits, name) SELECT id, hits, label FROM twin WHERE NOT EXISTS (SELECT 1 FROM k WHERE k.id = "
        "twin.id)";
    std::string const unlinkedInsert = "INSERT INTO k (id, hits, name) SELECT kid, n, label FROM kin WHERE NOT EXISTS "
                                       "(SELECT 1 FROM k WHERE k.id = kin.kfk)";
    MergeCase const joined[] = {
        {"MERGE INTO k USING kin ON fk_kin_kfk WHEN MATCHED THEN UPDATE SET hits = kin.n",
         "UPDATE k SET hits = (SELECT n FROM kin WHERE kin.kfk = k.id) WHERE " + linked},
        {"MERGE INTO k USING kin ON fk_kin_kfk WHEN NOT MATCHED BY SOURCE THEN UPDATE SET hits = 0 "
         "WHEN MATCHED THEN UPDATE SET name = kin.label",
         "UPDATE k SET name = (SELECT label FROM kin WHERE kin.kfk = k.id) WHERE " + linked +
             "; UPDATE k SET hits = 0 WHERE NOT " + linked},
        // the insert meets a key after the update: nothing changes
        {"MERGE INTO k USING kin WHEN MATCHED THEN UPDATE SET hits = 1 WHEN NOT MATCHED THEN INSERT (id, hits, name) "
         "VALUES (61, n, label)",
         "UPDATE k SET hits = 1 WHERE " + linked +
             "; INSERT INTO k (id, hits, name) SELECT 61, n, label FROM kin WHERE NOT EXISTS (SELECT 1 FROM k WHERE "
             "k.id = kin.kfk)"},
        {"MERGE k USING kin WHEN NOT MATCHED THEN INSERT (id, hits, name) VALUES (kid, n, label)", unlinkedInsert},
        // a target record two source records link to: refused, nothing changes
        {"INSERT INTO kin (kid, kfk, n, label) VALUES (76, 61, 206, 'f')", "INSERT INTO kin (kid, kfk, n, label) VALUES (76, 61, 206, 'f')"},
        {"MERGE INTO k USING kin ON fk_kin_kfk WHEN MATCHED THEN DELETE", "SELECT RAISE(ABORT, 'twice')"},
        {"DELETE FROM kin WHERE kid = 76", "DELETE FROM kin WHERE kid = 76"},
        // USING (id): NULL meets nothing
        {"MERGE INTO k USING twin USING (id) WHEN MATCHED THEN UPDATE SET hits = twin.hits, name = twin.label",
         "UPDATE k SET hits = (SELECT hits FROM twin WHERE twin.id = k.id), name = (SELECT label FROM twin WHERE "
         "twin.id = k.id) WHERE " + twinned},
        // NULL into NOT NULL from an inserted row: nothing changes
        {"MERGE INTO k USING twin USING (id) WHEN NOT MATCHED THEN INSERT (id, hits, name) VALUES (id, hits, label)",
         twinInsert},
        {"DELETE FROM twin WHERE id = 91 OR id IS NULL", "DELETE FROM twin WHERE id = 91 OR id IS NULL"},
        {"MERGE INTO k USING twin USING (id) WHEN NOT MATCHED THEN INSERT (id, hits, name) VALUES (id, hits, label)",
         twinInsert},
        // the deleted records' kin go with them (CASCADE)
        {"MERGE INTO k USING kin ON fk_kin_kfk WHEN MATCHED THEN DELETE", "DELETE FROM k WHERE " + linked},
        {"MERGE INTO k USING twin USING (id, hits) WHEN NOT MATCHED BY SOURCE THEN DELETE",
         "DELETE FROM k WHERE NOT EXISTS (SELECT 1 FROM twin WHERE twin.id = k.id AND twin.hits = k.hits)"},
    };
    answerAlike(joined);
    // Refused when prepared, nothing changed: no link between the tables, a
    // column one side lacks, a way along a link of two tables, a link of
    // neither table, no such link, a target's field in an inserted row.
    struct RefusalCase {
        char const* text;
        std::uint32_t code;
    } const refused[] = {
        {"MERGE INTO k USING src WHEN MATCHED THEN DELETE", 0x81514},
        {"MERGE INTO k USING twin USING (label) WHEN MATCHED THEN DELETE", 0x8050B},
        {"MERGE INTO k USING kin ON fk_kin_kfk TO ChildDirection WHEN MATCHED THEN DELETE", 0x55000},
        {"MERGE INTO twin USING kin ON fk_kin_kfk WHEN MATCHED THEN DELETE", 0x81505},
        {"MERGE INTO k USING kin ON nolink WHEN MATCHED THEN DELETE", 0x81502},
        // an inserted row has no target record to read
        {"MERGE INTO k USING kin WHEN NOT MATCHED THEN INSERT (id, hits, name) VALUES (kid, hits, label)", 0x51500},
    };
    std::string const before = TablesDiffer();
    for (RefusalCase const& c : refused) EXPECT_EQ(TextFails(c.text), c.code) << c.text;
    EXPECT_EQ(TablesDiffer(), before);

    // A view as the source, read as a derived table is: a prepared MERGE
    // reads its rows afresh at each run.
    ASSERT_EQ(ExecOurs("CREATE VIEW recent AS SELECT sid, n, label FROM src WHERE n > 104"), 0u);
    ASSERT_EQ(ExecSqlite("CREATE VIEW recent AS SELECT sid, n, label FROM src WHERE n > 104"), SQLITE_OK);
    char const* const fromView =
        "MERGE INTO k USING recent ON k.id = recent.sid WHEN MATCHED THEN UPDATE SET hits = recent.n "
        "WHEN NOT MATCHED THEN INSERT (id, hits, name) VALUES (sid, n, label)";
    std::string const viewEquivalent[] = {
        "UPDATE k SET hits = (SELECT n FROM recent WHERE recent.sid = k.id) WHERE EXISTS (SELECT 1 FROM recent WHERE "
        "recent.sid = k.id)",
        "INSERT INTO k (id, hits, name) SELECT sid, n, label FROM recent WHERE NOT EXISTS (SELECT 1 FROM k WHERE k.id = "
        "recent.sid)"};
    smart_ptr<I_SqlStatement> st = db->CreateStatement(String(fromView));
    for (int run = 1; run <= 2; ++run) {
        std::uint32_t const count = st->SqlExecute();
        std::uint32_t theirs = 0;
        for (std::string const& text : viewEquivalent) {
            ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text;
            theirs += static_cast<std::uint32_t>(sqlite3_changes(peer));
        }
        EXPECT_EQ(count, theirs) << "run " << run;
        EXPECT_EQ(TablesDiffer(), "") << "run " << run;
        if (run > 1) break;
        // One row enters the view, one stays out of it, one comes in.
        ASSERT_EQ(DiffersAsChange("INSERT INTO src (sid, n, label) VALUES (40, 140, 'l40'), (41, 100, 'l41')"), "");
        ASSERT_EQ(DiffersAsChange("UPDATE src SET n = 150 WHERE sid = 3"), "");
    }
    db->RemoveStatement(*st);

    // A view of the target itself: its rows are those before any change.
    ASSERT_EQ(ExecOurs("CREATE VIEW busy AS SELECT id, hits FROM k WHERE hits > 100"), 0u);
    ASSERT_EQ(ExecSqlite("CREATE VIEW busy AS SELECT id, hits FROM k WHERE hits > 100"), SQLITE_OK);
    EXPECT_EQ(DiffersAsChange("MERGE INTO k USING busy ON k.id = busy.id WHEN MATCHED THEN UPDATE SET hits = busy.hits + 1",
                              "UPDATE k SET hits = hits + 1 WHERE hits > 100"),
              "");
    EXPECT_EQ(TablesDiffer(), "");

    // ON a binary link: pa and pb, fresh, so that SQLite's rowids are our
    // record numbers; its pairs are in SQLite's table pab (l, r).
    TableSpec pa;
    pa.name = "pa";
    pa.columns = {{"id", kTypeLong, 0, false, "INTEGER"}, {"v", kTypeLong, 0, false, "INTEGER"}};
    for (int i = 1; i <= 4; ++i) pa.rows.push_back({Cell::Int(i), Cell::Int(i * 100)});
    TableSpec pb = pa;
    pb.name = "pb";
    pb.columns[1].name = "w";
    for (Row& row : pb.rows) row[1] = Cell::Int(row[0].i * 7);
    Load(pa);
    Load(pb);
    LoadLink({LinkSpec::kBinary, "pab", "pa", "", "pb", "", {{1, 2}, {2, 3}, {4, 4}}});
    std::string const paired = "EXISTS (SELECT 1 FROM pab WHERE pab.l = pa.rowid)";
    std::string const overTheLink =
        "UPDATE pa SET v = (SELECT w FROM pab JOIN pb ON pb.rowid = pab.r WHERE pab.l = pa.rowid) WHERE " + paired +
        "; UPDATE pa SET v = -1 WHERE NOT " + paired +
        "; INSERT INTO pa (id, v) SELECT id, w FROM pb WHERE NOT EXISTS (SELECT 1 FROM pab WHERE pab.r = pb.rowid)";
    char const* const mergeOverTheLink =
        "MERGE INTO pa USING pb ON pab WHEN MATCHED THEN UPDATE SET v = w WHEN NOT MATCHED BY SOURCE THEN UPDATE SET v = "
        "-1 WHEN NOT MATCHED THEN INSERT (id, v) VALUES (id, w)";
    EXPECT_EQ(DiffersAsChange(mergeOverTheLink, overTheLink.c_str()), "");
    EXPECT_EQ(TablesDiffer(), "");
    // pa's record 1 linked to two of pb's: refused, nothing changes.
    RecID const second[2] = {1, 3};
    db->get_BaseDatabase()->get_Link(String("pab"))->LinkRecords(second);
    ASSERT_EQ(ExecSqlite("INSERT INTO pab VALUES (1, 3)"), SQLITE_OK);
    EXPECT_EQ(DiffersAsChange("MERGE INTO pa USING pb ON pab WHEN MATCHED THEN UPDATE SET v = 0",
                              "SELECT RAISE(ABORT, 'twice')"),
              "");
    EXPECT_EQ(TablesDiffer(), "");
    EXPECT_EQ(DiffLinkPairs("pab", "pa"), "");

    Reopen();
    EXPECT_EQ(TablesDiffer(), "");
    // The links and the view, read back from the files.
    EXPECT_EQ(DiffersAsChange("MERGE INTO pb USING pa ON pab WHEN NOT MATCHED BY SOURCE THEN UPDATE SET w = 0",
                              "UPDATE pb SET w = 0 WHERE NOT EXISTS (SELECT 1 FROM pab WHERE pab.r = pb.rowid)"),
              "");
    EXPECT_EQ(DiffersAsChange("MERGE INTO k USING kin WHEN NOT MATCHED THEN INSERT (id, hits, name) VALUES (kid, n, label)",
                              unlinkedInsert.c_str()),
              "");
    EXPECT_EQ(DiffersAsChange(fromView, (viewEquivalent[0] + "; " + viewEquivalent[1]).c_str()), "");
    EXPECT_EQ(TablesDiffer(), "");
}

// MERGE ON any condition matches the pairs it holds for, beside SQLite's
// UPDATE ... FROM, INSERT and DELETE over the same condition: two
// equalities, an equality and a condition of the source alone, equalities
// of expressions, an OR, a condition of one table alone and a constant one.
// A target record met by two source records is refused, nothing changed.
// Around a reopen. Where an equality of a value over each table meets, the
// target's records are found by its value, not judged against every
// source record: over 240 records a side, the target's key is read about
// once a record, where every pair would read it 240 times as often; every
// such equality of the condition keys them, not the first alone.
TEST_F(DataChangeDifferential, AMergeOnAnyConditionMatchesThePairsItHoldsFor) {
    TableSpec mt;
    mt.name = "mt";
    mt.columns = {{"id", kTypeLong, 0, false, "INTEGER"}, {"k", kTypeLong, 0, false, "INTEGER"},
                  {"g", kTypeLong, 0, false, "INTEGER"}, {"hits", kTypeLong, 0, false, "INTEGER"}};
    mt.columns[0].primary = true;
    auto cell = [](int v) { return v < 0 ? Cell::Null() : Cell::Int(v); };
    for (auto [id, k, g] : {std::tuple{1, 1, 1}, {2, 1, 2}, {3, 2, 1}, {4, 2, 2}, {5, 3, 1}, {6, -1, 1}, {7, 4, -1},
                            {8, 5, 5}})
        mt.rows.push_back({Cell::Int(id), cell(k), cell(g), Cell::Int(0)});
    TableSpec ms;
    ms.name = "ms";
    ms.columns = {{"sid", kTypeLong, 0, false, "INTEGER"}, {"k", kTypeLong, 0, false, "INTEGER"},
                  {"g", kTypeLong, 0, false, "INTEGER"}, {"v", kTypeLong, 0, false, "INTEGER"}};
    for (auto [sid, k, g, v] : {std::tuple{1, 1, 1, 10}, {2, 1, 3, -5}, {3, 2, 2, 0}, {4, 3, 1, 7}, {5, -1, 1, 3},
                                {6, 4, -1, 4}, {7, 9, 9, 9}})
        ms.rows.push_back({Cell::Int(sid), cell(k), cell(g), v == -5 ? Cell::Int(-5) : Cell::Int(v)});
    Load(mt);
    Load(ms);
    auto update = [](std::string const& on, char const* set) {
        return std::pair{"MERGE INTO mt USING ms ON " + on + " WHEN MATCHED THEN UPDATE SET " + set,
                         std::string("UPDATE mt SET ") + set + " FROM ms WHERE " + on};
    };
    auto insert = [](std::string const& on, char const* values) {
        return std::pair{"MERGE INTO mt USING ms ON " + on + " WHEN NOT MATCHED THEN INSERT (id, k, g, hits) VALUES (" +
                             values + ")",
                         "INSERT INTO mt (id, k, g, hits) SELECT " + std::string(values) +
                             " FROM ms WHERE NOT EXISTS (SELECT 1 FROM mt WHERE " + on + ")"};
    };
    auto lonely = [](std::string const& on, char const* action, char const* sqlite) {
        return std::pair{"MERGE INTO mt USING ms ON " + on + " WHEN NOT MATCHED BY SOURCE THEN " + action,
                         std::string(sqlite) + " WHERE NOT EXISTS (SELECT 1 FROM ms WHERE " + on + ")"};
    };
    std::vector<std::pair<std::string, std::string>> const cases = {
        update("mt.k = ms.k AND mt.g = ms.g", "hits = ms.v"),
        update("ms.g = mt.g AND ms.k = mt.k", "hits = hits + 1"),
        update("mt.k = ms.k AND ms.v > 0", "hits = hits + ms.v"),
        update("ms.v > 0 AND ms.k = mt.k", "hits = hits * 2"),
        update("mt.k + 1 = ms.k + 1 AND mt.g = ms.g", "hits = ms.v * 3"),
        update("mt.k * 10 + mt.g = ms.k * 10 + ms.g", "g = ms.v"),
        // Both equalities of values key the candidates, of one kind or two.
        update("mt.g = ms.g AND mt.k + 0 = ms.k", "hits = ms.v + 1"),
        update("mt.k + 0 = ms.k AND mt.g = ms.g + 0 AND ms.v > 0", "hits = ms.v - 1"),
        update("mt.k = ms.k * 1.0 AND mt.g + 0 = ms.g", "hits = ms.v * 5"),
        update("mt.id = ms.sid OR mt.k = ms.k + 100", "hits = ms.sid"),
        update("ms.v > 9", "hits = ms.v"),
        lonely("mt.k = ms.k AND mt.g = ms.g", "UPDATE SET hits = -1", "UPDATE mt SET hits = -1"),
        lonely("ms.v > 100", "UPDATE SET hits = -2", "UPDATE mt SET hits = -2"),
        lonely("mt.id = 3 AND ms.sid > 1", "UPDATE SET hits = -3", "UPDATE mt SET hits = -3"),
        insert("mt.k = ms.k AND mt.g = ms.g", "ms.sid + 100, ms.k, ms.g, ms.v"),
        insert("mt.id = 3 AND ms.sid > 1", "ms.sid + 200, 0, 0, 0"),
        insert("1 = 1", "ms.sid + 300, 0, 0, 0"),
        insert("mt.k = ms.k + 1000", "ms.sid + 400, ms.k, ms.g, ms.v"),
        // a target record met by several source records
        {"MERGE INTO mt USING ms ON ms.v > 0 WHEN MATCHED THEN DELETE", "SELECT RAISE(ABORT, 'twice')"},
        {"MERGE INTO mt USING ms ON 1 = 1 WHEN MATCHED THEN UPDATE SET hits = 1", "SELECT RAISE(ABORT, 'twice')"},
        {"MERGE INTO mt USING ms ON mt.k = ms.k WHEN MATCHED THEN DELETE", "SELECT RAISE(ABORT, 'twice')"},
        {"MERGE INTO mt USING ms ON mt.k + 0 = ms.k WHEN MATCHED THEN DELETE", "SELECT RAISE(ABORT, 'twice')"},
        lonely("mt.k = ms.k AND mt.g = ms.g", "DELETE", "DELETE FROM mt"),
    };
    ExpectChangesAsSqliteAroundAReopen(cases);

    // The reads of the target's key, 240 records a side.
    ASSERT_EQ(ExecOurs("CREATE TABLE bt (id INTEGER, k INTEGER, hits INTEGER, g INTEGER)"), 0u);
    ASSERT_EQ(ExecOurs("CREATE TABLE bs (sid INTEGER, k INTEGER, g INTEGER)"), 0u);
    std::string rows, sources;
    for (int i = 1; i <= 240; ++i) {
        rows += (i > 1 ? ", (" : "(") + std::to_string(i) + ", " + std::to_string(i % 200) + ", 0, " +
                std::to_string(i % 2) + ")";
        sources += (i > 1 ? ", (" : "(") + std::to_string(i) + ", " + std::to_string(i) + ", " + std::to_string(i % 7) + ")";
    }
    ASSERT_EQ(ExecOurs("INSERT INTO bt VALUES " + rows), 0u);
    ASSERT_EQ(ExecOurs("INSERT INTO bs VALUES " + sources), 0u);
    auto keyReads = [&](std::string const& merge, std::uint32_t field = 2) {
        smart_ptr<I_TableEx> bt = db->get_BaseDatabase()->get_Table(String("bt"));
        I_FieldEx* k = bt ? bt->get_FieldEx(field) : nullptr;
        if (!k) return ~std::uint64_t{0};
        std::uint64_t const before = k->get_Statistics().Get(Field_Statistics::kReads);
        EXPECT_EQ(ExecOurs(merge), 0u) << merge;
        return k->get_Statistics().Get(Field_Statistics::kReads) - before;
    };
    for (char const* on : {"bt.k = bs.k AND bs.g > 0", "bt.k + 0 = bs.k AND bs.g > 0", "bs.g > 0 AND bt.k = bs.k * 1",
                           "bt.k = bs.k AND bt.id = bs.sid"}) {
        std::string const merge = std::string("MERGE INTO bt USING bs ON ") + on + " WHEN MATCHED THEN UPDATE SET hits = hits + 1";
        EXPECT_LE(keyReads(merge), 240u * 4) << merge;
    }
    // Two equalities of values key together: the first meeting half the
    // targets leaves the second to pick each one's partner, the target's g
    // read about once a record (half of all pairs before).
    for (char const* on : {"bt.g = bs.g % 2 AND bt.id + 0 = bs.sid", "bt.id = bs.sid + 0 AND bs.g % 2 = bt.g"}) {
        std::string const merge = std::string("MERGE INTO bt USING bs ON ") + on + " WHEN MATCHED THEN UPDATE SET hits = hits + 1";
        EXPECT_LE(keyReads(merge, 4), 240u * 4) << merge;
    }
    // Judged for every pair where no equality meets.
    EXPECT_GE(keyReads("MERGE INTO bt USING bs ON bt.k < bs.k - 1000 WHEN MATCHED THEN UPDATE SET hits = 0"),
              240u * 240);
}

// A MERGE whose ON holds equalities of exact keys beside comparisons of
// the two tables (m.k = s.k AND s.v >= m.v) matches the pairs SQLite's
// UPDATE ... FROM, INSERT and UPDATE over NOT EXISTS take: the keys meet
// each source record's candidates and the comparisons judge them, over
// NULLs, a disjunction, a subquery, a view as the source, a second key of
// values; the records the actions then read are the whole pairs. A target
// two sources meet is refused with nothing changed. Around a reopen.
TEST_F(DataChangeDifferential, AMergeOnKeysBesideAComparisonMatchesAsSqlite) {
    auto cell = [](int v) { return v < 0 ? Cell::Null() : Cell::Int(v); };
    TableSpec mk;
    mk.name = "mk";
    mk.columns = {{"id", kTypeLong, 0, false, "INTEGER"}, {"k", kTypeLong, 0, false, "INTEGER"},
                  {"g", kTypeLong, 0, false, "INTEGER"}, {"hits", kTypeLong, 0, false, "INTEGER"}};
    for (auto [id, k, g] : {std::tuple{1, 1, 1}, {2, 1, 8}, {3, 2, -1}, {4, 2, 2}, {5, 3, 9}, {6, -1, 1}, {7, 4, 4},
                            {8, 6, 0}})
        mk.rows.push_back({Cell::Int(id), cell(k), cell(g), Cell::Int(0)});
    // The source's keys apart (one NULL): no target meets two of them.
    TableSpec sk;
    sk.name = "sk";
    sk.columns = {{"sid", kTypeLong, 0, false, "INTEGER"}, {"k", kTypeLong, 0, false, "INTEGER"},
                  {"g", kTypeLong, 0, false, "INTEGER"}, {"v", kTypeLong, 0, false, "INTEGER"}};
    for (auto [sid, k, g, v] : {std::tuple{11, 1, 1, 5}, {12, 2, 2, -1}, {13, 3, -1, 9}, {14, -1, 1, 3},
                                {15, 4, 4, 4}, {16, 5, 0, 7}})
        sk.rows.push_back({Cell::Int(sid), cell(k), cell(g), cell(v)});
    Load(mk);
    Load(sk);
    for (char const* view : {"CREATE VIEW sv AS SELECT sid, k, g, v FROM sk WHERE sid > 11",
                             "CREATE VIEW sd AS SELECT sid, k, g, v FROM sk UNION ALL SELECT sid + 10, k, g, 6 FROM sk "
                             "WHERE k = 1"}) {
        ASSERT_EQ(ExecOurs(view), 0u) << view;
        ASSERT_EQ(ExecSqlite(view), SQLITE_OK) << view;
    }
    auto update = [](std::string const& source, std::string const& on, std::string const& set) {
        return std::pair{"MERGE INTO mk USING " + source + " ON " + on + " WHEN MATCHED THEN UPDATE SET " + set,
                         "UPDATE mk SET " + set + " FROM " + source + " WHERE " + on};
    };
    std::vector<std::pair<std::string, std::string>> const cases = {
        update("sk", "mk.k = sk.k AND sk.v >= mk.g", "hits = hits + sk.v"),
        update("sk", "sk.k = mk.k AND (sk.v > mk.g OR mk.g IS NULL)", "hits = sk.sid * 10 + COALESCE(mk.g, 0)"),
        update("sk", "mk.k = sk.k AND COALESCE(sk.v, 0) < mk.g + 1", "g = sk.v"),
        update("sk", "mk.k = sk.k AND mk.g = sk.g + 0 AND sk.v < mk.id + 5", "hits = sk.v - mk.id"),
        update("sk", "mk.k = sk.k AND mk.hits >= 0 AND sk.sid > 11", "hits = hits + sk.sid"),
        update("sk", "mk.k = sk.k AND (SELECT COUNT(*) FROM sk AS o WHERE o.g = mk.g) >= 1", "hits = sk.g"),
        update("sk", "mk.k = sk.k AND sk.v <> mk.g", "hits = (SELECT MAX(o.v) FROM sk AS o WHERE o.k <= mk.k)"),
        update("sv", "mk.k = sv.k AND sv.v > mk.g", "hits = sv.v"),
        update("sd", "mk.k = sd.k AND sd.v >= mk.g AND sd.sid < 20", "hits = sd.sid"),
        {"MERGE INTO mk USING sk ON mk.k = sk.k AND sk.v > mk.g WHEN NOT MATCHED THEN INSERT (id, k, g, hits) "
         "VALUES (sk.sid + 100, sk.k, sk.g, sk.v)",
         "INSERT INTO mk (id, k, g, hits) SELECT sk.sid + 100, sk.k, sk.g, sk.v FROM sk WHERE NOT EXISTS (SELECT 1 "
         "FROM mk WHERE mk.k = sk.k AND sk.v > mk.g)"},
        {"MERGE INTO mk USING sk ON mk.k = sk.k AND sk.v >= mk.g WHEN NOT MATCHED BY SOURCE THEN UPDATE SET hits = "
         "-1",
         "UPDATE mk SET hits = -1 WHERE NOT EXISTS (SELECT 1 FROM sk WHERE mk.k = sk.k AND sk.v >= mk.g)"},
        // Each target of key 1 met by two records of the view.
        {"MERGE INTO mk USING sd ON mk.k = sd.k AND sd.v > 0 WHEN MATCHED THEN UPDATE SET hits = 0",
         "SELECT RAISE(ABORT, 'twice')"},
    };
    ExpectChangesAsSqliteAroundAReopen(cases);
}

// A MERGE keyed by integers of two widths (a SMALLINT and an unsigned
// SMALLINT target beside a BIGINT source whose values lie past their
// range: 65537, 65535, -1, 2^32 + 2, -65536) meets a target only where the
// values are equal, never where they agree in the narrow width's bits;
// NULLs meet nothing; beside SQLite's UPDATE ... FROM and INSERT over NOT
// EXISTS, around a reopen.
TEST_F(DataChangeDifferential, AMergeKeyedByIntegersOfTwoWidthsMeetsOnlyEqualValues) {
    TableSpec mt;
    mt.name = "pt";
    mt.columns = {{"id", kTypeLong, 0, false, "INTEGER"},
                  {"k", kTypeShort, 0, false, "INTEGER"},
                  {"u", kTypeUShort, 0, false, "INTEGER"},
                  {"g", kTypeLong, 0, false, "INTEGER"},
                  {"hits", kTypeLong, 0, false, "INTEGER"}};
    for (auto [id, k, u, g] : {std::tuple{1, 1, 1, 1}, {2, -1, 65535, 2}, {3, 2, 2, 0}, {4, 0, 0, 5}})
        mt.rows.push_back({Cell::Int(id), Cell::Int(k), Cell::Int(u), Cell::Int(g), Cell::Int(0)});
    mt.rows.push_back({Cell::Int(5), Cell::Null(), Cell::Null(), Cell::Int(1), Cell::Int(0)});
    TableSpec ms;
    ms.name = "ps";
    ms.columns = {{"sid", kTypeLong, 0, false, "INTEGER"},
                  {"k", kTypeLLong, 0, false, "INTEGER"},
                  {"v", kTypeLong, 0, false, "INTEGER"}};
    for (auto [sid, k, v] : {std::tuple<int, long long, int>{11, 65537, 9},
                             {12, 65535, 9},
                             {13, -1, 9},
                             {14, 4294967298LL, 9},
                             {15, -65536, 9}})
        ms.rows.push_back({Cell::Int(sid), Cell::Int(k), Cell::Int(v)});
    ms.rows.push_back({Cell::Int(16), Cell::Null(), Cell::Int(9)});
    Load(mt);
    Load(ms);
    auto update = [](std::string const& on, std::string const& set) {
        return std::pair{"MERGE INTO pt USING ps ON " + on + " WHEN MATCHED THEN UPDATE SET " + set,
                         "UPDATE pt SET " + set + " FROM ps WHERE " + on};
    };
    std::vector<std::pair<std::string, std::string>> const cases = {
        update("pt.k = ps.k AND ps.v >= pt.g", "hits = hits + ps.sid"),
        update("pt.u = ps.k AND ps.v >= pt.g", "hits = hits + ps.sid"),
        update("ps.k = pt.u AND ps.v > pt.g", "hits = hits + ps.sid"),
        update("pt.k = ps.k AND pt.u = ps.k AND ps.v >= pt.g", "hits = hits + ps.sid"),
        {"MERGE INTO pt USING ps ON pt.k = ps.k AND ps.v > pt.g WHEN NOT MATCHED THEN INSERT (id, k, u, g, hits) "
         "VALUES (ps.sid + 100, 7, 7, 0, ps.sid)",
         "INSERT INTO pt (id, k, u, g, hits) SELECT ps.sid + 100, 7, 7, 0, ps.sid FROM ps WHERE NOT EXISTS (SELECT 1 "
         "FROM pt WHERE pt.k = ps.k AND ps.v > pt.g)"},
    };
    ExpectChangesAsSqliteAroundAReopen(cases);
}

// A MERGE whose ON is keyed by an equality of values of two kinds (an
// integer target beside a real source: 2.0 meets 2, 2.5 nothing), or of
// expressions NULL for some records (a NULL key, a CASE with no ELSE): the
// pairs found through the keys are those the condition holds for judged
// pair by pair; its MATCHED and NOT MATCHED clauses in one statement as
// SQLite's UPDATE ... FROM and then INSERT of the sources no target meets;
// a target two sources meet refused with nothing changed.
TEST_F(DataChangeDifferential, AMergeKeyedByValuesOfTwoKindsOrNullsMatchesAsEachPairIsJudged) {
    TableSpec mt;
    mt.name = "mt";
    mt.columns = {{"id", kTypeLong, 0, false, "INTEGER"}, {"k", kTypeLong, 0, false, "INTEGER"},
                  {"g", kTypeLong, 0, false, "INTEGER"}, {"hits", kTypeLong, 0, false, "INTEGER"}};
    auto cell = [](int v) { return v < 0 ? Cell::Null() : Cell::Int(v); };
    for (auto [id, k, g] : {std::tuple{1, 1, 1}, {2, 2, 2}, {3, 3, 1}, {4, -1, 2}, {5, 5, -1}, {6, 0, 0}, {7, 8, 1}})
        mt.rows.push_back({Cell::Int(id), cell(k), cell(g), Cell::Int(0)});
    TableSpec ms;
    ms.name = "ms";
    ms.columns = {{"sid", kTypeLong, 0, false, "INTEGER"}, {"r", kTypeDouble, 0, false, "REAL"},
                  {"g", kTypeLong, 0, false, "INTEGER"}};
    std::tuple<int, double, int> const sources[] = {{11, 1.0, 1}, {12, 2.5, 2}, {13, 3.0, 3}, {14, -1, 2},
                                                    {15, 5.0, -1}, {16, 0.0, 0}, {17, 4.0, 1}};
    for (auto [sid, r, g] : sources) ms.rows.push_back({Cell::Int(sid), r < 0 ? Cell::Null() : Cell::Real(r), cell(g)});
    std::vector<std::string> const ons = {
        "mt.k = ms.r",
        "ms.r = mt.k + 0",
        "mt.k * 2 = ms.r * 2 AND mt.g = ms.g",
        "CASE WHEN mt.g > 0 THEN mt.k END = ms.r",
        "COALESCE(mt.k, 7) = COALESCE(ms.r, 7)",
        "mt.g = ms.g AND mt.k = ms.r",
        "mt.k = CAST(ms.r AS INTEGER) AND ms.g IS NOT NULL",
    };
    for (bool reopened : {false, true}) {
        for (std::string const& on : ons) {
            SCOPED_TRACE(on + (reopened ? " (reopened)" : ""));
            DropLoaded();
            Load(mt);
            Load(ms);
            std::string const merge = "MERGE INTO mt USING ms ON " + on +
                                      " WHEN MATCHED THEN UPDATE SET hits = hits + ms.sid WHEN NOT MATCHED THEN "
                                      "INSERT (id, k, g, hits) VALUES (ms.sid + 100, ms.g, ms.g, -1)";
            std::string const sqlite = "INSERT INTO mt (id, k, g, hits) SELECT ms.sid + 100, ms.g, ms.g, -1 FROM ms "
                                       "WHERE NOT EXISTS (SELECT 1 FROM mt WHERE " + on + "); "
                                       "UPDATE mt SET hits = hits + ms.sid FROM ms WHERE id < 100 AND " + on;
            EXPECT_EQ(ExecOurs(merge), 0u) << MessageOf(merge);
            ASSERT_EQ(ExecSqlite(sqlite), SQLITE_OK) << sqlite << ": " << sqlite3_errmsg(peer);
            EXPECT_EQ(TablesDiffer(), "");
            if (reopened) {
                Reopen();
                EXPECT_EQ(TablesDiffer(), "") << "after reopening";
            }
        }
        Reopen();
    }
    // Two sources meet target 2 (2 = 2.0 and 2 = 2): refused whole.
    DropLoaded();
    Load(mt);
    ms.rows.push_back({Cell::Int(18), Cell::Real(2.0), Cell::Int(5)});
    ms.rows.push_back({Cell::Int(19), Cell::Int(2), Cell::Int(6)});
    Load(ms);
    EXPECT_EQ(ExecOurs("MERGE INTO mt USING ms ON mt.k = ms.r WHEN MATCHED THEN UPDATE SET hits = ms.sid "
                       "WHEN NOT MATCHED THEN INSERT (id, hits) VALUES (ms.sid, 0)"),
              0x21502u);
    EXPECT_EQ(TablesDiffer(), "");
}

// Prepared statements run again with other bound values: the plan made once
// adds, changes and removes records each run, and a run that is refused
// leaves the next one whole.
// A MERGE whose ON holds a text field of the target equal to an integer
// field of the source matches the records the equality takes as equal, the
// text read as a number ('05', ' 12' and '1.0' meet 5, 12 and 1; 'x' reads
// 0), as the same ON judged pair by pair ("+ 0") does.
TEST_F(DataChangeDifferential, AMergeOnATextEqualToAnIntegerMatchesAsEachPairIsJudged) {
    for (char const* target : {"mk", "mj"}) {
        ASSERT_EQ(ExecOurs(std::string("CREATE TABLE ") + target + " (id INTEGER, s VARCHAR(8), hits INTEGER)"), 0u);
        ASSERT_EQ(ExecOurs(std::string("INSERT INTO ") + target +
                           " VALUES (1, '05', 0), (2, ' 12', 0), (3, '1.0', 0), (4, '7', 0), (5, 'x', 0)"),
                  0u);
    }
    ASSERT_EQ(ExecOurs("CREATE TABLE mq (sid INTEGER, k INTEGER)"), 0u);
    ASSERT_EQ(ExecOurs("INSERT INTO mq VALUES (10, 5), (11, 12), (12, 1), (13, 3), (14, 0)"), 0u);
    char const* const actions = " WHEN MATCHED THEN UPDATE SET hits = sid WHEN NOT MATCHED THEN INSERT (id, s, hits) "
                                "VALUES (sid, 'n', -1)";
    ASSERT_EQ(ExecOurs(std::string("MERGE INTO mk USING mq ON mk.s = mq.k") + actions), 0u);
    ASSERT_EQ(ExecOurs(std::string("MERGE INTO mj USING mq ON mj.s = mq.k + 0") + actions), 0u);
    Rows const judged = RunOursText("SELECT id, s, hits FROM mj ORDER BY id");
    EXPECT_EQ(DiffRows(RunOursText("SELECT id, s, hits FROM mk ORDER BY id"), judged, Compare::kOrdered), "");
    EXPECT_EQ(DiffRows(judged,
                       RunOursText("VALUES (1, '05', 10), (2, ' 12', 11), (3, '1.0', 12), (4, '7', 0), (5, 'x', 14), "
                                   "(13, 'n', -1)"),
                       Compare::kOrdered),
              "");
}

// A MERGE whose ON holds an enumeration field matches the records whose
// numbers are equal (shade's 'blue' is its first, color's 'red' too; a number
// past a type's identifiers meets none), and one whose ON holds a variant
// matches none: each source record is then added.
TEST_F(DataChangeDifferential, AMergeOnAnEnumerationOrAVariantMatchesAsEachPairIsJudged) {
    ASSERT_EQ(ExecOurs("CREATE TYPE color AS ENUM ('red', 'green', 'blue', 'Red')"), 0u);
    ASSERT_EQ(ExecOurs("CREATE TYPE shade AS ENUM ('blue', 'red', 'grey')"), 0u);
    ASSERT_EQ(ExecOurs("CREATE TABLE mq (sid INTEGER, e color, k INTEGER, v VARIANT)"), 0u);
    ASSERT_EQ(ExecOurs("INSERT INTO mq VALUES (10, 'red', 1, 5), (11, 'green', 9, 'red'), (12, 'blue', 3, 2.5), "
                       "(13, NULL, -1, NULL), (14, 'Red', 2, 1)"),
              0u);
    char const* const actions =
        " WHEN MATCHED THEN UPDATE SET hits = sid WHEN NOT MATCHED THEN INSERT (id, hits) VALUES (sid, -1)";
    char const* const unmatched = "(1, 0), (2, 0), (3, 0), (4, 0), (10, -1), (11, -1), (12, -1), (13, -1), (14, -1)";
    struct Case {
        char const* on;
        std::string rows;
    };
    Case const cases[] = {
        {"mt.f = mq.e", "(1, 10), (2, 11), (3, 12), (4, 0), (13, -1), (14, -1)"},
        {"mq.e = mt.f", "(1, 10), (2, 11), (3, 12), (4, 0), (13, -1), (14, -1)"},
        {"mt.f = mq.k", "(1, 10), (2, 14), (3, 12), (4, 0), (11, -1), (13, -1)"},
        {"mt.v = mq.v", unmatched},
        {"mt.v = mq.k", unmatched},
        {"mt.f = mq.v", unmatched},
    };
    for (Case const& c : cases) {
        ASSERT_EQ(ExecOurs("DROP TABLE IF EXISTS mt"), 0u);
        ASSERT_EQ(ExecOurs("CREATE TABLE mt (id INTEGER, f shade, v VARIANT, hits INTEGER)"), 0u);
        ASSERT_EQ(ExecOurs("INSERT INTO mt VALUES (1, 'blue', 5, 0), (2, 'red', 'red', 0), (3, 'grey', 1, 0), "
                           "(4, NULL, 2.5, 0)"),
                  0u);
        std::string const merge = std::string("MERGE INTO mt USING mq ON ") + c.on + actions;
        EXPECT_EQ(ExecOurs(merge), 0u) << merge << ": " << MessageOf(merge);
        EXPECT_EQ(DiffRows(RunOursText("SELECT id, hits FROM mt"), RunOursText("VALUES " + c.rows), Compare::kMultiset),
                  "")
            << merge;
    }
}

TEST_F(DataChangeDifferential, PreparedChangesRunAgainWithOtherValues) {
    Load(Counters());
    struct Bound {
        char const* text;
        std::vector<std::vector<long long>> runs;
        std::vector<bool> refused;  // per run
        char const* sqlite = nullptr;  // SQLite's text, when it is written otherwise
    } const statements[] = {
        {"INSERT INTO k (id, hits, name) VALUES (?, ?, 'b')", {{10, 1}, {11, 2}, {10, 3}, {12, 4}}, {0, 0, 1, 0}},
        {"UPDATE k SET hits = hits + ? WHERE id < ?", {{1, 3}, {5, 11}, {7, 0}}, {0, 0, 0}},
        {"INSERT INTO k (id, hits) VALUES (?, ?), (?, 0)", {{20, 1, 21}, {22, 1, 20}, {23, 1, 24}}, {0, 1, 0}},
        // Each run's clash reads the table as the runs before left it.
        {"INSERT INTO k (id, hits) VALUES (?, 0) ON DUPLICATE KEY UPDATE hits = (SELECT MAX(hits) FROM k) + ?",
         {{1, 1}, {2, 5}, {1, 2}, {30, 9}, {30, 1}},
         {0, 0, 0, 0, 0},
         "INSERT INTO k (id, hits) VALUES (?, 0) ON CONFLICT (id) DO UPDATE SET hits = (SELECT MAX(hits) FROM k) + ?"},
        {"DELETE FROM k WHERE id = ? OR hits > ?", {{1, 1000}, {2, 25}, {77, 1000}}, {0, 0, 0}},
    };
    for (Bound const& b : statements) {
        SCOPED_TRACE(b.text);
        smart_ptr<I_SqlStatement> st = db->CreateStatement(String(b.text));
        for (std::size_t r = 0; r < b.runs.size(); ++r) {
            std::vector<Binding> values;
            for (std::size_t i = 0; i < b.runs[r].size(); ++i) {
                st->Bind_int64(static_cast<std::uint32_t>(i), b.runs[r][i]);
                values.push_back(Cell::Int(b.runs[r][i]));
            }
            std::uint32_t count = ~0u;
            try {
                count = st->SqlExecute();
            } catch (xException const&) {
            }
            EXPECT_EQ(count == ~0u, b.refused[r]) << "run " << r + 1;
            if (count != ~0u) {
                RunSqlite(b.sqlite ? b.sqlite : b.text, values);
                EXPECT_EQ(count, static_cast<std::uint32_t>(sqlite3_changes(peer))) << "run " << r + 1;
            }
            EXPECT_EQ(TablesDiffer(), "") << "run " << r + 1;
        }
        db->RemoveStatement(*st);
    }
    Reopen();
    EXPECT_EQ(TablesDiffer(), "");
}

// ---- large changes refused part way

// big(id primary key, h indexed (a permutation of 0..n-1), u unique,
// v NOT NULL CHECK (v >= 0), s) with enough records for the set ways of a
// change (an index built again, the values kept for an undo by field), and
// audit(id primary key) holding 1, which a trigger's insert meets; dup
// has big's columns and no rows.
std::vector<TableSpec> BigTables(unsigned seed, int n) {
    std::mt19937 rng(seed);
    TableSpec big;
    big.name = "big";
    big.columns = {
        {"id", kTypeLong, 0, false, "INTEGER"},
        {"h", kTypeLong, 0, false, "INTEGER"},
        {"u", kTypeLong, 0, false, "INTEGER"},
        {"v", kTypeLong, 0, false, "INTEGER"},
        {"s", kTypeVarChar, 24, true, "TEXT"},
    };
    big.columns[0].primary = true;
    big.columns[1].indexed = true;
    big.columns[2].unique = true;
    big.columns[3].notNull = true;
    big.columns[3].check = "v >= 0";
    for (int i = 1; i <= n; ++i) {
        long long const h = (static_cast<long long>(i) * 7919) % n;
        // The record with the highest h holds u = -1, outside every range
        // below; v falls with the RecID, so a CHECK fails part way.
        big.rows.push_back({Cell::Int(i), Cell::Int(h), Cell::Int(h == n - 1 ? -1 : i), Cell::Int(n - i),
                            rng() % 5 ? Cell::Text("s" + std::to_string(rng() % 1000)) : Cell::Null()});
    }
    // dup: big's columns, empty, for INSERT ... SELECT.
    TableSpec dup = big;
    dup.name = "dup";
    dup.rows.clear();
    TableSpec audit;
    audit.name = "audit";
    audit.columns = {{"id", kTypeLong, 0, false, "INTEGER"}};
    audit.columns[0].primary = true;
    audit.rows.push_back({Cell::Int(1)});
    return {big, dup, audit};
}

TEST_F(DataChangeDifferential, ALargeChangeRefusedPartWayLeavesEveryRecordAsItWas) {
    int constexpr kRows = 3000;
    for (unsigned seed = 1; seed <= 3 && !HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        DropLoaded();
        for (TableSpec const& t : BigTables(seed, kRows)) Load(t);
        struct Step {
            char const* text;
            bool refused;
        } const steps[] = {
            // refused by the CHECK at the record where v falls below 2000
            {"UPDATE big SET v = v - 2000, s = 'x' WHERE h < 2700", true},
            // refused by the unique key at the record whose h is 1500
            {"UPDATE big SET u = CASE WHEN h = 1500 THEN -1 ELSE u + 100000 END WHERE h < 2700", true},
            {"UPDATE big SET v = v + 1 WHERE h < 300", false},
            {"DELETE FROM big WHERE h < 300", false},
            {"UPDATE big SET v = v * 2, s = NULL WHERE h >= 300 AND h < 600", false},
            {"DELETE FROM big WHERE h >= 600 AND h < 900", false},
            {"UPDATE big SET v = v - 10 WHERE h < 2900", true},
        };
        // The indexes of dup are asked after each: rows a refused INSERT
        // added must be gone from them, rows taken must be in them.
        char const* const byIndex[] = {"SELECT id, h FROM dup WHERE h BETWEEN 100 AND 900",
                                       "SELECT id FROM dup WHERE u = 7 OR u = -1", "SELECT COUNT(*) FROM dup WHERE h < 2500"};
        Step const copies[] = {
            {"INSERT INTO dup SELECT id, h, u, v, s FROM big WHERE h < 1800", false},
            // refused by the unique key at the first record of big dup holds
            {"INSERT INTO dup SELECT id + 10000, h, CASE WHEN h < 1000 THEN u + 100000 ELSE u END, v, s FROM big", true},
            // refused by the CHECK part way
            {"INSERT INTO dup SELECT id + 20000, h, u + 200000, v - 1500, NULL FROM big WHERE h >= 1800", true},
            {"INSERT INTO dup SELECT id + 30000, h + 1, u + 300000, v, s FROM big WHERE h >= 1800", false},
        };
        auto run = [&](Step const& step) {
            SCOPED_TRACE(step.text);
            EXPECT_EQ(DiffersAsChange(step.text), "");
            EXPECT_EQ(lastChangeRefused, step.refused);
            EXPECT_EQ(TablesDiffer(), "");
            for (char const* query : byIndex) EXPECT_EQ(DiffersAsText(query, nullptr, Compare::kMultiset), "") << query;
            // Taken or refused, the statement leaves the indexes following
            // every change again.
            EXPECT_TRUE(db->get_BaseDatabase()->get_Table(String("dup"))->get_IndexChanges());
        };
        for (Step const& step : steps) run(step);
        for (Step const& step : copies) run(step);
        Reopen();
        EXPECT_EQ(TablesDiffer(), "") << "after reopening";
        for (char const* query : byIndex) EXPECT_EQ(DiffersAsText(query, nullptr, Compare::kMultiset), "") << query;
        // Row triggers take each record the one-by-one way: refused at the
        // record whose h is 1500, after hundreds have gone or changed.
        for (char const* trigger :
             {"CREATE TRIGGER bd AFTER DELETE ON big FOR EACH ROW WHEN OLD.h = 1500 BEGIN INSERT INTO audit VALUES (1); END",
              "CREATE TRIGGER bu AFTER UPDATE ON big FOR EACH ROW WHEN OLD.h = 1500 BEGIN INSERT INTO audit VALUES (1); END"}) {
            ASSERT_EQ(ExecOurs(trigger), 0u) << trigger;
            ASSERT_EQ(ExecSqlite(trigger), SQLITE_OK) << trigger;
        }
        for (char const* text : {"DELETE FROM big WHERE h >= 600 AND h < 2700", "UPDATE big SET v = v + 1, s = 'y'"}) {
            SCOPED_TRACE(text);
            EXPECT_EQ(DiffersAsChange(text), "");
            EXPECT_TRUE(lastChangeRefused);
            EXPECT_EQ(TablesDiffer(), "");
        }
        Reopen();
        EXPECT_EQ(TablesDiffer(), "") << "after reopening";
        for (char const* drop : {"DROP TRIGGER bd", "DROP TRIGGER bu"}) {
            EXPECT_EQ(ExecOurs(drop), 0u);
            EXPECT_EQ(ExecSqlite(drop), SQLITE_OK);
        }
    }
}

// ---- DELETE by a range
//
// A set of records no rule reads one by one goes a field at a time: each
// index drops the set's keys (or, for a large share, is built again from
// what is left), each field its cells, the undo keeps the set's images a
// field at a time. d has an integer index (the large shares rebuild it),
// v an index over a VARCHAR as well (never rebuilt); e is the parent of a
// cascading foreign key and g has a row trigger: those two keep the way of
// one record at a time. Texts and BLOBs around and past the segment size
// must free their chains (the fields' own checks pass), the indexes must
// answer as the rows, a ROLLBACK must bring every record back, and a reopen
// must read the same.
TEST_F(DataChangeDifferential, DeleteByRangeDropsEachFieldsCellsOfTheSet) {
    char const* const setup[] = {
        "CREATE TABLE d (id INTEGER PRIMARY KEY, k INTEGER, s VARCHAR(30), t TEXT, b BLOB)",
        "CREATE TABLE v (id INTEGER PRIMARY KEY, k INTEGER, s VARCHAR(30), t TEXT, l VARCHAR(2044))",
        "CREATE TABLE e (id INTEGER PRIMARY KEY, k INTEGER, s VARCHAR(30))",
        "CREATE TABLE ec (id INTEGER PRIMARY KEY, eid INTEGER REFERENCES e(id) ON DELETE CASCADE)",
        "CREATE TABLE g (id INTEGER PRIMARY KEY, k INTEGER, t TEXT)",
        "CREATE TABLE glog (id INTEGER)",
        "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 2000) "
        "INSERT INTO d SELECT i, i * 7 % 101, CASE i % 5 WHEN 0 THEN NULL WHEN 1 THEN '' ELSE 's' || i END, "
        "CASE WHEN i % 13 = 0 THEN NULL ELSE printf('%.*c', i * 53 % 2600, char(97 + i % 26)) END, "
        "CASE i % 6 WHEN 0 THEN NULL WHEN 1 THEN x'' WHEN 2 THEN zeroblob(1024 + i % 3 - 1) "
        "ELSE CAST(printf('%.*c', i * 37 % 3100, char(65 + i % 26)) AS BLOB) END FROM r",
        // Texts up to the longest a VarChar page holds, one or a few a page.
        ("INSERT INTO v SELECT id, k, s, t, CASE id % 7 WHEN 0 THEN NULL WHEN 1 THEN '' "
         "ELSE printf('%.*c', id * 211 % 2045, char(65 + id % 26)) END FROM d"),
        "INSERT INTO e SELECT id, k, s FROM d WHERE id <= 1000",
        "INSERT INTO ec SELECT id, 1 + id * 3 % 1000 FROM d WHERE id <= 1500",
        "INSERT INTO g SELECT id, k, t FROM d WHERE id <= 1000",
    };
    for (char const* text : setup) ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text << ": " << sqlite3_errmsg(peer);
    ConvertPeerIntoOurs();
    for (char const* text : {"CREATE INDEX dk ON d (k)", "CREATE INDEX vk ON v (k)", "CREATE INDEX vs ON v (s)"})
        ASSERT_EQ(ExecOurs(text), 0u) << text;
    char const* const trigger = "CREATE TRIGGER gd AFTER DELETE ON g FOR EACH ROW BEGIN INSERT INTO glog VALUES (OLD.id); END";
    // Made on both sides after the conversion: its integers are then of 32
    // bits here, whose unique indexes take a set's keys out a page at a time.
    // So are the not-unique indexes of n and nb, which take a set's keys out
    // a page at a time as well: n's k holds some twenty records a key, its h
    // one; nb's k = 7 holds more records than a page, a group of pages of
    // its own, which is left to the way of a record at a time.
    for (char const* text : {trigger, "CREATE TABLE u (id INTEGER PRIMARY KEY, w INTEGER UNIQUE, s VARCHAR(30))",
                             "INSERT INTO u SELECT id, CASE WHEN id % 17 = 0 THEN NULL ELSE id * 7919 % 2003 END, s FROM d",
                             "CREATE TABLE n (id INTEGER PRIMARY KEY, k INTEGER, h INTEGER, s VARCHAR(30))",
                             "INSERT INTO n SELECT id, id % 90, CASE WHEN id % 19 = 0 THEN NULL ELSE id * 7919 % 2003 END, s "
                             "FROM d",
                             "CREATE INDEX nk ON n (k)", "CREATE INDEX nh ON n (h)",
                             "CREATE TABLE nb (id INTEGER PRIMARY KEY, k INTEGER, s VARCHAR(30))",
                             "INSERT INTO nb SELECT id, CASE WHEN id % 3 = 0 THEN id % 90 ELSE 7 END, s FROM d",
                             "CREATE INDEX nbk ON nb (k)"}) {
        ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text;
    }

    // Asked through the indexes after each step.
    char const* const byIndex[] = {
        "SELECT id FROM d WHERE k = 5",         "SELECT COUNT(*), SUM(id) FROM d WHERE k BETWEEN 10 AND 40",
        "SELECT id FROM v WHERE k = 17",        "SELECT id FROM v WHERE s = 's1234'",
        "SELECT COUNT(*) FROM v WHERE s >= 's5'", "SELECT COUNT(*) FROM v WHERE s = ''",
        "SELECT id FROM d WHERE id BETWEEN 995 AND 1005",
        "SELECT id FROM u WHERE w = 77",        "SELECT COUNT(*), SUM(id) FROM u WHERE w BETWEEN 100 AND 900",
        "SELECT id FROM u WHERE id BETWEEN 995 AND 1005", "SELECT COUNT(*) FROM u WHERE w IS NULL",
        "SELECT id, w FROM u WHERE id < 40 OR id > 1880",
        "SELECT COUNT(*), SUM(id) FROM n WHERE k = 33", "SELECT id FROM n WHERE k BETWEEN 10 AND 12",
        "SELECT id FROM n WHERE h BETWEEN 250 AND 320", "SELECT COUNT(*), SUM(h) FROM n WHERE h > 1000",
        "SELECT COUNT(*) FROM n WHERE h IS NULL",       "SELECT COUNT(*), SUM(id) FROM nb WHERE k = 7",
        "SELECT id FROM nb WHERE k BETWEEN 60 AND 62",  "SELECT COUNT(*), SUM(id) FROM nb WHERE k < 7",
    };
    auto check = [&](char const* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(DiffEveryTable(), "");
        for (char const* query : byIndex) EXPECT_EQ(DiffersAsText(query, nullptr, Compare::kMultiset), "") << query;
        // Every chain a cell names is whole and no other is taken.
        for (char const* table : {"d", "v", "g"}) {
            smart_ptr<I_TableEx> t = db->get_BaseDatabase()->get_Table(String(table));
            EXPECT_TRUE(t->get_Field(String("t"))->Diagnose(nullptr, kVerbose_None)) << table;
        }
        smart_ptr<I_TableEx> v = db->get_BaseDatabase()->get_Table(String("v"));
        for (char const* field : {"s", "l"}) EXPECT_TRUE(v->get_Field(String(field))->Diagnose(nullptr, kVerbose_None)) << field;
        smart_ptr<I_TableEx> u = db->get_BaseDatabase()->get_Table(String("u"));
        for (char const* field : {"id", "w", "s"}) EXPECT_TRUE(u->get_Field(String(field))->Diagnose(nullptr, kVerbose_None)) << field;
        for (auto const& [table, field] : {std::pair{"n", "k"}, std::pair{"n", "h"}, std::pair{"nb", "k"}})
            EXPECT_TRUE(db->get_BaseDatabase()->get_Table(String(table))->get_Field(String(field))->Diagnose(nullptr, kVerbose_None))
                << table << "." << field;
        smart_ptr<I_TableEx> d = db->get_BaseDatabase()->get_Table(String("d"));
        for (char const* field : {"b", "s"}) EXPECT_TRUE(d->get_Field(String(field))->Diagnose(nullptr, kVerbose_None)) << field;
    };
    auto both = [&](char const* text) {
        EXPECT_EQ(ExecOurs(text), 0u) << text;
        EXPECT_EQ(ExecSqlite(text), SQLITE_OK) << text;
    };
    char const* const steps[] = {
        "DELETE FROM d WHERE id <= 300",                // a large share: the index built again
        "DELETE FROM d WHERE id BETWEEN 1000 AND 1040",  // a small one: the set's keys dropped
        "DELETE FROM d WHERE id > 1900",                 // the last records: the files cut
        ("INSERT INTO d (id, k, s, t, b) VALUES (1950, 5, 's1950', 'x', x'01'), (5, 5, '', NULL, NULL), "
         "(2100, 5, 's2100', '', x'')"),
        "DELETE FROM v WHERE id <= 500",
        "DELETE FROM v WHERE s LIKE 's1%'",
        "DELETE FROM v WHERE id BETWEEN 1500 AND 1600 OR k = 17",
        "DELETE FROM e WHERE id <= 300",  // cascades into ec
        "DELETE FROM g WHERE id BETWEEN 200 AND 700",  // the trigger sees each record
        "DELETE FROM d WHERE id > 1000 AND k < 50",
        "DELETE FROM u WHERE id <= 300",              // a leading run of both keys' pages
        "DELETE FROM u WHERE w BETWEEN 1000 AND 1300",  // scattered over the primary key
        "DELETE FROM u WHERE id % 3 = 0",
        "DELETE FROM u WHERE id > 1900",
        "INSERT INTO u VALUES (3, 1001, 'x'), (1950, NULL, 'y'), (2100, 2500, '')",
        "DELETE FROM u WHERE id < 1200 AND (w > 500 OR w IS NULL)",
        "DELETE FROM n WHERE h < 300",                 // a leading run of h's pages, scattered over k's
        "DELETE FROM n WHERE k BETWEEN 10 AND 12",     // whole keys of k
        "DELETE FROM n WHERE id % 4 = 1",              // some of each key's records
        "DELETE FROM n WHERE h IS NULL OR h > 1900",
        "INSERT INTO n VALUES (4, 33, 5, 'x'), (2101, 33, NULL, 'y'), (2102, 11, 1950, '')",
        "DELETE FROM n WHERE id < 1000 AND k < 45",
        "DELETE FROM nb WHERE id <= 400",              // a large share, the group among the keys
        "DELETE FROM nb WHERE id BETWEEN 1000 AND 1030",
        "DELETE FROM nb WHERE k > 50 AND id > 1500",   // pages past the group
    };
    for (char const* step : steps) {
        EXPECT_EQ(DiffersAsChange(step), "");
        check(step);
    }
    // Undone: every record and index entry comes back.
    both("BEGIN TRANSACTION");
    for (char const* step : {"DELETE FROM d WHERE id < 1500", "DELETE FROM v WHERE id > 700", "DELETE FROM d",
                             "DELETE FROM e WHERE id > 500", "DELETE FROM g WHERE id < 900",
                             "DELETE FROM u WHERE id BETWEEN 400 AND 1400", "DELETE FROM u WHERE w < 300",
                             "DELETE FROM n WHERE h BETWEEN 1000 AND 1500", "DELETE FROM n WHERE k > 60",
                             "DELETE FROM nb WHERE k > 30"})
        EXPECT_EQ(DiffersAsChange(step), "") << step;
    both("ROLLBACK");
    check("after ROLLBACK");
    both("BEGIN TRANSACTION");
    EXPECT_EQ(DiffersAsChange("DELETE FROM d WHERE id < 800"), "");
    EXPECT_EQ(DiffersAsChange("INSERT INTO d (id, k) VALUES (10, 5), (11, 6)"), "");
    both("COMMIT");
    check("after COMMIT");
    Reopen();
    check("after reopening");
    EXPECT_EQ(DiffersAsChange("DELETE FROM v WHERE id > 600"), "");
    EXPECT_EQ(DiffersAsChange("DELETE FROM d WHERE id > 1"), "");
    EXPECT_EQ(DiffersAsChange("DELETE FROM u WHERE id BETWEEN 500 AND 1500"), "");
    EXPECT_EQ(DiffersAsChange("DELETE FROM n WHERE h < 1200"), "");
    EXPECT_EQ(DiffersAsChange("DELETE FROM nb WHERE id > 1000 AND k <> 7"), "");
    Reopen();
    check("after reopening again");
}

// DELETEs by random ranges of unique keys (32- and 64-bit integers, reals,
// texts, the primary key), whose bounds fall anywhere among the keys' index
// pages and so at times on a page's first or last key, a range at times
// taking every row or none, NULL keys among the rows; some refused part
// way by a restricting child, some undone by a ROLLBACK, some committed,
// rows with new keys and rows with keys the deletes may have freed added
// between them, both databases closed and opened again between steps. Each step's count and refusal and every table
// beside SQLite's, and the keys asked through their indexes.
TEST_F(DataChangeDifferential, RandomRangeDeletesOverUniqueKeysAnswerAsSqlite) {
    int const kSeeds = DifferentialSeeds(6);
    unsigned const first = DifferentialFirstSeed();
    constexpr int kRows = 2500, kSteps = 14;
    char const* const columns[] = {"id", "w", "b", "x", "s"};
    // The first rows' keys added again: both ways were walked.
    int keysFreed = 0, keysHeld = 0;
    for (int round = 0; round < kSeeds; ++round) {
        unsigned const seed = first + static_cast<unsigned>(round);
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        // Column c's key of rank k; `fresh` keys lie between the first ones.
        auto key = [](int c, long long k, bool fresh) {
            switch (c) {
                case 0: return std::to_string(fresh ? kRows + 1 + k : k + 1);
                case 1: return std::to_string(3 * k - 2000 + (fresh ? 1 : 0));
                case 2: return std::to_string(k * 1000003 + (1LL << 40) + (fresh ? 1 : 0));
                case 3: return std::to_string((static_cast<double>(k) + (fresh ? 0.125 : 0)) / 4);
                default: {
                    char text[16];
                    std::snprintf(text, sizeof text, "'k%05lld%s'", k, fresh ? "z" : "");
                    return std::string(text);
                }
            }
        };
        // The first keys' ranks, shuffled a column at a time (the primary
        // key's in order).
        std::vector<std::vector<int>> ranks(5);
        for (auto& r : ranks) {
            for (int i = 0; i < kRows; ++i) r.push_back(i);
            std::shuffle(r.begin(), r.end(), rng);
        }
        for (char const* t : {"rc", "r"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth({"CREATE TABLE r (id INTEGER PRIMARY KEY, w INTEGER UNIQUE, b BIGINT UNIQUE, x DOUBLE UNIQUE, "
                  "s VARCHAR(12) UNIQUE, t VARCHAR(20))",
                  "CREATE TABLE rc (id INTEGER, rid INTEGER REFERENCES r (id) ON DELETE RESTRICT)"});
        auto row = [&](int i, bool fresh, int rank) {
            std::string text = "(" + key(0, i, fresh);
            for (int c = 1; c < 5; ++c) {
                bool const null = pick(12) == 0;
                text += ", " + (null ? std::string("NULL") : key(c, fresh ? rank : ranks[c][i], fresh));
            }
            bool const null = pick(5) == 0;
            return text + ", " + (null ? std::string("NULL") : "'t" + std::to_string(i % 97) + "'") + ")";
        };
        for (int at = 0; at < kRows; at += 250) {
            std::string insert = "INSERT INTO r VALUES ";
            for (int i = at; i < at + 250; ++i) insert += (i > at ? ", " : "") + row(i, false, 0);
            ExecBoth({insert.c_str()});
        }
        // A few children hold their parents back.
        std::string children = "INSERT INTO rc VALUES ";
        for (int i = 0; i < 6; ++i)
            children += (i ? ", (" : "(") + std::to_string(i) + ", " + std::to_string(1 + pick(kRows)) + ")";
        ExecBoth({children.c_str()});

        // A bound of column c: a first key's, at times half a step past it.
        auto bound = [&](int c) { return key(c, pick(kRows + 40) - 20, c != 4 && pick(4) == 0); };
        auto range = [&](int c) {
            std::string const col = columns[c];
            // Drawn apart: the order of a text's draws is the same for
            // every compiler.
            int const form = pick(9);
            std::string const a = bound(c), b = bound(c);
            switch (form) {
                case 0: return col + " BETWEEN " + a + " AND " + b;
                case 1: return col + " < " + a;
                case 2: return col + " <= " + a;
                case 3: return col + " > " + a;
                case 4: return col + " >= " + a;
                case 5: return col + " > " + a + " AND " + col + " < " + b;
                case 6: return "(" + col + " < " + a + " OR " + col + " > " + b + ")";
                case 7: return "(" + col + " BETWEEN " + a + " AND " + b + " OR " + col + " IS NULL)";
                default: return col + " >= " + key(c, -1, false);  // every key
            }
        };
        int freshRank = 0, freshId = 0;
        auto lookups = [&](char const* when) {
            SCOPED_TRACE(when);
            EXPECT_EQ(DiffEveryTable(), "");
            for (int c = 0; c < 5; ++c) {
                std::string const col = columns[c];
                EXPECT_EQ(DiffersAsText("SELECT COUNT(*), MIN(id), MAX(id) FROM r WHERE " + range(c), nullptr,
                                        Compare::kMultiset),
                          "");
                std::string const at = bound(c);
                EXPECT_EQ(DiffersAsText("SELECT id FROM r WHERE " + col + " = " + at, nullptr, Compare::kMultiset), "");
                EXPECT_EQ(DiffersAsText("SELECT COUNT(*) FROM r WHERE " + col + " IS NULL", nullptr, Compare::kMultiset),
                          "");
            }
        };
        for (int step = 0; step < kSteps; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            int const mode = pick(4);  // 0 ROLLBACK, 1 COMMIT, else alone
            if (mode < 2) ExecBoth({"BEGIN TRANSACTION"});
            for (int n = mode < 2 ? 1 + pick(3) : 1; n > 0; --n) {
                std::string const text = "DELETE FROM r WHERE " + range(pick(5));
                EXPECT_EQ(DiffersAsChange(text), "") << text;
                if (mode < 2 && pick(3) == 0) lookups("inside the transaction");
            }
            if (pick(3) == 0) {
                std::string insert = "INSERT INTO r VALUES ";
                for (int i = 0, n = 1 + pick(300); i < n; ++i)
                    insert += (i ? ", " : "") + row(freshId++, true, (freshRank++ * 7919) % kRows);
                EXPECT_EQ(DiffersAsChange(insert), "") << insert.substr(0, 200);
            }
            // A first row's keys again under a new id, one row a statement:
            // taken where the deletes took that row, refused alike where it
            // is still there.
            if (pick(3) == 0)
                for (int n = 1 + pick(6); n > 0; --n) {
                    int const i = pick(kRows);
                    std::string again = "INSERT INTO r VALUES (" + key(0, freshId++, true);
                    for (int c = 1; c < 5; ++c) again += ", " + key(c, ranks[c][i], false);
                    again += ", 'again')";
                    EXPECT_EQ(DiffersAsChange(again), "") << again;
                    (lastChangeRefused ? keysHeld : keysFreed) += 1;
                }
            if (mode < 2) ExecBoth({mode == 0 ? "ROLLBACK" : "COMMIT"});
            lookups(mode == 0 ? "after ROLLBACK" : "after the step");
            if (step % 4 == 3) {
                Reopen();
                lookups("after reopening");
            }
        }
    }
    if (kSeeds >= 4) {
        EXPECT_GT(keysFreed, 0);
        EXPECT_GT(keysHeld, 0);
    }
}

// A set deleted a field at a time keeps its undo as each field's cells in
// one run of bytes: whatever reads the undo back must find every cell as it
// was, NULL, empty and long texts and BLOBs past a segment alike, VarChar
// texts of nearly a page too. Read back
// by a statement undone after its set went (a statement trigger refuses),
// by a ROLLBACK of deletes that overlap, of deletes around a column added
// in between (the runs of two widths), of a transaction whose images went
// to its file past a small spill room, and after a reopen.
TEST_F(DataChangeDifferential, DeletedSetsComeBackFromTheirColumnRuns) {
    char const* const setup[] = {
        "CREATE TABLE d (id INTEGER PRIMARY KEY, k INTEGER, x DOUBLE, s VARCHAR(30), t TEXT, b BLOB, l VARCHAR(2044))",
        "CREATE TABLE dlog (id INTEGER PRIMARY KEY)",
        "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 3000) "
        "INSERT INTO d SELECT i, CASE WHEN i % 11 = 0 THEN NULL ELSE i * 7 % 101 END, i / 8.0, "
        "CASE i % 5 WHEN 0 THEN NULL WHEN 1 THEN '' WHEN 2 THEN printf('%.30c', char(97 + i % 26)) ELSE 's' || i END, "
        "CASE WHEN i % 13 = 0 THEN NULL ELSE printf('%.*c', i * 53 % 2600, char(97 + i % 26)) END, "
        "CASE i % 6 WHEN 0 THEN NULL WHEN 1 THEN x'' WHEN 2 THEN zeroblob(1024 + i % 3 - 1) "
        "ELSE CAST(printf('%.*c', i * 37 % 3100, char(65 + i % 26)) AS BLOB) END, "
        "CASE i % 7 WHEN 0 THEN NULL WHEN 1 THEN '' ELSE printf('%.*c', i * 211 % 2045, char(65 + i % 26)) END FROM r",
        // Texts beyond ASCII, of two and four bytes a character, some of
        // the VarChar's full length.
        ("UPDATE d SET s = CASE WHEN id % 4 = 0 THEN printf('%.30c', char(233)) ELSE char(233, 8364, 128512) || id END "
         "WHERE id % 9 = 4"),
        "INSERT INTO dlog VALUES (1)",
    };
    for (char const* text : setup) ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text << ": " << sqlite3_errmsg(peer);
    ConvertPeerIntoOurs();
    for (char const* text : {"CREATE INDEX dk ON d (k)", "CREATE INDEX ds ON d (s)"}) ASSERT_EQ(ExecOurs(text), 0u) << text;
    auto check = [&](char const* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(DiffEveryTable(), "");
        for (char const* query : {"SELECT id FROM d WHERE k = 5", "SELECT COUNT(*) FROM d WHERE s = ''",
                                  "SELECT id FROM d WHERE s >= 's2' AND s < 's3'", "SELECT COUNT(*), SUM(x) FROM d WHERE k IS NULL"})
            EXPECT_EQ(DiffersAsText(query, nullptr, Compare::kMultiset), "") << query;
        smart_ptr<I_TableEx> d = db->get_BaseDatabase()->get_Table(String("d"));
        for (char const* field : {"s", "t", "b", "l"}) EXPECT_TRUE(d->get_Field(String(field))->Diagnose(nullptr, kVerbose_None)) << field;
    };
    auto both = [&](char const* text) {
        EXPECT_EQ(ExecOurs(text), 0u) << text;
        EXPECT_EQ(ExecSqlite(text), SQLITE_OK) << text;
    };

    // Ours alone: the trigger runs after the set went and repeats dlog's
    // key, so the statement is undone from its runs (SQLite has no
    // statement triggers; it is not asked).
    ASSERT_EQ(ExecOurs("CREATE TRIGGER dfail AFTER DELETE ON d FOR EACH STATEMENT BEGIN INSERT INTO dlog VALUES (1); END"), 0u);
    EXPECT_NE(ExecOurs("DELETE FROM d WHERE id <= 2000"), 0u);
    check("after a statement undone");
    ASSERT_EQ(ExecOurs("DROP TRIGGER dfail"), 0u);

    both("BEGIN TRANSACTION");
    for (char const* step : {"DELETE FROM d WHERE id <= 400", "DELETE FROM d WHERE id BETWEEN 350 AND 900 OR k = 7",
                             "UPDATE d SET s = 'u' || id, t = NULL WHERE id BETWEEN 1000 AND 1100",
                             "DELETE FROM d WHERE id <= 1200", "DELETE FROM d WHERE k IS NULL"})
        EXPECT_EQ(DiffersAsChange(step), "") << step;
    both("ROLLBACK");
    check("after a ROLLBACK of overlapping deletes");

    both("BEGIN TRANSACTION");
    EXPECT_EQ(DiffersAsChange("DELETE FROM d WHERE id <= 100"), "");
    both("ALTER TABLE d ADD COLUMN z INTEGER");
    EXPECT_EQ(DiffersAsChange("DELETE FROM d WHERE id <= 700"), "");
    EXPECT_EQ(DiffersAsChange("DELETE FROM d WHERE id > 2900"), "");
    both("ROLLBACK");
    check("after a ROLLBACK across a column added");

    auto* base = dynamic_cast<Database_imp*>(db->get_BaseDatabase().get());
    ASSERT_TRUE(base);
    ChangeLog* log = base->get_ChangeLog();
    ASSERT_TRUE(log);
    // The sets' cells are kept in their columns' runs alone, no entry of a
    // value a field and record; a statement's runs leave their room to the
    // next statement's.
    both("BEGIN TRANSACTION");
    for (char const* step : {"DELETE FROM d WHERE id <= 1000", "DELETE FROM d WHERE id BETWEEN 2000 AND 2400 OR k = 7"})
        EXPECT_EQ(DiffersAsChange(step), "") << step;
    EXPECT_EQ(log->get_ValueEntries(), 0u);
    both("ROLLBACK");
    check("after a ROLLBACK of sets kept in runs alone");
    for (char const* step : {"DELETE FROM d WHERE id > 2600", "DELETE FROM d WHERE id BETWEEN 1000 AND 1300"}) {
        EXPECT_GT(log->get_SpareRunBytes(), 0u);
        EXPECT_LE(log->get_SpareRunBytes(), ChangeLog::kSpareRunRoom);
        EXPECT_EQ(DiffersAsChange(step), "") << step;
    }
    check("after deletes each in a statement of its own");
    for (bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "COMMIT" : "ROLLBACK");
        log->put_SpillRoom(50);
        both("BEGIN TRANSACTION");
        for (char const* step : {"DELETE FROM d WHERE id BETWEEN 1 AND 600", "DELETE FROM d WHERE id BETWEEN 500 AND 1500",
                                 "DELETE FROM d WHERE s = ''", "DELETE FROM d WHERE id > 2500"})
            EXPECT_EQ(DiffersAsChange(step), "") << step;
        EXPECT_GT(log->get_SpilledBytes(), 0u);
        both(commit ? "COMMIT" : "ROLLBACK");
        log->put_SpillRoom(ChangeLog::kSpillRoom);
        check("after the spilled transaction");
        Reopen();
        check("after reopening");
        base = dynamic_cast<Database_imp*>(db->get_BaseDatabase().get());
        ASSERT_TRUE(base);
        log = base->get_ChangeLog();
        ASSERT_TRUE(log);
    }
}

// Fixed-width texts (CHAR, STRING) kept in column runs from their cells:
// NULLs, empty texts, texts of the column's full length, texts beyond
// ASCII, a NOT NULL column, records deleted before; each set undone by a
// ROLLBACK, from memory and from the log's file, and after a reopen.
TEST_F(DataChangeDifferential, FixedTextSetsComeBackFromTheirColumnRuns) {
    char const* const setup[] = {
        "CREATE TABLE f (id INTEGER PRIMARY KEY, a CHAR(8), b STRING(300), c CHAR(12) NOT NULL, k INTEGER)",
        "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 2000) "
        "INSERT INTO f SELECT i, CASE i % 5 WHEN 0 THEN NULL WHEN 1 THEN '' WHEN 2 THEN printf('%.8c', char(97 + i % 26)) "
        "ELSE 'a' || i END, "
        "CASE i % 7 WHEN 0 THEN NULL WHEN 1 THEN '' WHEN 2 THEN printf('%.300c', char(233)) "
        "ELSE printf('%.*c', i % 300, char(65 + i % 26)) END, "
        "CASE i % 3 WHEN 0 THEN '' ELSE char(8364, 128512) || i END, i % 10 FROM r",
        "DELETE FROM f WHERE id % 17 = 3",
    };
    for (char const* text : setup) ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text << ": " << sqlite3_errmsg(peer);
    ConvertPeerIntoOurs();
    auto both = [&](char const* text) {
        EXPECT_EQ(ExecOurs(text), 0u) << text;
        EXPECT_EQ(ExecSqlite(text), SQLITE_OK) << text;
    };
    // Ours alone (SQLite has no statement triggers): the trigger repeats
    // flog's key, so each statement is undone from its runs.
    for (char const* text : {"CREATE TABLE flog (id INTEGER PRIMARY KEY)", "INSERT INTO flog VALUES (1)",
                             "CREATE TRIGGER fu AFTER UPDATE ON f FOR EACH STATEMENT BEGIN INSERT INTO flog VALUES (1); END",
                             "CREATE TRIGGER fd AFTER DELETE ON f FOR EACH STATEMENT BEGIN INSERT INTO flog VALUES (1); END"})
        ASSERT_EQ(ExecOurs(text), 0u) << text;
    for (char const* step : {"UPDATE f SET a = NULL, b = '', c = 'y' WHERE id <= 1500", "DELETE FROM f WHERE id > 300"})
        EXPECT_NE(ExecOurs(step), 0u) << step;
    for (char const* text : {"DROP TRIGGER fu", "DROP TRIGGER fd", "DROP TABLE flog"}) ASSERT_EQ(ExecOurs(text), 0u) << text;
    EXPECT_EQ(DiffEveryTable(), "") << "after statements undone";
    auto* base = dynamic_cast<Database_imp*>(db->get_BaseDatabase().get());
    ASSERT_TRUE(base);
    ChangeLog* log = base->get_ChangeLog();
    ASSERT_TRUE(log);
    for (std::size_t room : {ChangeLog::kSpillRoom, std::size_t{50}}) {
        SCOPED_TRACE("spill room " + std::to_string(room));
        log->put_SpillRoom(room);
        both("BEGIN TRANSACTION");
        // The texts' cells are kept in their columns' runs alone.
        EXPECT_EQ(DiffersAsChange("DELETE FROM f WHERE id <= 300"), "");
        EXPECT_EQ(log->get_ValueEntries(), 0u);
        for (char const* step : {"DELETE FROM f WHERE id <= 500", "UPDATE f SET a = NULL, b = '' WHERE id BETWEEN 400 AND 1200",
                                 "UPDATE f SET c = 'x' WHERE k < 5", "DELETE FROM f WHERE id BETWEEN 1000 AND 1600 OR k = 7"})
            EXPECT_EQ(DiffersAsChange(step), "") << step;
        both("ROLLBACK");
        log->put_SpillRoom(ChangeLog::kSpillRoom);
        EXPECT_EQ(DiffEveryTable(), "");
        Reopen();
        EXPECT_EQ(DiffEveryTable(), "");
        base = dynamic_cast<Database_imp*>(db->get_BaseDatabase().get());
        ASSERT_TRUE(base);
        log = base->get_ChangeLog();
        ASSERT_TRUE(log);
    }
}

TEST_F(DataChangeDifferential, TheSpareRoomOfDeletedSetsGoesOnceOnlyQueriesRun) {
    // A closed statement's column runs were kept for the next statement's
    // runs until the database closed, up to 16 MiB, however long it then
    // only answered queries.
    ChangeLog* log = LoadTableOfSpareRoom();
    ASSERT_TRUE(log);
    // Sets of at most half as many records as that wait that many
    // statements; a larger set's room waits twice its records.
    std::uint32_t const most = ChangeLog::kStatementsKeepingSpareRoom;
    auto queries = [&](std::uint32_t n) {
        for (std::uint32_t i = 0; i < n; ++i) ASSERT_TRUE(db->SqlSelect(String("SELECT COUNT(*) FROM g WHERE k = 3")));
    };
    struct Case {
        char const* change;
        std::uint32_t queriesAfter;
        bool kept;
    } const cases[] = {
        {"DELETE FROM g WHERE id <= 100", 0, true},
        {"DELETE FROM g WHERE id BETWEEN 101 AND 200", most - 1, true},
        // The room a statement took and gave back counts as in use again.
        {"UPDATE g SET x = x + 1 WHERE id BETWEEN 201 AND 328", most - 1, true},
        {"DELETE FROM g WHERE id BETWEEN 401 AND 500", most, false},
        // An insert takes no runs: what it leaves is what the queries left.
        {"INSERT INTO g VALUES (30001, 1, 1.0)", most, false},
        {"DELETE FROM g WHERE id BETWEEN 501 AND 600", 2 * most, false},
        // 400 records: their room waits 800 statements, then goes.
        {"DELETE FROM g WHERE id BETWEEN 1001 AND 1400", 799, true},
        {"DELETE FROM g WHERE id BETWEEN 2001 AND 2400", 800, false},
        // The count the last set gave holds until the room goes: a small
        // set after a large one waits as a small one.
        {"DELETE FROM g WHERE id BETWEEN 3001 AND 3400", 0, true},
        {"DELETE FROM g WHERE id BETWEEN 3401 AND 3500", most, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.change);
        EXPECT_EQ(ExecOurs(c.change), 0u);
        ASSERT_EQ(ExecSqlite(c.change), SQLITE_OK);
        queries(c.queriesAfter);
        EXPECT_EQ(log->get_SpareRunBytes() > 0, c.kept);
        // Its own queries count as the others.
        EXPECT_EQ(DiffEveryTable(), "");
    }
}

TEST_F(DataChangeDifferential, TheSpareRoomOfDeletedSetsGoesOnceOnlyInsertsRun) {
    // Only queries counted: a host that went on inserting after a DELETE
    // kept the room, up to 16 MiB, until the database closed.
    ChangeLog* log = LoadTableOfSpareRoom();
    ASSERT_TRUE(log);
    std::uint32_t const most = ChangeLog::kStatementsKeepingSpareRoom;
    long long next = 100000;
    auto both = [&](std::string const& text) {
        EXPECT_EQ(ExecOurs(text.c_str()), 0u) << text;
        ASSERT_EQ(ExecSqlite(text.c_str()), SQLITE_OK) << text << ": " << sqlite3_errmsg(peer);
    };
    struct Case {
        char const* change;
        std::uint32_t inserts;
        std::uint32_t queries;
        bool inTransaction;  // the inserts between BEGIN and COMMIT
        bool kept;
    } const cases[] = {
        {"DELETE FROM g WHERE id <= 100", most - 1, 0, false, true},
        // Counted from the last DELETE, not from the first.
        {"DELETE FROM g WHERE id BETWEEN 101 AND 200", most, 0, false, false},
        {"UPDATE g SET x = x + 1 WHERE id BETWEEN 201 AND 328", most - 1, 0, false, true},
        // Inserts and queries count alike.
        {"DELETE FROM g WHERE id BETWEEN 401 AND 500", most / 2, most / 2, false, false},
        {"DELETE FROM g WHERE id BETWEEN 501 AND 600", most, 0, true, false},
        {"DELETE FROM g WHERE id BETWEEN 601 AND 700", 2, 0, true, true},
        // A host that puts back a row at a time what a DELETE of 400 took
        // keeps the room for the next DELETE: it waits 800 statements.
        {"DELETE FROM g WHERE id BETWEEN 1001 AND 1400", 400, 0, false, true},
        {"DELETE FROM g WHERE id BETWEEN 1401 AND 1800", 799, 0, false, true},
        {"DELETE FROM g WHERE id BETWEEN 2001 AND 2400", 800, 0, false, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.change);
        both(c.change);
        ASSERT_GT(log->get_SpareRunBytes(), 0u);
        if (c.inTransaction) both("BEGIN TRANSACTION");
        for (std::uint32_t i = 0; i < c.inserts; ++i, ++next)
            both("INSERT INTO g VALUES (" + std::to_string(next) + ", " + std::to_string(next % 97) + ", 0.5)");
        if (c.inTransaction) both("COMMIT");
        for (std::uint32_t i = 0; i < c.queries; ++i)
            ASSERT_TRUE(db->SqlSelect(String("SELECT COUNT(*) FROM g WHERE k = 3")));
        EXPECT_EQ(log->get_SpareRunBytes() > 0, c.kept);
        EXPECT_EQ(DiffEveryTable(), "");
    }
}

// ---- updates of a few columns
//
// w(id primary key, a, b, c indexed, s, e) of 3,000 rows, a CHECK (a < b)
// over two columns, a unique pair (c, s), an index over (c, e), and wlog
// for a row trigger. An
// UPDATE of one or two columns reads only the columns it needs of each
// record: the columns set, those its values read and those the table's
// rules read; each rule must still see the whole record as it is, and a
// refusal part way must leave every record as it was, also after a reopen.
// (SQLite takes the CHECK as a trigger: its column CHECKs cannot be added.)
TEST_F(DataChangeDifferential, UpdatesOfFewColumnsKeepTheRulesOverTheOthers) {
    int constexpr kRows = 3000;
    for (unsigned seed = 1; seed <= 3 && !HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        DropLoaded();
        std::mt19937 rng(seed);
        TableSpec w;
        w.name = "w";
        w.columns = {{"id", kTypeLong, 0, false, "INTEGER"}, {"a", kTypeLong, 0, false, "INTEGER"},
                     {"b", kTypeLong, 0, false, "INTEGER"},  {"c", kTypeLong, 0, true, "INTEGER"},
                     {"s", kTypeVarChar, 24, false, "TEXT"},  {"e", kTypeLong, 0, false, "INTEGER"}};
        w.columns[0].primary = true;
        // b - a: 1,000 and more, 300 at one record past the middle.
        int const narrow = 1500 + static_cast<int>(rng() % 400);
        for (int i = 1; i <= kRows; ++i)
            w.rows.push_back({Cell::Int(i), Cell::Int(i), Cell::Int(i + (i == narrow ? 300 : 1000 + i % 7)),
                              Cell::Int(i % 500), Cell::Text((rng() % 6 ? "s" : "t") + std::to_string(i)), Cell::Int(i % 13)});
        TableSpec wlog;
        wlog.name = "wlog";
        wlog.columns = {{"id", kTypeLong, 0, false, "INTEGER"}, {"b", kTypeLong, 0, false, "INTEGER"},
                        {"s", kTypeVarChar, 24, false, "TEXT"}};
        Load(w);
        Load(wlog);
        for (auto const& [ours, theirs] :
             std::vector<std::pair<char const*, char const*>>{
                 {"ALTER TABLE w ADD CONSTRAINT wab CHECK (a < b)",
                  "CREATE TRIGGER wab BEFORE UPDATE ON w FOR EACH ROW WHEN NOT (NEW.a < NEW.b) "
                  "BEGIN SELECT RAISE(ABORT, 'wab'); END"},
                 {"ALTER TABLE w ADD CONSTRAINT wcs UNIQUE (c, s)", "CREATE UNIQUE INDEX wcs ON w (c, s)"},
                 // e is in no rule but this index's key
                 {"CREATE INDEX wce ON w (c, e)", "CREATE INDEX wce ON w (c, e)"}}) {
            ASSERT_EQ(ExecOurs(ours), 0u) << ours;
            ASSERT_EQ(ExecSqlite(theirs), SQLITE_OK) << theirs;
        }
        struct Change {
            char const* text;
            bool refused;
        } const changes[] = {
            {"UPDATE w SET a = a + 1 WHERE id <= 2000", false},
            // refused by the CHECK at the narrow record, after hundreds
            {"UPDATE w SET a = a + 500 WHERE id BETWEEN 100 AND 2500", true},
            {"UPDATE w SET b = b + 7 WHERE id > 1200", false},
            // the CHECK reads a, which the statement does not set
            {"UPDATE w SET b = b - 1001 WHERE id >= 40", true},
            {"UPDATE w SET c = c + 1 WHERE id > 10", false},
            {"UPDATE w SET s = 'z' || s WHERE id < 1500", false},
            // refused by the unique pair at its second record with c = 8
            {"UPDATE w SET s = 'dup' WHERE c = 8", true},
            {"UPDATE w SET a = b - 2, s = 'n' || id WHERE id BETWEEN 700 AND 900", false},
            {"UPDATE w SET c = c * 2 WHERE a > 2000", false},
        };
        char const* const byIndex[] = {"SELECT id, c FROM w WHERE c BETWEEN 50 AND 80",
                                       "SELECT id, a, b FROM w WHERE c = 9 OR c = 501", "SELECT COUNT(*), SUM(a) FROM w WHERE c < 300",
                                       "SELECT id FROM w WHERE c = 10 AND e = 3", "SELECT id, e FROM w WHERE c = 11"};
        auto run = [&](Change const& change) {
            SCOPED_TRACE(change.text);
            EXPECT_EQ(DiffersAsChange(change.text), "");
            EXPECT_EQ(lastChangeRefused, change.refused);
            EXPECT_EQ(TablesDiffer(), "");
            for (char const* query : byIndex) EXPECT_EQ(DiffersAsText(query, nullptr, Compare::kMultiset), "") << query;
        };
        for (Change const& change : changes) run(change);
        Reopen();
        EXPECT_EQ(TablesDiffer(), "") << "after reopening";
        // A row trigger sees every column of OLD and NEW.
        char const* const trigger =
            "CREATE TRIGGER wu AFTER UPDATE ON w FOR EACH ROW WHEN NEW.a % 100 = 0 "
            "BEGIN INSERT INTO wlog VALUES (NEW.id, OLD.b, NEW.s); END";
        ASSERT_EQ(ExecOurs(trigger), 0u);
        ASSERT_EQ(ExecSqlite(trigger), SQLITE_OK);
        run({"UPDATE w SET a = a + 1 WHERE id BETWEEN 10 AND 2600", false});
        run({"UPDATE w SET a = a + 600 WHERE id BETWEEN 10 AND 2600", true});
        Reopen();
        EXPECT_EQ(TablesDiffer(), "") << "after reopening";
    }
}

// An UPDATE of one column computed from plain columns of the row writes
// that column alone, over the whole set: its index, NOT NULL, the values'
// fit, the rules over the columns it sets, the triggers of other tables
// that run it, and the undo of statements and transactions that change
// the same rows again (the rows' first images keep that column alone).
TEST_F(DataChangeDifferential, UpdatesOfOneColumnWriteItAloneUnderEveryRule) {
    char const* const setup[] = {
        "CREATE TABLE m (id INTEGER PRIMARY KEY, k INTEGER, v REAL NOT NULL, n INTEGER NOT NULL, s VARCHAR(30), "
        "c INTEGER CHECK (c < 5000), u INTEGER UNIQUE)",
        "CREATE TABLE mlog (id INTEGER PRIMARY KEY, k INTEGER)",
        "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 3000) "
        "INSERT INTO m SELECT i, i * 7919 % 3001, i / 8.0, i % 97, CASE i % 7 WHEN 0 THEN NULL ELSE 's' || i END, "
        "i, i FROM r",
    };
    for (char const* text : setup) ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text << ": " << sqlite3_errmsg(peer);
    ConvertPeerIntoOurs();
    ASSERT_EQ(ExecOurs("CREATE INDEX mk ON m (k)"), 0u);
    // A row trigger of another table runs an UPDATE of m.
    char const* const trigger =
        "CREATE TRIGGER ml AFTER INSERT ON mlog FOR EACH ROW BEGIN UPDATE m SET v = v + 1 WHERE k < NEW.k; END";
    ASSERT_EQ(ExecOurs(trigger), 0u);
    ASSERT_EQ(ExecSqlite(trigger), SQLITE_OK);
    char const* const byIndex[] = {"SELECT id, v FROM m WHERE k BETWEEN 100 AND 160", "SELECT COUNT(*), SUM(id) FROM m WHERE k < 900",
                                   "SELECT id FROM m WHERE k = 3001 OR k = 7", "SELECT id, k FROM m WHERE u BETWEEN 10 AND 20"};
    auto check = [&](char const* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(DiffEveryTable(), "");
        for (char const* query : byIndex) EXPECT_EQ(DiffersAsText(query, nullptr, Compare::kMultiset), "") << query;
    };
    auto both = [&](char const* text) {
        EXPECT_EQ(ExecOurs(text), 0u) << text;
        EXPECT_EQ(ExecSqlite(text), SQLITE_OK) << text;
    };
    struct Step {
        char const* text;
        bool refused;
    } const steps[] = {
        {"UPDATE m SET v = v * 1.01 WHERE k < 300", false},
        {"UPDATE m SET v = k / 2.0 + n WHERE id > 2500", false},
        // the indexed column moves its rows' keys
        {"UPDATE m SET k = k + 3 WHERE id % 3 = 0", false},
        {"UPDATE m SET k = NULL WHERE k BETWEEN 1000 AND 1100", false},
        {"UPDATE m SET s = s || '-' || k WHERE k < 500", false},
        {"UPDATE m SET s = UPPER(s) WHERE id BETWEEN 100 AND 2900", false},
        // refused at a row past the first hundreds: no row keeps its change
        {"UPDATE m SET n = CASE WHEN id = 1777 THEN NULL ELSE n + 1 END WHERE id > 300", true},
        {"UPDATE m SET v = CASE WHEN id = 2222 THEN NULL ELSE v END WHERE id > 10", true},
        // the CHECK and the unique key over the column set
        {"UPDATE m SET c = c + 2100 WHERE id > 100", true},
        {"UPDATE m SET u = u + 5000 WHERE id < 2000", false},
        {"UPDATE m SET n = n * 2 WHERE k > 1500", false},
    };
    for (Step const& step : steps) {
        SCOPED_TRACE(step.text);
        EXPECT_EQ(DiffersAsChange(step.text), "");
        EXPECT_EQ(lastChangeRefused, step.refused);
        check(step.text);
    }
    EXPECT_EQ(DiffersAsChange("INSERT INTO mlog VALUES (1, 400)"), "");
    check("after the trigger");
    // The same rows changed again in one transaction, column after column
    // and then deleted, all undone.
    both("BEGIN TRANSACTION");
    for (char const* step : {"UPDATE m SET v = v - 1 WHERE k < 2000", "UPDATE m SET n = n + 5 WHERE k BETWEEN 1000 AND 2500",
                             "UPDATE m SET v = v * 3 WHERE id % 2 = 0", "UPDATE m SET k = k - 1 WHERE id < 1500",
                             "DELETE FROM m WHERE k < 700", "UPDATE m SET s = 'x' || n WHERE id > 1000",
                             "INSERT INTO mlog VALUES (2, 2000)"})
        EXPECT_EQ(DiffersAsChange(step), "") << step;
    both("ROLLBACK");
    check("after ROLLBACK");
    both("BEGIN TRANSACTION");
    EXPECT_EQ(DiffersAsChange("UPDATE m SET v = v + n WHERE k < 1000"), "");
    EXPECT_EQ(DiffersAsChange("UPDATE m SET n = CASE WHEN id = 2990 THEN NULL ELSE 0 END WHERE k < 3000"), "");
    EXPECT_TRUE(lastChangeRefused);
    EXPECT_EQ(DiffersAsChange("UPDATE m SET k = k * 2 WHERE v > 100"), "");
    both("COMMIT");
    check("after COMMIT");
    Reopen();
    check("after reopening");
}

// Many rows of one statement that search the target between them, through
// its not-unique index on h: each search must see every row added before it.
TEST_F(DataChangeDifferential, ManyRowsSearchingTheTargetMidStatementSeeEveryRowAdded) {
    int constexpr kRows = 3000;
    DropLoaded();
    for (TableSpec const& t : BigTables(1, kRows)) Load(t);
    // ids repeat after 1500: each clash counts the rows of its h so far
    ChangeCase const changes[] = {
        {"INSERT INTO dup SELECT id % 1500, h % 100, id, v, s FROM big "
         "ON DUPLICATE KEY UPDATE v = (SELECT COUNT(*) FROM dup d WHERE d.h = dup.h)",
         "INSERT INTO dup SELECT id % 1500, h % 100, id, v, s FROM big WHERE true "
         "ON CONFLICT (id) DO UPDATE SET v = (SELECT COUNT(*) FROM dup d WHERE d.h = dup.h)"},
        {"INSERT INTO dup SELECT id + 10000, h % 100, id + 10000, v, s FROM big ON DUPLICATE KEY UPDATE v = 0",
         "INSERT INTO dup SELECT id + 10000, h % 100, id + 10000, v, s FROM big WHERE true "
         "ON CONFLICT (id) DO UPDATE SET v = 0"},
        {"INSERT INTO dup SELECT id % 700 + 10000, h % 100, id + 20000, v, s FROM big "
         "ON DUPLICATE KEY UPDATE v = (SELECT COUNT(*) FROM dup d WHERE d.h = dup.h AND d.v > 5)",
         "INSERT INTO dup SELECT id % 700 + 10000, h % 100, id + 20000, v, s FROM big WHERE true "
         "ON CONFLICT (id) DO UPDATE SET v = (SELECT COUNT(*) FROM dup d WHERE d.h = dup.h AND d.v > 5)"},
        {"INSERT INTO dup SELECT id % 900 + 10000, h % 100, id + 30000, v, s FROM big "
         "ON DUPLICATE KEY UPDATE v = (SELECT COUNT(*) FROM dup d WHERE d.h BETWEEN dup.h AND dup.h + 2) + "
         "COALESCE((SELECT MIN(d.h) FROM dup d WHERE d.h > dup.h), 0) + (SELECT COUNT(*) FROM dup d WHERE d.h IN (dup.h, 3))",
         "INSERT INTO dup SELECT id % 900 + 10000, h % 100, id + 30000, v, s FROM big WHERE true "
         "ON CONFLICT (id) DO UPDATE SET v = (SELECT COUNT(*) FROM dup d WHERE d.h BETWEEN dup.h AND dup.h + 2) + "
         "COALESCE((SELECT MIN(d.h) FROM dup d WHERE d.h > dup.h), 0) + (SELECT COUNT(*) FROM dup d WHERE d.h IN (dup.h, 3))"},
    };
    for (ChangeCase const& c : changes) {
        SCOPED_TRACE(c.ours);
        EXPECT_EQ(DiffersAsChange(c.ours, c.sqlite), "");
        EXPECT_FALSE(lastChangeRefused);
        EXPECT_EQ(TablesDiffer(), "");
        EXPECT_EQ(DiffersAsText("SELECT id, v FROM dup WHERE h = 7", nullptr, Compare::kMultiset), "");
    }
    Reopen();
    EXPECT_EQ(TablesDiffer(), "") << "after reopening";
}

// A change refused part way puts back every BLOB and text it had changed
// or removed, as SQLite does: values around the segment size (1024 bytes)
// and past it, empty values apart from NULL, texts past the stored-text
// limit; also in a picture column; also after a reopen.
TEST_F(DataChangeDifferential, ARefusedChangePutsBackEveryBlobAndText) {
    char const* const setup[] = {
        "CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER NOT NULL CHECK (n < 100000), u INTEGER UNIQUE, b BLOB, "
        "s TEXT)",
        "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 300) "
        "INSERT INTO t SELECT i, i, i, CASE i % 9 WHEN 0 THEN NULL WHEN 1 THEN x'' WHEN 2 THEN x'00ff00' "
        "WHEN 3 THEN zeroblob(1024 + i % 3 - 1) WHEN 4 THEN zeroblob(i * 13 % 2100) "
        "ELSE CAST(printf('%.*c', i * 37 % 3100, char(65 + i % 26)) AS BLOB) END, "
        "CASE WHEN i % 13 = 0 THEN NULL ELSE printf('%.*c', i * 53 % 2600, char(97 + i % 26)) END FROM r",
        "CREATE TABLE c (id INTEGER PRIMARY KEY, tid INTEGER REFERENCES t(id) ON DELETE RESTRICT)",
        "INSERT INTO c VALUES (1, 270)",
    };
    for (char const* text : setup) ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text << ": " << sqlite3_errmsg(peer);
    ConvertPeerIntoOurs();

    // A picture column holds the same bytes and puts them back alike.
    for (char const* text : {"CREATE TABLE p (id INTEGER, n INTEGER NOT NULL, b PICTURE)",
                             "INSERT INTO p SELECT id, n, b FROM t"})
        ASSERT_EQ(ExecOurs(text), 0u) << text;
    EXPECT_NE(ExecOurs("UPDATE p SET b = NULL, n = CASE WHEN id = 280 THEN NULL ELSE n END"), 0u);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(DiffersAsText("SELECT id, b FROM p", "SELECT id, b FROM t", Compare::kMultiset), "");
        Reopen();
    }
    ASSERT_EQ(ExecOurs("DROP TABLE p"), 0u);

    struct Step {
        char const* ours;
        char const* sqlite;  // null: the same text
        bool refused;
    } const steps[] = {
        {"UPDATE t SET b = NULL, n = CASE WHEN id = 280 THEN NULL ELSE n END", nullptr, true},
        {"UPDATE t SET b = NULL, s = 'x', u = CASE WHEN id = 250 THEN 1 ELSE u END WHERE id > 1", nullptr, true},
        {"UPDATE t SET s = NULL, b = NULL, n = n + CASE WHEN id = 290 THEN 100000 ELSE 0 END", nullptr, true},
        {"DELETE FROM t WHERE id > 5", nullptr, true},
        {"INSERT INTO t (id, n) SELECT id, n FROM t ON DUPLICATE KEY UPDATE b = NULL, s = NULL, "
         "n = CASE WHEN t.id = 280 THEN NULL ELSE t.n END",
         "INSERT INTO t (id, n) SELECT id, n FROM t WHERE true ON CONFLICT (id) DO UPDATE SET b = NULL, s = NULL, "
         "n = CASE WHEN t.id = 280 THEN NULL ELSE t.n END",
         true},
        {"MERGE INTO t USING c ON t.id > c.id WHEN MATCHED THEN UPDATE SET b = NULL, "
         "n = CASE WHEN t.id = 280 THEN NULL ELSE t.n END",
         "UPDATE t SET b = NULL, n = CASE WHEN id = 280 THEN NULL ELSE n END WHERE id > 1", true},
        {"MERGE INTO t USING c ON t.id > c.id WHEN MATCHED THEN DELETE", "DELETE FROM t WHERE id > 1", true},
        {"UPDATE t SET b = NULL WHERE id % 7 = 0", nullptr, false},
        {"DELETE FROM t WHERE id % 11 = 0", nullptr, false},
        {"UPDATE t SET b = NULL, s = NULL, n = CASE WHEN id = 280 THEN NULL ELSE n END", nullptr, true},
        {"DELETE FROM t WHERE id > 5", nullptr, true},
    };
    for (Step const& step : steps) {
        SCOPED_TRACE(step.ours);
        EXPECT_EQ(DiffersAsChange(step.ours, step.sqlite), "");
        EXPECT_EQ(lastChangeRefused, step.refused);
        EXPECT_EQ(DiffEveryTable(), "");
        // Every chain a cell names is whole and no other is taken.
        smart_ptr<I_TableEx> t = db->get_BaseDatabase()->get_Table(String("t"));
        for (char const* field : {"b", "s"}) EXPECT_TRUE(t->get_Field(String(field))->Diagnose(nullptr, kVerbose_None)) << field;
    }
    Reopen();
    EXPECT_EQ(DiffEveryTable(), "") << "after reopening";
}

// ---- random scripts

// src(sk, sv, st), the source of most MERGEs, which no statement changes:
// keys 1 to 60 (the parents' and the fresh), a key twice in some seeds
// (two sources for one target), in some a NULL key, a NULL or -1 value.
TableSpec Sources(unsigned seed) {
    std::mt19937 rng(seed * 7919u);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    TableSpec src;
    src.name = "src";
    src.columns = {{"sk", kTypeLong, 0, false, "INTEGER"}, {"sv", kTypeLong, 0, false, "INTEGER"},
                   {"st", kTypeVarChar, 20, false, "TEXT"}};
    std::vector<int> keys(60);
    for (int i = 0; i < 60; ++i) keys[static_cast<std::size_t>(i)] = i + 1;
    std::shuffle(keys.begin(), keys.end(), rng);
    keys.resize(12);
    if (pick(3) == 0) keys[11] = keys[0];
    for (std::size_t i = 0; i < keys.size(); ++i)
        src.rows.push_back({i == 5 && pick(8) == 0 ? Cell::Null() : Cell::Int(keys[i]),
                            i == 3 && pick(3) == 0 ? Cell::Null() : Cell::Int(pick(11) - (i == 4 ? 1 : 0)),
                            pick(6) ? Cell::Text("m" + std::to_string(pick(4))) : Cell::Null()});
    return src;
}

class Script {
public:
    explicit Script(unsigned seed) : mRng(seed), mBeside(seed + 4711u) {}

    Step Next() {
        switch (Pick(15)) {
            case 0:
            case 1: return {InsertValues()};
            case 2: return {InsertSelect()};
            case 3: return {Pick(4) ? "INSERT INTO c2 DEFAULT VALUES" : "INSERT INTO c1 DEFAULT VALUES"};
            case 4: return Pick(4) ? Step{UpdateParent()} : TradeParentKeys();
            case 5: return Pick(2) ? Step{UpdateParent()} : UpdatePairs();
            case 6: return {UpdateChild()};
            case 7:
            case 8: return {Delete()};
            case 9: return {Pick(3) ? InsertChild() : Delete()};
            case 10:
            case 11: return Upsert();
            case 12:
            case 13: return Merge();
            default: return Pick(3) ? Step{Delete()} : Truncate();
        }
    }

private:
    int Pick(int n) { return static_cast<int>(mRng() % static_cast<unsigned>(n)); }
    // The comparison, a third of the time; else nothing.
    std::string Beside(std::string const& comparison) { return mBeside() % 3 == 0 ? comparison : ""; }
    std::string Key() { return std::to_string(1 + Pick(40)); }
    std::string OrNull(std::string v) { return Pick(6) ? v : "NULL"; }
    std::string V() { return OrNull(std::to_string(Pick(12) - 1)); }  // -1 fails the CHECK, NULL the NOT NULL
    std::string Text() { return OrNull("'t" + std::to_string(Pick(6)) + "'"); }
    // An id no record holds: far from every id the other statements make.
    std::string FreshId() { return std::to_string(100000 + 1000 * ++mFresh); }

    std::string Where(char const* table) {
        std::string const t = table;
        switch (Pick(7)) {
            case 0: return "id = " + Key();
            case 1: return "id < " + Key();
            case 2: return "v BETWEEN " + std::to_string(Pick(5)) + " AND " + std::to_string(3 + Pick(6));
            case 3: return "w IS NULL";
            case 4: return "u > " + std::to_string(100 + Pick(30)) + " OR s = 't1'";
            case 5: return "id IN (" + Key() + ", " + Key() + ", " + Key() + ")";
            default: return "v > " + std::to_string(Pick(12)) + (t == "p" ? " AND w IS NOT NULL" : "");
        }
    }

    std::string ChildWhere() {
        switch (Pick(4)) {
            case 0: return "pid = " + Key();
            case 1: return "x IS NULL";
            case 2: return "cid < " + std::to_string(Pick(30));
            default: return "x > " + std::to_string(Pick(9));
        }
    }

    // One row: id, u, v, w, s in a random column order (all five, or some).
    std::string InsertValues() {
        std::vector<std::string> names = {"id", "u", "v", "w", "s"};
        std::shuffle(names.begin(), names.end(), mRng);
        std::size_t const n = Pick(3) ? names.size() : 3;
        names.resize(n);
        if (std::find(names.begin(), names.end(), "id") == names.end()) names[0] = "id";
        std::string cols, rows;
        for (std::size_t i = 0; i < names.size(); ++i) cols += (i ? ", " : "") + names[i];
        int const count = 1 + Pick(4);
        for (int r = 0; r < count; ++r) {
            std::string row;
            for (std::size_t i = 0; i < names.size(); ++i) {
                std::string const& c = names[i];
                std::string v = c == "id" ? (Pick(12) ? std::to_string(100 + Pick(60)) : Key())
                              : c == "u"  ? OrNull(std::to_string(100 + Pick(60)))
                              : c == "v"  ? V()
                              : c == "w"  ? OrNull(std::to_string(Pick(9)))
                                          : Text();
                row += (i ? ", " : "") + v;
            }
            rows += (r ? ", (" : "(") + row + ")";
        }
        bool const listed = Pick(3) != 0 || n != 5 || names != std::vector<std::string>{"id", "u", "v", "w", "s"};
        if (!listed) return "INSERT INTO p VALUES " + rows;
        return "INSERT INTO p (" + cols + ") VALUES " + rows;
    }

    std::string InsertSelect() {
        if (Pick(2))
            return "INSERT INTO p (id, u, v, s) SELECT id + " + std::to_string(40 + Pick(60)) + ", u + " +
                   std::to_string(Pick(80)) + ", v, s FROM p WHERE " + Where("p");
        std::string const c = "c" + std::to_string(1 + Pick(3));
        return "INSERT INTO " + c + " (cid, pid, x) SELECT id + " + std::to_string(100 + Pick(100)) + ", id, w FROM p WHERE " +
               Where("p");
    }

    std::string InsertChild() {
        std::string const c = "c" + std::to_string(1 + Pick(3));
        std::string rows;
        int const count = 1 + Pick(3);
        for (int r = 0; r < count; ++r)
            rows += std::string(r ? ", " : "") + "(" + std::to_string(Pick(300)) + ", " + OrNull(Key()) + ", " +
                    OrNull(std::to_string(Pick(9))) + ")";
        return "INSERT INTO " + c + " VALUES " + rows;
    }

    std::string UpdateParent() {
        std::string set;
        switch (Pick(6)) {
            case 0: set = "v = " + V(); break;
            case 1: set = "v = v + " + std::to_string(Pick(5) - 2); break;
            case 2: set = "w = v, v = " + std::to_string(Pick(4)); break;
            case 3: set = "u = " + OrNull(std::to_string(100 + Pick(60))); break;
            case 4: set = "id = " + std::to_string(Pick(2) ? 200 + Pick(50) : 1 + Pick(40)); break;
            default: set = "s = " + Text() + ", w = w * 2"; break;
        }
        // A key changed on many records at once clashes in either engine
        // the same way only when its value is one constant (see the report).
        std::string const where = set.rfind("id = ", 0) == 0 || set.rfind("u = ", 0) == 0 ? "id = " + Key() : Where("p");
        return "UPDATE p SET " + set + (Pick(8) ? " WHERE " + where : std::string());
    }

    // Parents that trade their ids, which the children refer to (CASCADE,
    // SET NULL, RESTRICT), in a cycle of two or three keys (some of them
    // held by no parent). SQLite checks each row as it writes it and
    // refuses a cycle; its end state is had in two steps through ids no
    // row holds (-1000 - id), which its rules follow one by one, and it
    // counts each row twice. Every id picked changes: RESTRICT refuses
    // the change of one that children refer to on both sides.
    Step TradeParentKeys() {
        std::vector<int> keys;
        int const n = 2 + Pick(2);
        while (static_cast<int>(keys.size()) < n) {
            int const k = 1 + Pick(25);
            if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
        }
        std::string in, cases;
        for (int i = 0; i < n; ++i) {
            in += (i ? ", " : "") + std::to_string(keys[i]);
            cases += " WHEN " + std::to_string(keys[i]) + " THEN " + std::to_string(keys[(i + 1) % n]);
        }
        std::string const where = "id IN (" + in + ")";
        return {"UPDATE p SET id = CASE id" + cases + " END WHERE " + where,
                "UPDATE p SET id = -1000 - id WHERE " + where + "; UPDATE p SET id = CASE -1000 - id" + cases +
                    " END WHERE id < -500",
                "", "", "SELECT COUNT(*) FROM p WHERE " + where};
    }

    // Many rows of q at once under UNIQUE (a, b). Its rows are added at
    // the end and never deleted but all at once, so both engines visit
    // them in one order. The key is judged where the statement ends: SQLite
    // drops it, updates and makes it again (all or nothing), between
    // changes of no row, so that only the update's rows are counted. A
    // swap across rows can trade keys in a cycle, which no order writes
    // one by one: taken where the keys end apart.
    Step UpdatePairs() {
        auto small = [&] { return std::to_string(Pick(6)); };
        std::string set;
        switch (Pick(6)) {
            case 0: set = "a = a + " + std::to_string(Pick(5) - 2); break;
            case 1: set = "a = " + small(); break;
            case 2: set = "b = " + small(); break;
            case 3: set = "a = " + small() + ", b = " + OrNull(small()); break;
            case 4: set = "a = b, b = a"; break;
            default: set = "b = b + " + std::to_string(Pick(3)); break;
        }
        std::string where;
        switch (Pick(6)) {
            case 0: break;
            case 1: where = " WHERE id < " + Key(); break;
            case 2: where = " WHERE id > " + Key(); break;
            case 3: where = " WHERE id IN (" + Key() + ", " + Key() + ")"; break;
            case 5: where = " WHERE id = " + Key(); break;
            default: {
                int const from = 1 + Pick(20);
                where = " WHERE id BETWEEN " + std::to_string(from) + " AND " + std::to_string(from + Pick(5));
            }
        }
        std::string const update = "UPDATE q SET " + set + where;
        return {update, "DROP INDEX qab; " + update + "; DELETE FROM q WHERE 0; CREATE UNIQUE INDEX qab ON q (a, b)",
                "DELETE FROM q WHERE 0"};
    }

    std::string UpdateChild() {
        std::string const c = "c" + std::to_string(1 + Pick(3));
        std::string const set = Pick(2) ? "x = x + 1" : "pid = " + OrNull(Key());
        return "UPDATE " + c + " SET " + set + " WHERE " + ChildWhere();
    }

    std::string Delete() {
        if (Pick(5) == 0) {
            std::string const c = "c" + std::to_string(1 + Pick(3));
            return "DELETE FROM " + c + " WHERE " + ChildWhere();
        }
        return "DELETE FROM p WHERE " + Where("p");
    }

    // Our assignments of a clash, and SQLite's (VALUES (c) is excluded.c).
    struct Assignments {
        std::string ours, sqlite;
        void Add(std::string const& text) {
            std::string const sep = ours.empty() ? "" : ", ";
            ours += sep + text;
            std::string theirs = text;
            for (std::size_t at; (at = theirs.find("VALUES(")) != std::string::npos;) {
                std::size_t const close = theirs.find(')', at);
                theirs = theirs.substr(0, at) + "excluded." + theirs.substr(at + 7, close - at - 7) + theirs.substr(close + 1);
            }
            sqlite += sep + theirs;
        }
    };

    Step UpsertStep(std::string const& insert, char const* key, Assignments const& set) {
        // SQLite's parser needs a WHERE before ON CONFLICT after a SELECT.
        std::string const sqliteInsert = insert.find(" SELECT ") != std::string::npos && insert.find(" WHERE ") == std::string::npos
                                             ? insert + " WHERE true"
                                             : insert;
        return {insert + " ON DUPLICATE KEY UPDATE " + set.ours,
                sqliteInsert + " ON CONFLICT (" + key + ") DO UPDATE SET " + set.sqlite};
    }

    // Upserts whose rows can clash on one key only, the one SQLite's
    // ON CONFLICT names: p by id (the rows carry no u), p by u (each row
    // a fresh id), q by (a, b). A row refused part way (NULL into NOT
    // NULL, the CHECK, a clash of the update) leaves both unchanged.
    Step Upsert() {
        Assignments set;
        int const form = Pick(4);
        if (form == 3) {
            std::string rows;
            for (int r = 0, n = 1 + Pick(4); r < n; ++r)
                rows += std::string(r ? ", " : "") + "(" + std::to_string(Pick(60)) + ", " + OrNull(std::to_string(Pick(6))) +
                        ", " + std::to_string(Pick(8)) + ")";
            switch (Pick(4)) {
                case 0: set.Add("b = b + " + std::to_string(1 + Pick(3))); break;
                case 1: set.Add("id = VALUES(id)"); break;
                case 2: set.Add("a = VALUES(b), id = id + 100"); break;
                default: set.Add("b = " + OrNull(std::to_string(Pick(8)))); break;
            }
            if (Pick(3) == 0)
                return UpsertStep("INSERT INTO q (id, a, b) SELECT id, v % 4, w FROM p WHERE " + Where("p") + " ORDER BY id",
                                  "a, b", set);
            return UpsertStep("INSERT INTO q (id, a, b) VALUES " + rows, "a, b", set);
        }
        switch (Pick(7)) {
            case 0: set.Add("v = v + 1"); break;
            case 1: set.Add("v = VALUES(v)"); break;
            case 2: set.Add("w = VALUES(w), s = 'up'"); break;
            case 3: set.Add("u = " + OrNull(std::to_string(100 + Pick(60)))); break;
            case 4: set.Add("id = id + " + std::to_string(200 + Pick(100))); break;
            case 5: set.Add("v = v - " + std::to_string(Pick(5))); break;
            default: set.Add("w = VALUES(v), v = VALUES(w)"); break;
        }
        if (form == 2) {
            std::string rows;
            for (int r = 0, n = 1 + Pick(3); r < n; ++r)
                rows += std::string(r ? ", " : "") + "(" + FreshId() + ", " + std::to_string(100 + Pick(60)) + ", " + V() +
                        ", " + OrNull(std::to_string(Pick(9))) + ")";
            return UpsertStep("INSERT INTO p (id, u, v, w) VALUES " + rows, "u", set);
        }
        if (form == 1)
            return UpsertStep("INSERT INTO p (id, v, w, s) SELECT id + " + std::to_string(Pick(30)) + ", v, w, s FROM p WHERE " +
                                  Where("p") + " ORDER BY id",
                              "id", set);
        std::string rows;
        for (int r = 0, n = 1 + Pick(4); r < n; ++r)
            rows += std::string(r ? ", " : "") + "(" + (Pick(3) ? Key() : std::to_string(100 + Pick(60))) + ", " + V() + ", " +
                    OrNull(std::to_string(Pick(9))) + ", " + Text() + ")";
        return UpsertStep("INSERT INTO p (id, v, w, s) VALUES " + rows, "id", set);
    }

    // MERGE beside SQLite's statements: the pairs of the ON kept first
    // (temp.m: target rowid r, source rowid sr), then the matched action,
    // the not-matched-by-source action and the insert over those rows, as
    // one statement. Sources the target's changes never reach: src (read
    // only) and q into p, src and p into a child or into q. q is never
    // deleted from, so both engines visit its records in one order.
    // The values of an insert are the source's column names (none the
    // target has too), constants and expressions over them, subqueries
    // over the target among them (read once the other actions ran, before
    // the first insert, as SQLite's INSERT ... SELECT after them reads).
    Step Merge() {
        std::string target, source, on, matched, lonely, insertCols, insertValues;
        int const k = Pick(20);
        auto c = [](int v) { return std::to_string(v); };
        switch (Pick(8)) {
            case 0:
            case 1:
            case 2: {
                target = "p";
                source = "src";
                switch (Pick(4)) {
                    case 0: on = "p.id = src.sk" + Beside(" AND src.sv >= p.v"); break;
                    case 1: on = "p.id = src.sk AND src.sv > " + c(Pick(6)); break;
                    case 2: on = "p.u = src.sk + 100"; break;
                    default: on = "p.id = src.sv"; break;  // two sources for one target
                }
                switch (Pick(6)) {
                    case 0: matched = "v = src.sv"; break;
                    case 1: matched = "v = p.v + 1, s = src.st"; break;
                    case 2: matched = "w = src.sk, v = p.v + 2"; break;
                    case 3: matched = "u = " + c(100 + Pick(60)); break;
                    case 4: matched = "id = " + c(Pick(2) ? 300 + k : 1 + Pick(40)); break;
                    default: break;  // DELETE
                }
                switch (Pick(4)) {
                    case 0: lonely = "w = COALESCE(w, 0) + 1"; break;
                    case 1: lonely = "v = v + 1"; break;
                    case 2: lonely = "s = NULL, w = v"; break;
                    default: break;
                }
                switch (Pick(7)) {
                    case 0: insertCols = "id, v, s"; insertValues = "sk, sv, st"; break;
                    case 1: insertCols = "s, v, id"; insertValues = "st, sv, sk"; break;
                    case 2: insertCols = "id, v, w"; insertValues = "sk, 1, sv"; break;
                    case 4:
                        insertCols = "id, v, s";
                        insertValues = "sk + 100, ABS(sv) * 2, UPPER(st) || '-' || CAST(sv AS VARCHAR(5))";
                        break;
                    case 5:  // read as the actions before the inserts left p
                        insertCols = "id, v, w";
                        insertValues = "sk, COALESCE(sv, 0) + (SELECT COUNT(*) FROM p WHERE p.id < src.sk), "
                                       "CASE WHEN sv > 5 THEN NULL ELSE sv - 1 END";
                        break;
                    case 6: insertCols = "id, u, v"; insertValues = "sk, (SELECT MAX(u) FROM p) + sk, sv"; break;
                    default: insertCols = "id, w"; insertValues = "sk, sv"; break;  // no v: NOT NULL
                }
                break;
            }
            case 3: {
                target = "p";
                source = "q";
                switch (Pick(3)) {
                    case 0: on = "p.id = q.id + " + c(k); break;
                    case 1: on = "p.id = q.a + " + c(k); break;  // two sources for one target
                    default: on = "p.id = q.id AND q.b > " + c(Pick(6)); break;
                }
                switch (Pick(3)) {
                    case 0: matched = "v = q.a, w = q.b"; break;
                    case 1: matched = "v = p.v + q.a - 2"; break;
                    default: break;
                }
                lonely = Pick(2) ? "w = NULL" : "";
                insertCols = "id, v, s";
                insertValues = "b, a, 'n'";
                break;
            }
            case 4:
            case 5: {
                target = "c" + c(1 + Pick(3));
                if (Pick(3)) {
                    source = "src";
                    on = Pick(2) ? target + ".cid = src.sk" + Beside(" AND COALESCE(src.sv, 0) > " + target + ".x")
                                 : target + ".pid = src.sk AND src.sv > " + c(Pick(8));
                    switch (Pick(4)) {
                        case 0: matched = "x = src.sv"; break;
                        case 1: matched = "pid = src.sk"; break;  // no parent of that key: refused
                        case 2: matched = "x = " + target + ".x + src.sv"; break;
                        default: break;
                    }
                    lonely = Pick(3) == 0 ? "" : Pick(2) ? "x = NULL" : "pid = NULL";
                    insertCols = Pick(2) ? "cid, pid, x" : "cid, x, pid";
                    insertValues = Pick(2) ? (insertCols == "cid, pid, x" ? "sk, NULL, sv" : "sk, sv, NULL") : "sk, sk, sv";
                } else {
                    source = "p";
                    on = Pick(2) ? target + ".cid = p.id" : target + ".pid = p.id AND p.v > " + c(Pick(8));
                    switch (Pick(3)) {
                        case 0: matched = "x = p.v"; break;
                        case 1: matched = "pid = p.id + " + c(Pick(10)); break;
                        default: break;
                    }
                    lonely = Pick(2) ? "x = NULL" : "";
                    insertCols = "cid, pid, x";
                    insertValues = Pick(3) ? "v, id, w" : "id, u, v";  // no parent of that key: refused
                }
                break;
            }
            default: {
                target = "q";
                if (Pick(3)) {
                    source = "src";
                    on = Pick(2) ? "q.id = src.sk" : "q.a = src.sv AND q.b = src.sk" + Beside(" AND src.sk >= q.id");
                    switch (Pick(3)) {
                        case 0: matched = "a = " + c(Pick(6)); break;
                        case 1: matched = "b = src.sk"; break;
                        default: matched = "a = src.sv, b = q.b + 1"; break;
                    }
                    lonely = Pick(2) ? "b = b + 10" : "a = 0";
                    insertCols = Pick(2) ? "id, a, b" : "b, a, id";
                    insertValues = insertCols == "id, a, b" ? "sk, sv, sk" : "sk, sv, 7";
                } else {
                    source = "p";
                    on = Pick(2) ? "q.id = p.id" : "q.a = p.v AND q.b = p.w";
                    insertCols = "id, a, b";
                    insertValues = Pick(2) ? "u, v, w" : "w, v, " + c(Pick(4));
                }
                break;
            }
        }
        // Which clauses: each with a chance, at least one; into q from p
        // only the insert (p's records are not in one order in both).
        int clauses = 0;
        while (clauses == 0) clauses = target == "q" && source == "p" ? 4 : Pick(8);
        std::string ours = "MERGE INTO " + target + " USING " + source + " ON " + on;
        std::string sqlite;
        std::string const pairs = "(SELECT r FROM temp.m)";
        if (clauses & 1) {
            ours += " WHEN MATCHED THEN " + (matched.empty() ? "DELETE" : "UPDATE SET " + matched);
            if (matched.empty()) {
                sqlite += "DELETE FROM " + target + " WHERE rowid IN " + pairs + "; ";
            } else {
                std::string cols, values;
                for (std::size_t from = 0; from < matched.size();) {
                    std::size_t const comma = std::min(matched.find(", ", from), matched.size());
                    std::string const one = matched.substr(from, comma - from);
                    std::size_t const eq = one.find(" = ");
                    cols += (cols.empty() ? "" : ", ") + one.substr(0, eq);
                    values += (values.empty() ? "" : ", ") + one.substr(eq + 3);
                    from = comma + 2;
                }
                sqlite += "UPDATE " + target + " SET (" + cols + ") = (SELECT " + values + " FROM " + source +
                          ", temp.m WHERE m.r = " + target + ".rowid AND " + source + ".rowid = m.sr) WHERE rowid IN " + pairs +
                          "; ";
            }
        }
        if (clauses & 2) {
            ours += " WHEN NOT MATCHED BY SOURCE THEN " + (lonely.empty() ? "DELETE" : "UPDATE SET " + lonely);
            sqlite += (lonely.empty() ? "DELETE FROM " + target : "UPDATE " + target + " SET " + lonely) +
                      " WHERE rowid NOT IN " + pairs + "; ";
        }
        if (clauses & 4) {
            ours += " WHEN NOT MATCHED THEN INSERT (" + insertCols + ") VALUES (" + insertValues + ")";
            sqlite += "INSERT INTO " + target + " (" + insertCols + ") SELECT " + insertValues + " FROM " + source +
                      " WHERE rowid NOT IN (SELECT sr FROM temp.m)";
        }
        Step step{ours, sqlite};
        step.setup = "DROP TABLE IF EXISTS temp.m; CREATE TEMP TABLE m AS SELECT " + target + ".rowid AS r, " + source +
                     ".rowid AS sr FROM " + target + " JOIN " + source + " ON " + on;
        if (clauses & 1) step.refusedWhen = "SELECT COUNT(*) FROM (SELECT r FROM temp.m GROUP BY r HAVING COUNT(*) > 1)";
        if (target == "p") {
            // c3's RESTRICT (NO ACTION, one rule here) over a key the MERGE
            // deletes or changes is judged where the MERGE ends, as SQL
            // judges NO ACTION: its insert may add the key again. SQLite's
            // RESTRICT refuses at the row, so c3's pointers stand aside
            // under deferred keys while its statements run, and a last
            // statement fails where one then names no key. Its counts then
            // take those moves in: the MERGE's are counted before.
            step.sqlite = "PRAGMA defer_foreign_keys = ON; UPDATE c3 SET pid = -1000000 - pid WHERE pid IS NOT NULL; " +
                          sqlite + "; UPDATE c3 SET pid = -1000000 - pid WHERE pid < -500000; INSERT INTO guard SELECT "
                          "NULL WHERE EXISTS (SELECT 1 FROM c3 WHERE pid IS NOT NULL AND pid NOT IN (SELECT id FROM p))";
            step.setup += "; CREATE TEMP TABLE IF NOT EXISTS guard (x INTEGER NOT NULL)";
            step.count = "SELECT 0";
            if (clauses & 1) step.count += " + (SELECT COUNT(*) FROM temp.m)";
            if (clauses & 2) step.count += " + (SELECT COUNT(*) FROM p WHERE rowid NOT IN (SELECT r FROM temp.m))";
            if (clauses & 4)
                step.count += " + (SELECT COUNT(*) FROM " + source + " WHERE rowid NOT IN (SELECT sr FROM temp.m))";
        }
        return step;
    }

    // TRUNCATE beside DELETE without WHERE; refused while a link of the
    // table links records.
    Step Truncate() {
        std::string const t = Pick(3) == 0 ? "p" : Pick(2) ? "q" : "c" + std::to_string(1 + Pick(3));
        Step step{(Pick(2) ? "TRUNCATE TABLE " : "TRUNCATE ") + t, "DELETE FROM " + t};
        if (t == "p")
            step.refusedWhen = "SELECT (SELECT COUNT(pid) FROM c1) + (SELECT COUNT(pid) FROM c2) + (SELECT COUNT(pid) FROM c3)";
        else if (t != "q")
            step.refusedWhen = "SELECT COUNT(pid) FROM " + t;
        return step;
    }

    std::mt19937 mRng;
    // At times a comparison of the two tables beside a MERGE's keys: its
    // own generator, so that the scripts of a seed stay those of the runs
    // before it.
    std::mt19937 mBeside;
    int mFresh = 0;
};

TEST_F(DataChangeDifferential, RandomScriptsAnswerAsSqlite) {
    int const kSeeds = DifferentialSeeds(200);
    unsigned const first = DifferentialFirstSeed();
    int constexpr kRounds = 3;
    int constexpr kStatements = 12;
    // Statements taken and refused, in all and of the forms compared with
    // SQLite's equivalents.
    std::map<std::string, std::pair<int, int>> walked;
    auto form = [](std::string const& text) {
        if (text.find(" ON DUPLICATE KEY ") != std::string::npos) return "upsert";
        // An inserted row of expressions: a parenthesis inside its VALUES.
        if (std::size_t const values = text.rfind(" VALUES (");
            text.rfind("MERGE", 0) == 0 && values != std::string::npos && text.find('(', values + 9) != std::string::npos)
            return "merge expressions";
        if (text.rfind("MERGE", 0) == 0) return "merge";
        if (text.rfind("TRUNCATE", 0) == 0) return "truncate";
        if (text.rfind("UPDATE p SET id = CASE id", 0) == 0) return "trade";
        return "other";
    };
    for (unsigned seed = first; seed < first + static_cast<unsigned>(kSeeds); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        DropLoaded();
        LoadSchema(seed, 20);
        Load(Sources(seed));
        Script script(seed);
        for (int round = 0; round < kRounds && !HasFailure(); ++round) {
            for (int i = 0; i < kStatements && !HasFailure(); ++i) {
                Step const step = script.Next();
                RunStep(step);
                for (std::string const& key : {std::string("all"), std::string(form(step.ours))})
                    (lastChangeRefused ? walked[key].second : walked[key].first) += 1;
            }
            Reopen();
            EXPECT_EQ(DiffEveryTable(), "") << "after reopening";
        }
        if (HasFailure()) break;
    }
    // Both ways were walked often: statements taken, and statements
    // refused (most of them part way), also of each form.
    EXPECT_GT(walked["all"].first, kSeeds * 5);
    EXPECT_GT(walked["all"].second, kSeeds * 3);
    for (char const* f : {"upsert", "merge", "truncate", "trade"}) {
        EXPECT_GT(walked[f].first, kSeeds / 10) << f;
        EXPECT_GT(walked[f].second, kSeeds / 10) << f;
    }
    // MERGEs inserting rows of expressions too (fewer: a form among seven
    // of one source and target).
    EXPECT_GT(walked["merge expressions"].first, kSeeds / 20);
    EXPECT_GT(walked["merge expressions"].second, kSeeds / 20);
}

// ---- values at and past the ends of their columns

// r(id unique, ti TINYINT, sm SMALLINT, us SMALLINT UNSIGNED, it INTEGER,
// ui INTEGER UNSIGNED, bi BIGINT, vc VARCHAR(6), bv VARCHAR (2044)),
// ids 1 to 12. SQLite keeps whatever it is given, where standard SQL, and
// this system, refuse a number past its column's type ("numeric value out
// of range"), a text longer than its column unless what passes is spaces
// ("string data, right truncation", the spaces cut) and a text that is no
// number in a number column ("invalid character value for cast"): a
// statement that hands such a value to a row is refused here, and SQLite
// is made to refuse it too, so both tables stay as they were. Where a
// value is taken, SQLite is given what this system stores: a real rounded
// half away from zero into an integer column, a text read as a number, a
// text cut by its passing spaces.
struct EdgeColumn {
    char const* name;
    std::uint32_t type;
    long long min;  // integer columns
    unsigned long long max;
    std::uint32_t length;  // text columns
};
constexpr EdgeColumn kEdgeColumns[] = {
    {"ti", kTypeByte, 0, 255, 0},
    {"sm", kTypeShort, -32768, 32767, 0},
    {"us", kTypeUShort, 0, 65535, 0},
    {"it", kTypeLong, -2147483648LL, 2147483647ULL, 0},
    {"ui", kTypeULong, 0, 4294967295ULL, 0},
    {"bi", kTypeLLong, std::numeric_limits<long long>::min(), 9223372036854775807ULL, 0},
    {"vc", kTypeVarChar, 0, 0, 6},
    {"bv", kTypeVarChar, 0, 0, 2044},
};

constexpr std::uint32_t kOutOfRange = 0x22003;
constexpr std::uint32_t kTruncation = 0x22001;
constexpr std::uint32_t kNoNumber = 0x22018;

TableSpec EdgeTable(unsigned seed) {
    std::mt19937 rng(seed * 104729u);
    auto pick = [&](long long n) { return static_cast<long long>(rng() % static_cast<unsigned long long>(n)); };
    TableSpec r;
    r.name = "r";
    r.columns = {{"id", kTypeLong, 0, false, "INTEGER"}};
    r.columns[0].unique = true;
    for (EdgeColumn const& c : kEdgeColumns)
        r.columns.push_back({c.name, c.type, c.length, false, c.length ? "TEXT" : "INTEGER"});
    for (int i = 1; i <= 12; ++i) {
        Row row{Cell::Int(i)};
        for (EdgeColumn const& c : kEdgeColumns) {
            if (pick(6) == 0) {
                row.push_back(Cell::Null());
            } else if (c.length) {
                int const n = static_cast<int>(pick(4) == 0 ? c.length : 1 + pick(std::min<long long>(c.length, 5)));
                row.push_back(Cell::Text(std::string(static_cast<std::size_t>(n), static_cast<char>('a' + pick(26)))));
            } else {
                // An end of the range, or a small number.
                long long const v = pick(4) == 0 ? c.min : pick(4) == 0 ? static_cast<long long>(c.max) : pick(200) - 40;
                row.push_back(Cell::Int(v < c.min ? c.min : v));
            }
        }
        r.rows.push_back(row);
    }
    return r;
}

// A value a statement hands to a column: our text of it, SQLite's text of
// what this system stores (NULL when it is refused) and the refusal.
struct EdgeValue {
    std::string ours;
    std::string sqlite;
    std::uint32_t refusal = 0;
};

// One statement over r, as Step, with the code it must be refused with
// when it is refused.
struct EdgeStep {
    Step step;
    std::uint32_t code = 0;
};

class EdgeScript {
public:
    explicit EdgeScript(unsigned seed) : mRng(seed) {}

    EdgeStep Next() {
        switch (Pick(6)) {
            case 0:
            case 1: return InsertRows();
            case 2: return UpdateToValues();
            case 3: return UpdateFromExpression();
            case 4: return InsertSelect();
            default: return Upsert();
        }
    }

private:
    long long Pick(long long n) { return static_cast<long long>(mRng() % static_cast<unsigned long long>(n)); }
    EdgeColumn const& AnyColumn() { return kEdgeColumns[Pick(std::size(kEdgeColumns))]; }
    EdgeColumn const& IntegerColumn() { return kEdgeColumns[Pick(6)]; }
    std::string FreshId() { return std::to_string(1000 + 100 * ++mFresh); }

    static std::string Num(long long v) { return std::to_string(v); }
    static std::string Num(unsigned long long v) { return std::to_string(v); }
    // A literal of v that both dialects read as the integer v.
    static std::string Literal(long long v) {
        return v == std::numeric_limits<long long>::min() ? "(-9223372036854775807 - 1)" : Num(v);
    }

    // A number in the range, mostly small.
    long long Within(EdgeColumn const& c) {
        long long const span = c.max > 100000 ? 100000 : static_cast<long long>(c.max) - c.min + 1;
        long long const low = c.min < -50000 ? -50000 : c.min;
        return low + Pick(span);
    }

    EdgeValue IntegerValue(EdgeColumn const& c) {
        bool const wide = c.type == kTypeLLong;
        long long const max = static_cast<long long>(c.max);
        auto taken = [](std::string ours, long long stored) { return EdgeValue{std::move(ours), Literal(stored)}; };
        auto refused = [](std::string ours, std::uint32_t code) { return EdgeValue{std::move(ours), "NULL", code}; };
        switch (Pick(14)) {
            case 0: return taken(Literal(c.min), c.min);
            case 1: return taken(Num(c.max), max);
            case 2:
                // Past 64 bits a literal is a real, the nearest of which is the end itself: a text says it.
                return refused(wide ? "'-9223372036854775809'" : Num(c.min - 1), kOutOfRange);
            case 3: return refused(wide ? "9223372036854775808" : Num(c.max + 1), kOutOfRange);
            case 4: {
                long long const v = Within(c);
                return taken(Num(v), v);
            }
            case 5:
                // Just under half past an end rounds back to it.
                if (wide) return taken("0.4", 0);
                return taken(Num(c.max) + ".4", max);
            case 6: return refused(wide ? "1e19" : Num(c.max) + ".5", kOutOfRange);
            case 7:
                if (wide) return taken("-0.4", 0);
                return c.min == 0 ? taken("-0.4", 0) : taken(Num(c.min) + ".4", c.min);
            case 8: return refused(wide ? "-1e19" : c.min == 0 ? "-0.5" : Num(c.min) + ".5", kOutOfRange);
            case 9: {
                // Half away from zero.
                long long const v = Within(c);
                if (v >= 0 && v < max) return taken(Num(v) + ".5", v + 1);
                if (v < 0 && v > c.min) return taken(Num(v) + ".5", v - 1);
                return taken(Num(v), v);
            }
            case 10: {
                long long const v = Pick(2) ? Within(c) : Pick(2) ? c.min : max;
                return taken(Pick(2) ? "'" + Num(v) + "'" : "' " + Num(v) + " '", v);
            }
            case 11: return refused(wide ? "'9223372036854775808'" : "'" + Num(c.max + 1) + "'", kOutOfRange);
            case 12: return refused(Pick(2) ? "'x" + Num(Pick(9)) + "'" : "''", kNoNumber);
            default: return {"NULL", "NULL"};
        }
    }

    std::string Letters(std::size_t n) {
        std::string text;
        for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('a' + Pick(26));
        return text;
    }

    EdgeValue TextValue(EdgeColumn const& c) {
        std::size_t const n = c.length;
        auto taken = [](std::string const& ours, std::string const& stored) {
            return EdgeValue{"'" + ours + "'", "'" + stored + "'"};
        };
        switch (Pick(10)) {
            case 0: return taken("", "");
            case 1: {
                std::string const t = Letters(static_cast<std::size_t>(1 + Pick(static_cast<long long>(n))));
                return taken(t, t);
            }
            case 2: {
                std::string const t = Letters(n);
                return taken(t, t);
            }
            case 3: return {"'" + Letters(n + 1) + "'", "NULL", kTruncation};
            case 4: {
                // What passes the length is spaces: cut.
                std::string const t = Letters(n);
                return taken(t + std::string(static_cast<std::size_t>(1 + Pick(3)), ' '), t);
            }
            case 5: {
                // Spaces within the length stay.
                std::string const t = Letters(n - 2) + "  ";
                return taken(t, t);
            }
            case 6: {
                std::string const t = Letters(n - 1);
                return taken(t + "  ", t + " ");
            }
            case 7: return {"'" + Letters(n) + " x'", "NULL", kTruncation};
            case 8:
                // A number's text is a text.
                if (n == 6) return Pick(2) ? EdgeValue{"123456", "'123456'"} : EdgeValue{"1234567", "NULL", kTruncation};
                return taken("", "");
            default: return {"NULL", "NULL"};
        }
    }

    EdgeValue ValueFor(EdgeColumn const& c) { return c.length ? TextValue(c) : IntegerValue(c); }

    std::string Where() {
        switch (Pick(5)) {
            case 0: return "id = " + Num(1 + Pick(12));
            case 1: return "id < " + Num(1 + Pick(14));
            case 2: return "id BETWEEN " + Num(Pick(8)) + " AND " + Num(4 + Pick(10));
            case 3: return "sm > " + Num(Pick(100) - 20);
            default: return "it IS NOT NULL";
        }
    }

    // Distinct columns, one to three.
    std::vector<EdgeColumn const*> Columns() {
        std::vector<EdgeColumn const*> columns;
        for (long long k = 1 + Pick(3); k > 0; --k) {
            EdgeColumn const* c = &AnyColumn();
            if (std::find(columns.begin(), columns.end(), c) == columns.end()) columns.push_back(c);
        }
        return columns;
    }

    // The refusal of the first refused value, in the order the statement hands them.
    static void Note(std::uint32_t& code, EdgeValue const& v) {
        if (!code) code = v.refusal;
    }

    // Fresh rows, one to three: any refused value refuses the statement.
    EdgeStep InsertRows() {
        std::vector<EdgeColumn const*> const columns = Columns();
        std::string names = "id";
        for (EdgeColumn const* c : columns) names += std::string(", ") + c->name;
        std::string ours, sqlite;
        std::uint32_t code = 0;
        for (long long k = 1 + Pick(3); k > 0; --k) {
            std::string const id = FreshId();
            std::string a = "(" + id, b = "(" + id;
            for (EdgeColumn const* c : columns) {
                EdgeValue const v = ValueFor(*c);
                Note(code, v);
                a += ", " + v.ours;
                b += ", " + v.sqlite;
            }
            ours += (ours.empty() ? "" : ", ") + a + ")";
            sqlite += (sqlite.empty() ? "" : ", ") + b + ")";
        }
        std::string const head = "INSERT INTO r (" + names + ") VALUES ";
        return {{head + ours, code ? "SELECT RAISE(ABORT, 'refused')" : head + sqlite}, code};
    }

    // Constants into the rows a condition finds: refused when it finds any.
    EdgeStep UpdateToValues() {
        std::string ours, sqlite;
        std::uint32_t code = 0;
        for (EdgeColumn const* c : Columns()) {
            EdgeValue const v = ValueFor(*c);
            Note(code, v);
            ours += (ours.empty() ? "" : ", ") + std::string(c->name) + " = " + v.ours;
            sqlite += (sqlite.empty() ? "" : ", ") + std::string(c->name) + " = " + v.sqlite;
        }
        std::string const where = Where();
        EdgeStep e{{"UPDATE r SET " + ours + " WHERE " + where, "UPDATE r SET " + sqlite + " WHERE " + where}, code};
        if (code) e.step.refusedWhen = "SELECT COUNT(*) FROM r WHERE " + where;
        return e;
    }

    // An expression of the row for a column: ours, SQLite's, and SQLite's
    // test of a value it makes that this system refuses.
    struct Expression {
        std::string ours, sqlite, refusedIf;
        std::uint32_t code;
    };

    Expression ExpressionFor(EdgeColumn const& c) {
        std::string const name = c.name;
        if (c.length) {
            // Texts of the other text column, or longer by a letter; SQLite
            // cuts the passing spaces as this system does.
            std::string const other = name == "vc" ? "bv" : "vc";
            std::string const from = Pick(2) ? other : name + " || '" + Letters(static_cast<std::size_t>(1 + Pick(2))) + "'";
            std::string const length = std::to_string(c.length);
            return {from, "substr(" + from + ", 1, " + length + ")", "length(rtrim(" + from + ")) > " + length,
                    kTruncation};
        }
        // SQLite's test reads the operand, not the result: its integers
        // past 64 bits turn into reals that lose the last units.
        long long const max = static_cast<long long>(c.max);
        long long const k = Pick(3) ? Pick(5) + 1 : Pick(70000);
        std::string from, refusedIf;
        switch (Pick(5)) {
            case 0:
                from = name + " + " + Num(k);
                refusedIf = name + " > " + Literal(max - k);
                break;
            case 1:
                from = name + " - " + Num(k);
                refusedIf = name + " < " + Literal(c.min + k);
                break;
            case 2: {
                long long const m = Pick(4) + 2;
                from = name + " * " + Num(m);
                // The quotients truncate toward zero: the last operands that fit.
                refusedIf = name + " > " + Literal(max / m) + " OR " + name + " < " + Literal(c.min / m);
                break;
            }
            case 3: {
                std::string const other = IntegerColumn().name;
                from = other;
                refusedIf = other + " NOT BETWEEN " + Literal(c.min) + " AND " + Num(c.max);
                break;
            }
            default:
                from = "-" + name;
                refusedIf = name + " < " + Literal(-max) +
                            (c.min == std::numeric_limits<long long>::min() ? "" : " OR " + name + " > " + Literal(-c.min));
                break;
        }
        return {from, from, "(" + refusedIf + ")", kOutOfRange};
    }

    // A column set from an expression of each row the condition finds.
    EdgeStep UpdateFromExpression() {
        EdgeColumn const& c = AnyColumn();
        Expression const x = ExpressionFor(c);
        std::string const where = Where();
        EdgeStep e{{"UPDATE r SET " + std::string(c.name) + " = " + x.ours + " WHERE " + where,
                    "UPDATE r SET " + std::string(c.name) + " = " + x.sqlite + " WHERE " + where},
                   x.code};
        e.step.refusedWhen = "SELECT COUNT(*) FROM r WHERE (" + where + ") AND " + x.refusedIf;
        return e;
    }

    // Rows of r copied under fresh ids, one column from an expression.
    EdgeStep InsertSelect() {
        EdgeColumn const& c = AnyColumn();
        Expression const x = ExpressionFor(c);
        std::string const where = Where();
        std::string const head = "INSERT INTO r (id, " + std::string(c.name) + ") SELECT id + " + FreshId() + ", ";
        EdgeStep e{{head + x.ours + " FROM r WHERE " + where, head + x.sqlite + " FROM r WHERE " + where}, x.code};
        e.step.refusedWhen = "SELECT COUNT(*) FROM r WHERE (" + where + ") AND " + x.refusedIf;
        return e;
    }

    // A row whose id may clash: its own value is always handed to the
    // column, the assignment's only on a clash.
    EdgeStep Upsert() {
        EdgeColumn const& c = AnyColumn();
        std::string const id = Pick(2) ? Num(1 + Pick(12)) : FreshId();
        EdgeValue const row = ValueFor(c), set = ValueFor(c);
        std::string const name = c.name;
        std::string const head = "INSERT INTO r (id, " + name + ") VALUES (" + id + ", ";
        EdgeStep e{{head + row.ours + ") ON DUPLICATE KEY UPDATE " + name + " = " + set.ours,
                    head + row.sqlite + ") ON CONFLICT (id) DO UPDATE SET " + name + " = " + set.sqlite},
                   row.refusal ? row.refusal : set.refusal};
        if (row.refusal)
            e.step.sqlite = "SELECT RAISE(ABORT, 'refused')";
        else if (set.refusal)
            e.step.refusedWhen = "SELECT COUNT(*) FROM r WHERE id = " + id;
        return e;
    }

    std::mt19937 mRng;
    int mFresh = 0;
};

TEST_F(DataChangeDifferential, RandomValuesAtTheEndsOfTheirColumns) {
    int constexpr kSeeds = 80;
    int constexpr kRounds = 3;
    int constexpr kStatements = 10;
    std::map<std::uint32_t, int> refused;
    int taken = 0;
    for (unsigned seed = 1; seed <= kSeeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        DropLoaded();
        Load(EdgeTable(seed));
        EdgeScript script(seed);
        for (int round = 0; round < kRounds && !HasFailure(); ++round) {
            for (int i = 0; i < kStatements && !HasFailure(); ++i) {
                EdgeStep const e = script.Next();
                RunStep(e.step);
                // Refused for its value, with the class of the value's fault.
                if (lastChangeRefused) {
                    EXPECT_EQ(lastChangeCode, e.code) << e.step.ours.substr(0, 300);
                    ++refused[lastChangeCode];
                } else {
                    ++taken;
                }
            }
            Reopen();
            EXPECT_EQ(DiffEveryTable(), "") << "after reopening";
        }
        if (HasFailure()) break;
    }
    // Values were taken, and refused for each fault.
    EXPECT_GT(taken, kSeeds * 5);
    for (std::uint32_t code : {kOutOfRange, kTruncation, kNoNumber}) EXPECT_GT(refused[code], kSeeds / 4) << code;
}

// UPDATEs by a range of one number column computed from the same and other
// columns of the row, over a table of several chunks of records: the values
// go over runs of the columns before the first write, each fitted to the
// column as a single write fits it. Values past a column's range (a SMALLINT
// and an INT at their ends) refuse the statement and leave every row as it
// was; a NULL into the NOT NULL column refuses it too; some statements run
// inside a transaction that is rolled back. SQLite keeps any integer, so
// its side refuses where a row of the range would go past the column's.
TEST_F(DataChangeDifferential, UpdatesByRangeOverRunsAnswerAsSqlite) {
    int const kSeeds = DifferentialSeeds(12);
    unsigned const first = DifferentialFirstSeed();
    int constexpr kRows = 2500;
    struct Target {
        char const* name;
        long long lo, hi;  // the column's range; lo > hi for a real column
    } const targets[] = {{"sm", -32768, 32767}, {"it", -2147483648LL, 2147483647LL}, {"v", 1, 0}};
    // The runs made for a value of a column (a condition's have no target).
    static int valueRuns = 0;
    static MakeValueRunFn make = nullptr;
    make = pMakeValueRun;
    valueRuns = 0;
    pMakeValueRun = [](I_ENode* tree, I_Value const* target) -> std::unique_ptr<ValueRun> {
        std::unique_ptr<ValueRun> run = make ? make(tree, target) : nullptr;
        valueRuns += run && target;
        return run;
    };
    struct Restore {
        ~Restore() { pMakeValueRun = make; }
    } const restore;
    int refused = 0, taken = 0;
    for (unsigned seed = first; seed < first + static_cast<unsigned>(kSeeds) && !HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SeededPicks p(seed * 7001u);
        TableSpec r;
        r.name = "r";
        r.columns = {{"id", kTypeLong, 0, false, "INTEGER"},
                     {"k", kTypeLong, 0, true, "INTEGER"},
                     {"sm", kTypeShort, 0, false, "INTEGER"},
                     {"it", kTypeLong, 0, false, "INTEGER"},
                     {"v", kTypeDouble, 0, false, "REAL"}};
        r.columns[0].unique = true;
        r.columns[3].notNull = true;
        for (int i = 1; i <= kRows; ++i) {
            // A few rows at the ends of the integers' ranges, a few NULLs.
            bool const end = p.Pick(500) == 0, null = p.Pick(400) == 0;
            Cell const sm = null  ? Cell::Null()
                            : end ? Cell::Int(p.Chance(50) ? 32767 - p.Pick(3) : -32768 + p.Pick(3))
                                  : Cell::Int(p.Pick(2000) - 1000);
            Cell const it = Cell::Int(p.Pick(500) == 0 ? (p.Chance(50) ? 2147483647LL - p.Pick(3) : -2147483648LL + p.Pick(3))
                                                       : p.Pick(1000000) - 500000);
            Cell const v = p.Chance(12) ? Cell::Null() : Cell::Real(p.Pick(100000) / 8.0);
            r.rows.push_back({Cell::Int(i), Cell::Int(i * 7919LL % 2503), sm, it, v});
        }
        DropLoaded();
        Load(r);
        auto both = [&](char const* text) {
            EXPECT_EQ(ExecOurs(text), 0u) << text;
            EXPECT_EQ(ExecSqlite(text), SQLITE_OK) << text;
        };
        for (int round = 0; round < 2 && !HasFailure(); ++round) {
            bool const undone = p.Chance(40);
            if (undone) both("BEGIN TRANSACTION");
            for (int i = 0; i < 8 && !HasFailure(); ++i) {
                Target const& t = targets[p.Pick(3)];
                bool const real = t.lo > t.hi;
                std::string const self = t.name;
                char const* const others[] = {"sm", "it", "k"};
                std::string const other = others[p.Pick(3)];
                std::string const c = std::to_string(p.Pick(40000) - 20000);
                std::string const small = std::to_string(p.Pick(7) - 3);
                std::string value;
                if (real) {
                    char const* const forms[] = {"v * 1.01", "v + sm", "v - it * 0.5", "k / 2.0 + v", "it * 1.5"};
                    value = forms[p.Pick(5)];
                } else {
                    std::string const forms[] = {self + " + " + c, self + " - " + c, other + " + " + c,
                                                 self + " * " + small, other + " - " + self,
                                                 self + " + " + other + " * " + small};
                    value = forms[p.Pick(6)];
                }
                int const lo = 1 + p.Pick(kRows), hi = lo + 64 + p.Pick(p.Chance(20) ? kRows : 200);
                std::string const where = (p.Chance(50) ? "id" : "k") + std::string(" BETWEEN ") + std::to_string(lo) +
                                          " AND " + std::to_string(hi);
                Step step{"UPDATE r SET " + self + " = " + value + " WHERE " + where};
                if (!real)
                    step.refusedWhen = "SELECT COUNT(*) FROM r WHERE (" + where + ") AND (" + value + ") NOT BETWEEN " +
                                       std::to_string(t.lo) + " AND " + std::to_string(t.hi);
                RunStep(step);
                if (lastChangeRefused) {
                    EXPECT_TRUE(lastChangeCode == kOutOfRange || lastChangeCode == 0x23504)
                        << std::hex << lastChangeCode << " " << step.ours;
                    ++refused;
                } else {
                    ++taken;
                }
            }
            if (undone) {
                both("ROLLBACK");
                EXPECT_EQ(TablesDiffer(), "") << "after ROLLBACK";
            }
            Reopen();
            EXPECT_EQ(DiffEveryTable(), "") << "after reopening";
        }
    }
    EXPECT_GT(taken, kSeeds * 4);
    EXPECT_GT(refused, kSeeds);
    // The values were computed over runs.
    EXPECT_GT(valueRuns, kSeeds * 4);
}

// UPDATEs of one column by a wide range over a table whose columns span
// many pages, so that each statement writes many runs of cells: formulas,
// constants and a mix of NULLs and values, into 16-bit, 32-bit, 64-bit and
// real columns that hold NULLs. A value past a SMALLINT's end planted far
// into the range refuses the statement part way, and so does a clash of a
// UNIQUE column with a row outside the range; either leaves every row as
// it was, inside a transaction (then committed or rolled back) and out,
// and after a reopen. SQLite keeps any integer, so its side refuses where a
// row of the range would go past the column's.
TEST_F(DataChangeDifferential, UpdatesByWideRangesOverManyPagesAnswerAsSqlite) {
    int const kSeeds = DifferentialSeeds(4);
    unsigned const first = DifferentialFirstSeed();
    int constexpr kRows = 12000;
    int refused = 0, taken = 0;
    for (unsigned seed = first; seed < first + static_cast<unsigned>(kSeeds) && !HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SeededPicks p(seed * 6007u);
        TableSpec w;
        w.name = "w";
        w.columns = {{"id", kTypeLong, 0, false, "INTEGER"},     {"sm", kTypeShort, 0, false, "INTEGER"},
                     {"it", kTypeLong, 0, false, "INTEGER"},     {"big", kTypeLLong, 0, false, "INTEGER"},
                     {"v", kTypeDouble, 0, false, "REAL"},       {"u", kTypeLong, 0, false, "INTEGER"}};
        w.columns[0].unique = true;
        w.columns[5].unique = true;
        for (int i = 1; i <= kRows; ++i) {
            auto maybeNull = [&](Cell c) { return p.Pick(50) == 0 ? Cell::Null() : c; };
            w.rows.push_back({Cell::Int(i), maybeNull(Cell::Int(p.Pick(2000) - 1000)),
                              maybeNull(Cell::Int(p.Pick(2000000) - 1000000)),
                              maybeNull(Cell::Int((p.Pick(2000000) - 1000000) * 1000003LL)),
                              maybeNull(Cell::Real(p.Pick(100000) / 8.0)), Cell::Int(2LL * i)});
        }
        DropLoaded();
        Load(w);
        auto next = [&](Step& step, std::string& undo) {
            // hi < kRows: a row past the range is there to clash with.
            int const lo = 1 + p.Pick(kRows / 4), hi = lo + kRows / 3 + p.Pick(kRows / 3);
            std::string const range = "id BETWEEN " + std::to_string(lo) + " AND " + std::to_string(hi);
            std::string const c = std::to_string(p.Pick(20000) - 10000);
            auto within = [&](std::string const& value, char const* ends) {
                return "SELECT COUNT(*) FROM w WHERE (" + range + ") AND " + value + " NOT BETWEEN " + ends;
            };
            switch (p.Pick(7)) {
                case 0:
                    step.ours = "UPDATE w SET it = it + " + c;
                    step.refusedWhen = within("it + " + c, "-2147483648 AND 2147483647");
                    break;
                case 1:
                    step.ours = "UPDATE w SET big = big * 3 - it";
                    step.refusedWhen = within("big * 3 - it", "-9223372036854775808 AND 9223372036854775807");
                    break;
                case 2: step.ours = "UPDATE w SET v = v * 1.01 + sm"; break;
                case 3: step.ours = "UPDATE w SET it = " + c; break;
                case 4: step.ours = "UPDATE w SET big = CASE WHEN id % 3 = 0 THEN NULL ELSE big + 1 END"; break;
                case 5: {
                    // A row far into the range at the SMALLINT's end.
                    int const at = lo + (hi - lo) * 3 / 4;
                    ASSERT_EQ(ExecOurs("UPDATE w SET sm = 32760 WHERE id = " + std::to_string(at)), 0u);
                    ASSERT_EQ(ExecSqlite("UPDATE w SET sm = 32760 WHERE id = " + std::to_string(at)), SQLITE_OK);
                    step.ours = "UPDATE w SET sm = sm + 10";
                    step.refusedWhen = "SELECT COUNT(*) FROM w WHERE (" + range +
                                       ") AND sm + 10 NOT BETWEEN -32768 AND 32767";
                    break;
                }
                default: {
                    // u + 1 is odd in the range; one row past it holds
                    // the odd value a row far into the range takes.
                    int const at = lo + (hi - lo) * 2 / 3;
                    std::string const past = " WHERE id = " + std::to_string(hi + 1);
                    std::string const clash = "UPDATE w SET u = " + std::to_string(2LL * at + 1) + past;
                    ASSERT_EQ(ExecOurs(clash), 0u);
                    ASSERT_EQ(ExecSqlite(clash), SQLITE_OK);
                    step.ours = "UPDATE w SET u = u + 1";
                    step.refusedWhen = "SELECT 1";
                    undo = "UPDATE w SET u = " + std::to_string(2LL * (hi + 1)) + past;
                    break;
                }
            }
            step.ours += " WHERE " + range;
        };
        RunChangeRounds(
            p, 6, next,
            [&](Step const& step) {
                EXPECT_TRUE(lastChangeCode == kOutOfRange || lastChangeCode == 0x23503)
                    << std::hex << lastChangeCode << " " << step.ours;
            },
            taken, refused);
    }
    EXPECT_GT(taken, kSeeds * 6);
    EXPECT_GT(refused, kSeeds);
}

// A large UPDATE over many pages of a table with NULLs in every column,
// rolled back or committed, its undo kept in memory, spilled to the log's
// file or let go for the rollback journal: every cell comes back (or stays
// changed), the NULLs and the columns beside the changed one included,
// then after a reopen; the commit's pages reach the disk from wherever the
// cache holds them.
TEST_F(DataChangeDifferential, LargeUpdatesGiveBackEveryCellAtRollback) {
    char const* const setup[] = {
        "CREATE TABLE u (id INTEGER PRIMARY KEY, k INTEGER, x DOUBLE, y BIGINT, s VARCHAR(12))",
        "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 40000) "
        "INSERT INTO u SELECT i, CASE WHEN i % 7 = 0 THEN NULL ELSE i % 1000 END, "
        "CASE WHEN i % 5 = 0 THEN NULL ELSE i / 8.0 END, CASE WHEN i % 9 = 0 THEN NULL ELSE i * 1000003 END, "
        "CASE WHEN i % 4 = 0 THEN NULL ELSE 's' || i END FROM r",
    };
    for (char const* text : setup) ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text << ": " << sqlite3_errmsg(peer);
    ConvertPeerIntoOurs();
    auto both = [&](char const* text) {
        EXPECT_EQ(ExecOurs(text), 0u) << text;
        EXPECT_EQ(ExecSqlite(text), SQLITE_OK) << text;
    };
    // The log spills its images as the statement after them ends.
    enum class Undo { kMemory, kSpilled, kJournal };
    struct Case {
        std::vector<char const*> steps;
        Undo undo;
    } const cases[] = {
        {{"UPDATE u SET x = x * 1.5 + k WHERE id BETWEEN 100 AND 36000", "UPDATE u SET s = 'z' WHERE id = 40000"}, Undo::kMemory},
        {{"UPDATE u SET x = x * 1.5 + k WHERE id BETWEEN 100 AND 36000", "UPDATE u SET s = 'z' WHERE id = 40000"}, Undo::kSpilled},
        {{"UPDATE u SET x = x * 1.5 + k WHERE id BETWEEN 100 AND 36000", "UPDATE u SET s = 'z' WHERE id = 40000"}, Undo::kJournal},
        {{"UPDATE u SET k = NULL WHERE id % 3 = 0 AND id < 33000", "UPDATE u SET x = 2.5 WHERE x IS NULL",
          "UPDATE u SET y = y + 1, x = NULL WHERE id > 1000"},
         Undo::kMemory},
        {{"UPDATE u SET k = NULL WHERE id % 3 = 0 AND id < 33000", "UPDATE u SET x = 2.5 WHERE x IS NULL",
          "UPDATE u SET y = y + 1, x = NULL WHERE id > 1000"},
         Undo::kSpilled},
        {{"UPDATE u SET k = NULL WHERE id % 3 = 0 AND id < 33000", "UPDATE u SET x = 2.5 WHERE x IS NULL",
          "UPDATE u SET y = y + 1, x = NULL WHERE id > 1000"},
         Undo::kJournal},
    };
    for (Case const& c : cases)
        for (bool commit : {false, true}) {
            SCOPED_TRACE(std::string(c.steps.front()) + (commit ? ", COMMIT" : ", ROLLBACK") + ", undo " +
                         std::to_string(static_cast<int>(c.undo)));
            auto* base = dynamic_cast<Database_imp*>(db->get_BaseDatabase().get());
            ASSERT_TRUE(base);
            ChangeLog* log = base->get_ChangeLog();
            ASSERT_TRUE(log);
            if (c.undo == Undo::kSpilled) log->put_SpillRoom(50);
            if (c.undo == Undo::kJournal) log->put_TransactionRoom(50);
            both("BEGIN TRANSACTION");
            for (char const* step : c.steps) EXPECT_EQ(DiffersAsChange(step), "") << step;
            if (c.undo == Undo::kSpilled) {
                EXPECT_GT(log->get_SpilledBytes(), 0u);
            }
            if (c.undo == Undo::kJournal) {
                EXPECT_TRUE(log->get_TransactionOverflowed());
            }
            both(commit ? "COMMIT" : "ROLLBACK");
            log->put_SpillRoom(ChangeLog::kSpillRoom);
            log->put_TransactionRoom(ChangeLog::kTransactionRoom);
            EXPECT_EQ(DiffEveryTable(), "");
            Reopen();
            EXPECT_EQ(DiffEveryTable(), "") << "after reopening";
            EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase()), "");
            if (HasFailure()) return;
        }
}

// A ranged UPDATE computing a number over runs hands it to the cell as its
// bytes where the column takes it unchanged: every integer kind, rows at
// and near both ends of its range, and reals. A formula landing rows on an
// end is taken; one passing an end (or leaving the 64-bit range) is
// refused part way, and the rows stay as they were, committed, rolled back
// and after a reopen. SQLite keeps any integer, so its side refuses where
// a row of the range would go past the column's.
TEST_F(DataChangeDifferential, ComputedCellsAtAndPastEachIntegerKindsEndsAnswerAsSqlite) {
    int const kSeeds = DifferentialSeeds(3);
    unsigned const first = DifferentialFirstSeed();
    int constexpr kRows = 3000;
    std::size_t constexpr kIntegers = 6;  // the integer kinds of kEdgeColumns
    int refused = 0, taken = 0;
    for (unsigned seed = first; seed < first + static_cast<unsigned>(kSeeds) && !HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SeededPicks p(seed * 7919u);
        TableSpec e;
        e.name = "e";
        e.columns = {{"id", kTypeLong, 0, false, "INTEGER"}};
        e.columns[0].unique = true;
        for (std::size_t k = 0; k < kIntegers; ++k)
            e.columns.push_back({kEdgeColumns[k].name, kEdgeColumns[k].type, 0, false, "INTEGER"});
        e.columns.push_back({"v", kTypeDouble, 0, false, "REAL"});
        for (int i = 1; i <= kRows; ++i) {
            Row row{Cell::Int(i)};
            for (std::size_t k = 0; k < kIntegers; ++k) {
                EdgeColumn const& c = kEdgeColumns[k];
                long long const max = static_cast<long long>(c.max);
                switch (p.Pick(8)) {
                    case 0: row.push_back(Cell::Null()); break;
                    case 1: row.push_back(Cell::Int(c.min + p.Pick(4))); break;
                    case 2: row.push_back(Cell::Int(max - p.Pick(4))); break;
                    default: row.push_back(Cell::Int(std::max<long long>(c.min, p.Pick(200) - 100)));
                }
            }
            row.push_back(p.Pick(30) == 0 ? Cell::Null() : Cell::Real((p.Pick(200000) - 100000) / 16.0));
            e.rows.push_back(row);
        }
        DropLoaded();
        Load(e);
        auto next = [&](Step& step, std::string&) {
            int const lo = 1 + p.Pick(kRows / 4), hi = lo + kRows / 3 + p.Pick(kRows / 2);
            std::string const range = "id BETWEEN " + std::to_string(lo) + " AND " + std::to_string(hi);
            std::size_t const k = static_cast<std::size_t>(p.Pick(kIntegers + 1));
            if (k == kIntegers) {
                char const* const reals[] = {"v * 1.01 - 3", "v * -1", "v * 0 + 0.5", "v / 3 + ti"};
                step.ours = std::string("UPDATE e SET v = ") + reals[p.Pick(4)];
            } else {
                EdgeColumn const& c = kEdgeColumns[k];
                std::string const name = c.name;
                std::string const min = c.min == std::numeric_limits<long long>::min()
                                            ? "(-9223372036854775807 - 1)"
                                            : std::to_string(c.min);
                std::string const max = std::to_string(c.max);
                // Steps of up to 3 reach an end from the rows beside it
                // or pass it; "* 0 +" lands every row on an end.
                std::string value;
                switch (p.Pick(5)) {
                    case 0: value = name + " + " + std::to_string(p.Pick(4)); break;
                    case 1: value = name + " - " + std::to_string(p.Pick(4)); break;
                    case 2: value = name + " * -1"; break;
                    case 3: value = name + " * 0 + " + (p.Pick(2) ? max : min); break;
                    default: value = name + " * 2 - " + name; break;
                }
                step.ours = "UPDATE e SET " + name + " = " + value;
                // SQLite takes a sum past 64 bits as a real, which may
                // round back onto the end.
                step.refusedWhen = "SELECT COUNT(*) FROM e WHERE (" + range + ") AND (" + value +
                                   " NOT BETWEEN " + min + " AND " + max + " OR typeof(" + value +
                                   ") = 'real')";
            }
            step.ours += " WHERE " + range;
        };
        RunChangeRounds(
            p, 8, next,
            [&](Step const& step) {
                EXPECT_EQ(lastChangeCode, kOutOfRange) << std::hex << lastChangeCode << " " << step.ours;
            },
            taken, refused);
    }
    EXPECT_GT(taken, kSeeds * 8);
    EXPECT_GT(refused, kSeeds * 2);
}

// An UPDATE of one number column by a formula notes each cell's old bytes
// and NULL as it writes the new one: every cell comes back at a ROLLBACK,
// after a refusal part way (a row at its column's end near the 5,000th, a
// CHECK failing there) and across a reopen, over runs of cells that cross
// pages, in columns of 2, 4 and 8 bytes with NULLs set and cleared. The
// rows 4999 to 5002 hold each integer column's ends and their neighbours,
// so a step lands on an end or goes past it. SQLite keeps any integer: its
// side refuses where a row of the step goes past the column's range.
TEST_F(DataChangeDifferential, OneColumnUpdatesGiveBackTheCellsTheyWroteOver) {
    int constexpr kRows = 8000;
    TableSpec n;
    n.name = "n";
    n.columns = {{"id", kTypeLong, 0, false, "INTEGER"},  {"sm", kTypeShort, 0, false, "INTEGER"},
                 {"it", kTypeLong, 0, false, "INTEGER"},  {"big", kTypeLLong, 0, false, "INTEGER"},
                 {"x", kTypeDouble, 0, false, "REAL"}};
    n.columns[0].unique = true;
    TableSpec c;
    c.name = "c";
    c.columns = {{"id", kTypeLong, 0, false, "INTEGER"}, {"x", kTypeDouble, 0, false, "REAL"}};
    c.columns[0].unique = true;
    c.columns[1].check = "x < 5000";
    // The ends of a range at rows 4999 to 5002: max - 1, max, min, min + 1.
    auto ends = [](long long i, long long min, long long max, long long every, long long value) {
        switch (i) {
            case 4999: return Cell::Int(max - 1);
            case 5000: return Cell::Int(max);
            case 5001: return Cell::Int(min);
            case 5002: return Cell::Int(min + 1);
            default: return i % every == 0 ? Cell::Null() : Cell::Int(value);
        }
    };
    for (long long i = 1; i <= kRows; ++i) {
        n.rows.push_back({Cell::Int(i), ends(i, -32768, 32767, 11, i % 2000 - 1000),
                          ends(i, -2147483648LL, 2147483647LL, 13, i * 1000),
                          ends(i, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max(), 17,
                               i * 1000003),
                          i % 5 == 0 ? Cell::Null() : Cell::Real(static_cast<double>(i) / 8.0)});
        // x + 1 goes past the CHECK at the 5,000th row.
        c.rows.push_back({Cell::Int(i), Cell::Real(static_cast<double>(i <= 5000 ? i : i - 5000) - 0.5)});
    }
    Load(n);
    Load(c);
    struct Case {
        char const* column;
        char const* value;
        char const* where;
        char const* range;  // the column's range; null: a real column
        bool refused;
    } const cases[] = {
        {"sm", "sm + 1", "id < 5000", "-32768 AND 32767", false},
        {"sm", "sm + 1", "id > 10", "-32768 AND 32767", true},
        {"sm", "sm - 1", "id > 5000", "-32768 AND 32767", true},
        {"sm", "sm - 1", "id > 5001", "-32768 AND 32767", false},
        {"sm", "CASE WHEN id % 4 = 0 THEN NULL ELSE COALESCE(sm, 3) END", "id BETWEEN 1900 AND 4300",
         "-32768 AND 32767", false},
        {"it", "it + 1", "id BETWEEN 100 AND 7900", "-2147483648 AND 2147483647", true},
        {"it", "it - 1", "id BETWEEN 5002 AND 7900", "-2147483648 AND 2147483647", false},
        {"it", "CASE WHEN id % 3 = 0 THEN NULL ELSE COALESCE(it, 7) END", "id BETWEEN 1000 AND 3100",
         "-2147483648 AND 2147483647", false},
        {"big", "big + 1", "id <= 4999", "-9223372036854775808 AND 9223372036854775807", false},
        {"big", "big * 2", "id >= 3000", "-9223372036854775808 AND 9223372036854775807", true},
        {"x", "x * 1.01", "id BETWEEN 300 AND 7000", nullptr, false},
        {"x", "CASE WHEN id % 2 = 0 THEN NULL ELSE x + 1 END", "id BETWEEN 500 AND 1600", nullptr, false},
        {"x", "COALESCE(x, id / 4.0)", "id BETWEEN 400 AND 2100", nullptr, false},
        {"x", "x - it / 1000.0", "id > 20", nullptr, false},
    };
    auto both = [&](char const* text) {
        EXPECT_EQ(ExecOurs(text), 0u) << text;
        EXPECT_EQ(ExecSqlite(text), SQLITE_OK) << text;
    };
    enum class End { kNone, kCommit, kRollback };
    // The rows stand as loaded in the first two rounds (the first is rolled
    // back), so each step lands on or goes past its ends as the cases say;
    // the last round starts from the second's committed changes.
    bool asLoaded = true;
    for (End end : {End::kRollback, End::kCommit, End::kNone}) {
        SCOPED_TRACE("end " + std::to_string(static_cast<int>(end)));
        if (end != End::kNone) both("BEGIN TRANSACTION");
        for (Case const& c : cases) {
            Step step{std::string("UPDATE n SET ") + c.column + " = " + c.value + " WHERE " + c.where};
            if (c.range)
                step.refusedWhen = std::string("SELECT COUNT(*) FROM n WHERE (") + c.where + ") AND (" + c.value +
                                   ") NOT BETWEEN " + c.range;
            RunStep(step);
            if (asLoaded) {
                EXPECT_EQ(lastChangeRefused, c.refused) << step.ours;
            }
            if (lastChangeRefused) {
                EXPECT_EQ(lastChangeCode, kOutOfRange) << std::hex << lastChangeCode << " " << step.ours;
            }
        }
        // The CHECK fails at the 5,000th row; no row keeps its change.
        EXPECT_EQ(DiffersAsChange("UPDATE c SET x = x + 1 WHERE id > 0"), "");
        EXPECT_TRUE(lastChangeRefused);
        if (end == End::kCommit) {
            both("COMMIT");
            asLoaded = false;
        }
        if (end == End::kRollback) {
            both("ROLLBACK");
            EXPECT_EQ(TablesDiffer(), "") << "after ROLLBACK";
        }
        Reopen();
        EXPECT_EQ(DiffEveryTable(), "") << "after reopening";
    }
}

// A table referring to itself whose cascade rewrites a pointer that another
// table's key is: the rewrite is taken where no row names the rewritten
// record's old key, as in SQLite, and refused (0x81521) with every row left
// where one does, where SQLite carries the change on to that row: the
// table's buffer holds the change under way, so its rules cannot run there,
// and writing it alone left that row naming no key.
TEST_F(DataChangeDifferential, ASelfCascadeRewritingAKeyOthersNameIsRefused) {
    ExecBoth({"CREATE TABLE t (id INTEGER PRIMARY KEY, p INTEGER UNIQUE REFERENCES t (id) ON UPDATE CASCADE)",
              "CREATE TABLE g (id INTEGER PRIMARY KEY, r INTEGER REFERENCES t (p) ON UPDATE CASCADE)",
              "INSERT INTO t VALUES (1, NULL), (2, 1), (3, 2)", "INSERT INTO g VALUES (1, 1)"});
    auto lookups = [&] {
        std::string diff;
        for (std::string const v : {"1", "2", "101", "102"})
            for (std::string const q : {"SELECT id FROM t WHERE p = ", "SELECT id FROM g WHERE r = "})
                diff += DiffersAsText(q + v, nullptr, Compare::kMultiset);
        return diff;
    };
    // Record 3's pointer goes from 2 to 102; no row of g names 2.
    ExpectChangesAsSqlite({{"UPDATE t SET id = 102 WHERE id = 2", false}});
    EXPECT_EQ(lookups(), "");
    // Record 2's pointer would go from 1 to 101, which g's row names.
    for (char const* change : {"UPDATE t SET id = 101 WHERE id = 1", "UPDATE t SET id = id + 100"}) {
        SCOPED_TRACE(change);
        EXPECT_EQ(ExecOurs(change), 0x81521u);
        EXPECT_EQ(DiffEveryTable(), "");
        ExpectLeftAsSqlite(lookups);
    }
}


// A trigger's body deletes as a statement of its own, also while the
// deletion that fired it runs: a set default there is judged where the
// body's deletion ends, as SQLite judges it, by a trigger of the table the
// statement deletes from and by one of a table a cascade reaches. The body
// deleting the default's key while a row names it is refused, every row
// left as it was.
TEST_F(DataChangeDifferential, ADeletionInATriggerJudgesItsSetDefaults) {
    std::vector<char const*> const tables = {"c", "lg", "hm", "h", "p"};
    auto fill = [&] {
        for (char const* t : tables) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth({"CREATE TABLE p (k INTEGER PRIMARY KEY)",
                  "CREATE TABLE c (id INTEGER, r INTEGER DEFAULT 9, "
                  "CONSTRAINT c_r FOREIGN KEY (r) REFERENCES p (k) ON DELETE SET DEFAULT)",
                  "CREATE TABLE lg (x INTEGER)",
                  "CREATE TRIGGER lg_d BEFORE DELETE ON lg FOR EACH ROW BEGIN DELETE FROM p WHERE k = OLD.x; END",
                  "CREATE TABLE h (id INTEGER PRIMARY KEY)",
                  "CREATE TABLE hm (id INTEGER, hk INTEGER, x INTEGER, "
                  "CONSTRAINT hm_h FOREIGN KEY (hk) REFERENCES h (id) ON DELETE CASCADE)",
                  "CREATE TRIGGER hm_d AFTER DELETE ON hm FOR EACH ROW BEGIN DELETE FROM p WHERE k = OLD.x; END",
                  "INSERT INTO p VALUES (1), (2), (9)", "INSERT INTO c VALUES (1, 1), (2, 9), (3, 2)",
                  "INSERT INTO lg VALUES (1), (2), (9)", "INSERT INTO h VALUES (1), (2), (3)",
                  "INSERT INTO hm VALUES (1, 1, 9), (2, 2, 1), (3, 3, 2)"});
    };
    auto lookups = [&] {
        std::string diff;
        for (int v = 0; v <= 9; ++v)
            diff += DiffersAsText("SELECT id FROM c WHERE r = " + std::to_string(v), nullptr, Compare::kMultiset);
        return diff;
    };
    std::vector<TakenOrRefused> const cases = {
        {"DELETE FROM lg WHERE x = 1", false},
        {"DELETE FROM lg WHERE x IN (1, 2)", false},
        {"DELETE FROM lg WHERE x = 9", true},
        {"DELETE FROM lg WHERE x IN (1, 9)", true},
        {"DELETE FROM lg", true},
        {"DELETE FROM h WHERE id = 2", false},
        {"DELETE FROM h WHERE id IN (2, 3)", false},
        {"DELETE FROM h WHERE id = 1", true},
        {"DELETE FROM h WHERE id IN (1, 2)", true},
    };
    for (TakenOrRefused const& c : cases) {
        SCOPED_TRACE(c.text);
        fill();
        if (HasFatalFailure()) return;
        ExpectChangesAsSqlite({c});
        if (c.refused) {
            EXPECT_EQ(lastChangeCode, 0x81521u) << std::hex << lastChangeCode;
        }
        ExpectLeftAsSqlite(lookups);
    }
}


// A set default is judged once the deletion and the row triggers it fires
// are done, against the rows they leave, as SQLite judges it: a trigger may
// add the default's key before or after the rows take it (one of the table
// deleted from, or of a table a cascade reaches), and one of a cascaded
// table may delete it after the plan of the deletion found it there. Each
// refused one leaves every row as it was.
TEST_F(DataChangeDifferential, ASetDefaultIsJudgedOnceTheDeletionsTriggersAreDone) {
    auto fill = [&](char const* trigger, bool withDefault, bool cascadeFirst) {
        for (char const* t : {"c", "m", "p"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        char const* const c = "CREATE TABLE c (id INTEGER, r INTEGER DEFAULT 9, "
                              "CONSTRAINT c_r FOREIGN KEY (r) REFERENCES p (k) ON DELETE SET DEFAULT)";
        char const* const m = "CREATE TABLE m (id INTEGER, pk INTEGER, "
                              "CONSTRAINT m_p FOREIGN KEY (pk) REFERENCES p (k) ON DELETE CASCADE)";
        ExecBoth({"CREATE TABLE p (k INTEGER PRIMARY KEY)", cascadeFirst ? m : c, cascadeFirst ? c : m, trigger,
                  withDefault ? "INSERT INTO p VALUES (1), (2), (3), (9)" : "INSERT INTO p VALUES (1), (2), (3)",
                  "INSERT INTO c VALUES (1, 1), (2, 3)", "INSERT INTO m VALUES (1, 1), (2, 2)"});
    };
    auto lookups = [&] {
        std::string diff;
        for (int v = 0; v <= 9; ++v)
            for (std::string const q : {"SELECT id FROM c WHERE r = ", "SELECT id FROM m WHERE pk = "})
                diff += DiffersAsText(q + std::to_string(v), nullptr, Compare::kMultiset);
        return diff;
    };
    struct Case {
        char const* trigger;
        bool withDefault;  // p holds the default's key 9 before
        char const* change;
        bool refused;
    };
    char const* const addsBefore =
        "CREATE TRIGGER md BEFORE DELETE ON m FOR EACH ROW WHEN OLD.id = 1 BEGIN INSERT INTO p VALUES (9); END";
    char const* const addsAfter =
        "CREATE TRIGGER pd AFTER DELETE ON p FOR EACH ROW WHEN OLD.k = 2 BEGIN INSERT INTO p VALUES (9); END";
    char const* const cascadedDeletes =
        "CREATE TRIGGER md AFTER DELETE ON m FOR EACH ROW BEGIN DELETE FROM p WHERE k = 9; END";
    Case const cases[] = {
        {addsBefore, false, "DELETE FROM p WHERE k = 1", false},
        {addsBefore, false, "DELETE FROM p WHERE k IN (1, 2)", false},
        {addsBefore, false, "DELETE FROM p WHERE k IN (1, 3)", false},
        {addsBefore, false, "DELETE FROM p WHERE k = 3", true},
        {addsBefore, false, "DELETE FROM p WHERE k IN (2, 3)", true},
        {addsAfter, false, "DELETE FROM p WHERE k IN (1, 2)", false},
        {addsAfter, false, "DELETE FROM p WHERE k IN (2, 3)", false},
        {addsAfter, false, "DELETE FROM p WHERE k IN (1, 3)", true},
        {cascadedDeletes, true, "DELETE FROM p WHERE k = 1", true},
        {cascadedDeletes, true, "DELETE FROM p WHERE k IN (1, 2)", true},
        {cascadedDeletes, true, "DELETE FROM p WHERE k IN (2, 3)", true},
        {cascadedDeletes, true, "DELETE FROM p WHERE k = 2", false},
        {cascadedDeletes, true, "DELETE FROM p WHERE k = 3", false},
        {cascadedDeletes, true, "DELETE FROM p", true},
    };
    for (bool cascadeFirst : {false, true}) {
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.trigger) + ": " + c.change + (cascadeFirst ? ", the cascade declared first" : ""));
            fill(c.trigger, c.withDefault, cascadeFirst);
            if (HasFatalFailure()) return;
            ExpectChangesAsSqlite({{c.change, c.refused}});
            if (c.refused) {
                EXPECT_EQ(lastChangeCode, 0x81521u) << std::hex << lastChangeCode;
            }
            ExpectLeftAsSqlite(lookups);
        }
    }
}

// A foreign key's rule that rewrites rows (ON UPDATE and ON DELETE
// CASCADE, SET NULL, SET DEFAULT, over one column and two, level after
// level, in a table that refers to itself too) fires the rewritten table's
// row triggers of UPDATE (and a cascaded deletion those of DELETE) as
// SQLite fires them: each rewritten row between its BEFORE and AFTER
// trigger, inside the change of the row whose key it follows, OLD the row
// as it was and NEW as the rule writes it; UPDATE OF fires for the
// rewritten columns only. The triggers number their rows in the order
// they fire. A trigger whose write is refused refuses the whole change,
// leaving every row as it was, after a reopen too.
TEST_F(DataChangeDifferential, ARulesRewriteFiresTheRowTriggersOfTheRewrittenTable) {
    std::string const next = "(SELECT COUNT(*) FROM trail) + 1";
    auto logs = [&](std::string const& name, std::string const& when, std::string const& table,
                    std::string const& values) {
        return "CREATE TRIGGER " + name + " " + when + " ON " + table + " FOR EACH ROW BEGIN INSERT INTO trail VALUES (" +
               next + ", '" + name + "', " + values + "); END";
    };
    std::vector<std::string> schema = {
        "CREATE TABLE trail (n INTEGER, tag VARCHAR(8), a INTEGER, b INTEGER, c INTEGER, d INTEGER)",
        "CREATE TABLE guard (x INTEGER NOT NULL)",
        "CREATE TABLE tally (pk INTEGER, hits INTEGER)",
        "CREATE TABLE p (id INTEGER PRIMARY KEY, k INTEGER UNIQUE)",
        "CREATE TABLE c (cid INTEGER PRIMARY KEY, pk INTEGER REFERENCES p (k) ON UPDATE CASCADE ON DELETE CASCADE, "
        "u INTEGER UNIQUE REFERENCES p (k) ON UPDATE CASCADE ON DELETE SET NULL, v INTEGER)",
        "CREATE TABLE n (cid INTEGER PRIMARY KEY, pk INTEGER REFERENCES p (k) ON UPDATE SET NULL ON DELETE SET NULL)",
        "CREATE TABLE d (cid INTEGER PRIMARY KEY, pk INTEGER DEFAULT 3 REFERENCES p (k) ON UPDATE SET DEFAULT "
        "ON DELETE SET DEFAULT)",
        // The second level: g follows c's u.
        "CREATE TABLE g (gid INTEGER PRIMARY KEY, cu INTEGER REFERENCES c (u) ON UPDATE CASCADE ON DELETE SET NULL)",
        "CREATE TABLE q (id INTEGER PRIMARY KEY, a INTEGER NOT NULL, b INTEGER NOT NULL, CONSTRAINT q_ab UNIQUE (a, b))",
        "CREATE TABLE qc (cid INTEGER PRIMARY KEY, x INTEGER, y INTEGER, CONSTRAINT qc_xy FOREIGN KEY (x, y) "
        "REFERENCES q (a, b) ON UPDATE CASCADE ON DELETE SET NULL)",
        "CREATE TABLE t (id INTEGER PRIMARY KEY, up INTEGER REFERENCES t (id) ON UPDATE CASCADE ON DELETE SET NULL)",
        logs("pbu", "BEFORE UPDATE", "p", "OLD.k, NEW.k, NULL, NULL"),
        logs("pau", "AFTER UPDATE", "p", "OLD.k, NEW.k, NULL, NULL"),
        logs("pbd", "BEFORE DELETE", "p", "OLD.k, NULL, NULL, NULL"),
        logs("pad", "AFTER DELETE", "p", "OLD.k, NULL, NULL, NULL"),
        logs("cbu", "BEFORE UPDATE", "c", "OLD.pk, NEW.pk, OLD.u, NEW.u"),
        logs("cau", "AFTER UPDATE", "c", "OLD.pk, NEW.pk, OLD.u, NEW.u"),
        logs("cbd", "BEFORE DELETE", "c", "OLD.cid, OLD.pk, OLD.u, OLD.v"),
        logs("cad", "AFTER DELETE", "c", "OLD.cid, OLD.pk, OLD.u, OLD.v"),
        logs("nbu", "BEFORE UPDATE OF pk", "n", "OLD.cid, OLD.pk, NEW.pk, NULL"),
        // Not for a rule, which sets no cid.
        logs("nau", "AFTER UPDATE OF cid", "n", "OLD.cid, OLD.pk, NEW.pk, NEW.cid"),
        logs("gbu", "BEFORE UPDATE", "g", "OLD.gid, OLD.cu, NEW.cu, NULL"),
        logs("gau", "AFTER UPDATE", "g", "OLD.gid, OLD.cu, NEW.cu, NULL"),
        logs("qau", "AFTER UPDATE", "qc", "OLD.x, OLD.y, NEW.x, NEW.y"),
        logs("tbu", "BEFORE UPDATE", "t", "OLD.id, NEW.id, OLD.up, NEW.up"),
        logs("tau", "AFTER UPDATE", "t", "OLD.id, NEW.id, OLD.up, NEW.up"),
        // A trigger that changes two other tables, and one whose write is
        // refused when the rule rewrites d's row 4.
        "CREATE TRIGGER dau AFTER UPDATE ON d FOR EACH ROW BEGIN INSERT INTO trail VALUES (" + next +
            ", 'dau', OLD.cid, OLD.pk, NEW.pk, NULL); UPDATE tally SET hits = hits + 1 WHERE pk = OLD.pk; END",
        "CREATE TRIGGER dguard BEFORE UPDATE ON d FOR EACH ROW WHEN OLD.cid = 4 BEGIN INSERT INTO guard VALUES (NULL); END",
    };
    for (std::string const& text : schema) ExecBoth({text.c_str()});
    auto fill = [&] {
        for (char const* t : {"trail", "tally", "g", "c", "n", "d", "qc", "t", "p", "q"})
            ExecBoth({(std::string("DELETE FROM ") + t).c_str()});
        ExecBoth({
            "INSERT INTO p VALUES (1, 1), (2, 2), (3, 3), (4, 4), (5, 5)",
            "INSERT INTO c VALUES (1, 1, 1, 10), (2, 1, NULL, 20), (3, 2, 2, 30), (4, NULL, 4, 40)",
            "INSERT INTO n VALUES (1, 1), (2, 2), (3, 1)",
            "INSERT INTO d VALUES (1, 1), (2, 2), (3, 3), (4, 5)",
            "INSERT INTO g VALUES (1, 1), (2, 2), (3, 1), (4, NULL)",
            "INSERT INTO q VALUES (1, 1, 1), (2, 1, 2), (3, 2, 1)",
            "INSERT INTO qc VALUES (1, 1, 1), (2, 1, 2), (3, 1, 1), (4, 2, NULL)",
            "INSERT INTO t VALUES (1, NULL), (2, 1), (3, 1), (4, 2)",
            "INSERT INTO tally VALUES (1, 0), (2, 0), (3, 0), (5, 0)",
            "DELETE FROM trail",
        });
    };
    struct Case {
        char const* change;
        bool refused;
    } const cases[] = {
        // Every rule of p's key, two levels deep through c.u.
        {"UPDATE p SET k = k + 10 WHERE id <= 2", false},
        {"UPDATE p SET k = 21 WHERE k = 1", false},
        {"UPDATE p SET k = 14 WHERE k = 4", false},
        // SET DEFAULT writes 3, a key no longer there.
        {"UPDATE p SET k = 13 WHERE k = 3", true},
        // d's row 4 rewritten: its trigger's write is refused.
        {"UPDATE p SET k = 15 WHERE k = 5", true},
        {"DELETE FROM p WHERE k = 5", true},
        // Cascaded deletions, SET NULL two levels deep, SET DEFAULT.
        {"DELETE FROM p WHERE id = 1", false},
        {"DELETE FROM p WHERE id = 2", false},
        {"DELETE FROM p WHERE k = 4", false},
        // A key over two columns.
        {"UPDATE q SET b = b + 5 WHERE a = 1", false},
        {"UPDATE q SET a = 7 WHERE id = 3", false},
        {"DELETE FROM q WHERE id = 1", false},
        // A table that refers to itself: its own triggers fire for the
        // rows that follow a key, inside the change of that key's row.
        {"UPDATE t SET id = 10 WHERE id = 1", false},
        {"UPDATE t SET id = id + 10 WHERE id IN (1, 2)", false},
        {"DELETE FROM t WHERE id = 2", false},
    };
    auto differ = [&] {
        std::string diff = DiffEveryTable();
        diff += DiffersAsText("SELECT * FROM trail ORDER BY n", nullptr, Compare::kOrdered);
        for (int v = 0; v <= 22; ++v) {
            std::string const k = std::to_string(v);
            for (std::string const& q : {"SELECT cid FROM c WHERE pk = " + k, "SELECT cid FROM c WHERE u = " + k,
                                         "SELECT gid FROM g WHERE cu = " + k, "SELECT cid FROM n WHERE pk = " + k,
                                         "SELECT cid FROM d WHERE pk = " + k, "SELECT id FROM t WHERE up = " + k,
                                         "SELECT cid FROM qc WHERE x = " + k + " AND y = 1"})
                diff += DiffersAsText(q, nullptr, Compare::kMultiset);
        }
        return diff;
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.change);
        fill();
        if (HasFatalFailure()) return;
        EXPECT_EQ(DiffersAsChange(c.change), "");
        EXPECT_EQ(lastChangeRefused, c.refused) << std::hex << lastChangeCode;
        EXPECT_EQ(differ(), "");
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase()), "");
        Reopen();
        EXPECT_EQ(differ(), "") << "after reopening";
    }
}


// A rule's rewrite fires the row triggers of the records it rewrites inside
// the change of the key's record, before that record is written: a
// statement of such a trigger's body that changes the key's table (or a
// table an outer cascade came through) would be written over by the change
// still to come, so it is refused, 0xA000, leaving every row and index as
// it was (SQLite, which writes the key's row first, takes them). Such an
// UPDATE lost the key's change, after a reopen too. A plain INSERT into
// the key's table, whose buffer the rule keeps round the triggers, is
// taken, but not one into a table an outer cascade came through. A body
// that changes another table, and one under a deletion's SET NULL, are
// taken beside SQLite.
TEST_F(DataChangeDifferential, ARulesTriggersLeaveTheTablesOfTheChangeUnderWayAlone) {
    auto fill = [&](std::vector<std::string> const& triggers) {
        for (char const* t : {"g", "c", "t", "lg"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth({"CREATE TABLE t (id INTEGER PRIMARY KEY, v INTEGER)",
                  "CREATE TABLE c (x INTEGER, tp INTEGER UNIQUE REFERENCES t (id) ON UPDATE CASCADE ON DELETE SET NULL)",
                  "CREATE TABLE g (y INTEGER, cu INTEGER REFERENCES c (tp) ON UPDATE CASCADE)",
                  "CREATE TABLE lg (n INTEGER, a INTEGER, b INTEGER)", "INSERT INTO t VALUES (1, 0), (2, 0), (3, 0)",
                  "INSERT INTO c VALUES (1, 1), (2, 2)", "INSERT INTO g VALUES (1, 1), (2, 2)"});
        for (std::string const& trigger : triggers) ExecBoth({trigger.c_str()});
    };
    auto on = [](char const* name, char const* when, char const* table, std::string const& body) {
        return std::string("CREATE TRIGGER ") + name + " " + when + " ON " + table + " FOR EACH ROW BEGIN " + body +
               "; END";
    };
    std::string const log = "INSERT INTO lg VALUES ((SELECT COUNT(*) FROM lg) + 1, OLD.tp, NEW.tp)";
    struct Case {
        std::vector<std::string> triggers;
        char const* change;
        bool refused;
    } const cases[] = {
        // The key's table, from a trigger of the rewritten table: a plain
        // INSERT is taken, the key record's change kept round it.
        {{on("ca", "AFTER UPDATE", "c", "INSERT INTO t VALUES (NEW.x + 500, 0)")}, "UPDATE t SET id = id + 100", false},
        {{on("ca", "AFTER UPDATE", "c", "INSERT INTO t VALUES (NEW.x + 500, 0)")}, "UPDATE t SET id = 7 WHERE id = 1",
         false},
        {{on("ca", "AFTER UPDATE", "c", "UPDATE t SET v = v + 1")}, "UPDATE t SET id = id + 100 WHERE id = 1", true},
        {{on("cb", "BEFORE UPDATE", "c", "UPDATE t SET v = 9 WHERE id = 3")}, "UPDATE t SET id = id + 100 WHERE id = 1",
         true},
        {{on("ca", "AFTER UPDATE", "c", "DELETE FROM t WHERE id = 3")}, "UPDATE t SET id = id + 100", true},
        // Two levels: g's trigger, c rewritten without triggers of its own.
        {{on("ga", "AFTER UPDATE", "g", "UPDATE t SET v = v + 1")}, "UPDATE t SET id = id + 100 WHERE id = 1", true},
        {{on("ga", "AFTER UPDATE", "g", "UPDATE c SET x = x + 10")}, "UPDATE t SET id = id + 100 WHERE id = 1", true},
        {{on("gb", "BEFORE UPDATE", "g", "INSERT INTO c VALUES (9, 3)")}, "UPDATE t SET id = id + 100 WHERE id = 2",
         false},
        {{on("gb", "BEFORE UPDATE", "g", "INSERT INTO t VALUES (9, 3)")}, "UPDATE t SET id = id + 100 WHERE id = 2",
         true},
        // Another table, and a key's table under a deletion's rule.
        {{on("ca", "AFTER UPDATE", "c", log), on("ga", "AFTER UPDATE", "g", "UPDATE lg SET b = b + 1000")},
         "UPDATE t SET id = id + 100", false},
        {{on("ca", "AFTER UPDATE", "c", "UPDATE t SET v = v + 1")}, "DELETE FROM t WHERE id = 1", false},
        {{on("ca", "AFTER UPDATE", "c", "INSERT INTO t VALUES (NEW.x + 500, 0)")}, "DELETE FROM t WHERE id < 3", false},
    };
    auto differ = [&] {
        std::string diff = DiffEveryTable();
        for (int v = 0; v <= 110; ++v) {
            std::string const k = std::to_string(v);
            for (std::string const& q : {"SELECT v FROM t WHERE id = " + k, "SELECT x FROM c WHERE tp = " + k,
                                         "SELECT y FROM g WHERE cu = " + k})
                diff += DiffersAsText(q, nullptr, Compare::kMultiset);
        }
        return diff + DiffersAsText("SELECT id FROM t WHERE id > 500", nullptr, Compare::kMultiset);
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.triggers.front() + " / " + c.change);
        fill(c.triggers);
        if (HasFatalFailure()) return;
        EXPECT_EQ(DiffersAsChange(c.change, c.refused ? "SELECT RAISE(ABORT, 'refused')" : nullptr), "");
        if (c.refused) {
            EXPECT_EQ(lastChangeCode, 0xA000u);
        }
        EXPECT_EQ(differ(), "");
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase()), "");
        Reopen();
        EXPECT_EQ(differ(), "") << "after reopening";
    }
}

// The key a set default names may go by a rule of the same deletion that
// rewrites it, not deletes its record: c's key 5 is set NULL with p's 5
// while c's record of key 7 goes with p's 1, and g's row naming 7 would
// take the default 5, which no record of c holds then. Refused as SQLite
// refuses it, every row left as it was, after a reopen too; without the
// rewrite the default's key stays.
TEST_F(DataChangeDifferential, ASetDefaultIsJudgedAgainstTheKeysTheDeletionsRulesLeave) {
    auto fill = [&] {
        for (char const* t : {"g", "c", "p"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth({"CREATE TABLE p (k INTEGER PRIMARY KEY)",
                  "CREATE TABLE c (id INTEGER, pk INTEGER UNIQUE, s INTEGER, "
                  "CONSTRAINT c_pk FOREIGN KEY (pk) REFERENCES p (k) ON DELETE SET NULL, "
                  "CONSTRAINT c_s FOREIGN KEY (s) REFERENCES p (k) ON DELETE CASCADE)",
                  "CREATE TABLE g (id INTEGER, r INTEGER DEFAULT 5, "
                  "CONSTRAINT g_r FOREIGN KEY (r) REFERENCES c (pk) ON DELETE SET DEFAULT)",
                  "INSERT INTO p VALUES (1), (2), (5), (7)", "INSERT INTO c VALUES (1, 7, 1), (2, 5, 2)",
                  "INSERT INTO g VALUES (1, 7)"});
    };
    auto lookups = [&] {
        std::string diff;
        for (std::string const v : {"5", "7"})
            for (std::string const q : {"SELECT id FROM g WHERE r = ", "SELECT id FROM c WHERE pk = "})
                diff += DiffersAsText(q + v, nullptr, Compare::kMultiset);
        return diff;
    };
    std::vector<TakenOrRefused> const cases = {
        {"DELETE FROM p WHERE k IN (1, 5)", true},
        {"DELETE FROM p WHERE k = 1", false},
        {"DELETE FROM p WHERE k = 5", false},
        {"DELETE FROM p WHERE k IN (1, 2)", true},
    };
    for (TakenOrRefused const& c : cases) {
        SCOPED_TRACE(c.text);
        fill();
        if (HasFatalFailure()) return;
        ExpectChangesAsSqlite({c});
        if (c.refused) {
            EXPECT_EQ(lastChangeCode, 0x81521u) << std::hex << lastChangeCode;
        }
        ExpectLeftAsSqlite(lookups);
    }
}

// An UPDATE's SET DEFAULT is judged once the statement and the row
// triggers it fires are done, against the rows they leave, as SQLite
// judges it: a trigger of the table updated may add the default's key
// after rows took it, or delete it, one of the rewritten table may delete
// the rows that took it, over one column and two, the key records in
// either order. A default that still names no key where the statement
// ends refuses it (0x81521), every row left as it was. (A trigger of the
// rewritten table may not change the key's table, whose record change is
// under way: its 0xA000 is another test's.)
TEST_F(DataChangeDifferential, AnUpdatesSetDefaultIsJudgedOnceItsTriggersAreDone) {
    auto fill = [&](std::vector<char const*> const& triggers, bool withDefault, bool reversed) {
        for (char const* t : {"c", "d", "p", "q"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth({"CREATE TABLE p (k INTEGER PRIMARY KEY)",
                  "CREATE TABLE c (id INTEGER, r INTEGER DEFAULT 9, "
                  "CONSTRAINT c_r FOREIGN KEY (r) REFERENCES p (k) ON UPDATE SET DEFAULT)",
                  "CREATE TABLE q (a INTEGER, b INTEGER, CONSTRAINT q_ab UNIQUE (a, b))",
                  "CREATE TABLE d (id INTEGER, x INTEGER DEFAULT 9, y INTEGER DEFAULT 9, "
                  "CONSTRAINT d_xy FOREIGN KEY (x, y) REFERENCES q (a, b) ON UPDATE SET DEFAULT)",
                  reversed ? "INSERT INTO p VALUES (3), (2), (1)" : "INSERT INTO p VALUES (1), (2), (3)",
                  reversed ? "INSERT INTO q VALUES (3, 3), (2, 2), (1, 1)" : "INSERT INTO q VALUES (1, 1), (2, 2), (3, 3)",
                  "INSERT INTO c VALUES (1, 1), (2, 2), (3, 3)", "INSERT INTO d VALUES (1, 1, 1), (2, 2, 2)"});
        if (withDefault) ExecBoth({"INSERT INTO p VALUES (9)", "INSERT INTO q VALUES (9, 9)"});
        for (char const* t : triggers) ExecBoth({t});
    };
    auto lookups = [&] {
        return DiffLookupsUpTo(13, {"SELECT id FROM c WHERE r = ", "SELECT id FROM d WHERE x = ",
                                    "SELECT k FROM p WHERE k = ", "SELECT b FROM q WHERE a = "});
    };
    // Each adds the default's key after key record 2's write; or deletes
    // each rewritten row; or deletes the default's key.
    std::vector<char const*> const addsAfter = {
        "CREATE TRIGGER pa AFTER UPDATE ON p FOR EACH ROW WHEN OLD.k = 2 BEGIN INSERT INTO p VALUES (9); END",
        "CREATE TRIGGER qa AFTER UPDATE ON q FOR EACH ROW WHEN OLD.a = 2 BEGIN INSERT INTO q VALUES (9, 9); END"};
    std::vector<char const*> const rewrittenGo = {
        "CREATE TRIGGER ca AFTER UPDATE ON c FOR EACH ROW BEGIN DELETE FROM c WHERE id = OLD.id; END",
        "CREATE TRIGGER da AFTER UPDATE ON d FOR EACH ROW BEGIN DELETE FROM d WHERE id = OLD.id; END"};
    std::vector<char const*> const deletesDefault = {
        "CREATE TRIGGER pa AFTER UPDATE ON p FOR EACH ROW BEGIN DELETE FROM p WHERE k = 9; END",
        "CREATE TRIGGER qa AFTER UPDATE ON q FOR EACH ROW BEGIN DELETE FROM q WHERE a = 9; END"};
    struct Case {
        std::vector<char const*> const* triggers;
        bool withDefault;  // the default's key is there before
        char const* change;
        std::uint32_t code;  // 0: taken
    };
    Case const cases[] = {
        {&addsAfter, false, "UPDATE p SET k = k + 10 WHERE k = 2", 0},
        {&addsAfter, false, "UPDATE p SET k = k + 10 WHERE k IN (1, 2)", 0},
        {&addsAfter, false, "UPDATE p SET k = k + 10", 0},
        {&addsAfter, false, "UPDATE p SET k = k + 10 WHERE k IN (1, 3)", 0x81521},
        {&addsAfter, false, "UPDATE q SET a = a + 10 WHERE a = 2", 0},
        {&addsAfter, false, "UPDATE q SET b = b + 10 WHERE a IN (1, 2)", 0},
        {&addsAfter, false, "UPDATE q SET a = a + 10 WHERE a IN (1, 3)", 0x81521},
        {&addsAfter, false, "UPDATE q SET a = a + 10 WHERE a IN (1, 2)", 0},
        {&rewrittenGo, false, "UPDATE p SET k = k + 10 WHERE k = 1", 0},
        {&rewrittenGo, false, "UPDATE p SET k = k + 10 WHERE k IN (1, 2)", 0},
        {&rewrittenGo, false, "UPDATE q SET a = a + 10 WHERE a IN (1, 2)", 0},
        // c's foreign key holds 9 for the rows that took it.
        {&deletesDefault, true, "UPDATE p SET k = k + 10 WHERE k = 1", 0x23502},
        {&deletesDefault, true, "UPDATE q SET a = a + 10 WHERE a = 1", 0x81521},
        {&deletesDefault, true, "UPDATE p SET k = k + 10 WHERE k = 9", 0},
    };
    RunCasesBothWays<Case>(
        cases, [](Case const& c) { return std::string(c.triggers->front()); },
        [&](Case const& c, bool reversed) { fill(*c.triggers, c.withDefault, reversed); }, lookups);
}

// A deletion whose SET NULL rewrites a key that another table names by NO
// ACTION is judged where the deletion ends, as SQLite judges it: the rows
// left naming the rewritten key must by then be gone (a cascade of the
// same deletion, a row trigger) or name a key again. The keys go in either
// order; a row still naming no key refuses the deletion (0x23506), every
// row left as it was.
TEST_F(DataChangeDifferential, ADeletionsSetNullMeetsNoActionWhereItEnds) {
    auto fill = [&](char const* trigger, bool reversed) {
        for (char const* t : {"g", "c", "p"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth({"CREATE TABLE p (k INTEGER UNIQUE)",
                  "CREATE TABLE c (id INTEGER PRIMARY KEY, pk INTEGER UNIQUE, "
                  "CONSTRAINT c_pk FOREIGN KEY (pk) REFERENCES p (k) ON DELETE SET NULL)",
                  "CREATE TABLE g (id INTEGER PRIMARY KEY, r INTEGER, s INTEGER, "
                  "CONSTRAINT g_r FOREIGN KEY (r) REFERENCES c (pk) ON UPDATE NO ACTION, "
                  "CONSTRAINT g_s FOREIGN KEY (s) REFERENCES p (k) ON DELETE CASCADE)",
                  reversed ? "INSERT INTO p VALUES (7), (5), (3), (2), (1)"
                           : "INSERT INTO p VALUES (1), (2), (3), (5), (7)",
                  reversed ? "INSERT INTO c VALUES (7, 7), (5, 5), (3, 3), (2, 2), (1, 1)"
                           : "INSERT INTO c VALUES (1, 1), (2, 2), (3, 3), (5, 5), (7, 7)",
                  "INSERT INTO g VALUES (1, 1, 7), (2, 2, 2), (3, 3, NULL), (4, 5, 5)"});
        if (trigger) ExecBoth({trigger});
    };
    auto lookups = [&] {
        std::string diff;
        for (int v = 0; v <= 7; ++v)
            for (std::string const q : {"SELECT id FROM c WHERE pk = ", "SELECT id FROM g WHERE r = ",
                                        "SELECT id FROM g WHERE s = "})
                diff += DiffersAsText(q + std::to_string(v), nullptr, Compare::kMultiset);
        diff += DiffersAsText("SELECT id FROM c WHERE pk IS NULL", nullptr, Compare::kMultiset);
        return diff;
    };
    char const* const dropsRow =
        "CREATE TRIGGER pd AFTER DELETE ON p FOR EACH ROW WHEN OLD.k = 3 BEGIN DELETE FROM g WHERE id = 3; END";
    char const* const repoints =
        "CREATE TRIGGER pd AFTER DELETE ON p FOR EACH ROW BEGIN UPDATE g SET r = 2 WHERE r = OLD.k; END";
    char const* const clears =
        "CREATE TRIGGER pd AFTER DELETE ON p FOR EACH ROW BEGIN UPDATE g SET r = NULL WHERE r = OLD.k; END";
    struct Case {
        char const* trigger;
        char const* change;
        std::uint32_t code;  // 0: taken
    } const cases[] = {
        // g's row 1 names c's 1 and goes with p's 7.
        {nullptr, "DELETE FROM p WHERE k IN (1, 7)", 0},
        {nullptr, "DELETE FROM p WHERE k = 1", 0x23506},
        {nullptr, "DELETE FROM p WHERE k = 7", 0},
        // g's row 2 names c's 2 and goes with p's 2 itself.
        {nullptr, "DELETE FROM p WHERE k = 2", 0},
        {nullptr, "DELETE FROM p WHERE k IN (1, 2, 5, 7)", 0},
        {nullptr, "DELETE FROM p WHERE k = 3", 0x23506},
        {nullptr, "DELETE FROM p", 0x23506},
        {dropsRow, "DELETE FROM p WHERE k = 3", 0},
        {dropsRow, "DELETE FROM p WHERE k IN (1, 3)", 0x23506},
        {dropsRow, "DELETE FROM p WHERE k IN (1, 3, 7)", 0},
        {dropsRow, "DELETE FROM p", 0},
        {repoints, "DELETE FROM p WHERE k IN (1, 3)", 0},
        {repoints, "DELETE FROM p WHERE k IN (1, 3, 5)", 0},
        // The key the rows move to goes too: the rows the trigger's UPDATE
        // moves wait for the deletion's end, where they name no key.
        {repoints, "DELETE FROM p WHERE k IN (2, 3)", 0x23506},
        {repoints, "DELETE FROM p WHERE k IN (3, 5)", 0},
        {clears, "DELETE FROM p WHERE k IN (1, 3)", 0},
        {clears, "DELETE FROM p", 0},
    };
    RunCasesBothWays<Case>(
        cases, [](Case const& c) { return std::string(c.trigger ? c.trigger : ""); },
        [&](Case const& c, bool reversed) { fill(c.trigger, reversed); }, lookups);
}


// A DELETE counts the rows its WHERE picks, also one a cascade of an
// earlier row of the same statement took first: 7 names 6 and goes with
// it, and still counts (SQLite counts only the rows its own scan reached,
// an answer that hangs on the order it scans in). The rows left are
// SQLite's; a row the cascade takes that the WHERE does not pick counts
// not, with row triggers as without.
TEST_F(DataChangeDifferential, ADeletionCountsTheRowsItsWherePicksWhereACascadeTookOneFirst) {
    auto fill = [&](bool triggered) {
        for (char const* t : {"n", "lg"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth({"CREATE TABLE n (id INTEGER PRIMARY KEY, p INTEGER REFERENCES n (id) ON DELETE CASCADE, v INTEGER)",
                  "CREATE TABLE lg (id INTEGER)",
                  "INSERT INTO n VALUES (6, NULL, 6), (7, 6, 7), (9, 6, 1), (3, 9, 8), (5, NULL, 1), (8, 5, 9)"});
        if (triggered)
            ExecBoth({"CREATE TRIGGER nd AFTER DELETE ON n FOR EACH ROW BEGIN INSERT INTO lg VALUES (OLD.id); END"});
    };
    char const* const cases[] = {"DELETE FROM n WHERE v > 5", "DELETE FROM n WHERE id IN (6, 7)",
                                 "DELETE FROM n WHERE v >= 7 OR id = 9", "DELETE FROM n WHERE id = 5"};
    for (bool const triggered : {false, true})
        for (char const* text : cases) {
            SCOPED_TRACE(std::string(text) + (triggered ? ", a row trigger" : ""));
            fill(triggered);
            if (HasFatalFailure()) return;
            std::string const count = "SELECT COUNT(*) FROM n WHERE " + std::string(std::strstr(text, "WHERE ") + 6);
            EXPECT_EQ(DiffersAsChange(text, nullptr, count.c_str()), "");
            EXPECT_FALSE(lastChangeRefused);
            ExpectLeftAsSqlite([&] {
                std::string diff;
                for (int v = 0; v <= 10; ++v)
                    diff += DiffersAsText("SELECT id FROM n WHERE p = " + std::to_string(v), nullptr, Compare::kMultiset);
                return diff;
            });
        }
}

// Emptying a table that refers to itself: every row goes as it is under a
// cascade, so no pointer is emptied first (SQLite's cascade writes none):
// no UPDATE trigger fires, and a pointer that takes no NULL refuses
// nothing. A row another table restricts refuses the whole, leaving every
// row and the log as they were.
TEST_F(DataChangeDifferential, EmptyingATableThatCascadesIntoItselfUpdatesNoRowThatGoes) {
    auto fill = [&](char const* pointer, bool restricted) {
        FillSelfReferring(std::string(pointer) + " REFERENCES n (id) ON DELETE CASCADE", restricted);
    };
    for (char const* pointer : {"", "NOT NULL"})
        for (bool const restricted : {false, true})
            for (char const* text : {"DELETE FROM n", "DELETE FROM n WHERE id > 0"}) {
                SCOPED_TRACE(std::string(text) + ", " + pointer + (restricted ? ", a row held" : ""));
                fill(pointer, restricted);
                if (HasFatalFailure()) return;
                // Ours counts every row (the cascade's too), as its WHERE picks them.
                EXPECT_EQ(DiffersAsChange(text, nullptr, "SELECT COUNT(*) FROM n"), "");
                EXPECT_EQ(lastChangeRefused, restricted);
                if (restricted) {
                    EXPECT_EQ(lastChangeCode, 0x23502u) << std::hex << lastChangeCode;
                }
                EXPECT_EQ(DiffEveryTable(), "");
                ExpectLeftAsSqlite([&] { return DiffLookupsOfK("n", {"p"}); });
            }
}


// Emptying a table that refers to itself under SET NULL or SET DEFAULT,
// and deleting several of its rows: a row that the same DELETE deletes is
// not updated first, whatever order the rows go in (no UPDATE row trigger
// fired for it, a NOT NULL pointer not refused for it, no NULL written in
// place of a default), as standard SQL leaves a row the statement deletes;
// a row that stays takes the rule's value. SQLite's answer depends on the
// order it deletes in, so its statements delete the rows that name others
// first, which gives the standard reading. By the way that deletes all
// rows at once and row by row (a DELETE row trigger), a restricting row
// refusing the whole, in a transaction and out, after a reopen too.
TEST_F(DataChangeDifferential, EmptyingATableThatRefersToItselfUnderSetNullOrDefaultUpdatesNoRowThatGoes) {
    struct Setup {
        char const* rule;
        char const* pointer;
        bool restricted;
        bool deleteTrigger;
    };
    auto fill = [&](Setup const& s) {
        FillSelfReferring(std::string(s.pointer) + " DEFAULT 9 REFERENCES n (id) ON DELETE " + s.rule, s.restricted);
        if (s.deleteTrigger)
            ExecBoth({"CREATE TRIGGER nd AFTER DELETE ON n FOR EACH ROW BEGIN INSERT INTO lg VALUES (-OLD.id, NULL); END"});
    };
    struct Change {
        char const* ours;
        char const* sqlite;
    };
    std::vector<Change> const changes = {
        {"DELETE FROM n", "DELETE FROM n WHERE id = 5; DELETE FROM n WHERE id = 8; DELETE FROM n WHERE id = 7; "
                          "DELETE FROM n WHERE id IN (2, 6, 9, 1)"},
        {"DELETE FROM n WHERE id > 0", "DELETE FROM n WHERE id = 5; DELETE FROM n WHERE id = 8; DELETE FROM n WHERE "
                                       "id = 7; DELETE FROM n WHERE id IN (2, 6, 9, 1)"},
        // Row 8 stays and names 7, which goes.
        {"DELETE FROM n WHERE id IN (6, 7, 2)", "DELETE FROM n WHERE id = 7; DELETE FROM n WHERE id IN (6, 2)"},
    };
    for (bool const inside : {false, true})
        for (char const* rule : {"SET NULL", "SET DEFAULT"})
            // A SET NULL pointer takes NULL.
            for (char const* pointer : {"", std::strcmp(rule, "SET NULL") == 0 ? "" : "NOT NULL"})
                for (bool const restricted : {false, true})
                    for (bool const deleteTrigger : {false, true})
                        for (Change const& c : changes) {
                            SCOPED_TRACE(std::string(c.ours) + ", " + rule + " " + pointer +
                                         (restricted ? ", a row held" : "") + (deleteTrigger ? ", a row trigger" : "") +
                                         (inside ? ", in a transaction" : ""));
                            fill({rule, pointer, restricted, deleteTrigger});
                            if (HasFatalFailure()) return;
                            if (inside) ExecBoth({"BEGIN TRANSACTION"});
                            std::string const count = std::string("SELECT COUNT(*) FROM n") +
                                                      (std::strstr(c.ours, "IN") ? " WHERE id IN (6, 7, 2)" : "");
                            EXPECT_EQ(DiffersAsChange(c.ours, c.sqlite, count.c_str()), "");
                            if (restricted && !std::strstr(c.ours, "IN")) {
                                EXPECT_TRUE(lastChangeRefused);
                                EXPECT_EQ(lastChangeCode, 0x23502u) << std::hex << lastChangeCode;
                            }
                            if (inside) ExecBoth({"COMMIT"});
                            ExpectLeftAsSqlite([&] {
                                return DiffersAsText("SELECT * FROM lg", nullptr, Compare::kMultiset) +
                                       DiffLookupsOfK("n", {"p"});
                            });
                        }
}

// A row trigger of the table an UPDATE's SET DEFAULT rewrites adds the
// default's key to the key's table, from BEFORE and from AFTER, over one
// column and two: taken as SQLite takes it (refused 0xA000 before), the
// key record's change and the added record both whole in every index. A
// record added with the new key the UPDATE gives its record, and an
// upsert, a change or a deletion of the key's table there, are refused
// (a repeated key as SQLite refuses it, the others 0xA000), leaving every
// row as it was.
TEST_F(DataChangeDifferential, ARewrittenRowsTriggerAddsTheKeyItsSetDefaultNames) {
    auto fill = [&](char const* trigger, bool reversed) {
        for (char const* t : {"c", "d", "p", "q"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth({"CREATE TABLE p (k INTEGER PRIMARY KEY, v INTEGER)",
                  "CREATE TABLE c (id INTEGER, r INTEGER DEFAULT 9, "
                  "CONSTRAINT c_r FOREIGN KEY (r) REFERENCES p (k) ON UPDATE SET DEFAULT)",
                  "CREATE TABLE q (a INTEGER, b INTEGER, CONSTRAINT q_ab UNIQUE (a, b))",
                  "CREATE TABLE d (id INTEGER, x INTEGER DEFAULT 9, y INTEGER DEFAULT 9, "
                  "CONSTRAINT d_xy FOREIGN KEY (x, y) REFERENCES q (a, b) ON UPDATE SET DEFAULT)",
                  reversed ? "INSERT INTO p VALUES (3, 0), (2, 0), (1, 0)" : "INSERT INTO p VALUES (1, 0), (2, 0), (3, 0)",
                  reversed ? "INSERT INTO q VALUES (3, 3), (2, 2), (1, 1)" : "INSERT INTO q VALUES (1, 1), (2, 2), (3, 3)",
                  "INSERT INTO c VALUES (1, 1), (2, 1), (3, 2)", "INSERT INTO d VALUES (1, 1, 1), (2, 1, 1), (3, 2, 2)",
                  trigger});
    };
    auto lookups = [&] {
        return DiffLookupsUpTo(13, {"SELECT id FROM c WHERE r = ", "SELECT id FROM d WHERE x = ",
                                    "SELECT v FROM p WHERE k = ", "SELECT b FROM q WHERE a = "});
    };
    struct Case {
        char const* trigger;
        char const* change;
        std::uint32_t code;  // 0: taken
    };
    char const* const afterC =
        "CREATE TRIGGER ca AFTER UPDATE ON c FOR EACH ROW WHEN OLD.id = 1 BEGIN INSERT INTO p VALUES (9, 5); END";
    char const* const beforeC =
        "CREATE TRIGGER cb BEFORE UPDATE ON c FOR EACH ROW WHEN OLD.id = 1 BEGIN INSERT INTO p VALUES (9, 5); END";
    char const* const afterD =
        "CREATE TRIGGER da AFTER UPDATE ON d FOR EACH ROW WHEN OLD.id = 1 BEGIN INSERT INTO q VALUES (9, 9); END";
    char const* const beforeD =
        "CREATE TRIGGER db BEFORE UPDATE ON d FOR EACH ROW WHEN OLD.id = 1 BEGIN INSERT INTO q VALUES (9, 9); END";
    Case const cases[] = {
        {afterC, "UPDATE p SET k = k + 10 WHERE k = 1", 0},
        {beforeC, "UPDATE p SET k = k + 10 WHERE k = 1", 0},
        {afterC, "UPDATE p SET k = k + 10 WHERE k IN (1, 2)", 0},
        {afterC, "UPDATE p SET k = k + 10", 0},
        {afterD, "UPDATE q SET a = a + 10 WHERE a = 1", 0},
        {beforeD, "UPDATE q SET a = a + 10 WHERE a = 1", 0},
        {afterD, "UPDATE q SET b = b + 10 WHERE a IN (1, 2)", 0},
        // The added record takes the key record 1 is given.
        {"CREATE TRIGGER ca AFTER UPDATE ON c FOR EACH ROW WHEN OLD.id = 1 BEGIN INSERT INTO p VALUES (9, 5); "
         "INSERT INTO p VALUES (11, 5); END",
         "UPDATE p SET k = k + 10 WHERE k = 1", 0x23508},
        {"CREATE TRIGGER da AFTER UPDATE ON d FOR EACH ROW WHEN OLD.id = 1 BEGIN INSERT INTO q VALUES (9, 9); "
         "INSERT INTO q VALUES (11, 1); END",
         "UPDATE q SET a = a + 10 WHERE a = 1", 0x23503},
        // The added record takes the key the key record leaves: SQLite
        // writes the key record before its rules.
        {"CREATE TRIGGER ca AFTER UPDATE ON c FOR EACH ROW WHEN OLD.id = 1 BEGIN INSERT INTO p VALUES (9, 5); "
         "INSERT INTO p VALUES (OLD.r, 5); END",
         "UPDATE p SET k = k + 10 WHERE k = 1", 0},
        // The default's key never comes.
        {"CREATE TRIGGER ca AFTER UPDATE ON c FOR EACH ROW WHEN OLD.id = 1 BEGIN INSERT INTO p VALUES (8, 5); END",
         "UPDATE p SET k = k + 10 WHERE k = 1", 0x81521},
    };
    RunCasesBothWays<Case>(
        cases, [](Case const& c) { return std::string(c.trigger); },
        [&](Case const& c, bool reversed) { fill(c.trigger, reversed); }, lookups);
}

// A row trigger of the table an UPDATE of a key rewrites (CASCADE, SET
// NULL, SET DEFAULT; BEFORE and AFTER) adds to the key's table a row under
// the key the key record gives up, its primary key or a unique one (with
// a unique key over two columns holding it): SQLite writes the key record before its rules, so the key is free there, and
// rows the body then adds naming it name the new row (no rule moves them).
// Refused before (0x23508, 0x23503); a key the key record keeps or takes
// is still refused, and a refusal after the key was taken again leaves
// every table and index as it was. In and out of a transaction, a reopen.
TEST_F(DataChangeDifferential, ARewrittenRowsTriggerTakesTheKeyItsKeyRecordGivesUp) {
    struct Case {
        bool unique;  // c.r names p.u, else p.k
        char const* body;
        char const* change;
        std::uint32_t code;  // 0: taken
    };
    Case const cases[] = {
        {false, "INSERT INTO p VALUES (OLD.r, OLD.r + 50, 5)", "UPDATE p SET k = k + 10 WHERE k = 1", 0},
        {false, "INSERT INTO p VALUES (OLD.r, OLD.r + 50, 5); INSERT INTO c VALUES (10, OLD.r)",
         "UPDATE p SET k = k + 10 WHERE k = 1", 0},
        {false, "INSERT INTO p VALUES (OLD.r, OLD.r + 50, 5)", "UPDATE p SET k = k + 10", 0},
        {false, "INSERT INTO p VALUES (OLD.r, OLD.r + 50, 5)", "UPDATE p SET k = k + 10, u = u + 50 WHERE k IN (1, 2)", 0},
        {false, "INSERT INTO p VALUES (OLD.r, OLD.r + 50, 5); INSERT INTO c VALUES (10, 99)",
         "UPDATE p SET k = k + 10 WHERE k = 1", 0x23502},
        {false, "INSERT INTO p VALUES (OLD.r, OLD.r + 50, 5); INSERT INTO p VALUES (OLD.r, 60, 6)",
         "UPDATE p SET k = k + 10 WHERE k = 1", 0x23508},
        // The unique key the key record keeps, and its new key.
        {false, "INSERT INTO p VALUES (OLD.r, 101, 5)", "UPDATE p SET k = k + 10 WHERE k = 1", 0x23503},
        {false, "INSERT INTO p VALUES (OLD.r + 10, 0, 5)", "UPDATE p SET k = k + 10 WHERE k = 1", 0x23508},
        {true, "INSERT INTO p VALUES (50, OLD.r, 5)", "UPDATE p SET u = u + 10 WHERE k = 1", 0},
        // The key over two columns the key record gives up with it.
        {true, "INSERT INTO p VALUES (50, OLD.r, 0)", "UPDATE p SET u = u + 10 WHERE k = 1", 0},
        {true, "INSERT INTO p VALUES (50, OLD.r, 5); INSERT INTO c VALUES (10, OLD.r)",
         "UPDATE p SET u = u + 10 WHERE k = 1", 0},
        {true, "INSERT INTO p VALUES (1, OLD.r, 5)", "UPDATE p SET u = u + 10 WHERE k = 1", 0x23508},
        // One value for every record: the records' rules run before any is
        // written.
        {false, "INSERT INTO p VALUES (OLD.r, OLD.r + 50, 5); INSERT INTO c VALUES (10, OLD.r)",
         "UPDATE p SET k = 21 WHERE k = 1", 0},
        {false, "INSERT INTO p VALUES (OLD.r, OLD.r + 50, 5); INSERT INTO c VALUES (10, 99)",
         "UPDATE p SET k = 21 WHERE k = 1", 0x23502},
        {true, "INSERT INTO p VALUES (50, OLD.r, 0)", "UPDATE p SET u = 150 WHERE k = 1", 0},
        // A row naming the old key that nothing takes again names no key:
        // the rule rewrote the rows it found, not the rows its triggers add.
        {false, "INSERT INTO c VALUES (10, OLD.r)", "UPDATE p SET k = k + 10 WHERE k = 1", 0x23502},
        {false, "INSERT INTO c VALUES (10, OLD.r)", "UPDATE p SET k = k + 10 WHERE k < 9", 0x23502},
        {false, "INSERT INTO c VALUES (10, OLD.r)", "UPDATE p SET k = 21 WHERE k = 1", 0x23502},
        {true, "INSERT INTO c VALUES (10, OLD.r)", "UPDATE p SET u = u + 10 WHERE k = 1", 0x23502},
        {true, "INSERT INTO c VALUES (10, OLD.r)", "UPDATE p SET u = 150 WHERE k = 1", 0x23502},
        // ... where the old key's record is another's, or another row's key
        // the rule rewrites later.
        {false, "INSERT INTO c VALUES (10, OLD.r + 1)", "UPDATE p SET k = k + 10 WHERE k = 1", 0},
        {false, "INSERT INTO c VALUES (10, OLD.r + 1)", "UPDATE p SET k = k + 10 WHERE k IN (1, 2)", 0},
    };
    auto fill = [&](Case const& c, char const* rule, char const* timing) {
        for (char const* t : {"c", "p"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        std::string const pointer = c.unique ? "r INTEGER DEFAULT 109 REFERENCES p (u)" : "r INTEGER DEFAULT 9 REFERENCES p (k)";
        ExecBoth({"CREATE TABLE p (k INTEGER PRIMARY KEY, u INTEGER UNIQUE, v INTEGER, CONSTRAINT puv UNIQUE (u, v))",
                  ("CREATE TABLE c (id INTEGER, " + pointer + " ON UPDATE " + rule + ")").c_str(),
                  "INSERT INTO p VALUES (1, 101, 0), (2, 102, 0), (3, 103, 0), (9, 109, 0)",
                  c.unique ? "INSERT INTO c VALUES (1, 101), (2, 101), (3, 102)"
                           : "INSERT INTO c VALUES (1, 1), (2, 1), (3, 2)",
                  (std::string("CREATE TRIGGER ct ") + timing + " UPDATE ON c FOR EACH ROW WHEN OLD.id = 1 BEGIN " +
                   c.body + "; END")
                      .c_str()});
    };
    auto lookups = [&] {
        std::string diff;
        for (int v = 0; v <= 13; ++v)
            for (std::string const q : {"SELECT id FROM c WHERE r = ", "SELECT v FROM p WHERE k = "})
                diff += DiffersAsText(q + std::to_string(v), nullptr, Compare::kMultiset) +
                        DiffersAsText(q + std::to_string(v + 100), nullptr, Compare::kMultiset);
        for (int v = 100; v <= 113; ++v)
            diff += DiffersAsText("SELECT k FROM p WHERE u = " + std::to_string(v), nullptr, Compare::kMultiset);
        return diff;
    };
    for (bool const inside : {false, true})
        for (char const* rule : {"CASCADE", "SET NULL", "SET DEFAULT"})
            for (char const* timing : {"AFTER", "BEFORE"})
                for (Case const& c : cases) {
                    // A BEFORE row trigger writes no row of its own table.
                    if (std::strcmp(timing, "BEFORE") == 0 && std::strstr(c.body, "INTO c")) continue;
                    SCOPED_TRACE(std::string(c.body) + " / " + c.change + ", " + rule + ", " + timing +
                                 (inside ? ", in a transaction" : ""));
                    fill(c, rule, timing);
                    if (HasFatalFailure()) return;
                    ExpectChangeWithCode(c.change, c.code, inside, lookups);
                }
}

// A table's FOR EACH STATEMENT DELETE triggers fire once for the rows the
// cascades of one DELETE take from it, not once for each row: BEFORE as
// the first of them goes, AFTER once the statement's rows are gone, before
// the AFTER trigger of the table the DELETE names, two levels down too. A
// cascade that reaches no row fires none; a table that cascades into
// itself fires its own once; a DELETE a restricting row refuses leaves
// the log as it was. SQLite, which has no statement triggers, runs the
// triggers' writes around the DELETE.
TEST_F(DataChangeDifferential, ACascadeFiresTheStatementTriggersOfTheTablesItReachesOnce) {
    auto logs = [](char const* name, char const* table) {
        return std::string("INSERT INTO lg VALUES ((SELECT COUNT(*) FROM lg) + 1, '") + name + "', (SELECT COUNT(*) FROM " +
               table + "))";
    };
    auto trigger = [&](char const* name, char const* when, char const* table) {
        return std::string("CREATE TRIGGER ") + name + " " + when + " DELETE ON " + table + " FOR EACH STATEMENT BEGIN " +
               logs(name, table) + "; END";
    };
    auto fill = [&](bool rowTrigger) {
        for (char const* t : {"r", "g", "c", "p", "n", "lg", "plg"})
            ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth({"CREATE TABLE p (id INTEGER PRIMARY KEY)",
                  "CREATE TABLE c (id INTEGER PRIMARY KEY, pid INTEGER REFERENCES p (id) ON DELETE CASCADE)",
                  "CREATE TABLE g (id INTEGER PRIMARY KEY, cid INTEGER REFERENCES c (id) ON DELETE CASCADE)",
                  "CREATE TABLE r (x INTEGER REFERENCES g (id) ON DELETE RESTRICT)",
                  "CREATE TABLE n (id INTEGER PRIMARY KEY, up INTEGER REFERENCES n (id) ON DELETE CASCADE)",
                  "CREATE TABLE lg (k INTEGER, tag VARCHAR(8), cnt INTEGER)", "CREATE TABLE plg (id INTEGER)",
                  "INSERT INTO p VALUES (1), (2), (3), (4)",
                  "INSERT INTO c VALUES (1, 1), (2, 1), (3, 2), (4, 2), (5, 4)",
                  "INSERT INTO g VALUES (1, 1), (2, 3), (3, 3), (4, 5)", "INSERT INTO r VALUES (4)",
                  "INSERT INTO n VALUES (1, NULL), (2, 1), (3, 2), (4, NULL), (5, 4)"});
        for (auto const& t : {trigger("pbs", "BEFORE", "p"), trigger("pas", "AFTER", "p"), trigger("cbs", "BEFORE", "c"),
                              trigger("cas", "AFTER", "c"), trigger("gas", "AFTER", "g"), trigger("nbs", "BEFORE", "n"),
                              trigger("nas", "AFTER", "n")})
            ASSERT_EQ(ExecOurs(t), 0u) << t;
        if (rowTrigger)
            ExecBoth({"CREATE TRIGGER pr AFTER DELETE ON p FOR EACH ROW BEGIN INSERT INTO plg VALUES (OLD.id); END"});
    };
    // SQLite's statements: the BEFORE writes, the DELETE, the AFTER writes.
    auto around = [&](char const* change, std::vector<std::array<char const*, 2>> const& before,
                      std::vector<std::array<char const*, 2>> const& after) {
        std::string text;
        for (auto const& [name, table] : before) text += logs(name, table) + "; ";
        text += change;
        for (auto const& [name, table] : after) text += "; " + logs(name, table);
        return text;
    };
    struct Case {
        char const* change;
        std::vector<std::array<char const*, 2>> before, after;
        bool refused;
    };
    std::vector<Case> const cases = {
        {"DELETE FROM p WHERE id IN (1, 2)", {{"pbs", "p"}, {"cbs", "c"}}, {{"cas", "c"}, {"gas", "g"}, {"pas", "p"}}, false},
        {"DELETE FROM p WHERE id = 2", {{"pbs", "p"}, {"cbs", "c"}}, {{"cas", "c"}, {"gas", "g"}, {"pas", "p"}}, false},
        // c's rows of 1 hold no row of g.
        {"DELETE FROM p WHERE id = 1", {{"pbs", "p"}, {"cbs", "c"}}, {{"cas", "c"}, {"gas", "g"}, {"pas", "p"}}, false},
        {"DELETE FROM p WHERE id = 3", {{"pbs", "p"}}, {{"pas", "p"}}, false},
        {"DELETE FROM p WHERE id = 4", {{"pbs", "p"}}, {{"pas", "p"}}, true},
        {"DELETE FROM p", {{"pbs", "p"}}, {{"pas", "p"}}, true},
        {"DELETE FROM p WHERE id < 4", {{"pbs", "p"}, {"cbs", "c"}}, {{"cas", "c"}, {"gas", "g"}, {"pas", "p"}}, false},
        {"DELETE FROM c WHERE id >= 3 AND id < 5", {{"cbs", "c"}}, {{"gas", "g"}, {"cas", "c"}}, false},
        {"DELETE FROM n WHERE id = 1", {{"nbs", "n"}}, {{"nas", "n"}}, false},
        {"DELETE FROM n", {{"nbs", "n"}}, {{"nas", "n"}}, false},
    };
    for (bool const rowTrigger : {false, true})
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.change) + (rowTrigger ? ", a row trigger" : ""));
            fill(rowTrigger);
            if (HasFatalFailure()) return;
            std::string const sqlite = c.refused ? std::string(c.change) : around(c.change, c.before, c.after);
            std::string const table = std::strstr(c.change, "FROM n") ? "n" : std::strstr(c.change, "FROM c") ? "c" : "p";
            std::string const where = std::strstr(c.change, "WHERE") ? std::strstr(c.change, "WHERE") : "";
            std::string const count = "SELECT COUNT(*) FROM " + table + " " + where;
            EXPECT_EQ(DiffersAsChange(c.change, sqlite.c_str(), count.c_str()), "");
            EXPECT_EQ(lastChangeRefused, c.refused);
            if (c.refused) {
                EXPECT_EQ(lastChangeCode, 0x23502u) << std::hex << lastChangeCode;
            }
            ExpectLeftAsSqlite([&] {
                std::string diff = DiffersAsText("SELECT * FROM lg ORDER BY k", nullptr, Compare::kOrdered);
                for (int v = 0; v <= 5; ++v)
                    for (std::string const q : {"SELECT id FROM c WHERE pid = ", "SELECT id FROM g WHERE cid = ",
                                                "SELECT id FROM n WHERE up = "})
                        diff += DiffersAsText(q + std::to_string(v), nullptr, Compare::kMultiset);
                return diff;
            });
        }
}


// A foreign key's SET NULL, SET DEFAULT and cascaded key rewrite the
// pointers of another table, an update of it: that table's FOR EACH
// STATEMENT UPDATE triggers fire once for the rows the rules of one
// statement rewrite there, not once for each row nor not at all (none
// fired before): BEFORE as the first of them changes, AFTER once the
// statement's rows are done, before the AFTER trigger of the table the
// statement names; under a DELETE, an UPDATE and an upsert's update, two
// levels down, in a table that refers to itself, with row triggers of the
// rewritten tables and without, and under a MERGE. A table the rules reach no row of fires
// none; a statement a restricting row refuses leaves the log as it was.
// Each trigger logs a count its table's change moves, so SQLite, which has
// no statement triggers, runs the triggers' writes around the change.
TEST_F(DataChangeDifferential, ARulesRewritesFireTheStatementTriggersOfTheTablesTheyReachOnce) {
    std::map<std::string, std::string> const counted = {
        {"p", "SELECT COUNT(*) FROM p WHERE id < 10"},
        {"c", "SELECT COUNT(*) FROM c WHERE pid IS NULL OR pid = 3"},
        {"d", "SELECT COUNT(*) * 100 + (SELECT COUNT(*) FROM d WHERE pid > 10) FROM d"},
        {"e", "SELECT COUNT(*) FROM e WHERE did = 5"},
        {"n", "SELECT COUNT(*) * 100 + (SELECT COUNT(*) FROM n WHERE up IS NULL) FROM n"},
    };
    auto logs = [&](std::string const& name) {
        std::string const table = name.substr(0, 1);
        return "INSERT INTO lg VALUES ((SELECT COUNT(*) FROM lg) + 1, '" + name + "', (" + counted.at(table) + "))";
    };
    auto fill = [&](bool rowTriggers) {
        for (char const* t : {"r", "e", "d", "c", "p", "n", "lg", "plg", "src"})
            ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth({"CREATE TABLE p (id INTEGER PRIMARY KEY, v INTEGER)", "CREATE TABLE src (x INTEGER)",
                  "INSERT INTO src VALUES (1), (2)",
                  "CREATE TABLE c (id INTEGER PRIMARY KEY, pid INTEGER DEFAULT 3 REFERENCES p (id) ON DELETE SET NULL "
                  "ON UPDATE SET DEFAULT)",
                  "CREATE TABLE d (id INTEGER PRIMARY KEY, pid INTEGER REFERENCES p (id) ON DELETE CASCADE ON UPDATE "
                  "CASCADE)",
                  "CREATE TABLE e (id INTEGER PRIMARY KEY, did INTEGER DEFAULT 5 REFERENCES d (id) ON DELETE SET DEFAULT)",
                  "CREATE TABLE r (x INTEGER REFERENCES d (id) ON DELETE RESTRICT)",
                  "CREATE TABLE n (id INTEGER PRIMARY KEY, up INTEGER REFERENCES n (id) ON DELETE SET NULL)",
                  "CREATE TABLE lg (k INTEGER, tag VARCHAR(8), cnt INTEGER)", "CREATE TABLE plg (t VARCHAR(4), id INTEGER)",
                  "INSERT INTO p VALUES (1, 0), (2, 0), (3, 0), (4, 0)",
                  "INSERT INTO c VALUES (1, 1), (2, 1), (3, 2), (4, 2), (5, 4)",
                  "INSERT INTO d VALUES (1, 1), (2, 1), (3, 2), (4, 2), (5, 3), (6, 4)",
                  "INSERT INTO e VALUES (1, 1), (2, 3), (3, 4)", "INSERT INTO r VALUES (6)",
                  "INSERT INTO n VALUES (1, NULL), (2, 1), (3, 2), (4, 1)"});
        struct Trigger {
            char const* name;
            char const* when;
            char const* event;
        };
        for (Trigger const& t : std::initializer_list<Trigger>{
                 {"pbd", "BEFORE", "DELETE"}, {"pad", "AFTER", "DELETE"}, {"pbu", "BEFORE", "UPDATE"},
                 {"pau", "AFTER", "UPDATE"}, {"pai", "AFTER", "INSERT"}, {"cbu", "BEFORE", "UPDATE"},
                 {"cau", "AFTER", "UPDATE"}, {"dbd", "BEFORE", "DELETE"}, {"dad", "AFTER", "DELETE"},
                 {"dbu", "BEFORE", "UPDATE"}, {"dau", "AFTER", "UPDATE"}, {"ebu", "BEFORE", "UPDATE"},
                 {"eau", "AFTER", "UPDATE"}, {"nbd", "BEFORE", "DELETE"}, {"nad", "AFTER", "DELETE"},
                 {"nbu", "BEFORE", "UPDATE"}, {"nau", "AFTER", "UPDATE"}}) {
            std::string const text = std::string("CREATE TRIGGER ") + t.name + " " + t.when + " " + t.event + " ON " +
                                     std::string(t.name, 1) + " FOR EACH STATEMENT BEGIN " + logs(t.name) + "; END";
            ASSERT_EQ(ExecOurs(text), 0u) << text;
        }
        if (rowTriggers)
            for (char const* t : {"c", "d", "e", "n"})
                ExecBoth({(std::string("CREATE TRIGGER ") + t + "r AFTER UPDATE ON " + t +
                           " FOR EACH ROW BEGIN INSERT INTO plg VALUES ('" + t + "', OLD.id); END")
                              .c_str()});
    };
    struct Case {
        char const* change;
        std::vector<char const*> before, after;
        bool refused;
        char const* count;
        // SQLite's statement where ours is not its.
        char const* sqlite = nullptr;
    };
    std::vector<Case> const cases = {
        {"DELETE FROM p WHERE id IN (1, 2)", {"pbd", "dbd", "ebu", "cbu"}, {"dad", "eau", "cau", "pad"}, false,
         "SELECT COUNT(*) FROM p WHERE id IN (1, 2)"},
        // No row of c or e names the rows that go.
        {"DELETE FROM p WHERE id = 3", {"pbd", "dbd"}, {"dad", "pad"}, false, "SELECT 1"},
        {"DELETE FROM p WHERE id = 4", {}, {}, true, nullptr},
        {"UPDATE p SET id = id + 10 WHERE id IN (1, 2)", {"pbu", "cbu", "dbu"}, {"cau", "dau", "pau"}, false,
         "SELECT 2"},
        {"UPDATE p SET id = 13 WHERE id = 3", {"pbu", "dbu"}, {"dau", "pau"}, false, "SELECT 1"},
        {"UPDATE p SET v = 1", {"pbu"}, {"pau"}, false, "SELECT 4"},
        {"DELETE FROM d WHERE id = 1", {"dbd", "ebu"}, {"eau", "dad"}, false, "SELECT 1"},
        {"DELETE FROM n WHERE id = 1", {"nbd", "nbu"}, {"nau", "nad"}, false, "SELECT 1"},
        // Every row goes: none is rewritten (SQLite's rows that name others
        // go first, so that it updates none either).
        {"DELETE FROM n", {"nbd"}, {"nad"}, false, "SELECT 4",
         "DELETE FROM n WHERE id = 3; DELETE FROM n WHERE id IN (2, 4); DELETE FROM n WHERE id = 1"},
        {"INSERT INTO p VALUES (1, 9) ON DUPLICATE KEY UPDATE id = 21", {"cbu", "dbu"}, {"cau", "dau", "pai"}, false,
         "SELECT 1", "INSERT INTO p VALUES (1, 9) ON CONFLICT (id) DO UPDATE SET id = 21"},
        {"MERGE INTO p USING src ON p.id = src.x WHEN MATCHED THEN DELETE", {"pbd", "dbd", "ebu", "cbu"},
         {"dad", "eau", "cau", "pad"}, false, "SELECT 2", "DELETE FROM p WHERE id IN (SELECT x FROM src)"},
        {"MERGE INTO p USING src ON p.id = src.x WHEN MATCHED THEN UPDATE SET id = p.id + 10", {"pbu", "cbu", "dbu"},
         {"cau", "dau", "pau"}, false, "SELECT 2", "UPDATE p SET id = id + 10 WHERE id IN (SELECT x FROM src)"},
    };
    for (bool const rowTriggers : {false, true})
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.change) + (rowTriggers ? ", row triggers" : ""));
            fill(rowTriggers);
            if (HasFatalFailure()) return;
            std::string sqlite;
            for (char const* name : c.before) sqlite += logs(name) + "; ";
            sqlite += c.sqlite ? c.sqlite : c.change;
            for (char const* name : c.after) sqlite += "; " + logs(name);
            EXPECT_EQ(DiffersAsChange(c.change, c.refused ? c.sqlite : sqlite.c_str(), c.count), "");
            EXPECT_EQ(lastChangeRefused, c.refused);
            if (c.refused) {
                EXPECT_EQ(lastChangeCode, 0x23502u) << std::hex << lastChangeCode;
            }
            ExpectLeftAsSqlite([&] {
                std::string diff = DiffersAsText("SELECT * FROM lg ORDER BY k", nullptr, Compare::kOrdered) +
                                   DiffersAsText("SELECT * FROM plg", nullptr, Compare::kMultiset);
                for (int v = 0; v <= 21; ++v)
                    for (std::string const q : {"SELECT id FROM c WHERE pid = ", "SELECT id FROM d WHERE pid = ",
                                                "SELECT id FROM e WHERE did = ", "SELECT id FROM n WHERE up = "})
                        diff += DiffersAsText(q + std::to_string(v), nullptr, Compare::kMultiset);
                return diff;
            });
        }
}


// An UPDATE of keys and pointers of a table that refers to itself, with
// row triggers whose bodies change the same table: a pointer an UPDATE of
// the body writes waits for the outer statement's end, as SQLite's
// immediate foreign keys do; a row a body adds names a key at once (one
// of a row the statement writes already). A statement refused leaves
// every row as it was, in a transaction too, and after a reopen.
TEST_F(DataChangeDifferential, TheRowsARowTriggerChangesDuringAnUpdateOfKeysAndPointersAreJudged) {
    auto fill = [&](char const* body) {
        ExecBoth({"DROP TABLE IF EXISTS t", "CREATE TABLE t (id INTEGER PRIMARY KEY, p INTEGER REFERENCES t (id))",
                  "INSERT INTO t VALUES (1, 2), (2, 3), (3, 1), (4, NULL)"});
        ExecBoth({(std::string("CREATE TRIGGER ta AFTER UPDATE ON t FOR EACH ROW WHEN NEW.id = 101 AND OLD.id = 1 BEGIN ") +
                   body +
                   "; END")
                      .c_str()});
    };
    std::vector<SetupCase> const cases = {
        {"INSERT INTO t VALUES (NEW.id + 1000, NEW.id)", "UPDATE t SET id = id + 100, p = p + 100 WHERE id <= 3", false},
        {"INSERT INTO t VALUES (NEW.id + 1000, 999)", "UPDATE t SET id = id + 100, p = p + 100 WHERE id <= 3", true},
        {"INSERT INTO t VALUES (NEW.id + 1000, NULL)", "UPDATE t SET id = id + 100, p = p + 100", false},
        {"UPDATE t SET p = 999 WHERE id = NEW.id", "UPDATE t SET id = id + 100, p = p + 100 WHERE id <= 3", true},
        {"UPDATE t SET p = 4 WHERE id = NEW.id", "UPDATE t SET id = id + 100, p = p + 100 WHERE id <= 3", false},
        {"UPDATE t SET p = NULL WHERE id = 4", "UPDATE t SET id = id + 100, p = p + 100 WHERE id <= 3", false},
    };
    auto lookups = [&] {
        std::string diff;
        for (int v = 0; v <= 1105; v = v == 4 ? 100 : v == 104 ? 999 : v == 999 ? 1101 : v + 1)
            diff += DiffersAsText("SELECT id FROM t WHERE p = " + std::to_string(v), nullptr, Compare::kMultiset);
        return diff;
    };
    RunCasesOverSetups(cases, fill, lookups);
}


// A row trigger's body adds to another table a row naming a key a later
// row of the INSERT that fired it adds (or its own row, from BEFORE), or
// the INSERT's row names the key its own AFTER trigger's body adds, or a
// later row's: the pointer is judged where the outer INSERT ends, as
// SQLite judges its immediate foreign keys, by VALUES and by INSERT ...
// SELECT. One that
// still names no key there refuses the INSERT (0x23502), every row of
// both tables left as it was, in a transaction too, and after a reopen.
TEST_F(DataChangeDifferential, ATriggersRowNamingAKeyALaterRowAddsIsJudgedWhereTheInsertEnds) {
    auto fill = [&](char const* trigger) {
        for (char const* t : {"c", "p", "src"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth({"CREATE TABLE p (id INTEGER PRIMARY KEY, v INTEGER)",
                  "CREATE TABLE c (id INTEGER, x INTEGER REFERENCES p (id))", "CREATE TABLE src (id INTEGER)",
                  "INSERT INTO p VALUES (100, 0)", "INSERT INTO src VALUES (1), (2), (3)", trigger});
    };
    char const* const next =
        "CREATE TRIGGER pa AFTER INSERT ON p FOR EACH ROW WHEN NEW.id < 3 BEGIN INSERT INTO c VALUES (NEW.id, NEW.id + 1); END";
    char const* const own =
        "CREATE TRIGGER pb BEFORE INSERT ON p FOR EACH ROW BEGIN INSERT INTO c VALUES (NEW.id, NEW.id); END";
    char const* const missing =
        "CREATE TRIGGER pa AFTER INSERT ON p FOR EACH ROW WHEN NEW.id = 2 BEGIN INSERT INTO c VALUES (NEW.id, 7); END";
    char const* const addsKey =
        "CREATE TRIGGER ca AFTER INSERT ON c FOR EACH ROW BEGIN INSERT INTO p VALUES (NEW.x, 0); END";
    char const* const addsBut8 =
        "CREATE TRIGGER ca AFTER INSERT ON c FOR EACH ROW WHEN NEW.x <> 8 BEGIN INSERT INTO p VALUES (NEW.x, 0); END";
    char const* const addsOwnId =
        "CREATE TRIGGER ca AFTER INSERT ON c FOR EACH ROW BEGIN INSERT INTO p VALUES (NEW.id, 0); END";
    std::vector<SetupCase> const cases = {
        {next, "INSERT INTO p VALUES (1, 0), (2, 0), (3, 0)", false},
        {next, "INSERT INTO p VALUES (3, 0), (2, 0), (1, 0)", false},
        {next, "INSERT INTO p VALUES (1, 0), (2, 0)", true},
        {next, "INSERT INTO p SELECT id, 0 FROM src", false},
        {next, "INSERT INTO p SELECT id, 0 FROM src WHERE id < 3", true},
        {own, "INSERT INTO p VALUES (1, 0), (2, 0)", false},
        {own, "INSERT INTO p SELECT id, 0 FROM src", false},
        {missing, "INSERT INTO p VALUES (1, 0), (2, 0), (7, 0)", false},
        {missing, "INSERT INTO p VALUES (1, 0), (2, 0), (3, 0)", true},
        // The row names the key its own AFTER trigger's body adds.
        {addsKey, "INSERT INTO c VALUES (7, 7)", false},
        {addsKey, "INSERT INTO c VALUES (7, 7), (8, 8)", false},
        {addsKey, "INSERT INTO c SELECT id + 10, id + 10 FROM src", false},
        // The body adds every key but 8.
        {addsBut8, "INSERT INTO c VALUES (8, 8)", true},
        {addsBut8, "INSERT INTO c VALUES (7, 7), (8, 8)", true},
        {addsBut8, "INSERT INTO c VALUES (8, 8), (7, 7)", true},
        {addsBut8, "INSERT INTO c SELECT id + 6, id + 6 FROM src", true},
        {addsBut8, "INSERT INTO c SELECT id + 2, id + 2 FROM src", false},
        // The key the row names comes from a later row's body, or never.
        {addsOwnId, "INSERT INTO c VALUES (1, 2), (2, 1)", false},
        {addsOwnId, "INSERT INTO c VALUES (1, 2), (3, 1)", true},
        {addsOwnId, "INSERT INTO c SELECT id, 4 - id FROM src", false},
        {addsOwnId, "INSERT INTO c SELECT id, 5 - id FROM src", true},
    };
    auto lookups = [&] {
        std::string diff;
        for (int v = 0; v <= 10; ++v)
            for (std::string const q : {"SELECT id FROM c WHERE x = ", "SELECT v FROM p WHERE id = "})
                diff += DiffersAsText(q + std::to_string(v), nullptr, Compare::kMultiset);
        return diff + DiffersAsText("SELECT c.id, p.id FROM c JOIN p ON p.id = c.x", nullptr, Compare::kMultiset);
    };
    RunCasesOverSetups(cases, fill, lookups);
}



// A row an UPDATE writes names the key its own AFTER UPDATE row trigger's
// body adds, or one a later row's body adds, by UPDATE, by an upsert's
// update of the clash and by MERGE (its INSERT too): the pointer is judged where the
// statement ends, as SQLite judges its immediate foreign keys (refused
// 0x23502 at once before). One whose key never comes refuses the whole
// statement, every row and index of both tables left as it was, in a
// transaction too, and after a reopen. From BEFORE the key stands already.
TEST_F(DataChangeDifferential, AnUpdatedRowNamingAKeyItsAfterTriggerAddsIsJudgedWhereTheUpdateEnds) {
    auto fill = [&](char const* trigger) {
        for (char const* t : {"c", "p", "src"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth({"CREATE TABLE p (id INTEGER PRIMARY KEY, v INTEGER)",
                  "CREATE TABLE c (id INTEGER PRIMARY KEY, x INTEGER REFERENCES p (id))",
                  "CREATE TABLE src (id INTEGER)", "INSERT INTO p VALUES (100, 0)",
                  "INSERT INTO src VALUES (1), (2)", "INSERT INTO c VALUES (1, NULL), (2, NULL), (3, 100)", trigger});
    };
    char const* const addsKey =
        "CREATE TRIGGER cu AFTER UPDATE ON c FOR EACH ROW BEGIN INSERT INTO p VALUES (NEW.x, 0); END";
    char const* const addsBut2 =
        "CREATE TRIGGER cu AFTER UPDATE ON c FOR EACH ROW WHEN NEW.id <> 2 BEGIN INSERT INTO p VALUES (NEW.x, 0); END";
    char const* const addsNext =
        "CREATE TRIGGER cu AFTER UPDATE ON c FOR EACH ROW BEGIN INSERT INTO p VALUES (NEW.id + 10, 0); END";
    char const* const addsBefore =
        "CREATE TRIGGER cb BEFORE UPDATE ON c FOR EACH ROW BEGIN INSERT INTO p VALUES (NEW.x, 0); END";
    char const* const addsOnInsert =
        "CREATE TRIGGER ci AFTER INSERT ON c FOR EACH ROW WHEN NEW.x <> 8 BEGIN INSERT INTO p VALUES (NEW.x, 0); END";
    std::vector<SetupCase> const cases = {
        {addsKey, "UPDATE c SET x = 7 WHERE id = 1", false},
        {addsKey, "UPDATE c SET x = id + 10", false},
        {addsKey, "UPDATE c SET x = id + 10 WHERE id < 3", false},
        {addsBut2, "UPDATE c SET x = 7 WHERE id = 1", false},
        {addsBut2, "UPDATE c SET x = 7 WHERE id = 2", true},
        {addsBut2, "UPDATE c SET x = id + 10", true},
        {addsBut2, "UPDATE c SET x = id + 10 WHERE id <> 2", false},
        // Row 1 names the key row 2's body adds.
        {addsNext, "UPDATE c SET x = 12 WHERE id <= 2", false},
        {addsNext, "UPDATE c SET x = 12 WHERE id = 1", true},
        {addsNext, "UPDATE c SET x = 13 WHERE id <= 2", true},
        {addsBefore, "UPDATE c SET x = 7 WHERE id = 1", false},
        {addsBefore, "UPDATE c SET x = id + 10", false},
        {addsKey, "INSERT INTO c VALUES (1, 7) ON DUPLICATE KEY UPDATE x = 7", false, 0x23502,
         "INSERT INTO c VALUES (1, 7) ON CONFLICT (id) DO UPDATE SET x = 7"},
        {addsBut2, "INSERT INTO c VALUES (2, 7) ON DUPLICATE KEY UPDATE x = 7", true, 0x23502,
         "INSERT INTO c VALUES (2, 7) ON CONFLICT (id) DO UPDATE SET x = 7"},
        {addsKey, "MERGE INTO c USING src ON c.id = src.id WHEN MATCHED THEN UPDATE SET x = src.id + 6", false, 0x23502,
         "UPDATE c SET x = id + 6 WHERE id IN (SELECT id FROM src)"},
        {addsBut2, "MERGE INTO c USING src ON c.id = src.id WHEN MATCHED THEN UPDATE SET x = src.id + 6", true,
         0x23502, "UPDATE c SET x = id + 6 WHERE id IN (SELECT id FROM src)"},
        {addsOnInsert, "MERGE INTO c USING src ON c.id = src.id + 10 WHEN NOT MATCHED THEN INSERT (id, x) VALUES "
                       "(src.id + 10, src.id + 4)",
         false, 0x23502, "INSERT INTO c SELECT id + 10, id + 4 FROM src"},
        {addsOnInsert, "MERGE INTO c USING src ON c.id = src.id + 10 WHEN NOT MATCHED THEN INSERT (id, x) VALUES "
                       "(src.id + 10, src.id * 4)",
         true, 0x23502, "INSERT INTO c SELECT id + 10, id * 4 FROM src"},
    };
    auto lookups = [&] {
        std::string diff;
        for (int v = 0; v <= 13; ++v)
            for (std::string const q : {"SELECT id FROM c WHERE x = ", "SELECT v FROM p WHERE id = "})
                diff += DiffersAsText(q + std::to_string(v), nullptr, Compare::kMultiset);
        return diff + DiffersAsText("SELECT c.id, p.id FROM c JOIN p ON p.id = c.x", nullptr, Compare::kMultiset);
    };
    RunCasesOverSetups(cases, fill, lookups);
}


// A MERGE's update fires a row trigger of UPDATE OF columns only where its
// SET list names one of them, as an UPDATE does (it fired for every row it
// updated): beside SQLite's UPDATE of the same rows.
TEST_F(DataChangeDifferential, AMergesUpdateFiresUpdateOfTriggersByItsSetList) {
    ExecBoth({"CREATE TABLE t (id INTEGER PRIMARY KEY, a INTEGER, b INTEGER)", "CREATE TABLE lg (k INTEGER, id INTEGER)",
              "CREATE TABLE s (id INTEGER)", "INSERT INTO s VALUES (1), (3)",
              "INSERT INTO t VALUES (1, 0, 0), (2, 0, 0), (3, 0, 0)",
              "CREATE TRIGGER ta AFTER UPDATE OF a ON t FOR EACH ROW BEGIN INSERT INTO lg VALUES (1, NEW.id); END",
              "CREATE TRIGGER tb BEFORE UPDATE OF b, id ON t FOR EACH ROW BEGIN INSERT INTO lg VALUES (2, OLD.id); END"});
    struct Set {
        char const* merge;
        char const* update;
    };
    for (Set const& set : {Set{"b = 5", "b = 5"}, Set{"a = 5", "a = 5"}, Set{"a = t.a + 1, b = 7", "a = a + 1, b = 7"},
                           Set{"id = t.id + 10", "id = id + 10"}}) {
        SCOPED_TRACE(set.merge);
        EXPECT_EQ(DiffersAsChange(std::string("MERGE INTO t USING s ON t.id = s.id WHEN MATCHED THEN UPDATE SET ") +
                                      set.merge,
                                  (std::string("UPDATE t SET ") + set.update + " WHERE id IN (SELECT id FROM s)").c_str()),
                  "");
        EXPECT_EQ(DiffEveryTable(), "");
    }
}


// A row trigger's body writes a pointer naming a key a later row of the
// INSERT that fired it adds (or, from BEFORE, its own row): by an UPDATE
// of one row or of every row, and over a key of two columns by INSERT
// and by UPDATE (and a row of two columns naming the pair its own AFTER
// trigger adds), the pointer is judged where the outer statement ends, as
// SQLite judges its immediate foreign keys (refused 0x23502 at once
// before). One that still names no key there refuses the INSERT, every row
// of each table left as it was, in a transaction too, and after a reopen.
TEST_F(DataChangeDifferential, ATriggersUpdateOrCompoundPointerNamingALaterRowsKeyIsJudgedWhereTheInsertEnds) {
    auto fill = [&](char const* trigger) {
        for (char const* t : {"c", "d", "p", "q", "src"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth({"CREATE TABLE p (id INTEGER PRIMARY KEY, v INTEGER)",
                  "CREATE TABLE c (id INTEGER, x INTEGER REFERENCES p (id))",
                  "CREATE TABLE q (a INTEGER, b INTEGER, CONSTRAINT q_ab UNIQUE (a, b))",
                  "CREATE TABLE d (id INTEGER, x INTEGER, y INTEGER, CONSTRAINT d_xy FOREIGN KEY (x, y) REFERENCES q (a, b))",
                  "CREATE TABLE src (id INTEGER)", "INSERT INTO p VALUES (100, 0)", "INSERT INTO q VALUES (100, 100)",
                  "INSERT INTO src VALUES (1), (2), (3)", "INSERT INTO c VALUES (1, NULL), (2, NULL), (3, 100)",
                  "INSERT INTO d VALUES (1, NULL, NULL), (2, NULL, NULL), (3, 100, 100)", trigger});
    };
    char const* const updatesNext =
        "CREATE TRIGGER pa AFTER INSERT ON p FOR EACH ROW WHEN NEW.id < 3 BEGIN UPDATE c SET x = NEW.id + 1 WHERE id = "
        "NEW.id; END";
    char const* const updatesAll =
        "CREATE TRIGGER pa AFTER INSERT ON p FOR EACH ROW WHEN NEW.id = 1 BEGIN UPDATE c SET x = 3; END";
    char const* const updatesSome =
        "CREATE TRIGGER pa AFTER INSERT ON p FOR EACH ROW WHEN NEW.id = 1 BEGIN UPDATE c SET x = 3 WHERE id < 3; END";
    char const* const updatesOwn =
        "CREATE TRIGGER pb BEFORE INSERT ON p FOR EACH ROW BEGIN UPDATE c SET x = NEW.id WHERE id = NEW.id; END";
    char const* const addsNextPair =
        "CREATE TRIGGER qa AFTER INSERT ON q FOR EACH ROW WHEN NEW.a < 3 BEGIN INSERT INTO d VALUES (NEW.a, NEW.a + 1, "
        "NEW.b + 1); END";
    char const* const updatesNextPair =
        "CREATE TRIGGER qa AFTER INSERT ON q FOR EACH ROW WHEN NEW.a < 3 BEGIN UPDATE d SET x = NEW.a + 1, y = NEW.b + 1 "
        "WHERE id = NEW.a; END";
    char const* const addsOwnPair =
        "CREATE TRIGGER qb BEFORE INSERT ON q FOR EACH ROW BEGIN INSERT INTO d VALUES (NEW.a, NEW.a, NEW.b); END";
    char const* const addsItsPair =
        "CREATE TRIGGER da AFTER INSERT ON d FOR EACH ROW WHEN NEW.x <> 4 BEGIN INSERT INTO q VALUES (NEW.x, NEW.y); END";
    char const* const updateAddsItsPair =
        "CREATE TRIGGER du AFTER UPDATE ON d FOR EACH ROW WHEN NEW.x <> 4 BEGIN INSERT INTO q VALUES (NEW.x, NEW.y); END";
    std::vector<SetupCase> const cases = {
        {updatesNext, "INSERT INTO p VALUES (1, 0), (2, 0), (3, 0)", false},
        {updatesNext, "INSERT INTO p VALUES (3, 0), (2, 0), (1, 0)", false},
        {updatesNext, "INSERT INTO p VALUES (1, 0), (2, 0)", true},
        {updatesNext, "INSERT INTO p SELECT id, 0 FROM src", false},
        {updatesNext, "INSERT INTO p SELECT id, 0 FROM src WHERE id < 3", true},
        {updatesAll, "INSERT INTO p VALUES (1, 0), (2, 0), (3, 0)", false},
        {updatesAll, "INSERT INTO p VALUES (1, 0), (2, 0)", true},
        {updatesSome, "INSERT INTO p VALUES (1, 0), (2, 0), (3, 0)", false},
        {updatesSome, "INSERT INTO p VALUES (1, 0), (2, 0)", true},
        {updatesOwn, "INSERT INTO p VALUES (1, 0), (2, 0)", false},
        {updatesOwn, "INSERT INTO p VALUES (2, 0)", false},
        {addsNextPair, "INSERT INTO q VALUES (1, 1), (2, 2), (3, 3)", false},
        {addsNextPair, "INSERT INTO q VALUES (1, 1), (2, 2)", true, 0x81521},
        {addsNextPair, "INSERT INTO q SELECT id, id FROM src", false},
        {updatesNextPair, "INSERT INTO q VALUES (1, 1), (2, 2), (3, 3)", false},
        {updatesNextPair, "INSERT INTO q VALUES (2, 2), (1, 1), (3, 3)", false},
        {updatesNextPair, "INSERT INTO q VALUES (1, 1), (2, 2), (3, 4)", true, 0x81521},
        {addsOwnPair, "INSERT INTO q VALUES (1, 1), (2, 2)", false},
        {addsOwnPair, "INSERT INTO q VALUES (1, 1)", false},
        // The row names the pair its own AFTER trigger's body adds.
        {addsItsPair, "INSERT INTO d VALUES (5, 2, 2)", false},
        {addsItsPair, "INSERT INTO d VALUES (5, 2, 2), (6, 4, 4)", true, 0x81521},
        {updateAddsItsPair, "UPDATE d SET x = id, y = id WHERE id < 3", false},
        {updateAddsItsPair, "UPDATE d SET x = id + 2, y = id + 2 WHERE id < 3", true, 0x81521},
    };
    auto lookups = [&] {
        std::string diff;
        for (int v = 0; v <= 4; ++v)
            for (std::string const q : {"SELECT id FROM c WHERE x = ", "SELECT id FROM d WHERE x = ",
                                        "SELECT id FROM d WHERE y = ", "SELECT v FROM p WHERE id = ",
                                        "SELECT b FROM q WHERE a = "})
                diff += DiffersAsText(q + std::to_string(v), nullptr, Compare::kMultiset);
        return diff + DiffersAsText("SELECT d.id, q.a FROM d JOIN q ON q.a = d.x AND q.b = d.y", nullptr,
                                    Compare::kMultiset);
    };
    RunCasesOverSetups(cases, fill, lookups);
}

// The same with the rows' BLOBs, which the body copies from NEW into the
// rows it adds: empty, NULL, and of one and of several segments; an INSERT
// of one row judged where it ends too, as SQLite judges it (refused 0x23502
// at once before where the body's row named the row itself or a key the
// body adds after it). A refused INSERT leaves no chain of its rows or of
// the body's behind, and one taken keeps each whole, after a reopen too.
TEST_F(DataChangeDifferential, ATriggersRowNamingAKeyALaterRowAddsKeepsOrDropsTheBlobsItCopied) {
    std::string const one = "x'" + std::string(2 * 700, 'A') + "'", several = "x'" + std::string(2 * 5000, 'C') + "'";
    auto fill = [&](char const* trigger) {
        for (char const* t : {"c", "p", "src"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth({"CREATE TABLE p (id INTEGER PRIMARY KEY, b BLOB)",
                  "CREATE TABLE c (id INTEGER, x INTEGER REFERENCES p (id), b BLOB)",
                  "CREATE TABLE src (id INTEGER, b BLOB)", trigger});
        ExecBoth({("INSERT INTO p VALUES (100, " + several + ")").c_str(),
                  ("INSERT INTO src VALUES (1, " + one + "), (2, " + several + "), (3, x'')").c_str()});
    };
    char const* const next = "CREATE TRIGGER pa AFTER INSERT ON p FOR EACH ROW WHEN NEW.id < 3 BEGIN "
                             "INSERT INTO c VALUES (NEW.id, NEW.id + 1, NEW.b); END";
    char const* const own =
        "CREATE TRIGGER pb BEFORE INSERT ON p FOR EACH ROW BEGIN INSERT INTO c VALUES (NEW.id, NEW.id, NEW.b); END";
    // A body that adds the key after the row naming it, and one whose row
    // names none: for an INSERT of one row as well.
    char const* const later = "CREATE TRIGGER pc AFTER INSERT ON p FOR EACH ROW WHEN NEW.id IN (1, 50) BEGIN "
                              "INSERT INTO c VALUES (NEW.id, NEW.id + 1, NEW.b); INSERT INTO p VALUES (NEW.id + 1, NEW.b); END";
    char const* const missing = "CREATE TRIGGER pd AFTER INSERT ON p FOR EACH ROW WHEN NEW.id = 2 BEGIN "
                                "INSERT INTO c VALUES (NEW.id, 7, NEW.b); END";
    std::string const single = "INSERT INTO p VALUES (50, " + several + ")";
    std::string const three = "INSERT INTO p VALUES (1, " + one + "), (2, " + several + "), (3, NULL)";
    std::string const two = "INSERT INTO p VALUES (1, " + several + "), (2, " + one + ")";
    std::vector<SetupCase> const cases = {
        {next, three.c_str(), false},
        {next, two.c_str(), true},
        {next, "INSERT INTO p SELECT id, b FROM src", false},
        {next, "INSERT INTO p SELECT id, b FROM src WHERE id < 3", true},
        {own, two.c_str(), false},
        {own, "INSERT INTO p SELECT id, b FROM src", false},
        {own, single.c_str(), false},
        {later, single.c_str(), false},
        {later, "INSERT INTO p SELECT id, b FROM src WHERE id = 1", false},
        {missing, "INSERT INTO p VALUES (2, x'01')", true},
        {missing, "INSERT INTO p SELECT id, b FROM src WHERE id = 2", true},
    };
    auto lookups = [&] {
        std::string diff;
        for (int v = 0; v <= 4; ++v)
            for (std::string const q : {"SELECT id, b FROM c WHERE x = ", "SELECT b FROM p WHERE id = "})
                diff += DiffersAsText(q + std::to_string(v), nullptr, Compare::kMultiset);
        return diff + DiffersAsText("SELECT c.id, p.id, c.b = p.b FROM c JOIN p ON p.id = c.x", nullptr, Compare::kMultiset);
    };
    RunCasesOverSetups(cases, fill, lookups);
}

// A trigger's body on a table of its own (q) writes a pointer naming a key
// that its next statement adds, a nested trigger's body does, or a later
// row of the statement that fired it: whatever statement fires the body
// (an INSERT, UPDATE or DELETE of q), the pointer is judged where that
// outermost statement ends, as SQLite judges its immediate foreign keys
// (refused 0x23502 at once before). One that still names no key there
// refuses the statement, every table left as it was, in a transaction too,
// and after a reopen.
TEST_F(DataChangeDifferential, ATriggerBodysPointerWaitsForTheEndOfTheStatementThatFiredIt) {
    auto fill = [&](char const* trigger) {
        for (char const* t : {"c", "d", "p", "k", "q", "r"})
            ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth({"CREATE TABLE p (id INTEGER PRIMARY KEY, v INTEGER)",
                  "CREATE TABLE c (id INTEGER, x INTEGER REFERENCES p (id))", "CREATE TABLE q (id INTEGER, w INTEGER)",
                  "CREATE TABLE k (a INTEGER, b INTEGER, CONSTRAINT k_ab UNIQUE (a, b))",
                  "CREATE TABLE d (id INTEGER, x INTEGER, y INTEGER, CONSTRAINT d_xy FOREIGN KEY (x, y) REFERENCES k (a, b))",
                  "CREATE TABLE r (id INTEGER)", "INSERT INTO p VALUES (100, 0)", "INSERT INTO k VALUES (100, 100)",
                  "INSERT INTO q VALUES (20, 0), (30, 0)", "INSERT INTO c VALUES (1, NULL), (2, 100)",
                  "INSERT INTO d VALUES (1, 100, 100)", trigger});
    };
    char const* const addsNext = "CREATE TRIGGER qa AFTER INSERT ON q FOR EACH ROW BEGIN "
                                 "INSERT INTO c VALUES (NEW.id, NEW.id + 1); INSERT INTO p VALUES (NEW.id + 1, 0); END";
    char const* const addsNextBefore = "CREATE TRIGGER qb BEFORE INSERT ON q FOR EACH ROW BEGIN "
                                       "INSERT INTO c VALUES (NEW.id, NEW.id + 1); INSERT INTO p VALUES (NEW.id + 1, 0); END";
    char const* const addsNone =
        "CREATE TRIGGER qa AFTER INSERT ON q FOR EACH ROW BEGIN INSERT INTO c VALUES (NEW.id, NEW.id + 1); END";
    // The key comes with the body of a later row of the same statement.
    char const* const laterRow = "CREATE TRIGGER qb BEFORE INSERT ON q FOR EACH ROW WHEN NEW.id < 3 BEGIN "
                                 "INSERT INTO c VALUES (NEW.id, NEW.id + 1); END; "
                                 "CREATE TRIGGER qa AFTER INSERT ON q FOR EACH ROW BEGIN INSERT INTO p VALUES (NEW.id, 0); END";
    char const* const updateAdds = "CREATE TRIGGER qu AFTER UPDATE ON q FOR EACH ROW BEGIN "
                                   "INSERT INTO c VALUES (NEW.id, NEW.w); INSERT INTO p VALUES (NEW.w, 0); END";
    char const* const updateSetsPointer = "CREATE TRIGGER qu AFTER UPDATE ON q FOR EACH ROW BEGIN "
                                          "UPDATE c SET x = NEW.w WHERE id = 1; INSERT INTO p VALUES (NEW.w, 0); END";
    char const* const deleteAdds = "CREATE TRIGGER qd AFTER DELETE ON q FOR EACH ROW BEGIN "
                                   "INSERT INTO c VALUES (OLD.id, OLD.id + 1); INSERT INTO p VALUES (OLD.id + 1, 0); END";
    char const* const deleteAddsNone =
        "CREATE TRIGGER qd BEFORE DELETE ON q FOR EACH ROW BEGIN INSERT INTO c VALUES (OLD.id, OLD.id + 5); END";
    // A pointer over two columns, added or updated.
    char const* const addsNextPair = "CREATE TRIGGER qa AFTER INSERT ON q FOR EACH ROW BEGIN "
                                     "INSERT INTO d VALUES (NEW.id, NEW.id + 1, NEW.w); "
                                     "INSERT INTO k VALUES (NEW.id + 1, NEW.id); END";
    char const* const updatesPairNext = "CREATE TRIGGER qu AFTER UPDATE ON q FOR EACH ROW BEGIN "
                                        "UPDATE d SET x = NEW.w, y = NEW.w; INSERT INTO k VALUES (NEW.w, NEW.w); END";
    char const* const updatesPairNone = "CREATE TRIGGER qu AFTER UPDATE ON q FOR EACH ROW BEGIN "
                                        "UPDATE d SET x = NEW.w, y = NEW.w + 1; INSERT INTO k VALUES (NEW.w, NEW.w); END";
    // A nested body writes the pointer; the outer body adds the key after it.
    char const* const nested = "CREATE TRIGGER ra AFTER INSERT ON r FOR EACH ROW BEGIN "
                               "INSERT INTO c VALUES (NEW.id, NEW.id + 1); END; "
                               "CREATE TRIGGER qa AFTER INSERT ON q FOR EACH ROW BEGIN INSERT INTO r VALUES (NEW.id); "
                               "INSERT INTO p VALUES (NEW.id + 1, 0); END";
    // The body's pointer gone, set NULL or moved before the statement ends,
    // its row's record taken again by a row of another key, the key it
    // waited for added and then deleted or moved: judged as it is at the end.
    auto body = [](char const* steps) {
        return std::string("CREATE TRIGGER qa AFTER INSERT ON q FOR EACH ROW BEGIN ") +
               "INSERT INTO c VALUES (NEW.id, NEW.id + 1); " + steps + " END";
    };
    std::string const pointerGoes = body("DELETE FROM c WHERE id = NEW.id;");
    std::string const pointerNull = body("UPDATE c SET x = NULL WHERE id = NEW.id;");
    std::string const pointerToKey = body("UPDATE c SET x = 100 WHERE id = NEW.id;");
    std::string const pointerToNone = body("UPDATE c SET x = 777 WHERE id = NEW.id;");
    std::string const recordAgainKeyed =
        body("DELETE FROM c WHERE id = NEW.id; INSERT INTO c VALUES (NEW.id + 50, 100);");
    std::string const recordAgainNone =
        body("DELETE FROM c WHERE id = NEW.id; INSERT INTO c VALUES (NEW.id + 50, 888);");
    std::string const keyComesAndGoes =
        body("INSERT INTO p VALUES (NEW.id + 1, 0); DELETE FROM p WHERE id = NEW.id + 1;");
    std::string const keyComesAndMoves =
        body("INSERT INTO p VALUES (NEW.id + 1, 0); UPDATE p SET id = id + 1000 WHERE id = NEW.id + 1;");
    std::vector<SetupCase> const cases = {
        {pointerGoes.c_str(), "INSERT INTO q VALUES (5, 0), (9, 0)", false},
        {pointerNull.c_str(), "INSERT INTO q VALUES (5, 0), (9, 0)", false},
        {pointerToKey.c_str(), "INSERT INTO q VALUES (1, 0)", false},
        {pointerToNone.c_str(), "INSERT INTO q VALUES (1, 0)", true},
        {recordAgainKeyed.c_str(), "INSERT INTO q VALUES (5, 0), (9, 0)", false},
        {recordAgainNone.c_str(), "INSERT INTO q VALUES (1, 0)", true},
        {keyComesAndGoes.c_str(), "INSERT INTO q VALUES (1, 0)", true},
        {keyComesAndMoves.c_str(), "INSERT INTO q VALUES (5, 0), (9, 0)", true},
        {addsNext, "INSERT INTO q VALUES (1, 0)", false},
        {addsNext, "INSERT INTO q VALUES (5, 0), (9, 0)", false},
        {addsNext, "INSERT INTO q SELECT id + 1, w FROM q", false},
        {addsNextBefore, "INSERT INTO q VALUES (1, 0)", false},
        {addsNextBefore, "INSERT INTO q VALUES (5, 0), (9, 0)", false},
        {addsNone, "INSERT INTO q VALUES (1, 0)", true},
        {addsNone, "INSERT INTO q VALUES (99, 0)", false},
        {laterRow, "INSERT INTO q VALUES (1, 0), (2, 0), (3, 0)", false},
        {laterRow, "INSERT INTO q VALUES (3, 0), (2, 0), (1, 0)", false},
        {laterRow, "INSERT INTO q VALUES (1, 0), (2, 0)", true},
        {updateAdds, "UPDATE q SET w = id + 1", false},
        {updateAdds, "UPDATE q SET w = 7 WHERE id = 20", false},
        {updateSetsPointer, "UPDATE q SET w = 8 WHERE id = 20", false},
        {updateSetsPointer, "UPDATE q SET w = id + 1", false},
        {deleteAdds, "DELETE FROM q WHERE id = 20", false},
        {deleteAdds, "DELETE FROM q", false},
        {deleteAddsNone, "DELETE FROM q WHERE id = 30", true},
        {nested, "INSERT INTO q VALUES (4, 0)", false},
        {nested, "INSERT INTO q VALUES (4, 0), (9, 0)", false},
        {nested, "INSERT INTO r VALUES (9)", true},
        {addsNextPair, "INSERT INTO q VALUES (1, 1), (2, 2)", false},
        {addsNextPair, "INSERT INTO q VALUES (1, 1), (2, 7)", true, 0x81521},
        {updatesPairNext, "UPDATE q SET w = 3 WHERE id = 20", false},
        {updatesPairNext, "UPDATE q SET w = id + 1", false},
        {updatesPairNone, "UPDATE q SET w = 3 WHERE id = 20", true, 0x81521},
    };
    auto lookups = [&] {
        std::string diff = DiffEveryTable();
        for (int v = 0; v <= 40; ++v)
            for (std::string const q : {"SELECT id FROM c WHERE x = ", "SELECT v FROM p WHERE id = ", "SELECT w FROM q WHERE id = ",
                                        "SELECT id FROM d WHERE x = ", "SELECT id FROM d WHERE y = ", "SELECT b FROM k WHERE a = "})
                diff += DiffersAsText(q + std::to_string(v), nullptr, Compare::kMultiset);
        return diff + DiffersAsText("SELECT c.id, p.id FROM c JOIN p ON p.id = c.x", nullptr, Compare::kMultiset);
    };
    RunCasesOverSetups(cases, fill, lookups);
}

// Random INSERTs into a table of keys whose row triggers' bodies add rows
// to a table of pointers to it, naming the row being added (BEFORE), a row
// an earlier or a later row of the INSERT adds, a key a later statement of
// the body adds, or none: rows of one and of several by VALUES and by
// INSERT ... SELECT, in transactions committed and rolled back, beside
// SQLite, whose immediate foreign keys are judged where the INSERT ends.
// A third table's INSERT, UPDATE and DELETE triggers write pointers too,
// adding or updating rows of the pointers' table and at times the keys they
// name after them: judged where the statement that fired them ends. The
// pointers' table's own AFTER INSERT and UPDATE triggers may add the keys
// its rows name, at times not all: judged where the INSERT or UPDATE of
// those rows ends. Each statement taken or refused alike and every table alike after it, and
// after a reopen between rounds.
TEST_F(DataChangeDifferential, RandomTriggerBodiesAddingPointersAnswerAsSqlite) {
    int const kSeeds = DifferentialSeeds(30);
    unsigned const first = DifferentialFirstSeed();
    int taken = 0, refused = 0;
    for (int round = 0; round < kSeeds && !HasFailure(); ++round) {
        unsigned const seed = first + static_cast<unsigned>(round);
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        for (char const* t : {"c", "p", "q", "src"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth({"CREATE TABLE p (id INTEGER PRIMARY KEY, v INTEGER)",
                  "CREATE TABLE c (id INTEGER, x INTEGER REFERENCES p (id))", "CREATE TABLE src (id INTEGER, v INTEGER)",
                  "CREATE TABLE q (id INTEGER, v INTEGER)", "INSERT INTO p VALUES (1, 0), (2, 1)",
                  "INSERT INTO c VALUES (0, 1)", "INSERT INTO q VALUES (5, 0), (11, 1), (17, 2)"});
        std::string src = "INSERT INTO src VALUES ";
        for (int i = 0; i < 8; ++i) src += (i ? ", (" : "(") + std::to_string(3 + pick(20)) + ", " + std::to_string(pick(4)) + ")";
        ExecBoth({src.c_str()});
        // One or two triggers; the bodies' own INSERTs into p add keys of
        // 1000 and more, which fire nothing again (SQLite fires no trigger
        // from its own body).
        int const triggers = 1 + pick(2);
        for (int k = 0; k < triggers; ++k) {
            std::string const name = "tr" + std::to_string(k);
            std::string const when = pick(2) ? " WHEN NEW.id < 1000" : " WHEN NEW.id < 1000 AND NEW.v % 2 = 0";
            int const offsets[] = {0, 1, -1, 2, 60};
            std::string const named = "NEW.id + " + std::to_string(offsets[pick(5)]);
            std::string body = "INSERT INTO c VALUES (NEW.id, " + named + ");";
            // A table holds one row trigger of each time: two are BEFORE and AFTER.
            bool const before = triggers == 2 ? k == 0 : pick(3) == 0;
            if (!before && pick(3) == 0) {
                body = "INSERT INTO c VALUES (NEW.id, NEW.id + 1000); INSERT INTO p VALUES (NEW.id + 1000, NEW.v);";
            }
            std::string const text = "CREATE TRIGGER " + name + (before ? " BEFORE" : " AFTER") +
                                     " INSERT ON p FOR EACH ROW" + when + " BEGIN " + body + " END";
            ExecBoth({text.c_str()});
        }
        // q's triggers, of events apart (a table holds one row trigger of
        // each time and event). Their keys of 2000 and more fire nothing.
        int const qTriggers = pick(3), firstEvent = pick(3);
        for (int k = 0; k < qTriggers; ++k) {
            int const event = (firstEvent + k) % 3;
            std::string const row = event == 2 ? "OLD" : "NEW";
            int const offsets[] = {2000, 2001, 0, 60};
            std::string const named = row + ".id + " + std::to_string(offsets[pick(4)]);
            // The rows an UPDATE of the body sets are those of the trigger's
            // row alone: a DELETE of several rows fires for them in another
            // order than SQLite's (docs/sql.md), and the last one would win.
            std::string body = pick(4) == 0 ? "UPDATE c SET x = " + named + " WHERE id = " + row + ".id;"
                                            : "INSERT INTO c VALUES (" + row + ".id, " + named + ");";
            if (pick(3) != 0) body += " INSERT INTO p VALUES (" + row + ".id + 2000, " + row + ".v);";
            char const* const events[] = {" INSERT", " UPDATE", " DELETE"};
            std::string const text = "CREATE TRIGGER tq" + std::to_string(k) + (pick(2) ? " BEFORE" : " AFTER") +
                                     events[event] + " ON q FOR EACH ROW BEGIN " + body + " END";
            ExecBoth({text.c_str()});
        }
        // c's own AFTER triggers, drawn apart so that the scripts above stay
        // as they were: each adds the key of 3000 and more its row names,
        // but not always, and the changes of c that name such keys.
        std::mt19937 own(seed ^ 0x5bd1e995u);
        auto pickOwn = [&](int n) { return static_cast<int>(own() % static_cast<unsigned>(n)); };
        bool const ownInsert = pickOwn(2), ownUpdate = pickOwn(2);
        for (bool const insert : {true, false}) {
            if (!(insert ? ownInsert : ownUpdate)) continue;
            std::string const when = pickOwn(2) ? "NEW.x >= 3000" : "NEW.x >= 3000 AND NEW.x % 3 <> 0";
            std::string const text = std::string("CREATE TRIGGER tc") + (insert ? "i AFTER INSERT" : "u AFTER UPDATE") +
                                     " ON c FOR EACH ROW WHEN " + when +
                                     " BEGIN INSERT INTO p VALUES (NEW.x, NEW.id); END";
            ExecBoth({text.c_str()});
        }
        auto ownChange = [&] {
            auto key = [&] { return std::to_string(3000 + pickOwn(12)); };
            if (pickOwn(2) || !ownUpdate) {
                std::string change = "INSERT INTO c VALUES ";
                int const rows = 1 + pickOwn(3);
                for (int i = 0; i < rows; ++i) change += (i ? ", (" : "(") + std::to_string(pickOwn(30)) + ", " + key() + ")";
                return change;
            }
            return "UPDATE c SET x = " + key() + " + id % " + std::to_string(1 + pickOwn(3)) + " WHERE id > " +
                   std::to_string(pickOwn(30));
        };
        for (int step = 0; step < 12 && !HasFailure(); ++step) {
            bool const inside = pick(4) == 0;
            bool const rollback = inside && pick(2);
            if (inside) ExecBoth({"BEGIN TRANSACTION"});
            std::string change;
            switch (pick(qTriggers ? 7 : 4)) {
                case 0:
                    change = "INSERT INTO p VALUES (" + std::to_string(3 + pick(30)) + ", " + std::to_string(pick(4)) + ")";
                    break;
                case 4: {
                    change = "INSERT INTO q VALUES ";
                    int const rows = 1 + pick(3);
                    for (int i = 0; i < rows; ++i)
                        change += (i ? ", (" : "(") + std::to_string(pick(30)) + ", " + std::to_string(pick(4)) + ")";
                    break;
                }
                case 5: change = "UPDATE q SET v = v + 1 WHERE id > " + std::to_string(pick(30)); break;
                case 6: change = "DELETE FROM q WHERE id < " + std::to_string(pick(30)); break;
                case 1: {
                    change = "INSERT INTO p VALUES ";
                    int const from = 3 + pick(30), rows = 2 + pick(3), stride = pick(2) ? 1 : -1;
                    for (int i = 0; i < rows; ++i)
                        change += (i ? ", (" : "(") + std::to_string(from + stride * i) + ", " + std::to_string(pick(4)) + ")";
                    break;
                }
                case 2:
                    change = "INSERT INTO p SELECT id + " + std::to_string(pick(40)) + ", v FROM src WHERE v <= " +
                             std::to_string(pick(4));
                    break;
                default:
                    change = "DELETE FROM c WHERE x > " + std::to_string(pick(40));
                    break;
            }
            SCOPED_TRACE(change);
            EXPECT_EQ(DiffersAsChange(change), "");
            (lastChangeRefused ? refused : taken) += 1;
            if ((ownInsert || ownUpdate) && pickOwn(2)) {
                std::string const next = ownChange();
                SCOPED_TRACE(next);
                EXPECT_EQ(DiffersAsChange(next), "");
                EXPECT_EQ(DiffEveryTable(), "");
            }
            if (inside) ExecBoth({rollback ? "ROLLBACK" : "COMMIT"});
            EXPECT_EQ(DiffEveryTable(), "");
            if (step % 4 == 3) {
                Reopen();
                EXPECT_EQ(DiffEveryTable(), "") << "after reopening";
            }
        }
    }
    // Both ways were walked.
    EXPECT_GT(taken, kSeeds * 3);
    EXPECT_GT(refused, kSeeds);
}

}  // namespace
}  // namespace orx::zsql::test

namespace orx::zsql::test {
namespace {

// UPDATEs of keys and pointers of a table that refers to itself, an
// AFTER UPDATE OF row trigger's body writing the same table's rows, beside
// SQLite: the same rows, the same trigger runs, the same refusals.
TEST_F(DataChangeDifferential, SelfReferencingUpdatesWithARowTriggerWritingTheTableAnswerAsSqlite) {
    struct Case {
        char const* change;
        bool refused;
    };
    std::vector<Case> const cases = {
        {"UPDATE e SET id = id + 100, boss = boss + 100", false},
        {"UPDATE e SET id = 7 - id, boss = 7 - boss", true},
        {"UPDATE e SET id = id + 100, boss = boss + 100 WHERE id < 4", true},
        {"UPDATE e SET boss = id + 1", true},
        {"UPDATE e SET boss = CASE WHEN id = 6 THEN 1 ELSE id + 1 END", false},
        {"UPDATE e SET id = id + 10, boss = CASE WHEN boss IS NULL THEN NULL ELSE boss + 10 END WHERE id > 0", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.change);
        for (char const* t : {"e", "lg"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth({"CREATE TABLE e (id INTEGER PRIMARY KEY, boss INTEGER REFERENCES e (id), v INTEGER)",
                  "CREATE TABLE lg (k INTEGER, o INTEGER, n INTEGER, nb INTEGER)",
                  "INSERT INTO e VALUES (1, NULL, 0), (2, 1, 0), (3, 1, 0), (4, 2, 0), (5, 4, 0), (6, 5, 0)",
                  "CREATE TRIGGER er AFTER UPDATE OF id, boss ON e FOR EACH ROW BEGIN INSERT INTO lg VALUES ((SELECT COUNT(*) FROM lg) + 1, OLD.id, NEW.id, NEW.boss); UPDATE e SET v = v + 1 WHERE id = NEW.id; END"});
        std::string const count = "SELECT COUNT(*) FROM e";
        EXPECT_EQ(DiffersAsChange(c.change, nullptr, count.c_str()), "");
        EXPECT_EQ(lastChangeRefused, c.refused);
        EXPECT_EQ(DiffersAsText("SELECT id, boss, v FROM e ORDER BY id", nullptr, Compare::kOrdered), "");
        EXPECT_EQ(DiffersAsText("SELECT o, n, nb FROM lg", nullptr, Compare::kMultiset), "");
    }
}

}  // namespace
}  // namespace orx::zsql::test

namespace orx::zsql::test {
namespace {

// A row trigger's body runs statements of their own: a DELETE there whose
// cascade reaches another table has deleted the rows it cascades to, and
// fired that table's statement triggers, when it ends, whether the row
// that fired the trigger went by the DELETE or by a cascade of another
// table's row. A row deleted by a cascade leaves after the rows its own
// cascades delete, SQLite's before them: qc's row trigger logs no count of
// q, the one table that order shows in. SQLite, which has no statement
// triggers, logs qc's around the body's DELETE.
TEST_F(DataChangeDifferential, ATriggerBodysDeleteCascadesBeforeItEnds) {
    auto logs = [](char const* name) {
        return std::string("INSERT INTO lg VALUES ((SELECT COUNT(*) FROM lg) + 1, '") + name +
               "', (SELECT COUNT(*) FROM q), (SELECT COUNT(*) FROM qc))";
    };
    auto body = [&](bool sqlite) {
        return "CREATE TRIGGER cr AFTER DELETE ON c FOR EACH ROW BEGIN " + logs("c") + "; " +
               (sqlite ? logs("qcbs") + "; " : "") + "DELETE FROM q WHERE id = OLD.id; " +
               (sqlite ? logs("qcas") + "; " : "") + logs("c2") + "; END";
    };
    auto fill = [&] {
        for (char const* t : {"lg", "qc", "q", "c", "p"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth({"CREATE TABLE p (id INTEGER PRIMARY KEY)",
                  "CREATE TABLE c (id INTEGER PRIMARY KEY, pid INTEGER REFERENCES p (id) ON DELETE CASCADE)",
                  "CREATE TABLE q (id INTEGER PRIMARY KEY)",
                  "CREATE TABLE qc (id INTEGER PRIMARY KEY, qid INTEGER REFERENCES q (id) ON DELETE CASCADE)",
                  "CREATE TABLE lg (k INTEGER, tag VARCHAR(8), nq INTEGER, nqc INTEGER)",
                  "INSERT INTO p VALUES (1), (2), (3)", "INSERT INTO c VALUES (1, 1), (2, 1), (3, 2)",
                  "INSERT INTO q VALUES (1), (2), (3)", "INSERT INTO qc VALUES (1, 1), (2, 2), (3, 3)",
                  "CREATE TRIGGER qcr AFTER DELETE ON qc FOR EACH ROW BEGIN INSERT INTO lg VALUES "
                  "((SELECT COUNT(*) FROM lg) + 1, 'qc', NULL, (SELECT COUNT(*) FROM qc)); END"});
        ASSERT_EQ(ExecOurs(body(false)), 0u);
        ASSERT_EQ(ExecSqlite(body(true)), SQLITE_OK);
        for (char const* when : {"BEFORE", "AFTER"}) {
            std::string const name = std::string("qc") + (*when == 'B' ? "bs" : "as");
            ASSERT_EQ(ExecOurs("CREATE TRIGGER " + name + " " + when + " DELETE ON qc FOR EACH STATEMENT BEGIN " +
                               logs(name.c_str()) + "; END"),
                      0u);
        }
    };
    for (bool const inside : {false, true})
        for (char const* change : {"DELETE FROM c WHERE id <= 2", "DELETE FROM p WHERE id = 1",
                                   "DELETE FROM p WHERE id <= 2", "DELETE FROM p"}) {
            SCOPED_TRACE(std::string(change) + (inside ? ", in a transaction" : ""));
            fill();
            if (HasFatalFailure()) return;
            if (inside) ExecBoth({"BEGIN TRANSACTION"});
            EXPECT_EQ(DiffersAsChange(change), "");
            EXPECT_FALSE(lastChangeRefused);
            if (inside) ExecBoth({"COMMIT"});
            ExpectLeftAsSqlite([&] { return DiffersAsText("SELECT * FROM lg ORDER BY k", nullptr, Compare::kOrdered); });
        }
}

}  // namespace
}  // namespace orx::zsql::test

namespace orx::zsql::test {
namespace {

// Trigger bodies run under cascades three levels down: p's rows cascade to
// c, whose row trigger's body changes q (q's rows cascade to qc, or its
// key, which qc follows ON UPDATE CASCADE, is rewritten); qc's row
// trigger's body deletes from r, whose rows cascade to rc. Each body's
// statement has done its cascades, and fired rc's statement triggers, when
// the body's next statement reads. A body's statement refused (r's row
// that rr restricts, q's key set to NULL) refuses the DELETE that fired
// it, every table and the log left as they were. qc's trigger logs no
// count of q (a cascaded row leaves after its own cascades here, before
// them in SQLite); SQLite logs rc's statement triggers around qc's DELETE,
// the BEFORE one where r's row holds rows of rc.
TEST_F(DataChangeDifferential, TriggerBodiesThreeCascadesDownDoTheirOwnCascadesFirst) {
    auto logs = [](char const* tag, char const* q = "(SELECT COUNT(*) FROM q)") {
        return std::string("INSERT INTO lg VALUES ((SELECT COUNT(*) FROM lg) + 1, '") + tag + "', " + q +
               ", (SELECT COUNT(*) FROM qc), (SELECT COUNT(*) FROM r), (SELECT COUNT(*) FROM rc))";
    };
    char const* const moved =
        "INSERT INTO lg VALUES ((SELECT COUNT(*) FROM lg) + 1, 'moved', (SELECT COUNT(*) FROM qc WHERE qk = OLD.id), "
        "(SELECT COUNT(*) FROM qc WHERE qk = OLD.id + 10), NULL, NULL)";
    auto qcBody = [&](bool sqlite) {
        std::string body = "CREATE TRIGGER qcr AFTER DELETE ON qc FOR EACH ROW BEGIN ";
        if (sqlite)
            body += "INSERT INTO lg SELECT (SELECT COUNT(*) FROM lg) + 1, 'rcbs', NULL, (SELECT COUNT(*) FROM qc), "
                    "(SELECT COUNT(*) FROM r), (SELECT COUNT(*) FROM rc) WHERE EXISTS (SELECT 1 FROM rc WHERE rid = "
                    "OLD.id); ";
        body += "DELETE FROM r WHERE id = OLD.id; ";
        if (sqlite)
            body += "INSERT INTO lg SELECT (SELECT COUNT(*) FROM lg) + 1, 'rcas', NULL, (SELECT COUNT(*) FROM qc), "
                    "(SELECT COUNT(*) FROM r), (SELECT COUNT(*) FROM rc) WHERE (SELECT tag FROM lg WHERE k = (SELECT "
                    "MAX(k) FROM lg)) = 'rcbs'; ";
        return body + logs("qc", "NULL") + "; END";
    };
    auto fill = [&](std::string const& cBody) {
        for (char const* t : {"lg", "rr", "rc", "r", "qc", "q", "c", "p"})
            ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth({"CREATE TABLE p (id INTEGER PRIMARY KEY)",
                  "CREATE TABLE c (id INTEGER PRIMARY KEY, pid INTEGER REFERENCES p (id) ON DELETE CASCADE)",
                  "CREATE TABLE q (id INTEGER PRIMARY KEY, k INTEGER NOT NULL UNIQUE)",
                  "CREATE TABLE qc (id INTEGER PRIMARY KEY, qk INTEGER REFERENCES q (k) ON DELETE CASCADE ON UPDATE "
                  "CASCADE)",
                  "CREATE TABLE r (id INTEGER PRIMARY KEY)",
                  "CREATE TABLE rc (id INTEGER PRIMARY KEY, rid INTEGER REFERENCES r (id) ON DELETE CASCADE)",
                  "CREATE TABLE rr (x INTEGER REFERENCES r (id) ON DELETE RESTRICT)",
                  "CREATE TABLE lg (k INTEGER, tag VARCHAR(8), a INTEGER, b INTEGER, c INTEGER, d INTEGER)",
                  "INSERT INTO p VALUES (1), (2), (3)", "INSERT INTO c VALUES (1, 1), (2, 1), (3, 2)",
                  "INSERT INTO q VALUES (1, 1), (2, 2), (3, 3)", "INSERT INTO qc VALUES (1, 1), (2, 2), (3, 3), (4, 1)",
                  "INSERT INTO r VALUES (1), (2), (3), (4)", "INSERT INTO rc VALUES (1, 1), (2, 2), (3, 3), (5, 1)",
                  "INSERT INTO rr VALUES (3)",
                  ("CREATE TRIGGER cr AFTER DELETE ON c FOR EACH ROW BEGIN " + cBody + " END").c_str()});
        ASSERT_EQ(ExecOurs(qcBody(false)), 0u);
        ASSERT_EQ(ExecSqlite(qcBody(true)), SQLITE_OK);
        for (char const* when : {"BEFORE", "AFTER"}) {
            std::string const name = std::string("rc") + (*when == 'B' ? "bs" : "as");
            ASSERT_EQ(ExecOurs("CREATE TRIGGER " + name + " " + when + " DELETE ON rc FOR EACH STATEMENT BEGIN " +
                               logs(name.c_str(), "NULL") + "; END"),
                      0u);
        }
    };
    std::string const deletes = logs("c") + "; DELETE FROM q WHERE id = OLD.id; " + logs("c2") + ";";
    std::string const rewrites = std::string("UPDATE q SET k = k + 10 WHERE id = OLD.id; ") + moved + ";";
    std::string const empties = "UPDATE q SET k = NULL WHERE id = OLD.id; " + logs("c2") + ";";
    struct Case {
        std::string const* body;
        char const* change;
        std::uint32_t code;  // 0: taken
    };
    Case const cases[] = {
        {&deletes, "DELETE FROM p WHERE id = 1", 0},
        {&deletes, "DELETE FROM c WHERE id = 1", 0},
        // c's 3 reaches q's 3, qc's 3 and r's 3, which rr restricts.
        {&deletes, "DELETE FROM p WHERE id = 2", 0x23502},
        {&deletes, "DELETE FROM p", 0x23502},
        {&deletes, "DELETE FROM p WHERE id <> 2", 0},
        {&rewrites, "DELETE FROM p WHERE id = 1", 0},
        {&rewrites, "DELETE FROM p", 0},
        {&rewrites, "DELETE FROM c WHERE id = 3", 0},
        {&empties, "DELETE FROM p WHERE id = 2", 0x23504},
        {&empties, "DELETE FROM c", 0x23504},
    };
    for (bool const inside : {false, true})
        for (Case const& c : cases) {
            SCOPED_TRACE(*c.body + " / " + c.change + (inside ? ", in a transaction" : ""));
            fill(*c.body);
            if (HasFatalFailure()) return;
            if (inside) ExecBoth({"BEGIN TRANSACTION"});
            EXPECT_EQ(DiffersAsChange(c.change), "");
            EXPECT_EQ(lastChangeRefused, c.code != 0);
            EXPECT_EQ(lastChangeCode, c.code) << std::hex << lastChangeCode;
            EXPECT_EQ(DiffEveryTable(), "");
            if (inside) ExecBoth({"COMMIT"});
            ExpectLeftAsSqlite([&] {
                std::string diff = DiffersAsText("SELECT * FROM lg ORDER BY k", nullptr, Compare::kOrdered);
                for (int v = 0; v <= 13; ++v)
                    diff += DiffersAsText("SELECT id FROM qc WHERE qk = " + std::to_string(v), nullptr, Compare::kMultiset) +
                            DiffersAsText("SELECT id FROM rc WHERE rid = " + std::to_string(v), nullptr, Compare::kMultiset);
                return diff;
            });
        }
}

}  // namespace
}  // namespace orx::zsql::test

namespace orx::zsql::test {
namespace {

// A row trigger's body, run for a row a cascade deletes, deletes the row
// whose deletion began that cascade: the row goes once, where its own
// deletion runs, its row triggers fired once, as SQLite (where the row is
// gone before its cascades run, and the body deletes nothing). c's trigger
// logs no count of p, which that order shows in.
TEST_F(DataChangeDifferential, ABodyDeletingTheRowWhoseCascadeFiredItLeavesItToGoOnce) {
    // The rows of a DELETE of several go in another order here: their log
    // keeps no order and no count.
    auto fill = [&](char const* pWhen, bool ordered) {
        auto logs = [&](char const* tag, char const* id) {
            return std::string("INSERT INTO lg VALUES (") + (ordered ? "(SELECT COUNT(*) FROM lg) + 1" : "NULL") +
                   ", '" + tag + "', " + id + ", " + (ordered ? "(SELECT COUNT(*) FROM c)" : "NULL") + ")";
        };
        for (char const* t : {"lg", "c", "p"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth({"CREATE TABLE p (id INTEGER PRIMARY KEY)",
                  "CREATE TABLE c (id INTEGER PRIMARY KEY, pid INTEGER REFERENCES p (id) ON DELETE CASCADE)",
                  "CREATE TABLE lg (k INTEGER, tag VARCHAR(8), id INTEGER, n INTEGER)",
                  "INSERT INTO p VALUES (1), (2), (3)", "INSERT INTO c VALUES (1, 1), (2, 1), (3, 2), (4, 3)",
                  ("CREATE TRIGGER cr AFTER DELETE ON c FOR EACH ROW BEGIN " + logs("c", "OLD.id") +
                   "; DELETE FROM p WHERE id = OLD.pid; END")
                      .c_str()});
        if (pWhen)
            ExecBoth({(std::string("CREATE TRIGGER pr ") + pWhen + " DELETE ON p FOR EACH ROW BEGIN " +
                       logs("p", "OLD.id") + "; END")
                          .c_str()});
    };
    for (char const* pWhen : {"AFTER", "BEFORE", static_cast<char const*>(nullptr)})
        for (char const* change : {"DELETE FROM p WHERE id = 1", "DELETE FROM p WHERE id = 3", "DELETE FROM p WHERE id >= 2", "DELETE FROM p"}) {
            SCOPED_TRACE(std::string(change) + ", p's row trigger " + (pWhen ? pWhen : "none"));
            bool const ordered = std::strstr(change, "id = ") != nullptr;
            fill(pWhen, ordered);
            if (HasFatalFailure()) return;
            EXPECT_EQ(DiffersAsChange(change), "");
            EXPECT_FALSE(lastChangeRefused);
            ExpectLeftAsSqlite([&] {
                std::string diff = DiffersAsText("SELECT * FROM lg ORDER BY k, tag, id", nullptr,
                                                 ordered ? Compare::kOrdered : Compare::kMultiset);
                for (int v = 0; v <= 3; ++v)
                    diff += DiffersAsText("SELECT id FROM c WHERE pid = " + std::to_string(v), nullptr, Compare::kMultiset);
                return diff;
            });
        }
}

}  // namespace
}  // namespace orx::zsql::test

namespace orx::zsql::test {
namespace {

// Seeded scripts of deletions, updates of keys and inserts over tables
// whose row triggers' bodies change tables further down, beside SQLite:
// p's rows cascade to c; c's row trigger deletes (or, in some seeds,
// rewrites) q's row of its key, which qc follows ON DELETE CASCADE and ON
// UPDATE CASCADE; qc's row trigger deletes r's row of its pointer, which
// rc follows by CASCADE, rn by SET NULL and rr by RESTRICT. Each body logs
// how many rows still name the key it just took: none, wherever the
// trigger fired from (a DELETE, a cascade, a cascade under another body).
// In a quarter of the seeds c's body, for the last row of its key, adds a
// row to p under that key again: taken where p's row goes by the cascade
// (its key is free there once it has gone), refused where it stays.
// A statement refused anywhere down (rr's row, a key taken twice, a
// pointer naming no key) leaves every table as it was; both databases are
// closed and opened again between rounds. The log keeps no order: the rows
// of a DELETE of several go in another order here.
TEST_F(DataChangeDifferential, RandomDeletionsUnderTriggerBodiesThatCascadeAnswerAsSqlite) {
    int const kSeeds = DifferentialSeeds(30);
    unsigned const first = DifferentialFirstSeed();
    int constexpr kRounds = 3;
    int constexpr kStatements = 10;
    int taken = 0;
    int refused = 0;
    for (unsigned seed = first; seed < first + static_cast<unsigned>(kSeeds) && !HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SeededPicks picks(seed);
        for (char const* t : {"solo", "lg", "rr", "rn", "rc", "r", "qc", "q", "c", "p"})
            ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        bool const rewrites = picks.Chance(30);
        std::string const cBody =
            rewrites ? "UPDATE q SET k = k + 100 WHERE k = OLD.qk; INSERT INTO lg VALUES ('c', OLD.id, (SELECT COUNT(*) "
                       "FROM qc WHERE qk = OLD.qk))"
                     : "DELETE FROM q WHERE k = OLD.qk; INSERT INTO lg VALUES ('c', OLD.id, (SELECT COUNT(*) FROM qc "
                       "WHERE qk = OLD.qk))";
        std::string const retakes =
            seed % 4 == 1 ? "; INSERT INTO p SELECT OLD.pid, 7 FROM solo WHERE (SELECT COUNT(*) FROM c WHERE pid = OLD.pid) = 0"
                          : "";
        ExecBoth({"CREATE TABLE p (id INTEGER PRIMARY KEY, v INTEGER)",
                  "CREATE TABLE c (id INTEGER PRIMARY KEY, pid INTEGER REFERENCES p (id) ON DELETE CASCADE, qk INTEGER)",
                  "CREATE TABLE q (id INTEGER PRIMARY KEY, k INTEGER UNIQUE)",
                  "CREATE TABLE qc (id INTEGER PRIMARY KEY, qk INTEGER REFERENCES q (k) ON DELETE CASCADE ON UPDATE "
                  "CASCADE, rid INTEGER)",
                  "CREATE TABLE r (id INTEGER PRIMARY KEY)",
                  "CREATE TABLE rc (id INTEGER PRIMARY KEY, rid INTEGER REFERENCES r (id) ON DELETE CASCADE)",
                  "CREATE TABLE rn (id INTEGER PRIMARY KEY, rid INTEGER REFERENCES r (id) ON DELETE SET NULL)",
                  "CREATE TABLE rr (id INTEGER PRIMARY KEY, rid INTEGER REFERENCES r (id) ON DELETE RESTRICT)",
                  "CREATE TABLE lg (tag VARCHAR(4), id INTEGER, n INTEGER)",
                  "CREATE TABLE solo (x INTEGER)", "INSERT INTO solo VALUES (1)",
                  ("CREATE TRIGGER cr AFTER DELETE ON c FOR EACH ROW BEGIN " + cBody + retakes + "; END").c_str(),
                  "CREATE TRIGGER qcr AFTER DELETE ON qc FOR EACH ROW BEGIN DELETE FROM r WHERE id = OLD.rid; INSERT "
                  "INTO lg VALUES ('qc', OLD.id, (SELECT COUNT(*) FROM rc WHERE rid = OLD.rid) + (SELECT COUNT(*) FROM "
                  "rn WHERE rid = OLD.rid)); END"});
        if (HasFatalFailure()) return;
        int constexpr kKeys = 12;
        int fresh = 100;
        auto key = [&] { return std::to_string(1 + picks.Pick(kKeys)); };
        auto keyOrNull = [&] { return picks.Chance(10) ? std::string("NULL") : key(); };
        std::vector<std::string> fill;
        for (int i = 1; i <= kKeys; ++i) {
            std::string const n = std::to_string(i);
            fill.push_back("INSERT INTO p VALUES (" + n + ", " + std::to_string(picks.Pick(5)) + ")");
            fill.push_back("INSERT INTO q VALUES (" + n + ", " + n + ")");
            fill.push_back("INSERT INTO r VALUES (" + n + ")");
        }
        for (int i = 1; i <= 2 * kKeys; ++i) {
            std::string const n = std::to_string(i);
            fill.push_back("INSERT INTO c VALUES (" + n + ", " + key() + ", " + keyOrNull() + ")");
            fill.push_back("INSERT INTO qc VALUES (" + n + ", " + keyOrNull() + ", " + keyOrNull() + ")");
            fill.push_back("INSERT INTO rc VALUES (" + n + ", " + key() + ")");
            fill.push_back("INSERT INTO rn VALUES (" + n + ", " + key() + ")");
        }
        for (int i = 1; i <= 2; ++i) fill.push_back("INSERT INTO rr VALUES (" + std::to_string(i) + ", " + key() + ")");
        for (std::string const& text : fill) ExecBoth({text.c_str()});
        if (HasFatalFailure()) return;
        auto next = [&]() -> std::string {
            std::string const id = std::to_string(++fresh);
            switch (picks.Pick(10)) {
                case 0: return "DELETE FROM p WHERE id = " + key();
                case 1: return "DELETE FROM p WHERE v = " + std::to_string(picks.Pick(5));
                case 2: return "DELETE FROM c WHERE qk = " + key() + " OR id = " + std::to_string(1 + picks.Pick(30));
                case 3: return "DELETE FROM q WHERE k < " + key();
                case 4: return "DELETE FROM qc WHERE rid = " + key();
                case 5: return "UPDATE q SET k = " + std::to_string(1 + picks.Pick(kKeys + 4)) + " WHERE id = " + key();
                case 6: return "DELETE FROM rr WHERE rid = " + key();
                case 7:
                    return picks.Chance(50) ? "INSERT INTO p VALUES (" + key() + ", 0)"
                                            : "INSERT INTO c VALUES (" + id + ", " + key() + ", " + keyOrNull() + ")";
                case 8:
                    return picks.Chance(50) ? "INSERT INTO q VALUES (" + id + ", " + key() + ")"
                                            : "INSERT INTO qc VALUES (" + id + ", " + keyOrNull() + ", " + keyOrNull() + ")";
                default:
                    return picks.Chance(50) ? "INSERT INTO r VALUES (" + key() + ")"
                                            : "INSERT INTO rc VALUES (" + id + ", " + key() + ")";
            }
        };
        RunRandomChangeRounds(picks, kRounds, kStatements, next, nullptr, nullptr, taken, refused);
    }
    EXPECT_GT(taken, kSeeds * 5);
    EXPECT_GT(refused, kSeeds);
}

}  // namespace
}  // namespace orx::zsql::test

namespace orx::zsql::test {
namespace {

// A row trigger's body, run for a row a cascade deletes, writes a pointer
// naming the row whose deletion began that cascade (a row it adds to the
// cascading table or to another that refers to it, a pointer it updates):
// that row leaves once its cascades end, so the pointer (over one column
// or two) would name no row, and the DELETE is refused (0x23502; 0x81521
// over two columns, as where no row holds the key) with every table as it
// was, as SQLite refuses it (the row gone there before its cascades run).
// A body that writes other pointers, or touches the row otherwise, is
// taken.
TEST_F(DataChangeDifferential, ABodyNamingTheRowWhoseCascadeFiredItRefusesTheDeletion) {
    auto fill = [&](char const* body) {
        for (char const* t : {"e", "d", "c", "p"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth({"CREATE TABLE p (id INTEGER PRIMARY KEY, v INTEGER, CONSTRAINT pv UNIQUE (id, v))",
                  "CREATE TABLE c (id INTEGER PRIMARY KEY, pid INTEGER REFERENCES p (id) ON DELETE CASCADE)",
                  "CREATE TABLE d (id INTEGER PRIMARY KEY, pid INTEGER REFERENCES p (id))",
                  "CREATE TABLE e (id INTEGER PRIMARY KEY, pid INTEGER, pv INTEGER, "
                  "CONSTRAINT e_p FOREIGN KEY (pid, pv) REFERENCES p (id, v))",
                  "INSERT INTO p VALUES (1, 0), (2, 0), (3, 0)", "INSERT INTO c VALUES (1, 1), (2, 1), (3, 2), (4, 3)",
                  "INSERT INTO d VALUES (1, 2)",
                  (std::string("CREATE TRIGGER cr AFTER DELETE ON c FOR EACH ROW BEGIN ") + body + "; END").c_str()});
    };
    struct Case {
        char const* body;
        char const* change;
        std::uint32_t code;  // 0: taken
    } const cases[] = {
        {"INSERT INTO d VALUES (OLD.id + 10, OLD.pid)", "DELETE FROM p WHERE id = 1", 0x23502},
        {"INSERT INTO d VALUES (OLD.id + 10, OLD.pid)", "DELETE FROM p", 0x23502},
        {"INSERT INTO c VALUES (OLD.id + 10, OLD.pid)", "DELETE FROM p WHERE id = 1", 0x23502},
        {"INSERT INTO e VALUES (OLD.id + 10, OLD.pid, 0)", "DELETE FROM p WHERE id = 1", 0x81521},
        {"INSERT INTO e VALUES (OLD.id + 10, 2, 0)", "DELETE FROM p WHERE id = 1", 0},
        {"UPDATE d SET pid = OLD.pid WHERE id = 1", "DELETE FROM p WHERE id = 3", 0x23502},
        // The rows a direct DELETE of c names stay.
        {"INSERT INTO d VALUES (OLD.id + 10, OLD.pid)", "DELETE FROM c WHERE id = 1", 0},
        {"INSERT INTO d VALUES (OLD.id + 10, 2)", "DELETE FROM p WHERE id = 1", 0},
        {"UPDATE d SET pid = 3 WHERE id = 1", "DELETE FROM p WHERE id = 1", 0},
        {"UPDATE p SET v = v + 1 WHERE id = OLD.pid", "DELETE FROM p WHERE id = 1", 0},
    };
    for (bool const inside : {false, true})
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.body) + " / " + c.change + (inside ? ", in a transaction" : ""));
            fill(c.body);
            if (HasFatalFailure()) return;
            if (inside) ExecBoth({"BEGIN TRANSACTION"});
            ExpectChangesAsSqlite({{c.change, c.code != 0}});
            EXPECT_EQ(lastChangeCode, c.code) << std::hex << lastChangeCode;
            if (inside) ExecBoth({"COMMIT"});
            ExpectLeftAsSqlite([&] {
                std::string diff;
                for (int v = 0; v <= 3; ++v)
                    for (std::string const q : {"SELECT id FROM c WHERE pid = ", "SELECT id FROM d WHERE pid = ",
                                                "SELECT id FROM e WHERE pid = "})
                        diff += DiffersAsText(q + std::to_string(v), nullptr, Compare::kMultiset);
                return diff;
            });
        }
}

}  // namespace

// A row trigger's body, run for a row a cascade deletes, adds a row
// taking again the key of the row whose deletion began the cascade (its
// primary key, or another unique key), or moves another row onto that key,
// and may then name that row: SQLite takes the DELETE (the row is gone
// there before its cascades run), the new row stays and rows naming it
// stay; a body refused after it took the key leaves every table as it
// was. With a unique key over two columns beside them and without.
// Beside SQLite, in and out of a transaction, a reopen.
TEST_F(DataChangeDifferential, ACascadedRowsBodyTakesAgainTheKeyOfTheRowThatGoes) {
    bool compound = false;
    auto fill = [&](char const* body, char const* sqliteBody) {
        for (char const* t : {"d", "c", "p"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth({compound ? "CREATE TABLE p (id INTEGER PRIMARY KEY, u INTEGER UNIQUE, CONSTRAINT pu UNIQUE (u, id))"
                           : "CREATE TABLE p (id INTEGER PRIMARY KEY, u INTEGER UNIQUE)",
                  "CREATE TABLE c (id INTEGER PRIMARY KEY, pid INTEGER REFERENCES p (id) ON DELETE CASCADE, pu INTEGER)",
                  "CREATE TABLE d (id INTEGER PRIMARY KEY, pid INTEGER REFERENCES p (id))",
                  "INSERT INTO p VALUES (1, 11), (2, 12), (3, 13), (4, 14)",
                  "INSERT INTO c VALUES (1, 1, 11), (2, 2, 12), (3, 3, 13)"});
        std::string const trigger = "CREATE TRIGGER cr AFTER DELETE ON c FOR EACH ROW BEGIN ";
        ASSERT_EQ(ExecOurs(trigger + body + "; END"), 0u);
        ASSERT_EQ(ExecSqlite(trigger + (sqliteBody ? sqliteBody : body) + "; END"), SQLITE_OK);
    };
    struct Case {
        char const* body;
        char const* change;
        bool refused = false;
        char const* sqliteBody = nullptr;  // where the dialects differ
    } const cases[] = {
        // The key a row that goes holds is no clash for an upsert.
        {"INSERT INTO p VALUES (OLD.pid, 5) ON DUPLICATE KEY UPDATE u = 99", "DELETE FROM p WHERE id = 2", false,
         "INSERT INTO p VALUES (OLD.pid, 5) ON CONFLICT (id) DO UPDATE SET u = 99"},
        {"INSERT INTO p VALUES (OLD.pid, 0)", "DELETE FROM p WHERE id = 2"},
        {"INSERT INTO p VALUES (OLD.pid + 10, OLD.pu)", "DELETE FROM p WHERE id = 2"},
        {"INSERT INTO p VALUES (OLD.pid, 0); INSERT INTO d VALUES (OLD.id, OLD.pid)", "DELETE FROM p WHERE id = 2"},
        {"INSERT INTO p VALUES (OLD.pid, OLD.pu)", "DELETE FROM p WHERE id >= 2"},
        {"INSERT INTO p VALUES (OLD.pid, OLD.pu)", "DELETE FROM p WHERE id <= 3"},
        {"INSERT INTO p VALUES (OLD.pid, OLD.pu)", "DELETE FROM p"},
        {"INSERT INTO p VALUES (OLD.pid + 10, OLD.pu + 10)", "DELETE FROM p"},
        {"UPDATE p SET id = OLD.pid WHERE id = 4; INSERT INTO d VALUES (OLD.id, OLD.pid)", "DELETE FROM p WHERE id = 2"},
        {"UPDATE p SET u = OLD.pu WHERE id = 4", "DELETE FROM p WHERE id = 2"},
        {"UPDATE p SET u = u - 2 WHERE id = 4 OR id = 1", "DELETE FROM p WHERE id = 2"},
        {"UPDATE p SET id = id - 2, u = u - 2 WHERE id >= 4", "DELETE FROM p WHERE id = 2"},
        {"INSERT INTO p VALUES (OLD.pid, OLD.pu); INSERT INTO d VALUES (OLD.id, 90)", "DELETE FROM p WHERE id = 2", true},
        {"INSERT INTO p VALUES (OLD.pid, OLD.pu); INSERT INTO p VALUES (OLD.pid + 10, OLD.pu)",
         "DELETE FROM p WHERE id = 2", true},
    };
    for (bool const two : {false, true})
        for (bool const inside : {false, true})
            for (Case const& c : cases) {
                SCOPED_TRACE(std::string(c.body) + " / " + c.change + (inside ? ", in a transaction" : "") +
                             (two ? ", a key over two columns" : ""));
                compound = two;
                fill(c.body, c.sqliteBody);
                if (HasFatalFailure()) return;
                if (inside) ExecBoth({"BEGIN TRANSACTION"});
                ExpectChangesAsSqlite({{c.change, c.refused}});
                if (inside) ExecBoth({"COMMIT"});
                ExpectLeftAsSqlite([&] {
                    std::string diff;
                    for (int v = 0; v <= 14; ++v) {
                        for (std::string const q : {"SELECT id FROM p WHERE u = ", "SELECT u FROM p WHERE id = ",
                                                    "SELECT id FROM d WHERE pid = "})
                            diff += DiffersAsText(q + std::to_string(v), nullptr, Compare::kMultiset);
                        diff += DiffersAsText("SELECT id FROM p WHERE u = " + std::to_string(v + 10) +
                                                  " AND id = " + std::to_string(v),
                                              nullptr, Compare::kMultiset);
                    }
                    return diff;
                });
            }
}

// In a table that refers to itself, a row trigger's body run for a row a
// cascade takes adds its boss's row again under the keys of that boss,
// which goes too: a chain of them, each taking the keys of the row whose
// deletion began its cascade, beside SQLite, in and out of a
// transaction, a reopen.
TEST_F(DataChangeDifferential, ACascadedRowsBodyTakesAgainTheKeysOfItsBossThatGoes) {
    char const* const changes[] = {"DELETE FROM e WHERE id = 1", "DELETE FROM e WHERE id = 4",
                                   "DELETE FROM e WHERE id = 1 OR id = 4"};
    for (bool const inside : {false, true})
        for (char const* change : changes) {
            SCOPED_TRACE(std::string(change) + (inside ? ", in a transaction" : ""));
            ExecBoth({"DROP TABLE IF EXISTS e",
                      "CREATE TABLE e (id INTEGER PRIMARY KEY, boss INTEGER REFERENCES e (id) ON DELETE CASCADE, "
                      "u INTEGER UNIQUE)",
                      "INSERT INTO e VALUES (1, NULL, 11), (2, 1, 12), (3, 2, 13), (4, NULL, 14), (5, 4, 15)",
                      "CREATE TRIGGER er AFTER DELETE ON e FOR EACH ROW WHEN OLD.boss IS NOT NULL BEGIN "
                      "INSERT INTO e VALUES (OLD.boss, NULL, OLD.u - 1); END"});
            if (HasFatalFailure()) return;
            if (inside) ExecBoth({"BEGIN TRANSACTION"});
            ExpectChangesAsSqlite({{change, false}});
            if (inside) ExecBoth({"COMMIT"});
            ExpectLeftAsSqlite([&] {
                std::string diff;
                for (int v = 0; v <= 15; ++v)
                    for (std::string const q : {"SELECT id FROM e WHERE u = ", "SELECT u FROM e WHERE id = ",
                                                "SELECT id FROM e WHERE boss = "})
                        diff += DiffersAsText(q + std::to_string(v), nullptr, Compare::kMultiset);
                return diff;
            });
        }
}

// A DELETE of several rows goes from the highest record down: a row
// trigger's body adding a row under the key of a row the same DELETE
// reaches later meets that row, still there, and the DELETE is refused
// whole (0x23508; 0x23503 for a unique key), though a body of a row its
// cascade took before took the key of the row that went meanwhile (its
// entry made way). Every table and index is left as it was, in a
// transaction and out, after a reopen too. (SQLite, which deletes in
// rowid order and gives a NULL INTEGER PRIMARY KEY a rowid, takes these.)
TEST_F(DataChangeDifferential, ABodyTakingTheKeyOfARowTheDeletionReachesLaterRefusesItWhole) {
    struct Case {
        char const* body;
        char const* change;
        std::uint32_t code;
    } const cases[] = {
        {"INSERT INTO e VALUES (OLD.boss, NULL, OLD.u - 1)", "DELETE FROM e WHERE id <= 2", 0x23508},
        {"INSERT INTO e VALUES (OLD.boss, NULL, OLD.u - 1)", "DELETE FROM e", 0x23508},
        {"INSERT INTO e VALUES (OLD.id + 10, NULL, OLD.u - 10)", "DELETE FROM e WHERE id <= 2", 0x23503},
    };
    for (bool const inside : {false, true})
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.body) + " / " + c.change + (inside ? ", in a transaction" : ""));
            ExecBoth({"DROP TABLE IF EXISTS e",
                      "CREATE TABLE e (id INTEGER PRIMARY KEY, boss INTEGER REFERENCES e ON DELETE CASCADE, u INTEGER UNIQUE)",
                      "INSERT INTO e VALUES (1, NULL, 10), (2, 1, 20), (3, 2, 30)",
                      (std::string("CREATE TRIGGER ed AFTER DELETE ON e FOR EACH ROW BEGIN ") + c.body + "; END").c_str()});
            if (HasFatalFailure()) return;
            if (inside) ExecBoth({"BEGIN TRANSACTION"});
            EXPECT_EQ(ExecOurs(c.change), c.code);
            if (inside) ExecBoth({"COMMIT"});
            EXPECT_EQ(DiffEveryTable(), "");
            ExpectLeftAsSqlite([&] {
                return DiffLookupsUpTo(30, {"SELECT u FROM e WHERE id = ", "SELECT id FROM e WHERE boss = ",
                                            "SELECT id FROM e WHERE u = "});
            });
        }
}

// Scripts whose tables are reached first, after a reopen, through another
// table: a foreign key's rule or check, a trigger's body, a view, a
// transaction rolled back, DROP, ALTER and RENAME. Each change is taken or
// refused as SQLite takes it and every table is alike after it. A text
// "~" reopens both; "?" starts a query compared as a multiset; "!" a
// statement both take (ours|SQLite's where the dialects differ).
TEST_F(DataChangeDifferential, TablesReachedFirstThroughOthersAnswerAsSqlite) {
    std::vector<char const*> const setup = {
        "CREATE TABLE pa (id INTEGER PRIMARY KEY, k INTEGER UNIQUE, v INTEGER)",
        "CREATE TABLE ch (id INTEGER PRIMARY KEY, p INTEGER REFERENCES pa (id) ON DELETE CASCADE, "
        "q INTEGER REFERENCES pa (k) ON UPDATE CASCADE ON DELETE SET NULL)",
        "CREATE TABLE lg (tag VARCHAR(4), n INTEGER)",
        "CREATE TABLE ot (id INTEGER PRIMARY KEY, w INTEGER)",
        "CREATE TRIGGER pad AFTER DELETE ON pa FOR EACH ROW BEGIN INSERT INTO lg VALUES ('d', OLD.id); END",
        "CREATE TRIGGER chu AFTER UPDATE ON ch FOR EACH ROW BEGIN INSERT INTO lg VALUES ('u', NEW.q); END",
        "CREATE VIEW vo AS SELECT id, w * 2 AS w2 FROM ot",
        "INSERT INTO pa VALUES (1, 11, 1), (2, 12, 2), (3, 13, 3), (4, 14, 4)",
        "INSERT INTO ch VALUES (1, 1, 12), (2, 2, 11), (3, 2, 13), (4, NULL, 14), (5, 4, NULL)",
        "INSERT INTO ot VALUES (1, 5), (2, 6)",
    };
    std::vector<std::vector<char const*>> const scripts = {
        {"~", "DELETE FROM pa WHERE id = 2", "~", "?SELECT * FROM ch", "?SELECT * FROM lg"},
        {"~", "INSERT INTO ch VALUES (9, 7, NULL)", "~", "INSERT INTO ch VALUES (9, NULL, 17)", "?SELECT * FROM ch"},
        {"~", "UPDATE pa SET k = k + 100 WHERE id <= 2", "~", "?SELECT * FROM lg", "?SELECT q FROM ch WHERE q = 112"},
        {"~", "?SELECT * FROM vo", "~", "INSERT INTO ot VALUES (3, 7)", "?SELECT * FROM vo WHERE w2 > 10"},
        {"~", "BEGIN TRANSACTION", "INSERT INTO ot VALUES (3, 7)", "DELETE FROM pa WHERE id = 1", "ROLLBACK",
         "?SELECT * FROM ot", "?SELECT * FROM ch", "?SELECT * FROM lg", "~", "?SELECT * FROM ch"},
        {"~", "BEGIN TRANSACTION", "UPDATE pa SET k = 20 WHERE id = 1", "ROLLBACK", "?SELECT * FROM ch WHERE q = 11",
         "~", "?SELECT * FROM ch WHERE q = 11"},
        {"~", "DROP TABLE ot", "~", "CREATE TABLE ot (id INTEGER PRIMARY KEY, z VARCHAR(3))",
         "INSERT INTO ot VALUES (1, 'a')", "~", "?SELECT * FROM ot"},
        {"~", "!ALTER TABLE ot ADD COLUMN c INTEGER DEFAULT 7", "?SELECT * FROM ot", "~", "?SELECT * FROM ot"},
        {"~", "!ALTER TABLE lg RENAME lh|ALTER TABLE lg RENAME TO lh", "DELETE FROM pa WHERE id = 3", "?SELECT * FROM lh", "~",
         "?SELECT * FROM lh"},
        {"~", "DELETE FROM pa WHERE id >= 3", "~", "?SELECT * FROM ch", "?SELECT * FROM lg"},
        {"~", "BEGIN TRANSACTION", "DELETE FROM pa WHERE id >= 3", "ROLLBACK", "~", "?SELECT * FROM ch"},
    };
    int number = 0;
    for (auto const& script : scripts) {
        SCOPED_TRACE("script " + std::to_string(++number));
        ExecBoth({"DROP VIEW IF EXISTS vo"});
        for (char const* t : {"ch", "pa", "lg", "lh", "ot"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth(setup);
        if (HasFatalFailure()) return;
        for (char const* text : script) {
            SCOPED_TRACE(text);
            if (text[0] == '~') {
                Reopen();
            } else if (text[0] == '?') {
                EXPECT_EQ(DiffersAsText(text + 1, nullptr, Compare::kMultiset), "");
            } else if (text[0] == '!') {
                std::string const both(text + 1);
                std::size_t const bar = both.find('|');
                EXPECT_EQ(ExecOurs(both.substr(0, bar)), 0u);
                EXPECT_EQ(ExecSqlite(bar == std::string::npos ? both : both.substr(bar + 1)), SQLITE_OK);
            } else if (std::string(text).starts_with("BEGIN") || std::string(text) == "ROLLBACK" ||
                       std::string(text) == "COMMIT") {
                ExecBoth({text});
            } else {
                EXPECT_EQ(DiffersAsChange(text), "");
            }
            EXPECT_EQ(DiffEveryTable(), "");
        }
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase()), "");
    }
}

}  // namespace orx::zsql::test


namespace orx::zsql::test {
namespace {

// An UPDATE of a unique key whose new values others still hold when it
// reaches them (a chain, keys trading places) tries those records again
// later, each try a scope of its own under the table's row triggers: the
// triggers' rows, the keys and a self-referring table's pointers come out
// the same in a transaction and outside one, as SQLite answers them with
// the key judged where the statement ends (its table there has the column
// without the unique key, which a statement ending with no repeat leaves
// the same).
TEST_F(DataChangeDifferential, AnUpdatesKeysTriedAgainUnderRowTriggersAnswerAlikeInAndOutOfATransaction) {
    auto fill = [&](char const* trigger) {
        for (char const* t : {"c", "lg"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ASSERT_EQ(ExecOurs("CREATE TABLE c (id INTEGER PRIMARY KEY, u INTEGER UNIQUE, x INTEGER REFERENCES c (id))"), 0u);
        ASSERT_EQ(ExecSqlite("CREATE TABLE c (id INTEGER PRIMARY KEY, u INTEGER, x INTEGER REFERENCES c (id))"), SQLITE_OK);
        ExecBoth({"CREATE TABLE lg (k INTEGER, a INTEGER, b INTEGER)",
                  "INSERT INTO c VALUES (1, 1, NULL), (2, 2, 1), (3, 3, 2)", trigger});
    };
    char const* const after =
        "CREATE TRIGGER cl AFTER UPDATE ON c FOR EACH ROW BEGIN INSERT INTO lg VALUES (NEW.id, OLD.u, NEW.u); END";
    char const* const before =
        "CREATE TRIGGER cb BEFORE UPDATE ON c FOR EACH ROW BEGIN INSERT INTO lg VALUES (-NEW.id, OLD.u, NEW.u); END";
    char const* const afterOf =
        "CREATE TRIGGER cl AFTER UPDATE OF x ON c FOR EACH ROW BEGIN INSERT INTO lg VALUES (NEW.id, OLD.x, NEW.x); END";
    std::vector<SetupCase> const cases = {
        {after, "UPDATE c SET u = u + 1", false},
        {after, "UPDATE c SET u = 4 - u", false},
        {after, "UPDATE c SET u = u + 1, x = 4 - id", false},
        {after, "UPDATE c SET u = 4 - u, x = id + 1", true},
        {before, "UPDATE c SET u = u + 1", false},
        {before, "UPDATE c SET u = 4 - u, x = 4 - id", false},
        {before, "UPDATE c SET u = 4 - u, x = 9", true},
        {afterOf, "UPDATE c SET u = u + 1, x = 3", false},
        {afterOf, "UPDATE c SET u = 4 - u", false},
        {afterOf, "UPDATE c SET u = 4 - u, x = id + 1", true},
        // Each row names the key a later row of the statement takes.
        {before, "UPDATE c SET id = id + 10, x = CASE WHEN id < 3 THEN id + 11 END", false},
        {before, "UPDATE c SET id = id + 10, x = CASE WHEN id < 3 THEN id + 12 END", true},
        {before, "UPDATE c SET id = id + 10, u = 4 - u, x = CASE WHEN id < 3 THEN id + 11 END", false},
        {after, "UPDATE c SET id = id + 10, x = CASE WHEN id < 3 THEN id + 11 END", false},
        {after, "UPDATE c SET id = id + 10, u = 4 - u, x = CASE WHEN id < 3 THEN id + 11 END", false},
        {after, "UPDATE c SET id = id + 10, u = 4 - u, x = CASE WHEN id < 3 THEN id + 12 END", true},
        {afterOf, "UPDATE c SET id = id + 10, u = u + 1, x = CASE WHEN id < 3 THEN id + 11 END", false},
        {afterOf, "UPDATE c SET id = id + 10, x = CASE WHEN id > 1 THEN id + 9 END", false},
    };
    auto lookups = [&] {
        std::string diff;
        for (int v = 0; v <= 14; ++v)
            for (std::string const q : {"SELECT id FROM c WHERE x = ", "SELECT id FROM c WHERE u = "})
                diff += DiffersAsText(q + std::to_string(v), nullptr, Compare::kMultiset);
        return diff + DiffersAsText("SELECT * FROM lg", nullptr, Compare::kMultiset);
    };
    RunCasesOverSetups(cases, fill, lookups);
}

// MERGE's insert and update beside a self-referring table and a rule's
// cascade, nested row triggers adding keys, each as the INSERT or UPDATE
// SQLite runs for it: a row naming a key a later row of the MERGE adds is
// judged where the MERGE ends; one whose key never comes refuses it whole,
// in a transaction too, every row left as it was after a reopen.
TEST_F(DataChangeDifferential, AMergesRowsNamingKeysLaterRowsOrNestedTriggersAddAreJudgedWhereItEnds) {
    auto fill = [&](char const* trigger) {
        for (char const* t : {"c", "t", "p", "src"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth({"CREATE TABLE t (id INTEGER PRIMARY KEY, up INTEGER REFERENCES t (id) ON UPDATE CASCADE)",
                  "CREATE TABLE p (id INTEGER PRIMARY KEY, v INTEGER)",
                  "CREATE TABLE c (id INTEGER PRIMARY KEY, x INTEGER REFERENCES p (id))",
                  "CREATE TABLE src (id INTEGER, up INTEGER)", "INSERT INTO t VALUES (1, NULL), (2, 1)",
                  "INSERT INTO p VALUES (100, 0)", "INSERT INTO c VALUES (1, 100), (2, NULL)",
                  "INSERT INTO src VALUES (1, 4), (3, 4), (4, NULL), (5, 3)"});
        // Triggers apart by '|'.
        for (std::string rest = trigger; !rest.empty();) {
            std::size_t const bar = rest.find('|');
            ExecBoth({rest.substr(0, bar).c_str()});
            rest = bar == std::string::npos ? "" : rest.substr(bar + 1);
        }
    };
    // A row of t updated adds, nested, a row of c whose own AFTER trigger adds its key.
    char const* const nested =
        "CREATE TRIGGER tu AFTER UPDATE ON t FOR EACH ROW BEGIN INSERT INTO c VALUES (NEW.id + 10, NEW.id + 20); END";
    char const* const nestedAdds =
        "CREATE TRIGGER ci AFTER INSERT ON c FOR EACH ROW WHEN NEW.x <> 23 BEGIN INSERT INTO p VALUES (NEW.x, 1); END";
    std::string const both = std::string(nested) + "|" + nestedAdds;
    std::vector<SetupCase> const cases = {
        {"", "MERGE INTO t USING src ON t.id = src.id WHEN NOT MATCHED THEN INSERT (id, up) VALUES (src.id, src.up + 5)",
         true, 0x23502, "INSERT INTO t SELECT id, up + 5 FROM src WHERE id NOT IN (SELECT id FROM t)"},
        {"", "MERGE INTO t USING src ON t.id = src.id WHEN MATCHED THEN UPDATE SET id = t.id + 10", false, 0x23502,
         "UPDATE t SET id = id + 10 WHERE id IN (SELECT id FROM src)"},
        {nested, "MERGE INTO t USING src ON t.id = src.id WHEN MATCHED THEN UPDATE SET up = 2", true, 0x23502,
         "UPDATE t SET up = 2 WHERE id IN (SELECT id FROM src)"},
        {both.c_str(), "MERGE INTO t USING src ON t.id = src.id WHEN MATCHED THEN UPDATE SET up = 2", false, 0x23502,
         "UPDATE t SET up = 2 WHERE id IN (SELECT id FROM src)"},
        {both.c_str(), "MERGE INTO t USING src ON t.id = src.id WHEN MATCHED THEN UPDATE SET id = t.id + 2", true,
         0x23502, "UPDATE t SET id = id + 2 WHERE id IN (SELECT id FROM src)"},
        {nestedAdds, "INSERT INTO c VALUES (7, 21), (8, 22)", false},
        {nestedAdds, "INSERT INTO c VALUES (7, 21), (8, 23)", true},
        {nestedAdds, "MERGE INTO c USING src ON c.id = src.id WHEN NOT MATCHED THEN INSERT (id, x) VALUES (src.id, src.id + 20)",
         true, 0x23502, "INSERT INTO c SELECT id, id + 20 FROM src WHERE id NOT IN (SELECT id FROM c)"},
        {nestedAdds, "MERGE INTO c USING src ON c.id = src.id WHEN NOT MATCHED THEN INSERT (id, x) VALUES (src.id, src.id + 30)",
         false, 0x23502, "INSERT INTO c SELECT id, id + 30 FROM src WHERE id NOT IN (SELECT id FROM c)"},
        {nestedAdds, "MERGE INTO c USING src ON c.id = src.id WHEN MATCHED THEN UPDATE SET x = src.id + 20", true,
         0x23502, "UPDATE c SET x = id + 20 WHERE id IN (SELECT id FROM src)"},
    };
    auto lookups = [&] {
        std::string diff;
        for (int v = 0; v <= 35; ++v)
            for (std::string const q : {"SELECT id FROM c WHERE x = ", "SELECT v FROM p WHERE id = ", "SELECT id FROM t WHERE up = "})
                diff += DiffersAsText(q + std::to_string(v), nullptr, Compare::kMultiset);
        return diff;
    };
    RunCasesOverSetups(cases, fill, lookups);
}

// A MERGE's inserted row naming the key a later inserted row of the same
// MERGE adds, in a table that refers to itself: judged where the MERGE
// ends, as the INSERT ... SELECT SQLite runs for it is (and as ours is);
// it was refused 0x23502 at once. One whose key never comes refuses the
// MERGE, every row left as it was, in a transaction too, after a reopen.
TEST_F(DataChangeDifferential, AMergesInsertedRowNamingAKeyALaterInsertedRowAddsIsJudgedWhereItEnds) {
    auto fill = [&](char const*) {
        for (char const* t : {"t", "src"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth({"CREATE TABLE t (id INTEGER PRIMARY KEY, up INTEGER REFERENCES t (id))",
                  "CREATE TABLE src (id INTEGER, up INTEGER)", "INSERT INTO t VALUES (1, NULL), (2, 1)",
                  "INSERT INTO src VALUES (1, 4), (3, 4), (4, NULL), (5, 3)"});
    };
    std::vector<SetupCase> const cases = {
        {"", "MERGE INTO t USING src ON t.id = src.id WHEN NOT MATCHED THEN INSERT (id, up) VALUES (src.id, src.up)",
         false, 0x23502, "INSERT INTO t SELECT id, up FROM src WHERE id NOT IN (SELECT id FROM t)"},
        {"", "MERGE INTO t USING src ON t.id = src.id WHEN NOT MATCHED THEN INSERT (id, up) VALUES (src.id, src.up + 1)",
         false, 0x23502, "INSERT INTO t SELECT id, up + 1 FROM src WHERE id NOT IN (SELECT id FROM t)"},
        {"", "MERGE INTO t USING src ON t.id = src.id WHEN NOT MATCHED THEN INSERT (id, up) VALUES (src.id, src.up + 2)",
         true, 0x23502, "INSERT INTO t SELECT id, up + 2 FROM src WHERE id NOT IN (SELECT id FROM t)"},
        {"", "INSERT INTO t SELECT id, up FROM src WHERE id NOT IN (SELECT id FROM t)", false},
    };
    auto lookups = [&] {
        std::string diff;
        for (int v = 0; v <= 5; ++v) diff += DiffersAsText("SELECT id FROM t WHERE up = " + std::to_string(v), nullptr, Compare::kMultiset);
        return diff;
    };
    RunCasesOverSetups(cases, fill, lookups);
}

// A MERGE's update may name a key its own insert adds, and an inserted row
// one a row trigger of the insert adds to another table: the foreign keys
// are judged where the whole statement ends, as SQLite judges its upsert
// of the same rows (the update of one row and the insert of another one
// statement). A key never added refuses the whole MERGE, leaving nothing.
TEST_F(DataChangeDifferential, AMergesUpdateNamingAKeyItsInsertAddsIsJudgedWhereItEnds) {
    // The setup: the source's rows, then the statements after '|'.
    auto fill = [&](char const* setup) {
        for (char const* t : {"src", "t", "p"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth({"CREATE TABLE p (id INTEGER PRIMARY KEY)",
                  "CREATE TABLE t (id INTEGER PRIMARY KEY, up INTEGER REFERENCES t (id), q INTEGER REFERENCES p (id))",
                  "CREATE TABLE src (id INTEGER, up INTEGER, q INTEGER)", "INSERT INTO p VALUES (1)",
                  "INSERT INTO t VALUES (1, NULL, NULL), (2, 1, 1), (3, 2, NULL)"});
        std::string const text = setup;
        for (std::size_t from = 0; from < text.size();) {
            std::size_t const end = std::min(text.find('|', from), text.size());
            ExecBoth({text.substr(from, end - from).c_str()});
            from = end + 1;
        }
    };
    char const* const merge =
        "MERGE INTO t USING src ON t.id = src.id WHEN MATCHED THEN UPDATE SET up = src.up, q = src.q "
        "WHEN NOT MATCHED THEN INSERT (id, up, q) VALUES (src.id, src.up, src.q)";
    char const* const upsert =
        "INSERT INTO t (id, up, q) SELECT id, up, q FROM src WHERE true "
        "ON CONFLICT (id) DO UPDATE SET up = excluded.up, q = excluded.q";
    char const* const onInsert =
        "|CREATE TRIGGER ti AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO p VALUES (NEW.id * 10); END";
    std::string const keyed[] = {
        // The update names the key the insert adds.
        "INSERT INTO src VALUES (2, 5, NULL), (5, 1, NULL)",
        // ... which names itself, or the updated row.
        "INSERT INTO src VALUES (3, 5, NULL), (5, 5, NULL)",
        "INSERT INTO src VALUES (1, 5, NULL), (5, 1, NULL)",
        // A chain of inserted rows behind two updates.
        "INSERT INTO src VALUES (2, 6, NULL), (3, 5, NULL), (5, 6, NULL), (6, 2, NULL)",
        // The update names another table's key an inserted row's trigger adds.
        std::string("INSERT INTO src VALUES (2, 1, 50), (5, 1, 1)") + onInsert,
        std::string("INSERT INTO src VALUES (2, 5, 60), (6, NULL, 50), (5, 6, NULL)") + onInsert,
    };
    std::string const never[] = {
        // A key no row adds.
        "INSERT INTO src VALUES (2, 7, NULL), (5, 1, NULL)",
        "INSERT INTO src VALUES (2, 5, NULL), (5, 7, NULL)",
        "INSERT INTO src VALUES (2, 5, NULL), (3, 6, NULL), (5, 1, NULL)",
        std::string("INSERT INTO src VALUES (2, 1, 60), (5, 1, 1)") + onInsert,
        std::string("INSERT INTO src VALUES (2, 1, 50), (5, 1, 70)") + onInsert,
    };
    std::vector<SetupCase> cases;
    for (std::string const& s : keyed) cases.push_back({s.c_str(), merge, false, 0, upsert});
    for (std::string const& s : never) cases.push_back({s.c_str(), merge, true, 0x23502, upsert});
    auto lookups = [&] {
        return DiffLookupsUpTo(
            70, {"SELECT id FROM t WHERE up = ", "SELECT id FROM t WHERE q = ", "SELECT id FROM p WHERE id = "});
    };
    RunCasesOverSetups(cases, fill, lookups);

    // The same over a key of two columns.
    auto fillPairs = [&](char const* rows) {
        for (char const* t : {"src", "t"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth({"CREATE TABLE t (id INTEGER PRIMARY KEY, a INTEGER, b INTEGER, pa INTEGER, pb INTEGER, "
                  "UNIQUE (a, b), FOREIGN KEY (pa, pb) REFERENCES t (a, b))",
                  "CREATE TABLE src (id INTEGER, a INTEGER, b INTEGER, pa INTEGER, pb INTEGER)",
                  "INSERT INTO t VALUES (1, 1, 1, NULL, NULL), (2, 2, 2, 1, 1)", rows});
    };
    char const* const mergePairs =
        "MERGE INTO t USING src ON t.id = src.id WHEN MATCHED THEN UPDATE SET pa = src.pa, pb = src.pb "
        "WHEN NOT MATCHED THEN INSERT (id, a, b, pa, pb) VALUES (src.id, src.a, src.b, src.pa, src.pb)";
    char const* const upsertPairs =
        "INSERT INTO t (id, a, b, pa, pb) SELECT id, a, b, pa, pb FROM src WHERE true "
        "ON CONFLICT (id) DO UPDATE SET pa = excluded.pa, pb = excluded.pb";
    std::vector<SetupCase> const pairs = {
        {"INSERT INTO src VALUES (2, 0, 0, 5, 5), (5, 5, 5, 1, 1)", mergePairs, false, 0, upsertPairs},
        {"INSERT INTO src VALUES (1, 0, 0, 6, 6), (5, 5, 5, 6, 6), (6, 6, 6, 2, 2)", mergePairs, false, 0, upsertPairs},
        {"INSERT INTO src VALUES (2, 0, 0, 5, 6), (5, 5, 5, 1, 1)", mergePairs, true, 0x81521, upsertPairs},
        {"INSERT INTO src VALUES (2, 0, 0, 5, 5), (5, 5, 5, 6, 6)", mergePairs, true, 0x81521, upsertPairs},
    };
    RunCasesOverSetups(pairs, fillPairs, [&] {
        return DiffLookupsUpTo(6, {"SELECT id FROM t WHERE pa = ", "SELECT id FROM t WHERE pb = "});
    });
}

// A MERGE that deletes a key rows refer to, or updates it, while its insert
// adds that key again: standard SQL judges NO ACTION where the statement
// ends, so the rows find their key and the MERGE is taken; it was refused
// 0x23502 at the matched row; over a key of one column, of two, and in a
// table that refers to itself. A key not added again refuses it whole,
// every table left as it was, in a transaction too, after a reopen. SQLite
// has no MERGE: beside it, its DELETE or UPDATE of the matched rows, then
// the INSERT of the source rows no target row met (kept before either
// runs), under deferred foreign keys and a last statement that fails where
// a row names no key, as NO ACTION judged at the MERGE's end refuses it.
// RESTRICT and NO ACTION are one stored rule here, so a written RESTRICT
// is judged where the MERGE ends too, beside SQLite's NO ACTION (SQLite's
// RESTRICT refuses at the row). CASCADE and SET NULL run at the row.
TEST_F(DataChangeDifferential, AMergeDeletingOrUpdatingAKeyItsInsertAddsAgainIsJudgedWhereItEnds) {
    auto fill = [&](char const* rule) {
        for (char const* t : {"c", "d", "p", "q", "s", "t"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        std::string const ours = rule;
        std::string theirs = ours;
        for (std::size_t at; (at = theirs.find("RESTRICT")) != std::string::npos;) theirs.replace(at, 8, "NO ACTION");
        std::string const tables[] = {
            "CREATE TABLE c (id INTEGER PRIMARY KEY, r INTEGER REFERENCES p (v) ",
            "CREATE TABLE d (id INTEGER PRIMARY KEY, x INTEGER, y INTEGER, CONSTRAINT d_xy FOREIGN KEY (x, y) "
            "REFERENCES q (a, b) ",
            "CREATE TABLE t (id INTEGER PRIMARY KEY, up INTEGER REFERENCES t (id) ",
        };
        ExecBoth({"CREATE TABLE p (id INTEGER PRIMARY KEY, v INTEGER UNIQUE)",
                  "CREATE TABLE q (id INTEGER PRIMARY KEY, a INTEGER, b INTEGER, CONSTRAINT q_ab UNIQUE (a, b))"});
        for (std::string const& t : tables) {
            ASSERT_EQ(ExecOurs(t + ours + ")"), 0u) << t << ours << ": " << MessageOf(t + ours + ")");
            ASSERT_EQ(ExecSqlite(t + theirs + ")"), SQLITE_OK) << t << theirs;
        }
        ExecBoth({"CREATE TABLE s (id INTEGER, k INTEGER)", "INSERT INTO p VALUES (1, 1), (2, 2)",
                  "INSERT INTO q VALUES (1, 1, 1), (2, 2, 2)", "INSERT INTO c VALUES (1, 1), (2, 2), (3, NULL)",
                  "INSERT INTO d VALUES (1, 1, 1), (2, 2, 2), (3, NULL, 1)", "INSERT INTO t VALUES (1, NULL), (2, 1)",
                  "INSERT INTO s VALUES (3, 1), (4, 5)"});
        // SQLite's side: the source rows no target row meets, kept before
        // the change, and a table whose NOT NULL refuses the change.
        for (char const* text : {"DROP TABLE IF EXISTS temp.lonely", "CREATE TEMP TABLE IF NOT EXISTS guard (x INTEGER NOT NULL)",
                                 "CREATE TEMP TABLE lonely AS SELECT id, k FROM s WHERE k NOT IN (SELECT v FROM p)"})
            ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text;
    };
    // SQLite's statements for a MERGE: `change` between the deferral and the
    // judgement where the last statement ends.
    auto asMerge = [](std::string const& change) {
        return "INSERT INTO guard SELECT 1 WHERE 0; PRAGMA defer_foreign_keys = ON; " + change +
               "; INSERT INTO guard SELECT NULL WHERE EXISTS (SELECT 1 FROM c WHERE r IS NOT NULL AND NOT EXISTS "
               "(SELECT 1 FROM p WHERE p.v = c.r)) OR EXISTS (SELECT 1 FROM d WHERE x IS NOT NULL AND y IS NOT NULL "
               "AND NOT EXISTS (SELECT 1 FROM q WHERE q.a = d.x AND q.b = d.y)) OR EXISTS (SELECT 1 FROM t WHERE up "
               "IS NOT NULL AND up NOT IN (SELECT id FROM t))";
    };
    char const* const mergeP = "MERGE INTO p USING s ON p.v = s.k WHEN MATCHED THEN ";
    char const* const mergeQ = "MERGE INTO q USING s ON q.a = s.k WHEN MATCHED THEN ";
    // A table that refers to itself: t(2) names t(1).
    char const* const mergeT = "MERGE INTO t USING s ON t.id = s.k WHEN MATCHED THEN ";
    char const* const addsT = " WHEN NOT MATCHED THEN INSERT (id, up) VALUES (s.k - 4, NULL)";
    char const* const newT = " WHEN NOT MATCHED THEN INSERT (id, up) VALUES (s.k, NULL)";
    char const* const deleteT = "DELETE FROM t WHERE id IN (SELECT k FROM s)";
    char const* const updateT = "UPDATE t SET id = 7 WHERE id IN (SELECT k FROM s)";
    char const* const insertT[] = {"INSERT INTO t SELECT k - 4, NULL FROM lonely", "INSERT INTO t SELECT k, NULL FROM lonely"};
    // The insert adds the matched key (1) again, or a key no row names (5).
    char const* const addsP = " WHEN NOT MATCHED THEN INSERT (id, v) VALUES (s.id, s.k - 4)";
    char const* const newP = " WHEN NOT MATCHED THEN INSERT (id, v) VALUES (s.id, s.k)";
    char const* const addsQ = " WHEN NOT MATCHED THEN INSERT (id, a, b) VALUES (s.id, s.k - 4, s.k - 4)";
    char const* const newQ = " WHEN NOT MATCHED THEN INSERT (id, a, b) VALUES (s.id, s.k, s.k)";
    char const* const deleteP = "DELETE FROM p WHERE v IN (SELECT k FROM s)";
    char const* const updateP = "UPDATE p SET v = 7 WHERE v IN (SELECT k FROM s)";
    char const* const deleteQ = "DELETE FROM q WHERE a IN (SELECT k FROM s)";
    char const* const updateQ = "UPDATE q SET b = 9 WHERE a IN (SELECT k FROM s)";
    char const* const insertP[] = {"INSERT INTO p SELECT id, k - 4 FROM lonely", "INSERT INTO p SELECT id, k FROM lonely"};
    char const* const insertQ[] = {"INSERT INTO q SELECT id, k - 4, k - 4 FROM lonely",
                                   "INSERT INTO q SELECT id, k, k FROM lonely"};
    struct Merge {
        std::string ours, sqlite;
    };
    std::vector<Merge> merges;
    for (int adds = 0; adds < 2; ++adds) {
        merges.push_back({mergeP + std::string("DELETE") + (adds ? newP : addsP),
                          asMerge(deleteP + std::string("; ") + insertP[adds])});
        merges.push_back({mergeP + std::string("UPDATE SET v = 7") + (adds ? newP : addsP),
                          asMerge(updateP + std::string("; ") + insertP[adds])});
        merges.push_back({mergeQ + std::string("DELETE") + (adds ? newQ : addsQ),
                          asMerge(deleteQ + std::string("; ") + insertQ[adds])});
        merges.push_back({mergeQ + std::string("UPDATE SET b = 9") + (adds ? newQ : addsQ),
                          asMerge(updateQ + std::string("; ") + insertQ[adds])});
        merges.push_back({mergeT + std::string("DELETE") + (adds ? newT : addsT),
                          asMerge(deleteT + std::string("; ") + insertT[adds])});
        merges.push_back({mergeT + std::string("UPDATE SET id = 7") + (adds ? newT : addsT),
                          asMerge(updateT + std::string("; ") + insertT[adds])});
    }
    // Under each rule: whether a MERGE whose insert does not add the key
    // again is refused (a deletion, an update).
    struct Rule {
        char const* text;
        bool refusesDeletion, refusesUpdate;
    };
    Rule const rules[] = {
        {"", true, true},
        {"ON DELETE NO ACTION ON UPDATE NO ACTION", true, true},
        {"ON DELETE RESTRICT ON UPDATE RESTRICT", true, true},
        {"ON DELETE CASCADE", false, true},
        {"ON DELETE SET NULL ON UPDATE CASCADE", false, false},
    };
    std::vector<std::string> texts;
    texts.reserve(merges.size() * std::size(rules) * 2);
    std::vector<SetupCase> cases;
    for (Rule const& rule : rules)
        for (std::size_t m = 0; m < merges.size(); ++m) {
            bool const deletes = merges[m].ours.find("DELETE") != std::string::npos;
            bool const readds = m < merges.size() / 2;
            bool const refused = !readds && (deletes ? rule.refusesDeletion : rule.refusesUpdate);
            texts.push_back(merges[m].ours);
            char const* ours = texts.back().c_str();
            texts.push_back(merges[m].sqlite);
            // A key of two columns refuses by its link, as it does at the row.
            std::uint32_t const code = merges[m].ours.rfind(mergeQ, 0) == 0 ? 0x81521 : 0x23502;
            cases.push_back({rule.text, ours, refused, code, texts.back().c_str()});
        }
    auto lookups = [&] {
        return DiffLookupsUpTo(9, {"SELECT id FROM c WHERE r = ", "SELECT id FROM d WHERE x = ", "SELECT id FROM d WHERE y = ",
                                   "SELECT id FROM p WHERE v = ", "SELECT id FROM q WHERE a = ", "SELECT id FROM t WHERE up = "});
    };
    RunCasesOverSetups(cases, fill, lookups);
}

// A MERGE's deletion cascading into rows that another table names by NO
// ACTION: judged where the MERGE ends, as SQLite judges NO ACTION where its
// statement ends, so a key the insert's row trigger adds again keeps the
// naming row; it was refused 0x23502 while the cascade was planned. A key
// not added again, or another one, refuses the MERGE whole, every row left
// as it was. SQLite runs the DELETE and the INSERT under deferred keys and
// a last statement that fails where a row names no key.
TEST_F(DataChangeDifferential, AMergesCascadeMeetingNoActionIsJudgedWhereTheMergeEnds) {
    auto fill = [&](char const* trigger) {
        for (char const* t : {"g", "c", "p", "s"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth({"CREATE TABLE p (id INTEGER PRIMARY KEY)",
                  "CREATE TABLE c (id INTEGER PRIMARY KEY, r INTEGER REFERENCES p (id) ON DELETE CASCADE)",
                  "CREATE TABLE g (id INTEGER PRIMARY KEY, r INTEGER REFERENCES c (id))",
                  "CREATE TABLE s (id INTEGER, k INTEGER)", "INSERT INTO p VALUES (1), (2)",
                  "INSERT INTO c VALUES (1, 1), (2, 1), (3, 2)", "INSERT INTO g VALUES (1, 1), (2, 3), (3, NULL)",
                  "INSERT INTO s VALUES (1, 1), (5, 5)"});
        if (*trigger) ExecBoth({trigger});
        for (char const* text : {"DROP TABLE IF EXISTS temp.lonely", "CREATE TEMP TABLE IF NOT EXISTS guard (x INTEGER NOT NULL)",
                                 "CREATE TEMP TABLE lonely AS SELECT id, k FROM s WHERE k NOT IN (SELECT id FROM p)"})
            ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text;
    };
    char const* const merge =
        "MERGE INTO p USING s ON p.id = s.k WHEN MATCHED THEN DELETE WHEN NOT MATCHED THEN INSERT (id) VALUES (s.id + 1)";
    char const* const sqlite =
        "INSERT INTO guard SELECT 1 WHERE 0; PRAGMA defer_foreign_keys = ON; DELETE FROM p WHERE id IN (SELECT k FROM s); "
        "INSERT INTO p SELECT id + 1 FROM lonely; INSERT INTO guard SELECT NULL WHERE EXISTS (SELECT 1 FROM g WHERE r IS "
        "NOT NULL AND r NOT IN (SELECT id FROM c))";
    std::vector<SetupCase> const cases = {
        // The inserted row's trigger adds c's 1 again, under the new key.
        {"CREATE TRIGGER pi AFTER INSERT ON p FOR EACH ROW BEGIN INSERT INTO c VALUES (1, NEW.id); END", merge, false, 0,
         sqlite},
        // ... another key, or none.
        {"CREATE TRIGGER pi AFTER INSERT ON p FOR EACH ROW BEGIN INSERT INTO c VALUES (4, NEW.id); END", merge, true,
         0x23502, sqlite},
        {"", merge, true, 0x23502, sqlite},
        // A trigger of the deletion itself points g's row elsewhere.
        {"CREATE TRIGGER pd AFTER DELETE ON p FOR EACH ROW BEGIN UPDATE g SET r = 3 WHERE r = 1; END", merge, false, 0,
         sqlite},
    };
    auto lookups = [&] {
        return DiffLookupsUpTo(6, {"SELECT id FROM c WHERE r = ", "SELECT id FROM g WHERE r = "});
    };
    RunCasesOverSetups(cases, fill, lookups);
}

// A plain UPDATE or DELETE of a key that rows name under NO ACTION (or
// RESTRICT, one rule here) is judged where the statement ends, as standard
// SQL and SQLite's immediate foreign keys judge NO ACTION: a row trigger, a
// statement trigger or a cascade that points the rows elsewhere, or takes
// them, lets the statement in, by one row, by a range and over the whole
// table; a row still naming no key at the end refuses it whole, every table
// left as it was (0x23502, as at the row). SQLite has no statement
// triggers: its side runs the same body as a row trigger, which leaves the
// same rows here (the body only moves the rows that name no key).
TEST_F(DataChangeDifferential, AKeyAPlainChangeDeletesOrChangesIsJudgedWhereItEnds) {
    auto fill = [&](char const* setup) { FillKeysNamedUnderNoAction(setup); };
    char const* const none = "";
    char const* const follows = kRowsFollowTheKey;
    char const* const leads = kRowsLeadTheKey;
    char const* const moves =
        "CREATE TRIGGER pu AFTER UPDATE ON p FOR EACH STATEMENT BEGIN UPDATE c SET r = r + 10 WHERE r NOT IN (SELECT id "
        "FROM p); END";
    char const* const toThree = "CREATE TRIGGER pd AFTER DELETE ON p FOR EACH ROW BEGIN UPDATE c SET r = 3 WHERE r = OLD.id; END";
    char const* const allToThree =
        "CREATE TRIGGER pd AFTER DELETE ON p FOR EACH STATEMENT BEGIN UPDATE c SET r = 3 WHERE r NOT IN (SELECT id FROM "
        "p); END";
    char const* const alsoNamesTen = "INSERT INTO t VALUES (3, 3, 10)";
    char const* const follower = kGFollowsF;
    std::vector<SetupCase> const cases = {
        // Nothing points the rows elsewhere: refused as at the row.
        {none, "UPDATE p SET id = 7 WHERE id = 1", true},
        {none, "UPDATE p SET id = id + 10", true},
        {none, "DELETE FROM p WHERE id = 1", true},
        {none, "DELETE FROM p WHERE id >= 2", true},
        {none, "DELETE FROM p", true},
        {none, "UPDATE p SET id = 7 WHERE id = 3", false},
        {none, "DELETE FROM p WHERE id = 3", false},
        // A row trigger moves the rows with their key, after or before it.
        {follows, "UPDATE p SET id = 7 WHERE id = 1", false},
        {follows, "UPDATE p SET id = id + 10", false},
        {follows, "UPDATE p SET id = id + 10 WHERE id >= 2", false},
        {follows, "DELETE FROM p WHERE id = 1", true},
        {leads, "UPDATE p SET id = 7 WHERE id = 1", false},
        {leads, "UPDATE p SET id = id + 10 WHERE id <= 2", false},
        // A statement trigger moves every row naming no key, by 10.
        {moves, "UPDATE p SET id = id + 10", false},
        {moves, "UPDATE p SET id = id + 10 WHERE id <= 2", false},
        {moves, "UPDATE p SET id = 7 WHERE id = 1", true},
        // The rows of a deleted key move to 3, which may go too.
        {toThree, "DELETE FROM p WHERE id = 1", false},
        {toThree, "DELETE FROM p WHERE id <= 2", false},
        {toThree, "DELETE FROM p WHERE id >= 2", true},
        {toThree, "DELETE FROM p", true},
        {allToThree, "DELETE FROM p WHERE id <= 2", false},
        {allToThree, "DELETE FROM p WHERE id = 2", false},
        {allToThree, "DELETE FROM p", true},
        // The cascade of q's id takes the row that names q's u.
        {none, "DELETE FROM q WHERE id = 1", false},
        {none, "DELETE FROM q WHERE id <= 2", false},
        {none, "DELETE FROM q", false},
        // ... but for a row naming u alone.
        {alsoNamesTen, "DELETE FROM q WHERE id = 1", true},
        {alsoNamesTen, "DELETE FROM q WHERE id IN (1, 3)", false},
        {alsoNamesTen, "DELETE FROM q", false},
        // The cascade of q's new id moves f; g follows it by t's trigger.
        {none, "UPDATE q SET u = 70, id = 7 WHERE id = 1", true},
        {follower, "UPDATE q SET u = 70, id = 7 WHERE id = 1", false},
        {follower, "UPDATE q SET u = id * 10 + 100, id = id + 10", false},
        {follower, "UPDATE q SET u = 70 WHERE id = 1", true},
    };
    auto lookups = [&] { return KeysNamedUnderNoActionLookups(); };
    RunCasesOverSetups(cases, fill, lookups);
}

// An upsert's update of a clash that changes a key rows name under NO
// ACTION (or RESTRICT, one rule here) is judged where the INSERT ends, as
// a plain UPDATE is and as SQLite's immediate NO ACTION judges its ON
// CONFLICT DO UPDATE: a row trigger of the update that points the rows
// elsewhere, or a cascade whose follower does, lets it in; so does a later
// row of the same INSERT that adds the old key again, as a MERGE's insert
// may (SQLite counts the rows naming no key at the statement's end). A row
// still naming no key refuses the INSERT whole, every table as it was.
TEST_F(DataChangeDifferential, AKeyAnUpsertsUpdateChangesIsJudgedWhereTheInsertEnds) {
    auto fill = [&](char const* setup) { FillKeysNamedUnderNoAction(setup); };
    char const* const none = "";
    char const* const follows = kRowsFollowTheKey;
    char const* const leads = kRowsLeadTheKey;
    char const* const follower = kGFollowsF;
    std::vector<SetupCase> const cases = {
        // Nothing points the rows elsewhere: refused as at the row.
        {none, "INSERT INTO p VALUES (1) ON DUPLICATE KEY UPDATE id = 7", true, 0x23502,
         "INSERT INTO p VALUES (1) ON CONFLICT (id) DO UPDATE SET id = 7"},
        {none, "INSERT INTO p VALUES (3) ON DUPLICATE KEY UPDATE id = 7", false, 0,
         "INSERT INTO p VALUES (3) ON CONFLICT (id) DO UPDATE SET id = 7"},
        {none, "INSERT INTO p VALUES (1), (7) ON DUPLICATE KEY UPDATE id = 8", true, 0x23502,
         "INSERT INTO p VALUES (1), (7) ON CONFLICT (id) DO UPDATE SET id = 8"},
        // A later row adds the old key again.
        {none, "INSERT INTO p VALUES (1), (1) ON DUPLICATE KEY UPDATE id = 7", false, 0,
         "INSERT INTO p VALUES (1), (1) ON CONFLICT (id) DO UPDATE SET id = 7"},
        {none, "INSERT INTO p VALUES (2), (1), (2) ON DUPLICATE KEY UPDATE id = id + 10", true, 0x23502,
         "INSERT INTO p VALUES (2), (1), (2) ON CONFLICT (id) DO UPDATE SET id = id + 10"},
        // A row trigger of the update moves the rows with their key.
        {follows, "INSERT INTO p VALUES (1) ON DUPLICATE KEY UPDATE id = 7", false, 0,
         "INSERT INTO p VALUES (1) ON CONFLICT (id) DO UPDATE SET id = 7"},
        {follows, "INSERT INTO p VALUES (1), (2), (9) ON DUPLICATE KEY UPDATE id = id + 10", false, 0,
         "INSERT INTO p VALUES (1), (2), (9) ON CONFLICT (id) DO UPDATE SET id = id + 10"},
        {leads, "INSERT INTO p VALUES (2), (1) ON DUPLICATE KEY UPDATE id = id + 10", false, 0,
         "INSERT INTO p VALUES (2), (1) ON CONFLICT (id) DO UPDATE SET id = id + 10"},
        // The cascade of q's new id moves f; g follows it by t's trigger,
        // the clash found by either key.
        {none, "INSERT INTO q VALUES (1, 99) ON DUPLICATE KEY UPDATE u = 70, id = 7", true, 0x23502,
         "INSERT INTO q VALUES (1, 99) ON CONFLICT (id) DO UPDATE SET u = 70, id = 7"},
        {follower, "INSERT INTO q VALUES (1, 99) ON DUPLICATE KEY UPDATE u = 70, id = 7", false, 0,
         "INSERT INTO q VALUES (1, 99) ON CONFLICT (id) DO UPDATE SET u = 70, id = 7"},
        {follower, "INSERT INTO q VALUES (9, 10), (8, 20) ON DUPLICATE KEY UPDATE u = id * 10 + 100, id = id + 10", false,
         0, "INSERT INTO q VALUES (9, 10), (8, 20) ON CONFLICT (u) DO UPDATE SET u = id * 10 + 100, id = id + 10"},
        {follower, "INSERT INTO q VALUES (9, 10) ON DUPLICATE KEY UPDATE u = 70", true, 0x23502,
         "INSERT INTO q VALUES (9, 10) ON CONFLICT (u) DO UPDATE SET u = 70"},
    };
    auto lookups = [&] { return KeysNamedUnderNoActionLookups(); };
    RunCasesOverSetups(cases, fill, lookups);
}

// Seeded UPDATEs and DELETEs of keys that rows name under NO ACTION, by one
// row, by a range and over the whole table, beside row triggers that point
// the naming rows elsewhere (after the key's change or before it, to a fixed
// key or to none) and a cascade that takes rows naming a second key of
// the same record: each statement is judged where it ends, taken or refused
// as SQLite's immediate NO ACTION takes it, a refusal leaving every table
// as it was. A range moves its keys past every key there, so that no row
// meets another's key on the way (where SQLite refuses the row as it
// comes). Inside and outside a transaction, a reopen between rounds.
TEST_F(DataChangeDifferential, RandomKeyChangesUnderNoActionAnswerAsSqlite) {
    int const kSeeds = DifferentialSeeds(40);
    unsigned const first = DifferentialFirstSeed();
    int constexpr kRounds = 3;
    int constexpr kStatements = 10;
    int taken = 0;
    int refused = 0;
    for (unsigned seed = first; seed < first + static_cast<unsigned>(kSeeds) && !HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SeededPicks picks(seed);
        for (char const* t : {"t", "q", "c", "p"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        int constexpr kKeys = 10;
        auto key = [&] { return std::to_string(1 + picks.Pick(kKeys)); };
        auto keyOrNull = [&] { return picks.Chance(15) ? std::string("NULL") : key(); };
        ExecBoth({"CREATE TABLE p (id INTEGER PRIMARY KEY, v INTEGER)",
                  "CREATE TABLE c (id INTEGER PRIMARY KEY, r INTEGER REFERENCES p (id))",
                  "CREATE TABLE q (id INTEGER PRIMARY KEY, u INTEGER UNIQUE)",
                  "CREATE TABLE t (id INTEGER PRIMARY KEY, f INTEGER REFERENCES q (id) ON DELETE CASCADE, "
                  "g INTEGER REFERENCES q (u))"});
        if (HasFatalFailure()) return;
        std::string const onUpdate = picks.Chance(50) ? "AFTER" : "BEFORE";
        switch (picks.Pick(3)) {
            case 0: break;
            default:
                ExecBoth({("CREATE TRIGGER pu " + onUpdate +
                           " UPDATE ON p FOR EACH ROW BEGIN UPDATE c SET r = NEW.id WHERE r = OLD.id; END")
                              .c_str()});
        }
        switch (picks.Pick(3)) {
            case 0: break;
            case 1:
                ExecBoth({"CREATE TRIGGER pd AFTER DELETE ON p FOR EACH ROW BEGIN UPDATE c SET r = NULL WHERE r = "
                          "OLD.id; END"});
                break;
            default:
                ExecBoth({("CREATE TRIGGER pd AFTER DELETE ON p FOR EACH ROW BEGIN UPDATE c SET r = " + key() +
                           " WHERE r = OLD.id; END")
                              .c_str()});
        }
        if (HasFatalFailure()) return;
        std::vector<std::string> fill;
        for (int i = 1; i <= kKeys; ++i) {
            std::string const n = std::to_string(i);
            fill.push_back("INSERT INTO p VALUES (" + n + ", " + std::to_string(picks.Pick(4)) + ")");
            fill.push_back("INSERT INTO q VALUES (" + n + ", " + std::to_string(10 * i) + ")");
        }
        for (int i = 1; i <= kKeys; ++i) {
            std::string const n = std::to_string(i);
            fill.push_back("INSERT INTO c VALUES (" + n + ", " + keyOrNull() + ")");
            // Mostly f and g name the same record of q; at times g another's.
            std::string const f = key();
            std::string const g = picks.Chance(70) ? f : key();
            fill.push_back("INSERT INTO t VALUES (" + n + ", " + f + ", " + g + "0)");
        }
        for (std::string const& text : fill) ExecBoth({text.c_str()});
        if (HasFatalFailure()) return;
        // Every key there is below `high`: a range moved by it meets none.
        long long high = 1000;
        int fresh = 100;
        auto next = [&]() -> std::string {
            std::string const id = std::to_string(++fresh);
            switch (picks.Pick(11)) {
                case 0: {
                    std::string const to = std::to_string(high + picks.Pick(5));
                    high *= 3;
                    return "UPDATE p SET id = " + to + " WHERE id = " + key();
                }
                case 1: {
                    std::string const by = std::to_string(high);
                    high *= 3;
                    std::string const where = picks.Chance(30) ? ""
                                              : picks.Chance(50) ? " WHERE id <= " + key()
                                                                 : " WHERE v = " + std::to_string(picks.Pick(4));
                    return "UPDATE p SET id = id + " + by + where;
                }
                case 2: return "DELETE FROM p WHERE id = " + key();
                case 3: return "DELETE FROM p WHERE id >= " + key() + " AND id <= " + key();
                case 4: return picks.Chance(40) ? "DELETE FROM p" : "DELETE FROM p WHERE v = " + std::to_string(picks.Pick(4));
                case 5: return "DELETE FROM q WHERE id = " + key();
                case 6: return picks.Chance(30) ? "DELETE FROM q" : "DELETE FROM q WHERE id <= " + key();
                case 7: return "UPDATE q SET u = u + 1000 WHERE id = " + key();
                case 8:
                    return picks.Chance(50) ? "INSERT INTO p VALUES (" + key() + ", " + std::to_string(picks.Pick(4)) + ")"
                                            : "INSERT INTO c VALUES (" + id + ", " + keyOrNull() + ")";
                case 9:
                    return picks.Chance(50) ? "INSERT INTO q VALUES (" + key() + ", " + key() + "0)"
                                            : "INSERT INTO t VALUES (" + id + ", " + key() + ", " + key() + "0)";
                default: return "UPDATE c SET r = " + keyOrNull() + " WHERE id = " + key();
            }
        };
        // A foreign key's refusal, or a key taken twice.
        auto refusal = [&] {
            EXPECT_TRUE(lastChangeCode == 0x23502 || lastChangeCode == 0x23503 || lastChangeCode == 0x23508)
                << std::hex << lastChangeCode;
        };
        // The rows naming each key, looked up through the pointers' indexes.
        auto lookups = [&] {
            for (int v = 0; v <= kKeys && !HasFailure(); ++v)
                EXPECT_EQ(DiffersAsText("SELECT id FROM c WHERE r = " + std::to_string(v), nullptr, Compare::kMultiset) +
                              DiffersAsText("SELECT id FROM t WHERE g = " + std::to_string(10 * v), nullptr,
                                            Compare::kMultiset),
                          "");
        };
        RunRandomChangeRounds(picks, kRounds, kStatements, next, refusal, lookups, taken, refused);
    }
    EXPECT_GT(taken, kSeeds * 5);
    EXPECT_GT(refused, kSeeds);
}

// An INSERT of several rows into a table that refers to itself judges the
// pointers its rows left for its end before its AFTER statement trigger
// runs; a row that trigger's body adds is judged as the body's own, so one
// naming no key refuses the statement whole. SQLite has no statement
// triggers: its side runs the body's INSERT after the statement, the two
// taken or refused as one.
TEST_F(DataChangeDifferential, AnInsertsStatementTriggerRowNamingNoKeyRefusesIt) {
    struct Case {
        char const* body;   // the trigger's change, run once
        char const* rows;   // the INSERT's rows
        std::uint32_t code;  // 0: taken
    };
    Case const cases[] = {
        {"INSERT INTO t VALUES (100, 999)", "(2, 1), (3, 2)", 0x23502},
        {"INSERT INTO t VALUES (100, 999)", "(2, 3), (3, 2)", 0x23502},
        {"INSERT INTO t VALUES (100, 101), (101, 999)", "(2, 1), (3, 2)", 0x23502},
        {"INSERT INTO t VALUES (100, 3)", "(2, 1), (3, 2)", 0},
        {"INSERT INTO t VALUES (100, 101), (101, 100)", "(2, 3), (3, 2)", 0},
    };
    for (bool const inside : {false, true})
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.body) + " / " + c.rows + (inside ? ", in a transaction" : ""));
            ExecBoth({"DROP TABLE IF EXISTS t", "CREATE TABLE t (id INTEGER PRIMARY KEY, up INTEGER REFERENCES t (id))",
                      "INSERT INTO t VALUES (1, NULL)"});
            if (HasFatalFailure()) return;
            // The body's own INSERT fires the trigger again, which then finds its row.
            ASSERT_EQ(ExecOurs(std::string("CREATE TRIGGER ts AFTER INSERT ON t FOR EACH STATEMENT BEGIN "
                                           "IF (SELECT COUNT(*) FROM t WHERE id = 100) = 0 THEN ") +
                               c.body + "; END IF END"),
                      0u);
            if (inside) ExecBoth({"BEGIN TRANSACTION"});
            std::string const insert = std::string("INSERT INTO t VALUES ") + c.rows;
            // Ours counts the INSERT's own rows.
            EXPECT_EQ(DiffersAsChange(insert, (insert + "; " + c.body).c_str(), "SELECT 2"), "");
            EXPECT_EQ(lastChangeCode, c.code) << std::hex << lastChangeCode;
            EXPECT_EQ(DiffEveryTable(), "");
            if (inside) ExecBoth({"COMMIT"});
            ExpectLeftAsSqlite([&] { return DiffLookupsUpTo(101, {"SELECT id FROM t WHERE up = "}); });
        }
}

// A refused INSERT or upsert of a row into a table that refers to itself
// leaves no trace of the row's key: a later UPDATE of a pointer alone
// naming it names no key, as in SQLite (the record's own key is the one it
// holds, not what the buffer kept of the refused row).
TEST_F(DataChangeDifferential, ARefusedRowsKeyNamesNoKeyAfterIt) {
    struct Case {
        char const* refused;
        char const* next;
    };
    Case const cases[] = {
        {"INSERT INTO sr VALUES (3, 103, 104) ON DUPLICATE KEY UPDATE boss = VALUES(boss)",
         "UPDATE sr SET boss = 103 WHERE id = 9"},
        {"INSERT INTO sr VALUES (3, 103, 104)", "UPDATE sr SET boss = 103 WHERE id = 9"},
        {"INSERT INTO sr VALUES (3, 103, 104), (4, 104, 105)", "UPDATE sr SET boss = 104 WHERE id = 9"},
        {"INSERT INTO sr VALUES (3, 103, 104)", "INSERT INTO sr VALUES (5, 105, 103)"},
        {"INSERT INTO sr VALUES (9, 0, NULL)", "UPDATE sr SET boss = 103 WHERE id = 9"},
        {"INSERT INTO sr VALUES (3, 103, 104)", "UPDATE sr SET boss = 103 WHERE id > 5"},
        {"INSERT INTO sr VALUES (3, 103, 104)", "UPDATE sr SET boss = 103"},
    };
    char const* const sqlite[] = {
        "INSERT INTO sr VALUES (3, 103, 104) ON CONFLICT (id) DO UPDATE SET boss = excluded.boss", nullptr, nullptr,
        nullptr, nullptr, nullptr, nullptr};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Case const& c = cases[i];
        SCOPED_TRACE(std::string(c.refused) + " / " + c.next);
        ExecBoth({"DROP TABLE IF EXISTS sr",
                  "CREATE TABLE sr (id INTEGER PRIMARY KEY, k INTEGER NOT NULL UNIQUE, boss INTEGER, "
                  "FOREIGN KEY (boss) REFERENCES sr (k) ON DELETE SET NULL)",
                  "INSERT INTO sr VALUES (9, 109, NULL)"});
        if (HasFatalFailure()) return;
        EXPECT_EQ(DiffersAsChange(c.refused, sqlite[i]), "");
        EXPECT_TRUE(lastChangeRefused);
        EXPECT_EQ(DiffersAsChange(c.next), "");
        EXPECT_TRUE(lastChangeRefused);
        ExpectLeftAsSqlite([&] { return DiffLookupsUpTo(110, {"SELECT id FROM sr WHERE boss = ", "SELECT id FROM sr WHERE k = "}); });
    }
}

// Random sources merged into a table that refers to itself and to a
// second table, beside SQLite's upsert of the same rows (its UPDATE ...
// FROM, or its INSERT ... SELECT, for a MERGE of one action): updated and
// inserted rows naming keys the MERGE adds, keys a row trigger of the
// insert adds, keys no row adds; in and out of a transaction, a reopen
// before the check.
TEST_F(DataChangeDifferential, RandomMergesIntoATableThatRefersToItselfAnswerAsSqlite) {
    int const kSeeds = DifferentialSeeds(20);
    unsigned const first = DifferentialFirstSeed();
    int taken = 0, refused = 0;
    for (int round = 0; round < kSeeds && !HasFailure(); ++round) {
        unsigned const seed = first + static_cast<unsigned>(round);
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        for (char const* t : {"src", "t", "p"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        ExecBoth({"CREATE TABLE p (id INTEGER PRIMARY KEY)",
                  "CREATE TABLE t (id INTEGER PRIMARY KEY, up INTEGER REFERENCES t (id), q INTEGER REFERENCES p (id))",
                  "CREATE TABLE src (id INTEGER, up INTEGER, q INTEGER)", "INSERT INTO p VALUES (1), (2)",
                  "INSERT INTO t VALUES (1, NULL, 1), (2, 1, NULL), (3, 2, 2), (4, NULL, NULL)"});
        if (pick(2))
            ExecBoth({"CREATE TRIGGER ti AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO p VALUES (NEW.id * 10); END"});
        // Distinct source ids, some matching the target's rows; pointers to
        // those rows, to the rows the MERGE adds, to none (9), or NULL.
        std::vector<int> ids = {1, 2, 3, 4, 5, 6, 7, 8};
        std::shuffle(ids.begin(), ids.end(), rng);
        int const rows = 2 + pick(5);
        std::string values;
        for (int i = 0; i < rows; ++i) {
            int const up = pick(10);
            int const q = pick(4) == 0 ? 0 : pick(3) == 0 ? 99 : (1 + pick(8)) * (pick(2) ? 10 : 1);
            values += std::string(i ? ", (" : "(") + std::to_string(ids[i]) + ", " +
                      (up == 0 ? "NULL" : std::to_string(up)) + ", " + (q == 0 ? "NULL" : std::to_string(q)) + ")";
        }
        ExecBoth({("INSERT INTO src VALUES " + values).c_str()});
        int const actions = 1 + pick(3);  // 1 the update, 2 the insert, 3 both
        std::string ours = "MERGE INTO t USING src ON t.id = src.id";
        if (actions & 1) ours += " WHEN MATCHED THEN UPDATE SET up = src.up, q = src.q";
        if (actions & 2) ours += " WHEN NOT MATCHED THEN INSERT (id, up, q) VALUES (src.id, src.up, src.q)";
        std::string const sqlite =
            actions == 3 ? "INSERT INTO t (id, up, q) SELECT id, up, q FROM src WHERE true "
                           "ON CONFLICT (id) DO UPDATE SET up = excluded.up, q = excluded.q"
            : actions == 1 ? "UPDATE t SET up = src.up, q = src.q FROM src WHERE src.id = t.id"
                           : "INSERT INTO t (id, up, q) SELECT id, up, q FROM src WHERE id NOT IN (SELECT id FROM t)";
        bool const inside = pick(2);
        if (inside) ExecBoth({"BEGIN TRANSACTION"});
        EXPECT_EQ(DiffersAsChange(ours, sqlite.c_str()), "");
        ++(lastChangeRefused ? refused : taken);
        if (lastChangeRefused) {
            EXPECT_EQ(lastChangeCode, 0x23502u) << std::hex << lastChangeCode;
        }
        EXPECT_EQ(DiffEveryTable(), "");
        if (inside) ExecBoth({inside && pick(2) ? "ROLLBACK" : "COMMIT"});
        ExpectLeftAsSqlite([&] {
            return DiffLookupsUpTo(99, {"SELECT id FROM t WHERE up = ", "SELECT id FROM t WHERE q = "});
        });
    }
    // The draws reach both outcomes.
    if (kSeeds >= 20) {
        EXPECT_GT(taken, 0);
        EXPECT_GT(refused, 0);
    }
}

}  // namespace

// Random key changes of p carried two tables down, p <- c (a unique column,
// CASCADE or SET NULL) <- d (CASCADE, SET NULL or SET DEFAULT), where d's
// AFTER UPDATE row trigger, and at times c's, add rows of d naming an old
// key, a new one, a key that stays, or none; with rows and keys added
// between the changes, in transactions committed and rolled back, beside
// SQLite, whose immediate foreign keys are judged where the statement
// ends. Each change taken or refused alike, every table alike after it and
// after a reopen.
TEST_F(DataChangeDifferential, RandomKeysCascadedTwoTablesDownUnderTriggerBodiesAnswerAsSqlite) {
    int const kSeeds = DifferentialSeeds(40);
    unsigned const first = DifferentialFirstSeed();
    int taken = 0, refused = 0;
    for (int round = 0; round < kSeeds && !HasFailure(); ++round) {
        unsigned const seed = first + static_cast<unsigned>(round);
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        for (char const* t : {"d", "c", "p"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
        char const* const rulesC[] = {"CASCADE", "SET NULL"};
        char const* const rulesD[] = {"CASCADE", "SET NULL", "SET DEFAULT"};
        // 9 is a key no change moves: d's default names it.
        ExecBoth({"CREATE TABLE p (k INTEGER PRIMARY KEY)",
                  (std::string("CREATE TABLE c (id INTEGER, r INTEGER UNIQUE REFERENCES p (k) ON UPDATE ") +
                   rulesC[pick(2)] + ")")
                      .c_str(),
                  (std::string("CREATE TABLE d (id INTEGER, s INTEGER DEFAULT 9 REFERENCES c (r) ON UPDATE ") +
                   rulesD[pick(3)] + ")")
                      .c_str(),
                  "INSERT INTO p VALUES (1), (2), (3), (4), (9)", "INSERT INTO c VALUES (1, 1), (2, 2), (3, 3), (9, 9)",
                  "INSERT INTO d VALUES (1, 1), (2, 1), (3, 2), (4, 3), (5, NULL)"});
        char const* const named[] = {"OLD.s", "OLD.s", "NEW.s", "OLD.s + 1", "9", "11", "NULL", "7"};
        std::string const when = pick(2) ? "" : " WHEN OLD.id % 2 = 1";
        ExecBoth({("CREATE TRIGGER dt AFTER UPDATE ON d FOR EACH ROW" + when + " BEGIN INSERT INTO d VALUES (100 + NEW.id, " +
                   named[pick(8)] + "); END")
                      .c_str()});
        if (pick(2)) {
            char const* const namedByC[] = {"OLD.r", "NEW.r", "9"};
            ExecBoth({(std::string("CREATE TRIGGER ct AFTER UPDATE ON c FOR EACH ROW BEGIN INSERT INTO d VALUES (200 + "
                                   "NEW.id, ") +
                       namedByC[pick(3)] + "); END")
                          .c_str()});
        }
        for (int step = 0; step < 10 && !HasFailure(); ++step) {
            bool const inside = pick(3) == 0;
            if (inside) ExecBoth({"BEGIN TRANSACTION"});
            std::string change;
            switch (pick(6)) {
                case 0: change = "UPDATE p SET k = k + 10 WHERE k = " + std::to_string(1 + pick(4)); break;
                case 1: change = "UPDATE p SET k = k + 10 WHERE k < " + std::to_string(2 + pick(4)); break;
                case 2: change = "UPDATE p SET k = k - 10 WHERE k > 10 AND k < " + std::to_string(12 + pick(4)); break;
                case 3: change = "INSERT INTO p VALUES (" + std::to_string(1 + pick(8)) + ")"; break;
                case 4:
                    change = "INSERT INTO c VALUES (" + std::to_string(10 + pick(10)) + ", " + std::to_string(1 + pick(14)) +
                             ")";
                    break;
                default:
                    change = "INSERT INTO d VALUES (" + std::to_string(10 + pick(10)) + ", " + std::to_string(1 + pick(14)) +
                             ")";
                    break;
            }
            EXPECT_EQ(DiffersAsChange(change), "");
            ++(lastChangeRefused ? refused : taken);
            EXPECT_EQ(DiffEveryTable(), "");
            if (inside) ExecBoth({pick(2) ? "ROLLBACK" : "COMMIT"});
        }
        ExpectLeftAsSqlite([&] {
            return DiffLookupsUpTo(
                25, {"SELECT id FROM d WHERE s = ", "SELECT id FROM c WHERE r = ", "SELECT k FROM p WHERE k = "});
        });
    }
    // The draws reach both outcomes.
    if (kSeeds >= 40) {
        EXPECT_GT(taken, 0);
        EXPECT_GT(refused, 0);
    }
}

// A cascaded pointer that is itself a key another table names, one level
// down (p <- c <- d) and two (p <- c <- d <- e), the last table's rule
// CASCADE, SET NULL or SET DEFAULT: the rows the last table's trigger adds
// while the rule rewrites the rows naming a key are judged where the
// statement ends, against the keys every table then holds. SQLite writes
// each rewritten key before the rules of the rows naming it run, and
// counts a row naming no key where the statement ends: a row naming a key
// the statement rewrote refuses it, one naming a new key or a key that
// stays is taken. A DELETE of several keys goes from the highest record
// down (docs/sql.md), SQLite's in rowid order: a row the trigger adds for
// one key naming a key the DELETE emptied before names none at its end,
// and ours refuses the DELETE whole where SQLite's later rule takes the
// row along; with p's records the other way round both take it, and an
// UPDATE, which goes from the lowest record up, is refused so.
TEST_F(DataChangeDifferential, ACascadedKeysRewrittenRowsTriggerNamingItsOldKeyRefuses) {
    struct Case {
        bool deeper;  // the trigger on e, two levels below c
        char const* body;
        char const* change;
        std::uint32_t code;  // 0: taken
        bool keysReversed = false;  // p's records from the highest key down
        bool sqliteTakes = false;   // ours refuses with `code` by the deletion's order
    };
    Case const cases[] = {
        {false, "INSERT INTO d VALUES (10, OLD.s)", "UPDATE p SET k = k + 10 WHERE k = 1", 0x23502},
        {false, "INSERT INTO d VALUES (10, OLD.s)", "UPDATE p SET k = k + 10 WHERE k < 9", 0x23502},
        {false, "INSERT INTO d VALUES (10, OLD.s + 1)", "UPDATE p SET k = k + 10 WHERE k = 1", 0},
        // A key a later row of the statement rewrites: the rule of that row
        // takes the added row along.
        {false, "INSERT INTO d VALUES (10, OLD.s + 1)", "UPDATE p SET k = k + 10 WHERE k < 3", 0},
        {false, "INSERT INTO d VALUES (10, NEW.s)", "UPDATE p SET k = k + 10 WHERE k < 9", 0},
        // The new key, which c holds once the rule has written it.
        {false, "INSERT INTO d VALUES (10, 11)", "UPDATE p SET k = k + 10 WHERE k = 1", 0},
        {false, "INSERT INTO d VALUES (10, 12)", "UPDATE p SET k = k + 10 WHERE k < 9", 0},
        // A key no statement rewrites, and one no table holds.
        {false, "INSERT INTO d VALUES (10, 3)", "UPDATE p SET k = k + 10 WHERE k = 1", 0},
        {false, "INSERT INTO d VALUES (10, 7)", "UPDATE p SET k = k + 10 WHERE k = 1", 0x23502},
        // The old key written over a row the rule rewrote.
        {false, "UPDATE d SET s = OLD.s WHERE id = 3", "UPDATE p SET k = k + 10 WHERE k = 1", 0x23502},
        // A row of c taking the old key the rule gives up, which p no
        // longer holds.
        {false, "INSERT INTO c VALUES (5, OLD.s)", "UPDATE p SET k = k + 10 WHERE k = 1", 0x23502},
        // The old key of c, two levels down, and of d; and the new ones.
        {true, "INSERT INTO e VALUES (10, OLD.t)", "UPDATE p SET k = k + 10 WHERE k = 1", 0x23502},
        {true, "INSERT INTO e VALUES (10, OLD.t)", "UPDATE p SET k = k + 10 WHERE k < 9", 0x23502},
        {true, "INSERT INTO e VALUES (10, NEW.t)", "UPDATE p SET k = k + 10 WHERE k = 1", 0},
        {true, "INSERT INTO e VALUES (10, 11)", "UPDATE p SET k = k + 10 WHERE k = 1", 0},
        {true, "INSERT INTO e VALUES (10, OLD.t + 1)", "UPDATE p SET k = k + 10 WHERE k = 1", 0},
        // A deletion of the key, whose SET NULL empties c's column, the
        // rule of d following it.
        {false, "INSERT INTO d VALUES (10, OLD.s)", "DELETE FROM p WHERE k = 1", 0x23502},
        {false, "INSERT INTO d VALUES (10, NEW.s)", "DELETE FROM p WHERE k = 1", 0},
        // The key of another row of the deletion: the order of the rows decides.
        {false, "INSERT INTO d VALUES (10, OLD.s + 1)", "DELETE FROM p WHERE k < 3", 0x23502, false, true},
        {true, "INSERT INTO e VALUES (10, OLD.t + 1)", "DELETE FROM p WHERE k < 3", 0x23502, false, true},
        {false, "INSERT INTO d VALUES (10, OLD.s + 1)", "DELETE FROM p WHERE k < 3", 0, true},
        {true, "INSERT INTO e VALUES (10, OLD.t + 1)", "DELETE FROM p WHERE k < 3", 0, true},
        // An UPDATE goes from the lowest record up, SQLite's in rowid order.
        {false, "INSERT INTO d VALUES (10, OLD.s + 1)", "UPDATE p SET k = k + 10 WHERE k < 3", 0x23502, true, true},
        {true, "INSERT INTO e VALUES (10, OLD.t)", "DELETE FROM p WHERE k = 1", 0x23502},
        {true, "INSERT INTO e VALUES (10, 3)", "DELETE FROM p WHERE k = 1", 0},
    };
    for (bool const inside : {false, true})
        for (char const* rule : {"CASCADE", "SET NULL", "SET DEFAULT"})
            for (Case const& c : cases) {
                SCOPED_TRACE(std::string(c.body) + " / " + c.change + ", " + rule + (c.deeper ? ", two levels" : "") +
                             (inside ? ", in a transaction" : ""));
                for (char const* t : {"e", "d", "c", "p"}) ExecBoth({(std::string("DROP TABLE IF EXISTS ") + t).c_str()});
                // The last table's rule is the one the case varies; a
                // default names a key no change rewrites (9).
                std::string const last = std::string(" DEFAULT 9 REFERENCES ") + (c.deeper ? "d (s)" : "c (r)") +
                                         " ON UPDATE " + rule;
                ExecBoth({"CREATE TABLE p (k INTEGER PRIMARY KEY)",
                          "CREATE TABLE c (id INTEGER, r INTEGER UNIQUE REFERENCES p (k) ON UPDATE CASCADE ON DELETE "
                          "SET NULL)",
                          (std::string("CREATE TABLE d (id INTEGER, s INTEGER") +
                           (c.deeper ? " UNIQUE REFERENCES c (r) ON UPDATE CASCADE" : last) + ")")
                              .c_str(),
                          c.keysReversed ? "INSERT INTO p VALUES (9), (3), (2), (1)"
                                         : "INSERT INTO p VALUES (1), (2), (3), (9)",
                          "INSERT INTO c VALUES (1, 1), (2, 2), (3, 3), (4, 9)"});
                if (c.deeper)
                    ExecBoth({("CREATE TABLE e (id INTEGER, t INTEGER" + last + ")").c_str(),
                              "INSERT INTO d VALUES (1, 1), (2, 2), (3, 3), (4, 9)",
                              "INSERT INTO e VALUES (1, 1), (2, 1), (3, 2)"});
                else
                    ExecBoth({"INSERT INTO d VALUES (1, 1), (2, 1), (3, 2)"});
                ExecBoth({(std::string("CREATE TRIGGER lt AFTER UPDATE ON ") + (c.deeper ? "e" : "d") +
                           " FOR EACH ROW WHEN OLD.id = 1 BEGIN " + c.body + "; END")
                              .c_str()});
                if (HasFatalFailure()) return;
                auto const lookups = [&] {
                    std::string diff = DiffLookupsUpTo(13, {"SELECT id FROM d WHERE s = ", "SELECT id FROM c WHERE r = "});
                    if (c.deeper) diff += DiffLookupsUpTo(13, {"SELECT id FROM e WHERE t = "});
                    return diff;
                };
                if (!c.sqliteTakes) {
                    ExpectChangeWithCode(c.change, c.code, inside, lookups);
                    continue;
                }
                // Refused, every table as it was: SQLite's are before the change.
                if (inside) ExecBoth({"BEGIN TRANSACTION"});
                EXPECT_EQ(ExecOurs(c.change), c.code);
                if (inside) ExecBoth({"COMMIT"});
                EXPECT_EQ(DiffEveryTable(), "");
                ExpectLeftAsSqlite(lookups);
            }
}

// A change whose WHERE or SET reads its own table through a query reads the
// table as it was before the statement (the standard's rule and SQLite's),
// an INSERT ... SELECT from its own table reads only the rows there before
// it, and an upsert meets the rows its own statement wrote before.
TEST_F(DataChangeDifferential, AChangeReadingItsOwnTableSeesItAsItWas) {
    ExecBoth({"CREATE TABLE st (id INTEGER PRIMARY KEY, v INTEGER, w INTEGER, s VARCHAR(8))",
              "INSERT INTO st VALUES (1, 1, 10, 'a'), (2, 4, NULL, 'b'), (3, 9, 30, NULL), (4, NULL, 40, 'a'), "
              "(5, 6, 50, ''), (6, 4, 60, 'b'), (7, 2, NULL, 'c')",
              "CREATE VIEW stv AS SELECT id, v, s FROM st",
              // No key: an INSERT ... SELECT of its own table that read the
              // rows it adds would never end.
              "CREATE TABLE sk (v INTEGER, s VARCHAR(4))", "INSERT INTO sk VALUES (1, 'x'), (NULL, ''), (3, NULL)"});
    ChangeCase const cases[] = {
        {"UPDATE st SET v = (SELECT MAX(v) FROM st) WHERE id IN (SELECT id FROM st WHERE v < 5)", nullptr},
        {"UPDATE st SET v = (SELECT MIN(v) FROM st) + 1 WHERE v > (SELECT AVG(v) FROM st)", nullptr},
        {"UPDATE st SET w = (SELECT SUM(w) FROM st x WHERE x.id < st.id)", nullptr},
        {"UPDATE st SET v = (SELECT COUNT(*) FROM st x WHERE x.v = st.v)", nullptr},
        {"UPDATE st SET v = w, w = v", nullptr},
        {"UPDATE st SET v = v + w, w = v - w WHERE v IS NOT NULL", nullptr},
        {"UPDATE st SET v = CAST(NULL AS INTEGER) + v, w = w * CAST(NULL AS INTEGER) WHERE id = 2", nullptr},
        {"UPDATE st SET v = v + w WHERE w IS NULL OR v IS NULL", nullptr},
        {"UPDATE st SET s = (SELECT MAX(s) FROM st) WHERE s = (SELECT MIN(s) FROM st)", nullptr},
        {"UPDATE st SET v = 3 WHERE EXISTS (SELECT 1 FROM st x WHERE x.v = st.v + 1)", nullptr},
        {"INSERT INTO st (id, v, w, s) SELECT id + 10, v, w, s FROM st", nullptr},
        {"INSERT INTO st (id, v) SELECT MAX(id) + 1, COUNT(*) FROM st", nullptr},
        {"INSERT INTO st (id, v) SELECT id + 100, v FROM st ORDER BY v DESC, id LIMIT 3", nullptr},
        {"INSERT INTO st (id, v) SELECT DISTINCT v + 200, v FROM st WHERE v IS NOT NULL AND v < 100", nullptr},
        {"INSERT INTO st (id, v, w) SELECT MIN(id) + 300, v, COUNT(*) FROM st GROUP BY v", nullptr},
        {"INSERT INTO st (id, v) SELECT id + 1, v FROM st WHERE id = (SELECT MAX(id) FROM st)", nullptr},
        {"UPDATE st SET v = (SELECT v FROM st x WHERE x.id = st.id - 1)", nullptr},
        {"UPDATE st SET w = (SELECT w FROM st x WHERE x.id = st.id - 1) + 1, v = st.id", nullptr},
        {"UPDATE st SET v = v + (SELECT COUNT(*) FROM st x WHERE x.v < st.v)", nullptr},
        {"UPDATE st SET v = (SELECT MAX(v) FROM stv) WHERE id IN (SELECT id FROM stv WHERE v < 4)", nullptr},
        {"UPDATE st SET v = (SELECT v FROM stv WHERE stv.id = st.id + 1) WHERE id < 6", nullptr},
        {"UPDATE st SET s = (SELECT s FROM st x WHERE x.id = st.id - 1), w = (SELECT COUNT(*) FROM st x WHERE x.s = st.s)",
         nullptr},
        {"INSERT INTO st (id, v, w) SELECT id + 400, (SELECT MAX(v) FROM st), (SELECT COUNT(*) FROM stv) FROM st WHERE id < 4",
         nullptr},
        {"INSERT INTO st (id, v) SELECT s.id + 500, s.v FROM st s LEFT JOIN st t ON t.id = s.id + 1 WHERE t.id IS NULL",
         nullptr},
        {"UPDATE st SET v = v + 1 WHERE v IN (SELECT v + 1 FROM st)", nullptr},
        {"UPDATE st SET v = v * 2 WHERE v < (SELECT AVG(v) FROM st x WHERE x.s = st.s)", nullptr},
        {"UPDATE st SET w = (SELECT MAX(w) FROM st x WHERE x.v = st.v AND x.id <> st.id) WHERE v IS NOT NULL", nullptr},
        {"INSERT INTO st (id, v) SELECT MAX(id) + 600, v FROM st GROUP BY v HAVING COUNT(*) > (SELECT COUNT(*) FROM st) / 10",
         nullptr},
        {"INSERT INTO st (id, s) SELECT DISTINCT 700 + LENGTH(s), s FROM st WHERE s IS NOT NULL ORDER BY s LIMIT 2 OFFSET 1",
         nullptr},
        {"INSERT INTO st (id, v) SELECT id + 800, v FROM st WHERE id < 5 UNION SELECT id + 900, w FROM st WHERE id < 5",
         nullptr},
        {"INSERT INTO st (id, v, s) SELECT id + 1000, v, s FROM st WHERE v IS NOT NULL ORDER BY v DESC, id DESC LIMIT 4",
         nullptr},
        {"DELETE FROM st WHERE v NOT IN (SELECT w FROM st)", nullptr},
        {"DELETE FROM st WHERE v NOT IN (SELECT w FROM st WHERE w IS NOT NULL) AND id > 1000", nullptr},
        {"DELETE FROM st WHERE id > (SELECT MIN(id) FROM st x WHERE x.v = st.v)", nullptr},
        {"DELETE FROM st WHERE v = (SELECT MAX(v) FROM st x WHERE x.s = st.s)", nullptr},
        {"DELETE FROM st WHERE id IN (SELECT id FROM stv ORDER BY v DESC, id LIMIT 2)", nullptr},
        {"DELETE FROM st WHERE EXISTS (SELECT 1 FROM st x WHERE x.id = st.id + 1)", nullptr},
        {"INSERT INTO sk SELECT * FROM sk", nullptr},
        {"INSERT INTO sk SELECT v + 1, s FROM sk", nullptr},
        {"INSERT INTO sk (v) SELECT DISTINCT v FROM sk WHERE v IS NOT NULL ORDER BY v DESC LIMIT 2", nullptr},
        {"INSERT INTO sk (v, s) SELECT COUNT(*), MAX(s) FROM sk GROUP BY v", nullptr},
        {"UPDATE sk SET v = v + (SELECT COUNT(*) FROM sk), s = s || (SELECT MIN(s) FROM sk)", nullptr},
        {"DELETE FROM sk WHERE v < (SELECT AVG(v) FROM sk)", nullptr},
        {"DELETE FROM st WHERE v > (SELECT AVG(v) FROM st)", nullptr},
        {"DELETE FROM st WHERE id IN (SELECT MIN(id) FROM st GROUP BY v)", nullptr},
        {"DELETE FROM st WHERE (SELECT COUNT(*) FROM st) > 10 AND id > (SELECT MIN(id) + 5 FROM st)", nullptr},
        {"DELETE FROM st WHERE EXISTS (SELECT 1 FROM st x WHERE x.id = st.id - 1)", nullptr},
    };
    for (ChangeCase const& c : cases) {
        SCOPED_TRACE(c.ours);
        EXPECT_EQ(DiffersAsChange(c.ours, c.sqlite), "");
        EXPECT_EQ(DiffEveryTable(), "");
    }
    Reopen();
    EXPECT_EQ(DiffEveryTable(), "");
}

// Several rows of one upsert meeting one key: each meets what the rows
// before it wrote, and DO NOTHING keeps the first; all alike after a reopen.
TEST_F(DataChangeDifferential, AnUpsertsRowsMeetTheRowsItWroteBefore) {
    ExecBoth({"CREATE TABLE su (id INTEGER PRIMARY KEY, k INTEGER UNIQUE, n INTEGER, s VARCHAR(6))",
              "INSERT INTO su VALUES (1, 10, 1, 'a'), (2, 20, 2, 'b')"});
    // Ours: ON DUPLICATE KEY UPDATE, VALUES(c) the proposed value as a whole
    // assignment; SQLite: ON CONFLICT ... DO UPDATE with excluded.c.
    std::vector<std::pair<std::string, std::string>> const cases = {
        {"INSERT INTO su (id, k, n) VALUES (3, 30, 1), (3, 31, 2), (3, 32, 3) ON DUPLICATE KEY UPDATE n = n + "
         "10",
         "INSERT INTO su (id, k, n) VALUES (3, 30, 1), (3, 31, 2), (3, 32, 3) ON CONFLICT (id) DO UPDATE SET n = "
         "su.n + 10"},
        {"INSERT INTO su (id, k, n) VALUES (4, 10, 5), (5, 10, 6) ON DUPLICATE KEY UPDATE n = n * 10 + k",
         "INSERT INTO su (id, k, n) VALUES (4, 10, 5), (5, 10, 6) ON CONFLICT (k) DO UPDATE SET n = su.n * 10 + "
         "su.k"},
        {"INSERT INTO su (id, k, n, s) SELECT id, k, n + 100, 'x' FROM su ON DUPLICATE KEY UPDATE s = VALUES(s), "
         "n = n - 100",
         "INSERT INTO su (id, k, n, s) SELECT id, k, n + 100, 'x' FROM su WHERE true ON CONFLICT (id) DO UPDATE "
         "SET s = excluded.s, n = su.n - 100"},
        {"INSERT INTO su (id, k, n) VALUES (8, 80, NULL), (8, 81, 4) ON DUPLICATE KEY UPDATE n = n + 1, "
         "k = VALUES(k)",
         "INSERT INTO su (id, k, n) VALUES (8, 80, NULL), (8, 81, 4) ON CONFLICT (id) DO UPDATE SET n = su.n + "
         "1, k = excluded.k"},
        {"INSERT INTO su (id, k, n) VALUES (9, 90, 1), (9, 91, 2) ON DUPLICATE KEY UPDATE n = n + 1, "
         "k = VALUES(k)",
         "INSERT INTO su (id, k, n) VALUES (9, 90, 1), (9, 91, 2) ON CONFLICT (id) DO UPDATE SET n = su.n + "
         "1, k = excluded.k"},
        {"INSERT INTO su (id, n) SELECT 50, n FROM su WHERE id < 10 ON DUPLICATE KEY UPDATE n = n + 1",
         "INSERT INTO su (id, n) SELECT 50, n FROM su WHERE id < 10 ON CONFLICT (id) DO UPDATE SET n = su.n + 1"},
        {"INSERT INTO su (id, k) VALUES (1, 99) ON DUPLICATE KEY UPDATE id = 2",
         "INSERT INTO su (id, k) VALUES (1, 99) ON CONFLICT (id) DO UPDATE SET id = 2"},
        {"INSERT INTO su (id, k) VALUES (60, 600), (60, 601), (61, 601) ON DUPLICATE KEY UPDATE k = VALUES(k)",
         "INSERT INTO su (id, k) VALUES (60, 600), (60, 601), (61, 601) ON CONFLICT DO UPDATE SET k = excluded.k"},
        {"INSERT INTO su (id, k, n) VALUES (62, 620, 1), (62, 620, 2) ON DUPLICATE KEY UPDATE n = VALUES(n)",
         "INSERT INTO su (id, k, n) VALUES (62, 620, 1), (62, 620, 2) ON CONFLICT (id) DO UPDATE SET n = excluded.n"},
        {"INSERT INTO su (id, k, n) SELECT id + 70, k + 700, NULL FROM su WHERE id < 3 ON DUPLICATE KEY UPDATE n = 0",
         "INSERT INTO su (id, k, n) SELECT id + 70, k + 700, NULL FROM su WHERE id < 3 ON CONFLICT (id) DO UPDATE SET "
         "n = 0"},
        {"INSERT INTO su (id, k, n) SELECT id + 20, k, n FROM su WHERE id < 3 ON DUPLICATE KEY UPDATE n = -n",
         "INSERT INTO su (id, k, n) SELECT id + 20, k, n FROM su WHERE id < 3 ON CONFLICT (k) DO UPDATE SET n = "
         "-su.n"},
    };
    for (bool reopened : {false, true}) {
        for (auto const& [ours, sqlite] : cases) {
            SCOPED_TRACE(ours + (reopened ? " (reopened)" : ""));
            EXPECT_EQ(DiffersAsChange(ours, sqlite.c_str()), "");
            EXPECT_EQ(DiffEveryTable(), "");
        }
        Reopen();
        EXPECT_EQ(DiffEveryTable(), "");
    }
}

// A value past its column's range or length, met part way through a change
// that reads its own table, refuses the whole statement and leaves every
// row as it was; SQLite stores it, so only ours runs the refused change.
TEST_F(DataChangeDifferential, AValuePastItsColumnPartWayLeavesTheTableAsItWas) {
    ExecBoth({"CREATE TABLE sr (id INTEGER PRIMARY KEY, a SMALLINT, b INTEGER, s VARCHAR(3))",
              "INSERT INTO sr VALUES (1, 1, 10, 'a'), (2, 32000, 40000, 'bb'), (3, -32768, NULL, ''), "
              "(4, NULL, 5, 'ccc')",
              "CREATE TABLE sn (id INTEGER PRIMARY KEY, t TINYINT, i INTEGER, g BIGINT)",
              "INSERT INTO sn VALUES (1, 0, 2147483647, 9223372036854775807), (2, 255, -2147483648, "
              "-9223372036854775807), (3, NULL, 0, NULL)"});
    char const* const refused[] = {
        "UPDATE sr SET a = b, b = a",
        "UPDATE sr SET a = a + 1000 WHERE a > (SELECT MIN(a) FROM sr)",
        "UPDATE sr SET a = a - 1 WHERE id IN (SELECT id FROM sr WHERE a < 0)",
        "UPDATE sr SET s = s || (SELECT MAX(s) FROM sr)",
        "UPDATE sr SET a = (SELECT MAX(b) FROM sr) WHERE id < 3",
        "INSERT INTO sr (id, a) SELECT id + 10, a * 2 FROM sr ORDER BY id",
        "INSERT INTO sr (id, s) SELECT id + 10, s || 'xy' FROM sr",
        "INSERT INTO sr (id, a) VALUES (20, 1), (21, 32768)",
        "INSERT INTO sr (id, a) VALUES (1, 5), (22, 1) ON DUPLICATE KEY UPDATE a = a + 32767",
        "INSERT INTO sr (id, s) VALUES (23, 'x'), (2, 'y') ON DUPLICATE KEY UPDATE s = 'four'",
        "UPDATE sr SET a = CASE WHEN id = 4 THEN 40000 ELSE a END, s = s || 'x'",
        "UPDATE sr SET b = a, a = b WHERE b IS NOT NULL AND id <= (SELECT MAX(id) FROM sr)",
        "UPDATE sr SET s = 'äöüß' WHERE id = (SELECT MIN(id) FROM sr)",
        "INSERT INTO sr (id, s) SELECT id + 30, s || 'é' FROM sr WHERE s IS NOT NULL ORDER BY LENGTH(s) LIMIT 4",
        "UPDATE sn SET t = t - 1 WHERE id IN (SELECT id FROM sn WHERE i >= 0)",
        "UPDATE sn SET t = t + 1, i = i - 1",
        "UPDATE sn SET i = i + 1 WHERE i = (SELECT MAX(i) FROM sn)",
        "UPDATE sn SET i = g, g = i WHERE id < 3",
        "UPDATE sn SET g = g + 1 WHERE g > 0",
        "UPDATE sn SET g = g - 2 WHERE id = 2",
        "UPDATE sn SET g = g * 2, t = 1 WHERE id > 1",
        "UPDATE sn SET g = -g - 2 WHERE g IS NOT NULL",
        "INSERT INTO sn (id, t, i) SELECT id + 10, t * 2, i FROM sn WHERE t IS NOT NULL",
        "INSERT INTO sn (id, g) SELECT MAX(id) + 1, SUM(g) + 9223372036854775807 + 1 FROM sn",
        "INSERT INTO sn (id, i) VALUES (3, 1) ON DUPLICATE KEY UPDATE i = i - 2147483647 - 2",
    };
    for (bool reopened : {false, true}) {
        for (char const* text : refused) {
            SCOPED_TRACE(std::string(text) + (reopened ? " (reopened)" : ""));
            EXPECT_NE(ExecOurs(text), 0u);
            EXPECT_EQ(DiffEveryTable(), "");
        }
        Reopen();
        EXPECT_EQ(DiffEveryTable(), "");
    }
    // At the very edge: taken by both.
    for (char const* text : {"UPDATE sr SET a = 32767 WHERE a = 32000", "UPDATE sr SET a = -a - 1 WHERE a > 0",
                             "UPDATE sr SET s = s || s WHERE LENGTH(s) < 2",
                             "UPDATE sr SET s = 'äöü' WHERE id = 1", "UPDATE sr SET s = SUBSTR(s, 1, 2) || 'ß' WHERE id = 1",
                             "UPDATE sn SET t = 255 - t, i = -i - 1, g = -g - 1 WHERE id < 3"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(DiffersAsChange(text), "");
        EXPECT_EQ(DiffEveryTable(), "");
    }
}

// Changes by key of a few records of a large table, with a record deleted
// before a change names it, a key another record holds, and a transaction
// rolled back: the rows as SQLite leaves them, and after a reopen.
TEST_F(DataChangeDifferential, FewRecordsByKeyOfALargeTableChangeAsSqlite) {
    ASSERT_TRUE(LoadTableOfSpareRoom());
    std::vector<std::pair<std::string, std::string>> cases;
    for (char const* text : {
             "UPDATE g SET x = 0.5 WHERE id = 17",
             "DELETE FROM g WHERE id = 18",
             "UPDATE g SET x = 1.5 WHERE id = 18",
             "UPDATE g SET x = x + 1 WHERE id IN (1, 7, 18, 19999, 20000)",
             "UPDATE g SET id = 2 WHERE id = 1",
             "UPDATE g SET k = NULL, x = 3 WHERE id = 20000",
             "UPDATE g SET id = 18 WHERE id = 19",
             "DELETE FROM g WHERE id IN (3, 5, 18, 19998)",
             "DELETE FROM g WHERE id = 3",
         })
        cases.emplace_back(text, text);
    ExpectChangesAsSqliteAroundAReopen(cases);
    ExecBoth({"BEGIN TRANSACTION", "UPDATE g SET x = 9 WHERE id = 40", "DELETE FROM g WHERE id = 41",
              "UPDATE g SET k = 1 WHERE id = 20000", "ROLLBACK"});
    EXPECT_EQ(TablesDiffer(), "");
    ExecBoth({"BEGIN TRANSACTION", "UPDATE g SET x = 9 WHERE id = 40", "DELETE FROM g WHERE id = 41", "COMMIT"});
    EXPECT_EQ(TablesDiffer(), "");
    Reopen();
    EXPECT_EQ(TablesDiffer(), "");
}

}  // namespace orx::zsql::test
