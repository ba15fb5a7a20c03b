// The SQLite database, statement and cursor objects: lifecycle, several
// commands in one text, binds of every value type, multi-row binds, column
// metadata, values typed by storage class, both cursor kinds, and the
// refusals with their messages.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "kernel/errors/exceptions.h"
#include "kernel/process/startup.h"
#include "sql/sqlite/i_sqlite.h"
#include "sql/sqlite/sqlite_library.h"
#include "sql/sqlite/sqlite_cursor_text.h"
#include "support/temp_folder.h"
#include "zshared/streams/disk_location.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value_binary.h"
#include "zshared/values/value_factory.h"
#include "zshared/values/value_string.h"

namespace orx::zsql {
namespace {

// The message (second argument) of the xSqliteError a call throws; "" for none.
std::string MessageOf(std::function<void()> const& f, std::uint32_t* code = nullptr) {
    // An exception of another type is not caught here, so it reaches the test framework and fails
    // the test instead of passing as a message.
    try {
        f();
    } catch (xException const& e) {
        // The code is written only when something was thrown. A caller that passes the same
        // variable twice keeps the earlier code if the second call does not throw.
        if (code) *code = e.get_ErrorCode();
        // Arguments count from 0, so 1 is the second. A null argument gives "<no message>", which
        // keeps a throw without text apart from "", the answer for no throw.
        char16_t const* m = e.get_Arg(1);
        return m ? String(m).toUtf8() : std::string("<no message>");
    }
    return "";
}

// Gives each test a started runtime, a temporary folder of its own and one open, new database in
// it, so no test sees another's files or connections.
class SqliteObjects : public ::testing::Test {
protected:
    void SetUp() override {
        // The runtime starts before the first library object is made, and TearDown stops it after
        // the last one held here is released.
        ZephrineInit(16u << 20);
        folder = std::make_unique<orx::test::TempFolder>();
        db = Make("a.sqlite");
        db->Create();
    }
    void TearDown() override {
        // The order matters: the database lets go of its file before the folder goes, and both go
        // before the runtime stops. Left to the destructor of the fixture, they would be released
        // after ZephrineShutDown().
        db = nullptr;
        folder = nullptr;
        ZephrineShutDown();
    }
    smart_ptr<I_SqliteDatabase> Make(std::string const& name, int retries = 0, int sleep = 0) {
        // This makes the object without opening or creating a file; the caller chooses Create() or
        // Open(). The name is joined to the folder's path, so even ":memory:" arrives as the last
        // part of a longer path.
        return CreateSqliteDatabase(CreateDiskLocation(String::fromUtf8(folder->str() + "/" + name)), retries, sleep);
    }
    // The cells of the statement's query, row by row, as text ("NULL" for NULL).
    std::vector<std::string> Rows(char const* sql, ECursorLocation where = kClientSide) {
        smart_ptr<I_SqliteStatement> st = db->CreateStatement(String(sql));
        st->Prepare();
        smart_ptr<I_SqliteCursor> c = st->SqlSelect(where);
        std::vector<std::string> out;
        // A new cursor stands before its first row, so the first NextRecord() moves onto row 1 and
        // an empty result gives an empty vector.
        while (c->NextRecord()) {
            std::string row;
            for (std::uint32_t i = 0; i < c->get_ColumnCount(); ++i) {
                smart_ptr<I_Value> v = c->get_Value(i);
                // The separator goes before each cell but the first: the cells 1 and r1 become
                // "1|r1". A text cell holding the word NULL would read the same as a real NULL.
                row += (i ? "|" : "") + (v->get_IsNull() ? std::string("NULL") : v->get_String().toUtf8());
            }
            out.push_back(row);
        }
        // Closing takes the helper's statement off the database, so calls to Rows() do not add to
        // its list of open statements.
        db->CloseStatement(st);
        return out;
    }

    std::unique_ptr<orx::test::TempFolder> folder;
    smart_ptr<I_SqliteDatabase> db;
};

TEST_F(SqliteObjects, CreateOpenCloseAndTheUsageMap) {
    EXPECT_TRUE(db->get_IsOpen());
    EXPECT_EQ(db->get_ConnectionCount(), 1);
    db->SqlExecute(String("CREATE TABLE t(a); INSERT INTO t VALUES(1)"));
    smart_ptr<I_SqliteDatabase> other = Make("a.sqlite");
    other->Open();
    // The count belongs to the file, not to the object: db sees 2 after the other object opened
    // the same path.
    EXPECT_EQ(db->get_ConnectionCount(), 2);
    // A file another object holds is neither deleted nor reopened as new.
    EXPECT_EQ(MessageOf([&] { other->Create(); }), "Can not be droped. 1 connections alive.");
    // The refused Create() has already closed its own connection. That is why the message counts 1
    // of the former 2, and why the object must be opened again before the next step.
    EXPECT_FALSE(other->get_IsOpen());
    other->Open();
    EXPECT_EQ(MessageOf([&] { db->ThrowOut(); }), "Can not be droped. 1 connections alive.");
    // ThrowOut() follows the same course: db gives up its own connection first, then finds the
    // other one and leaves the file in place.
    EXPECT_FALSE(db->get_IsOpen());
    other->Close();
    EXPECT_EQ(other->get_ConnectionCount(), 0);
    // With both connections closed the count is 0, so the same call on the already closed object
    // now deletes the file.
    db->ThrowOut();
    EXPECT_FALSE(std::filesystem::exists(folder->str() + "/a.sqlite"));

    smart_ptr<I_SqliteDatabase> missing = Make("missing.sqlite");
    std::uint32_t code = 0;
    // Open() does not create a file that is missing. The wording comes from SQLite, so the test
    // asks for some text and pins the code alone.
    EXPECT_NE(MessageOf([&] { missing->Open(); }, &code), "");
    EXPECT_EQ(code, 0x68500u);
    EXPECT_FALSE(missing->get_IsOpen());
    EXPECT_EQ(MessageOf([&] { missing->CreateStatement(String("SELECT 1")); }), "SqliteDatabase is not open");
    // The two switches have opposite preconditions: events can be changed while the database is
    // open, the shared cache while it is closed.
    EXPECT_EQ(MessageOf([&] { missing->put_EnableSqliteEvents(true); }),
              "SqliteDatabase must be open to change EnableSqliteEvents");
    // Create() makes the file anew after ThrowOut() and leaves it open. Both calls share one
    // lambda, so the expected message also shows that Create() passed and the setter was the call
    // that threw.
    EXPECT_EQ(MessageOf([&] { db->Create(); db->put_EnableSharedCache(true); }),
              "SqliteDatabase must not be open to change EnableSharedCache");
    // The refused change left the setting as it was.
    EXPECT_FALSE(db->get_EnableSharedCache());

    // The marker is recognised anywhere in the name, so the folder path in front of it does not
    // turn this into a database on disk.
    smart_ptr<I_SqliteDatabase> memory = Make(":memory:");
    EXPECT_TRUE(IsInMemorySqliteDatabase(String("x:memory:y")));
    memory->Create();
    // Even after Create() there is no file to find, and ThrowOut() on such a database must still
    // return without an exception.
    EXPECT_FALSE(memory->get_Exists());
    memory->ThrowOut();
    std::uint32_t nullCode = 0;
    // The message is not looked at; the code shows that a null location is refused with a coded
    // error.
    MessageOf([] { CreateSqliteDatabase(nullptr); }, &nullCode);
    EXPECT_EQ(nullCode, 0x51501u);
}

TEST_F(SqliteObjects, ReopeningInvalidatesStatementsAndCursors) {
    db->SqlExecute(String("CREATE TABLE t(a); INSERT INTO t VALUES(1),(2)"));
    smart_ptr<I_SqliteStatement> st = db->CreateStatement(String("SELECT a FROM t"));
    st->Prepare();
    smart_ptr<I_SqliteCursor> c = st->SqlSelect(kClientSide);
    EXPECT_EQ(db->get_StatementCount(), 1u);
    // Statements are numbered from 1. With one statement, 0 and 2 are both outside the range and
    // answer null instead of throwing.
    EXPECT_EQ(db->get_Statement(1).get(), st.get());
    EXPECT_EQ(db->get_Statement(0).get(), nullptr);
    EXPECT_EQ(db->get_Statement(2).get(), nullptr);
    // Open() on a database that is already open starts a new connection state: the list of
    // statements is emptied, and the objects still held here become invalid but can be asked for
    // their texts.
    db->Open();
    EXPECT_EQ(db->get_StatementCount(), 0u);
    EXPECT_EQ(MessageOf([&] { st->Prepare(); }), "SqliteDatabase is invalid");
    EXPECT_EQ(MessageOf([&] { c->NextRecord(); }), "SqliteCursor is invalid");
    EXPECT_EQ(c->get_ColumnName(0).toUtf8(), "a");  // the column getters still answer
    EXPECT_EQ(st->get_Query().toUtf8(), "SELECT a FROM t");
    // The statement was dropped from the list by Open(), so the database no longer accepts it,
    // even though it made it.
    EXPECT_EQ(MessageOf([&] { db->CloseStatement(st); }), "SqliteStatement does not belong to this database");
}

TEST_F(SqliteObjects, ATextOfSeveralCommands) {
    db->SqlExecute(String("CREATE TABLE t(a)"));
    smart_ptr<I_SqliteStatement> st = db->CreateStatement(String("INSERT INTO t VALUES(1); INSERT INTO t VALUES(2)"));
    st->Prepare();
    // Prepare() takes the first command alone. Its ";" stays with it, and the blank after the ";"
    // goes to the unused rest. This statement is never executed, which is why 1 and 2 are missing
    // from the rows read later.
    EXPECT_EQ(st->get_Query().toUtf8(), "INSERT INTO t VALUES(1);");
    EXPECT_EQ(st->get_UnusedQuery().toUtf8(), " INSERT INTO t VALUES(2)");
    EXPECT_EQ(st->get_OriginalQuery().toUtf8(), "INSERT INTO t VALUES(1); INSERT INTO t VALUES(2)");

    smart_ptr<I_SqliteStatement> all =
        db->CreateStatement(String("INSERT INTO t VALUES(3); INSERT INTO t VALUES(4); INSERT INTO t VALUES(5)"));
    all->PrepareAndExecuteAllCommands();
    // After the whole text has run, the query is the full text again and not the last command,
    // with nothing left unused.
    EXPECT_EQ(all->get_Query(), all->get_OriginalQuery());
    EXPECT_TRUE(all->get_UnusedQuery().isEmpty());
    EXPECT_EQ(Rows("SELECT a FROM t ORDER BY a"), (std::vector<std::string>{"3", "4", "5"}));

    // The second of three fails: the first stays done, the third is not run.
    smart_ptr<I_SqliteStatement> bad =
        db->CreateStatement(String("INSERT INTO t VALUES(6); INSERT INTO nosuch VALUES(7); INSERT INTO t VALUES(8)"));
    EXPECT_EQ(MessageOf([&] { bad->PrepareAndExecuteAllCommands(); }), "no such table: nosuch");
    // After a failure the query stays on the command that failed, with its leading blank, so a
    // caller can tell how far the text got. No rollback happens: 6 is in the table and 8 is not.
    EXPECT_EQ(bad->get_Query().toUtf8(), " INSERT INTO nosuch VALUES(7);");
    EXPECT_EQ(Rows("SELECT a FROM t ORDER BY a"), (std::vector<std::string>{"3", "4", "5", "6"}));

    smart_ptr<I_SqliteStatement> comment = db->CreateStatement(String("-- nothing"));
    // A text with no command in it, be it a comment or empty, is not an error: the answer is
    // false.
    EXPECT_FALSE(comment->PrepareAndExecuteOneCommand());
    smart_ptr<I_SqliteStatement> empty = db->CreateStatement(String());
    EXPECT_FALSE(empty->PrepareAndExecuteOneCommand());

    // A refused text invalidates the statement; its text getters still work.
    smart_ptr<I_SqliteStatement> wrong = db->CreateStatement(String("SELEC 1"));
    // The exact wording of a syntax error is SQLite's, so any text will do here.
    EXPECT_NE(MessageOf([&] { wrong->Prepare(); }), "");
    EXPECT_EQ(MessageOf([&] { wrong->SqlExecute(); }), "SqliteDatabase is invalid");
    EXPECT_EQ(wrong->get_Query().toUtf8(), "SELEC 1");
}

smart_ptr<I_Value> Int(std::uint32_t type, long long v) {
    // The value is made nullable, so its null flag is cleared before the number goes in. The
    // setter then follows the type: -1 as kTypeULLong is cast to 18446744073709551615, 4000000000
    // goes in as an unsigned int, and the other integer types share put_LLong().
    smart_ptr<I_Value> x = CreateValueOfType(type, true);
    x->put_IsNull(false);
    if (type == kTypeULLong)
        x->put_ULLong(static_cast<unsigned long long>(v));
    else if (type == kTypeULong)
        x->put_ULong(static_cast<unsigned int>(v));
    else
        x->put_LLong(v);
    return x;
}

smart_ptr<I_Value> Bytes(std::string const& b) {
    smart_ptr<I_Value> x = internal::CreateValue_Raw(kTypeVarBinary, internal::kValueNullable, 16);
    x->put_IsNull(false);
    // put_Data() belongs to the binary interface, so that is asked for first. The length is passed
    // on its own because the bytes may hold zeros: "\x00\x01\xff" is 3 bytes long.
    static_cast<I_ValueBinary*>(x->QueryInterface(IID_I_ValueBinary))
        ->put_Data(reinterpret_cast<std::uint8_t const*>(b.data()), static_cast<std::uint32_t>(b.size()));
    // The length is set to 0 explicitly, as an empty value must bind as an empty BLOB and not as
    // NULL.
    if (b.empty()) x->put_ByteLength(0);
    return x;
}

TEST_F(SqliteObjects, EveryValueTypeBindsAsSqliteStoresIt) {
    smart_ptr<I_Value> boolean = CreateValueOfType(kTypeBoolean, true);
    boolean->put_IsNull(false);
    boolean->put_Boolean(true);
    // Made not nullable, so unlike the boolean it needs no null flag cleared before the number is
    // stored.
    smart_ptr<I_Value> real = CreateValueOfType(kTypeDouble, false);
    real->put_Double(2.5);
    smart_ptr<I_Value> single = CreateValueOfType(kTypeFloat, false);
    single->put_Float(0.5f);
    smart_ptr<I_Value> date = CreateValueOfType(kTypeDate, true);
    date->put_IsNull(false);
    date->put_String(String("2021-03-04"));
    // The type is long, yet the null flag decides: it binds as NULL, just as a null pointer in the
    // row does.
    smart_ptr<I_Value> null = CreateValueOfType(kTypeLong, true);
    null->put_IsNull(true);
    // One bind and what SQLite must make of it. SQLite's integers are signed 64-bit, so
    // 18446744073709551615 has to travel as text, while 4000000000 still fits. -9007199254740993
    // is one past what a double holds exactly, so a detour through floating point would show.
    struct Case {
        char const* what;
        smart_ptr<I_Value> value;
        char const* type;  // SQLite's typeof
        char const* text;  // the value as SQLite gives it back as text (quote() for BLOBs)
    } const cases[] = {
        {"boolean true", boolean, "integer", "1"},
        {"short", Int(kTypeShort, -7), "integer", "-7"},
        {"long", Int(kTypeLong, -2147483647LL - 1), "integer", "-2147483648"},
        {"unsigned long past 2^31", Int(kTypeULong, 4000000000LL), "integer", "4000000000"},
        {"long long", Int(kTypeLLong, -9007199254740993LL), "integer", "-9007199254740993"},
        {"unsigned long long past 2^63", Int(kTypeULLong, -1), "text", "18446744073709551615"},
        {"float", single, "real", "0.5"},
        {"double", real, "real", "2.5"},
        {"date", date, "text", "2021-03-04"},
        {"text", CreateValueString(String::fromUtf8("é'\"x")), "text", "é'\"x"},
        {"bytes", Bytes(std::string("\x00\x01\xff", 3)), "blob", "X'0001FF'"},
        {"empty bytes", Bytes(""), "blob", "X''"},
        {"NULL", null, "null", "NULL"},
        {"no value", nullptr, "null", "NULL"},
    };
    // The numbered ?1 is a single parameter used several times, so one bound value answers both
    // questions. BLOBs go through quote() to be compared as readable hex, such as X'0001FF'.
    smart_ptr<I_SqliteStatement> st = db->CreateStatement(String("SELECT typeof(?1), CASE typeof(?1) WHEN 'blob' THEN quote(?1) ELSE ?1 END"));
    st->Prepare();
    // The statement is prepared once and bound anew for each case, so a value left over from the
    // case before would show up as a wrong type or text.
    for (Case const& c : cases) {
        smart_ptr<ValueRow> row(new ValueRow(1, kOwnItems));
        row->AddItem(c.value);
        st->SqlBind(row);
        smart_ptr<I_SqliteCursor> cursor = st->SqlSelect(kClientSide);
        // Fatal on failure, because the reads below need a current row.
        ASSERT_TRUE(cursor->FirstRecord()) << c.what;
        EXPECT_EQ(cursor->get_Value(0)->get_String().toUtf8(), c.type) << c.what;
        smart_ptr<I_Value> v = cursor->get_Value(1);
        EXPECT_EQ(v->get_IsNull() ? std::string("NULL") : v->get_String().toUtf8(), c.text) << c.what;
    }
    // Fewer values than parameters leave the rest NULL; more fail with SQLite's range error.
    smart_ptr<I_SqliteStatement> two = db->CreateStatement(String("SELECT ?1, ?2"));
    two->Prepare();
    smart_ptr<ValueRow> one(new ValueRow(1, kOwnItems));
    one->AddItem(Int(kTypeLong, 1));
    two->SqlBind(one);
    smart_ptr<I_SqliteCursor> cursor = two->SqlSelect(kClientSide);
    ASSERT_TRUE(cursor->FirstRecord());
    EXPECT_TRUE(cursor->get_Value(1)->get_IsNull());
    smart_ptr<ValueRow> three(new ValueRow(3, kOwnItems));
    // The values 0, 1 and 2 meet a statement with two parameters, so the third has no place to go.
    for (int i = 0; i < 3; ++i) three->AddItem(Int(kTypeLong, i));
    EXPECT_EQ(MessageOf([&] { two->SqlBind(three); }), "column index out of range");
}

TEST_F(SqliteObjects, MultiRowBindsRunOneExecutionARow) {
    db->SqlExecute(String("CREATE TABLE t(a INTEGER, b TEXT)"));
    smart_ptr<I_SqliteStatement> st = db->CreateStatement(String("INSERT INTO t VALUES(?, ?)"));
    st->Prepare();
    smart_ptr<ValueRows> rows(new ValueRows(3, kOwnItems));
    // Counting from 1 makes the values agree with the row ids SQLite gives in an empty table: 1,
    // 2, 3.
    for (int i = 1; i <= 3; ++i) {
        smart_ptr<ValueRow> row(new ValueRow(2, kOwnItems));
        row->AddItem(Int(kTypeLong, i));
        row->AddItem(CreateValueString(String::fromUtf8("r" + std::to_string(i))));
        rows->AddItem(row);
    }
    st->SqlMultiRowBind(rows);
    // Each bound row is one execution that inserts one record, and the result covers all of them:
    // 3.
    EXPECT_EQ(st->SqlExecute(), 3);
    EXPECT_EQ(db->get_LastInsertedRowID(), 3);
    EXPECT_EQ(Rows("SELECT a, b FROM t"), (std::vector<std::string>{"1|r1", "2|r2", "3|r3"}));

    smart_ptr<I_SqliteStatement> select = db->CreateStatement(String("SELECT a FROM t WHERE a = ?"));
    select->Prepare();
    smart_ptr<ValueRows> two(new ValueRows(2, kOwnItems));
    // Items count from 1, so these are the rows (1, r1) and (2, r2). They hold two values for a
    // single parameter, yet the bind passes; the refusal comes at SqlSelect(), for asking a cursor
    // of more than one bound row.
    two->AddItem(rows->get_ItemAt(1));
    two->AddItem(rows->get_ItemAt(2));
    select->SqlMultiRowBind(two);
    std::uint32_t code = 0;
    MessageOf([&] { select->SqlSelect(kClientSide); }, &code);
    EXPECT_EQ(code, 0xA000u);

    // A command that returns rows: SqlExecute refuses, SqlQuery gives the cursor.
    smart_ptr<I_SqliteStatement> q = db->CreateStatement(String("SELECT a FROM t"));
    q->Prepare();
    // The variable still holds 0xA000 from the check above, so a call that threw nothing would
    // fail the comparison with 0x68501.
    MessageOf([&] { q->SqlExecute(); }, &code);
    EXPECT_EQ(code, 0x68501u);
    // The refused SqlExecute() leaves the statement usable: the same prepared command now runs and
    // gives its three rows.
    smart_ptr<SqliteQueryResult> result = q->SqlQuery(kClientSide);
    ASSERT_TRUE(result->get_Cursor());
    EXPECT_EQ(result->get_Cursor()->get_RecordCount(), 3u);
}

TEST_F(SqliteObjects, ColumnMetadataAndValuesTypedByStorageClass) {
    // The second row puts values against their columns' declared types. SQLite keeps 'text' in the
    // INTEGER column as text, turns 2 into a real in r and 3 into text in s, and stores 2.5 in n
    // as a real where the first row has an integer.
    db->SqlExecute(String("CREATE TABLE t(i INTEGER, r REAL, s VARCHAR(9), b BLOB, n NUMERIC, u);"
                          "INSERT INTO t VALUES(1, 1.5, 'x', x'00ff', 2, NULL);"
                          "INSERT INTO t VALUES('text', 2, 3, x'', 2.5, 'u');"));
    // The last column is an expression, so it has no declared type and no table. For the row where
    // i is 'text', SQLite counts the text as 0, so e is still an integer, 1.
    smart_ptr<I_SqliteStatement> st = db->CreateStatement(String("SELECT i, r, s, b, n, u, i + 1 AS e FROM t"));
    st->Prepare();
    // Both cursor kinds are taken from the same prepared statement and must give the same metadata
    // and types.
    for (ECursorLocation where : {kClientSide, kServerSide}) {
        smart_ptr<I_SqliteCursor> c = st->SqlSelect(where);
        ASSERT_EQ(c->get_ColumnCount(), 7u);
        // What each column must report. The affinity follows SQLite's rules on the declared type:
        // VARCHAR(9) contains CHAR and gives TEXT, while a column without a declared type gives
        // BLOB.
        struct Column {
            char const* name;
            char const* declared;
            char const* affinity;
            char const* table;
        } const columns[] = {{"i", "INTEGER", "INTEGER", "t"}, {"r", "REAL", "REAL", "t"},
                             {"s", "VARCHAR(9)", "TEXT", "t"},  {"b", "BLOB", "BLOB", "t"},
                             {"n", "NUMERIC", "NUMERIC", "t"},  {"u", "", "BLOB", "t"},
                             {"e", "", "BLOB", ""}};
        for (std::uint32_t i = 0; i < 7; ++i) {
            EXPECT_EQ(c->get_ColumnName(i).toUtf8(), columns[i].name);
            EXPECT_EQ(c->get_ColumnDeclType(i).toUtf8(), columns[i].declared) << columns[i].name;
            EXPECT_EQ(c->get_ColumnType(i).toUtf8(), columns[i].affinity) << columns[i].name;
            EXPECT_EQ(c->get_ColumnTableName(i).toUtf8(), columns[i].table) << columns[i].name;
        }
        EXPECT_EQ(c->get_ColumnOriginName(2).toUtf8(), "s");
        // Columns count from 0, so 7 is one past the last. The name getter answers with an empty
        // text there instead of throwing.
        EXPECT_TRUE(c->get_ColumnName(7).isEmpty());
        // Row by row, the storage class decides the value's type.
        std::vector<std::vector<std::uint32_t>> const types = {
            {kTypeLLong, kTypeDouble, kTypeString, kTypeFixedBinary, kTypeLLong, kTypeBoolean, kTypeLLong},
            {kTypeString, kTypeDouble, kTypeString, kTypeFixedBinary, kTypeDouble, kTypeString, kTypeLLong}};
        // The same column changes type between rows: i is kTypeLLong, then kTypeString. The NULL
        // in u of the first row has no type to follow and comes as kTypeBoolean.
        for (auto const& row : types) {
            ASSERT_TRUE(c->NextRecord());
            for (std::uint32_t i = 0; i < 7; ++i) EXPECT_EQ(c->get_Value(i)->get_Type(), row[i]) << i;
        }
        // The cursor still stands on the second row, so the values checked from here on are that
        // row's.
        EXPECT_TRUE(c->get_Value(5)->get_String().toUtf8() == "u");
        // An empty BLOB is an empty value, not NULL.
        EXPECT_FALSE(c->get_Value(3)->get_IsNull());
        EXPECT_EQ(c->get_Value(3)->get_ByteLength(), 0u);
        EXPECT_FALSE(c->NextRecord());
    }
}

TEST_F(SqliteObjects, ClientAndServerCursorsMoveAndRefuseAsTheySay) {
    db->SqlExecute(String("CREATE TABLE t(a); INSERT INTO t VALUES(1),(2),(3)"));
    smart_ptr<I_SqliteStatement> st = db->CreateStatement(String("SELECT a FROM t"));
    st->Prepare();
    smart_ptr<I_SqliteCursor> c = st->SqlSelect(kClientSide);
    EXPECT_EQ(c->get_RecordCount(), 3u);
    // Records count from 1, and 0 means before the first. In that position there is no record, so
    // reading a value is refused.
    EXPECT_EQ(c->get_CurrentRecord(), 0u);
    EXPECT_EQ(MessageOf([&] { c->get_Value(0); }), "No current record.");
    EXPECT_TRUE(c->NextRecord());
    EXPECT_EQ(c->get_CurrentRecord(), 1u);
    // Positions outside 1 to 3 answer false and leave the cursor where it was, on record 1.
    EXPECT_FALSE(c->put_CurrentRecord(0));
    EXPECT_FALSE(c->put_CurrentRecord(4));
    EXPECT_EQ(c->get_CurrentRecord(), 1u);
    EXPECT_TRUE(c->LastRecord());
    // A failed step at the end does not move past the last record: PrevRecord() then goes from 3
    // to 2, and the value read is 2.
    EXPECT_FALSE(c->NextRecord());
    EXPECT_TRUE(c->PrevRecord());
    EXPECT_EQ(c->get_Value(0)->get_LLong(), 2);
    EXPECT_EQ(c->get_Value(0).get(), c->get_Value(0).get());  // stored, not made anew
    // With one column, 0 is the sole valid index. Unlike the column name getter, reading a value
    // past the end throws.
    EXPECT_EQ(MessageOf([&] { c->get_Value(1); }), "inColumnIndex is out of bound");
    EXPECT_EQ(GetSqliteClientCursorStorage(c)->get_Count(), 3u);

    // A statement has one live cursor: the second SqlSelect() makes the first cursor invalid, even
    // though its rows were held on the client.
    smart_ptr<I_SqliteCursor> s = st->SqlSelect(kServerSide);
    EXPECT_EQ(MessageOf([&] { c->FirstRecord(); }), "SqliteCursor is invalid");
    // A server-side cursor keeps no rows, so there is no storage to hand out.
    EXPECT_EQ(GetSqliteClientCursorStorage(s).get(), nullptr);
    for (char const* op : {"get_RecordCount", "get_CurrentRecord", "put_CurrentRecord", "FirstRecord", "LastRecord",
                           "PrevRecord"}) {
        // The method's name serves twice, to choose the call and to build the expected message, so
        // the two cannot drift apart.
        std::string const m = MessageOf([&] {
            std::string const o(op);
            if (o == "get_RecordCount") s->get_RecordCount();
            if (o == "get_CurrentRecord") s->get_CurrentRecord();
            if (o == "put_CurrentRecord") s->put_CurrentRecord(1);
            if (o == "FirstRecord") s->FirstRecord();
            if (o == "LastRecord") s->LastRecord();
            if (o == "PrevRecord") s->PrevRecord();
        });
        EXPECT_EQ(m, std::string(op) + "() is not supported for server-side cursors");
    }
    int n = 0;
    while (s->NextRecord()) ++n;
    // The refused calls came before the first step, and a full count of 3 shows that none of them
    // used up a row.
    EXPECT_EQ(n, 3);
    // A null argument closes whichever cursor the statement has open, here s.
    st->CloseCursor(nullptr);
    EXPECT_EQ(MessageOf([&] { s->NextRecord(); }), "SqliteCursor is invalid");

    smart_ptr<I_SqliteStatement> none = db->CreateStatement(String("SELECT a FROM t WHERE a > 9"));
    none->Prepare();
    smart_ptr<I_SqliteCursor> e = none->SqlSelect(kClientSide);
    // In an empty result neither end can be reached, and the position stays 0.
    EXPECT_FALSE(e->FirstRecord());
    EXPECT_FALSE(e->LastRecord());
    EXPECT_EQ(e->get_CurrentRecord(), 0u);
}

TEST_F(SqliteObjects, PragmaValuesEventsBusyAndBackup) {
    String pageSize("page_size"), unknown("no_such_pragma");
    // The array holds pointers to strings on the stack, so it must not own them.
    smart_ptr<ArrayOfPtrs<String*>> names(new ArrayOfPtrs<String*>(3, kNotOwnItems));
    names->AddItem(&pageSize);
    names->AddItem(nullptr);
    names->AddItem(&unknown);
    smart_ptr<ValueRow> values = db->GetPragmaValues(names);
    ASSERT_EQ(values->get_Count(), 3u);
    EXPECT_EQ(values->get_ItemAt(1)->get_LLong(), 4096);
    EXPECT_EQ(values->get_ItemAt(2).get(), nullptr);
    EXPECT_EQ(values->get_ItemAt(3).get(), nullptr);

    db->SqlExecute(String("CREATE TABLE t(a, b)"));
    // Events are switched on before the statement is prepared, since SQLite reports the columns a
    // command reads while it compiles it.
    db->put_EnableSqliteEvents(true);
    smart_ptr<I_SqliteStatement> st = db->CreateStatement(String("SELECT b FROM t"));
    st->Prepare();
    bool read = false;
    smart_ptr<ArrayOfClasses<SqliteEvent>> events = db->GetLastSqliteEvents();
    // For SQLITE_READ the second detail is the column's name, so the loop looks for the read of b.
    // Events count from 1.
    for (std::uint32_t i = 1; i <= events->get_Count(); ++i)
        read = read || (events->get_ItemAt(i).mAction == SQLITE_READ && events->get_ItemAt(i).mDetail2.toUtf8() == "b");
    EXPECT_TRUE(read);

    // A locked database with no retries fails at once with SQLite's busy error.
    smart_ptr<I_SqliteDatabase> other = Make("a.sqlite");
    other->Open();
    // The exclusive transaction stays open after the call and keeps the lock until the COMMIT
    // below, so the other connection's insert meets it.
    db->SqlExecute(String("BEGIN EXCLUSIVE; INSERT INTO t VALUES(1, 2)"));
    EXPECT_EQ(MessageOf([&] { other->SqlExecute(String("INSERT INTO t VALUES(3, 4)")); }), "database is locked");
    db->SqlExecute(String("COMMIT"));
    other->Close();

    // Without a location the copy goes to a folder named Backup next to the database.
    db->Backup(nullptr);
    std::filesystem::path const backup = folder->path() / "Backup";
    ASSERT_TRUE(std::filesystem::exists(backup));
    int copies = 0;
    for (auto const& stamped : std::filesystem::directory_iterator(backup)) {
        EXPECT_EQ(stamped.path().filename().string().size(), 15u);  // YYYYMMDD_HHMMSS
        sqlite3* copy = nullptr;
        // The copy is read with SQLite's own functions, independent of the classes under test.
        // sqlite3_open() would create a missing file, but that file would have no table t, and the
        // step below would not give a row.
        ASSERT_EQ(sqlite3_open((stamped.path() / "a.sqlite").string().c_str(), &copy), SQLITE_OK);
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(copy, "SELECT count(*) FROM t", -1, &q, nullptr);
        ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
        // The committed row (1, 2) is in the copy; (3, 4) was refused and is not.
        EXPECT_EQ(sqlite3_column_int(q, 0), 1);
        sqlite3_finalize(q);
        sqlite3_close(copy);
        ++copies;
    }
    // Without this count the loop would also pass over an empty backup folder.
    EXPECT_EQ(copies, 1);
    // A location given by the caller must exist already; Backup() does not create it.
    EXPECT_EQ(MessageOf([&] { db->Backup(CreateDiskLocation(String::fromUtf8(folder->str() + "/nowhere"))); }),
              "SqliteDatabase backup folder is not available");
}

// A backup that cannot be written ends in a coded error and leaves no part
// of a copy behind: not in a folder that refuses new entries, nor when the
// copy's writes fail part-way (a file size limit stands in for a full disk).
TEST_F(SqliteObjects, AFailedBackupLeavesNoHalfCopy) {
    // 2000 rows of 200 characters make some 400000 bytes, far more than the 65536 the size limit
    // below allows, so the copy has to fail part-way.
    db->SqlExecute(String("CREATE TABLE t(a); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                          "WHERE i < 2000) INSERT INTO t SELECT printf('%.*c', 200, 'x') FROM n"));
    std::filesystem::path const target = folder->path() / "target";
    std::filesystem::create_directory(target);
    // Lists folders as well as files at every depth, so an empty stamped folder left behind would
    // count too.
    auto entries = [&] {
        std::vector<std::string> found;
        for (auto const& e : std::filesystem::recursive_directory_iterator(target))
            found.push_back(e.path().lexically_relative(target).string());
        return found;
    };
    auto backup = [&] {
        // Starts at 0, so a pair with code 0 means that the backup threw nothing.
        std::uint32_t code = 0;
        std::string const m = MessageOf([&] { db->Backup(CreateDiskLocation(String::fromUtf8(target.string()))); }, &code);
        return std::make_pair(code, m);
    };

    ::chmod(target.c_str(), 0555);
    if (::access(target.c_str(), W_OK) != 0) {  // a superuser writes anyway
        auto const [code, message] = backup();
        EXPECT_NE(code, 0u) << message;
        EXPECT_NE(message, "");
        EXPECT_EQ(entries(), std::vector<std::string>{});
    }
    ::chmod(target.c_str(), 0755);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when a file grows past the limit. Ignored, it lets
    // the write fail with an error that the backup can report.
    auto* const previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // The soft limit alone is lowered; the hard one stays, so the process may raise the soft limit
    // again without special rights.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit holds for the whole process, so the result is kept and examined after both the
    // limit and the signal handler are back in place.
    auto const [code, message] = backup();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(code, 0x68500u) << message;
    EXPECT_NE(message, "");
    EXPECT_EQ(entries(), std::vector<std::string>{});

    // The same backup with room to write is whole.
    auto const [none, nothing] = backup();
    EXPECT_EQ(none, 0u) << nothing;
    EXPECT_EQ(entries().size(), 2u);  // the stamped folder and the copy in it
}

// SQL text cannot load a shared library through either way a connection is
// made: load_extension() answers SQLite's refusal as a coded error.
TEST_F(SqliteObjects, LoadExtensionIsRefused) {
    smart_ptr<I_SqliteDatabase> opened = Make("a.sqlite");
    opened->Open();
    // The two ways are Create(), used for db in SetUp(), and Open(), used for the second object.
    // Both must set up the refusal.
    for (I_SqliteDatabase* connection : {db.get(), opened.get()}) {
        std::uint32_t code = 0;
        std::string const message = MessageOf(
            [&] {
                smart_ptr<I_SqliteStatement> st = connection->CreateStatement(String("SELECT load_extension('libm.so.6')"));
                st->Prepare();
                // SQLite calls the function when it computes the row, so the command has to be run
                // and not just prepared.
                st->SqlSelect(kClientSide);
            },
            &code);
        EXPECT_EQ(code, 0x68500u);
        EXPECT_EQ(message, "not authorized");
    }
}

// Every code this part of the library raises loads its message, with the
// arguments in their places.
TEST_F(SqliteObjects, EveryCodeRaisedHasItsMessage) {
    // One way to raise a code and how its text must begin. Two cases throw the exception directly,
    // which checks the message without the operation behind it. An empty beginning fits any text;
    // for those cases the check for a text that is not empty does the work.
    struct Case {
        char const* what;
        std::function<void()> raise;
        std::uint32_t code;
        char const* message;
    } const cases[] = {
        {"an SQLite failure", [&] { Make("missing.sqlite")->Open(); }, 0x68500, "SQLite error ("},
        {"rows where none were asked for",
         [&] {
             smart_ptr<I_SqliteStatement> st = db->CreateStatement(String("SELECT 1"));
             st->Prepare();
             st->SqlExecute();
         },
         0x68501,
         "The command returns rows: "},
        {"a status query that fails", [] { GetSqliteCurrentStatus(-1); }, 0x68502, "SQLite status error: "},
        {"a conversion that fails",
         [] { throw xSqliteError(0x68503, String("Copying Views (view v)"), String("no such table: x")); }, 0x68503,
         "SQLite conversion not completed at Copying Views (view v): no such table: x"},
        {"no location", [] { CreateSqliteDatabase(nullptr); }, 0x51501, ""},
        {"a multi-row select",
         [&] {
             smart_ptr<I_SqliteStatement> st = db->CreateStatement(String("SELECT ?"));
             st->Prepare();
             smart_ptr<ValueRows> rows(new ValueRows(2, kOwnItems));
             for (char const* v : {"x", "y"}) {
                 smart_ptr<ValueRow> row(new ValueRow(1, kOwnItems));
                 row->AddItem(CreateValueString(String(v)));
                 rows->AddItem(row);
             }
             st->SqlMultiRowBind(rows);
             st->SqlSelect(kClientSide);
         },
         0xA000, ""},
        {"a log that cannot be written", [] { throw xOSFileError(0x59502, String("/x/Log_ConvertSQLiteToZDB.txt")); },
         0x59502, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh for each case, so a call that throws nothing leaves 0 and fails the comparison.
        std::uint32_t code = 0;
        std::string text;
        try {
            c.raise();
        } catch (xException const& e) {
            code = e.get_ErrorCode();
            // This reads the full message with its arguments filled in, whereas MessageOf() gives
            // the second argument alone.
            text = e.get_ErrorString().toUtf8();
        }
        EXPECT_EQ(code, c.code);
        EXPECT_NE(text, "");
        // Searching backwards from position 0 can match at the very start and nowhere else, so
        // this asks whether the text begins with the expected words.
        EXPECT_EQ(text.rfind(c.message, 0), 0u) << text;
    }
}

TEST_F(SqliteObjects, IsSqliteDatabaseByItsFirstBytes) {
    // SQLite writes its file header with the first write, so the table makes sure there are first
    // bytes to recognise.
    db->SqlExecute(String("CREATE TABLE t(a)"));
    auto at = [&](std::string const& name) {
        return smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(folder->str() + "/" + name)).get());
    };
    folder->Write("empty.db", "");
    folder->Write("empty.db-journal", "");
    folder->Write("text.db", "not a database at all");
    EXPECT_TRUE(IsSqliteDatabase(at("a.sqlite"), true));
    // An empty file counts as a database, as SQLite itself takes one for a database without
    // tables.
    EXPECT_TRUE(IsSqliteDatabase(at("empty.db"), true));
    EXPECT_TRUE(IsSqliteDatabase(at("empty.db-journal"), false));
    // The same empty file passes with false and fails with true: the flag makes the journal's name
    // count against it. A missing file fails even with false.
    EXPECT_FALSE(IsSqliteDatabase(at("empty.db-journal"), true));
    EXPECT_FALSE(IsSqliteDatabase(at("text.db"), true));
    EXPECT_FALSE(IsSqliteDatabase(at("missing.db"), false));
}

}  // namespace
}  // namespace orx::zsql
