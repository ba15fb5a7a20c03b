// An integer compared with a real, as SQLite compares them: by exact
// value, so an integer beyond the doubles' 53 bits is never rounded to meet
// a real (2^53 + 1 is above the real 2^53, 2^63 - 1 below the real 2^63).
// Constants folded, columns scanned and searched through their indexes
// (integer columns against real constants, real columns against integer
// constants, unsigned 64-bit columns), BETWEEN, IN, CASE, ORDER BY and
// MIN/MAX, at and past 2^53 and 2^63.
#include <gtest/gtest.h>

#include <limits>

#include "sql/sql_differential.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

class NumberComparison : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        auto I = [](long long v) { return Cell::Int(v); };
        auto R = [](double v) { return Cell::Real(v); };
        auto N = Cell::Null();
        long long const two53 = 9007199254740992LL, max = std::numeric_limits<long long>::max(),
                        min = std::numeric_limits<long long>::min();
        TableSpec r;
        r.name = "r";
        // i and d unindexed, ix and dx their indexed twins.
        r.columns = {{"id", kTypeLong, 0, false, "INTEGER"},
                     {"i", kTypeLLong, 0, false, "INTEGER"},
                     {"ix", kTypeLLong, 0, true, "INTEGER"},
                     {"d", kTypeDouble, 0, false, "REAL"},
                     {"dx", kTypeDouble, 0, true, "REAL"}};
        struct Pair {
            Cell i, d;
        };
        Pair const pairs[] = {{I(two53 - 1), R(9007199254740991.0)},
                              {I(two53), R(9007199254740992.0)},
                              {I(two53 + 1), R(9007199254740994.0)},
                              {I(two53 + 2), R(9007199254740992.0)},
                              {I(-two53 - 1), R(-9007199254740992.0)},
                              {I(max), R(9223372036854775808.0)},
                              {I(max - 1), R(9.3e18)},
                              {I(min), R(-9223372036854775808.0)},
                              {I(min + 1), R(-1e19)},
                              {I(0), R(0.5)},
                              {I(-1), R(-0.5)},
                              {N, R(1e300)},
                              {I(7), N}};
        long long id = 1;
        for (Pair const& p : pairs) r.rows.push_back({I(id++), p.i, p.i, p.d, p.d});
        Load(r);
    }
};

TEST_F(NumberComparison, ConstantsCompareByExactValue) {
    std::vector<TextCase> const cases = {
        {"SELECT 9223372036854775808 > 9223372036854775807", nullptr},
        {"SELECT 9223372036854775807 < 9223372036854775808.0", nullptr},
        {"SELECT 9223372036854775807 = 9223372036854775807.0", nullptr},
        {"SELECT 9007199254740993 = 9007199254740992.0", nullptr},
        {"SELECT 9007199254740993 > 9007199254740992.0", nullptr},
        {"SELECT 9007199254740992.0 < 9007199254740993", nullptr},
        {"SELECT 9007199254740992 = 9007199254740992.0", nullptr},
        {"SELECT 9223372036854775807 > 9223372036854775806.0, 9223372036854775806 < 9223372036854775807.0", nullptr},
        {"SELECT 3 < 3.5, 3 > 2.5, 4 <> 4.0, 4 = 4.0", nullptr},
        // Negative numbers in conditions (a select item may not begin with a sign).
        {"SELECT CASE WHEN -9223372036854775808 = -9223372036854775808.0 THEN 1 ELSE 0 END", nullptr},
        {"SELECT CASE WHEN -9223372036854775807 > -9223372036854775808.0 THEN 1 ELSE 0 END", nullptr},
        {"SELECT CASE WHEN -9007199254740993 < -9007199254740992.0 THEN 1 ELSE 0 END", nullptr},
        {"SELECT CASE WHEN -3 < -2.5 THEN 1 ELSE 0 END", nullptr},
        {"SELECT 9007199254740993 BETWEEN 9007199254740992.0 AND 9007199254740994.0", nullptr},
        {"SELECT 9007199254740993 BETWEEN 9007199254740994.0 AND 1e19", nullptr},
        {"SELECT 9007199254740993 IN (9007199254740992.0, 1.5)", nullptr},
        {"SELECT 9007199254740992.0 IN (9007199254740993, 9007199254740992)", nullptr},
        {"SELECT CASE WHEN 9223372036854775807 >= 9223372036854775808.0 THEN 'ge' ELSE 'lt' END", nullptr},
    };
    ExpectTextsAnswerAsSqlite(cases);
}

// Each condition over the unindexed column and its indexed twin.
TEST_F(NumberComparison, ColumnsCompareByExactValue) {
    char const* const conditions[] = {
        "{i} = 9007199254740992.0",
        "{i} > 9007199254740992.0",
        "{i} >= 9007199254740992.0",
        "{i} < 9007199254740992.0",
        "{i} <= 9007199254740991.0",
        "{i} <> 9007199254740992.0",
        "{i} > 9223372036854775807.0",
        "{i} < 9223372036854775807.0",
        "{i} >= 9.3e18",
        "{i} < -9223372036854775808.0",
        "{i} <= -9223372036854775808.0",
        "{i} > -1e19",
        "{i} > 0.5",
        "{i} <= -0.5",
        "{i} BETWEEN 9007199254740991.5 AND 9007199254740994.0",
        "{i} BETWEEN -0.5 AND 9.3e18",
        "{i} IN (9007199254740992.0, 9223372036854775808.0, -9223372036854775808.0)",
        "{i} NOT IN (9007199254740992.0, 0.5)",
        "{d} = 9007199254740993",
        "{d} = 9007199254740992",
        "{d} > 9007199254740993",
        "{d} < 9007199254740993",
        "{d} >= 9007199254740993",
        "{d} <= 9007199254740991",
        "{d} <> 9007199254740993",
        "{d} > 9223372036854775807",
        "{d} >= 9223372036854775807",
        "{d} < -9223372036854775807",
        "{d} <= -9223372036854775808",
        "{d} BETWEEN 9007199254740991 AND 9007199254740993",
        "{d} BETWEEN -9223372036854775808 AND 0",
        "{d} IN (9007199254740993, 9223372036854775807, 0)",
        "{d} NOT IN (9007199254740993, 9007199254740991)",
        "{i} = {d}",
        "{i} < {d}",
        "{i} > {d}",
        "{d} >= {i}",
        "{i} BETWEEN {d} AND 9223372036854775807",
        "{i} IN ({d}, 1)",
    };
    auto fill = [](std::string text, char const* i, char const* d) {
        for (std::size_t at; (at = text.find("{i}")) != std::string::npos;) text.replace(at, 3, i);
        for (std::size_t at; (at = text.find("{d}")) != std::string::npos;) text.replace(at, 3, d);
        return text;
    };
    std::vector<std::string> texts;
    for (char const* c : conditions)
        for (auto [i, d] : {std::pair{"r.i", "r.d"}, std::pair{"r.ix", "r.dx"}})
            texts.push_back("SELECT r.id FROM r WHERE " + fill(c, i, d));
    std::vector<TextCase> cases;
    for (std::string const& t : texts) cases.push_back({t.c_str(), nullptr});
    ExpectTextsAnswerAsSqlite(cases);
}

// A searched CASE's conditions and the extremes of a column against the
// other column (a simple CASE takes WHEN values of its operand's type only).
TEST_F(NumberComparison, CaseAndExtremesCompareByExactValue) {
    std::vector<TextCase> const cases = {
        {"SELECT r.id, CASE WHEN r.i > r.d THEN 'gt' WHEN r.i < r.d THEN 'lt' WHEN r.i = r.d THEN 'eq' END FROM r",
         nullptr},
        {"SELECT r.id, CASE WHEN r.ix >= 9223372036854775807.0 THEN 'top' WHEN r.dx <= 9007199254740991 THEN 'low' "
         "ELSE 'mid' END FROM r",
         nullptr},
        {"SELECT r.id FROM r WHERE r.i = (SELECT MAX(q.d) FROM r AS q WHERE q.d < 1e19)", nullptr},
        {"SELECT r.id FROM r WHERE r.d > (SELECT MAX(q.i) FROM r AS q)", nullptr},
        {"SELECT r.id FROM r WHERE r.d < (SELECT MIN(q.i) FROM r AS q WHERE q.i > 9007199254740991)", nullptr},
        {"SELECT r.id FROM r WHERE r.ix IN (SELECT q.d FROM r AS q)", nullptr},
        // Inner joins on an integer column against a real one, each side
        // indexed or not.
        {"SELECT a.id, b.id FROM r AS a JOIN r AS b ON a.i = b.d", nullptr},
        {"SELECT a.id, b.id FROM r AS a JOIN r AS b ON a.ix = b.dx", nullptr},
        {"SELECT a.id, b.id FROM r AS a JOIN r AS b ON b.dx = a.i", nullptr},
        {"SELECT a.id, b.id FROM r AS a JOIN r AS b ON a.ix = b.d", nullptr},
        {"SELECT a.id, b.id FROM r AS a JOIN r AS b ON a.i < b.d WHERE a.id > 5", nullptr},
        {"SELECT a.id, b.id FROM r AS a JOIN r AS b ON a.d = b.i", nullptr},
    };
    ExpectTextsAnswerAsSqlite(cases);
}

// The unsigned 64-bit column (its top half beyond SQLite's integers, which
// holds it as reals) against signed and real constants, a 32-bit unsigned
// column, its extremes and its order.
TEST_F(NumberComparison, UnsignedColumnsCompareByExactValue) {
    LoadUnsignedTable();
    std::vector<TextCase> const cases = {
        {"SELECT u.id FROM u WHERE u.ull > 9223372036854775807", nullptr},
        {"SELECT u.id FROM u WHERE u.ull >= 9223372036854775807", nullptr},
        {"SELECT u.id FROM u WHERE u.ull < 9223372036854775807", nullptr},
        {"SELECT u.id FROM u WHERE u.ull > -1", nullptr},
        {"SELECT u.id FROM u WHERE u.ull <> 0", nullptr},
        {"SELECT u.id FROM u WHERE u.ull = 9223372036854775808.0", nullptr},
        {"SELECT u.id FROM u WHERE u.ull < 1e19", nullptr},
        {"SELECT u.id FROM u WHERE u.ull > 1.8e19", nullptr},
        {"SELECT u.id FROM u WHERE u.ull > 0.5", nullptr},
        {"SELECT u.id FROM u WHERE u.ull BETWEEN 9223372036854775807 AND 1e19", nullptr},
        {"SELECT u.id FROM u WHERE u.ull IN (9223372036854775808.0, 0, -9223372036854775808)", nullptr},
        {"SELECT u.id FROM u WHERE u.ull > u.ul", nullptr},
        {"SELECT u.id FROM u WHERE u.ul < u.ull", nullptr},
        {"SELECT u.id, CASE WHEN u.ull > 9223372036854775807 THEN 'high' ELSE 'low' END FROM u", nullptr},
        {"SELECT MAX(u.ull), MIN(u.ull) FROM u", nullptr},
        {"SELECT u.id FROM u WHERE u.ull IS NOT NULL ORDER BY u.ull", nullptr, Compare::kOrdered},
        {"SELECT u.id FROM u WHERE u.ull IS NOT NULL ORDER BY u.ull DESC", nullptr, Compare::kOrdered},
    };
    ExpectTextsAnswerAsSqlite(cases);
}

}  // namespace
}  // namespace orx::zsql::test
