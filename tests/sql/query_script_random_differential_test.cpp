// Seeded random scripts against SQLite: each seed makes two tables of its
// own (an integer key, integers with ties, reals, texts of one to twenty
// characters, a text without a limit, a text key with the empty text,
// booleans; NULLs where a column takes them; some columns indexed) and two
// views over them (one of texts without a limit, one whose condition ends
// in parentheses and no ";"), then runs rounds of queries and data changes
// on both engines, closing and opening both databases between the writes
// and the reads that check them. The queries are what users write:
//
// - ORDER BY whose first keys tie (a constant, a column of few values)
//   and whose last key is a table column, NULLS FIRST or LAST on some
//   keys, followed by data changes;
// - outer joins (LEFT, RIGHT, FULL) with expressions over the side that a
//   row misses, in the select list, WHERE and aggregates;
// - joins on text equality, the empty text among the keys (inner, a FROM
//   list, outer);
// - UNION, UNION ALL, EXCEPT and INTERSECT of texts of different widths;
// - views in joins, in derived tables and in nested EXISTS subqueries;
// - correlated subqueries under aggregates, with and without GROUP BY;
// - CASE over texts, compared with a text column and as a result;
// - the columns of USING and NATURAL joins (every join kind, views among
//   the sides, chains of joins) named unqualified in the select list,
//   WHERE, aggregates, GROUP BY and ORDER BY;
// - aggregates under a unary minus, ABS and CAST and inside CASE, over a
//   table and an outer join, grouped by a column, a position or an alias,
//   with HAVING over such forms;
// - set operations whose operands are texts of different widths, NULL
//   columns (a bare NULL, a derived table's, a view's) and numbers of two
//   types, two and three operands, ordered pages of them;
// - ORDER BY whose keys tie, then LIMIT and OFFSET, over a table, a join,
//   a view, a DISTINCT, a grouping and a derived table;
// - aggregates over the side of an outer join that a row misses, of
//   expressions over its columns, grouped by either side;
// - CASE, COALESCE and NULLIF choosing among texts of different widths and
//   among integers and reals, in the select list, WHERE, a sort key and a
//   group key, also over an outer join's missing side;
// - the empty text in conditions, functions, groups, joins and IN;
// - views in scalar subqueries, beside derived tables and other views in
//   joins of every kind, in NOT EXISTS and IN with joins inside, and a
//   view of a NULL column;
// - COALESCE, NULLIF, CASE, MIN and MAX over a column a view, a derived
//   table, a named query or nested derived tables fill with NULL alone,
//   beside texts and numbers, over joins and groups;
// - values IN and NOT IN uncorrelated subqueries: numbers of either type,
//   texts of other widths, values holding NULLs, none or only NULLs, a
//   view's, under NOT;
// - views over a join, a LEFT join, a grouping, a DISTINCT and a UNION,
//   joined again (inner and LEFT, with each other too), in EXISTS, [NOT]
//   IN and scalar subqueries, in a derived table, with a filter on them;
// - = ANY, SOME, <> ALL and the other quantified comparisons, IN and
//   EXISTS, correlated or not, over subqueries with NULLs, duplicates or
//   no rows, in WHERE, under NOT and as a value whose unknown shows
//   (SQLite, which has no ANY or ALL, is given the same through EXISTS);
// - outer joins whose ON and WHERE test the missing side, grouped by
//   expressions over either side, with HAVING over its aggregates;
// - pages of sorts whose keys tie with nothing to tell the rows apart,
//   compared as sets within the ties;
// - texts with trailing spaces and the empty text under DISTINCT, GROUP
//   BY, joins, IN and set operations; set operations over texts of three
//   widths (CHAR among them) and over INTEGER, BIGINT and REAL, paged;
// - changes refused by both engines (a clashing key, a NULL into NOT
//   NULL) or by ours alone (a text past its column's width, which SQLite
//   keeps), inside a transaction or not, each followed by a look at every
//   table;
// - layered queries: views of a page of a sort (its order total, or only
//   the columns its ties share shown), of a FULL join, of aggregates over
//   a LEFT join's missing side, of a grouping over a UNION ALL, of a
//   UNION of CHAR(3) and VARCHAR(10) texts differing in case and trailing
//   spaces, of a scalar subquery over a NOT NULL column, and views over views with conditions of their own, joined
//   LEFT, RIGHT and FULL to tables and to each other, in IN, EXISTS and
//   scalar subqueries, with conditions pushed into them; set operations
//   inside derived tables joined to a table; derived tables of aggregates
//   on the missing side (NULL there, where a scalar subquery's COUNT(*)
//   of no rows is 0); pages of sorts inside derived tables, IN, EXISTS
//   and scalar subqueries; each round a statement kept prepared and run
//   again with other values, data changes between the runs.
//
// The generator keeps to what both dialects mean alike: no `/` of
// integers (a real here), no condition as a function's argument, no
// comparison with a bare NULL, outer joins on column equalities, texts
// that fit their columns, ASCII letters (code units order as SQLite's
// BINARY), no SELECT * over USING or NATURAL (this system shows each
// side's copy of a shared column, SQLite one), no `- -`, no CAST of a
// text, no choice between a text and a number (refused here), no ORDER BY
// of an expression, no OFFSET without LIMIT, no chain of three operands
// with EXCEPT or INTERSECT (INTERSECT binds tighter here), no text beside
// a number in a set operation (a text here, each value's own type in
// SQLite). ZK_DIFFERENTIAL_SEEDS sets how many seeds run (`make
// differential` runs thousands); the default keeps the suite fast.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sql/sql_differential.h"

namespace orx::zsql::test {
namespace {

struct TextColumn {
    std::string name;
    int width;  // 0: a text without a limit
};

// One seed's schema and what the queries may name.
struct Schema {
    int sWidth[2];     // the width of each table's s column
    bool indexed[4];   // n, s, k, d
    bool sNotNull;
};

class ScriptGenerator {
public:
    explicit ScriptGenerator(unsigned seed) : mPick(seed) {
        for (int t = 0; t < 2; ++t) mSchema.sWidth[t] = One<int>({1, 3, 8, 20});
        for (bool& b : mSchema.indexed) b = mPick.Chance(40);
        mSchema.sNotNull = mPick.Chance(25);
    }

    Schema const& get_Schema() const { return mSchema; }
    SeededPicks& Picks() { return mPick; }

    template <class T>
    T One(std::initializer_list<T> items) {
        return *(items.begin() + mPick.Pick(static_cast<int>(items.size())));
    }
    std::string OneOf(std::vector<std::string> const& items) {
        return items[static_cast<std::size_t>(mPick.Pick(static_cast<int>(items.size())))];
    }

    std::vector<std::string> Setup() const {
        std::vector<std::string> out;
        for (int t = 0; t < 2; ++t) {
            std::string const name = Table(t);
            out.push_back("CREATE TABLE " + name + " (id INTEGER PRIMARY KEY, n INTEGER NOT NULL, m INTEGER, " +
                          "d DOUBLE, s VARCHAR(" + std::to_string(mSchema.sWidth[t]) + ")" +
                          (mSchema.sNotNull ? " NOT NULL" : "") + ", t TEXT, k VARCHAR(5), b BOOLEAN)");
            char const* const columns[] = {"n", "s", "k", "d"};
            for (int c = 0; c < 4; ++c)
                if (mSchema.indexed[c] && (t == 0 || c % 2 == 1))
                    out.push_back("CREATE INDEX i_" + name + "_" + columns[c] + " ON " + name + " (" + columns[c] + ")");
        }
        // A view of texts without a limit, one whose condition ends in
        // parentheses that only wrap others.
        out.push_back("CREATE VIEW vu (id, c0, k) AS SELECT tl.id, UPPER(tl.s), tl.k FROM tl");
        out.push_back("CREATE VIEW vr AS SELECT tr.id, tr.k, TRIM(tr.t) AS tt, tr.n FROM tr WHERE ((tr.n > -4))");
        // A view of a column that is NULL alone.
        out.push_back("CREATE VIEW vn AS SELECT tr.id, NULL AS z, tr.k FROM tr");
        // Views of each shape a query may join or read again, each with a
        // text column k and a number n: over a join, a LEFT join whose
        // missing side is filled, a grouping, a DISTINCT and a UNION.
        out.push_back("CREATE VIEW vj AS SELECT tl.id AS lid, tr.id AS rid, tl.k, tr.n FROM tl JOIN tr ON tr.k = tl.k");
        out.push_back("CREATE VIEW vlj AS SELECT tl.id AS lid, tr.id AS rid, tl.k, COALESCE(tr.m, -9) AS n "
                      "FROM tl LEFT JOIN tr ON tr.id = tl.id + 1");
        out.push_back("CREATE VIEW vg AS SELECT tr.k, COUNT(*) AS n, SUM(tr.m) AS sm, MAX(tr.s) AS mx FROM tr GROUP BY tr.k");
        out.push_back("CREATE VIEW vd AS SELECT DISTINCT tl.n, tl.k FROM tl");
        out.push_back("CREATE VIEW vs (n, k) AS SELECT tl.n, tl.k FROM tl UNION SELECT tr.m, tr.k FROM tr");
        // Texts of three widths, a fixed one among them, with trailing
        // spaces and the empty text; integers of two sizes and reals.
        out.push_back("CREATE TABLE tw (id INTEGER PRIMARY KEY, c CHAR(4), v VARCHAR(10), w VARCHAR(3), g BIGINT, "
                      "i INTEGER, r REAL)");
        // Texts of two widths that differ in case and trailing spaces.
        out.push_back("CREATE TABLE tc (id INTEGER PRIMARY KEY, c CHAR(3), v VARCHAR(10))");
        // Views whose rows a sort with a page chooses (the order total, or
        // only columns the ties share shown), of a FULL join, of
        // aggregates over a LEFT join's missing side, over other views
        // with a condition of their own, a grouping over a UNION ALL, and
        // a UNION of texts of two widths; each has a text k and a number n.
        out.push_back("CREATE VIEW vtop AS SELECT tl.id, tl.n, tl.k FROM tl ORDER BY tl.n DESC, tl.id LIMIT 3");
        out.push_back("CREATE VIEW vtie AS SELECT tr.n, tr.k FROM tr ORDER BY tr.n DESC, tr.k LIMIT 4");
        out.push_back("CREATE VIEW vfj AS SELECT tl.id AS lid, tr.id AS rid, COALESCE(tl.k, tr.k) AS k, "
                      "COALESCE(tr.n, tl.n) AS n FROM tl FULL JOIN tr ON tr.k = tl.k");
        out.push_back("CREATE VIEW vgo AS SELECT tl.k, COUNT(tr.id) AS n, SUM(tr.m) AS sm FROM tl LEFT JOIN tr "
                      "ON tr.k = tl.k GROUP BY tl.k");
        out.push_back("CREATE VIEW vvw AS SELECT vg.k, vg.n, vg.sm FROM vg WHERE vg.sm IS NOT NULL OR vg.k = 'a'");
        out.push_back("CREATE VIEW vvs AS SELECT vs.n, vs.k FROM vs WHERE vs.n > -2");
        out.push_back("CREATE VIEW vvv AS SELECT vvs.k, vvs.n FROM vvs WHERE vvs.k <> ''");
        out.push_back("CREATE VIEW vgu AS SELECT u.k, COUNT(*) AS n FROM (SELECT tl.k FROM tl UNION ALL "
                      "SELECT tr.k FROM tr) u GROUP BY u.k");
        out.push_back("CREATE VIEW vtc AS SELECT tc.c AS k, tc.id AS n FROM tc UNION SELECT tc.v, tc.id + 100 FROM tc");
        // A view of a scalar subquery over a column that holds no NULL,
        // which a row with no next one leaves NULL.
        out.push_back("CREATE VIEW vsq AS SELECT tl.id, tl.k, (SELECT tr.n FROM tr WHERE tr.id = tl.id + 1) AS n FROM tl");
        return out;
    }

    std::string Text(int width) {
        static char const* const words[] = {"", "a", "b", "ab", "ba", "abc", "B", "Hello", "hello", " a", "zz",
                                            "a b", "Zebra", "kilo"};
        std::string w = words[mPick.Pick(static_cast<int>(std::size(words)))];
        if (width > 0 && static_cast<int>(w.size()) > width) w.resize(static_cast<std::size_t>(width));
        return "'" + w + "'";
    }
    std::string Row(int table, int id) {
        auto maybeNull = [&](std::string v) { return mPick.Chance(20) ? std::string("NULL") : v; };
        std::string const n = std::to_string(mPick.Pick(7) - 3);
        std::string const m = maybeNull(std::to_string(mPick.Pick(7) - 3));
        std::string const d = maybeNull(One<std::string>({"-2.5", "0", "0.5", "1.25", "3.75"}));
        std::string const s = mSchema.sNotNull ? Text(mSchema.sWidth[table]) : maybeNull(Text(mSchema.sWidth[table]));
        std::string const t = maybeNull(mPick.Chance(30) ? "'a text longer than any of the narrow columns holds'"
                                                         : Text(0));
        std::string const k = maybeNull(One<std::string>({"''", "'a'", "'b'", "'ab'", "''"}));
        std::string const b = maybeNull(mPick.Chance(50) ? "TRUE" : "FALSE");
        return "INSERT INTO " + Table(table) + " (id, n, m, d, s, t, k, b) VALUES (" + std::to_string(id) + ", " + n +
               ", " + m + ", " + d + ", " + s + ", " + t + ", " + k + ", " + b + ")";
    }

    // A row of tw: texts that fit their columns, trailing spaces kept
    // within the width (past it ours cuts them, SQLite keeps them).
    std::string WideRow(int id) {
        auto maybeNull = [&](std::string v) { return mPick.Chance(15) ? std::string("NULL") : v; };
        std::string const c = maybeNull(One<std::string>({"''", "'a'", "'a '", "'ab'", "'ab  '", "' '", "'abcd'", "'B'"}));
        std::string const v = maybeNull(
            One<std::string>({"''", "'a'", "'a '", "'ab'", "'ab  '", "'abcdefghij'", "'hello'", "'B'", "' '", "'abc'"}));
        std::string const w = maybeNull(One<std::string>({"''", "'a'", "'a '", "'ab'", "'abc'", "'B'", "' '"}));
        std::string const g = maybeNull(One<std::string>(
            {"0", "1", "-1", "3", "4000000000", "-4000000000", "9223372036854775807", "-9223372036854775807"}));
        std::string const i = maybeNull(std::to_string(mPick.Pick(6) - 2));
        std::string const r = maybeNull(One<std::string>({"-2.5", "0", "1", "1.5", "3"}));
        return "INSERT INTO tw (id, c, v, w, g, i, r) VALUES (" + std::to_string(id) + ", " + c + ", " + v + ", " + w +
               ", " + g + ", " + i + ", " + r + ")";
    }

    // A data change of one table: both engines take it or both refuse it.
    std::string Change(int& nextId) {
        int const table = mPick.Pick(2);
        std::string const name = Table(table);
        switch (mPick.Pick(6)) {
            case 0:
            case 1: return Row(table, nextId++);
            case 2: return "UPDATE " + name + " SET n = n + 1 WHERE id % 3 = " + std::to_string(mPick.Pick(3));
            case 3: return "UPDATE " + name + " SET k = " + One<std::string>({"''", "'a'", "NULL"}) + ", s = " +
                           Text(mSchema.sWidth[table]) + " WHERE n = " + std::to_string(mPick.Pick(7) - 3);
            case 4: return "DELETE FROM " + name + " WHERE id = " + std::to_string(1 + mPick.Pick(nextId));
            default: return "DELETE FROM " + name + " WHERE n > " + std::to_string(1 + mPick.Pick(3)) + " AND id % 2 = 0";
        }
    }

    // A change one engine or both refuse, with what it must leave: rows
    // of which one clashes with a key, a NOT NULL column set NULL, an
    // UPDATE that gives rows one key; and texts past a column's width,
    // which SQLite takes (it keeps any length) and ours refuses whole.
    // `expectRefusal` is SQLite's query whose count tells whether ours
    // refuses such a text (nonzero: refused, and SQLite is not given it).
    struct Refusal {
        std::string text;
        std::string expectRefusal{};
    };
    Refusal Refused(int& nextId) {
        std::string const c = std::to_string(mPick.Pick(8));
        switch (mPick.Pick(6)) {
            case 0: {
                int const id = nextId++;
                return {"INSERT INTO tl (id, n, k) VALUES (" + std::to_string(id) + ", 1, 'a'), (" +
                        std::to_string(1 + mPick.Pick(id)) + ", 2, 'b')"};
            }
            case 1: return {"UPDATE " + Table(mPick.Pick(2)) + " SET n = NULL WHERE id > " + c};
            case 2: return {"UPDATE " + Table(mPick.Pick(2)) + " SET id = " + std::to_string(1 + mPick.Pick(nextId)) + " WHERE id > " + c};
            case 3: return {"INSERT INTO tr (id, n, k) SELECT tl.id % 5 + 1, tl.n, tl.k FROM tl WHERE tl.id > " + c};
            case 4:
                return {"UPDATE tw SET w = tw.v || 'q' WHERE tw.id > " + c,
                        "SELECT COUNT(*) FROM tw WHERE tw.id > " + c + " AND LENGTH(tw.v) >= 3"};
            default:
                return {"INSERT INTO tw (id, w) SELECT tl.id + 500, tl.t FROM tl WHERE tl.id > " + c,
                        "SELECT COUNT(*) FROM tl WHERE tl.id > " + c + " AND LENGTH(tl.t) > 3"};
        }
    }

    // ---- the query families; each answers (text, whether its rows are ordered)

    struct Query {
        std::string text;
        bool ordered = false;
        // SQLite's text where the dialects write it apart; empty: the same.
        std::string sqlite{};
        // A page of a sort whose first `tiedKeys` columns are its keys and
        // tie: `page` (LIMIT, OFFSET) follows the text, and the rows
        // compare as sets within ties.
        std::string page{};
        std::size_t tiedKeys = 0;
    };

    Query TiedOrder() {
        std::string const t = Table(mPick.Pick(2));
        std::string const first = One<std::string>({"12", "'k'", "1.5", t + ".b", t + ".n"});
        std::string const last = One<std::string>({t + ".s", t + ".d", t + ".k", t + ".m", t + ".t", t + ".id"});
        bool const desc = mPick.Chance(40);
        std::string text = "SELECT " + t + ".id, " + first + ", " + last + " FROM " + t + " ORDER BY 2" +
                           (desc ? " DESC" : "") + ", 3" + (mPick.Chance(40) ? " DESC" : "") + NullsPlace() + ", 1";
        if (mPick.Chance(30)) text += " LIMIT " + std::to_string(1 + mPick.Pick(6));
        return {text, true};
    }

    // Where the NULLs of a key go, often as the direction puts them.
    std::string NullsPlace() {
        return mPick.Chance(60) ? std::string() : One<std::string>({" NULLS FIRST", " NULLS LAST"});
    }

    std::string ValueOver(std::string const& t) {
        switch (mPick.Pick(14)) {
            case 0: return t + ".id * 2";
            case 1: return "ABS(" + t + ".n)";
            case 2: return "COALESCE(" + t + ".id + 1, 99)";
            case 3: return "- " + t + ".n";
            case 4: return t + ".d * 2";
            case 5: return "UPPER(" + t + ".s)";
            case 6: return t + ".k || 'q'";
            case 7: return "LENGTH(" + t + ".t)";
            case 8: return "COALESCE(" + t + ".s, 'none')";
            case 9: return "CASE WHEN " + t + ".n > 0 THEN 'big' ELSE 'small' END";
            case 10: return "CASE " + t + ".k WHEN '' THEN 'empty' WHEN 'a' THEN 'A' ELSE " + t + ".k END";
            case 11: return t + ".m + " + t + ".n";
            case 12: return "NULLIF(" + t + ".n, 0)";
            default: return "TRIM(" + t + ".t)";
        }
    }

    Query OuterJoin() {
        std::string const join = One<std::string>({" LEFT JOIN ", " RIGHT JOIN ", " FULL JOIN ", " JOIN "});
        std::string const key = One<std::string>({"id", "n", "k", "m"});
        std::string const from = " FROM tl" + join + "tr ON tr." + key + " = tl." + key;
        std::string const side = mPick.Chance(50) ? "tr" : "tl";
        std::string const value = ValueOver(side);
        switch (mPick.Pick(4)) {
            case 0: return {"SELECT tl.id, tr.id, " + value + from};
            case 1: return {"SELECT tl.id, tr.id" + from + " WHERE (" + value + ") IS NULL"};
            case 2: return {"SELECT COUNT(" + value + "), MIN(" + value + "), MAX(" + value + ")" + from};
            default:
                return {"SELECT tl.id, tr.id, " + value + from + " ORDER BY 3" + (mPick.Chance(40) ? " DESC" : "") +
                            NullsPlace() + ", 1" + NullsPlace() + ", 2" + NullsPlace(), true};
        }
    }

    Query TextKeyJoin() {
        switch (mPick.Pick(5)) {
            case 0: return {"SELECT tl.id, tr.id FROM tl JOIN tr ON tr.k = tl.k"};
            case 1: return {"SELECT tl.id, tr.id FROM tl, tr WHERE tr.k = tl.k"};
            case 2: return {"SELECT tl.id, tr.id FROM tl LEFT JOIN tr ON tr.k = tl.k"};
            case 3: return {"SELECT tl.k, COUNT(tr.id) FROM tl LEFT JOIN tr ON tr.k = tl.k GROUP BY tl.k"};
            default: return {"SELECT tl.id, tr.id FROM tl JOIN tr ON tr.s = tl.s AND tr.k = tl.k"};
        }
    }

    std::string TextOf(std::string const& t) {
        return OneOf({t + ".s", t + ".t", "UPPER(" + t + ".t)", t + ".k || " + t + ".s", "'x'", "''", "TRIM(" + t + ".t)",
                      "LOWER(" + t + ".s)", t + ".k"});
    }

    Query SetOperation() {
        std::string const op = One<std::string>({" UNION ", " UNION ALL ", " EXCEPT ", " INTERSECT "});
        std::string left = "SELECT " + TextOf("tl") + " FROM tl";
        std::string right = "SELECT " + TextOf("tr") + " FROM tr";
        if (mPick.Chance(25)) right = "SELECT LOWER(vu.c0) FROM vu";
        if (mPick.Chance(20)) left = "SELECT TRIM(vu.c0) FROM vu";
        if (mPick.Chance(50)) std::swap(left, right);
        std::string text = left + op + right;
        if (mPick.Chance(30)) return {text + " ORDER BY 1", true};
        return {text};
    }

    Query ViewQuery() {
        switch (mPick.Pick(6)) {
            case 0: return {"SELECT tl.id, vr.tt FROM tl JOIN vr ON vr.id = tl.id"};
            case 1: return {"SELECT tl.id, vr.id FROM tl LEFT JOIN vr ON vr.k = tl.k"};
            case 2:
                return {"SELECT tl.id FROM tl WHERE EXISTS (SELECT 1 FROM vr WHERE vr.k = tl.k AND EXISTS "
                        "(SELECT 1 FROM tr WHERE tr.id = vr.id AND tr.n >= tl.n))"};
            case 3: return {"SELECT d.c0, COUNT(*) FROM (SELECT vu.c0 FROM vu WHERE vu.id > 1) d GROUP BY d.c0"};
            case 4: return {"SELECT vu.id, TRIM(vu.c0) FROM vu WHERE vu.id IN (SELECT vr.id FROM vr) ORDER BY 1", true};
            default: return {"SELECT vr.k, COUNT(*) FROM vr JOIN tl ON tl.id = vr.id GROUP BY vr.k"};
        }
    }

    Query CorrelatedUnderAggregate() {
        std::string const inner = OneOf({"(SELECT COUNT(*) FROM tr WHERE tr.n <= tl.n)",
                                         "(SELECT MAX(tr.id) FROM tr WHERE tr.k = tl.k)",
                                         "(SELECT SUM(tr.m) FROM tr WHERE tr.id < tl.id)"});
        std::string const condition = OneOf({inner + " >= " + std::to_string(mPick.Pick(4)), inner + " IS NOT NULL",
                                             "EXISTS (SELECT 1 FROM tr WHERE tr.k = tl.k AND tr.id <> tl.id)",
                                             "tl.n IN (SELECT tr.n FROM tr WHERE tr.id > tl.id)"});
        std::string const aggregates = OneOf({"COUNT(*)", "SUM(tl.n), COUNT(tl.s)", "MAX(tl.d), MIN(tl.id)"});
        if (mPick.Chance(40)) return {"SELECT tl.b, " + aggregates + " FROM tl WHERE " + condition + " GROUP BY tl.b"};
        return {"SELECT " + aggregates + " FROM tl WHERE " + condition};
    }

    Query CaseOverTexts() {
        std::string const word = Text(0);
        std::string const choice = OneOf({"CASE WHEN tl.n > 0 THEN " + word + " ELSE 'b' END",
                                          "CASE tl.k WHEN '' THEN 'Hello' WHEN 'a' THEN " + word + " END",
                                          "CASE WHEN tl.id > 2 THEN tl.t ELSE " + word + " END"});
        std::string const op = One<std::string>({" = ", " <> ", " < ", " >= "});
        switch (mPick.Pick(3)) {
            case 0: return {"SELECT tl.id FROM tl WHERE tl.s" + op + choice};
            case 1: return {"SELECT tl.id FROM tl WHERE " + choice + op + "tl.s"};
            default: return {"SELECT tl.id, " + choice + ", CASE WHEN tl.s < " + word + " THEN 1 ELSE 0 END FROM tl"};
        }
    }

    // A join whose shared columns are named unqualified: USING one or two
    // columns of tl and tr, NATURAL with a view (whose columns are few) or
    // of the two tables (every column shared), a chain of two joins USING
    // one column, the first of any kind (the later USING then compares the
    // value the shared name reads: the right side's after a right join,
    // the first side's with a row after a full join), the second of any
    // kind too. Each side's own columns stay qualified.
    struct SharedJoin {
        std::string from;
        std::vector<std::string> shared;
        std::string left, right;  // the sides' names, whose id tells a row
    };
    SharedJoin UsingJoin() {
        std::string const kind =
            One<std::string>({" JOIN ", " INNER JOIN ", " LEFT JOIN ", " RIGHT JOIN ", " FULL JOIN "});
        switch (mPick.Pick(6)) {
            case 0:
            case 1: {
                std::string const column = One<std::string>({"id", "n", "m", "d", "s", "k", "b"});
                return {" FROM tl" + kind + "tr USING (" + column + ")", {column}, "tl", "tr"};
            }
            case 2: {
                auto const pair = One<std::pair<char const*, char const*>>({{"n", "k"}, {"k", "s"}, {"id", "m"}});
                return {" FROM tl" + kind + "tr USING (" + pair.first + ", " + pair.second + ")",
                        {pair.first, pair.second}, "tl", "tr"};
            }
            case 3: {
                if (mPick.Chance(30)) return {" FROM tl NATURAL" + kind + "vu", {"id", "k"}, "tl", "vu"};
                if (mPick.Chance(50)) return {" FROM vr NATURAL" + kind + "tl", {"id", "k", "n"}, "vr", "tl"};
                return {" FROM tl NATURAL" + kind + "vr", {"id", "k", "n"}, "tl", "vr"};
            }
            case 4:
                return {" FROM tl NATURAL" + kind + "tr", {"id", "n", "m", "d", "s", "t", "k", "b"}, "tl", "tr"};
            default: {
                std::string const column = One<std::string>({"id", "k"});
                std::string const first = One<std::string>({" JOIN ", " LEFT JOIN ", " RIGHT JOIN ", " FULL JOIN "});
                std::string const second = One<std::string>({" JOIN ", " LEFT JOIN ", " RIGHT JOIN ", " FULL JOIN "});
                std::string const view = column == "id" && mPick.Chance(50) ? "vr" : "vu";
                return {" FROM tl" + first + "tr USING (" + column + ")" + second + view + " USING (" + column + ")",
                        {column}, "tl", "tr"};
            }
        }
    }

    // A value over a shared column, as its type takes it.
    std::string OverShared(std::string const& c) {
        if (c == "id" || c == "n" || c == "m")
            return OneOf({c, c + " + 1", c + " * 2", "ABS(" + c + ")", "- " + c, "COALESCE(" + c + ", 99)"});
        if (c == "d") return OneOf({c, c + " * 2", "- " + c});
        if (c == "s" || c == "k" || c == "t")
            return OneOf({c, "UPPER(" + c + ")", c + " || 'q'", "LENGTH(" + c + ")", "COALESCE(" + c + ", 'none')"});
        return c;
    }
    std::string ConditionOnShared(std::string const& c) {
        std::string const op = One<std::string>({" = ", " <> ", " < ", " >= "});
        if (mPick.Chance(25)) return c + (mPick.Chance(50) ? " IS NULL" : " IS NOT NULL");
        if (c == "id") return c + op + std::to_string(1 + mPick.Pick(6));
        if (c == "n" || c == "m") return c + op + std::to_string(mPick.Pick(7) - 3);
        if (c == "d") return c + op + One<std::string>({"0", "0.5", "1.25"});
        if (c == "b") return c + One<std::string>({" = TRUE", " = FALSE"});
        return c + op + Text(0);
    }

    Query UsingColumns() {
        SharedJoin const j = UsingJoin();
        std::string const c = OneOf(j.shared);
        std::string const ids = j.left + ".id, " + j.right + ".id";
        switch (mPick.Pick(6)) {
            case 0: return {"SELECT " + OverShared(c) + ", " + ids + j.from};
            case 1: return {"SELECT " + ids + ", " + c + j.from + " WHERE " + ConditionOnShared(c)};
            case 2:
                return {"SELECT COUNT(" + c + "), COUNT(*), MIN(" + c + "), MAX(" + c + "), COUNT(DISTINCT " + c + ")" +
                        j.from};
            case 3:
                return {"SELECT " + c + ", COUNT(*), COUNT(" + j.right + ".id)" + j.from + " GROUP BY " +
                        (mPick.Chance(50) ? c : std::string("1"))};
            case 4: {
                std::string const value = OverShared(c);
                return {"SELECT " + value + ", " + ids + j.from + " ORDER BY " + c + (mPick.Chance(40) ? " DESC" : "") +
                            NullsPlace() + ", " + j.left + ".id" + NullsPlace() + ", " + j.right + ".id" + NullsPlace(),
                        true};
            }
            default: {
                // Ordered: the harness holds two runs of a statement to one
                // order, and DISTINCT without ORDER BY promises none.
                std::string const other = OneOf(j.shared);
                return {"SELECT DISTINCT " + c + ", " + other + j.from + " WHERE " + ConditionOnShared(other) +
                            " ORDER BY 1, 2",
                        true};
            }
        }
    }

    // Aggregates under a unary minus, ABS and CAST and inside CASE, over a
    // table or an outer join, grouped by a key named as a column, by its
    // position or by its alias (g, which no column is called), with
    // HAVING over such forms. CAST takes numbers only (the dialects
    // convert texts apart).
    Query AggregateForms() {
        std::string from = " FROM tl";
        std::string side = "tl";
        if (mPick.Chance(50)) {
            std::string const on = One<std::string>({"k", "n", "id"});
            from = " FROM tl" + One<std::string>({" LEFT JOIN ", " JOIN ", " FULL JOIN "}) + "tr ON tr." + on + " = tl." + on;
            side = mPick.Chance(50) ? "tr" : "tl";
        }
        std::string const number = OneOf({"COUNT(*)", "COUNT(" + side + ".s)", "SUM(" + side + ".n)",
                                          "SUM(" + side + ".m)", "AVG(" + side + ".d)", "MAX(" + side + ".id)",
                                          "MIN(" + side + ".d)"});
        std::string const value = OneOf({
            "- " + number,
            "ABS(" + number + ")",
            "ABS(- " + number + ")",
            "CAST(" + number + " AS INTEGER)",
            "CAST(" + number + " AS DOUBLE)",
            "CASE WHEN " + number + " > 1 THEN 'many' ELSE 'few' END",
            "CASE WHEN " + number + " IS NULL THEN 0 ELSE - " + number + " END",
            "CASE COUNT(" + side + ".m) WHEN 0 THEN 'none' WHEN 1 THEN 'one' ELSE 'more' END",
            "CASE WHEN MAX(" + side + ".s) > 'b' THEN MIN(" + side + ".s) ELSE MAX(" + side + ".s) END",
            "- " + number + " + COUNT(*)",
        });
        std::string const key = OneOf({"tl.k", "tl.b", "tl.n", "UPPER(tl.s)", "tl.n + 1", "LENGTH(tl.k)"});
        if (mPick.Chance(20)) return {"SELECT " + value + ", - COUNT(*)" + from};
        std::string const by = OneOf({key, "1", "g"});
        bool const plain = key.find_first_of(" (") == std::string::npos;
        std::string text = "SELECT " + key + " AS g, " + value + from + " GROUP BY " + (plain || by != key ? by : "g");
        if (mPick.Chance(20) && by != "1") text += ", 1";
        if (mPick.Chance(35))
            text += OneOf({" HAVING - COUNT(*) < -1", " HAVING CASE WHEN COUNT(*) > 1 THEN 1 ELSE 0 END = 1",
                           " HAVING ABS(SUM(tl.n)) >= 1", " HAVING " + value + " IS NOT NULL"});
        if (mPick.Chance(40)) return {text + " ORDER BY 1, 2", true};
        return {text};
    }

    // A text of either table, of its own width, or NULL through a derived
    // table or a view, or a bare NULL.
    std::string TextOperand(std::string const& t) {
        switch (mPick.Pick(8)) {
            case 0: return "SELECT d.z FROM (SELECT NULL AS z, " + t + ".id FROM " + t + ") d";
            case 1: return "SELECT vn.z FROM vn";
            case 2: return "SELECT NULL";
            case 3: return "SELECT COALESCE(" + t + ".s, " + t + ".k) FROM " + t;
            case 4: return "SELECT vn.k FROM vn";
            default: return "SELECT " + TextOf(t) + " FROM " + t;
        }
    }
    std::string NumberOperand(std::string const& t) {
        switch (mPick.Pick(6)) {
            case 0: return "SELECT d.z FROM (SELECT NULL AS z FROM " + t + ") d";
            case 1: return "SELECT vn.z FROM vn";
            case 2: return "SELECT " + t + ".d FROM " + t;
            case 3: return "SELECT " + t + ".m FROM " + t + " WHERE " + t + ".n > 0";
            case 4: return "SELECT " + t + ".n * 2 FROM " + t;
            default: return "SELECT " + t + ".n FROM " + t;
        }
    }
    // Two or three operands of one kind; EXCEPT and INTERSECT between two
    // only; an ordered page of the whole sometimes.
    Query SetOperationWithNulls() {
        bool const texts = mPick.Chance(65);
        auto operand = [&](std::string const& t) { return texts ? TextOperand(t) : NumberOperand(t); };
        std::string text = operand("tl");
        if (mPick.Chance(40)) {
            text += One<std::string>({" UNION ", " UNION ALL "}) + operand("tr");
            text += One<std::string>({" UNION ", " UNION ALL "}) + operand(mPick.Chance(50) ? "tl" : "tr");
        } else {
            text += One<std::string>({" UNION ", " UNION ALL ", " EXCEPT ", " INTERSECT "}) + operand("tr");
        }
        if (mPick.Chance(40)) {
            text += " ORDER BY 1" + std::string(mPick.Chance(40) ? " DESC" : "") + NullsPlace();
            if (mPick.Chance(60)) text += Page();
            return {text, true};
        }
        return {text};
    }

    std::string Page() {
        std::string page = " LIMIT " + std::to_string(mPick.Pick(6));
        if (mPick.Chance(60)) page += " OFFSET " + std::to_string(mPick.Pick(5));
        return page;
    }

    // Keys that tie first, the id last, so that a page is one set of rows.
    Query OrderedPage() {
        std::string const t = Table(mPick.Pick(2));
        std::string const dir = mPick.Chance(40) ? " DESC" : "";
        std::string const dir2 = mPick.Chance(40) ? " DESC" : "";
        switch (mPick.Pick(6)) {
            case 0: {
                std::string const tie = One<std::string>({"n", "k", "b", "m", "s"});
                return {"SELECT " + t + ".id, " + t + "." + tie + ", " + t + ".d FROM " + t + " ORDER BY 2" + dir +
                            NullsPlace() + ", 3" + dir2 + NullsPlace() + ", 1" + Page(),
                        true};
            }
            case 1: {
                std::string const join = One<std::string>({" LEFT JOIN ", " JOIN ", " RIGHT JOIN "});
                return {"SELECT tl.id, tr.id, tl.k, tr.n FROM tl" + join + "tr ON tr.k = tl.k ORDER BY 3" + dir +
                            NullsPlace() + ", 4" + dir2 + NullsPlace() + ", 1" + NullsPlace() + ", 2" + NullsPlace() +
                            Page(),
                        true};
            }
            case 2:
                return {"SELECT vr.id, vr.k, vr.tt FROM vr ORDER BY 2" + dir + NullsPlace() + ", 1" + Page(), true};
            case 3:
                return {"SELECT DISTINCT " + t + ".k, " + t + ".b FROM " + t + " ORDER BY 1" + dir + NullsPlace() +
                            ", 2" + dir2 + NullsPlace() + Page(),
                        true};
            case 4:
                return {"SELECT " + t + ".k, COUNT(*) AS c, MAX(" + t + ".id) FROM " + t + " GROUP BY " + t +
                            ".k ORDER BY c" + dir + ", 1" + NullsPlace() + Page(),
                        true};
            default:
                return {"SELECT d.n, d.id FROM (SELECT " + t + ".id, " + t + ".n FROM " + t + " WHERE " + t +
                            ".id > " + std::to_string(mPick.Pick(4)) + ") d ORDER BY 1" + dir + ", 2" + Page(),
                        true};
        }
    }

    // Aggregates of values over the side a row of an outer join misses.
    Query OuterAggregates() {
        std::string const join = One<std::string>({" LEFT JOIN ", " RIGHT JOIN ", " FULL JOIN "});
        std::string const key = One<std::string>({"id", "n", "k"});
        std::string const from = " FROM tl" + join + "tr ON tr." + key + " = tl." + key;
        std::string const side = mPick.Chance(60) ? "tr" : "tl";
        std::string const x = side + ".";
        std::string const aggregates = OneOf({
            "COUNT(" + x + "id), SUM(" + x + "n), MAX(" + x + "s)",
            "MIN(" + x + "d * 2), SUM(COALESCE(" + x + "m, 0)), COUNT(DISTINCT " + x + "k)",
            "SUM(CASE WHEN " + x + "id IS NULL THEN 1 ELSE 0 END), MAX(COALESCE(" + x + "s, ''))",
            "AVG(" + x + "n + 1), MAX(UPPER(" + x + "k)), COUNT(" + x + "s || 'x')",
            "MAX(LENGTH(" + x + "t)), SUM(" + x + "m * " + x + "n), MIN(" + x + "k || " + x + "s)",
            "SUM(CASE WHEN " + x + "n > 0 THEN " + x + "n ELSE 0 END), COUNT(*), MAX(ABS(" + x + "m))",
        });
        switch (mPick.Pick(3)) {
            case 0: return {"SELECT " + aggregates + from};
            case 1: {
                std::string const by = OneOf({"tl.k", "tr.k", "tl.b", "tr.n"});
                std::string text = "SELECT " + by + ", " + aggregates + from + " GROUP BY " + by;
                if (mPick.Chance(30)) text += " HAVING COUNT(" + x + "id) > 0";
                return {text};
            }
            default:
                return {"SELECT tl.b, " + aggregates + from + " WHERE tl.id > " + std::to_string(mPick.Pick(4)) +
                        " GROUP BY tl.b"};
        }
    }

    // A choice among texts of different widths, or among integers and
    // reals, of one table or of both sides of an outer join.
    std::string MixedChoice(std::string const& t, bool texts) {
        std::string const x = t + ".";
        if (texts)
            return OneOf({
                "CASE WHEN " + x + "n > 0 THEN " + x + "s ELSE " + x + "k END",
                "CASE WHEN " + x + "n > 0 THEN " + x + "k ELSE " + x + "t END",
                "COALESCE(" + x + "s, " + x + "t)",
                "COALESCE(" + x + "k, " + x + "s, '')",
                "COALESCE(" + x + "s, 'a text longer than the widths')",
                "NULLIF(" + x + "s, '')",
                "NULLIF(" + x + "k, " + x + "s)",
                "CASE " + x + "k WHEN '' THEN " + x + "t WHEN 'a' THEN '' ELSE " + x + "s END",
                "CASE WHEN " + x + "b = TRUE THEN UPPER(" + x + "s) ELSE " + x + "k || " + x + "k END",
            });
        return OneOf({
            "COALESCE(" + x + "m, " + x + "d)",
            "COALESCE(" + x + "m, " + x + "n, 0)",
            "COALESCE(" + x + "d, " + x + "m, -1)",
            "CASE WHEN " + x + "b = TRUE THEN " + x + "n ELSE " + x + "d END",
            "CASE WHEN " + x + "m IS NULL THEN 0.5 ELSE " + x + "m END",
            "NULLIF(" + x + "m, " + x + "n)",
            "CASE " + x + "n WHEN 0 THEN " + x + "d WHEN 1 THEN 1 ELSE " + x + "m END",
        });
    }
    Query MixedChoices() {
        bool const texts = mPick.Chance(55);
        std::string const choice = MixedChoice("tl", texts);
        std::string const other = texts ? "tl.s" : "tl.d";
        std::string const op = One<std::string>({" = ", " <> ", " < ", " >= "});
        switch (mPick.Pick(6)) {
            case 0: return {"SELECT tl.id, " + choice + " FROM tl"};
            case 1: return {"SELECT tl.id FROM tl WHERE " + choice + op + other};
            case 2:
                return {"SELECT tl.id, " + choice + " AS c FROM tl ORDER BY c" + (mPick.Chance(40) ? " DESC" : "") +
                            NullsPlace() + ", 1" + (mPick.Chance(40) ? Page() : ""),
                        true};
            case 3: return {"SELECT " + choice + " AS c, COUNT(*) FROM tl GROUP BY c"};
            case 4: {
                std::string const over = texts ? OneOf({"COALESCE(tr.s, tl.s)", "CASE WHEN tr.id IS NULL THEN tl.t ELSE tr.s END",
                                                        "COALESCE(tr.k, tl.s, 'none')"})
                                               : OneOf({"COALESCE(tr.m, tl.d)", "COALESCE(tr.d, tl.n)",
                                                        "CASE WHEN tr.id IS NULL THEN tl.d ELSE tr.n END"});
                return {"SELECT tl.id, tr.id, " + over + " FROM tl LEFT JOIN tr ON tr.id = tl.id"};
            }
            default:
                return {"SELECT u.c FROM (SELECT " + choice + " AS c FROM tl) u UNION SELECT " +
                        MixedChoice("tr", texts) + " FROM tr"};
        }
    }

    // The empty text as a value, a key and an argument.
    Query EmptyTexts() {
        std::string const t = Table(mPick.Pick(2));
        std::string const x = t + ".";
        switch (mPick.Pick(8)) {
            case 0: {
                std::string const condition = OneOf({x + "s = ''", x + "k <> ''", x + "s > ''", "TRIM(" + x + "t) = ''",
                                                     "LENGTH(" + x + "s) = 0", x + "s || '' = " + x + "s",
                                                     "COALESCE(" + x + "k, '') = ''", x + "k IN ('', 'a')",
                                                     x + "k NOT IN ('', 'b')", x + "s LIKE ''", "'' < " + x + "k"});
                return {"SELECT " + x + "id FROM " + t + " WHERE " + condition};
            }
            case 1:
                return {"SELECT " + x + "id, '' || " + x + "k, LENGTH(" + x + "k), UPPER(''), " + x + "s || '', REPLACE(" +
                        x + "s, 'a', '') FROM " + t};
            case 2: return {"SELECT " + x + "k, COUNT(*), MIN(" + x + "s), MAX(" + x + "s) FROM " + t + " GROUP BY " + x + "k"};
            case 3: return {"SELECT MIN(" + x + "k), MAX(" + x + "k), MIN(" + x + "s), COUNT(DISTINCT " + x + "k) FROM " + t};
            case 4: return {"SELECT tl.id, tr.id FROM tl JOIN tr ON tr.k = tl.s"};
            case 5: return {"SELECT DISTINCT " + x + "k FROM " + t + " ORDER BY 1" + NullsPlace(), true};
            case 6:
                return {"SELECT tl.id FROM tl WHERE tl.k IN (SELECT tr.k FROM tr WHERE tr.k = '' OR tr.s = '')"};
            default: return {"SELECT tl.id, tr.id FROM tl LEFT JOIN tr ON tr.s = tl.k AND tr.k = ''"};
        }
    }

    // Views where users put them: scalar subqueries, beside derived tables
    // and other views, outer joins, NOT EXISTS, IN with a join inside, and
    // the view of a NULL column.
    Query ViewsEverywhere() {
        std::string const join = One<std::string>({" JOIN ", " LEFT JOIN ", " RIGHT JOIN ", " FULL JOIN "});
        switch (mPick.Pick(9)) {
            case 0: return {"SELECT tl.id, (SELECT COUNT(*) FROM vr WHERE vr.k = tl.k) FROM tl"};
            case 1:
                return {"SELECT vr.id, d.c FROM vr" + join +
                        "(SELECT tl.k, COUNT(*) AS c FROM tl GROUP BY tl.k) d ON d.k = vr.k"};
            case 2:
                return {"SELECT tl.id, vu.id, LENGTH(vu.c0), COALESCE(vu.c0, 'none') FROM tl" + join +
                        "vu ON vu.k = tl.k"};
            case 3:
                return {"SELECT tl.id FROM tl WHERE NOT EXISTS (SELECT 1 FROM vu WHERE vu.id = tl.id AND vu.c0 = UPPER(tl.s))"};
            case 4:
                return {"SELECT tl.id FROM tl WHERE tl.id IN (SELECT vr.id FROM vr JOIN tr ON tr.id = vr.id WHERE tr.k = tl.k)"};
            case 5: return {"SELECT vu.id, vr.id FROM vu" + join + "vr ON vr.k = vu.k"};
            case 6: return {"SELECT COUNT(*) FROM tl WHERE (SELECT MAX(vr.n) FROM vr WHERE vr.k = tl.k) >= tl.n"};
            case 7: return {"SELECT vn.id, vn.z, tl.id FROM vn" + join + "tl ON tl.id = vn.id"};
            default: return {"SELECT vn.k, COUNT(vn.z), COUNT(*) FROM vn GROUP BY vn.k"};
        }
    }

    // A choice (COALESCE, NULLIF, CASE of both forms, MIN or MAX) over a
    // column that a view, a derived table, a named query or nested derived
    // tables fill with NULL alone, beside a text or a number of the row, in
    // the select list, WHERE, a sort or group key, over joins and groups.
    Query NullColumnChoices() {
        struct Source {
            std::string from, z;
        };
        std::string const t = Table(mPick.Pick(2));
        Source const source = [&]() -> Source {
            switch (mPick.Pick(5)) {
                case 0: return {" FROM vn JOIN " + t + " x ON x.id = vn.id", "vn.z"};
                case 1: return {" FROM (SELECT NULL AS z, " + t + ".id FROM " + t + ") d JOIN " + t + " x ON x.id = d.id", "d.z"};
                case 2:
                    return {" FROM (SELECT e.z, e.id FROM (SELECT NULL AS z, " + t + ".id FROM " + t + ") e) d JOIN " + t +
                                " x ON x.id = d.id",
                            "d.z"};
                case 3: return {" FROM (SELECT vn.z, vn.id FROM vn) d JOIN " + t + " x ON x.id = d.id", "d.z"};
                default: return {" FROM " + t + " x LEFT JOIN vn ON vn.id = x.id + " + std::to_string(mPick.Pick(3)), "vn.z"};
            }
        }();
        bool const texts = mPick.Chance(55);
        std::string const other = texts ? OneOf({"x.s", "x.k", "x.t", "'none'"}) : OneOf({"x.n", "x.m", "x.d", "0.5"});
        std::string const z = source.z;
        std::string const choice = OneOf({
            "COALESCE(" + z + ", " + other + ")",
            "COALESCE(" + other + ", " + z + ")",
            "COALESCE(" + z + ", " + z + ", " + other + ")",
            "NULLIF(" + other + ", " + z + ")",
            "CASE WHEN x.n > 0 THEN " + z + " ELSE " + other + " END",
            "CASE WHEN x.n > 0 THEN " + other + " ELSE " + z + " END",
            "NULLIF(" + z + ", " + other + ")",
            "CASE " + other + " WHEN " + z + " THEN " + other + " ELSE " + z + " END",
        });
        std::string const with = mPick.Chance(20) ? "WITH w AS (SELECT NULL AS z, vn.id FROM vn) " : "";
        std::string const from = with.empty() ? source.from : " FROM w JOIN " + t + " x ON x.id = w.id";
        std::string const value = with.empty() ? choice : ReplaceAll(choice, z, "w.z");
        std::string const op = One<std::string>({" = ", " <> ", " < ", " >= "});
        switch (mPick.Pick(5)) {
            case 0: return {with + "SELECT x.id, " + value + from};
            case 1: return {with + "SELECT x.id" + from + " WHERE " + value + op + other};
            case 2:
                return {with + "SELECT x.id, " + value + " AS c" + from + " ORDER BY c" + (mPick.Chance(40) ? " DESC" : "") +
                            NullsPlace() + ", 1",
                        true};
            case 3: return {with + "SELECT " + value + " AS c, COUNT(*)" + from + " GROUP BY c"};
            default: {
                std::string const zz = with.empty() ? z : std::string("w.z");
                std::string const extreme = One<std::string>({"MAX(", "MIN("}) + zz + ")";
                std::string text = with + "SELECT x.k, COALESCE(" + extreme + ", " + (texts ? "MAX(x.s)" : "SUM(x.n)") + ")" +
                                   from + " GROUP BY x.k";
                if (mPick.Chance(40)) text += " HAVING COALESCE(" + extreme + ", COUNT(*)) > 0";
                return {text};
            }
        }
    }

    // A value [NOT] IN an uncorrelated subquery's values: numbers beside
    // numbers of either type, texts beside texts of other widths, values
    // holding NULLs or not, none, only NULLs, a view's; the unknown answer
    // told from a false one under NOT.
    Query ValuesInSubquery() {
        bool const texts = mPick.Chance(35);
        std::string const tested = texts ? OneOf({"tl.s", "tl.k", "tl.t", "tl.k || tl.s", "UPPER(tl.k)"})
                                         : OneOf({"tl.n", "tl.m", "tl.d", "tl.n + tl.m", "tl.m * 2", "tl.d * 2"});
        std::string const values = texts ? OneOf({"tr.s", "tr.k", "tr.t", "LOWER(tr.s)"})
                                         : OneOf({"tr.n", "tr.m", "tr.d", "tr.n * 0.5"});
        std::string const where = OneOf({"", " WHERE tr.id > " + std::to_string(mPick.Pick(6)), " WHERE " + values + " IS NOT NULL",
                                         " WHERE tr.id < 0", " WHERE " + values + " IS NULL"});
        std::string source = "SELECT " + values + " FROM tr" + where;
        if (mPick.Chance(20)) source = texts ? "SELECT vr.k FROM vr" : "SELECT vr.n FROM vr";
        std::string const condition = tested + (mPick.Chance(45) ? " NOT IN (" : " IN (") + source + ")";
        return {"SELECT tl.id FROM tl WHERE " + (mPick.Chance(35) ? "NOT (" + condition + ")" : condition)};
    }

    // The views of each shape joined again (inner and LEFT), in EXISTS,
    // [NOT] IN and scalar subqueries, in a derived table, beside another
    // view, grouped, and with a filter the view's rows must pass.
    Query ShapedViews() {
        struct View {
            char const* name;
            char const* shown;  // columns of its own beside k and n
        };
        static View const views[] = {{"vj", "lid, rid"}, {"vlj", "lid, rid"}, {"vg", "sm, mx"}, {"vd", "n"}, {"vs", "n"}};
        View const& v = views[mPick.Pick(5)];
        std::string const V = v.name;
        std::string const c = std::to_string(mPick.Pick(5) - 2);
        std::string const shown = ", " + V + "." + ReplaceAll(v.shown, ", ", ", " + V + ".");
        // A join with the DISTINCT view is ordered: the harness holds two
        // runs of a statement to one order, and DISTINCT promises none.
        auto join = [&](std::string text, std::string const& views) -> Query {
            if (views.find("vd") == std::string::npos) return {std::move(text)};
            return {text + (std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(text.find(" FROM ")), ',') == 1
                                ? " ORDER BY 1, 2"
                                : " ORDER BY 1, 2, 3"),
                    true};
        };
        switch (mPick.Pick(14)) {
            case 11:
                // A filter on the view of a LEFT join over what it fills
                // the missing side with: no row of the right table meets it.
                return {"SELECT vlj.lid, vlj.rid, vlj.n FROM vlj WHERE " +
                        OneOf({"vlj.n = -9", "vlj.rid IS NULL", "vlj.n < 0 AND vlj.k IS NOT NULL", "COALESCE(vlj.rid, 0) = 0",
                               "vlj.rid IS NOT NULL OR vlj.n = -9"})};
            case 12:
                return {"SELECT tl.id, (SELECT vg." + One<std::string>({"n", "sm", "mx"}) +
                        " FROM vg WHERE vg.k = tl.k) FROM tl"};
            case 13: {
                // A page of a set operation as a derived table, filtered.
                std::string const inner = "SELECT tl.n AS x FROM tl" + One<std::string>({" UNION ", " UNION ALL "}) +
                                          "SELECT tr.m FROM tr ORDER BY 1" + (mPick.Chance(40) ? " DESC" : "") +
                                          " LIMIT " + std::to_string(1 + mPick.Pick(5));
                bool const uniqueRows = inner.find("UNION ALL") == std::string::npos;
                if (!uniqueRows) return {"SELECT COUNT(*), SUM(d.x) FROM (" + inner + ") d WHERE d.x IS NOT NULL"};
                return {"SELECT d.x FROM (" + inner + ") d WHERE d.x " + OneOf({"> 0", "IS NULL", "IN (SELECT tr.n FROM tr)"})};
            }
            case 0: return join("SELECT tl.id" + shown + " FROM tl JOIN " + V + " ON " + V + ".k = tl.k", V);
            case 1:
                return join("SELECT tl.id, " + V + ".n, " + V + ".k FROM tl LEFT JOIN " + V + " ON " + V + ".k = tl.k AND " +
                                V + ".n >= " + c,
                            V);
            case 2:
                return {"SELECT tl.id FROM tl WHERE " + std::string(mPick.Chance(40) ? "NOT " : "") + "EXISTS (SELECT 1 FROM " +
                        V + " WHERE " + V + ".k = tl.k AND " + V + ".n > tl.n)"};
            case 3:
                return {"SELECT tl.id FROM tl WHERE tl." + One<std::string>({"n", "m"}) +
                        (mPick.Chance(45) ? " NOT IN " : " IN ") + "(SELECT " + V + ".n FROM " + V +
                        (mPick.Chance(50) ? " WHERE " + V + ".k = " + Text(0) : std::string()) + ")"};
            case 4:
                return {"SELECT tl.id, (SELECT COUNT(*) FROM " + V + " WHERE " + V + ".k = tl.k), (SELECT MAX(" + V +
                        ".n) FROM " + V + " WHERE " + V + ".k = tl.k) FROM tl"};
            case 5:
                return {"SELECT d.k, COUNT(*), SUM(d.n) FROM (SELECT " + V + ".k, " + V + ".n FROM " + V + " WHERE " + V +
                        ".n > " + c + ") d GROUP BY d.k"};
            case 6:
                return {"SELECT x.k, x.n" + ReplaceAll(shown, V + ".", "x.") + " FROM " + V + " x WHERE x.k = " + Text(0) +
                        (mPick.Chance(50) ? " AND x.n >= " + c : std::string())};
            case 7:
                return join("SELECT x.k, x.n, tr.id FROM " + V + " x " + One<std::string>({"JOIN", "LEFT JOIN"}) +
                                " tr ON tr.n = x.n WHERE x.k <> '' AND " + OneOf({"tr.id > " + c, "tr.id IS NULL", "x.n < 2"}),
                            V);
            case 8: {
                View const& w = views[mPick.Pick(5)];
                return join("SELECT a.k, a.n, b.n FROM " + V + " a " + One<std::string>({"JOIN", "LEFT JOIN"}) + " " +
                                w.name + " b ON b.k = a.k AND b.n = a.n",
                            V + " " + w.name);
            }
            case 9:
                return {"SELECT " + V + ".k, COUNT(*), MIN(" + V + ".n) FROM " + V + " GROUP BY " + V + ".k" +
                        (mPick.Chance(50) ? " HAVING COUNT(*) > 1" : "")};
            default:
                return {"SELECT tr.id FROM tr WHERE " + std::string(mPick.Chance(50) ? "NOT " : "") + "EXISTS (SELECT 1 FROM " +
                        V + " WHERE " + V + ".n = tr.n)"};
        }
    }

    // A value against a subquery's values through = ANY, <> ALL and the
    // other quantified comparisons, IN and EXISTS: numbers of either kind,
    // texts of other widths, NULLs on either side, an empty subquery,
    // duplicates, correlated or not; in WHERE, under NOT and as a value
    // whose unknown answer shows. SQLite has no ANY or ALL: its text says
    // the same through EXISTS, by the three-valued rule (true for ANY when
    // one comparison is true, false when every one is false).
    Query Quantified() {
        bool const texts = mPick.Chance(35);
        std::string const x = texts ? OneOf({"tl.s", "tl.k", "tl.k || tl.s"}) : OneOf({"tl.n", "tl.m", "tl.d", "tl.m * 2"});
        struct Source {
            std::string table, value, filter;
        };
        Source s = [&]() -> Source {
            bool const wide = mPick.Chance(30);
            std::string const table = wide ? "tw" : "tr";
            std::string const value =
                wide ? (texts ? OneOf({"tw.w", "tw.v", "tw.c"}) : OneOf({"tw.i", "tw.r", "tw.i * 2"}))
                     : (texts ? OneOf({"tr.s", "tr.k", "tr.t"}) : OneOf({"tr.n", "tr.m", "tr.d", "tr.n * 0.5"}));
            std::string const filter = OneOf({"", table + ".id > " + std::to_string(mPick.Pick(6)), table + ".id < 0",
                                              value + " IS NOT NULL", value + " IS NULL",
                                              wide ? "tw.i = tl.n" : "tr.k = tl.k", wide ? "tw.id <> tl.id" : "tr.n <= tl.n"});
            return {table, value, filter};
        }();
        std::string const sub = "SELECT " + s.value + " FROM " + s.table + (s.filter.empty() ? "" : " WHERE " + s.filter);
        auto exists = [&](std::string const& condition) {
            return "EXISTS (SELECT 1 FROM " + s.table + " WHERE " + (s.filter.empty() ? "" : "(" + s.filter + ") AND ") +
                   "(" + condition + "))";
        };
        std::string ours, isTrue, isFalse;
        std::string const v = s.value;
        int const kind = mPick.Pick(5);
        if (kind == 4) {
            ours = exists(x + " = " + v);
            isTrue = ours;
            isFalse = "NOT " + ours;
        } else {
            std::string const op = One<std::string>({"=", "<>", "<", "<=", ">", ">="});
            bool const all = kind >= 2;
            std::string const word = all ? "ALL" : (kind == 0 ? "ANY" : "SOME");
            std::string const holds = x + " " + op + " " + v;
            std::string const unknownOr = x + " IS NULL OR " + v + " IS NULL OR ";
            std::string const known = x + " IS NOT NULL AND " + v + " IS NOT NULL AND ";
            if (op == "=" && !all && mPick.Chance(30)) {
                ours = x + " IN (" + sub + ")";
            } else if (op == "<>" && all && mPick.Chance(30)) {
                ours = "NOT (" + x + " IN (" + sub + "))";
            } else {
                ours = x + " " + op + " " + word + " (" + sub + ")";
            }
            if (all) {
                isTrue = "NOT " + exists(unknownOr + "NOT (" + holds + ")");
                isFalse = exists(known + "NOT (" + holds + ")");
            } else {
                isTrue = exists(holds);
                isFalse = "NOT " + exists(unknownOr + holds);
            }
        }
        switch (mPick.Pick(3)) {
            case 0: return {"SELECT tl.id FROM tl WHERE " + ours, false, "SELECT tl.id FROM tl WHERE " + isTrue};
            case 1: return {"SELECT tl.id FROM tl WHERE NOT (" + ours + ")", false, "SELECT tl.id FROM tl WHERE " + isFalse};
            default:
                return {"SELECT tl.id, CASE WHEN " + ours + " THEN 1 WHEN NOT (" + ours + ") THEN 0 END FROM tl", false,
                        "SELECT tl.id, CASE WHEN " + isTrue + " THEN 1 WHEN " + isFalse + " THEN 0 END FROM tl"};
        }
    }

    // Outer joins whose ON and WHERE test the missing side (IS NULL,
    // COALESCE, CASE, arithmetic), grouped by a key over either side, with
    // HAVING over aggregates of the missing side.
    Query OuterNullGroups() {
        std::string const join = One<std::string>({" LEFT JOIN ", " LEFT JOIN ", " RIGHT JOIN "});
        std::string const key = One<std::string>({"id", "n", "k"});
        std::string const extra = OneOf({"", " AND tr.m IS NULL", " AND tl.m IS NOT NULL", " AND tr.n > 0",
                                         " AND tl.k IS NULL", " AND tr.d IS NOT NULL"});
        std::string const from = " FROM tl" + join + "tr ON tr." + key + " = tl." + key + extra;
        std::string const where = OneOf({"", " WHERE tr.id IS NULL", " WHERE tr.m IS NULL OR tr.n > 0",
                                         " WHERE tl.id IS NOT NULL", " WHERE tr.k IS NULL AND tl.n >= 0"});
        std::string const g = OneOf({"tl.k", "tr.k", "tl.b", "COALESCE(tr.k, 'none')", "CASE WHEN tr.id IS NULL THEN 0 ELSE 1 END",
                                     "tr.n + tl.n", "COALESCE(tr.m, tl.m, 0)"});
        std::string const aggregates = OneOf({
            "COUNT(*), COUNT(tr.id), SUM(COALESCE(tr.m, 0))",
            "SUM(tr.n + tl.n), MAX(CASE WHEN tr.id IS NULL THEN 'none' ELSE tr.k END)",
            "MIN(COALESCE(tr.d, -1)), AVG(tr.d * 2), COUNT(tl.id)",
            "SUM(CASE WHEN tr.m IS NULL THEN 1 ELSE 0 END), MAX(tl.id)",
        });
        std::string const having = OneOf({"", " HAVING COUNT(tr.id) = 0", " HAVING SUM(COALESCE(tr.m, 0)) > 0",
                                          " HAVING MAX(tr.id) IS NULL", " HAVING COUNT(*) > 1"});
        std::string text = "SELECT " + g + " AS g, " + aggregates + from + where + " GROUP BY " +
                           (g.find_first_of(" (") == std::string::npos && mPick.Chance(50) ? g : One<std::string>({"g", "1"})) +
                           having;
        if (mPick.Chance(30)) return {text + " ORDER BY 1" + NullsPlace() + ", 2", true};
        return {text};
    }

    // A page of a sort whose keys tie, no key telling the rows apart: over
    // a table, a join, a view, a DISTINCT, a grouping, a derived table and
    // texts with trailing spaces.
    Query TiedPage() {
        std::string const t = Table(mPick.Pick(2));
        std::string const dir = mPick.Chance(40) ? " DESC" : "";
        std::string const page = " LIMIT " + std::to_string(mPick.Pick(6)) +
                                 (mPick.Chance(60) ? " OFFSET " + std::to_string(mPick.Pick(5)) : std::string());
        auto tied = [&](std::string text, std::size_t keys) {
            Query q{std::move(text), true};
            q.page = page;
            q.tiedKeys = keys;
            return q;
        };
        switch (mPick.Pick(8)) {
            case 0:
                return tied("SELECT " + t + "." + One<std::string>({"n", "k", "b", "m"}) + ", " + t + ".id, " + t + ".s FROM " +
                                t + " ORDER BY 1" + dir + NullsPlace(),
                            1);
            case 1: return tied("SELECT " + t + ".b, " + t + ".k, " + t + ".id FROM " + t + " ORDER BY 1" + dir + ", 2", 2);
            case 2:
                return tied("SELECT tl.k, tl.id, tr.id FROM tl " + One<std::string>({"JOIN", "LEFT JOIN"}) +
                                " tr ON tr.k = tl.k ORDER BY 1" + dir,
                            1);
            case 3: return tied("SELECT vg.n, vg.k FROM vg ORDER BY 1" + dir, 1);
            case 4: return tied("SELECT DISTINCT " + t + ".n, " + t + ".k FROM " + t + " ORDER BY 1" + dir, 1);
            case 5: return tied("SELECT COUNT(*) AS c, " + t + ".k FROM " + t + " GROUP BY " + t + ".k ORDER BY c" + dir, 1);
            case 6:
                return tied("SELECT d.c, d.id FROM (SELECT " + t + ".n * 0 + 1 AS c, " + t + ".id FROM " + t +
                                ") d ORDER BY 1" + dir,
                            1);
            default:
                return tied("SELECT tw." + One<std::string>({"v", "c", "w"}) + ", tw.id FROM tw ORDER BY 1" + dir + NullsPlace(), 1);
        }
    }

    // Texts with trailing spaces and the empty text under DISTINCT, GROUP
    // BY, equality, joins, IN and set operations: a trailing space is part
    // of the text here as in SQLite ('a ' is not 'a').
    Query TrailingSpaces() {
        std::string const a = One<std::string>({"c", "v", "w"});
        std::string const b = One<std::string>({"c", "v", "w"});
        switch (mPick.Pick(10)) {
            case 0: return {"SELECT DISTINCT tw." + a + " FROM tw"};
            case 1: return {"SELECT tw." + a + ", COUNT(*) FROM tw GROUP BY tw." + a};
            case 2: return {"SELECT tw.id FROM tw WHERE tw." + a + " = " + One<std::string>({"'a '", "'a'", "''", "' '", "'ab  '"})};
            case 3: return {"SELECT tw.id FROM tw WHERE tw." + a + " = tw." + b};
            case 4: return {"SELECT x.id, y.id FROM tw x " + One<std::string>({"JOIN", "LEFT JOIN"}) + " tw y ON y." + b + " = x." + a};
            case 5: return {"SELECT COUNT(DISTINCT tw." + a + "), COUNT(tw." + a + ") FROM tw"};
            case 6:
                return {"SELECT tw." + a + " FROM tw" + One<std::string>({" UNION ", " EXCEPT ", " INTERSECT "}) + "SELECT tw." +
                        b + " FROM tw"};
            case 7: return {"SELECT tw.id, LENGTH(tw." + a + "), tw." + a + " || '|' FROM tw"};
            case 8: return {"SELECT tw.id FROM tw WHERE tw." + a + (mPick.Chance(40) ? " NOT IN " : " IN ") + "(SELECT tw." + b + " FROM tw)"};
            default: return {"SELECT tw.id FROM tw WHERE tw." + a + One<std::string>({" < ", " > ", " <= "}) + "tw." + b};
        }
    }

    // Set operations over texts of three widths, a fixed one among them,
    // and over integers of two sizes beside reals, with NULLs, ordered
    // pages of them. A BIGINT beside a real is kept to values a real holds
    // whole (the column is a real here, SQLite keeps each value's kind).
    Query WideSetOperation() {
        bool const texts = mPick.Chance(50);
        bool const reals = !texts && mPick.Chance(60);
        auto operand = [&]() -> std::string {
            if (texts)
                return OneOf({"SELECT tw.w FROM tw", "SELECT tw.v FROM tw", "SELECT tw.c FROM tw", "SELECT tl.s FROM tl",
                              "SELECT tr.k FROM tr", "SELECT tw.w FROM tw WHERE tw.i > 0", "SELECT NULL"});
            std::string const g = reals ? "SELECT tw.g FROM tw WHERE tw.g BETWEEN -5000000000 AND 5000000000"
                                        : "SELECT tw.g FROM tw";
            if (reals) return OneOf({g, "SELECT tw.i FROM tw", "SELECT tw.r FROM tw", "SELECT tl.d FROM tl", "SELECT tr.n FROM tr"});
            return OneOf({g, "SELECT tw.i FROM tw", "SELECT tl.n FROM tl", "SELECT tr.m FROM tr", "SELECT tw.g + 0 FROM tw WHERE tw.g = 3"});
        };
        std::string text = operand() + One<std::string>({" UNION ", " UNION ALL ", " EXCEPT ", " INTERSECT "}) + operand();
        if (mPick.Chance(25)) text += One<std::string>({" UNION ", " UNION ALL "}) + operand();
        if (mPick.Chance(45)) return {text + " ORDER BY 1" + (mPick.Chance(40) ? " DESC" : "") + NullsPlace() + Page(), true};
        return {text};
    }

    static std::string ReplaceAll(std::string text, std::string const& from, std::string const& to) {
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    }

    // A row of tc: texts that fit their columns, letters of either case,
    // trailing spaces within the width.
    std::string CaseRow(int id) {
        auto maybeNull = [&](std::string v) { return mPick.Chance(15) ? std::string("NULL") : v; };
        std::string const c =
            maybeNull(One<std::string>({"''", "'a'", "'A'", "'ab'", "'AB'", "'Ab'", "'abc'", "'ABC'", "'a '", "'b'"}));
        std::string const v = maybeNull(
            One<std::string>({"''", "'a'", "'A'", "'abc'", "'ABC'", "'abc '", "'abcdefghij'", "'B'", "'b  '", "'ab'"}));
        return "INSERT INTO tc (id, c, v) VALUES (" + std::to_string(id) + ", " + c + ", " + v + ")";
    }

    // The views of Setup that have a text k and a number n. vd promises
    // no order of its rows, so a text that reads it is sorted by all its
    // columns (the harness holds two runs of ours to one order).
    std::string LayeredView() {
        return OneOf({"vtop", "vtie", "vfj", "vgo", "vvw", "vvs", "vvv", "vgu", "vtc", "vsq", "vg", "vd", "vs", "vlj"});
    }
    static Query Sorted(std::string text, int columns) {
        if (text.find("vd") == std::string::npos) return {std::move(text)};
        text += " ORDER BY 1";
        for (int c = 2; c <= columns; ++c) text += ", " + std::to_string(c);
        return {std::move(text), true};
    }

    // Views joined LEFT, RIGHT and FULL to a table and to each other, in
    // IN, EXISTS and scalar subqueries, nested, with a condition pushed
    // into them; set operations of texts of two widths and cases inside
    // derived tables joined to a table; outer joins with expressions over
    // the missing side in every clause; derived tables of aggregates on the
    // missing side (COUNT(*) of no rows is NULL there, 0 in a scalar
    // subquery); sorts with ties paged inside subqueries, each page one set
    // of rows: the order made total by the id, or only the sort keys shown.
    Query Layered() {
        std::string const V = LayeredView();
        std::string const join = One<std::string>({" LEFT JOIN ", " RIGHT JOIN ", " FULL JOIN ", " JOIN "});
        std::string const c = std::to_string(mPick.Pick(5) - 2);
        switch (mPick.Pick(16)) {
            case 0:
                return Sorted("SELECT tl.id, " + V + ".k, " + V + ".n FROM tl" + join + V + " ON " + V + ".k = tl.k", 3);
            case 1: {
                std::string const W = LayeredView();
                return Sorted("SELECT a.k, a.n, b.n FROM " + V + " a" + join + W + " b ON b.k = a.k" +
                                  (mPick.Chance(40) ? " AND b.n > a.n" : ""),
                              3);
            }
            case 2:
                return {"SELECT tl.id FROM tl WHERE tl." + One<std::string>({"n", "m"}) +
                        (mPick.Chance(40) ? " NOT IN " : " IN ") + "(SELECT " + V + ".n FROM " + V +
                        (mPick.Chance(40) ? " WHERE " + V + ".k <> " + Text(0) : std::string()) + ")"};
            case 3:
                return {"SELECT tl.id FROM tl WHERE " + std::string(mPick.Chance(40) ? "NOT " : "") + "EXISTS (SELECT 1 FROM " +
                        V + " WHERE " + V + ".k = tl.k" + (mPick.Chance(50) ? " AND " + V + ".n >= tl.n" : "") + ")"};
            case 4:
                return {"SELECT tl.id, (SELECT COUNT(*) FROM " + V + " WHERE " + V + ".k = tl.k), (SELECT MAX(" + V +
                        ".n) FROM " + V + " WHERE " + V + ".k = tl.k AND " + V + ".n > " + c + ") FROM tl"};
            case 5:
                // A condition on a view over views, and on a derived table
                // over one, which may be pushed into the view.
                return Sorted(OneOf({"SELECT " + V + ".k, " + V + ".n FROM " + V + " WHERE " + V + ".n > " + c,
                                     "SELECT " + V + ".k, " + V + ".n FROM " + V + " WHERE " + V + ".k = " + Text(0) +
                                         " OR " + V + ".n IS NULL",
                                     "SELECT d.k, d.n FROM (SELECT " + V + ".k, " + V + ".n FROM " + V + ") d WHERE d.n >= " +
                                         c + " AND d.k IS NOT NULL",
                                     "SELECT d.k, COUNT(*) FROM (SELECT " + V + ".k, " + V + ".n FROM " + V + " WHERE " + V +
                                         ".n <> " + c + ") d GROUP BY d.k"}),
                              2);
            case 6: {
                // A set operation of texts of two widths and cases.
                std::string const a = One<std::string>({"tc.c", "tc.v", "UPPER(tc.c)", "LOWER(tc.v)", "tw.c", "tw.v"});
                std::string const b = One<std::string>({"tc.v", "tc.c", "LOWER(tc.c)", "UPPER(tc.v)", "tw.w", "vtc.k"});
                auto from = [](std::string const& e) {
                    return e.find("tw.") != std::string::npos ? " FROM tw" : e.find("vtc.") != std::string::npos ? " FROM vtc" : " FROM tc";
                };
                std::string text = "SELECT " + a + from(a) + One<std::string>({" UNION ", " UNION ALL ", " EXCEPT ", " INTERSECT "}) +
                                   "SELECT " + b + from(b);
                if (mPick.Chance(50)) return {text + " ORDER BY 1" + (mPick.Chance(40) ? " DESC" : "") + NullsPlace() + Page(), true};
                return {text};
            }
            case 7: {
                // A set operation inside a derived table joined to a table.
                std::string const inner = OneOf({"SELECT tc.c AS x FROM tc UNION SELECT tc.v FROM tc",
                                                 "SELECT tc.v AS x FROM tc WHERE tc.id > " + c + " UNION ALL SELECT tl.k FROM tl",
                                                 "SELECT UPPER(tc.c) AS x FROM tc EXCEPT SELECT tr.k FROM tr",
                                                 "SELECT tc.c AS x FROM tc INTERSECT SELECT LOWER(tc.v) FROM tc",
                                                 "SELECT tl.s AS x FROM tl UNION SELECT tc.c FROM tc"});
                std::string const on = One<std::string>({"d.x = tl.k", "d.x = tl.s", "UPPER(d.x) = UPPER(tl.k)"});
                return {"SELECT tl.id, d.x, LENGTH(d.x) FROM tl" + join + "(" + inner + ") d ON " + on};
            }
            case 8: {
                // Expressions over the missing side in the select list, the
                // ON, the WHERE, a group key and a sort key.
                std::string const ojoin = One<std::string>({" LEFT JOIN ", " RIGHT JOIN ", " FULL JOIN "});
                std::string const value =
                    OneOf({"COALESCE(tr.k, 'none') || tl.k", "tl.k || tr.k", "CASE WHEN tr.id IS NULL THEN -1 ELSE tr.n END",
                           "tr.m + tl.n", "COALESCE(tr.m, tl.m, 0) * 2", "CASE WHEN tl.k IS NULL THEN 'nl' ELSE tr.s END",
                           "COALESCE(tr.d, 0.5) + tl.n"});
                std::string const on = "tr.k = tl.k" + OneOf({"", " AND COALESCE(tr.m, 0) > " + c, " AND tr.m IS NULL",
                                                              " AND tl.n + " + c + " < tr.n"});
                std::string const from = " FROM tl" + ojoin + "tr ON " + on;
                switch (mPick.Pick(3)) {
                    case 0:
                        return {"SELECT tl.id, tr.id, " + value + " AS v" + from + " WHERE " +
                                    OneOf({"(" + value + ") IS NULL", "(" + value + ") IS NOT NULL", "tr.id IS NULL OR tl.id IS NULL"}) +
                                    " ORDER BY v" + NullsPlace() + ", 1, 2",
                                true};
                    case 1: return {"SELECT " + value + " AS g, COUNT(*), COUNT(tr.id)" + from + " GROUP BY g"};
                    default: return {"SELECT tl.id, tr.id, " + value + from};
                }
            }
            case 9: {
                // Aggregates of a derived table on a LEFT join's missing
                // side: no rows give NULL there, where a scalar subquery's
                // COUNT(*) gives 0.
                std::string const inner =
                    OneOf({"SELECT tr.k, COUNT(*) AS c, SUM(tr.m) AS sm FROM tr GROUP BY tr.k",
                           "SELECT tr.k, COUNT(*) AS c, MAX(tr.n) AS sm FROM tr WHERE tr.n > " + c + " GROUP BY tr.k",
                           "SELECT vg.k, vg.n AS c, vg.sm FROM vg"});
                std::string const value = OneOf({"d.c", "COALESCE(d.c, 0)", "d.sm", "d.c + 1", "CASE WHEN d.c IS NULL THEN 0 ELSE d.c END"});
                if (mPick.Chance(30))
                    return {"SELECT tl.id, (SELECT COUNT(*) FROM tr WHERE tr.k = tl.k AND tr.n > " + c +
                            "), (SELECT SUM(tr.m) FROM tr WHERE tr.k = tl.k AND tr.n > " + c + ") FROM tl"};
                if (mPick.Chance(30))
                    return {"SELECT tl.k, SUM(" + value + "), COUNT(d.c) FROM tl LEFT JOIN (" + inner +
                            ") d ON d.k = tl.k GROUP BY tl.k"};
                return {"SELECT tl.id, " + value + " FROM tl LEFT JOIN (" + inner + ") d ON d.k = tl.k"};
            }
            case 10: {
                // A one-row aggregate of no rows joined to each row.
                std::string const kind =
                    One<std::string>({"CROSS JOIN (", "LEFT JOIN (", "JOIN (", "RIGHT JOIN (", "FULL JOIN ("});
                return {"SELECT tl.id, d.c, d.mx FROM tl " + kind + "SELECT COUNT(*) AS c, MAX(tr.n) AS mx FROM tr WHERE tr.n > " +
                        std::to_string(1 + mPick.Pick(4)) + ") d" +
                        (kind == "CROSS JOIN (" ? "" : " ON d.c " + One<std::string>({">= 0", "= 0", "> 0"}))};
            }
            case 11: {
                // A page of a sort made total by the id, inside a derived
                // table, IN and a correlated scalar subquery.
                std::string const page = " LIMIT " + std::to_string(1 + mPick.Pick(4)) +
                                         (mPick.Chance(50) ? " OFFSET " + std::to_string(mPick.Pick(3)) : std::string());
                std::string const dir = mPick.Chance(40) ? " DESC" : "";
                switch (mPick.Pick(4)) {
                    case 0:
                        return {"SELECT d.id, d.n, tr.id FROM (SELECT tl.id, tl.n FROM tl ORDER BY tl.n" + dir + ", tl.id" + page +
                                ") d" + One<std::string>({" LEFT JOIN ", " JOIN "}) + "tr ON tr.n = d.n"};
                    case 1:
                        return {"SELECT tl.id FROM tl WHERE tl.id " + std::string(mPick.Chance(40) ? "NOT IN" : "IN") +
                                " (SELECT tr.id FROM tr ORDER BY tr.k" + dir + ", tr.id" + page + ")"};
                    case 2:
                        return {"SELECT tl.id, (SELECT tr.id FROM tr WHERE tr.k = tl.k ORDER BY tr.n" + dir +
                                ", tr.id LIMIT 1" + (mPick.Chance(50) ? " OFFSET 1" : "") + ") FROM tl"};
                    default:
                        return {"SELECT tl.id FROM tl WHERE EXISTS (SELECT 1 FROM tr WHERE tr.k = tl.k ORDER BY tr.id LIMIT 1 OFFSET " +
                                std::to_string(mPick.Pick(3)) + ")"};
                }
            }
            case 12: {
                // A page of a sort whose keys tie, the keys alone shown: the
                // rows it takes are one multiset whichever tie it breaks.
                std::string const dir = mPick.Chance(40) ? " DESC" : "";
                std::string const page = " LIMIT " + std::to_string(1 + mPick.Pick(4)) +
                                         (mPick.Chance(50) ? " OFFSET " + std::to_string(mPick.Pick(3)) : std::string());
                std::string const inner = OneOf({"SELECT tl.n AS x FROM tl ORDER BY tl.n" + dir + page,
                                                 "SELECT tr.k AS x FROM tr ORDER BY tr.k" + dir + NullsPlace() + page,
                                                 "SELECT tc.c AS x FROM tc ORDER BY tc.c" + dir + page,
                                                 "SELECT vtie.n AS x FROM vtie ORDER BY vtie.n" + dir + page});
                switch (mPick.Pick(3)) {
                    case 0: return {"SELECT d.x FROM (" + inner + ") d"};
                    case 1: return {"SELECT COUNT(*), COUNT(d.x), MIN(d.x), MAX(d.x) FROM (" + inner + ") d"};
                    default: return {"SELECT tl.id FROM tl WHERE tl." + std::string(inner.find("tl.n") != std::string::npos ||
                                                                                    inner.find("vtie") != std::string::npos
                                                                                ? "n"
                                                                                : "k") +
                                     " IN (" + inner + ")"};
                }
            }
            case 13: {
                // A view whose rows a page chooses, joined and filtered.
                std::string const P = One<std::string>({"vtop", "vtie"});
                return {"SELECT " + P + ".n, " + P + ".k, tr.id FROM " + P + join + "tr ON tr.k = " + P + ".k" +
                        (mPick.Chance(50) ? " WHERE tr.id IS NULL OR " + P + ".n > " + c : "")};
            }
            case 14:
                return Sorted("SELECT tl.id, " + V + ".n FROM tl" + join + V + " ON " + V + ".n = tl.n AND " + V +
                                  ".k IS NOT NULL WHERE " +
                                  OneOf({V + ".n IS NULL", "tl.id IS NULL", "COALESCE(" + V + ".k, 'z') <> 'a'", "tl.n > " + c}),
                              2);
            default:
                return {"SELECT tc.id, d.x FROM tc" + join + "(SELECT vs.k AS x FROM vs UNION SELECT vtc.k FROM vtc) d ON d.x = tc." +
                        One<std::string>({"c", "v"})};
        }
    }

    // A text of the families above with placeholders, for a statement kept
    // prepared and run again with other values: 'i' an integer, 't' a text.
    struct BoundQuery {
        std::string text;
        std::string kinds;
    };
    BoundQuery BoundLayered() {
        std::string const V = LayeredView();
        switch (mPick.Pick(8)) {
            case 0: return {"SELECT tl.id, " + V + ".n FROM tl LEFT JOIN " + V + " ON " + V + ".k = tl.k AND " + V + ".n > ?", "i"};
            case 1:
                return {"SELECT tl.id FROM tl WHERE EXISTS (SELECT 1 FROM " + V + " WHERE " + V + ".k = ? AND " + V +
                            ".n >= tl.n)",
                        "t"};
            case 2:
                return {"SELECT d.k, COUNT(*) FROM (SELECT " + V + ".k, " + V + ".n FROM " + V + ") d WHERE d.n > ? GROUP BY d.k",
                        "i"};
            case 3:
                return {"SELECT tl.id, (SELECT COUNT(*) FROM " + V + " WHERE " + V + ".k = tl.k AND " + V + ".n <> ?) FROM tl",
                        "i"};
            case 4: return {"SELECT tl.id, tr.id, COALESCE(tr.m, ?) FROM tl LEFT JOIN tr ON tr.k = tl.k WHERE tl.n > ?", "ii"};
            case 5: return {"SELECT tc.c FROM tc WHERE tc.id > ? UNION SELECT tc.v FROM tc WHERE tc.v <> ?", "it"};
            case 6:
                return {OneOf({"SELECT tl.id, COALESCE(tl.k, ?) FROM tl",
                               "SELECT tl.id, tr.id, CASE WHEN tr.id IS NULL THEN ? ELSE tr.s END FROM tl LEFT JOIN tr ON tr.k = tl.k",
                               "SELECT tl.id, tl.k || ? FROM tl WHERE tl.k IS NOT NULL",
                               "SELECT " + V + ".n, COALESCE(" + V + ".k, ?) FROM " + V}),
                        "t"};
            default: return {"SELECT d.x FROM (SELECT tl.n AS x FROM tl ORDER BY tl.n LIMIT 3) d WHERE d.x > ?", "i"};
        }
    }
    // The same, sorted where it reads the view that promises no order:
    // each run is held to the order of a statement made for it alone.
    BoundQuery BoundLayeredSorted() {
        BoundQuery q = BoundLayered();
        if (q.text.find("vd") != std::string::npos)
            q.text += q.text.rfind("SELECT tl.id FROM", 0) == 0 ? " ORDER BY 1" : " ORDER BY 1, 2";
        return q;
    }
    // A NULL is bound as an integer's (OurBinding), which beside a text is
    // refused here as a choice between a text and a number: texts bind none.
    Binding BoundValue(char kind) {
        if (kind == 'i' && mPick.Chance(10)) return Binding::Null();
        if (kind == 'i') return mPick.Chance(20) ? Binding::Real(mPick.Pick(7) - 3.5) : Binding::Int(mPick.Pick(7) - 3);
        // Texts of every length, past the widths of the columns beside them.
        return Binding::Text(One<std::string>({"", "a", "b", "ab", "A", "abc", "a text longer than any column here"}));
    }

    // Only the families of views of every shape, quantified comparisons,
    // outer joins grouped over the missing side, tied pages, trailing
    // spaces and set operations over mixed widths and kinds.
    Query ShapedQuery() {
        switch (mPick.Pick(6)) {
            case 0: return ShapedViews();
            case 1: return Quantified();
            case 2: return OuterNullGroups();
            case 3: return TiedPage();
            case 4: return TrailingSpaces();
            default: return WideSetOperation();
        }
    }

    Query AnyQuery() {
        switch (mPick.Pick(23)) {
            case 22: return ShapedViews();
            case 21: return Quantified();
            case 20: return OuterNullGroups();
            case 19: return TiedPage();
            case 18: return TrailingSpaces();
            case 17: return WideSetOperation();
            case 16: return ValuesInSubquery();
            case 15: return NullColumnChoices();
            case 0: return TiedOrder();
            case 1: return OuterJoin();
            case 2: return TextKeyJoin();
            case 3: return SetOperation();
            case 4: return ViewQuery();
            case 5: return CorrelatedUnderAggregate();
            case 6: return UsingColumns();
            case 7: return AggregateForms();
            case 8: return SetOperationWithNulls();
            case 9: return OrderedPage();
            case 10: return OuterAggregates();
            case 11: return MixedChoices();
            case 12: return EmptyTexts();
            case 13: return ViewsEverywhere();
            default: return CaseOverTexts();
        }
    }

    static std::string Table(int t) { return t == 0 ? "tl" : "tr"; }

private:
    SeededPicks mPick;
    Schema mSchema{};
};

class QueryScriptRandomDifferential : public SqlDifferential {
protected:
    std::vector<std::string> mScript;

    // Runs the statement on both sides, which must agree on taking it.
    std::string Both(std::string const& statement) {
        mScript.push_back(statement);
        return DiffersAsChange(statement);
    }
    // A statement that ends or begins a transaction, which counts no rows:
    // both sides must take it.
    std::string Control(std::string const& statement) {
        mScript.push_back(statement);
        std::uint32_t const ours = ExecOurs(statement);
        int const theirs = ExecSqlite(statement);
        if (ours == 0 && theirs == SQLITE_OK) return {};
        return statement + ": ours " + std::to_string(ours) + ", SQLite " + std::to_string(theirs);
    }
    // The seed's script so far, to replay a difference by hand.
    std::string Script() const {
        std::string out;
        for (std::string const& line : mScript) out += "\n    " + line;
        return out;
    }

    // One seed: its tables and views, then rounds of sorts, changes, a
    // reopen and queries. The first difference, or empty.
    // Which queries a seed's rounds run: any family, only the shapes over
    // views, subqueries and outer joins, or only the layered ones (with a
    // statement kept prepared each round).
    enum class Family { kAny, kShaped, kLayered };

    std::string RunSeed(unsigned seed, Family family = Family::kAny) {
        ScriptGenerator g(seed);
        mScript.clear();
        for (std::string const& statement : g.Setup()) {
            mScript.push_back(statement);
            std::uint32_t const ours = ExecOurs(statement);
            int const theirs = ExecSqlite(statement);
            if (ours != 0 || theirs != SQLITE_OK)
                return "setup: " + statement + ": ours " + std::to_string(ours) + ", SQLite " + std::to_string(theirs);
        }
        int nextId = 1;
        int const rows = 4 + g.Picks().Pick(10);
        for (int r = 0; r < rows; ++r)
            if (std::string diff = Both(g.Row(r % 2, nextId++)); !diff.empty()) return "fill: " + diff;
        int const wide = 3 + g.Picks().Pick(8);
        for (int r = 1; r <= wide; ++r)
            if (std::string diff = Both(g.WideRow(r)); !diff.empty()) return "fill: " + diff;
        if (family == Family::kLayered) {
            int const cased = 3 + g.Picks().Pick(8);
            for (int r = 1; r <= cased; ++r)
                if (std::string diff = Both(g.CaseRow(r)); !diff.empty()) return "fill: " + diff;
        }
        for (int round = 0; round < 3; ++round) {
            // A sort with ties, then data changes straight after it.
            ScriptGenerator::Query sort = g.TiedOrder();
            if (std::string diff = Check(sort); !diff.empty()) return diff;
            int const changes = 1 + g.Picks().Pick(3);
            for (int c = 0; c < changes; ++c)
                if (std::string diff = Both(g.Change(nextId)); !diff.empty()) return diff;
            if (std::string diff = Refusal(g, nextId); !diff.empty()) return diff;
            if (g.Picks().Chance(60)) {
                mScript.push_back("-- the databases closed and opened again");
                Reopen();
            }
            int const queries = 4 + g.Picks().Pick(4);
            for (int q = 0; q < queries; ++q)
                if (std::string diff = Check(family == Family::kShaped    ? g.ShapedQuery()
                                             : family == Family::kLayered ? g.Layered()
                                                                          : g.AnyQuery());
                    !diff.empty())
                    return diff;
            if (family == Family::kLayered)
                if (std::string diff = KeptStatement(g, nextId); !diff.empty()) return diff;
        }
        return {};
    }

    // One statement kept prepared over runs with other values bound, a
    // data change between some of them, each run against SQLite's.
    std::string KeptStatement(ScriptGenerator& g, int& nextId) {
        ScriptGenerator::BoundQuery const q = g.BoundLayeredSorted();
        // The changes between the runs must be taken: an UPDATE of a key
        // refused on one side may have given a row the next id, so the
        // rows added here take ids past every one given so far.
        nextId += 100;
        std::vector<PreparedStep> steps;
        int const runs = 2 + g.Picks().Pick(3);
        for (int r = 0; r < runs; ++r) {
            PreparedStep step;
            if (r > 0 && g.Picks().Chance(50)) step.changes.push_back({g.Change(nextId), ""});
            for (char kind : q.kinds) step.bindings.push_back(g.BoundValue(kind));
            steps.push_back(std::move(step));
        }
        std::string shown = q.text + "  -- kept prepared, run with";
        for (PreparedStep const& step : steps) {
            for (auto const& change : step.changes) shown += " (after " + change.first + ")";
            shown += " " + Show(step.bindings) + ";";
        }
        mScript.push_back(shown);
        std::string const diff = DiffersAsPreparedRuns(q.text, steps, Compare::kMultiset);
        return diff.empty() ? diff : shown + "\n  " + diff;
    }

    std::string Check(ScriptGenerator::Query const& q) {
        mScript.push_back(q.text + q.page);
        std::string const diff =
            q.tiedKeys ? DiffersAsTiedPage(q.text, q.page, q.tiedKeys)
                       : DiffersAsText(q.text, q.sqlite.empty() ? nullptr : q.sqlite.c_str(),
                                       q.ordered ? Compare::kOrdered : Compare::kMultiset);
        if (diff.empty()) return diff;
        return q.text + q.page + (q.sqlite.empty() ? "" : "\n  SQLite: " + q.sqlite) + "\n  " + diff;
    }

    // A change refused on one side or both, sometimes inside a transaction
    // that a later change and COMMIT or ROLLBACK end; then every table
    // must hold what SQLite's holds.
    std::string Refusal(ScriptGenerator& g, int& nextId) {
        bool const inTransaction = g.Picks().Chance(30);
        if (inTransaction)
            if (std::string diff = Control("BEGIN TRANSACTION"); !diff.empty()) return diff;
        ScriptGenerator::Refusal const r = g.Refused(nextId);
        bool oursOnly = false;
        if (!r.expectRefusal.empty()) {
            Rows const counted = RunSqlite(r.expectRefusal);
            oursOnly = !counted.empty() && counted[0][0].kind == Cell::kInt && counted[0][0].i > 0;
        }
        if (oursOnly) {
            mScript.push_back(r.text + "  -- ours only: a text past its column's width");
            if (ExecOurs(r.text) == 0) return r.text + ": ours took a text past its column's width";
        } else if (std::string diff = Both(r.text); !diff.empty()) {
            return diff;
        }
        if (inTransaction) {
            if (std::string diff = Both(g.Change(nextId)); !diff.empty()) return diff;
            if (std::string diff = Control(g.Picks().Chance(50) ? "COMMIT" : "ROLLBACK"); !diff.empty()) return diff;
        }
        std::string const diff = DiffEveryTable();
        return diff.empty() ? diff : "after " + r.text + ": " + diff;
    }

    void DropSeedObjects() {
        for (char const* statement : {"DROP VIEW vsq", "DROP VIEW vtc", "DROP VIEW vgu", "DROP VIEW vvv", "DROP VIEW vvs", "DROP VIEW vvw",
                                      "DROP VIEW vgo", "DROP VIEW vfj", "DROP VIEW vtie", "DROP VIEW vtop", "DROP TABLE tc",
                                      "DROP VIEW vs", "DROP VIEW vd", "DROP VIEW vg", "DROP VIEW vlj", "DROP VIEW vj",
                                      "DROP VIEW vn", "DROP VIEW vr", "DROP VIEW vu", "DROP TABLE tl", "DROP TABLE tr",
                                      "DROP TABLE tw"}) {
            ExecOurs(statement);
            ExecSqlite(statement);
        }
    }
};

TEST_F(QueryScriptRandomDifferential, RandomScriptsAnswerAsSqlite) {
    RunSeededScripts(
        40, [this](unsigned seed) { return RunSeed(seed); }, [this] { return Script(); },
        [this] { DropSeedObjects(); });
}

// The same scripts whose queries are all of the shapes users write over
// views, subqueries and outer joins (ShapedQuery), run apart so that each
// seed reaches them many times.
TEST_F(QueryScriptRandomDifferential, ShapedQueriesAnswerAsSqlite) {
    RunSeededScripts(
        30, [this](unsigned seed) { return RunSeed(seed, Family::kShaped); }, [this] { return Script(); },
        [this] { DropSeedObjects(); });
}

// The same scripts whose queries are all layered: views of pages, FULL
// joins, groupings over a missing side and over UNIONs, nested views,
// inside joins of every kind and subqueries; set operations of texts of
// two widths and cases; paged subqueries; with a kept statement run again
// with other values each round.
TEST_F(QueryScriptRandomDifferential, LayeredQueriesAnswerAsSqlite) {
    RunSeededScripts(
        30, [this](unsigned seed) { return RunSeed(seed, Family::kLayered); }, [this] { return Script(); },
        [this] { DropSeedObjects(); });
}

}  // namespace
}  // namespace orx::zsql::test
