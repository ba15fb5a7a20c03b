// A prepared SELECT over one table keeps its result table between runs and
// fills it again at the next run once the cursor over it is gone. The kept
// result must neither hold its table in use (DROP TABLE works between runs)
// nor show anything of an earlier run: rows written, columns added or
// dropped, the table dropped and made again between the runs are what the
// next run answers, as SQLite does, also with the previous run's cursor
// still held and after a close and reopen.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "database/i_database.h"
#include "kernel/errors/exceptions.h"
#include "kernel/process/client_context.h"
#include "planner/planning/query.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_database.h"
#include "sql/i_sql_statement.h"
#include "sql/sql_differential.h"
#include "support/blob_literal.h"
#include "support/diagnose_report.h"
#include "support/error_of.h"
#include "tables/i_table_ex.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

TableSpec Kept(std::mt19937& rng, int rows) {
    TableSpec k;
    k.name = "k";
    k.columns = {{"id", kTypeLong, 0, true, "INTEGER"},
                 {"a", kTypeLong, 0, false, "INTEGER"},
                 {"b", kTypeDouble, 0, false, "REAL"},
                 {"s", kTypeVarChar, 24, false, "TEXT"}};
    for (int i = 1; i <= rows; ++i)
        k.rows.push_back({Cell::Int(i), rng() % 8 ? Cell::Int(static_cast<long long>(rng() % 100) - 50) : Cell::Null(),
                          Cell::Real(static_cast<double>(rng() % 400) / 8.0),
                          rng() % 6 ? Cell::Text(std::string(1 + rng() % 20, static_cast<char>('a' + rng() % 26)))
                                    : Cell::Null()});
    return k;
}

// Texts whose result nothing changes after it is made: kept between runs.
char const* const kTexts[] = {
    "SELECT a, b, s FROM k WHERE id = ?",
    "SELECT id, a * 2 + b, UPPER(s) || 'x' FROM k WHERE a > ?",
    "SELECT * FROM k WHERE id >= ?",
    "SELECT s, id FROM k WHERE s IS NOT NULL AND id <> ?",
    "SELECT id FROM k WHERE id < ? OR a IS NULL",
    // Subqueries: their results hold the table only while a cursor of the
    // run is open.
    "SELECT id, (SELECT MAX(a) FROM k) FROM k WHERE id <= ?",
    "SELECT id, (SELECT COUNT(*) FROM k AS x WHERE x.a > k.a) FROM k WHERE id > ?",
    "SELECT id, s FROM k WHERE a IN (SELECT a FROM k WHERE id < ?)",
};

class KeptResults : public SqlDifferential {
protected:
    struct Held {
        smart_ptr<I_SqlStatement> statement;
        smart_ptr<I_Cursor> cursor;  // the last run's, when held
        I_TableEx* lastResult = nullptr;  // not counted: only compared
    };

    void Prepare() {
        held.clear();
        for (char const* text : kTexts) held.push_back({db->CreateStatement(String(text)), nullptr, nullptr});
    }
    void Forget() {
        for (Held& h : held) {
            h.cursor = nullptr;
            db->RemoveStatement(*h.statement);
        }
        held.clear();
    }
    // Runs the statement with the bound id; its rows against SQLite's.
    // `hold` keeps the cursor until the next run of the statement.
    std::string Run(std::size_t i, long long bound, bool hold, bool& reused) {
        Held& h = held[i];
        // A cursor held from the last run reads the same before and after
        // this run: the run makes a result of its own, and the held one
        // keeps its run's subquery answers.
        Rows before;
        bool const heldReads = h.cursor && ReadsAll(*h.cursor, before);
        h.statement->Bind_int32(0, static_cast<std::int32_t>(bound));
        smart_ptr<I_Cursor> cursor;
        try {
            cursor = h.statement->SqlSelect();
        } catch (xException const& e) {
            return std::string(kTexts[i]) + ": error " + std::to_string(e.get_ErrorCode());
        }
        reused = cursor->get_Table().get() == h.lastResult;
        h.lastResult = cursor->get_Table().get();
        Rows rows;
        for (bool on = cursor->FirstRecord(); on; on = cursor->NextRecord()) rows.push_back(CursorRow(*cursor));
        std::string differs = DiffRows(rows, RunSqlite(kTexts[i], {Cell::Int(bound)}), Compare::kMultiset);
        if (heldReads && differs.empty()) {
            Rows after;
            if (!ReadsAll(*h.cursor, after)) return std::string(kTexts[i]) + ": the held cursor fails after the run";
            differs = DiffRows(after, before, Compare::kOrdered);
            if (!differs.empty()) differs = "the held cursor: " + differs;
        }
        h.cursor = hold ? cursor : nullptr;
        return differs.empty() ? "" : std::string(kTexts[i]) + ": " + differs;
    }
    // False when a record of the cursor went (deleted since).
    static bool ReadsAll(I_Cursor& cursor, Rows& rows) {
        try {
            for (bool on = cursor.FirstRecord(); on; on = cursor.NextRecord()) rows.push_back(CursorRow(cursor));
        } catch (xException const&) {
            return false;
        }
        return true;
    }
    void Both(std::string const& ours, std::string const& theirs) {
        ASSERT_EQ(ExecOurs(ours), 0u) << ours;
        ASSERT_EQ(ExecSqlite(theirs), SQLITE_OK) << theirs;
    }

    std::vector<Held> held;
};

TEST_F(KeptResults, EachRunAnswersTheTableAsItIsThen) {
    enum Change { kNone, kInsert, kUpdate, kDelete, kAddColumn, kDropColumn, kRemake, kHoldCursor, kReopen, kChanges };
    // More seeds, from another first one, with ZK_DIFFERENTIAL_SEEDS and
    // ZK_DIFFERENTIAL_FIRST_SEED.
    unsigned const firstSeed = DifferentialFirstSeed();
    unsigned const seeds = static_cast<unsigned>(DifferentialSeeds(30));
    for (unsigned seed = firstSeed; seed < firstSeed + seeds; ++seed) {
        std::mt19937 rng(seed);
        int rows = 20 + static_cast<int>(rng() % 80);
        Load(Kept(rng, rows));
        Prepare();
        std::vector<std::string> added;
        int nextId = rows + 1, nextColumn = 1;
        Change change = kNone;
        for (int round = 0; round < 24 && !HasFailure(); ++round) {
            bool const hold = change == kHoldCursor;
            for (std::size_t i = 0; i < held.size(); ++i) {
                bool reused = false;
                long long const bound = static_cast<long long>(rng() % static_cast<unsigned>(nextId + 2)) - 1;
                bool const heldBefore = bool(held[i].cursor);
                ASSERT_EQ(Run(i, bound, hold, reused), "") << "seed " << seed << " round " << round;
                // Writes leave the kept result to serve again; a change of
                // the table's shape or a cursor still held do not.
                if (round > 0 && !heldBefore && change <= kDelete) {
                    EXPECT_TRUE(reused) << "seed " << seed << " round " << round << ": " << kTexts[i];
                }
            }
            change = static_cast<Change>(rng() % kChanges);
            long long const n = static_cast<long long>(rng() % 7);
            switch (change) {
                case kInsert: {
                    std::string const values = "(" + std::to_string(nextId++) + ", " + std::to_string(n * 9 - 20) +
                                               ", " + std::to_string(n) + ".5, 'new" + std::to_string(n) + "')";
                    Both("INSERT INTO k (id, a, b, s) VALUES " + values, "INSERT INTO k (id, a, b, s) VALUES " + values);
                    break;
                }
                case kUpdate: {
                    std::string const text =
                        "UPDATE k SET a = a + 3, s = 'up' WHERE id % 5 = " + std::to_string(n % 5);
                    Both(text, text);
                    break;
                }
                case kDelete: {
                    std::string const text = "DELETE FROM k WHERE id % 9 = " + std::to_string(n);
                    Both(text, text);
                    break;
                }
                case kAddColumn: {
                    std::string const name = "c" + std::to_string(nextColumn++);
                    Both("ALTER TABLE k ADD " + name + " LONG DEFAULT " + std::to_string(n),
                         "ALTER TABLE k ADD COLUMN " + name + " INTEGER DEFAULT " + std::to_string(n));
                    added.push_back(name);
                    break;
                }
                case kDropColumn: {
                    if (added.empty()) break;
                    std::string const text = "ALTER TABLE k DROP COLUMN " + added.back();
                    // A held cursor that reads the column keeps the drop
                    // waiting, as DROP TABLE waits, rather than read cells
                    // thrown out under it; one over other columns does not.
                    bool const read = std::any_of(held.begin(), held.end(), [&](Held const& h) {
                        if (!h.cursor) return false;
                        for (std::uint16_t f = 1, n = h.cursor->get_FieldCount(); f <= n; ++f)
                            if (h.cursor->get_FieldEx(f)->get_Name() == String(added.back().c_str())) return true;
                        return false;
                    });
                    if (read) {
                        EXPECT_EQ(ExecOurs(text), 0x70508u) << "seed " << seed << " round " << round;
                        break;
                    }
                    added.pop_back();
                    Both(text, text);
                    break;
                }
                case kRemake: {
                    // Cursors held over the table keep it in use.
                    for (Held& h : held) h.cursor = nullptr;
                    DropBoth("k");
                    rows = 10 + static_cast<int>(rng() % 60);
                    Load(Kept(rng, rows));
                    nextId = rows + 1;
                    added.clear();
                    break;
                }
                case kReopen:
                    Forget();
                    Reopen();
                    Prepare();
                    break;
                default: break;
            }
        }
        Forget();
        DropLoaded();
    }
}

// A cursor of the statement keeps the table in use; once it is gone the
// table can be dropped while the statement lives, and the statement then
// answers what its text answers, and again once the table is back.
TEST_F(KeptResults, OnlyALiveCursorHoldsTheTableInUse) {
    std::mt19937 rng(5);
    Load(Kept(rng, 40));
    char const* const text = "SELECT a, s FROM k WHERE id = ?";
    smart_ptr<I_SqlStatement> s = db->CreateStatement(String(text));
    auto run = [&](int id) {
        s->Bind_int32(0, id);
        return s->SqlSelect();
    };
    auto failsWith = [&](int id) -> std::uint32_t {
        try {
            run(id);
        } catch (xException const& e) {
            return e.get_ErrorCode();
        }
        return 0;
    };
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(run(i));
    {
        smart_ptr<I_Cursor> c = run(4);
        EXPECT_EQ(ExecOurs("DROP TABLE k"), 0x70508u);
        // Two cursors of one statement at once: each its own rows.
        smart_ptr<I_Cursor> d = run(5);
        EXPECT_NE(c->get_Table().get(), d->get_Table().get());
        ASSERT_TRUE(c->FirstRecord());
        ASSERT_TRUE(d->FirstRecord());
        EXPECT_EQ(DiffRows({CursorRow(*c)}, RunSqlite(text, {Cell::Int(4)}), Compare::kOrdered), "");
        EXPECT_EQ(DiffRows({CursorRow(*d)}, RunSqlite(text, {Cell::Int(5)}), Compare::kOrdered), "");
        c = nullptr;
        EXPECT_EQ(ExecOurs("DROP TABLE k"), 0x70508u);
    }
    DropBoth("k");
    std::uint32_t const code = TextFails("SELECT a, s FROM k WHERE id = 1");
    EXPECT_NE(code, 0u);
    EXPECT_EQ(failsWith(1), code);
    Load(Kept(rng, 30));
    for (int id : {1, 7, 30, 31}) {
        smart_ptr<I_Cursor> c = run(id);
        Rows rows;
        for (bool on = c->FirstRecord(); on; on = c->NextRecord()) rows.push_back(CursorRow(*c));
        EXPECT_EQ(DiffRows(rows, RunSqlite(text, {Cell::Int(id)}), Compare::kOrdered), "") << id;
    }
    // The statement goes while its last cursor lives: the cursor still
    // holds the table in use until it goes too.
    smart_ptr<I_Cursor> last = run(2);
    db->RemoveStatement(*s);
    s = nullptr;
    EXPECT_EQ(ExecOurs("DROP TABLE k"), 0x70508u);
    ASSERT_TRUE(last->FirstRecord());
    EXPECT_EQ(DiffRows({CursorRow(*last)}, RunSqlite(text, {Cell::Int(2)}), Compare::kOrdered), "");
    last = nullptr;
    EXPECT_EQ(ExecOurs("DROP TABLE k"), 0u);
    ExecSqlite("DROP TABLE k");
    loaded.clear();
}

// A kept result resting between runs (its cursor gone) holds nothing of
// its table, so a column's drop does not wait for it: the column's files
// may go under its columns. The next run must then make a result of its
// own, never fill the rested one, whatever dropped the column (SQL or the
// host, outside a transaction, committed, rolled back) and also where a
// column of the same name and type is added in its place, which leaves
// the result's column names as they were. Each run answers SQLite's rows;
// the database diagnoses clean, after a reopen too.
TEST_F(KeptResults, ARestingResultIsNotFilledAgainOverAColumnGone) {
    struct Step {
        std::string ours, theirs;  // theirs empty: the same text
        bool byHost = false;       // ours: the host drops the column named
        bool run = false;          // every statement runs after the step
    };
    auto both = [](std::string text, bool run = false) { return Step{text, "", false, run}; };
    auto dropByHost = [](std::string column) { return Step{column, "ALTER TABLE k DROP COLUMN " + column, true}; };
    Step const addS{"ALTER TABLE k ADD COLUMN s VARCHAR(24)", "ALTER TABLE k ADD COLUMN s TEXT", false, true};
    Step const addZ{"ALTER TABLE k ADD COLUMN z LONG", "ALTER TABLE k ADD COLUMN z INTEGER", false, true};
    struct Case {
        char const* name;
        std::vector<Step> steps;
    } const cases[] = {
        {"a read column dropped and one of its name added", {both("ALTER TABLE k DROP COLUMN s"), addS}},
        {"dropped by the host and one of its name added", {dropByHost("s"), addS}},
        {"dropped in a transaction committed",
         {both("BEGIN TRANSACTION", false), both("ALTER TABLE k DROP COLUMN s"), both("COMMIT"), addS}},
        {"dropped and added in a transaction committed",
         {both("BEGIN TRANSACTION"), both("ALTER TABLE k DROP COLUMN s"), addS, both("UPDATE k SET s = 'n'", true),
          both("COMMIT", true)}},
        {"dropped in a transaction rolled back",
         {both("BEGIN TRANSACTION"), both("ALTER TABLE k DROP COLUMN s"), both("ROLLBACK", true)}},
        {"dropped and added in a transaction rolled back",
         {both("BEGIN TRANSACTION"), both("ALTER TABLE k DROP COLUMN s"), addS, both("ROLLBACK", true)}},
        {"a column added in a transaction rolled back",
         {both("BEGIN TRANSACTION"), addZ, both("UPDATE k SET z = id", true), both("ROLLBACK", true)}},
        {"a column added, filled, dropped and added empty",
         {addZ, both("UPDATE k SET z = id * 3", true), both("ALTER TABLE k DROP COLUMN z"), addZ}},
        {"a column added, dropped by the host and added empty",
         {addZ, both("UPDATE k SET z = id * 3", true), dropByHost("z"), addZ}},
    };
    std::mt19937 rng(11);
    auto runAll = [&](char const* when) {
        for (std::size_t i = 0; i < held.size(); ++i)
            for (long long const bound : {0, 6, 25}) {
                bool reused = false;
                EXPECT_EQ(Run(i, bound, false, reused), "") << when << ", bound " << bound;
            }
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Load(Kept(rng, 30));
        Prepare();
        runAll("before");
        for (Step const& step : c.steps) {
            SCOPED_TRACE(step.ours);
            if (step.byHost) {
                smart_ptr<I_TableEx> k = db->get_BaseDatabase()->get_Table(String("k"));
                ASSERT_TRUE(k);
                EXPECT_EQ(orx::test::ErrorOf([&] { k->DropField(k->get_Field(String::fromUtf8(step.ours))); }), 0u);
            } else {
                ASSERT_EQ(ExecOurs(step.ours), 0u);
            }
            ASSERT_EQ(ExecSqlite(step.theirs.empty() ? step.ours : step.theirs), SQLITE_OK);
            if (step.run) runAll("after the step");
        }
        EXPECT_EQ(DiffEveryTable(), "");
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");
        Forget();
        Reopen();
        Prepare();
        runAll("after a reopen");
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "") << "after a reopen";
        Forget();
        DropLoaded();
    }
}

// A run stands its cursor on the first row, read; the caller's own
// FirstRecord then reads the row's cells again only when something may have
// changed them since: a write (by another statement or through the table),
// a value put into the cursor's column, the result table moved to another
// row. Each case's rows are SQLite's, and a run whose cursor nothing
// touched reads each cell of its row once.
TEST_F(KeptResults, TheFirstRowIsReadAgainOnlyWhenItMayHaveChanged) {
    std::mt19937 rng(11);
    Load(Kept(rng, 30));
    char const* const point = "SELECT a, b, s FROM k WHERE id = ?";
    char const* const range = "SELECT a, b, s FROM k WHERE id >= ?";
    smart_ptr<I_TableEx> k = db->get_BaseDatabase()->get_Table(String("k"));
    // The reads of the result's column s.
    auto sReads = [](I_Cursor& cursor) { return cursor.get_FieldEx(3)->get_Statistics().counters[Field_Statistics::kReads]; };
    enum Between { kNothing, kUpdateByStatement, kUpdateThroughTable, kValuePut, kMovedAway, kRollback };
    struct Case {
        char const* what;
        char const* text;
        Between between;
    };
    Case const cases[] = {
        {"nothing between", point, kNothing},
        {"nothing between, rows past the first", range, kNothing},
        {"an UPDATE of the row by another statement", point, kUpdateByStatement},
        {"the row written through the table", point, kUpdateThroughTable},
        {"a value put into the cursor's column", point, kValuePut},
        {"the result moved to its last row", range, kMovedAway},
        {"an UPDATE rolled back", point, kRollback},
    };
    int next = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        smart_ptr<I_SqlStatement> st = db->CreateStatement(String(c.text));
        for (int run = 0; run < 4; ++run) {
            int const id = 1 + (run * 7 + next++) % 28;
            st->Bind_int32(0, id);
            smart_ptr<I_Cursor> cursor = st->SqlSelect();
            ASSERT_TRUE(cursor);
            std::uint64_t const before = sReads(*cursor);
            std::string const value = "w" + std::to_string(next);
            switch (c.between) {
                case kUpdateByStatement: {
                    std::string const text = "UPDATE k SET a = a + 1, s = '" + value + "' WHERE id = " + std::to_string(id);
                    Both(text, text);
                    break;
                }
                case kUpdateThroughTable: {
                    auto* a = dynamic_cast<I_FieldEx*>(k->get_Field(String("a")));
                    ASSERT_TRUE(a);
                    ASSERT_TRUE(k->put_RecID(static_cast<RecID>(id)));
                    a->get_Value(kValueAccessUpdate)->put_Long(id * 100);
                    k->UpdateRecord(0);
                    ASSERT_EQ(ExecSqlite("UPDATE k SET a = " + std::to_string(id * 100) + " WHERE id = " +
                                         std::to_string(id)),
                              SQLITE_OK);
                    break;
                }
                case kValuePut:
                    cursor->get_FieldEx(3)->get_Value(kValueAccessUpdate)->put_String(String::fromUtf8(value));
                    break;
                case kMovedAway: ASSERT_TRUE(cursor->get_Table()->LastRecord()); break;
                case kRollback:
                    ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
                    ASSERT_EQ(ExecOurs("UPDATE k SET s = 'gone' WHERE id = " + std::to_string(id)), 0u);
                    ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
                    break;
                case kNothing: break;
            }
            Rows rows;
            for (bool on = cursor->FirstRecord(); on; on = cursor->NextRecord()) rows.push_back(CursorRow(*cursor));
            EXPECT_EQ(DiffRows(rows, RunSqlite(c.text, {Cell::Int(id)}), Compare::kOrdered), "") << "run " << run;
            // The run read the first row already.
            if (c.between == kNothing) {
                EXPECT_EQ(sReads(*cursor) - before, rows.size() - 1) << "run " << run << ": each cell read once";
            }
        }
        db->RemoveStatement(*st);
    }
    DropLoaded();
}

// The same over a VARCHAR, a long text and bytes, short and past a page, each
// rewritten to the same length (in place), shorter and longer between a
// run and its cursor's own FirstRecord, by another statement and by one
// rolled back: the rows are SQLite's.
TEST_F(KeptResults, TheFirstRowOfALongTextOrBytesIsReadAgainWhenRewritten) {
    struct Kind {
        char const* type;
        bool bytes;
        int length;
    } const kinds[] = {{"VARCHAR(40)", false, 10}, {"TEXT", false, 10}, {"TEXT", false, 5000},
                       {"BLOB", true, 10},          {"BLOB", true, 6000}};
    // A value of `length` characters (or bytes, in hex) that tells its
    // record and its generation apart.
    auto value = [](bool bytes, int length, int id, int gen) {
        std::string v = std::to_string(gen) + ":" + std::to_string(id) + ":";
        while (static_cast<int>(v.size()) < length) v += static_cast<char>('a' + (v.size() * 5 + id + gen) % 26);
        v.resize(static_cast<std::size_t>(length));
        return bytes ? orx::test::BlobLiteral(v) : "'" + v + "'";
    };
    int const deltas[] = {0, -3, 4};
    char const* const texts[] = {"SELECT id, s FROM kt WHERE id = ?", "SELECT id, LENGTH(s), s FROM kt WHERE id >= ?"};
    for (Kind const& k : kinds)
        for (char const* text : texts) {
            SCOPED_TRACE(std::string(k.type) + " of " + std::to_string(k.length) + ": " + text);
            std::string const make = std::string("CREATE TABLE kt (id INTEGER, s ") + k.type + ")";
            Both(make, make);
            for (int i = 1; i <= 12; ++i) {
                std::string const add = "INSERT INTO kt VALUES (" + std::to_string(i) + ", " + value(k.bytes, k.length, i, 0) + ")";
                Both(add, add);
            }
            smart_ptr<I_SqlStatement> st = db->CreateStatement(String(text));
            int gen = 0;
            for (int run = 0; run < 6; ++run) {
                int const id = 3 + run;
                int const delta = deltas[run % 3];
                bool const rolledBack = run >= 3;
                st->Bind_int32(0, id);
                smart_ptr<I_Cursor> cursor = st->SqlSelect();
                ASSERT_TRUE(cursor);
                std::string const change = "UPDATE kt SET s = " + value(k.bytes, k.length + delta, id, ++gen) +
                                           " WHERE id = " + std::to_string(id);
                if (rolledBack) {
                    ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
                    ASSERT_EQ(ExecOurs(change), 0u);
                    ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
                } else {
                    Both(change, change);
                }
                Rows rows;
                for (bool on = cursor->FirstRecord(); on; on = cursor->NextRecord()) rows.push_back(CursorRow(*cursor));
                EXPECT_EQ(DiffRows(rows, RunSqlite(text, {Cell::Int(id)}), Compare::kOrdered).substr(0, 400), "")
                    << "run " << run << (rolledBack ? ", rolled back" : "");
            }
            db->RemoveStatement(*st);
            Both("DROP TABLE kt", "DROP TABLE kt");
        }
}

// A prepared point query by a unique key, run again and again with each
// bound key of the table below between changes of the table, answers what
// SQLite answers: a NULL key finds nothing, a text or real key is compared
// as the comparison converts it, a key past the column's range finds
// nothing (it must not wrap onto a row), texts compare by their code units,
// and each run sees the row as it stands then: updated, deleted, written
// back, changed inside a transaction (seen before its ROLLBACK, gone after)
// and after a reopen. The schema changes under the prepared statements too:
// an index made and dropped on a searched column, a read column dropped
// (each statement reading it refused on both sides, with a coded error
// here), inside a transaction and put back by its ROLLBACK, or for good
// and added again empty, the table dropped and made anew. The search's
// plan is kept from run to run while each new key converts as the last
// one did: twelve keys in a row plan once.
TEST_F(KeptResults, APointQueryByAUniqueKeyAnswersEachBoundKeyAsSqlite) {
    TableSpec p;
    p.name = "p";
    p.columns = {{"id", kTypeLong, 0, true, "INTEGER"},
                 {"t", kTypeVarChar, 12, true, "TEXT"},
                 {"a", kTypeLong, 0, false, "INTEGER"},
                 {"s", kTypeVarChar, 20, false, "TEXT"}};
    p.columns[0].unique = p.columns[0].primary = true;
    p.columns[1].unique = true;
    for (int i = 1; i <= 12; ++i)
        p.rows.push_back({Cell::Int(i), i % 4 == 0 ? Cell::Null() : Cell::Text((i % 2 ? "k" : "K") + std::to_string(i)),
                          Cell::Int(i * 10 - 60), i % 5 == 0 ? Cell::Null() : Cell::Text("s" + std::to_string(i))});
    Load(p);
    char const* const texts[] = {"SELECT a, s FROM p WHERE id = ?", "SELECT id, a, s FROM p WHERE t = ?",
                                 "SELECT s, t, id FROM p WHERE ? = id", "SELECT id, s FROM p WHERE a = ?",
                                 "SELECT a, id FROM p WHERE id = ?"};
    std::size_t const counted = 4;  // reads no column that is dropped
    long long const big = 1LL << 32;
    std::vector<Cell> const keys = {
        Cell::Int(5), Cell::Int(1), Cell::Int(12), Cell::Int(0), Cell::Int(-1), Cell::Int(13), Cell::Null(),
        Cell::Text("5"), Cell::Text("k5"), Cell::Text("K5"), Cell::Text("k5 "), Cell::Text(""), Cell::Text("K6"),
        Cell::Real(5.0), Cell::Real(5.5), Cell::Real(-0.0), Cell::Int(big + 5), Cell::Int(-big + 5),
        Cell::Int(2147483647), Cell::Int(-2147483647 - 1), Cell::Int(9223372036854775807LL), Cell::Real(1e300),
        Cell::Int(-10), Cell::Int(60)};
    enum Change {
        kNone,
        kUpdate,
        kDelete,
        kWriteBack,
        kInTransaction,
        kRolledBack,
        kReopen,
        kIndex,
        kDropIndex,
        kDropColumnInTransaction,
        kDropColumn,
        kAddColumn,
        kRemake
    };
    Change const changes[] = {kNone,       kUpdate,    kNone,       kDelete,    kWriteBack, kInTransaction,
                              kRolledBack, kReopen,    kUpdate,     kIndex,     kUpdate,    kDropColumnInTransaction,
                              kRolledBack, kDropIndex, kDropColumn, kAddColumn, kUpdate,    kRemake,
                              kUpdate};
    std::vector<smart_ptr<I_SqlStatement>> statements;
    auto prepare = [&] {
        statements.clear();
        for (char const* text : texts) statements.push_back(db->CreateStatement(String(text)));
    };
    prepare();
    int round = 0;
    for (Change change : changes) {
        SCOPED_TRACE("round " + std::to_string(round));
        switch (change) {
            case kUpdate: {
                std::string const text = "UPDATE p SET a = a + 1, s = 'u" + std::to_string(round) +
                                         "', t = 'k" + std::to_string(5 + round) + "x' WHERE id = 5";
                Both(text, text);
                break;
            }
            case kDelete: Both("DELETE FROM p WHERE id = 5", "DELETE FROM p WHERE id = 5"); break;
            case kWriteBack:
                Both("INSERT INTO p (id, t, a, s) VALUES (5, 'k5', 7, 'back')",
                     "INSERT INTO p (id, t, a, s) VALUES (5, 'k5', 7, 'back')");
                break;
            case kInTransaction:
                Both("BEGIN TRANSACTION", "BEGIN TRANSACTION");
                Both("UPDATE p SET s = 'in', t = 'K5' WHERE id = 5", "UPDATE p SET s = 'in', t = 'K5' WHERE id = 5");
                Both("DELETE FROM p WHERE id = 1", "DELETE FROM p WHERE id = 1");
                break;
            case kRolledBack: Both("ROLLBACK", "ROLLBACK"); break;
            case kReopen:
                for (smart_ptr<I_SqlStatement>& st : statements) db->RemoveStatement(*st);
                statements.clear();
                Reopen();
                prepare();
                break;
            case kIndex: Both("CREATE INDEX pa ON p (a)", "CREATE INDEX pa ON p (a)"); break;
            case kDropIndex: Both("DROP INDEX pa ON p", "DROP INDEX pa"); break;
            case kDropColumnInTransaction:
                Both("BEGIN TRANSACTION", "BEGIN TRANSACTION");
                Both("ALTER TABLE p DROP COLUMN s", "ALTER TABLE p DROP COLUMN s");
                break;
            case kDropColumn: Both("ALTER TABLE p DROP COLUMN s", "ALTER TABLE p DROP COLUMN s"); break;
            case kAddColumn: Both("ALTER TABLE p ADD s VARCHAR(20)", "ALTER TABLE p ADD COLUMN s TEXT"); break;
            case kRemake:
                DropBoth("p");
                Load(p);
                break;
            case kNone: break;
        }
        // Each key twice in a row, so that a run after a run of the same
        // statement with another key and with the same key both show.
        for (std::size_t i = 0; i < statements.size() && !HasFailure(); ++i) {
            bool const refused = ExecSqlite(texts[i]) != SQLITE_OK;
            for (Cell const& key : keys) {
                // A text compared with a number compares as numbers here, as
                // texts in SQLite (docs/sql.md's differences): the text key
                // is given texts and NULL alone.
                if (i == 1 && key.kind != Cell::kText && key.kind != Cell::kNull) continue;
                // The same rule reads a text that is no number as 0 here,
                // where the column a holds a 0: numbers alone for it.
                if (i == 3 && key.kind == Cell::kText) continue;
                for (int again = 0; again < 2; ++again) {
                    statements[i]->Bind_value(0, OurBinding(key));
                    if (refused) {
                        std::uint32_t code = 0;
                        try {
                            statements[i]->SqlSelect();
                        } catch (xException const& e) {
                            code = e.get_ErrorCode();
                        }
                        EXPECT_NE(code, 0u) << texts[i] << " with " << Show(key) << ": SQLite refuses it";
                        continue;
                    }
                    smart_ptr<I_Cursor> cursor = statements[i]->SqlSelect();
                    ASSERT_TRUE(cursor) << texts[i];
                    Rows rows;
                    for (bool on = cursor->FirstRecord(); on; on = cursor->NextRecord()) rows.push_back(CursorRow(*cursor));
                    EXPECT_EQ(DiffRows(rows, RunSqlite(texts[i], {key}), Compare::kOrdered), "")
                        << texts[i] << " with " << Show(key);
                }
            }
        }
        std::uint64_t const plans = Query::get_PlansBuilt();
        for (int id = 1; id <= 12; ++id) {
            statements[counted]->Bind_int32(0, id);
            smart_ptr<I_Cursor> cursor = statements[counted]->SqlSelect();
            ASSERT_TRUE(cursor);
            Rows rows;
            for (bool on = cursor->FirstRecord(); on; on = cursor->NextRecord()) rows.push_back(CursorRow(*cursor));
            EXPECT_EQ(DiffRows(rows, RunSqlite(texts[counted], {Cell::Int(id)}), Compare::kOrdered), "") << id;
        }
        EXPECT_LE(Query::get_PlansBuilt() - plans, 1u) << "twelve keys of one kind";
        ++round;
    }
    for (smart_ptr<I_SqlStatement>& st : statements) db->RemoveStatement(*st);
    DropLoaded();
}

// Threads run statements of their own over one table while another
// rewrites its records; each thread hands some of its cursors to the next
// thread, which lets them go there, while the statement runs again. Every
// row read is the one asked for, and afterwards nothing holds the table
// in use. Fewer threads than the machine has cores, and more.
TEST_F(KeptResults, CursorsLetGoOnOtherThreadsLeaveTheTableFree) {
    unsigned const cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned threads : {2u, cores + 3}) {
        std::mt19937 rng(threads);
        constexpr int kRows = 300;
        Load(Kept(rng, kRows));
        ASSERT_EQ(ExecOurs("UPDATE k SET a = id * 3"), 0u);
        std::mutex handMutex;
        std::vector<std::vector<smart_ptr<I_Cursor>>> handed(threads);
        std::atomic<int> wrong{0}, failed{0};
        std::atomic<bool> writing{true};
        auto reader = [&](unsigned self) {
            smart_ptr<I_SqlStatement> s = db->CreateStatement(String("SELECT id, a, s FROM k WHERE id = ?"));
            std::mt19937 local(self + 100);
            for (int run = 0; run < 400; ++run) {
                int const id = 1 + static_cast<int>(local() % kRows);
                try {
                    s->Bind_int32(0, id);
                    smart_ptr<I_Cursor> c = s->SqlSelect();
                    if (!c->FirstRecord() || ValueCell(*c->get_FieldEx(1)->get_Value()).i != id ||
                        ValueCell(*c->get_FieldEx(2)->get_Value()).i != id * 3)
                        ++wrong;
                    if (local() % 3 == 0) {
                        std::lock_guard<std::mutex> lock(handMutex);
                        handed[(self + 1) % threads].push_back(c);
                    }
                } catch (xException const&) {
                    ++failed;
                }
                std::vector<smart_ptr<I_Cursor>> mine;
                {
                    std::lock_guard<std::mutex> lock(handMutex);
                    mine.swap(handed[self]);
                }
                mine.clear();
            }
            db->RemoveStatement(*s);
            FreeCurrentClientContext();
        };
        auto writer = [&] {
            for (int n = 0; writing; ++n) {
                std::string const text = "UPDATE k SET s = 'w" + std::to_string(n % 10) + "', a = id * 3 WHERE id % 7 = " +
                                         std::to_string(n % 7);
                if (ExecOurs(text) != 0) ++failed;
            }
            FreeCurrentClientContext();
        };
        std::vector<std::thread> running;
        std::thread changes(writer);
        for (unsigned t = 0; t < threads; ++t) running.emplace_back(reader, t);
        for (std::thread& t : running) t.join();
        writing = false;
        changes.join();
        handed.clear();
        EXPECT_EQ(wrong.load(), 0) << threads << " threads";
        EXPECT_EQ(failed.load(), 0) << threads << " threads";
        DropLoaded();
        EXPECT_FALSE(db->get_BaseDatabase()->get_Table(String("k"))) << threads << " threads";
    }
}

}  // namespace
}  // namespace orx::zsql::test
