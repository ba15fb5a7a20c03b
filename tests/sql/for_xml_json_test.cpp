// SELECT ... FOR XML: the RAW and AUTO forms with values as attributes and
// as elements, CDATA, aliases and names that are no XML names, NULLs and
// empty strings, over a table of the shared harness; every text parses as
// XML once given a root.
#include <expat.h>
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace orx::zsql::test
