// PIVOT against SQLite's aggregates over CASE with GROUP BY: the value
// columns named in the select list, the other plain columns grouping the
// rows, COUNT(DISTINCT ...) kept DISTINCT, values named in the IN list but
// not selected, a WHERE on the source, a derived table as the source, a
// PIVOT inside a derived table; each
// case prepared once and run twice, and again after a reopen. Then the
// refused forms.
#include <gtest/gtest.h>

#include "sql/sql_differential.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

class QueryPivot : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        auto I = [](long long v) { return Cell::Int(v); };
        auto T = [](char const* s) { return Cell::Text(s); };
        TableSpec sales;
        sales.name = "sales";
        sales.columns = {{"region", kTypeVarChar, 8, false, "TEXT"},
                         {"season", kTypeVarChar, 8, false, "TEXT"},
                         {"amount", kTypeLong, 0, false, "INTEGER"}};
        sales.rows = {{T("north"), T("spring"), I(10)}, {T("north"), T("summer"), I(20)},
                      {T("north"), T("spring"), I(5)},  {T("south"), T("summer"), I(7)},
                      {T("south"), T("winter"), I(3)},  {T("east"), T("spring"), Cell::Null()},
                      {T("north"), T("summer"), I(20)}, {Cell::Null(), T("spring"), I(1)}};
        Load(sales);
    }
};

TEST_F(QueryPivot, AnswersAsSqlite) {
    std::vector<TextCase> const cases = {
        {"SELECT region, spring, summer FROM sales PIVOT (SUM(amount) FOR season IN (spring, summer)) AS p",
         "SELECT region, SUM(CASE WHEN season = 'spring' THEN amount END) AS spring, "
         "SUM(CASE WHEN season = 'summer' THEN amount END) AS summer FROM sales GROUP BY region"},
        {"SELECT region, summer FROM sales PIVOT (COUNT(amount) FOR season IN (spring, summer, autumn)) AS p",
         "SELECT region, COUNT(CASE WHEN season = 'summer' THEN amount END) FROM sales GROUP BY region"},
        {"SELECT region, summer FROM sales PIVOT (COUNT(DISTINCT amount) FOR season IN (summer)) AS p",
         "SELECT region, COUNT(DISTINCT CASE WHEN season = 'summer' THEN amount END) FROM sales GROUP BY region"},
        {"SELECT region, spring, winter FROM sales PIVOT (MAX(amount) FOR season IN (winter, spring)) AS p",
         "SELECT region, MAX(CASE WHEN season = 'spring' THEN amount END), "
         "MAX(CASE WHEN season = 'winter' THEN amount END) FROM sales GROUP BY region"},
        {"SELECT region, spring FROM sales PIVOT (MIN(amount) FOR season IN (spring)) AS p WHERE amount > 5",
         "SELECT region, MIN(CASE WHEN season = 'spring' THEN amount END) FROM sales WHERE amount > 5 GROUP BY region"},
        {"SELECT region, spring FROM (SELECT sales.region, sales.season, sales.amount FROM sales WHERE sales.amount IS NOT NULL) "
         "AS s PIVOT (SUM(amount) FOR season IN (spring)) AS p",
         "SELECT region, SUM(CASE WHEN season = 'spring' THEN amount END) FROM sales WHERE amount IS NOT NULL GROUP BY region"},
        // In a derived table too.
        {"SELECT d.region, d.spring FROM (SELECT region, spring FROM sales PIVOT (SUM(amount) FOR season IN (spring)) AS p) AS d",
         "SELECT region, SUM(CASE WHEN season = 'spring' THEN amount END) FROM sales GROUP BY region"},
        {"SELECT region, season, spring FROM sales PIVOT (SUM(amount) FOR season IN (spring)) AS p",
         "SELECT region, season, SUM(CASE WHEN season = 'spring' THEN amount END) FROM sales GROUP BY region, season"},
    };
    ExpectTextsAnswerAsSqlite(cases);
}

TEST_F(QueryPivot, RefusedFormsGiveTheirCodes) {
    struct {
        char const* text;
        std::uint32_t code;
    } const cases[] = {
        {"SELECT region FROM sales PIVOT (SUM(amount) FOR season IN (spring)) AS p JOIN sales AS s ON p.region = s.region",
         0xA000},
        {"SELECT region, spring FROM sales PIVOT (SUM(amount) FOR nosuch IN (spring)) AS p", 0x51500},
    };
    for (auto const& c : cases) EXPECT_EQ(TextFails(c.text), c.code) << c.text;
}

}  // namespace
}  // namespace orx::zsql::test
