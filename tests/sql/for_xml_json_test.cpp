// SELECT ... FOR XML: the RAW and AUTO forms with values as attributes and
// as elements, CDATA, aliases and names that are no XML names, NULLs and
// empty strings, over a table of the shared harness; every text parses as
// XML once given a root. SELECT ... FOR JSON: its layout, and its records
// read back with the JSON library as SQLite's json_array of the same rows.
#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "database/i_database.h"
#include "features/dumper_json_table_to_string.h"
#include "sql/sql_differential.h"
#include "storage/tables/table_or_alias.h"
#include "tables/i_table_ex.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

TableSpec Notes() {
    TableSpec t;
    t.name = "t";
    t.columns = {{"id", kTypeLong, 0, true, "INTEGER"},
                 {"a", kTypeLong, 0, false, "INTEGER"},
                 {"b", kTypeVarChar, 20, false, "TEXT"}};
    t.rows = {
        {Cell::Int(1), Cell::Int(5), Cell::Text("x<y")},
        {Cell::Int(2), Cell::Null(), Cell::Text("")},
        {Cell::Int(3), Cell::Int(-2), Cell::Text("q\"&]]>")},
    };
    return t;
}

// Whether Expat reads the text as the content of one root element.
bool ParsesAsXml(std::string const& text) {
    XML_Parser p = XML_ParserCreate("UTF-8");
    std::string doc = "<root>" + text + "</root>";
    bool ok = XML_Parse(p, doc.data(), static_cast<int>(doc.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(p);
    return ok;
}

class ForXml : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        Load(Notes());
    }

    // The one text the statement gives; "<null>" when it is NULL.
    std::string Text(std::string const& sql) {
        Rows rows = RunOursText(sql);
        if (rows.size() != 1 || rows[0].size() != 1) return "<not one value>";
        return rows[0][0].kind == Cell::kNull ? "<null>" : rows[0][0].text;
    }
};

TEST_F(ForXml, EveryFormGivesItsText) {
    struct Case {
        char const* sql;
        char const* text;
    };
    Case const cases[] = {
        {"SELECT id, a, b FROM t FOR XML RAW",
         "<ROW id=\"1\" a=\"5\" b=\"x&lt;y\" />\n<ROW id=\"2\" a=\"NULL\" b=\"\" />\n"
         "<ROW id=\"3\" a=\"-2\" b=\"q&quot;&amp;]]&gt;\" />\n"},
        {"SELECT id, a, b FROM t WHERE id < 3 FOR XML RAW ELEMENTS",
         "<ROW>\n\t<id>1</id>\n\t<a>5</a>\n\t<b>x&lt;y</b>\n</ROW>\n"
         "<ROW>\n\t<id>2</id>\n\t<a>NULL</a>\n\t<b />\n</ROW>\n"},
        {"SELECT id, b FROM t WHERE id = 1 FOR XML AUTO", "<t id=\"1\" b=\"x&lt;y\" />\n"},
        {"SELECT q.id FROM t AS q WHERE q.id = 1 FOR XML AUTO, ELEMENTS", "<q>\n\t<id>1</id>\n</q>\n"},
        // CDATA keeps a text as it is; "]]>" is cut into two sections.
        {"SELECT b FROM t WHERE id <> 2 FOR XML AUTO ELEMENTS WITH CDATA",
         "<t>\n\t<b><![CDATA[x<y]]></b>\n</t>\n<t>\n\t<b><![CDATA[q\"&]]]]><![CDATA[>]]></b>\n</t>\n"},
        // Without ELEMENTS, CDATA changes nothing.
        {"SELECT b FROM t WHERE id = 1 FOR XML RAW CDATA", "<ROW b=\"x&lt;y\" />\n"},
        // Names that are no XML names.
        {"SELECT a AS \"a b\", b AS \"_x\" FROM t WHERE id = 1 FOR XML RAW",
         "<ROW a_x0020_b=\"5\" _x005F_x=\"x&lt;y\" />\n"},
        // No record: the one value is NULL.
        {"SELECT id FROM t WHERE id > 100 FOR XML RAW", "<null>"},
    };
    for (Case const& c : cases) {
        std::string got = Text(c.sql);
        EXPECT_EQ(got, c.text) << c.sql;
        if (got != "<null>") {
            EXPECT_TRUE(ParsesAsXml(got)) << c.sql << "\n" << got;
        }
    }
    // The result is one record of one field named XML_Result.
    smart_ptr<I_Cursor> cursor = db->SqlSelect(String("SELECT id FROM t FOR XML RAW"));
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->get_Table()->get_FieldEx(1)->get_Name().toUtf8(), "XML_Result");
    EXPECT_EQ(cursor->get_Table()->get_RecordCount(), 1u);
}


// ---- FOR JSON --------------------------------------------------------------------------

// A JSON value as the text both engines' rows agree on: a boolean is the
// integer SQLite keeps it as, a number its value to 15 digits.
template <typename Json>
std::string Canonical(Json const& v) {
    if (v.is_null()) return "null";
    if (v.is_boolean()) return v.template get<bool>() ? "1" : "0";
    if (v.is_number()) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.15g", v.template get<double>());
        return buffer;
    }
    if (v.is_string()) return "'" + v.template get<std::string>() + "'";
    return v.dump();
}

TEST_F(ForXml, ForJsonGivesTheSeparatedFormThatParsesBackToTheRows) {
    // Two fields, two records: eight lines.
    EXPECT_EQ(Text("SELECT id, a FROM t WHERE id < 3 FOR JSON"),
              "{\n\t\"name\": \"t\",\n\t\"fields\": [\"id\",\"a\"],\n\t\"records\": [\n\t\t[1,5],\n\t\t[2,null]\n\t]\n}");
    EXPECT_EQ(Text("SELECT q.b FROM t AS q WHERE q.id = 3 FOR JSON"),
              "{\n\t\"name\": \"q\",\n\t\"fields\": [\"b\"],\n\t\"records\": [\n\t\t[\"q\\\"&]]>\"]\n\t]\n}");
    // No records: no records member, and no comma before a member that is
    // not there.
    EXPECT_EQ(Text("SELECT id FROM t WHERE id > 100 FOR JSON"), "{\n\t\"name\": \"t\",\n\t\"fields\": [\"id\"]\n}");
    // The records of random tables read back as SQLite's rows of the same
    // columns.
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TableSpec spec = ScalarTable(seed, 40);
        spec.name = "s" + std::to_string(seed);
        Load(spec);
        char const* columns = "id, bo, bt, sh, us, md, ln, ul, ll, fl, db, st, vc, tx";
        std::string ours = Text(std::string("SELECT ") + columns + " FROM " + spec.name + " FOR JSON");
        nlohmann::json doc = nlohmann::json::parse(ours, nullptr, false);
        ASSERT_FALSE(doc.is_discarded()) << ours;
        EXPECT_EQ(doc["name"], spec.name);
        Rows theirs = RunSqlite(std::string("SELECT json_array(") + columns + ") FROM " + spec.name + " ORDER BY rowid");
        ASSERT_EQ(doc["records"].size(), theirs.size());
        for (std::size_t r = 0; r < theirs.size(); ++r) {
            nlohmann::json row = nlohmann::json::parse(theirs[r][0].text);
            ASSERT_EQ(doc["records"][r].size(), row.size());
            for (std::size_t c = 0; c < row.size(); ++c)
                EXPECT_EQ(Canonical(doc["records"][r][c]), Canonical(row[c])) << "record " << r << " column " << c;
        }
        Reopen();
    }
}

// ---- FOR XML AUTO over joins ----------------------------------------------------------------

// Three tables to join: three records of q under the first of p, two of r
// under the first of q; texts the formats must escape, NULLs, a control
// character, and records no join row meets (p 3 and 4, q 5).
class ForXmlJoin : public ForXml {
protected:
    void SetUp() override {
        ForXml::SetUp();
        TableSpec p;
        p.name = "p";
        p.columns = {{"id", kTypeLong, 0, true, "INTEGER"}, {"name", kTypeVarChar, 20, false, "TEXT"}};
        p.rows = {{Cell::Int(1), Cell::Text("a&b")},
                  {Cell::Int(2), Cell::Text("<i>")},
                  {Cell::Int(3), Cell::Null()},
                  {Cell::Int(4), Cell::Text("\"q'\\")}};
        TableSpec q;
        q.name = "q";
        q.columns = {{"id", kTypeLong, 0, true, "INTEGER"},
                     {"pid", kTypeLong, 0, true, "INTEGER"},
                     {"note", kTypeVarChar, 20, false, "TEXT"}};
        q.rows = {{Cell::Int(1), Cell::Int(1), Cell::Text("x")},     {Cell::Int(2), Cell::Int(1), Cell::Text("]]>")},
                  {Cell::Int(3), Cell::Int(1), Cell::Null()},        {Cell::Int(4), Cell::Int(2), Cell::Text("")},
                  {Cell::Int(5), Cell::Int(9), Cell::Text("c\x01" "d")}};
        TableSpec r;
        r.name = "r";
        r.columns = {{"id", kTypeLong, 0, true, "INTEGER"},
                     {"qid", kTypeLong, 0, true, "INTEGER"},
                     {"v", kTypeLong, 0, false, "INTEGER"}};
        r.rows = {{Cell::Int(1), Cell::Int(1), Cell::Int(10)},
                  {Cell::Int(2), Cell::Int(1), Cell::Null()},
                  {Cell::Int(3), Cell::Int(4), Cell::Int(30)}};
        Load(p);
        Load(q);
        Load(r);
    }
};

TEST_F(ForXmlJoin, AutoNestsTheRecordsOfEachTableInsideTheOneBefore) {
    struct Case {
        char const* sql;
        char const* text;
    };
    Case const cases[] = {
        // Three rows share p 1: one element of it holds their three of q.
        {"SELECT p.id, p.name, q.id, q.note FROM p JOIN q ON p.id = q.pid ORDER BY p.id, q.id FOR XML AUTO",
         "<p id=\"1\" name=\"a&amp;b\">\n"
         "\t<q id=\"1\" note=\"x\" />\n"
         "\t<q id=\"2\" note=\"]]&gt;\" />\n"
         "\t<q id=\"3\" note=\"NULL\" />\n"
         "</p>\n"
         "<p id=\"2\" name=\"&lt;i&gt;\">\n"
         "\t<q id=\"4\" note=\"\" />\n"
         "</p>\n"},
        {"SELECT p.id, p.name, q.id, q.note FROM p JOIN q ON p.id = q.pid ORDER BY p.id, q.id FOR XML AUTO, ELEMENTS",
         "<p>\n\t<id>1</id>\n\t<name>a&amp;b</name>\n"
         "\t<q>\n\t\t<id>1</id>\n\t\t<note>x</note>\n\t</q>\n"
         "\t<q>\n\t\t<id>2</id>\n\t\t<note>]]&gt;</note>\n\t</q>\n"
         "\t<q>\n\t\t<id>3</id>\n\t\t<note>NULL</note>\n\t</q>\n"
         "</p>\n"
         "<p>\n\t<id>2</id>\n\t<name>&lt;i&gt;</name>\n"
         "\t<q>\n\t\t<id>4</id>\n\t\t<note />\n\t</q>\n"
         "</p>\n"},
        // CDATA over a join: markup stands as it is, "]]>" is cut in two.
        {"SELECT p.name, q.note FROM p JOIN q ON p.id = q.pid WHERE q.id < 3 ORDER BY q.id "
         "FOR XML AUTO, ELEMENTS CDATA",
         "<p>\n\t<name><![CDATA[a&b]]></name>\n"
         "\t<q>\n\t\t<note>x</note>\n\t</q>\n"
         "\t<q>\n\t\t<note><![CDATA[]]]]><![CDATA[>]]></note>\n\t</q>\n"
         "</p>\n"},
        // Three tables: q 1 holds the two rows of r under it.
        {"SELECT p.id, q.id, r.v FROM p JOIN q ON p.id = q.pid JOIN r ON q.id = r.qid ORDER BY p.id, q.id, r.id "
         "FOR XML AUTO",
         "<p id=\"1\">\n"
         "\t<q id=\"1\">\n\t\t<r v=\"10\" />\n\t\t<r v=\"NULL\" />\n\t</q>\n"
         "</p>\n"
         "<p id=\"2\">\n"
         "\t<q id=\"4\">\n\t\t<r v=\"30\" />\n\t</q>\n"
         "</p>\n"},
        {"SELECT p.id, q.id, r.v FROM p JOIN q ON p.id = q.pid JOIN r ON q.id = r.qid ORDER BY p.id, q.id, r.id "
         "FOR XML AUTO, ELEMENTS",
         "<p>\n\t<id>1</id>\n"
         "\t<q>\n\t\t<id>1</id>\n"
         "\t\t<r>\n\t\t\t<v>10</v>\n\t\t</r>\n"
         "\t\t<r>\n\t\t\t<v>NULL</v>\n\t\t</r>\n"
         "\t</q>\n"
         "</p>\n"
         "<p>\n\t<id>2</id>\n"
         "\t<q>\n\t\t<id>4</id>\n"
         "\t\t<r>\n\t\t\t<v>30</v>\n\t\t</r>\n"
         "\t</q>\n"
         "</p>\n"},
        // Elements go by alias; one that is no XML name is encoded.
        {"SELECT \"a b\".id, \"<x>\".id FROM p AS \"a b\" JOIN q AS \"<x>\" ON \"a b\".id = \"<x>\".pid "
         "WHERE \"<x>\".id < 3 ORDER BY \"<x>\".id FOR XML AUTO",
         "<a_x0020_b id=\"1\">\n\t<_x003C_x_x003E_ id=\"1\" />\n\t<_x003C_x_x003E_ id=\"2\" />\n</a_x0020_b>\n"},
        // An outer join's row without a record of q still has its element,
        // its values NULL.
        {"SELECT p.id, q.id FROM p LEFT JOIN q ON p.id = q.pid WHERE p.id > 1 ORDER BY p.id FOR XML AUTO",
         "<p id=\"2\">\n\t<q id=\"4\" />\n</p>\n"
         "<p id=\"3\">\n\t<q id=\"NULL\" />\n</p>\n"
         "<p id=\"4\">\n\t<q id=\"NULL\" />\n</p>\n"},
        // A column of no one table (a constant, an expression over both)
        // has a value of each row: it goes with the last table's element.
        {"SELECT 7 AS seven, p.id, p.id + q.id AS s, q.id FROM p JOIN q ON p.id = q.pid WHERE q.id IN (1, 4) "
         "ORDER BY q.id FOR XML AUTO",
         "<p id=\"1\">\n\t<q seven=\"7\" s=\"2\" id=\"1\" />\n</p>\n"
         "<p id=\"2\">\n\t<q seven=\"7\" s=\"6\" id=\"4\" />\n</p>\n"},
        {"SELECT p.id, p.id + q.id AS s FROM p JOIN q ON p.id = q.pid WHERE q.id = 1 FOR XML AUTO, ELEMENTS",
         "<p>\n\t<id>1</id>\n\t<q>\n\t\t<s>2</s>\n\t</q>\n</p>\n"},
        // Rows that do not come grouped by p still pair every tag up.
        {"SELECT p.id, q.id FROM p JOIN q ON p.id = q.pid WHERE q.id IN (1, 3, 4) ORDER BY q.id DESC FOR XML AUTO",
         "<p id=\"2\">\n\t<q id=\"4\" />\n</p>\n"
         "<p id=\"1\">\n\t<q id=\"3\" />\n\t<q id=\"1\" />\n</p>\n"},
        // A control character becomes U+FFFD.
        {"SELECT q.note, p.id FROM q LEFT JOIN p ON p.id = q.pid WHERE q.id = 5 FOR XML AUTO",
         "<q note=\"c\xEF\xBF\xBD" "d\">\n\t<p id=\"NULL\" />\n</q>\n"},
        // Over two columns of one name RAW writes elements only.
        {"SELECT p.id, q.id FROM p JOIN q ON p.id = q.pid WHERE q.id = 4 FOR XML RAW, ELEMENTS",
         "<ROW>\n\t<id>2</id>\n\t<id>4</id>\n</ROW>\n"},
        {"SELECT p.id, q.id FROM p JOIN q ON p.id = q.pid WHERE q.id > 100 FOR XML AUTO", "<null>"},
    };
    for (Case const& c : cases) {
        std::string got = Text(c.sql);
        EXPECT_EQ(got, c.text) << c.sql;
        if (got != "<null>") {
            EXPECT_TRUE(ParsesAsXml(got)) << c.sql << "\n" << got;
        }
    }
}

// One element cannot carry one attribute twice; such a text would be no
// XML, so the statement is refused instead.
TEST_F(ForXmlJoin, TwoColumnsOfOneNameAsAttributesOfOneElementAreRefused) {
    char const* refused[] = {
        "SELECT p.id, q.id FROM p JOIN q ON p.id = q.pid FOR XML RAW",
        "SELECT p.id, p.id FROM p JOIN q ON p.id = q.pid FOR XML AUTO",
        "SELECT id, id FROM t FOR XML AUTO",
    };
    for (char const* sql : refused) EXPECT_EQ(TextFails(sql), 0xA000u) << sql;
    // Each table of a join has an element of its own.
    EXPECT_EQ(Text("SELECT p.id, q.id FROM p JOIN q ON p.id = q.pid WHERE q.id = 4 FOR XML AUTO"),
              "<p id=\"2\">\n\t<q id=\"4\" />\n</p>\n");
}

// ---- the FOR JSON forms -----------------------------------------------------------------------

class ForJson : public ForXmlJoin {
protected:
    enum Form { kSeparated, kRaw, kAuto, kSchema, kSchemaWithCount, kData };

    // The text of the form over the query's result; the table references
    // name the table t when `named`.
    std::string Json(std::string const& sql, Form form, bool named = false) {
        smart_ptr<I_Cursor> cursor = db->SqlSelect(String(sql.c_str()));
        if (!cursor) return "<no cursor>";
        smart_ptr<TableOrAliasList> tables;
        if (named) {
            tables = smart_ptr<TableOrAliasList>(new TableOrAliasList(1, kOwnItems));
            tables->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(db->get_BaseDatabase()->get_Table(String("t")))));
        }
        Dumper_JSON_Table_To_String out(tables, cursor->get_Table());
        switch (form) {
            case kSeparated: out.BuildSeparatedSchemaJSON(); break;
            case kRaw: out.BuildRawJSON(); break;
            case kAuto: out.BuildAutoJSON(); break;
            case kSchema: out.BuildSchemaOnlyJSON(false); break;
            case kSchemaWithCount: out.BuildSchemaOnlyJSON(true); break;
            case kData: out.BuildDataOnlyJSON(); break;
        }
        return out.get_Result().toUtf8();
    }

    // The records of a form's text as rows of canonical cells, in order.
    static std::vector<std::vector<std::string>> RecordsOf(nlohmann::ordered_json const& doc, Form form) {
        std::vector<std::vector<std::string>> rows;
        if (form == kRaw) {
            for (std::size_t k = 1; doc.contains("record" + std::to_string(k)); ++k) {
                std::vector<std::string> row;
                for (auto const& [key, value] : doc["record" + std::to_string(k)].items()) row.push_back(Canonical(value));
                rows.push_back(row);
            }
            return rows;
        }
        if (!doc.contains("records")) return rows;
        for (auto const& record : doc["records"]) {
            std::vector<std::string> row;
            for (auto const& value : record) row.push_back(Canonical(value));
            rows.push_back(row);
        }
        return rows;
    }

    // SQLite's rows of the same columns, through its own JSON text.
    std::vector<std::vector<std::string>> PeerRecords(std::string const& columns, std::string const& rest) {
        std::vector<std::vector<std::string>> rows;
        for (Row const& r : RunSqlite("SELECT json_array(" + columns + ") " + rest)) {
            std::vector<std::string> row;
            for (auto const& value : nlohmann::json::parse(r[0].text)) row.push_back(Canonical(value));
            rows.push_back(row);
        }
        return rows;
    }
};

TEST_F(ForJson, EveryFormGivesItsText) {
    struct Case {
        char const* sql;
        Form form;
        bool named;
        char const* text;
    };
    Case const cases[] = {
        {"SELECT id, a FROM t WHERE id < 3", kSeparated, true,
         "{\n\t\"name\": \"t\",\n\t\"fields\": [\"id\",\"a\"],\n\t\"records\": [\n\t\t[1,5],\n\t\t[2,null]\n\t]\n}"},
        // The raw form: one member a record, keys record1, record2, ...
        {"SELECT id, b FROM t", kRaw, true,
         "{\n\t\"name\": \"t\",\n"
         "\"record1\": {\n\"id\": 1,\"b\": \"x<y\"\n},\n"
         "\"record2\": {\n\"id\": 2,\"b\": \"\"}\n,\n"
         "\"record3\": {\n\"id\": 3,\"b\": \"q\\\"&]]>\"}\n\n}"},
        // Without table references naming the table: Result_Table.
        {"SELECT id FROM t WHERE id = 1", kRaw, false, "{\n\t\"name\": \"Result_Table\",\n\"record1\": {\n\"id\": 1\n}\n}"},
        // No record: no comma after the name.
        {"SELECT id FROM t WHERE id > 100", kRaw, true, "{\n\t\"name\": \"t\"\n}"},
        {"SELECT id FROM t WHERE id = 1", kAuto, true,
         "{\n\t\"name\": \"t\",\n\t\"fields\": [\"id\"],\n\t\"records\": [\n\t\t[1]\n\t]\n}"},
        // Over a join the automatic form writes nothing.
        {"SELECT p.id, q.id FROM p JOIN q ON p.id = q.pid", kAuto, false, ""},
        {"SELECT id, a, b FROM t", kSchema, true, "{\n\t\n\t\"fields\": [\"id\",\"a\",\"b\"]\n}"},
        // The record count is a quoted decimal.
        {"SELECT id, a, b FROM t", kSchemaWithCount, true,
         "{\n\t\n\t\"recordCount\": \"3\",\n\t\"fields\": [\"id\",\"a\",\"b\"]\n}"},
        {"SELECT id FROM t WHERE id > 100", kSchemaWithCount, true,
         "{\n\t\n\t\"recordCount\": \"0\",\n\t\"fields\": [\"id\"]\n}"},
        {"SELECT a, b FROM t WHERE id <> 2", kData, true,
         "{\n\t\t\"records\": [\n\t\t[5,\"x<y\"],\n\t\t[-2,\"q\\\"&]]>\"]\n\t]\n}"},
        {"SELECT a FROM t WHERE id > 100", kData, true, "{\n\t\n}"},
        // Names and texts are JSON strings: quotes, backslashes, control
        // characters escaped.
        {"SELECT name AS \"n\\m\", note FROM p JOIN q ON p.id = q.pid WHERE q.id = 1", kRaw, false,
         "{\n\t\"name\": \"Result_Table\",\n\"record1\": {\n\"n\\\\m\": \"a&b\",\"note\": \"x\"\n}\n}"},
        {"SELECT q.note, p.name FROM q LEFT JOIN p ON p.id = q.pid WHERE q.id = 5", kData, false,
         "{\n\t\t\"records\": [\n\t\t[\"c\\u0001d\",null]\n\t]\n}"},
        {"SELECT name FROM p WHERE id = 4", kSeparated, false,
         "{\n\t\"name\": \"Result_Table\",\n\t\"fields\": [\"name\"],\n\t\"records\": [\n\t\t[\"\\\"q'\\\\\"]\n\t]\n}"},
    };
    for (Case const& c : cases) {
        std::string got = Json(c.sql, c.form, c.named);
        EXPECT_EQ(got, c.text) << c.sql << " form " << c.form;
        if (!got.empty()) {
            EXPECT_FALSE(nlohmann::json::parse(got, nullptr, false).is_discarded()) << c.sql << "\n" << got;
        }
    }
    // A raw record is an object, whose reader keeps one value of a name
    // that stands twice: refused.
    try {
        Json("SELECT p.id, q.id FROM p JOIN q ON p.id = q.pid", kRaw);
        ADD_FAILURE() << "two columns named id as one object";
    } catch (xException const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
    }
}

// Every form's records read back with the JSON library as SQLite's rows of
// the same query: over joins of two and three tables, with NULLs and texts
// JSON must escape, and over random tables of every scalar type.
TEST_F(ForJson, EveryFormReadsBackAsTheRows) {
    struct Query {
        std::string columns, rest;
    };
    std::vector<Query> queries = {
        {"p.id, p.name, q.pid, q.note", "FROM p JOIN q ON p.id = q.pid ORDER BY p.id, q.id"},
        {"p.name, q.note, r.v", "FROM p JOIN q ON p.id = q.pid JOIN r ON q.id = r.qid ORDER BY r.id"},
        {"p.id, q.note", "FROM p LEFT JOIN q ON p.id = q.pid ORDER BY p.id, q.id"},
        {"id, name", "FROM p ORDER BY id"},
        {"id", "FROM p WHERE id > 100"},
    };
    char const* columns = "id, bo, bt, sh, us, md, ln, ul, ll, fl, db, st, vc, tx";
    for (unsigned seed = 1; seed <= 4; ++seed) {
        TableSpec spec = ScalarTable(seed, 30);
        spec.name = "s" + std::to_string(seed);
        Load(spec);
        queries.push_back({columns, "FROM " + spec.name + " ORDER BY id"});
    }
    Reopen();
    for (Query const& query : queries) {
        std::string sql = "SELECT " + query.columns + " " + query.rest;
        auto theirs = PeerRecords(query.columns, query.rest);
        for (Form form : {kSeparated, kRaw, kData}) {
            SCOPED_TRACE(sql + " form " + std::to_string(form));
            std::string ours = Json(sql, form);
            auto doc = nlohmann::ordered_json::parse(ours, nullptr, false);
            ASSERT_FALSE(doc.is_discarded()) << ours;
            EXPECT_EQ(RecordsOf(doc, form), theirs);
        }
        // The schema forms name the fields and count the records.
        nlohmann::json schema = nlohmann::json::parse(Json(sql, kSchemaWithCount), nullptr, false);
        ASSERT_FALSE(schema.is_discarded()) << sql;
        EXPECT_EQ(schema["recordCount"], std::to_string(theirs.size())) << sql;
        EXPECT_EQ(schema["fields"].size(), std::count(query.columns.begin(), query.columns.end(), ',') + 1u) << sql;
    }
}

}  // namespace
}  // namespace orx::zsql::test
