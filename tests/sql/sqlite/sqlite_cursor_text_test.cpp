// XML and JSON text of SQLite cursors: the exact layouts, every storage
// class, names that are no XML names, and the degenerate cursors.
#include <gtest/gtest.h>

#include <string>

#include "kernel/process/startup.h"
#include "sql/sqlite/i_sqlite.h"
#include "sql/sqlite/sqlite_cursor_text.h"
#include "support/temp_folder.h"
#include "zshared/streams/disk_location.h"
#include "zshared/strings/json.h"

namespace orx::zsql {
namespace {

// Fixture that gives each test its own SQLite file in a fresh temporary folder, holding table t
// with two rows. Tests pass a query and a writer function to Text, which runs the whole statement
// life cycle and returns UTF-8 to compare character by character.
class SqliteCursorText : public ::testing::Test {
protected:
    void SetUp() override {
        ZephrineInit(16u << 20);
        folder = std::make_unique<orx::test::TempFolder>();
        db = CreateSqliteDatabase(CreateDiskLocation(String::fromUtf8(folder->str() + "/t.sqlite")));
        db->Create();
        // Row one holds characters that JSON or XML must escape, and a blob with a zero byte. Row
        // two holds NULL beside an empty text and an empty blob, so the writers must tell them
        // apart; 1e999 overflows a double and is stored as infinity.
        db->SqlExecute(String("CREATE TABLE t(a INTEGER, b TEXT, c BLOB, d REAL);"
                              "INSERT INTO t VALUES(1, 'x<&\"y', x'00ff', 2.5), (NULL, '', x'', 1e999);"));
    }
    void TearDown() override {
        // The database reference goes before the folder that holds its file, and the runtime
        // started first in SetUp stops last.
        db = nullptr;
        folder = nullptr;
        ZephrineShutDown();
    }
    // The text of a fresh cursor over the query.
    std::string Text(char const* sql, String (*write)(smart_ptr<I_SqliteCursor>), ECursorLocation where = kClientSide) {
        smart_ptr<I_SqliteStatement> st = db->CreateStatement(String(sql));
        st->Prepare();
        // The result is copied into a std::string while the statement is still open, so the
        // returned text does not depend on it.
        std::string const text = write(st->SqlSelect(where)).toUtf8();
        db->CloseStatement(st);
        return text;
    }

    std::unique_ptr<orx::test::TempFolder> folder;
    smart_ptr<I_SqliteDatabase> db;
};

TEST_F(SqliteCursorText, JsonLayoutAndValues) {
    std::string const json = Text("SELECT a, b, c, d FROM t", &CursorToJSON);
    // Blobs appear as Base64 here: bytes 00 FF become AP8=. JSON has no infinity, so the 1e999 in
    // d comes out as null, just like the NULL in a.
    EXPECT_EQ(json,
              "{\n\t\"fields\": [\"a\",\"b\",\"c\",\"d\"],\n\t\"records\": [\n"
              "\t\t[1,\"x<&\\\"y\",\"AP8=\",2.5],\n\t\t[null,\"\",\"\",null]\n\t]\n}");
    EXPECT_TRUE(Json(json).isValid()) << json;
    // With no matching row the "records" key is left out altogether, not written as an empty
    // array.
    EXPECT_EQ(Text("SELECT a FROM t WHERE a > 5", &CursorToJSON), "{\n\t\"fields\": [\"a\"]\n}");
    EXPECT_EQ(Text("SELECT a, b FROM t", &CursorStructureToJSON), "{\n\t\"fields\": [\"a\",\"b\"]\n}");
    EXPECT_EQ(Text("SELECT a FROM t WHERE a > 5", &CursorDataToJSON), "{\n\t\n}");
    EXPECT_EQ(Text("SELECT a FROM t WHERE a = 1", &CursorDataToJSON, kServerSide),
              "{\n\t\n\t\"records\": [\n\t\t[1]\n\t]\n}");
    EXPECT_EQ(CursorToJSON(nullptr).toUtf8(), "{}");
    EXPECT_EQ(CursorStructureToJSON(nullptr).toUtf8(), "{}");
    // A statement straight to JSON.
    smart_ptr<I_SqliteStatement> st = db->CreateStatement(String("SELECT a AS \"n\" FROM t WHERE a = 1"));
    st->Prepare();
    EXPECT_EQ(st->SqlSelectAsJSON().toUtf8(), "{\n\t\"fields\": [\"n\"],\n\t\"records\": [\n\t\t[1]\n\t]\n}");
}

TEST_F(SqliteCursorText, XmlLayoutAndValues) {
    // Unlike in JSON, blobs are hex here, 00FF. NULL stands without quotes, while empty text and
    // empty blobs give a quoted empty string.
    EXPECT_EQ(Text("SELECT a, b, c FROM t", &CursorToXML),
              "<SqliteCursor>\n\t<structure>\n\t\t<field name=\"a\"/>\n\t\t<field name=\"b\"/>\n\t\t<field name=\"c\"/>\n"
              "\n\t</structure>\n\t<data>\n"
              "\t\t<ROW>\n\t\t\t<a>\"1\"</a>\n\t\t\t<b>\"x&lt;&amp;&quot;y\"</b>\n\t\t\t<c>\"00FF\"</c>\n\t\t</ROW>\n"
              "\t\t<ROW>\n\t\t\t<a>NULL</a>\n\t\t\t<b>\"\"</b>\n\t\t\t<c>\"\"</c>\n\t\t</ROW>\n"
              "\n\t</data>\n</SqliteCursor>\n");
    // The structure-only writer spells its element with a capital S, the combined one in lower
    // case; the comparison is case-sensitive.
    EXPECT_EQ(Text("SELECT a FROM t", &CursorStructureToXML),
              "<SqliteCursor>\n\t<Structure>\n\t\t<field name=\"a\"/>\n\n\t</Structure>\n</SqliteCursor>\n");
    EXPECT_EQ(Text("SELECT a FROM t WHERE a > 5", &CursorDataToXML), "<SqliteCursor>\n\t<data>\n\n\t</data>\n</SqliteCursor>\n");
    // A null cursor still gives the full XML skeleton, where the JSON writers give just {}.
    EXPECT_EQ(CursorToXML(nullptr).toUtf8(),
              "<SqliteCursor>\n\t<structure>\n\n\t</structure>\n\t<data>\n\n\t</data>\n</SqliteCursor>\n");
    // A column name that is no XML name still gives well-formed elements.
    std::string const odd = Text("SELECT count(*), 1 AS \"a b\" FROM t", &CursorDataToXML);
    // Each character not allowed in a name becomes _xHHHH_ with its hex code: ( is 0028, * is 002A
    // and ) is 0029.
    EXPECT_NE(odd.find("<count_x0028__x002A__x0029_>\"2\"</count_x0028__x002A__x0029_>"), std::string::npos) << odd;
    EXPECT_NE(odd.find("<a_x0020_b>\"1\"</a_x0020_b>"), std::string::npos) << odd;
    // The writers go on from the cursor's place: a cursor at its end gives no rows.
    smart_ptr<I_SqliteStatement> st = db->CreateStatement(String("SELECT a FROM t"));
    st->Prepare();
    smart_ptr<I_SqliteCursor> c = st->SqlSelect(kClientSide);
    // The query matches both rows, so the empty data element below comes from the cursor's
    // position alone.
    c->LastRecord();
    EXPECT_EQ(CursorDataToXML(c).toUtf8(), "<SqliteCursor>\n\t<data>\n\n\t</data>\n</SqliteCursor>\n");
}

}  // namespace
}  // namespace orx::zsql
