// The result cursor: its modes and read-only rules, the record locks it
// holds under its id, the ODBC navigation, the original tables, the
// refusals and fixed answers, and its life beside its database's.
#include <gtest/gtest.h>

#include <functional>

#include "database/i_database.h"
#include "fields/i_field_ex.h"
#include "expressions/parameter_def.h"
#include "sql/cursor.h"
#include "sql/cursor_variables.h"
#include "sql/sql_environment.h"
#include "sql/string_dumper.h"
#include "sql/i_sql_database.h"
#include "sql/sql_test_support.h"
#include "support/error_of.h"
#include "fields/field_factory.h"
#include "fields/field_imp.h"
#include "storage/tables/table_storage_join.h"
#include "tables/derived/table_indirect.h"
#include "tables/derived/table_join.h"
#include "database/i_database_ex.h"

namespace orx::zsql::test {
namespace {

using orx::test::ErrorOf;

// A default Refusal means nothing was thrown: code 0 and an empty argument, so a case that expects
// no error can compare with 0 like the others.
struct Refusal {
    std::uint32_t code = 0;
    std::string arg;
};

// Runs f and copies what the caught xException says before the handler ends and the exception
// goes. An exception of another type passes through and fails the test.
Refusal RefusalOf(std::function<void()> const& f) {
    try {
        f();
    } catch (xException const& e) {
        // An error without arguments, or with a null first one, gives an empty arg; further
        // arguments are dropped.
        char16_t const* a = e.get_ArgCount() > 0 ? e.get_Arg(0) : nullptr;
        return {e.get_ErrorCode(), a ? String(a).toUtf8() : std::string()};
    }
    return {};
}

// Must differ from the id of each cursor under test, since a cursor locks under its id and a probe
// with the same id could not stand for another owner.
constexpr std::uint16_t kOtherOwner = 30000;  // owners are 1..32767

// Gives each test a table T with three records whose field f holds 1, 2 and 3, and helpers that
// put a cursor over it or probe its locks from outside.
class CursorTest : public SqlTest {
protected:
    void SetUp() override {
        SqlTest::SetUp();
        // A plain pointer that keeps nothing alive, so it serves only while db does.
        ex = static_cast<I_SqlDatabaseEx*>(db->QueryInterface(I_SqlDatabaseEx::kIID));
        t = db->get_BaseDatabase()->get_Table(String("T"));
        // The tests count on ids 1 to 3 with f equal to the id: the lock checks loop over those
        // ids, and the variable test reads 2 at position 2.
        for (int v : {1, 2, 3}) Add(v);
    }
    void TearDown() override {
        // The table reference goes before the base class takes the database down.
        t = nullptr;
        SqlTest::TearDown();
    }

    // Adds a record with f = v and returns its id. SetBlank has to come first, as it resets the
    // values that the next lines fill in.
    RecID Add(int v) {
        t->SetBlank(kValueAccessNew);
        I_FieldEx* f = t->get_Field(String("f"));
        f->get_Value(kValueAccessUpdate)->put_LLong(v);
        f->put_IsNull(false, kValueAccessUpdate);
        f->put_IsDirty(true);
        return t->AddRecord();
    }
    // A result over all records of T.
    smart_ptr<I_TableEx> Result() {
        smart_ptr<Table_Indirect> r(new Table_Indirect(t, String("R"), -100, 4));
        r->AppendAllOriginalFields();
        // A null condition filters nothing out, so all three records are in the result.
        r->put_Where(nullptr);
        return smart_ptr<I_TableEx>(r.get());
    }
    // Makes a cursor ready for use, over a fresh Result() unless a table is given. Init is a step
    // apart from construction and is where the locks are taken, so it may throw; the conflict test
    // calls it by hand for that reason.
    smart_ptr<Cursor> Over(ECursorLocation location, ELockType lock, smart_ptr<I_TableEx> table = nullptr) {
        smart_ptr<Cursor> c(new Cursor(ex, table ? table : Result(), location, lock, kScrollable, String("q")));
        c->Init();
        return c;
    }
    // Whether another owner may take a lock of the kind on the record.
    bool OthersMayLock(RecID id, std::uint8_t kind) {
        // LockRecord answers true when the lock is refused. A lock that is granted is given back
        // at once, so a probe leaves nothing behind that would disturb the next check. Kind 1 is
        // shared, 2 exclusive.
        if (t->LockRecord(id, kind, kOtherOwner)) return false;
        t->UnlockRecord(id, kOtherOwner);
        return true;
    }

    // A join of T's records 1, 2, 3 with those of a new table R (no table
    // of the database itself), one column of each.
    smart_ptr<Table_Join> JoinOfT(smart_ptr<I_TableEx>& r) {
        // r comes back to the caller as well, because the tests hold on to R beside the join built
        // on it.
        smart_ptr<I_Database> base = db->get_BaseDatabase();
        r = base->CreateTable(String("R"));
        r->CreateField(String("y"), kTypeLong, 0, nullptr);
        // The records stay blank: only their ids 1 to 3 matter, for the pairs below.
        for (int i = 0; i < 3; ++i) {
            r->SetBlank(kValueAccessNew);
            r->AddRecord();
        }
        auto* dbx = static_cast<I_DatabaseEx*>(base->QueryInterface(I_DatabaseEx::kIID));
        smart_ptr<Table_Join> join(new Table_Join(dbx, String("J"), -50));
        // The 2 matches the two tables appended next; each pair below then names a record of T
        // first and one of R second, in that same order.
        smart_ptr<TableStorage_Join_Array> rows(new TableStorage_Join_Array(join.get(), 2));
        rows->AppendOriginalTable(new TableOrAlias(t));
        rows->AppendOriginalTable(new TableOrAlias(r));
        for (auto [p, q] : std::vector<std::pair<RecID, RecID>>{{1, 1}, {2, 2}, {3, 3}}) rows->AddPair(p, q);
        join->put_Storage(smart_ptr<I_TableStorage>(rows.get()));
        // Column numbers start at 1 and follow the order of the tables: T's first field gets 1,
        // R's gets 2.
        std::uint32_t column = 1;
        for (I_TableEx* table : {t.get(), r.get()}) {
            smart_ptr<I_FieldEx> clone = CloneField(table->get_FieldEx(1), join.get());
            dynamic_cast<Field_Imp*>(clone.get())->put_JoinColumnIndex(column++);
        }
        return join;
    }

    I_SqlDatabaseEx* ex = nullptr;
    smart_ptr<I_TableEx> t;
};

// Each case opens a cursor, probes its locks as another owner, tries an add and then releases it.
// The client cursor asked for read-write ends up read-only, so it holds shared locks and refuses
// the add just as the second case does.
TEST_F(CursorTest, TheLockTypeDecidesTheLocksAndTheChanges) {
    struct Case {
        char const* what;
        ECursorLocation location;
        ELockType lock;
        // What get_LockType answers afterwards, which may be less than was asked for.
        ELockType effective;
        bool othersRead;   // another owner may lock shared
        bool othersWrite;  // another owner may lock exclusive
        // The error code AddRecord must give, or 0 where the add must succeed.
        std::uint32_t addRefused;
    } const cases[] = {
        {"server, no locks", kServerSide, kNoLocks, kNoLocks, true, true, 0},
        {"server, read-only", kServerSide, kReadOnly, kReadOnly, true, false, 0x56500},
        {"server, read-write", kServerSide, kReadWrite, kReadWrite, false, false, 0},
        {"client, read-write", kClientSide, kReadWrite, kReadOnly, true, false, 0x56500},
    };
    // The cases share T, and those whose add succeeds leave a record more in it. The checks stay
    // right because they look at ids 1 to 3 only.
    for (Case const& c : cases) {
        smart_ptr<Cursor> cursor = Over(c.location, c.lock);
        EXPECT_EQ(cursor->get_LockType(), c.effective) << c.what;
        for (RecID id = 1; id <= 3; ++id) {
            EXPECT_EQ(OthersMayLock(id, 1), c.othersRead) << c.what << " record " << id;
            EXPECT_EQ(OthersMayLock(id, 2), c.othersWrite) << c.what << " record " << id;
        }
        Refusal r = RefusalOf([&] { cursor->AddRecord(); });
        EXPECT_EQ(r.code, c.addRefused) << c.what;
        // The refusal names the cursor by its id; without a refusal there is no argument to
        // compare.
        if (r.code) {
            EXPECT_EQ(r.arg, std::to_string(cursor->get_CursorID())) << c.what;
        }
        EXPECT_EQ(cursor->get_IsReadOnly(), c.effective == kReadOnly) << c.what;
        // Drops the only reference, which ends the cursor here and not at the end of the loop
        // body, so the locks can be probed again below.
        cursor = nullptr;
        // The cursor's locks went with it.
        for (RecID id = 1; id <= 3; ++id) EXPECT_TRUE(OthersMayLock(id, 2)) << c.what << " after, record " << id;
    }
    EXPECT_EQ(db->get_CursorCount(), 0u);
}

TEST_F(CursorTest, AddedRecordsAreLockedAndConflictsAreCodedErrors) {
    smart_ptr<Cursor> writer = Over(kServerSide, kReadWrite);
    RecID added = writer->AddRecord();
    ASSERT_NE(added, 0u);
    // Even a shared lock is refused, so the new record is held exclusively, like those locked by
    // Init.
    EXPECT_FALSE(OthersMayLock(added, 1));
    writer->UpdateRecord(1);
    writer->DeleteRecord(2);  // a position of the result
    // A second cursor meets the first one's locks.
    smart_ptr<Cursor> reader(new Cursor(ex, Result(), kServerSide, kReadOnly, kForwardOnly, String("q2")));
    // The reader is built without Over so that the test still holds it after Init has thrown. It
    // wants shared locks on records the writer holds exclusively.
    Refusal r = RefusalOf([&] { reader->Init(); });
    EXPECT_EQ(r.code, 0x70505u);
    EXPECT_FALSE(r.arg.empty());
    // Both cursors must go before the last probe, as either could hold a lock on the added record.
    writer = nullptr;
    reader = nullptr;
    EXPECT_TRUE(OthersMayLock(added, 2));
}

TEST_F(CursorTest, TheReadOnlyAnswerIsKeptPerActionKind) {
    smart_ptr<Cursor> cursor = Over(kServerSide, kNoLocks);
    EXPECT_FALSE(cursor->get_IsReadOnly());
    // Asks about another kind of action than the line before, so an answer kept for one kind must
    // not stand in for the other.
    EXPECT_FALSE(cursor->get_IsReadOnlyEx(Cursor::kDeleteAll));
    cursor->put_Table(Result());  // a new table is asked afresh
    EXPECT_FALSE(cursor->get_IsReadOnlyEx(Cursor::kAdd));
    EXPECT_NE(cursor->AddRecord(), 0u);
    // These three answer false even though the add just above succeeded, so they don't tell
    // whether the cursor takes changes; get_IsReadOnlyEx does.
    EXPECT_FALSE(cursor->CanInsert());
    EXPECT_FALSE(cursor->CanUpdate());
    EXPECT_FALSE(cursor->CanDelete());
}

TEST_F(CursorTest, TheOdbcMovesKeepAOneBasedPosition) {
    smart_ptr<Cursor> c = Over(kServerSide, kNoLocks);
    EXPECT_TRUE(c->get_BOF());
    EXPECT_TRUE(c->FirstRecord_ODBC());
    EXPECT_EQ(c->get_Position(), 1u);
    std::vector<bool> moves;
    // From position 1 the moves reach 2, then 3, then run past the end, which gives true, true,
    // false.
    for (int i = 0; i < 3; ++i) moves.push_back(c->NextRecord_ODBC());
    EXPECT_EQ(moves, (std::vector<bool>{true, true, false}));
    EXPECT_TRUE(c->get_EOF());
    // A second move past the end fails too and goes no further: one step back still lands on
    // record 3.
    EXPECT_FALSE(c->NextRecord_ODBC());
    EXPECT_TRUE(c->PrevRecord_ODBC());  // back on the last record
    EXPECT_FALSE(c->get_EOF());
    EXPECT_EQ(c->get_Position(), 3u);
    EXPECT_TRUE(c->PrevRecord_ODBC());
    EXPECT_EQ(c->get_Position(), 2u);
    EXPECT_TRUE(c->put_Position(3));
    // Position 9 of 3 is refused, and the cursor does not stay on record 3 but goes back to before
    // the first record.
    EXPECT_FALSE(c->put_Position(9));
    EXPECT_TRUE(c->get_BOF());
    EXPECT_TRUE(c->LastRecord_ODBC());
    EXPECT_EQ(c->get_Position(), 3u);
    // An empty result.
    t->DeleteAllRecords(nullptr);
    // A new cursor is needed, since c was opened while the records were still there. The empty one
    // is at its end from the start.
    smart_ptr<Cursor> empty = Over(kServerSide, kNoLocks);
    EXPECT_TRUE(empty->get_EOF());
    EXPECT_FALSE(empty->NextRecord_ODBC());
    EXPECT_FALSE(empty->FirstRecord_ODBC());
}

TEST_F(CursorTest, OriginalTablesRefusalsAndFixedAnswers) {
    smart_ptr<Cursor> c = Over(kServerSide, kNoLocks);
    // The cursor looks through the result to the table behind it: the name is T, not the R that
    // Result() gives.
    EXPECT_EQ(c->get_OriginalTablesCount(), 1u);
    EXPECT_EQ(c->get_OriginalTableName(1).toUtf8(), "T");
    // Indexes run from 1 to the count, so 0 and 2 are the nearest bad ones. The argument is "1"
    // for both, so it does not repeat the index asked for.
    for (std::uint32_t bad : {0u, 2u}) {
        Refusal r = RefusalOf([&] { c->get_OriginalTableName(bad); });
        EXPECT_EQ(r.code, 0x54501u);
        EXPECT_EQ(r.arg, "1");
    }
    EXPECT_EQ(RefusalOf([&] { c->Truncate(); }).arg, "Truncate for cursor");
    EXPECT_EQ(RefusalOf([&] { c->CreateKeyValue(String("k"), 0); }).arg, "KeyValue_ForTable for cursor");
    EXPECT_EQ(ErrorOf([&] { c->DropKeyValue(nullptr); }), 0xA000u);
    EXPECT_TRUE(c->get_IsTemporary());
    EXPECT_FALSE(c->get_IsSystem());
    EXPECT_TRUE(c->get_IndexChanges());
    EXPECT_EQ(c->get_KeyValueCount(), 0u);
    // Refused by a null answer and not by an error, and the field count stays 1.
    EXPECT_FALSE(c->CreateField(String("g"), 8, 0, nullptr));
    EXPECT_EQ(c->get_FieldCount(), 1u);
    EXPECT_NE(c->get_Field(String("f")), nullptr);
    EXPECT_EQ(c->get_RecordCount(), 3u);
    EXPECT_EQ(c->get_Query().toUtf8(), "q");
    EXPECT_NE(c->QueryInterface(I_Cursor::kIID), nullptr);
    EXPECT_NE(c->QueryInterface(I_Cursor::kIID_Table), nullptr);
    EXPECT_NE(c->ToArraySet(), nullptr);
    // Without a table the cursor is its own one original table, and empty.
    smart_ptr<Cursor> bare(new Cursor(ex, kClientSide, kNoLocks, kScrollable, String()));
    EXPECT_EQ(bare->get_OriginalTablesCount(), 1u);
    EXPECT_EQ(bare->get_OriginalTableName(1).toUtf8(), "");
    EXPECT_EQ(bare->get_RecordCount(), 0u);
    EXPECT_TRUE(bare->get_EOF());
    EXPECT_FALSE(bare->NextRecord_ODBC());
    // With no table to add to, the answer is 0, which is no record id, and nothing is thrown.
    EXPECT_EQ(bare->AddRecord(), 0u);
    EXPECT_EQ(bare->ToArraySet(), nullptr);
    EXPECT_NE(bare->get_CursorID(), c->get_CursorID());
    EXPECT_EQ(db->get_CursorCount(), 2u);
}

// A cursor kept past its database's Close refuses every call that would
// reach its records or its definition, saying the database is closed.
TEST_F(CursorTest, ACursorOutlivingItsDatabaseRefusesWithTheDatabaseClosed) {
    smart_ptr<Cursor> c = Over(kServerSide, kReadOnly);
    // Taken before Close, to show below that the id can still be read afterwards.
    std::uint16_t id = c->get_CursorID();
    db->get_BaseDatabase()->Close();
    // The calls capture c by reference, so c must stay set until the loop has run them all.
    std::vector<std::pair<char const*, std::function<void()>>> const calls = {
        {"get_RecordCount", [&] { c->get_RecordCount(); }},
        {"get_FieldCount", [&] { c->get_FieldCount(); }},
        {"get_Field", [&] { c->get_Field(String("a")); }},
        {"get_FieldEx", [&] { c->get_FieldEx(1); }},
        {"FirstRecord", [&] { c->FirstRecord(); }},
        {"FirstRecord_ODBC", [&] { c->FirstRecord_ODBC(); }},
        {"NextRecord", [&] { c->NextRecord(); }},
        {"put_Position", [&] { c->put_Position(1); }},
        {"get_EOF", [&] { c->get_EOF(); }},
        {"SelectAllRecords", [&] { c->SelectAllRecords(); }},
        {"AddRecord", [&] { c->AddRecord(); }},
    };
    for (auto const& [what, call] : calls) EXPECT_EQ(ErrorOf(call), 0x59505u) << what;
    // Close has cut the cursor's ties to both the database and its table, and taken it off the
    // list although c still holds it.
    EXPECT_EQ(c->get_DatabaseEx(), nullptr);
    EXPECT_FALSE(c->get_Table());
    EXPECT_EQ(c->get_CursorID(), id);
    EXPECT_EQ(db->get_CursorCount(), 0u);
    c = nullptr;  // goes quietly
}

// A cursor whose owned table cannot be dropped (a join result, no table of
// the database) still leaves the database's list, which would otherwise
// hold it after it is gone.
TEST_F(CursorTest, ACursorWhoseOwnedTableCannotGoLeavesTheList) {
    smart_ptr<I_TableEx> r;
    smart_ptr<Table_Join> join = JoinOfT(r);
    smart_ptr<Table_Indirect> result(new Table_Indirect(smart_ptr<I_TableEx>(join.get()), String(), 0, 5));
    result->AppendAllOriginalFields();
    smart_ptr<Cursor> c = Over(kServerSide, kNoLocks, smart_ptr<I_TableEx>(result.get()));
    // From here the cursor has to drop the join when it ends, which fails because the database has
    // no such table.
    c->put_OwnsTable(smart_ptr<I_TableEx>(join.get()));
    EXPECT_EQ(db->get_CursorCount(), 1u);
    c = nullptr;
    EXPECT_EQ(db->get_CursorCount(), 0u);
}

TEST_F(CursorTest, ReleasedCursorsGiveTheirIdsBack) {
    smart_ptr<Cursor> first = Over(kServerSide, kNoLocks);
    std::uint16_t id = first->get_CursorID();
    // The first cursor has to be gone before the second is made, otherwise its id would still be
    // taken.
    first = nullptr;
    EXPECT_EQ(db->get_CursorCount(), 0u);
    smart_ptr<Cursor> again = Over(kServerSide, kNoLocks);
    EXPECT_EQ(again->get_CursorID(), id);
    // A cursor the database hands out is the cursor itself.
    EXPECT_EQ(db->get_Cursor(1).get(), static_cast<I_Cursor*>(again.get()));
}

TEST_F(CursorTest, PrepareKeepsTheTextsFirstStatement) {
    smart_ptr<Cursor> c(new Cursor(ex, kServerSide, kNoLocks, kForwardOnly, String()));
    // The query keeps the whole text while the node holds only the first statement: running it
    // below logs one word, and the b is absent.
    EXPECT_EQ(c->Prepare(String("LOG caf\u00e9; LOG b")), 0u);
    ASSERT_TRUE(c->get_StatementNode());
    EXPECT_EQ(c->get_Query().toUtf8(), "LOG caf\u00e9; LOG b");
    // The node holds the word as written: the text reached the lexer as UTF-8.
    SqlEnvironment env(ex, String("x"), nullptr);
    c->get_StatementNode()->ExecuteSql(env, nullptr);
    EXPECT_EQ(Log(), (std::vector<std::string>{"caf\u00e9"}));
    EXPECT_EQ(c->Execute(), 0u);
    EXPECT_FALSE(c->get_Table());  // a plain cursor makes no table of its own
    EXPECT_NE(ErrorOf([&] { c->Prepare(String("BAD")); }), 0u);
}

}  // namespace
}  // namespace orx::zsql::test

namespace orx::zsql::test {
namespace {

TEST_F(CursorTest, RowsMoveIntoVariablesOfTheRightCount) {
    smart_ptr<Cursor> c = Over(kServerSide, kNoLocks);
    SqlEnvironment env(ex, String("x"), nullptr);
    // Builds a list of n user variables, @v1 to @vn, that owns its items.
    auto variables = [&](int n) {
        VariableList list(10, kOwnItems);
        for (int i = 1; i <= n; ++i) list.AddItem(GetUserVariable(&env, String("@v") << i));
        return list;
    };
    // No variables at all has its own code; a number other than the column count, here 2 for 1,
    // has another. The last argument also demands that there be no more than one row.
    EXPECT_EQ(ErrorOf([&] { CheckCursorForVariable(*c, variables(0), false); }), 0x21501u);
    EXPECT_EQ(ErrorOf([&] { CheckCursorForVariable(*c, variables(2), false); }), 0x21502u);
    EXPECT_EQ(ErrorOf([&] { CheckCursorForVariable(*c, variables(1), true); }), 0x21502u);  // 3 rows for one
    EXPECT_EQ(ErrorOf([&] { CheckCursorForVariable(*c, variables(1), false); }), 0u);
    VariableList one = variables(1);
    // Record 2 has f = 2, so the value read back shows that the current row is fetched and not the
    // first.
    c->put_Position(2);
    FetchCursorRowToVariables(*c, one);
    EXPECT_EQ(one.get_ItemAt(1)->llong_val(0), 2);
    // An empty result makes every variable NULL.
    t->DeleteAllRecords(nullptr);
    smart_ptr<Cursor> empty = Over(kServerSide, kNoLocks);
    // The single-row demand allows zero rows. The variable still holds 2 from above, so the NULL
    // below must come from the fetch.
    EXPECT_EQ(ErrorOf([&] { CheckCursorForVariable(*empty, one, true); }), 0u);
    FetchCursorRowToVariables(*empty, one);
    EXPECT_TRUE(one.get_ItemAt(1)->is_null());
}

// Entry n of kTabs is a string of n tabs, up to ten at kMaxLevel. Writing tabs by hand leaves
// mLevel at 0.
TEST(StringDumperTest, LinesAndIndentation) {
    StringDumper d;
    d.mText << StringDumper::kTabs[2] << "<row>";
    d.WriteNewLine();
    EXPECT_EQ(d.mText.toUtf8(), "\t\t<row>\n");
    EXPECT_EQ(std::string(StringDumper::kTabs[StringDumper::kMaxLevel]), std::string(10, '\t'));
    EXPECT_EQ(d.mLevel, 0u);
}

}  // namespace
}  // namespace orx::zsql::test

namespace orx::zsql::test {
namespace {

// A cursor over a join result refuses what would change its rows and
// updates the current row through the join.
TEST_F(CursorTest, OverAJoinOnlyTheCurrentRowMayBeUpdated) {
    smart_ptr<I_TableEx> r;
    smart_ptr<Table_Join> join = JoinOfT(r);
    smart_ptr<Table_Indirect> result(new Table_Indirect(smart_ptr<I_TableEx>(join.get()), String("JR"), -51, 5));
    result->AppendAllOriginalFields();
    smart_ptr<Cursor> c = Over(kServerSide, kNoLocks, smart_ptr<I_TableEx>(result.get()));
    // The general answer is read-only as soon as adds and deletes are barred, so a caller that
    // wants to update one row must ask for kUpdate.
    EXPECT_TRUE(c->get_IsReadOnly());
    EXPECT_FALSE(c->get_IsReadOnlyEx(Cursor::kUpdate));
    struct Refused {
        char const* what;
        std::function<void()> change;
    } const refused[] = {
        {"add", [&] { c->AddRecord(); }},
        {"delete", [&] { c->DeleteRecord(1); }},
        {"delete all", [&] { c->DeleteAllRecords(nullptr); }},
        {"update all", [&] { c->UpdateAllRecords(nullptr); }},
    };
    for (Refused const& x : refused) EXPECT_EQ(ErrorOf(x.change), 0x56500u) << x.what;
    EXPECT_EQ(ErrorOf([&] { c->UpdateRecord(1); }), 0u);
    // The count passes through the result and the join to the tables below, in the order they were
    // appended: T is 1, R is 2.
    EXPECT_EQ(c->get_OriginalTablesCount(), 2u);
    EXPECT_EQ(c->get_OriginalTableName(2).toUtf8(), "R");
    EXPECT_EQ(RecordCount(db.get()), 3u);
    // Released from the outside in: the cursor stands on the result, the result on the join, and
    // the join on r, which goes last.
    c = nullptr;
    result = nullptr;
    join = nullptr;
}

}  // namespace
}  // namespace orx::zsql::test
