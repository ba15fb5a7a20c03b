// A cursor its host holds while records change under it. The result reads
// its calculated columns from copies of many records' cells at a time, and
// a result its stored columns from copies of their values (a sorted one
// its records in any order, one in record order a chunk at a time);
// every row it shows must still be what the records hold at that moment,
// whoever wrote them: an UPDATE statement, the host through the cursor or
// through the table, the undo of a refused statement. Each row read is
// compared with SQLite's answer for the same id at the same moment (the
// same writes made there).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <vector>

#include "database/i_database.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "sql/i_cursor.h"
#include "sql/sql_differential.h"
#include "support/blob_literal.h"
#include "tables/i_table_ex.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

// Rows enough for several chunks of the copies (1,024 records each).
constexpr int kRows = 2600;
constexpr char const* kQuery = "SELECT id, a * 3 + b, UPPER(s) || 'x', a, s FROM h";
// The walks: in the records' order, and sorted (ties in b, NULLs in a).
constexpr char const* kOrders[] = {"", " ORDER BY b DESC", " ORDER BY a, s DESC", " ORDER BY id DESC"};

TableSpec Held(std::mt19937& rng) {
    TableSpec h;
    h.name = "h";
    h.columns = {{"id", kTypeLong, 0, false, "INTEGER"},
                 {"a", kTypeLong, 0, false, "INTEGER"},
                 {"b", kTypeDouble, 0, false, "REAL"},
                 {"s", kTypeVarChar, 40, false, "TEXT"}};
    h.columns[2].check = "b < 1000000";
    for (int i = 1; i <= kRows; ++i) {
        Row row{Cell::Int(i), rng() % 9 ? Cell::Int(static_cast<long long>(rng() % 2000) - 1000) : Cell::Null(),
                Cell::Real(static_cast<double>(rng() % 1000) / 8.0),
                rng() % 7 ? Cell::Text(std::string(1 + rng() % 30, static_cast<char>('a' + rng() % 26))) : Cell::Null()};
        h.rows.push_back(std::move(row));
    }
    return h;
}

enum class DeepChange;

class HeldCursorWrites : public SqlDifferential {
protected:
    // A record deleted 30 rows ahead of a sorted walk gone 300 rows on, as
    // the change says, then the walk stepped to it.
    void ExpectADeepChangeSeenWhenReached(DeepChange change);
    // The row the cursor stands on against SQLite's row of that id now.
    std::string Check(I_Cursor& cursor) {
        Row ours = CursorRow(cursor);
        if (ours.empty() || ours[0].kind != Cell::kInt) return "no id in " + Show(ours);
        Rows theirs = RunSqlite(std::string(kQuery) + " WHERE id = " + std::to_string(ours[0].i));
        return DiffRows({ours}, theirs, Compare::kOrdered);
    }
    void Both(std::string const& ours, std::string const& theirs) {
        ASSERT_EQ(ExecOurs(ours), 0u) << ours;
        ASSERT_EQ(ExecSqlite(theirs), SQLITE_OK) << theirs;
    }
};

// Seeded walks over the result with writes between the rows: ranges around
// the row and ahead of it (in its chunk and the next) by UPDATE, the
// current row through the cursor (read again after a step back), a record
// ahead through the table, and an UPDATE refused part-way (what it changed
// put back).
TEST_F(HeldCursorWrites, EveryRowShowsWhatItsRecordHoldsThen) {
    smart_ptr<I_Database> base = db->get_BaseDatabase();
    for (unsigned seed = 1; seed <= 24; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        Load(Held(rng));
        std::string const query = std::string(kQuery) + kOrders[seed % std::size(kOrders)];
        std::ostringstream done;
        done << " " << query;
        {
            smart_ptr<I_Cursor> cursor = db->SqlSelect(String::fromUtf8(query), kServerSide, kNoLocks, kScrollable);
            ASSERT_TRUE(cursor);
            int rows = 0;
            for (bool on = cursor->FirstRecord(); on; on = cursor->NextRecord(), ++rows) {
                ASSERT_EQ(Check(*cursor), "") << "seed " << seed << " row " << rows << " after" << done.str();
                if (pick(40) != 0) continue;
                long long const id = CursorRow(*cursor)[0].i;
                long long const v = pick(5000);
                switch (pick(4)) {
                    case 0: {
                        long long const from = id - pick(5) + (pick(3) == 0 ? 1100 : 0), to = from + pick(60);
                        std::string const text = "UPDATE h SET a = a + " + std::to_string(v) + ", s = 'w" +
                                                 std::to_string(v) + "' WHERE id BETWEEN " + std::to_string(from) +
                                                 " AND " + std::to_string(to);
                        Both(text, text);
                        done << "\n  " << text;
                        break;
                    }
                    case 1: {
                        I_FieldEx* a = cursor->get_Field(String("a"));
                        ASSERT_TRUE(a);
                        a->get_Value(kValueAccessUpdate)->put_LLong(v);
                        a->put_IsNull(false, kValueAccessUpdate);
                        a->put_IsDirty(true);
                        cursor->UpdateRecord(0);
                        ASSERT_EQ(ExecSqlite("UPDATE h SET a = " + std::to_string(v) + " WHERE id = " + std::to_string(id)),
                                  SQLITE_OK);
                        done << "\n  a = " << v << " through the cursor at id " << id;
                        // The row again, read afresh.
                        if (cursor->PrevRecord()) cursor->NextRecord();
                        ASSERT_EQ(Check(*cursor), "") << "seed " << seed << " back at id " << id << done.str();
                        break;
                    }
                    case 2: {
                        smart_ptr<I_TableEx> t = base->get_Table(String("h"));
                        RecID const record = static_cast<RecID>(std::min<long long>(id + 1 + pick(40), kRows));
                        ASSERT_TRUE(t->put_RecID(record));
                        long long const its = t->get_Field(String("id"))->get_Value()->get_LLong();
                        t->get_Field(String("s"))->get_Value(kValueAccessUpdate)->put_String(String::fromUtf8("t" + std::to_string(v)));
                        t->get_Field(String("s"))->put_IsNull(false, kValueAccessUpdate);
                        t->get_Field(String("s"))->put_IsDirty(true);
                        t->UpdateRecord(record);
                        ASSERT_EQ(ExecSqlite("UPDATE h SET s = 't" + std::to_string(v) + "' WHERE id = " + std::to_string(its)),
                                  SQLITE_OK);
                        done << "\n  s = t" << v << " through the table at id " << its;
                        break;
                    }
                    default: {
                        // Refused at its last record by the CHECK: the records
                        // changed before it are put back.
                        long long const last = std::min<long long>(id + 1 + pick(30), kRows);
                        std::string const text = "UPDATE h SET b = CASE WHEN id = " + std::to_string(last) +
                                                 " THEN 9999999 ELSE " + std::to_string(v) + " END WHERE id BETWEEN " +
                                                 std::to_string(id) + " AND " + std::to_string(last);
                        ASSERT_NE(ExecOurs(text), 0u) << text;
                        ASSERT_NE(ExecSqlite(text), SQLITE_OK) << text;
                        done << "\n  " << text << " refused";
                    }
                }
            }
            ASSERT_EQ(rows, kRows) << "seed " << seed << " after" << done.str();
        }
        Reopen();
        ASSERT_EQ(TablesDiffer(), "") << "seed " << seed << " after" << done.str();
        DropLoaded();
    }
}

// A sorted walk that steps on, steps back and jumps: its rows are read
// column by column a stretch at a time, the stretch filled again where the
// cursor leaves it, either way or by a jump. Each position holds the record
// the first walk found there, and each row what its record holds then,
// with records written between the steps (in the stretch read and past it).
TEST_F(HeldCursorWrites, ASortedWalkBackAndByJumpsShowsEachRowAsItsRecordHoldsIt) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        Load(Held(rng));
        std::string const query = std::string(kQuery) + kOrders[1 + seed % 2];
        smart_ptr<I_Cursor> cursor = db->SqlSelect(String::fromUtf8(query), kServerSide, kNoLocks, kScrollable);
        ASSERT_TRUE(cursor);
        std::vector<long long> ids;  // by position - 1
        for (bool on = cursor->FirstRecord(); on; on = cursor->NextRecord()) ids.push_back(CursorRow(*cursor)[0].i);
        ASSERT_EQ(ids.size(), static_cast<std::size_t>(kRows)) << query;
        std::uint32_t position = static_cast<std::uint32_t>(pick(kRows)) + 1;
        ASSERT_TRUE(cursor->put_Position(position));
        std::ostringstream done;
        for (int step = 0; step < 1500; ++step) {
            std::string const context = "seed " + std::to_string(seed) + " step " + std::to_string(step) + " at " +
                                        std::to_string(position) + " of " + query + done.str();
            ASSERT_EQ(CursorRow(*cursor)[0].i, ids[position - 1]) << context;
            ASSERT_EQ(Check(*cursor), "") << context;
            int const move = pick(100);
            if (move < 3) {
                // A record the walk reads soon, or has just read, changes.
                long long const id = ids[std::min<std::size_t>(kRows - 1, position - 1 + static_cast<std::size_t>(pick(40)))];
                std::string const text = "UPDATE h SET a = " + std::to_string(pick(5000)) + ", s = 'w" +
                                         std::to_string(step) + "' WHERE id = " + std::to_string(id);
                Both(text, text);
                done << "\n  " << text;
            }
            if (move < 50 && position < kRows) {
                ASSERT_TRUE(cursor->NextRecord()) << context;
                ++position;
            } else if (move < 90 && position > 1) {
                ASSERT_TRUE(cursor->PrevRecord()) << context;
                --position;
            } else {
                position = static_cast<std::uint32_t>(pick(kRows)) + 1;
                ASSERT_TRUE(cursor->put_Position(position)) << context;
            }
        }
        cursor = nullptr;
        DropLoaded();
    }
}

// A record deleted ahead of the cursor is no row to read, though the copies
// of its cells were read with its neighbours': the cursor says so when it
// reaches it.
TEST_F(HeldCursorWrites, ARecordDeletedAheadIsReportedWhenReached) {
    std::mt19937 rng(7);
    Load(Held(rng));
    smart_ptr<I_Cursor> cursor = db->SqlSelect(String(kQuery), kServerSide, kNoLocks, kScrollable);
    ASSERT_TRUE(cursor && cursor->FirstRecord());
    for (int i = 1; i < 10; ++i) ASSERT_TRUE(cursor->NextRecord());
    ASSERT_EQ(ExecOurs("DELETE FROM h WHERE id = 12"), 0u);
    ASSERT_TRUE(cursor->NextRecord());
    EXPECT_EQ(CursorRow(*cursor)[0].i, 11);
    std::uint32_t code = 0;
    try {
        cursor->NextRecord();
    } catch (xException const& e) {
        code = e.get_ErrorCode();
    }
    EXPECT_EQ(code, 0x70504u);
}

// The same in a sorted walk, whose rows are read from copies of whole
// columns.
TEST_F(HeldCursorWrites, ARecordDeletedAheadInASortedWalkIsReportedWhenReached) {
    std::mt19937 rng(7);
    Load(Held(rng));
    smart_ptr<I_Cursor> cursor =
        db->SqlSelect(String::fromUtf8(std::string(kQuery) + " ORDER BY id DESC"), kServerSide, kNoLocks, kScrollable);
    ASSERT_TRUE(cursor && cursor->FirstRecord());
    for (int i = 1; i < 10; ++i) ASSERT_TRUE(cursor->NextRecord());
    ASSERT_EQ(CursorRow(*cursor)[0].i, kRows - 9);
    ASSERT_EQ(ExecOurs("DELETE FROM h WHERE id = " + std::to_string(kRows - 11)), 0u);
    ASSERT_TRUE(cursor->NextRecord());
    EXPECT_EQ(CursorRow(*cursor)[0].i, kRows - 10);
    std::uint32_t code = 0;
    try {
        cursor->NextRecord();
    } catch (xException const& e) {
        code = e.get_ErrorCode();
    }
    EXPECT_EQ(code, 0x70504u);
}

// A sorted walk gone on past its first runs reads whether each record still
// exists from a copy of the table's records: a record deleted after that
// copy, ahead in the run being read, in a later run or behind the cursor
// and reached by a step back, is still reported when reached, the rows
// before it read as they are.
TEST_F(HeldCursorWrites, ARecordDeletedDeepInASortedWalkIsReportedWhenReached) {
    struct Case {
        char const* columns;
        int walked;  // rows stepped over before the delete
        int ahead;   // the deleted row's distance from the cursor's (negative: behind)
    };
    Case const cases[] = {{"id, a, b, s", 40, 2},     {"id, a, b, s", 40, 30},   {"id, a, b, s", 300, 1},
                          {"id, a, b, s", 1100, 200}, {"id, a, b, s", 300, -5},  {"id, a * 3 + b, UPPER(s) || 'x', a, s", 40, 2},
                          {"id, a * 3 + b, UPPER(s) || 'x', a, s", 600, -40}};
    for (Case const& c : cases) {
        std::mt19937 rng(11);
        Load(Held(rng));
        std::string const context = std::string(c.columns) + ", " + std::to_string(c.walked) + " rows walked, " +
                                    std::to_string(c.ahead) + " ahead";
        std::string const query = std::string("SELECT ") + c.columns + " FROM h ORDER BY id DESC";
        smart_ptr<I_Cursor> cursor = db->SqlSelect(String::fromUtf8(query), kServerSide, kNoLocks, kScrollable);
        ASSERT_TRUE(cursor && cursor->FirstRecord()) << context;
        for (int i = 0; i < c.walked; ++i) ASSERT_TRUE(cursor->NextRecord()) << context;
        // Row p (from 1) of the walk is record kRows - p + 1.
        long long const at = kRows - c.walked;
        long long const gone = at - c.ahead;
        ASSERT_EQ(CursorRow(*cursor)[0].i, at) << context;
        ASSERT_EQ(ExecOurs("DELETE FROM h WHERE id = " + std::to_string(gone)), 0u) << context;
        int const steps = c.ahead > 0 ? c.ahead : -c.ahead;
        for (int i = 1; i < steps; ++i) {
            ASSERT_TRUE(c.ahead > 0 ? cursor->NextRecord() : cursor->PrevRecord()) << context;
            EXPECT_EQ(CursorRow(*cursor)[0].i, c.ahead > 0 ? at - i : at + i) << context;
        }
        std::uint32_t code = 0;
        try {
            if (c.ahead > 0)
                cursor->NextRecord();
            else
                cursor->PrevRecord();
        } catch (xException const& e) {
            code = e.get_ErrorCode();
        }
        EXPECT_EQ(code, 0x70504u) << context;
        cursor = nullptr;
        DropLoaded();
    }
}

// The same deep in a sorted walk, the record deleted another way: through
// the table, in a database in memory, and inside a transaction rolled
// back before the walk reaches it (the record then read as it stands).
enum class DeepChange { kBySql, kByTable, kRolledBack };

void HeldCursorWrites::ExpectADeepChangeSeenWhenReached(DeepChange change) {
    std::mt19937 rng(13);
    Load(Held(rng));
    smart_ptr<I_Cursor> cursor = db->SqlSelect(String::fromUtf8(std::string(kQuery) + " ORDER BY id DESC"),
                                               kServerSide, kNoLocks, kScrollable);
    ASSERT_TRUE(cursor && cursor->FirstRecord());
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(cursor->NextRecord());
    long long const at = kRows - 300, gone = at - 30;
    ASSERT_EQ(CursorRow(*cursor)[0].i, at);
    std::string const deletion = "DELETE FROM h WHERE id = " + std::to_string(gone);
    switch (change) {
        case DeepChange::kBySql: Both(deletion, deletion); break;
        case DeepChange::kByTable: {
            // Record p of h holds id p.
            db->get_BaseDatabase()->get_Table(String("h"))->DeleteRecord(static_cast<RecID>(gone));
            ASSERT_EQ(ExecSqlite(deletion), SQLITE_OK);
            break;
        }
        case DeepChange::kRolledBack:
            ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
            ASSERT_EQ(ExecOurs(deletion), 0u);
            ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
            break;
    }
    for (int i = 1; i < 30; ++i) {
        ASSERT_TRUE(cursor->NextRecord());
        ASSERT_EQ(Check(*cursor), "") << i << " rows on";
    }
    std::uint32_t code = 0;
    try {
        ASSERT_TRUE(cursor->NextRecord());
        EXPECT_EQ(Check(*cursor), "");
        EXPECT_EQ(CursorRow(*cursor)[0].i, gone);
    } catch (xException const& e) {
        code = e.get_ErrorCode();
    }
    EXPECT_EQ(code, change == DeepChange::kRolledBack ? 0u : 0x70504u);
    cursor = nullptr;
    DropLoaded();
}

TEST_F(HeldCursorWrites, ARecordDeletedThroughTheTableDeepInASortedWalkIsReportedWhenReached) {
    ExpectADeepChangeSeenWhenReached(DeepChange::kByTable);
}

TEST_F(HeldCursorWrites, ADeleteRolledBackDeepInASortedWalkLeavesTheRowAsItStands) {
    ExpectADeepChangeSeenWhenReached(DeepChange::kRolledBack);
}

class HeldCursorWritesInMemory : public HeldCursorWrites {
protected:
    void SetUp() override {
        storage = kStorage_RAM;
        HeldCursorWrites::SetUp();
    }
};

TEST_F(HeldCursorWritesInMemory, ARecordDeletedDeepInASortedWalkIsReportedWhenReached) {
    ExpectADeepChangeSeenWhenReached(DeepChange::kBySql);
    ExpectADeepChangeSeenWhenReached(DeepChange::kByTable);
}

// The records from the cursor's row on deleted under it: the table's files
// are cut back to the last record left, and the walk ends there, at any
// place of the runs' chunks (the count of records the walk compares with is
// kept between steps only while nothing was written).
TEST_F(HeldCursorWrites, ATailDeletedUnderTheCursorEndsTheWalk) {
    for (int const at : {10, 1024, 1025, 1100, kRows - 1, kRows}) {
        std::mt19937 rng(static_cast<unsigned>(at));
        Load(Held(rng));
        {
            smart_ptr<I_Cursor> cursor = db->SqlSelect(String(kQuery), kServerSide, kNoLocks, kScrollable);
            ASSERT_TRUE(cursor && cursor->FirstRecord());
            for (int i = 1; i < at; ++i) ASSERT_TRUE(cursor->NextRecord()) << at;
            ASSERT_EQ(CursorRow(*cursor)[0].i, at);
            ASSERT_EQ(Check(*cursor), "") << at;
            Both("DELETE FROM h WHERE id >= " + std::to_string(at), "DELETE FROM h WHERE id >= " + std::to_string(at));
            bool more = true;
            std::uint32_t code = 0;
            try {
                more = cursor->NextRecord();
            } catch (xException const& e) {
                code = e.get_ErrorCode();
            }
            EXPECT_EQ(code, 0u) << at;
            EXPECT_FALSE(more) << at;
            // Back over the rows left, each as SQLite has it.
            if (at > 1) {
                ASSERT_TRUE(cursor->PrevRecord()) << at;
                ASSERT_EQ(Check(*cursor), "") << at;
            }
        }
        ASSERT_EQ(TablesDiffer(), "") << at;
        DropLoaded();
    }
}

// A text rewritten in place (its page keeps it: no length, no reference
// and no NULL mark moves) under a cursor that holds copies of the record's
// cells: the row read after shows the new text, whether the column takes
// NULLs or not and whoever writes it.
TEST_F(HeldCursorWrites, ATextRewrittenInPlaceShowsInTheRowsCopiedBefore) {
    struct Case {
        char const* name;
        bool notNull;
        bool byTable;  // the host through the table, else an UPDATE
    } const cases[] = {
        {"NOT NULL, through the table", true, true},
        {"NOT NULL, by UPDATE", true, false},
        {"nullable, through the table", false, true},
        {"nullable, by UPDATE", false, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TableSpec n;
        n.name = "n";
        n.columns = {{"id", kTypeLong, 0, false, "INTEGER"}, {"s", kTypeVarChar, 40, false, "TEXT"}};
        n.columns[1].notNull = c.notNull;
        for (int i = 1; i <= kRows; ++i) n.rows.push_back({Cell::Int(i), Cell::Text("old" + std::to_string(1000 + i))});
        Load(n);
        char const* const query = "SELECT id, UPPER(s) || 'x', s FROM n";
        smart_ptr<I_Cursor> cursor = db->SqlSelect(String(query), kServerSide, kNoLocks, kScrollable);
        ASSERT_TRUE(cursor && cursor->FirstRecord());
        for (int i = 1; i < 5; ++i) ASSERT_TRUE(cursor->NextRecord());
        // Record 8, ahead of the row, gets a text of the same length.
        if (c.byTable) {
            smart_ptr<I_TableEx> t = db->get_BaseDatabase()->get_Table(String("n"));
            ASSERT_TRUE(t->put_RecID(8));
            I_FieldEx* f = t->get_Field(String("s"));
            f->get_Value(kValueAccessUpdate)->put_String(String("new1008"));
            f->put_IsNull(false, kValueAccessUpdate);
            f->put_IsDirty(true);
            t->UpdateRecord(8);
        } else {
            ASSERT_EQ(ExecOurs("UPDATE n SET s = 'new1008' WHERE id = 8"), 0u);
        }
        ASSERT_EQ(ExecSqlite("UPDATE n SET s = 'new1008' WHERE id = 8"), SQLITE_OK);
        for (int i = 5; i < 8; ++i) ASSERT_TRUE(cursor->NextRecord());
        Row ours = CursorRow(*cursor);
        ASSERT_FALSE(ours.empty());
        EXPECT_EQ(DiffRows({ours}, RunSqlite(std::string(query) + " WHERE id = 8"), Compare::kOrdered), "");
        cursor = nullptr;
        DropLoaded();
    }
}

// The same over a long text (kept in pages of its own past a page's
// length) and bytes: each rewritten to the same length, shorter and
// longer, while the cursor stands a few rows before, in the records'
// order and sorted; the row read after shows what the record holds, and
// so does a row read before, rewritten behind the cursor and read again.
TEST_F(HeldCursorWrites, ALongTextOrBytesRewrittenShowInTheRowsCopiedBefore) {
    struct Kind {
        char const* type;
        bool bytes;
        int length;  // of each value loaded
    } const kinds[] = {{"VARCHAR(40)", false, 12}, {"TEXT", false, 12}, {"TEXT", false, 5000},
                       {"BLOB", true, 12},        {"BLOB", true, 6000}};
    int const deltas[] = {0, -5, 7, 3000};
    struct Query {
        char const* select;
        char const* order;
    } const queries[] = {{"SELECT id, s FROM n", ""},
                         {"SELECT id, LENGTH(s), s FROM n", ""},
                         {"SELECT id, s FROM n", " ORDER BY id DESC"}};
    // A value of `length` characters (or bytes, in hex) that tells its
    // record and its generation apart.
    auto value = [](bool bytes, int length, int id, char gen) {
        std::string v = std::string(1, gen) + std::to_string(1000 + id);
        while (static_cast<int>(v.size()) < length) v += static_cast<char>('a' + (v.size() * 7 + id) % 26);
        v.resize(static_cast<std::size_t>(length));
        return bytes ? orx::test::BlobLiteral(v) : "'" + v + "'";
    };
    for (Kind const& k : kinds) {
        for (int delta : deltas) {
            // A VARCHAR(40) refuses the longest: no rewrite to check.
            if (k.length + delta > 40 && *k.type == 'V') continue;
            for (Query const& q : queries) {
                std::string const query = std::string(q.select) + q.order;
                SCOPED_TRACE(std::string(k.type) + " of " + std::to_string(k.length) + " rewritten " +
                             std::to_string(delta) + ": " + query);
                std::string const make = std::string("CREATE TABLE n (id INTEGER, s ") + k.type + ")";
                Both(make, make);
                for (int i = 1; i <= kRows; i += 100) {
                    std::string add = "INSERT INTO n VALUES ";
                    for (int j = i; j < i + 100 && j <= kRows; ++j)
                        add += (j > i ? ", (" : "(") + std::to_string(j) + ", " + value(k.bytes, k.length, j, 'o') + ")";
                    Both(add, add);
                }
                bool const sorted = *q.order != 0;
                int const before = sorted ? kRows - 4 : 5, target = sorted ? kRows - 7 : 8;
                smart_ptr<I_Cursor> cursor = db->SqlSelect(String::fromUtf8(query), kServerSide, kNoLocks, kScrollable);
                ASSERT_TRUE(cursor && cursor->FirstRecord());
                for (int i = 1; i < 5; ++i) ASSERT_TRUE(cursor->NextRecord());
                ASSERT_EQ(CursorRow(*cursor)[0].i, before);
                std::string const change = "UPDATE n SET s = " +
                                           value(k.bytes, std::max(1, k.length + delta), target, 'w') +
                                           " WHERE id = " + std::to_string(target);
                Both(change, change);
                for (int i = 5; i < 8; ++i) ASSERT_TRUE(cursor->NextRecord());
                Row ours = CursorRow(*cursor);
                ASSERT_FALSE(ours.empty());
                EXPECT_EQ(DiffRows({ours}, RunSqlite(std::string(q.select) + " WHERE id = " + std::to_string(target)),
                                   Compare::kOrdered)
                              .substr(0, 400),
                          "");
                // A row read before, rewritten behind the cursor, read again.
                std::string const back = "UPDATE n SET s = " +
                                         value(k.bytes, std::max(1, k.length - delta), before, 'b') +
                                         " WHERE id = " + std::to_string(before);
                Both(back, back);
                for (int i = 0; i < 3; ++i) ASSERT_TRUE(cursor->PrevRecord());
                ours = CursorRow(*cursor);
                ASSERT_FALSE(ours.empty());
                EXPECT_EQ(DiffRows({ours}, RunSqlite(std::string(q.select) + " WHERE id = " + std::to_string(before)),
                                   Compare::kOrdered)
                              .substr(0, 400),
                          "");
                cursor = nullptr;
                Both("DROP TABLE n", "DROP TABLE n");
            }
        }
    }
}

}  // namespace
}  // namespace orx::zsql::test
