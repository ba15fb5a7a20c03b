// Comparisons of enumeration and variant fields outside joins answer alike
// wherever they are written: a search in WHERE, the same test inside a
// CASE, in the select list, in ORDER BY and in GROUP BY, over a table
// without indexes and one with, before and after a reopen. SQLite has
// neither kind: the rows are our own. An enumeration reads as its
// identifier's number, and a text beside it stands for the identifier it
// names, as the field's own searches cast a text into the type ('red' the
// first, '2' the second, a text that names none reads as no identifier);
// two enumerations compare their numbers. A variant compares with no value:
// each such comparison holds for no record, as the expression answers it,
// where the searches met the values the variants hold (and is unknown where
// the variant is NULL).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "kernel/errors/exceptions.h"
#include "sql/sql_differential.h"

namespace orx::zsql::test {
namespace {

class EnumerationVariantComparison : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        Ours("CREATE TYPE color AS ENUM ('red', 'green', 'blue', 'Red')");
        // The same identifiers in a type of two-byte numbers.
        Ours("CREATE TYPE wide AS ENUM16 ('red', 'green', 'blue', 'Red')");
        for (char const* table : {"ea", "ei"}) {
            std::string const t = table;
            Ours("CREATE TABLE " + t + " (id INTEGER, e color, w wide, v VARIANT, k INTEGER, s VARCHAR(10))");
            Ours("INSERT INTO " + t + " VALUES (1, 'red', 'red', 5, 1, 'red'), (2, 'green', 'green', 'red', 2, 'RED'), "
                 "(3, NULL, NULL, NULL, 3, 'x'), (4, 'blue', 'blue', '05', 0, ''), "
                 "(5, 'Red', 'Red', 2.5, 4, '2'), (6, 'red', 'red', 'blue', NULL, 'green')");
        }
        for (char const* column : {"e", "w", "k", "s"})
            Ours(std::string("CREATE INDEX ei_") + column + " ON ei (" + column + ")");
        Ours("CREATE TABLE eb (id INTEGER, e color)");
        Ours("INSERT INTO eb VALUES (1, 'red'), (2, 'blue'), (3, NULL)");
        Ours("CREATE TABLE et (s VARCHAR(10))");
        Ours("INSERT INTO et VALUES ('red'), ('blue'), ('zzz')");
    }
    void Ours(std::string const& statement) { ASSERT_EQ(ExecOurs(statement), 0u) << statement; }
    // The ids of the rows, in order.
    std::vector<long long> Ids(std::string const& text) {
        std::vector<long long> ids;
        for (Row const& row : Run(text)) ids.push_back(row.at(0).i);
        return ids;
    }
    // Our rows; `last` tells the text an error came from.
    Rows Run(std::string const& text) {
        last = text;
        return RunOursText(text);
    }
    std::string last;
};

struct Case {
    char const* condition;  // {e}: each enumeration column in turn
    std::vector<long long> ids;
};

// {e}: the column, {t}: the table.
std::string WithColumn(std::string text, char const* column, std::string const& table) {
    for (std::size_t at; (at = text.find("{e}")) != std::string::npos;) text.replace(at, 3, column);
    for (std::size_t at; (at = text.find("{t}")) != std::string::npos;) text.replace(at, 3, table);
    return text;
}

TEST_F(EnumerationVariantComparison, EachTestAnswersAlikeWhereverItIsWritten) {
    static Case const cases[] = {
        // A text names an identifier, on either side.
        {"{e} = 'red'", {1, 6}},
        {"'red' = {e}", {1, 6}},
        {"{e} <> 'red'", {2, 4, 5}},
        {"{e} < 'blue'", {1, 2, 6}},
        {"'blue' > {e}", {1, 2, 6}},
        {"{e} > 'green'", {4, 5}},
        {"{e} <= 'green'", {1, 2, 6}},
        {"{e} >= 'Red'", {5}},
        {"{e} BETWEEN 'green' AND 'Red'", {2, 4, 5}},
        {"{e} NOT BETWEEN 'green' AND 'Red'", {1, 6}},
        {"{e} IN ('red', 'blue')", {1, 4, 6}},
        {"{e} NOT IN ('red', 'blue')", {2, 5}},
        {"{e} = 'red' OR k = 3", {1, 3, 6}},
        {"{e} = 'red' AND k >= 0", {1}},
        // Identifiers are exact; a number in a text is that number; a text
        // that names nothing reads as no identifier (0).
        {"{e} = 'RED'", {}},
        {"{e} = '2'", {2}},
        {"{e} = 'purple'", {}},
        {"{e} <> 'purple'", {1, 2, 4, 5, 6}},
        {"{e} > 'purple'", {1, 2, 4, 5, 6}},
        {"{e} IN ('purple', 'green')", {2}},
        // Numbers compare with the identifier's number.
        {"{e} = 2", {2}},
        {"{e} > 2.5", {4, 5}},
        {"{e} IN (1, 3)", {1, 4, 6}},
        // A text column: each value by the identifier it names.
        {"{e} = s", {1}},
        {"s = {e}", {1}},
        {"{e} < s", {6}},
        {"s IN ('red', {e})", {1}},
        // Two enumerations of other types compare their numbers.
        {"e = w", {1, 2, 4, 5, 6}},
        // Subqueries of an enumeration column: as the equality reads.
        {"s IN (SELECT e FROM eb)", {1}},
        {"s IN (SELECT e FROM eb WHERE e IS NOT NULL)", {1}},
        {"EXISTS (SELECT 1 FROM eb WHERE eb.e = {t}.s)", {1}},
        {"s NOT IN (SELECT e FROM eb WHERE e IS NOT NULL)", {2, 3, 4, 5, 6}},
        {"{e} IN (SELECT e FROM eb)", {1, 4, 6}},
        {"{e} = (SELECT e FROM eb WHERE id = 2)", {4}},
        // ... and of a text column: each text by the identifier it names.
        {"{e} IN (SELECT s FROM et)", {1, 4, 6}},
        {"{e} NOT IN (SELECT s FROM et)", {2, 5}},
        {"{e} = ANY (SELECT s FROM et)", {1, 4, 6}},
        {"{e} > ALL (SELECT s FROM et WHERE s <> 'zzz')", {5}},
        {"{e} IN (SELECT s FROM et WHERE et.s <> {t}.s)", {4, 6}},
        {"({e}, k) IN (SELECT s, 1 FROM et)", {1}},
        // A variant compares with no value.
        {"v = 5", {}},
        {"5 = v", {}},
        {"v = 5.0", {}},
        {"v <> 5", {}},
        {"v < 3", {}},
        {"v > 'a'", {}},
        {"v = 'red'", {}},
        {"v BETWEEN 1 AND 9", {}},
        // NOT BETWEEN and NOT IN are the negations of BETWEEN and IN: they
        // hold for every variant that holds a value.
        {"v NOT BETWEEN 1 AND 9", {1, 2, 4, 5, 6}},
        {"v IN (5, 'red')", {}},
        {"v NOT IN (5)", {1, 2, 4, 5, 6}},
        {"v = v", {}},
        {"k = v", {}},
        {"v = 5 OR k = 3", {3}},
        {"v = 5 AND k >= 0", {}},
        {"v IS NULL", {3}},
    };
    std::vector<long long> const all = {1, 2, 3, 4, 5, 6};
    for (bool reopened : {false, true}) {
        for (Case const& c : cases) {
            for (char const* column : {"e", "w"}) {
                if (std::string(c.condition).find("{e}") == std::string::npos && column[0] == 'w') continue;
                for (char const* table : {"ea", "ei"}) {
                    std::string const t = table;
                    std::string const condition = WithColumn(c.condition, column, t);
                    std::string const judged = "CASE WHEN " + condition + " THEN 1 ELSE 0 END";
                    std::string const where = condition + " (" + t + (reopened ? ", reopened)" : ")");
                    std::vector<long long> rest;
                    std::set_difference(all.begin(), all.end(), c.ids.begin(), c.ids.end(), std::back_inserter(rest));
                    try {
                        EXPECT_EQ(Ids("SELECT id FROM " + t + " WHERE " + condition + " ORDER BY id"), c.ids)
                            << "WHERE " << where;
                        EXPECT_EQ(Ids("SELECT id FROM " + t + " WHERE " + judged + " = 1 ORDER BY id"), c.ids)
                            << "CASE in WHERE " << where;
                        // The select list: the rows it answers 1 for.
                        std::vector<long long> listed;
                        for (Row const& row : Run("SELECT id, " + judged + " FROM " + t + " ORDER BY id"))
                            if (row.at(1).kind == Cell::kInt && row.at(1).i == 1) listed.push_back(row.at(0).i);
                        EXPECT_EQ(listed, c.ids) << "select list " << where;
                        std::vector<long long> bare;
                        for (Row const& row : Run("SELECT id, " + condition + " FROM " + t + " ORDER BY id"))
                            if (row.at(1).kind == Cell::kInt && row.at(1).i == 1) bare.push_back(row.at(0).i);
                        EXPECT_EQ(bare, c.ids) << "bare in the select list " << where;
                        // ORDER BY: the rows it holds for first.
                        std::vector<long long> ordered = c.ids;
                        ordered.insert(ordered.end(), rest.begin(), rest.end());
                        EXPECT_EQ(Ids("SELECT id, " + judged + " AS g FROM " + t + " ORDER BY g DESC, id"), ordered)
                            << "ORDER BY " << where;
                        // GROUP BY: one group of the rows it holds for.
                        Rows grouped = Run("SELECT " + judged + ", COUNT(*) FROM " + t + " GROUP BY 1");
                        long long held = 0;
                        for (Row const& row : grouped)
                            if (row.at(0).kind == Cell::kInt && row.at(0).i == 1) held = row.at(1).i;
                        EXPECT_EQ(held, static_cast<long long>(c.ids.size())) << "GROUP BY " << where;
                        // Its negation answers alike in WHERE and in a CASE.
                        std::string const negated = "NOT (" + condition + ")";
                        EXPECT_EQ(Ids("SELECT id FROM " + t + " WHERE " + negated + " ORDER BY id"),
                                  Ids("SELECT id FROM " + t + " WHERE CASE WHEN " + negated +
                                      " THEN 1 ELSE 0 END = 1 ORDER BY id"))
                            << "NOT " << where;
                    } catch (xException const& e) {
                        ADD_FAILURE() << last << ": error " << std::hex << e.get_ErrorCode();
                    }
                }
            }
        }
        Reopen();
    }
}

// A variant's comparison is unknown where the variant is NULL, as any
// comparison with a NULL is, and false where it holds a value (a variant
// equals no value): NOT of it then holds for the variants that hold a
// value and for no NULL one, in WHERE, in a CASE, in the select list, in
// a COUNT, in an ON and in a MERGE's ON. IS [NOT] DISTINCT FROM is never
// unknown: a NULL variant is not distinct from NULL, a variant that holds
// a value is distinct from every value. SQLite has no variant: the rows
// are our own, by these rules.
TEST_F(EnumerationVariantComparison, AVariantComparisonIsUnknownWhereTheVariantIsNull) {
    struct TruthCase {
        char const* condition;
        std::vector<long long> holds, unknown;
    };
    static TruthCase const cases[] = {
        {"v = 5", {}, {3}},
        {"5 = v", {}, {3}},
        {"v <> 5", {}, {3}},
        {"v < 3", {}, {3}},
        {"v >= 'a'", {}, {3}},
        {"v = 'red'", {}, {3}},
        {"v BETWEEN 1 AND 9", {}, {3}},
        {"v NOT BETWEEN 1 AND 9", {1, 2, 4, 5, 6}, {3}},
        {"v IN (5, 'red')", {}, {3}},
        {"v NOT IN (5)", {1, 2, 4, 5, 6}, {3}},
        {"v NOT IN (5, NULL)", {}, {1, 2, 3, 4, 5, 6}},
        {"v IN (SELECT s FROM et)", {}, {3}},
        {"v NOT IN (SELECT s FROM et)", {1, 2, 4, 5, 6}, {3}},
        {"(v, k) = (5, 1)", {}, {}},
        {"(v, k) IS DISTINCT FROM (5, 1)", {1, 2, 3, 4, 5, 6}, {}},
        {"v = v", {}, {3}},
        // k is NULL in row 6.
        {"k = v", {}, {3, 6}},
        {"v = k + 1", {}, {3, 6}},
        {"v = 5 OR k = 3", {3}, {6}},
        {"v = 5 AND k >= 0", {}, {3}},
        {"v IS NULL", {3}, {}},
        {"v IS DISTINCT FROM 5", {1, 2, 3, 4, 5, 6}, {}},
        {"v IS NOT DISTINCT FROM 5", {}, {}},
        {"v IS DISTINCT FROM NULL", {1, 2, 4, 5, 6}, {}},
        {"v IS NOT DISTINCT FROM NULL", {3}, {}},
        {"v IS DISTINCT FROM k", {1, 2, 3, 4, 5, 6}, {}},
    };
    std::vector<long long> const all = {1, 2, 3, 4, 5, 6};
    Ours("CREATE TABLE mv (id INTEGER, hit INTEGER)");
    for (bool reopened : {false, true}) {
        for (TruthCase const& c : cases) {
            std::vector<long long> negated;
            for (long long id : all)
                if (std::find(c.holds.begin(), c.holds.end(), id) == c.holds.end() &&
                    std::find(c.unknown.begin(), c.unknown.end(), id) == c.unknown.end())
                    negated.push_back(id);
            for (char const* table : {"ea", "ei"}) {
                std::string const t = table, condition = c.condition, notc = "NOT (" + condition + ")";
                std::string const where = condition + " (" + t + (reopened ? ", reopened)" : ")");
                try {
                    EXPECT_EQ(Ids("SELECT id FROM " + t + " WHERE " + condition + " ORDER BY id"), c.holds)
                        << "WHERE " << where;
                    EXPECT_EQ(Ids("SELECT id FROM " + t + " WHERE " + notc + " ORDER BY id"), negated)
                        << "WHERE NOT " << where;
                    EXPECT_EQ(Ids("SELECT id FROM " + t + " WHERE CASE WHEN " + notc + " THEN 1 ELSE 0 END = 1 "
                                  "ORDER BY id"),
                              negated)
                        << "NOT in a CASE " << where;
                    Rows counted = Run("SELECT COUNT(*) FROM " + t + " WHERE " + notc);
                    EXPECT_EQ(counted.size() == 1 ? counted[0].at(0).i : -1, static_cast<long long>(negated.size()))
                        << "COUNT of NOT " << where;
                    // The select list: 1, 0 or NULL, bare and through a CASE.
                    std::vector<long long> listed[2][3];
                    for (Row const& row : Run("SELECT id, " + condition + ", CASE WHEN " + condition +
                                              " THEN 1 WHEN " + notc + " THEN 0 END FROM " + t + " ORDER BY id"))
                        for (int form = 0; form < 2; ++form) {
                            Cell const& cell = row.at(static_cast<std::size_t>(form) + 1);
                            listed[form][cell.kind != Cell::kInt ? 2 : cell.i == 1 ? 0 : 1].push_back(row.at(0).i);
                        }
                    for (int form = 0; form < 2; ++form) {
                        char const* const name = form == 0 ? "bare in the select list " : "CASE in the select list ";
                        EXPECT_EQ(listed[form][0], c.holds) << name << where;
                        EXPECT_EQ(listed[form][1], negated) << name << where;
                        EXPECT_EQ(listed[form][2], c.unknown) << name << where;
                    }
                    // An ON, inner and outer: the rows its negation meets.
                    EXPECT_EQ(Ids("SELECT " + t + ".id FROM " + t + " JOIN eb ON eb.id = 1 AND " + notc +
                                  " ORDER BY 1"),
                              negated)
                        << "ON " << where;
                    std::vector<long long> met;
                    for (Row const& row : Run("SELECT " + t + ".id, eb.id FROM " + t + " LEFT JOIN eb ON eb.id = 1 AND " +
                                              notc + " ORDER BY 1"))
                        if (row.at(1).kind == Cell::kInt) met.push_back(row.at(0).i);
                    EXPECT_EQ(met, negated) << "LEFT JOIN ON " << where;
                    // A MERGE's ON over its source.
                    Ours("DELETE FROM mv");
                    Ours("INSERT INTO mv VALUES (1, 0), (2, 0), (3, 0), (4, 0), (5, 0), (6, 0)");
                    Ours("MERGE INTO mv USING " + t + " ON mv.id = " + t + ".id AND " + notc +
                         " WHEN MATCHED THEN UPDATE SET hit = 1");
                    EXPECT_EQ(Ids("SELECT id FROM mv WHERE hit = 1 ORDER BY id"), negated) << "MERGE ON " << where;
                } catch (xException const& e) {
                    ADD_FAILURE() << last << ": error " << std::hex << e.get_ErrorCode();
                }
            }
        }
        Reopen();
    }
}

// An enumeration orders and groups by its identifiers' numbers, as its
// comparisons read it.
TEST_F(EnumerationVariantComparison, AnEnumerationOrdersAndGroupsByItsNumbers) {
    for (char const* table : {"ea", "ei"}) {
        std::string const t = table;
        for (char const* column : {"e", "w"}) {
            std::string const c = column;
            EXPECT_EQ(Ids("SELECT id FROM " + t + " WHERE " + c + " IS NOT NULL ORDER BY " + c + ", id"),
                      (std::vector<long long>{1, 6, 2, 4, 5}))
                << t << "." << c;
            EXPECT_EQ(DiffRows(RunOursText("SELECT " + c + " || '', COUNT(*) FROM " + t + " GROUP BY " + c),
                               RunOursText("VALUES (NULL, 1), ('red', 2), ('green', 1), ('blue', 1), ('Red', 1)"),
                               Compare::kMultiset),
                      "")
                << t << "." << c;
        }
    }
}

// A scalar subquery of an enumeration column answers its identifier, in
// the select list and beside a comparison, correlated or not, of a column
// that takes NULL and of one that does not (whose empty answer is still
// NULL), of one-byte and two-byte enumerations.
TEST_F(EnumerationVariantComparison, AScalarSubqueryOfAnEnumerationAnswersItsIdentifier) {
    Ours("CREATE TABLE en (id INTEGER, e color NOT NULL, w wide NOT NULL)");
    Ours("INSERT INTO en VALUES (1, 'blue', 'Red'), (2, 'red', 'green')");
    struct Expected {
        char const* text;
        Rows rows;
    } const cases[] = {
        {"SELECT (SELECT e FROM eb WHERE id = 2)", {{Cell::Text("blue")}}},
        {"SELECT (SELECT e FROM en WHERE id = 1), (SELECT w FROM en WHERE id = 1)",
         {{Cell::Text("blue"), Cell::Text("Red")}}},
        {"SELECT (SELECT e FROM en WHERE id = 3), (SELECT w FROM en WHERE id = 3)", {{Cell::Null(), Cell::Null()}}},
        {"SELECT (SELECT e FROM eb WHERE id = 3)", {{Cell::Null()}}},
        {"SELECT id, (SELECT en.e FROM en WHERE en.id = eb.id) FROM eb ORDER BY id",
         {{Cell::Int(1), Cell::Text("blue")}, {Cell::Int(2), Cell::Text("red")}, {Cell::Int(3), Cell::Null()}}},
        {"SELECT id, (SELECT eb.e FROM eb WHERE eb.id = en.id) FROM en ORDER BY id",
         {{Cell::Int(1), Cell::Text("red")}, {Cell::Int(2), Cell::Text("blue")}}},
        {"SELECT id, (SELECT w FROM en AS f WHERE f.id = en.id) FROM en ORDER BY id",
         {{Cell::Int(1), Cell::Text("Red")}, {Cell::Int(2), Cell::Text("green")}}},
        {"SELECT (SELECT e FROM en WHERE id = 2) || '|', (SELECT e FROM en WHERE id = 1) = 'blue'",
         {{Cell::Text("red|"), Cell::Int(1)}}},
        {"SELECT id FROM eb WHERE e = (SELECT e FROM en WHERE id = 1)", {{Cell::Int(2)}}},
        {"SELECT d.x FROM (SELECT (SELECT e FROM en WHERE en.id = eb.id) AS x FROM eb) d WHERE d.x IS NOT NULL "
         "ORDER BY d.x",
         {{Cell::Text("red")}, {Cell::Text("blue")}}},
    };
    for (int round = 0; round < 2; ++round) {
        for (Expected const& c : cases) {
            try {
                EXPECT_EQ(DiffRows(Run(c.text), c.rows, Compare::kOrdered), "") << c.text;
            } catch (xException const& e) {
                ADD_FAILURE() << c.text << ": error " << std::hex << e.get_ErrorCode() << " " << e.get_ErrorString().toUtf8();
            }
        }
        Reopen();
    }
}

// MIN and MAX of an enumeration answer an identifier, chosen by the
// identifiers' numbers as the type declares them ('Red' the greatest, where
// by their texts 'red' would be), wherever the aggregate stands: alone,
// under GROUP BY and HAVING, in a scalar subquery (correlated or not), in a
// derived table, a view and a UNION; NULL where the group holds no value.
TEST_F(EnumerationVariantComparison, MinAndMaxOfAnEnumerationAnswerAnIdentifierByItsNumber) {
    Ours("CREATE VIEW vm AS SELECT MAX(e) AS m, MIN(w) AS n FROM ea");
    struct Expected {
        char const* text;  // {e}: each enumeration column, {t}: each table
        Rows rows;
    } const cases[] = {
        {"SELECT MAX({e}), MIN({e}) FROM {t}", {{Cell::Text("Red"), Cell::Text("red")}}},
        {"SELECT MAX({e}) FROM {t} WHERE id > 9", {{Cell::Null()}}},
        {"SELECT MAX({e}) || '|', COUNT({e}) FROM {t}", {{Cell::Text("Red|"), Cell::Int(5)}}},
        {"SELECT (SELECT MAX({e}) FROM {t})", {{Cell::Text("Red")}}},
        {"SELECT (SELECT MIN({e}) FROM {t} WHERE id BETWEEN 2 AND 5)", {{Cell::Text("green")}}},
        {"SELECT id > 3 AS g, MAX({e}), MIN({e}) FROM {t} GROUP BY g ORDER BY g",
         {{Cell::Int(0), Cell::Text("green"), Cell::Text("red")}, {Cell::Int(1), Cell::Text("Red"), Cell::Text("red")}}},
        {"SELECT id > 3 AS g, MAX({e}) AS m FROM {t} GROUP BY g ORDER BY m DESC",
         {{Cell::Int(1), Cell::Text("Red")}, {Cell::Int(0), Cell::Text("green")}}},
        {"SELECT id, MAX({e}) FROM {t} WHERE id IN (3, 4) GROUP BY id ORDER BY id",
         {{Cell::Int(3), Cell::Null()}, {Cell::Int(4), Cell::Text("blue")}}},
        {"SELECT id > 3 AS g FROM {t} GROUP BY g HAVING MAX({e}) = 'Red'", {{Cell::Int(1)}}},
        {"SELECT id FROM {t} WHERE {e} = (SELECT MAX({e}) FROM {t})", {{Cell::Int(5)}}},
        {"SELECT id, (SELECT MAX(x.{e}) FROM {t} AS x WHERE x.id < {t}.id) FROM {t} WHERE id <= 3 ORDER BY id",
         {{Cell::Int(1), Cell::Null()}, {Cell::Int(2), Cell::Text("red")}, {Cell::Int(3), Cell::Text("green")}}},
        {"SELECT d.m FROM (SELECT MAX({e}) AS m FROM {t}) AS d", {{Cell::Text("Red")}}},
        {"SELECT m, n FROM vm", {{Cell::Text("Red"), Cell::Text("red")}}},
        {"SELECT MAX({e}) FROM {t} UNION SELECT MIN({e}) FROM {t} ORDER BY 1", {{Cell::Text("red")}, {Cell::Text("Red")}}},
    };
    for (int round = 0; round < 2; ++round) {
        for (char const* table : {"ea", "ei"})
            for (char const* column : {"e", "w"})
                for (Expected const& c : cases) {
                    std::string const text = WithColumn(c.text, column, table);
                    try {
                        EXPECT_EQ(DiffRows(Run(text), c.rows, Compare::kOrdered), "") << text;
                    } catch (xException const& e) {
                        ADD_FAILURE() << text << ": error " << std::hex << e.get_ErrorCode() << " "
                                      << e.get_ErrorString().toUtf8();
                    }
                }
        Reopen();
    }
}

// The edges of those aggregates and of the enumeration's grouping: a group
// of NULLs only and no group at all, DISTINCT and GROUP BY of the column
// in the type's order, the aggregates over a derived table's or a view's
// enumeration column (one that groups, one that is DISTINCT, one that is a
// UNION ALL), over a join, compared with each other and with a text.
TEST_F(EnumerationVariantComparison, TheEdgesOfMinMaxDistinctAndGroupingOfAnEnumeration) {
    Ours("CREATE VIEW vg AS SELECT id > 3 AS g, MAX(e) AS m, MAX(w) AS n FROM ea GROUP BY g");
    Ours("CREATE VIEW vd AS SELECT DISTINCT e, w FROM ea");
    struct Expected {
        char const* text;  // {e}: each enumeration column, {t}: each table
        Rows rows;
    } const cases[] = {
        {"SELECT MIN({e}), MAX({e}), COUNT({e}), COUNT(*) FROM {t} WHERE id = 3",
         {{Cell::Null(), Cell::Null(), Cell::Int(0), Cell::Int(1)}}},
        {"SELECT MAX({e}) FROM {t} WHERE id < 0 GROUP BY id", {}},
        {"SELECT id, MAX({e}), MIN({e}) FROM {t} WHERE id = 3 GROUP BY id",
         {{Cell::Int(3), Cell::Null(), Cell::Null()}}},
        {"SELECT DISTINCT {e} FROM {t} WHERE {e} IS NOT NULL ORDER BY 1",
         {{Cell::Text("red")}, {Cell::Text("green")}, {Cell::Text("blue")}, {Cell::Text("Red")}}},
        {"SELECT {e}, COUNT(*) FROM {t} WHERE {e} IS NOT NULL GROUP BY {e} ORDER BY {e} DESC",
         {{Cell::Text("Red"), Cell::Int(1)}, {Cell::Text("blue"), Cell::Int(1)}, {Cell::Text("green"), Cell::Int(1)},
          {Cell::Text("red"), Cell::Int(2)}}},
        {"SELECT COUNT(DISTINCT {e}) FROM {t}", {{Cell::Int(4)}}},
        {"SELECT MAX(d.x), MIN(d.x) FROM (SELECT {e} AS x FROM {t}) AS d", {{Cell::Text("Red"), Cell::Text("red")}}},
        {"SELECT MAX(d.x) FROM (SELECT DISTINCT {e} AS x FROM {t} WHERE id < 5) AS d", {{Cell::Text("blue")}}},
        {"SELECT MAX(x), MIN(x) FROM (SELECT id > 3 AS g, MAX({e}) AS x FROM {t} GROUP BY g) AS d",
         {{Cell::Text("Red"), Cell::Text("green")}}},
        {"SELECT MAX(x) FROM (SELECT {e} AS x FROM {t} WHERE id < 3 UNION ALL SELECT {e} FROM {t} WHERE id = 4) AS d",
         {{Cell::Text("blue")}}},
        {"SELECT MAX(m), MIN(m), MAX(n), MIN(n) FROM vg",
         {{Cell::Text("Red"), Cell::Text("green"), Cell::Text("Red"), Cell::Text("green")}}},
        {"SELECT MAX({e}), COUNT(*) FROM vd", {{Cell::Text("Red"), Cell::Int(5)}}},
        {"SELECT MAX(a.{e}) FROM {t} AS a JOIN eb ON eb.e = a.{e}", {{Cell::Text("blue")}}},
        {"SELECT MAX({e}) = MAX(w), MIN({e}) < MAX({e}) FROM {t}", {{Cell::Int(1), Cell::Int(1)}}},
        {"SELECT MIN({e}) FROM {t} WHERE {e} > 'red'", {{Cell::Text("green")}}},
        {"SELECT MAX({e}) FROM {t} HAVING MAX({e}) > 'blue'", {{Cell::Text("Red")}}},
        {"SELECT MAX({e}) FROM {t} HAVING MAX({e}) < 'blue'", {}},
        {"SELECT {e} FROM {t} WHERE {e} IS NOT NULL ORDER BY {e} DESC LIMIT 1", {{Cell::Text("Red")}}},
        // A union's column of an enumeration and a text or a number holds
        // each value's text: the identifier whole, the text and the number
        // as they are.
        {"SELECT 'x' UNION ALL SELECT {e} FROM {t} WHERE id = 4", {{Cell::Text("x")}, {Cell::Text("blue")}}},
        {"SELECT {e} FROM {t} WHERE id = 4 UNION ALL SELECT 'x'", {{Cell::Text("blue")}, {Cell::Text("x")}}},
        {"SELECT {e} FROM {t} WHERE id = 4 UNION ALL SELECT 7", {{Cell::Text("blue")}, {Cell::Text("7")}}},
        {"SELECT MIN({e}) FROM {t} UNION ALL SELECT 'zz'", {{Cell::Text("red")}, {Cell::Text("zz")}}},
    };
    for (int round = 0; round < 2; ++round) {
        for (char const* table : {"ea", "ei"})
            for (char const* column : {"e", "w"})
                for (Expected const& c : cases) {
                    std::string const text = WithColumn(c.text, column, table);
                    try {
                        EXPECT_EQ(DiffRows(Run(text), c.rows, Compare::kOrdered), "") << text;
                    } catch (xException const& e) {
                        ADD_FAILURE() << text << ": error " << std::hex << e.get_ErrorCode() << " "
                                      << e.get_ErrorString().toUtf8();
                    }
                }
        Reopen();
    }
}

// A choice among the values of one enumeration (CASE, IF, COALESCE) is a
// column of the enumeration: it answers the identifier, where it answered
// its number (2 for 'green'); as a text and in a comparison too.
TEST_F(EnumerationVariantComparison, AChoiceAmongValuesOfAnEnumerationAnswersItsIdentifier) {
    struct Expected {
        char const* text;  // {e}: each enumeration column, {t}: each table
        Rows rows;
    } const cases[] = {
        {"SELECT id, CASE WHEN id = 2 THEN {e} END FROM {t} WHERE id <= 3 ORDER BY id",
         {{Cell::Int(1), Cell::Null()}, {Cell::Int(2), Cell::Text("green")}, {Cell::Int(3), Cell::Null()}}},
        {"SELECT CASE id WHEN 5 THEN {e} WHEN 4 THEN {e} END FROM {t} WHERE id >= 4 ORDER BY id",
         {{Cell::Text("blue")}, {Cell::Text("Red")}, {Cell::Null()}}},
        {"SELECT COALESCE({e}, {e}) FROM {t} WHERE id = 5", {{Cell::Text("Red")}}},
        {"SELECT IF(id = 2, {e}, NULL) FROM {t} WHERE id = 2", {{Cell::Text("green")}}},
        {"SELECT CASE WHEN id = 2 THEN {e} END || '|' FROM {t} WHERE id = 2", {{Cell::Text("green|")}}},
        {"SELECT id FROM {t} WHERE COALESCE({e}, {e}) = 'green'", {{Cell::Int(2)}}},
        {"SELECT d.x FROM (SELECT COALESCE({e}, {e}) AS x FROM {t} WHERE id = 4) AS d", {{Cell::Text("blue")}}},
        {"SELECT MAX(CASE WHEN id < 5 THEN {e} END) FROM {t}", {{Cell::Text("blue")}}},
    };
    for (int round = 0; round < 2; ++round) {
        for (char const* table : {"ea", "ei"})
            for (char const* column : {"e", "w"})
                for (Expected const& c : cases) {
                    std::string const text = WithColumn(c.text, column, table);
                    try {
                        EXPECT_EQ(DiffRows(Run(text), c.rows, Compare::kOrdered), "") << text;
                    } catch (xException const& e) {
                        ADD_FAILURE() << text << ": error " << std::hex << e.get_ErrorCode() << " "
                                      << e.get_ErrorString().toUtf8();
                    }
                }
        Reopen();
    }
}

// Random rows and random comparisons of the enumeration and variant
// columns: each condition, and its negation, answers in WHERE as the same
// condition judged inside a CASE, over the table without indexes and the
// one with, around a reopen; 30 seeds. The texts are identifiers, another
// case of one, numbers in a text and texts that name nothing.
TEST_F(EnumerationVariantComparison, RandomConditionsAnswerInWhereAsInACase) {
    static char const* const kTexts[] = {"'red'", "'green'", "'blue'", "'Red'", "'RED'", "'2'", "'9'", "''", "'zzz'"};
    static char const* const kOps[] = {"=", "<>", "<", "<=", ">", ">="};
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        std::mt19937 random(seed);
        auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
        for (char const* table : {"ra", "ri"}) {
            std::string const t = table;
            Ours("DROP TABLE IF EXISTS " + t);
            Ours("CREATE TABLE " + t + " (id INTEGER, e color, w wide, s VARCHAR(10), v VARIANT)");
        }
        Ours("CREATE INDEX ri_e ON ri (e)");
        Ours("CREATE INDEX ri_w ON ri (w)");
        std::string rows;
        for (int id = 1; id <= 30; ++id) {
            auto identifier = [&] { return pick(6) == 0 ? std::string("NULL") : std::string(kTexts[pick(4)]); };
            rows += (id > 1 ? ", (" : "(") + std::to_string(id) + ", " + identifier() + ", " + identifier() + ", " +
                    (pick(7) == 0 ? std::string("NULL") : std::string(kTexts[pick(std::size(kTexts))])) + ", " +
                    (pick(3) == 0 ? std::to_string(static_cast<int>(pick(6)))
                                  : std::string(kTexts[pick(std::size(kTexts))])) +
                    ")";
        }
        Ours("INSERT INTO ra VALUES " + rows);
        Ours("INSERT INTO ri VALUES " + rows);
        auto operand = [&] {
            switch (pick(4)) {
                case 0: return std::string(kTexts[pick(std::size(kTexts))]);
                case 1: return std::to_string(static_cast<int>(pick(6)));
                case 2: return std::string("s");
                default: return std::string(pick(2) ? "e" : "w");
            }
        };
        std::vector<std::string> conditions;
        for (int k = 0; k < 25; ++k) {
            std::string const column = pick(5) == 0 ? "v" : pick(2) ? "e" : "w";
            switch (pick(4)) {
                case 0: conditions.push_back(column + " " + kOps[pick(6)] + " " + operand()); break;
                case 1: conditions.push_back(operand() + " " + kOps[pick(6)] + " " + column); break;
                case 2:
                    conditions.push_back(column + (pick(2) ? " NOT" : "") + " BETWEEN " + operand() + " AND " +
                                         operand());
                    break;
                default:
                    conditions.push_back(column + (pick(2) ? " NOT" : "") + " IN (" + operand() + ", " + operand() +
                                         ", " + kTexts[pick(std::size(kTexts))] + ")");
                    break;
            }
        }
        for (bool reopened : {false, true}) {
            for (std::string const& condition : conditions) {
                for (std::string const& form : {condition, "NOT (" + condition + ")"}) {
                    try {
                        std::vector<long long> const judged =
                            Ids("SELECT id FROM ra WHERE CASE WHEN " + form + " THEN 1 ELSE 0 END = 1 ORDER BY id");
                        for (char const* table : {"ra", "ri"})
                            EXPECT_EQ(Ids(std::string("SELECT id FROM ") + table + " WHERE " + form + " ORDER BY id"),
                                      judged)
                                << form << " over " << table << ", seed " << seed << (reopened ? ", reopened" : "");
                    } catch (xException const& e) {
                        ADD_FAILURE() << last << ": error " << std::hex << e.get_ErrorCode() << ", seed " << std::dec
                                      << seed;
                    }
                }
            }
            Reopen();
        }
    }
}

}  // namespace
}  // namespace orx::zsql::test
