// SELECT ... FOR XML: the RAW and AUTO forms with values as attributes and
// as elements, CDATA, aliases and names that are no XML names, NULLs and
// empty strings, over a table of the shared harness; every text parses as
// XML once given a root. SELECT ... FOR JSON: its layout, and its records
// read back with the JSON library as SQLite's json_array of the same rows.
#include <expat.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "sql/sql_differential.h"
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
std::string Canonical(nlohmann::json const& v) {
    if (v.is_null()) return "null";
    if (v.is_boolean()) return v.get<bool>() ? "1" : "0";
    if (v.is_number()) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.15g", v.get<double>());
        return buffer;
    }
    if (v.is_string()) return "'" + v.get<std::string>() + "'";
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

}  // namespace
}  // namespace orx::zsql::test
