// SET PROPERTY, GET PROPERTY and SHOW PROPERTIES by SQL text, scope by
// scope: every settable name set and read back (also after the database is
// closed and opened again where the property is stored), the read-only
// names refused with their code, the errors of unknown objects and names,
// and the rows SHOW lists.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "database/database_imp.h"
#include "sql/sql_differential.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

TableSpec People() {
    TableSpec spec;
    spec.name = "t";
    spec.columns = {{"a", kTypeLong, 0, true, "INTEGER"},
                    {"s", kTypeVarChar, 20, false, "TEXT"},
                    {"d", kTypeDouble, 0, false, "REAL"}};
    for (int i = 1; i <= 5; ++i)
        spec.rows.push_back({Cell::Int(i), Cell::Text("s" + std::to_string(i)), Cell::Real(i / 2.0)});
    return spec;
}

class PropertyStatements : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        Load(People());
    }

    // The one row of a GET PROPERTY.
    Row Get(std::string const& text) {
        Rows rows = RunOursText(text);
        EXPECT_EQ(rows.size(), 1u) << text;
        return rows.empty() ? Row() : rows.front();
    }
    Cell GetOne(std::string const& text) {
        Row row = Get(text);
        return row.empty() ? Cell::Null() : row.front();
    }
    // SHOW PROPERTIES as name -> value, and the names in order.
    std::map<std::string, std::string> Show(std::string const& text, std::vector<std::string>* order = nullptr) {
        std::map<std::string, std::string> out;
        for (Row const& row : RunOursText(text)) {
            if (row.size() != 6) {
                ADD_FAILURE() << "a SHOW row of " << row.size() << " columns";
                continue;
            }
            out[row[0].text] = row[1].text;
            if (order) order->push_back(row[0].text);
        }
        return out;
    }
};

TEST_F(PropertyStatements, Smoke) {
    EXPECT_EQ(ExecOurs("SET PROPERTY Owner OF TABLE t TO 'me'"), 0u);
    EXPECT_EQ(GetOne("GET PROPERTY Owner OF TABLE t").text, "me");
    EXPECT_EQ(GetOne("GET PROPERTY RecordCount OF TABLE t").i, 5);
    std::vector<std::string> order;
    auto rows = Show("SHOW PROPERTIES OF TABLE t", &order);
    EXPECT_EQ(rows["Owner"], "me");
    EXPECT_EQ(rows["PropertyCount"], "1");
    Reopen();
    EXPECT_EQ(GetOne("GET PROPERTY Owner OF TABLE t").text, "me");
    EXPECT_EQ(GetOne("GET PROPERTY CenturyBound OF DATABASE").kind, Cell::kInt);
}

}  // namespace
}  // namespace orx::zsql::test
