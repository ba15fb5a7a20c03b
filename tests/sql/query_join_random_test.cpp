// Seeded random joins against SQLite: 2 to 4 tables (a table may come
// twice under two aliases) with NULL keys, duplicate keys, rows unmatched
// on both sides and empty tables, joined INNER, LEFT, RIGHT, FULL and
// CROSS with ON (one or two equalities, conditions on either side), USING
// and FROM lists with WHERE equalities (an item at times a join of two
// written after the comma without parentheses, met at times by a value
// over both of its tables, a COALESCE or a CASE over the side an outer
// step leaves missing, or by a disjunction of equalities; the items at times in an order in which some meet
// the others only through a later one; an item at times a derived table,
// filtered, grouped or over a LEFT JOIN; an item at times met only by a
// condition that reads it or an earlier one through a correlated
// subquery), then
// filtered by WHERE conditions that reach the NULLs an outer join adds;
// some ordered and limited; some grouped by keys of the joined tables
// (NULLs an outer join adds among them) with aggregates over either side
// and HAVING by qualified names. Each
// round makes fresh tables, closes and opens both databases, then runs its
// queries, each prepared once and run twice. In some queries a named
// query (WITH) over one of the tables, filtered or not, stands in for
// every FROM item of that table; in some the join so far stands in
// parentheses before a later JOIN, in others a join of two stands in
// parentheses after the first table. An ON may hold more than its
// equalities: terms on either side (the preserved side of an outer step
// among them), terms over both sides that are no equality, terms over the
// NULLs an earlier outer step added; or no equality at all, or a
// constant. Chains of three or four steps, outer ones among them, are
// filtered by WHERE conditions over one table (over one every row holds,
// or over a side a row may miss: IS NULL, COALESCE, expressions over its
// NULLs) or two. Then subqueries of every kind over the same tables (IN and NOT
// IN, EXISTS, quantified and scalar ones,
// correlated or not, over one table or a join, in WHERE under NOT and OR
// and in the select list), and set operations of two or three queries,
// ordered and limited or not; and joins over the links of each kind (a
// link on values, an ObjectPtr field, a binary link) beside SQLite's joins
// over the key columns, the pointer's rowids and a junction table. A join
// keyed by a value over a bound parameter, prepared once, runs with an
// integer, a real, a text and NULL bound in turn: each run answers as
// SQLite and stays keyed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <regex>

#include "database/i_database.h"
#include "fields/i_field_ex.h"
#include "kernel/logs/field_statistics.h"
#include "sql/i_sql_statement.h"
#include "sql/sql_differential.h"
#include "tables/i_table_ex.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

struct JoinGenerator : SeededPicks {
    using SeededPicks::SeededPicks;

    // A table of the round: id unique 1..n, k and v small integers with
    // NULLs and repeats, s a short text or NULL; k indexed in some tables.
    TableSpec Table(std::string const& name) {
        TableSpec t;
        t.name = name;
        t.columns = {{"id", kTypeLong, 0, true, "INTEGER"},
                     {"k", kTypeLong, 0, Chance(50), "INTEGER"},
                     {"v", kTypeLong, 0, false, "INTEGER"},
                     {"s", kTypeVarChar, 4, false, "TEXT"}};
        t.columns[0].unique = true;
        int const rows = Chance(12) ? 0 : 1 + Pick(9);
        static char const* const texts[] = {"a", "b", "ab", ""};
        for (int i = 1; i <= rows; ++i) {
            auto small = [&](int span) { return Chance(20) ? Cell::Null() : Cell::Int(Pick(span)); };
            t.rows.push_back({Cell::Int(i), small(5), small(7) , Chance(25) ? Cell::Null() : Cell::Text(texts[Pick(4)])});
        }
        return t;
    }

    std::string Column(std::string const& alias) {
        static char const* const keys[] = {"k", "v", "id"};
        return alias + "." + keys[Pick(3)];
    }
    // A condition on one alias.
    std::string OnOne(std::string const& x) {
        switch (Pick(6)) {
            case 0: return x + ".v > " + std::to_string(Pick(7) - 1);
            case 1: return x + ".s IS NULL";
            case 2: return x + ".s = 'a'";
            case 3: return x + ".k IN (1, 3)";
            case 4: return x + ".v IS NOT NULL";
            default: return x + ".k <> " + std::to_string(Pick(5));
        }
    }
    // A condition of the WHERE: on one alias, NULL-accepting, or over two.
    std::string Where(std::vector<std::string> const& aliases) {
        std::string const& x = aliases[static_cast<std::size_t>(Pick(static_cast<int>(aliases.size())))];
        std::string const& y = aliases[static_cast<std::size_t>(Pick(static_cast<int>(aliases.size())))];
        switch (Pick(7)) {
            case 0: return x + ".id IS NULL";
            case 1: return "COALESCE(" + x + ".v, 0) = 0";
            case 2: return x + ".k < " + y + ".v";
            case 3: return "(" + OnOne(x) + " OR " + OnOne(y) + ")";
            case 4: return "NOT (" + OnOne(x) + ")";
            default: return OnOne(x);
        }
    }
};

class JoinRandomDifferential : public SqlDifferential {
protected:
    // The first round of a run: ZK_DIFFERENTIAL_FIRST_SEED's, so that a run
    // of further seeds reads tables and queries no earlier run read.
    static int FirstRound() { return static_cast<int>(DifferentialFirstSeed()) - 1; }
    // The round's tables (prefix, round, "t", 1 to count) made fresh from
    // the seed, then read back after a close and open of both databases;
    // with a view's name, that view too, over a LEFT JOIN of the first two
    // (its missing side's columns NULL).
    std::vector<std::string> LoadRound(char const* prefix, unsigned seedBase, int round, int count = 4,
                                       std::string const& view = "") {
        JoinGenerator tables(seedBase + static_cast<unsigned>(round));
        std::vector<std::string> names;
        for (int i = 1; i <= count; ++i) {
            names.push_back(prefix + std::to_string(round) + "t" + std::to_string(i));
            Load(tables.Table(names.back()));
        }
        if (!view.empty()) {
            std::string const text = "CREATE VIEW " + view + " AS SELECT p.id, p.k, q.v, q.s FROM " + names[0] +
                                     " AS p LEFT JOIN " + names[1] + " AS q ON p.k = q.k";
            EXPECT_EQ(ExecOurs(text), 0u) << text;
            EXPECT_EQ(ExecSqlite(text), SQLITE_OK) << text;
        }
        Reopen();
        return names;
    }
    // The text against SQLite; a difference is counted.
    // peer: SQLite's text where it reads ours apart (the same when empty).
    void ExpectAsSqlite(std::string const& text, unsigned seed, Compare mode, int& failures,
                        std::string const& peer = "") {
        SCOPED_TRACE(text);
        std::string const diff = DiffersAsText(text, peer.empty() || peer == text ? nullptr : peer.c_str(), mode);
        EXPECT_EQ(diff, "") << "seed " << seed;
        if (!diff.empty()) ++failures;
    }
};

// The FROM of a random join over the round's tables, its WHERE conditions
// and its aliases, drawn from the seed's generator.
struct RandomJoin {
    std::string with, from;
    std::vector<std::string> where, aliases;
    // The FROM as SQLite is given it, where it reads ours apart.
    std::string peerFrom;
    // The text for SQLite of a query written over from.
    std::string PeerText(std::string text) const {
        std::size_t const at = text.find(" FROM " + from);
        if (peerFrom.empty() || at == std::string::npos) return text;
        return text.replace(at + 6, from.size(), peerFrom);
    }
};

// A condition whose columns (x1.k, y2.s) SQLite reads through no index
// (+x1.k): the same values, compared alike.
std::string KeptFromIndexes(std::string const& condition) {
    static std::regex const column(R"(\b([xy][0-9]+\.[a-z]+))");
    return std::regex_replace(condition, column, "+$1");
}

// view: a view of the round's with a table's columns, which a derived
// item may be (none when empty).
RandomJoin MakeRandomJoin(JoinGenerator& g, unsigned seed, std::vector<std::string> const& names,
                          std::string const& view = "") {
    RandomJoin made;
    std::vector<std::string>& aliases = made.aliases;
    std::vector<std::string>& where = made.where;
    std::string& from = made.from;
    std::string& with = made.with;
    int const n = 2 + g.Pick(3);
    bool const list = g.Chance(20);
    std::vector<std::string> types;
    for (int i = 0; i < n; ++i) {
        static char const* const kinds[] = {"JOIN", "INNER JOIN", "LEFT JOIN", "RIGHT JOIN",
                                            "FULL JOIN", "LEFT OUTER JOIN", "CROSS JOIN"};
        types.push_back(i == 0 ? "" : kinds[g.Pick(g.Chance(10) ? 7 : 6)]);
    }
    // Its own generator, so that the joins of a seed stay those of the plain runs.
    JoinGenerator named(seed + 7777u);
    JoinGenerator nested(seed + 9191u);
    // The rest of an ON beyond its equality: a term on either side (the
    // preserved one of an outer step too), one over both that is no
    // equality, one over the NULLs an earlier outer step added; or an ON
    // with no equality at all, or a constant one.
    JoinGenerator wholeOn(seed + 4242u);
    // A FROM list's items: at times a join of two tables written after the
    // comma without parentheses (a JOIN binds tighter than the comma;
    // SQLite, which joins the items before it to its first table, is given
    // the parentheses), met at times by the equality through its second
    // table; at times the items written in another order, so that some
    // meet the others only through a later one.
    JoinGenerator comma(seed + 5353u);
    std::vector<std::pair<std::string, std::string>> items;
    // At times the equality one of values: an expression on either side or
    // on both (arithmetic over NULL columns, COALESCE, CAST, texts joined,
    // cased or cut).
    JoinGenerator valued(seed + 6161u);
    // Its texts computed on either side (their case, a trailing space, the
    // empty text, NULL): its own generator, so that the joins of a seed
    // stay those of the runs before it.
    JoinGenerator texted(seed + 6262u);
    // A FROM list's join item met by a value over both of its tables: its
    // own generator, so that the joins of a seed stay those of the runs
    // before it.
    JoinGenerator twoSided(seed + 7373u);
    // An ON's key a value over two tables before it (the side an earlier
    // outer step left missing replaced): its own generator, so that the
    // joins of a seed stay those of the runs before it.
    JoinGenerator spread(seed + 8484u);
    // Once a join item is among a FROM list's items, at times an item met
    // by a condition over it and two earlier aliases alone (arithmetic, an
    // equality of one to a sum of two, COALESCE over NULL columns, a
    // disjunction), at times the item before it met by that condition
    // alone too, so that no condition over two items joins them.
    JoinGenerator threeWay(seed + 8686u);
    // The aliases before the list's last item, and whether that item's
    // condition is such a one (it then stays: the item before it would
    // be met by none).
    std::size_t previous = 0;
    bool previousThreeWay = false;
    // At times a list's item a derived table over one table of the round
    // (filtered, grouped, or over a LEFT JOIN whose missing side's columns
    // are NULL) or the view, with the columns of a table; once a join item or such a
    // table is among the items, at times an item met by a condition that
    // reads it or an earlier alias only through a correlated subquery.
    // Their own generators, so that the joins of a seed stay those of the
    // runs before them.
    JoinGenerator derived(seed + 9898u);
    JoinGenerator through(seed + 9999u);
    // At times a disjunction's term sets one side's column against a
    // constant (x.k = 2): the term pairs the rows it holds for with every
    // record. Its own generator, so that the joins of a seed stay those of
    // the runs before it.
    JoinGenerator oneSided(seed + 6871u);
    auto constantTerm = [&oneSided](std::string const& alias) {
        return alias + (oneSided.Chance(50) ? ".k = " : ".v = ") + std::to_string(oneSided.Pick(4));
    };
    bool derivedItem = false, throughDrawn = false;
    // The ONs SQLite is given apart: ours, its.
    std::vector<std::pair<std::string, std::string>> peerOns;
    bool joinItem = false;
    std::string withTable;
    if (named.Chance(30)) {
        withTable = names[static_cast<std::size_t>(named.Pick(4))];
        static char const* const filters[] = {"", " WHERE {}.v IS NOT NULL", " WHERE {}.k > 1",
                                              " WHERE {}.s IS NULL OR {}.id > 3"};
        std::string filter = filters[named.Pick(4)];
        for (std::size_t at; (at = filter.find("{}")) != std::string::npos;) filter.replace(at, 2, withTable);
        with = "WITH w AS (SELECT " + withTable + ".id, " + withTable + ".k, " + withTable + ".v, " +
               withTable + ".s FROM " + withTable + filter + ") ";
    }
    for (int i = 0; i < n; ++i) {
        std::string const alias = "x" + std::to_string(i + 1);
        std::string table = names[static_cast<std::size_t>(g.Pick(4))];
        if (table == withTable) table = "w";
        if (i == 0 && !list) {
            from = table + " AS " + alias;
            aliases.push_back(alias);
            continue;
        }
        std::string const earlier = i == 0 ? "" : aliases[static_cast<std::size_t>(g.Pick(i))];
        std::string equality = i == 0 ? "" : g.Column(earlier) + " = " + g.Column(alias);
        if (list) {
            std::string item = table + " AS " + alias;
            std::string peerItem = item;
            std::size_t const before = aliases.size();
            aliases.push_back(alias);
            bool const derivedHere = derived.Chance(25);
            bool const joinHere = comma.Chance(30);
            if (derivedHere && !joinHere) {
                std::string other = names[static_cast<std::size_t>(derived.Pick(4))];
                if (other == withTable) other = "w";
                switch (derived.Pick(view.empty() ? 4 : 5)) {
                    case 0: item = "(SELECT id, k, v, s FROM " + table + ")"; break;
                    case 4: item = view; break;
                    case 1:
                        item = "(SELECT p.id, p.k, q.v, q.s FROM " + table + " AS p LEFT JOIN " + other +
                               " AS q ON p.k = q.k)";
                        break;
                    case 2: item = "(SELECT MIN(id) AS id, k, MAX(v) AS v, MIN(s) AS s FROM " + table + " GROUP BY k)"; break;
                    default: item = "(SELECT id, k, v, s FROM " + table + " WHERE v IS NOT NULL OR k > 1)"; break;
                }
                item += " AS " + alias;
                peerItem = item;
                derivedItem = true;
            } else if (joinHere) {
                joinItem = true;
                static char const* const kinds[] = {"JOIN",       "LEFT JOIN",    "RIGHT JOIN",       "FULL JOIN",
                                                    "CROSS JOIN", "NATURAL JOIN", "NATURAL LEFT JOIN"};
                std::string const kind = kinds[comma.Pick(7)];
                std::string const partner = "y" + std::to_string(i + 1);
                std::string other = names[static_cast<std::size_t>(comma.Pick(4))];
                if (other == withTable) other = "w";
                item += " " + kind + " " + other + " AS " + partner;
                if (kind.find("CROSS") == std::string::npos && kind.find("NATURAL") == std::string::npos)
                    item += comma.Chance(20) ? " USING (k)" : " ON " + comma.Column(alias) + " = " + comma.Column(partner);
                peerItem = "(" + item + ")";
                if (i > 0 && comma.Chance(30)) equality = comma.Column(earlier) + " = " + comma.Column(partner);
                // At times a key over both tables of the join (the missing
                // side's NULLs replaced), or a CASE over either.
                if (i > 0 && twoSided.Chance(30)) {
                    std::string const at = twoSided.Column(earlier);
                    switch (twoSided.Pick(4)) {
                        case 0: equality = "COALESCE(" + partner + ".k, " + alias + ".v, 2) = " + at; break;
                        case 1: equality = at + " = COALESCE(" + alias + ".k, " + partner + ".v)"; break;
                        case 2:
                            equality = "CASE WHEN " + partner + ".k IS NULL THEN " + alias + ".v ELSE " + partner +
                                       ".k END = " + at;
                            break;
                        default: equality = "CASE WHEN " + partner + ".v > 2 THEN " + partner + ".k END = " + at; break;
                    }
                    // Or a disjunction of two equalities with the join's tables.
                    if (twoSided.Chance(25))
                        equality = "(" + at + " = " + partner + ".k OR " + twoSided.Column(earlier) + " = " + alias +
                                   ".v)";
                    if (oneSided.Chance(20))
                        equality = "(" + at + " = " + partner + ".k OR " +
                                   constantTerm(oneSided.Chance(50) ? earlier : partner) + ")";
                }
                // At times a term no key serves beside it: every pair of
                // the join with the items before it is judged.
                if (i > 0 && spread.Chance(15))
                    equality = "(" + equality + " OR " + spread.OnOne(spread.Chance(50) ? partner : earlier) + ")";
                aliases.push_back(partner);
            }
            bool const threeWayHere = i >= 2 && (joinItem || derivedItem) && threeWay.Chance(25);
            if (threeWayHere) {
                auto pick = [&](std::size_t from, std::size_t count) {
                    return aliases[from + static_cast<std::size_t>(threeWay.Pick(static_cast<int>(count)))];
                };
                std::string const own = pick(before, aliases.size() - before);
                bool const alone = threeWay.Chance(50) && !previousThreeWay;
                std::string const y = alone ? pick(previous, before - previous) : pick(0, before);
                std::string const z = pick(0, alone ? previous : before);
                if (alone) where.pop_back();
                switch (threeWay.Pick(4)) {
                    case 0: equality = own + ".v + " + y + ".k > " + z + ".k"; break;
                    case 1: equality = "(" + own + ".k = " + y + ".v OR " + z + ".v IS NULL)"; break;
                    case 2: equality = "COALESCE(" + own + ".v, " + y + ".k, 0) < " + z + ".k + 1"; break;
                    default: equality = own + ".k = " + y + ".k + " + z + ".v"; break;
                }
            }
            if (i > 0 && !threeWayHere && !throughDrawn && (joinItem || derivedItem) && through.Chance(20)) {
                throughDrawn = true;
                std::string const own = aliases[before + static_cast<std::size_t>(
                                                             through.Pick(static_cast<int>(aliases.size() - before)))];
                std::string const y = aliases[static_cast<std::size_t>(through.Pick(static_cast<int>(before)))];
                std::string inside = names[static_cast<std::size_t>(through.Pick(4))];
                if (inside == withTable) inside = "w";
                inside += " AS q";
                switch (through.Pick(5)) {
                    case 0: equality = "EXISTS (SELECT 1 FROM " + inside + " WHERE q.k = " + own + ".k AND q.v = " + y + ".v)"; break;
                    case 1: equality = own + ".v > (SELECT MIN(q.v) FROM " + inside + " WHERE q.k >= " + y + ".k)"; break;
                    case 2:
                        equality = "NOT EXISTS (SELECT 1 FROM " + inside + " WHERE q.id = " + own + ".k OR q.k = " + y + ".v)";
                        break;
                    case 3: equality = own + ".k IN (SELECT q.k + 1 FROM " + inside + " WHERE q.v = " + y + ".v)"; break;
                    default:
                        equality = "(SELECT COUNT(*) FROM " + inside + " WHERE q.k = COALESCE(" + own + ".k, " + y +
                                   ".v)) > 1";
                        break;
                }
            }
            items.emplace_back(item, peerItem);
            previous = before;
            previousThreeWay = threeWayHere;
            if (i > 0) where.push_back(equality);
            if (i + 1 < n) continue;
            if (comma.Chance(30))
                for (std::size_t k = items.size() - 1; k > 0; --k)
                    std::swap(items[k], items[static_cast<std::size_t>(comma.Pick(static_cast<int>(k + 1)))]);
            for (std::size_t k = 0; k < items.size(); ++k) {
                from += (k ? ", " : "") + items[k].first;
                made.peerFrom += (k ? ", " : "") + items[k].second;
            }
            continue;
        }
        std::string const& type = types[static_cast<std::size_t>(i)];
        // The join so far in parentheses reads as without them.
        if (i >= 2 && nested.Chance(30)) from = "(" + from + ")";
        from += " " + type + " " + table + " AS " + alias;
        aliases.push_back(alias);
        if (type == "CROSS JOIN") continue;
        bool const inner = type == "JOIN" || type == "INNER JOIN";
        bool laterKeepsRight = false;
        for (int j = i + 1; j < n; ++j)
            laterKeepsRight = laterKeepsRight || types[static_cast<std::size_t>(j)] == "RIGHT JOIN" ||
                              types[static_cast<std::size_t>(j)] == "FULL JOIN";
        if (i == 1 && g.Chance(10)) {
            // USING (k) of two tables (of more, SQLite finds k ambiguous).
            from += " USING (k)";
            continue;
        }
        std::string on = equality;
        if (valued.Chance(25)) {
            std::string const l = valued.Column(earlier), r = valued.Column(alias);
            switch (valued.Pick(7)) {
                case 0: on = l + " + 1 = " + r; break;
                case 1: on = r + " = " + l + " - 1"; break;
                case 2: on = l + " * 2 = " + r + " + " + std::to_string(valued.Pick(3)); break;
                case 3: on = "COALESCE(" + l + ", 2) = " + r; break;
                case 4: on = "CAST(" + l + " AS REAL) / 2 = " + r; break;
                case 5: {
                    std::string const ls = earlier + ".s", rs = alias + ".s";
                    switch (texted.Pick(7)) {
                        case 0: on = ls + " || 'x' = " + rs + " || 'x'"; break;
                        case 1: on = "UPPER(" + ls + ") = UPPER(" + rs + ")"; break;
                        case 2: on = rs + " || '' = UPPER(" + ls + ")"; break;
                        case 3: on = ls + " || ' ' = " + rs + " || ' '"; break;
                        case 4: on = "COALESCE(" + ls + ", 'ab') = " + rs + " || ''"; break;
                        case 5: on = "LOWER(" + rs + ") = " + ls; break;
                        default: on = "LOWER(UPPER(" + ls + ")) = " + rs + " || ''"; break;
                    }
                    break;
                }
                default: on = "CAST(" + l + " AS TEXT) = " + alias + ".s"; break;
            }
        }
        if (i >= 2 && spread.Chance(25)) {
            std::string const a = aliases[static_cast<std::size_t>(spread.Pick(i))];
            std::string b = aliases[static_cast<std::size_t>(spread.Pick(i))];
            if (b == a) b = aliases[static_cast<std::size_t>(i - 1)] == a ? aliases[0] : aliases[static_cast<std::size_t>(i - 1)];
            std::string const r = spread.Column(alias);
            switch (spread.Pick(4)) {
                case 0: on = "COALESCE(" + b + ".k, " + a + ".v) = " + r; break;
                case 1: on = r + " = CASE WHEN " + b + ".k IS NULL THEN " + a + ".v ELSE " + b + ".k END"; break;
                case 2: on = a + ".k + COALESCE(" + b + ".v, 0) = " + r; break;
                default: on = "COALESCE(" + a + ".s, '') || COALESCE(" + b + ".s, '') = " + alias + ".s || ''"; break;
            }
        }
        // At times a disjunction of equalities, each term with the joined
        // table and a table before it, one of them at times of values.
        bool const disjunction = spread.Chance(20);
        if (disjunction) {
            std::string const other = aliases[static_cast<std::size_t>(spread.Pick(i))];
            std::string const term = spread.Chance(30) ? other + ".v + 1 = " + alias + ".k"
                                                       : spread.Column(other) + " = " + spread.Column(alias);
            on = spread.Chance(30) ? "(" + on + " OR " + term + " OR " + other + ".s = " + alias + ".s)"
                                   : "(" + on + " OR " + term + ")";
        }
        if (!laterKeepsRight && oneSided.Chance(10))
            on = "(" + on + " OR " + constantTerm(oneSided.Chance(50) ? earlier : alias) + ")";
        if (g.Chance(25)) on += " AND " + g.Column(earlier) + " = " + g.Column(alias);
        if (g.Chance(35)) on += " AND " + g.OnOne(alias);
        bool const first = i == 1;
        if (g.Chance(25) && (first || (inner && !laterKeepsRight))) on += " AND " + g.OnOne(aliases[0]);
        if (inner && !laterKeepsRight && g.Chance(15)) on += " AND " + earlier + ".v <= " + alias + ".v";
        if (wholeOn.Chance(30)) {
            std::string const other = aliases[static_cast<std::size_t>(wholeOn.Pick(i))];
            switch (wholeOn.Pick(5)) {
                case 0: on += " AND " + wholeOn.OnOne(other); break;
                case 1: on += " AND " + other + ".v <= " + alias + ".v"; break;
                case 2: on += " AND COALESCE(" + other + ".k, 0) < " + alias + ".v + 1"; break;
                case 3: on += " AND (" + wholeOn.OnOne(alias) + " OR " + wholeOn.OnOne(other) + ")"; break;
                default: on += " AND " + other + ".id + " + alias + ".id > 3"; break;
            }
        } else if (wholeOn.Chance(8)) {
            // ("{r}.id < 0" stands for a constant false ON, which before a
            // later RIGHT or FULL step makes SQLite 3.40 lose the rows that
            // step preserves.)
            static char const* const alone[] = {"{l}.v < {r}.k", "{l}.k <> {r}.v", "1 = 1", "{r}.id < 0",
                                                "{r}.s IS NULL", "COALESCE({l}.v, {r}.v) > 2"};
            on = alone[wholeOn.Pick(6)];
            for (std::size_t at; (at = on.find("{l}")) != std::string::npos;) on.replace(at, 3, earlier);
            for (std::size_t at; (at = on.find("{r}")) != std::string::npos;) on.replace(at, 3, alias);
        }
        from += " ON " + on;
        // SQLite 3.40 serving such a disjunction by its indexes before a
        // later RIGHT or FULL step brings back without partner records the
        // step paired, once a WHERE reads the tables before it: it is given
        // the ON with its columns kept from their indexes.
        if (disjunction && laterKeepsRight) peerOns.emplace_back(" ON " + on, " ON " + KeptFromIndexes(on));
    }
    if (!peerOns.empty()) {
        made.peerFrom = from;
        for (auto const& [ours, peer] : peerOns)
            if (std::size_t const at = made.peerFrom.find(ours); at != std::string::npos)
                made.peerFrom.replace(at, ours.size(), peer);
    }
    int const conditions = g.Pick(3);
    for (int c = 0; c < conditions; ++c) where.push_back(g.Where(aliases));
    return made;
}

// LEFT steps whose rows without partner a later step turns away or keeps:
// x1 joined (JOIN, LEFT, RIGHT) to a join in parentheses of LEFT steps
// (a second at times, keyed by either table before it), or the same steps
// written flat before x1, met by a comparison of x1's column with a later
// table's (=, <, <>) or by a form a missing record passes (a COALESCE, an
// OR, IS NULL beside it), at times a term beside; the WHERE filters one
// side or the other (NULL keys among the tables' values); at times the
// nested join's later table is the round's view of a LEFT JOIN.
std::string LeftStepsMetByALaterComparison(JoinGenerator& g, std::vector<std::string> const& names,
                                           std::string const& view) {
    auto table = [&] { return names[static_cast<std::size_t>(g.Pick(4))]; };
    bool const third = g.Chance(40);
    std::string const last = third ? "x4" : "x3";
    std::string const later = g.Chance(60) ? last : (g.Chance(50) ? "x3" : "x2");
    std::string const viewed = !view.empty() && g.Chance(20) ? view : table();
    std::string steps = table() + " AS x2 LEFT JOIN " + viewed + " AS x3 ON " + g.Column("x2") + " = " + g.Column("x3");
    if (g.Chance(25)) steps += " AND " + g.OnOne(g.Chance(50) ? "x2" : "x3");
    if (third)
        steps += std::string(g.Chance(75) ? " LEFT JOIN " : " JOIN ") + table() + " AS x4 ON x4.k = " +
                 (g.Chance(60) ? std::string("x3.k") : std::string("x2.v"));
    std::string const column = g.Column(later);
    static char const* const kComparisons[] = {" = ", " = ", " = ", " < ", " <> "};
    std::string key = g.Column("x1") + kComparisons[g.Pick(5)] + column;
    switch (g.Pick(8)) {
        case 0: key = g.Column("x1") + " = COALESCE(" + column + ", " + std::to_string(g.Pick(4)) + ")"; break;
        case 1: key += " OR x1.v = x2.k"; break;
        case 2: key = later + ".id IS NULL AND x1.k = x2.k"; break;
        case 3: key += " AND " + g.OnOne(g.Chance(50) ? "x1" : later); break;
        default: break;
    }
    std::string from;
    switch (g.Pick(4)) {
        case 0: from = steps + " JOIN " + table() + " AS x1 ON " + key; break;
        case 1: from = table() + " AS x1 LEFT JOIN (" + steps + ") ON " + key; break;
        case 2: from = table() + " AS x1 RIGHT JOIN (" + steps + ") ON " + key; break;
        default: from = table() + " AS x1 JOIN (" + steps + ") ON " + key; break;
    }
    std::vector<std::string> aliases = {"x1", "x2", "x3"};
    if (third) aliases.push_back("x4");
    std::string text = "SELECT x1.id, x2.id, x3.id" + std::string(third ? ", x4.id" : "") + " FROM " + from;
    switch (g.Pick(4)) {
        case 0: text += " WHERE x1.v < " + std::to_string(1 + g.Pick(5)); break;
        case 1: text += " WHERE " + g.OnOne("x2"); break;
        case 2: text += " WHERE " + g.Where(aliases); break;
        default: break;
    }
    return text;
}

// A chain of three or four tables by JOIN, LEFT JOIN and at times RIGHT or
// FULL JOIN (a later table at times the round's view), each ON an
// equality with a table before it and at times a term over one side, and
// a WHERE of conditions over one table (a comparison, IS NULL, COALESCE,
// an expression over a column a missing record leaves NULL) or two: a
// condition over a table every row holds narrows it before the join, one
// over a side a row may miss waits for the rows.
std::string WhereBesideLaterOuterSteps(JoinGenerator& g, std::vector<std::string> const& names,
                                       std::string const& view) {
    auto table = [&] { return names[static_cast<std::size_t>(g.Pick(4))]; };
    int const tables = 3 + g.Pick(2);
    std::vector<std::string> aliases = {"x1"};
    std::string from = table() + " AS x1";
    for (int i = 2; i <= tables; ++i) {
        std::string const alias = "x" + std::to_string(i);
        std::string const earlier = aliases[static_cast<std::size_t>(g.Pick(static_cast<int>(aliases.size())))];
        int const kind = g.Pick(20);
        char const* const step = kind < 7 ? " JOIN " : kind < 16 ? " LEFT JOIN " : kind < 18 ? " RIGHT JOIN " : " FULL JOIN ";
        std::string const joined = !view.empty() && g.Chance(15) ? view : table();
        std::string on = g.Column(earlier) + " = " + g.Column(alias);
        if (g.Chance(30)) on += " AND " + g.OnOne(g.Chance(50) ? earlier : alias);
        from += step + joined + " AS " + alias + " ON " + on;
        aliases.push_back(alias);
    }
    auto any = [&] { return aliases[static_cast<std::size_t>(g.Pick(static_cast<int>(aliases.size())))]; };
    std::string where;
    int const conditions = 1 + g.Pick(3);
    for (int c = 0; c < conditions; ++c) {
        std::string const x = any();
        std::string term;
        switch (g.Pick(8)) {
            case 0: term = x + ".v + 1 > " + std::to_string(g.Pick(6)); break;
            case 1: term = "(" + x + ".k * 2) IS NULL"; break;
            case 2: term = "COALESCE(" + x + ".k, " + std::to_string(g.Pick(3)) + ") < 2"; break;
            case 3: term = x + ".id < " + std::to_string(2 + g.Pick(6)); break;
            case 4: term = g.Where(aliases); break;
            default: term = g.OnOne(x); break;
        }
        where += (c ? " AND " : " WHERE ") + term;
    }
    std::string select = "SELECT ";
    for (std::size_t i = 0; i < aliases.size(); ++i) select += (i ? ", " : "") + aliases[i] + ".id";
    select += ", " + aliases.back() + ".v * 2 + " + aliases.front() + ".k";
    return select + " FROM " + from + where;
}

TEST_F(JoinRandomDifferential, RandomJoinsAnswerAsSqlite) {
    // More rounds (tables and queries of further seeds) with ZK_DIFFERENTIAL_SEEDS.
    int const kRounds = DifferentialSeeds(8);
    constexpr int kQueriesPerRound = 50;
    int failures = 0;
    for (int round = FirstRound(); round < FirstRound() + kRounds; ++round) {
        // What the queries read was written before the files were closed.
        std::string const view = "r" + std::to_string(round) + "v";
        std::vector<std::string> const names = LoadRound("r", 1000u, round, 4, view);
        for (int q = 0; q < kQueriesPerRound && failures < 10; ++q) {
            unsigned const seed = static_cast<unsigned>(round * kQueriesPerRound + q);
            JoinGenerator g(seed);
            RandomJoin const join = MakeRandomJoin(g, seed, names, view);
            std::vector<std::string> const& aliases = join.aliases;
            std::vector<std::string> const& where = join.where;
            std::string const& from = join.from;
            std::string const& with = join.with;
            std::string select = "SELECT ";
            for (std::size_t i = 0; i < aliases.size(); ++i) select += (i ? ", " : "") + aliases[i] + ".id";
            bool const withComputed = g.Chance(30);
            if (withComputed) select += ", " + aliases.back() + ".v + " + aliases.front() + ".k";
            std::string text = with + select + " FROM " + from;
            for (std::size_t c = 0; c < where.size(); ++c) text += (c ? " AND " : " WHERE ") + where[c];
            Compare mode = Compare::kMultiset;
            if (g.Chance(20)) {
                text += " ORDER BY ";
                for (std::size_t i = 0; i < aliases.size(); ++i) text += (i ? ", " : "") + aliases[i] + ".id";
                // A view's id repeats (its rows those of a LEFT JOIN): rows
                // equal in every id are ordered by the computed column too
                // (by its place: our ORDER BY names columns), as SQL leaves
                // the order of ties to the engine.
                if (withComputed) text += ", " + std::to_string(aliases.size() + 1);
                text += " LIMIT " + std::to_string(g.Pick(6)) + " OFFSET " + std::to_string(g.Pick(3));
                mode = Compare::kOrdered;
            }
            ExpectAsSqlite(text, seed, mode, failures, join.PeerText(text));
            // Its own generator, so that the joins of a seed stay those of
            // the runs before it.
            JoinGenerator turned(seed + 9973u);
            if (turned.Chance(40))
                ExpectAsSqlite(LeftStepsMetByALaterComparison(turned, names, view), seed, Compare::kMultiset, failures);
            JoinGenerator besideOuter(seed + 9811u);
            if (besideOuter.Chance(50))
                ExpectAsSqlite(WhereBesideLaterOuterSteps(besideOuter, names, view), seed, Compare::kMultiset,
                               failures);
        }
    }
}

// A join in parentheses whose steps share k (USING (k), USING (k, s) or
// NATURAL, of any kind, at times a third table inside over k) after one or
// two items without k of their own, joined by any kind ON an expression of
// k unqualified, or an item of a FROM list met by such an equality in the
// WHERE; k in the select list, at times in WHERE, in a later ON or grouped
// by.
std::string NameSharedInsideReadFromOutside(JoinGenerator& g, std::vector<std::string> const& names) {
    auto table = [&] { return names[static_cast<std::size_t>(g.Pick(4))]; };
    static char const* const kinds[] = {"JOIN", "LEFT JOIN", "RIGHT JOIN", "FULL JOIN"};
    auto kind = [&] { return std::string(kinds[g.Pick(4)]); };
    std::string nested = table() + " AS x2 ";
    int const shares = g.Pick(4);
    switch (shares) {
        case 0: nested += "NATURAL " + kind() + " " + table() + " AS x3"; break;
        case 1: nested += kind() + " " + table() + " AS x3 USING (k, s)"; break;
        default: nested += kind() + " " + table() + " AS x3 USING (k)"; break;
    }
    std::vector<std::string> aliases = {"x1", "x2", "x3"};
    // (Not after a step sharing s or v: SQLite refuses a join in
    // parentheses where a step shares a name another table inside has.)
    if (shares > 1 && g.Chance(30)) {
        nested += " " + kind() + " " + table() + " AS x5 USING (k)";
        aliases.push_back("x5");
    }
    std::string from = "(SELECT id, v FROM " + table() + ") AS x1";
    if (g.Chance(30)) {
        from += " " + kind() + " (SELECT id, v FROM " + table() + ") AS x8 ON x8.id = x1.v";
        aliases.push_back("x8");
    }
    std::string const near = aliases.back() == "x8" && g.Chance(50) ? "x8" : "x1";
    // (The first two hold an equality of columns, which a FROM list needs:
    // one of expressions would judge every pair of rows.)
    static char const* const ons[] = {"{o}.v = k", "{o}.id = k AND x2.v > 1", "{o}.v = k + 1", "{o}.v > k",
                                      "{o}.v = k OR k IS NULL"};
    // At times the join in parentheses an item of a FROM list, the
    // condition in the WHERE.
    bool const listed = g.Chance(30);
    std::string on = ons[g.Pick(listed ? 2 : 5)];
    on.replace(on.find("{o}"), 3, near);
    std::string where;
    if (listed) {
        from += ", (" + nested + ")";
        where = " WHERE " + on;
    } else {
        from += " " + kind() + " (" + nested + ") ON " + on;
    }
    if (g.Chance(25)) {
        // (After a comma an item of its own, met in the WHERE.)
        std::string const x4 = "(SELECT id, v FROM " + table() + ") AS x4";
        if (listed) {
            from += ", " + x4;
            where += " AND x4.v = k";
        } else {
            from += " " + kind() + " " + x4 + " ON x4.v = k";
        }
        aliases.push_back("x4");
    }
    if (g.Chance(35)) {
        static char const* const tests[] = {"k IS NULL", "k > 1", "(k IS NOT NULL OR x1.id < 3)"};
        where += (where.empty() ? " WHERE " : " AND ") + std::string(tests[g.Pick(3)]);
    }
    if (g.Chance(20)) return "SELECT k, COUNT(*), SUM(x2.id) FROM " + from + where + " GROUP BY k";
    std::string text = "SELECT k";
    for (std::string const& alias : aliases) text += ", " + alias + ".id";
    return text + " FROM " + from + where;
}

// A join of two tables in parentheses on the right of the first table,
// INNER, LEFT, RIGHT, FULL or CROSS on either level, the outer ON an
// equality of the first table with either nested one (and sometimes a term
// on the preserved side or no equality beside it), or USING or NATURAL,
// or USING (k) over a RIGHT or FULL JOIN inside USING (k) (at times with a
// further step inside over k of any kind, at times after a first table and
// a second joined USING (k)), or USING or NATURAL over names both tables inside
// have apart (a CROSS JOIN or an ON join of any kind inside), the names
// unqualified in the select list, WHERE and a derived table, at times a
// later join over them; sometimes followed by a LEFT JOIN of a fourth;
// SELECT * or the ids (and k), WHERE conditions that reach the NULLs
// either level adds.
// A join of two or three tables in parentheses after one table (or a FROM
// list's item before it), met by an equality that reaches only a later
// table of it: of columns or of values computed on either side, with a
// term beside it at times; the steps inside INNER, LEFT or CROSS, the
// join outside INNER, LEFT, RIGHT or FULL, at times a join of any of those
// kinds after it (its ON at times with a comparison reading the first
// table and the step's own; at times a join in parentheses of its own met
// through its later table; at times an inner join after it) and WHERE
// conditions over the NULLs. `more`
// draws the kinds and terms added since, so that the texts `g` drew for a
// seed stay as they were; `groups` the later join in parentheses's step
// inside of any kind, a third table in it, a term over the first table
// beside its ON, and a table before the first by CROSS JOIN.
std::string LaterTableMetFromOutside(JoinGenerator& g, JoinGenerator& more, JoinGenerator& groups,
                                     std::vector<std::string> const& names) {
    auto table = [&] { return names[static_cast<std::size_t>(g.Pick(4))]; };
    static char const* const insideKinds[] = {"JOIN", "INNER JOIN", "LEFT JOIN", "CROSS JOIN"};
    std::string const inner = insideKinds[g.Pick(g.Chance(70) ? 2 : 4)];
    std::string nested = table() + " AS x2 " + inner + " " + table() + " AS x3";
    if (inner != "CROSS JOIN") nested += " ON " + g.Column("x2") + " = " + g.Column("x3");
    std::vector<std::string> aliases = {"x1", "x2", "x3"};
    std::string target = "x3";
    bool allInner = inner != "LEFT JOIN";
    if (g.Chance(40)) {
        std::string const step = g.Chance(75) ? " JOIN " : " LEFT JOIN ";
        allInner = allInner && step == " JOIN ";
        nested += step + table() + " AS x5 ON " + g.Column(g.Chance(50) ? "x2" : "x3") + " = " + g.Column("x5");
        aliases.push_back("x5");
        if (g.Chance(60)) target = "x5";
    }
    // A FROM list's item is met by values computed over a later table of
    // it only where its steps are all inner (else refused 0x81514,
    // docs/sql.md): the list's equality is one of columns, or at times,
    // where the item's steps (those after it too) are all inner, one of
    // values (listKey).
    bool const list = g.Chance(20);
    std::string const l = g.Column("x1"), r = g.Column(target);
    auto equality = [&](int form) -> std::string {
        switch (form) {
            case 0: return l + " + 1 = " + r;
            case 1: return "COALESCE(" + l + ", 2) = " + r;
            case 2: return "UPPER(x1.s) = " + target + ".s";
            case 3: return r + " * 2 = " + l;
            default: return l + " = " + r;
        }
    };
    std::string key = equality(list ? 5 : g.Pick(6));
    std::string listKey = list ? equality(groups.Pick(4)) : "";
    std::string rest;
    if (g.Chance(30)) rest += " AND " + g.OnOne(g.Chance(50) ? "x1" : target);
    if (inner == "CROSS JOIN" && g.Chance(50)) rest += " AND " + g.Column("x2") + " = " + g.Column("x3");
    key += rest;
    listKey += rest;
    bool const leftOutside = !list && g.Chance(25);
    // At times a RIGHT or FULL join meets the parentheses.
    std::string outside = leftOutside ? " LEFT JOIN (" : " JOIN (";
    if (!list && more.Chance(20)) outside = more.Chance(50) ? " RIGHT JOIN (" : " FULL JOIN (";
    std::string from = table() + " AS x1";
    std::vector<std::string> where;
    if (list) {
        from += ", (" + nested + ")";
        where.push_back(key);
    } else {
        from += outside + nested + ") ON " + key;
    }
    if (g.Chance(30)) {
        // After a FROM list's item the JOIN binds to the item (docs/sql.md).
        int const skip = list ? 1 : 0;
        std::string const& from4 =
            aliases[static_cast<std::size_t>(skip + g.Pick(static_cast<int>(aliases.size()) - skip))];
        std::string step = g.Chance(50) ? " LEFT JOIN " : " JOIN ";
        if (more.Chance(35)) step = more.Chance(50) ? " RIGHT JOIN " : " FULL JOIN ";
        allInner = allInner && step == " JOIN ";
        // At times a join in parentheses of its own, met through its later table.
        std::string joined = table() + " AS x4";
        std::string met = "x4";
        bool grouped = false;
        if (more.Chance(25)) {
            std::string kind = more.Chance(70) ? " JOIN " : " LEFT JOIN ";
            if (groups.Chance(30)) kind = groups.Chance(50) ? " RIGHT JOIN " : " FULL JOIN ";
            allInner = allInner && kind == " JOIN ";
            joined = "(" + joined + kind + names[static_cast<std::size_t>(more.Pick(4))] + " AS x7 ON " +
                     more.Column("x4") + " = " + more.Column("x7");
            met = "x7";
            if (groups.Chance(25)) {
                // A third table inside, the ON outside meeting it at times.
                joined += " JOIN " + names[static_cast<std::size_t>(groups.Pick(4))] + " AS x8 ON " +
                          groups.Column(groups.Chance(50) ? "x4" : "x7") + " = " + groups.Column("x8");
                if (groups.Chance(50)) met = "x8";
            }
            joined += ")";
            grouped = true;
        }
        from += step + joined + " ON " + g.Column(from4) + " = " + g.Column(met);
        if (grouped && !list && groups.Chance(30)) {
            static char const* const compare[] = {" > ", " < ", " <> ", " >= "};
            from += " AND " + groups.Column(met) + compare[groups.Pick(4)] + groups.Column("x1") + " - " +
                    std::to_string(groups.Pick(3));
        }
        if (g.Chance(40)) {
            // A term over another earlier table: judged over the step's own rows.
            std::string const& other =
                aliases[static_cast<std::size_t>(skip + g.Pick(static_cast<int>(aliases.size()) - skip))];
            from += std::string(g.Chance(70) ? " AND " : " OR ") + g.Column(other) + " = " + g.Column("x4");
        }
        if (more.Chance(40)) {
            // A comparison reading the first table outside and the step's
            // own, at times a table of the parentheses too (after a list's
            // item, one of the parentheses alone: the first is out of reach).
            std::string const first = list ? "x2" : "x1";
            std::string const near = more.Chance(50) ? g.Column(first) : g.Column(first) + " + " + g.Column(target);
            static char const* const compare[] = {" > ", " < ", " <> ", " >= "};
            from += " AND " + g.Column("x4") + compare[more.Pick(4)] + near + " - " + std::to_string(more.Pick(3));
        }
        aliases.push_back("x4");
        if (grouped) aliases.push_back("x7");
        if (joined.find(" AS x8 ") != std::string::npos) aliases.push_back("x8");
        if (more.Chance(30)) {
            // An inner step after it, over any table before.
            std::string const& from6 =
                aliases[static_cast<std::size_t>(skip + more.Pick(static_cast<int>(aliases.size()) - skip))];
            from += " JOIN " + names[static_cast<std::size_t>(more.Pick(4))] + " AS x6 ON " + more.Column(from6) +
                    " = " + more.Column("x6");
            aliases.push_back("x6");
        }
    }
    if (list && allInner && groups.Chance(50)) where.front() = listKey;
    int const conditions = g.Pick(3);
    for (int c = 0; c < conditions; ++c) where.push_back(g.Where(aliases));
    std::string text = "SELECT ";
    // A table before the first by CROSS JOIN, the first's steps after it.
    if (!list && groups.Chance(15)) {
        from = names[static_cast<std::size_t>(groups.Pick(4))] + " AS x0 CROSS JOIN " + from;
        text += "x0.id, ";
    }
    for (std::size_t i = 0; i < aliases.size(); ++i) text += (i ? ", " : "") + aliases[i] + ".id";
    text += " FROM " + from;
    for (std::size_t c = 0; c < where.size(); ++c) text += (c ? " AND " : " WHERE ") + where[c];
    return text;
}

// A FROM list of a table x1 and a join of two or three tables in
// parentheses (x2, x3, at times x4), written before or after x1, at times
// a further table x5 after both: the join's steps CROSS JOIN, JOIN ... ON
// TRUE, a comparison or an equality, at times LEFT, RIGHT or FULL JOIN ...
// ON an equality; the WHERE meets x1 (and x5) with a table of the join by
// an equality of columns, and the join's tables with one another by
// equalities of columns or of values over one table each, beside
// conditions that reach the NULLs its outer steps add. `shared` draws,
// apart, steps by USING (k) or NATURAL, a meeting of x1 by values
// computed over any table of the join, and x1 joined to it by CROSS JOIN.
std::string ListItemJoinedByTheWhereInside(JoinGenerator& g, JoinGenerator& shared,
                                           std::vector<std::string> const& names) {
    auto table = [&] { return names[static_cast<std::size_t>(g.Pick(4))]; };
    auto any = [&](std::vector<std::string> const& aliases) {
        return aliases[static_cast<std::size_t>(g.Pick(static_cast<int>(aliases.size())))];
    };
    static char const* const kinds[] = {"CROSS JOIN", "JOIN", "LEFT JOIN", "RIGHT JOIN", "FULL JOIN"};
    std::vector<std::string> inside = {"x2"};
    std::string item = "(" + table() + " AS x2";
    for (std::string const alias : {"x3", "x4"}) {
        // (SQLite finds x2's names ambiguous beside a later step's table.)
        bool const sharing = item.find(" USING (k)") != std::string::npos || item.find("NATURAL") != std::string::npos;
        if (alias == "x4" && (!g.Chance(40) || sharing)) break;
        int const kind = g.Pick(g.Chance(60) ? 2 : 5);
        item += std::string(" ") + kinds[kind] + " " + table() + " AS " + alias;
        std::string const other = any(inside);
        if (kind == 1 && g.Chance(50))
            item += g.Chance(50) ? " ON TRUE" : " ON " + g.Column(other) + " < " + g.Column(alias) + " + 2";
        else if (kind != 0 && alias == "x3" && shared.Chance(20))
            item += " USING (k)";
        else if (kind != 0)
            item += " ON " + g.Column(other) + " = " + g.Column(alias);
        if (kind != 0 && alias == "x3" && item.find(" USING (k)") == std::string::npos && shared.Chance(10)) {
            std::size_t const at = item.rfind(kinds[kind]);
            item = item.substr(0, at) + "NATURAL " + kinds[kind] + " " + names[static_cast<std::size_t>(shared.Pick(4))] +
                   " AS " + alias;
        }
        inside.push_back(alias);
    }
    item += ")";
    std::vector<std::string> aliases = {"x1"};
    aliases.insert(aliases.end(), inside.begin(), inside.end());
    std::string from = g.Chance(30) ? item + ", " + table() + " AS x1" : table() + " AS x1, " + item;
    // At times one join of x1 and the join, by CROSS JOIN, the WHERE's
    // equalities reaching its steps.
    if (item.find(" USING (k)") == std::string::npos && item.find("NATURAL") == std::string::npos &&
        shared.Chance(20))
        from.replace(from.find(", "), 2, " CROSS JOIN ");
    std::vector<std::string> where = {g.Column("x1") + " = " + g.Column(any(inside))};
    if (shared.Chance(40)) {
        std::string const t = any(inside);
        switch (shared.Pick(4)) {
            case 0: where.front() = "x1.k + 1 = " + t + ".v"; break;
            case 1: where.front() = "UPPER(x1.s) = " + t + ".s"; break;
            case 2: where.front() = t + ".k * 2 = x1.v"; break;
            default: where.front() = "COALESCE(x1.k, 2) = " + t + ".id"; break;
        }
    }
    if (g.Chance(30)) {
        from += ", " + table() + " AS x5";
        where.push_back(g.Column("x5") + " = " + g.Column(any(aliases)));
        aliases.push_back("x5");
    }
    for (int e = 1 + g.Pick(2); e > 0; --e) {
        std::size_t const a = static_cast<std::size_t>(g.Pick(static_cast<int>(inside.size())));
        std::size_t const b = (a + 1 + static_cast<std::size_t>(g.Pick(static_cast<int>(inside.size()) - 1))) % inside.size();
        switch (g.Pick(3)) {
            case 0: where.push_back(inside[a] + ".k + 1 = " + inside[b] + ".v"); break;
            case 1: where.push_back("UPPER(" + inside[a] + ".s) = " + inside[b] + ".s"); break;
            default: where.push_back(g.Column(inside[a]) + " = " + g.Column(inside[b])); break;
        }
    }
    for (int c = g.Pick(3); c > 0; --c) where.push_back(g.Where(aliases));
    std::string text = "SELECT ";
    for (std::size_t i = 0; i < aliases.size(); ++i) text += (i ? ", " : "") + aliases[i] + ".id";
    text += " FROM " + from;
    for (std::size_t c = 0; c < where.size(); ++c) text += (c ? " AND " : " WHERE ") + where[c];
    return text;
}

// A join of three or four tables by CROSS JOIN (x2, x3, x4, at times x5;
// `on` draws, apart, steps by INNER JOIN ... ON TRUE, a term, or an
// equality of the tree that the step's table ends), in parentheses or
// not, alone or an item of a FROM list beside x1 (a
// table, or at times x1 LEFT JOIN x7 in parentheses, whose NULLs the WHERE
// reaches), the WHERE meeting the join's tables with one another along a
// tree drawn in another order than the one written (so that a middle
// table meets none of those before it), by equalities of columns or of
// values over one table each; x1 meets one of them by an equality of
// columns. SELECT *, the ids, or a count grouped by a key; conditions
// beside that reach the NULLs.
std::string CrossJoinsMetInAnotherOrder(JoinGenerator& g, JoinGenerator& on, std::vector<std::string> const& names) {
    auto table = [&] { return names[static_cast<std::size_t>(g.Pick(4))]; };
    std::vector<std::string> inside = {"x2", "x3", "x4"};
    if (g.Chance(40)) inside.push_back("x5");
    std::vector<std::string> tables;
    for (std::size_t j = 0; j < inside.size(); ++j) tables.push_back(table());
    // The tree: each table of a shuffled order met with one before it.
    std::vector<std::size_t> drawn;
    for (std::size_t j = 0; j < inside.size(); ++j) drawn.push_back(j);
    for (std::size_t k = drawn.size() - 1; k > 0; --k)
        std::swap(drawn[k], drawn[static_cast<std::size_t>(g.Pick(static_cast<int>(k + 1)))]);
    std::vector<std::string> edges;
    // The later of each equality's two tables, as written.
    std::vector<std::size_t> laterOf;
    for (std::size_t k = 1; k < drawn.size(); ++k) {
        std::size_t const at = drawn[static_cast<std::size_t>(g.Pick(static_cast<int>(k)))];
        std::string const& a = inside[drawn[k]];
        std::string const& b = inside[at];
        switch (g.Pick(5)) {
            case 0: edges.push_back(a + ".k + 1 = " + b + ".v"); break;
            case 1: edges.push_back("UPPER(" + b + ".s) = " + a + ".s"); break;
            default: edges.push_back(g.Column(a) + " = " + g.Column(b)); break;
        }
        laterOf.push_back(std::max(drawn[k], at));
    }
    // At times a step INNER JOIN ... ON: TRUE, a term over its table or
    // over it and the one before, or an equality of the tree whose later
    // table it brings (out of the WHERE).
    std::vector<bool> moved(edges.size(), false);
    std::string item = tables[0] + " AS " + inside[0];
    for (std::size_t j = 1; j < inside.size(); ++j) {
        std::string const joined = tables[j] + " AS " + inside[j];
        if (!on.Chance(40)) {
            item += " CROSS JOIN " + joined;
            continue;
        }
        std::string condition;
        for (std::size_t e = 0; e < edges.size() && condition.empty(); ++e)
            if (laterOf[e] == j && !moved[e] && on.Chance(60)) {
                moved[e] = true;
                condition = edges[e];
            }
        if (condition.empty()) {
            switch (on.Pick(3)) {
                case 0: condition = "TRUE"; break;
                case 1: condition = on.OnOne(inside[j]); break;
                default: condition = inside[j] + ".v <> " + inside[j - 1] + ".k"; break;
            }
        }
        item += " JOIN " + joined + " ON " + condition;
    }
    std::vector<std::string> where;
    for (std::size_t e = 0; e < edges.size(); ++e)
        if (!moved[e]) where.push_back(edges[e]);
    std::vector<std::string> aliases;
    std::string from;
    if (g.Chance(30)) {
        from = g.Chance(50) ? "(" + item + ")" : item;
    } else {
        std::string first = table() + " AS x1";
        aliases.push_back("x1");
        if (g.Chance(35)) {
            first = "(" + first + " LEFT JOIN " + table() + " AS x7 ON " + g.Column("x1") + " = " + g.Column("x7") + ")";
            aliases.push_back("x7");
        }
        std::string const met = inside[static_cast<std::size_t>(g.Pick(static_cast<int>(inside.size())))];
        where.push_back(g.Column("x1") + " = " + g.Column(met));
        from = g.Chance(30) ? "(" + item + "), " + first : first + ", (" + item + ")";
    }
    aliases.insert(aliases.end(), inside.begin(), inside.end());
    for (std::size_t k = where.size(); k > 1; --k)
        std::swap(where[k - 1], where[static_cast<std::size_t>(g.Pick(static_cast<int>(k)))]);
    for (int c = g.Pick(3); c > 0; --c) where.push_back(g.Where(aliases));
    std::string text = "SELECT ";
    int const form = g.Pick(5);
    if (form == 0) {
        text += "*";
    } else if (form == 1) {
        text += "COUNT(*), SUM(" + inside.back() + ".id), " + inside.front() + ".k";
    } else {
        for (std::size_t i = 0; i < aliases.size(); ++i) text += (i ? ", " : "") + aliases[i] + ".id";
    }
    text += " FROM " + from;
    for (std::size_t c = 0; c < where.size(); ++c) text += (c ? " AND " : " WHERE ") + where[c];
    if (form == 1) text += " GROUP BY " + inside.front() + ".k";
    return text;
}

// A join of two tables in parentheses with an outer step inside (LEFT,
// RIGHT or FULL ... ON an equality), an item of a FROM list beside x1 or
// joined to it by JOIN ... ON, met by an equality whose side over the
// item's later table may be known over a missing record: a COALESCE of
// its column and a constant (the value over NULLs), of two of its columns
// (NULL then), inside arithmetic or CAST, or a plain column; at times a
// LEFT JOIN of a further table after, conditions that reach the NULLs.
std::string OuterItemMetByAValueOverNulls(JoinGenerator& g, std::vector<std::string> const& names) {
    auto table = [&] { return names[static_cast<std::size_t>(g.Pick(4))]; };
    static char const* const kinds[] = {"LEFT JOIN", "RIGHT JOIN", "FULL JOIN", "LEFT JOIN"};
    std::string const item =
        "(" + table() + " AS x2 " + kinds[g.Pick(4)] + " " + table() + " AS x3 ON " + g.Column("x2") + " = " +
        g.Column("x3") + ")";
    std::string const target = g.Chance(70) ? "x3" : "x2";
    std::string const column = g.Column(target);
    std::string value;
    switch (g.Pick(6)) {
        case 0: value = "COALESCE(" + column + ", " + std::to_string(g.Pick(5)) + ")"; break;
        case 1: value = "COALESCE(" + column + ", " + std::to_string(g.Pick(4)) + ") + 1"; break;
        case 2: value = "COALESCE(" + column + ", " + g.Column(target) + ")"; break;
        case 3: value = "CAST(COALESCE(" + column + ", 2) AS REAL)"; break;
        case 4: value = "COALESCE(" + column + " * 2, 4)"; break;
        default: value = column + " + 1"; break;
    }
    std::string key = g.Chance(50) ? value + " = " + g.Column("x1") : g.Column("x1") + " = " + value;
    if (g.Chance(15)) key = "COALESCE(" + target + ".s, 'a') = x1.s";
    std::vector<std::string> aliases = {"x1", "x2", "x3"};
    std::vector<std::string> where;
    std::string from;
    bool const list = g.Chance(50);
    if (list) {
        from = g.Chance(30) ? item + ", " + table() + " AS x1" : table() + " AS x1, " + item;
        where.push_back(key);
    } else {
        from = table() + " AS x1 JOIN " + item + " ON " + key;
    }
    if (g.Chance(30)) {
        // (After a list's item the JOIN binds to that item alone.)
        bool const itemLast = list && from.back() == ')';
        std::string near = aliases[static_cast<std::size_t>(itemLast ? 1 + g.Pick(2) : g.Pick(3))];
        if (list && !itemLast) near = "x1";
        from += " LEFT JOIN " + table() + " AS x4 ON " + g.Column(near) + " = " + g.Column("x4");
        aliases.push_back("x4");
    }
    for (int c = g.Pick(3); c > 0; --c) where.push_back(g.Where(aliases));
    std::string text = "SELECT ";
    if (g.Chance(20)) {
        text += "COUNT(*), SUM(x1.id), x2.k";
    } else {
        for (std::size_t i = 0; i < aliases.size(); ++i) text += (i ? ", " : "") + aliases[i] + ".id";
    }
    text += " FROM " + from;
    for (std::size_t c = 0; c < where.size(); ++c) text += (c ? " AND " : " WHERE ") + where[c];
    if (text.find("COUNT(*)") != std::string::npos) text += " GROUP BY x2.k";
    return text;
}

// A FROM list of two joins in parentheses, each with an outer step or a
// USING step inside (x2 with x3, x4 with x5), beside x1 and at times x6,
// in an order drawn: each join met only by an equality of values over
// its later table (x3, x5) with values over x1, x6 or the other join's
// later table, x6 met with x1 by columns; conditions that reach the
// NULLs the steps inside add; the ids, or a count grouped by a key.
std::string TwoJoinsMetByValuesOverALaterTable(JoinGenerator& g, std::vector<std::string> const& names) {
    auto table = [&] { return names[static_cast<std::size_t>(g.Pick(4))]; };
    static char const* const kinds[] = {"LEFT JOIN", "RIGHT JOIN", "FULL JOIN", "LEFT JOIN", "JOIN"};
    auto join = [&](std::string const& a, std::string const& b) {
        int const kind = g.Pick(5);
        std::string text = "(" + table() + " AS " + a + " " + kinds[kind] + " " + table() + " AS " + b;
        if (kind == 4 || g.Chance(20)) return text + " USING (k))";
        return text + " ON " + g.Column(a) + " = " + g.Column(b) + ")";
    };
    // A value over one table met with one over another.
    auto valued = [&](std::string const& later, std::string const& other) {
        switch (g.Pick(5)) {
            case 0: return other + ".k + 1 = " + later + ".id";
            case 1: return "UPPER(" + other + ".s) = " + later + ".s";
            case 2: return later + ".v * 2 = " + other + ".v";
            case 3: return "COALESCE(" + later + ".v, 1) = " + other + ".k";
            default: return other + ".id - 1 = " + later + ".v";
        }
    };
    std::vector<std::string> items = {table() + " AS x1", join("x2", "x3"), join("x4", "x5")};
    std::vector<std::string> aliases = {"x1", "x2", "x3", "x4", "x5"};
    bool const sixth = g.Chance(40);
    std::vector<std::string> where = {valued("x3", "x1")};
    std::string partner = "x1";
    if (sixth) {
        items.push_back(table() + " AS x6");
        aliases.push_back("x6");
        where.push_back(g.Column("x6") + " = " + g.Column("x1"));
        if (g.Chance(50)) partner = "x6";
    }
    if (g.Chance(30)) partner = "x3";
    where.push_back(valued("x5", partner));
    for (std::size_t k = items.size() - 1; k > 0; --k)
        std::swap(items[k], items[static_cast<std::size_t>(g.Pick(static_cast<int>(k + 1)))]);
    for (int c = g.Pick(3); c > 0; --c) where.push_back(g.Where(aliases));
    bool const grouped = g.Chance(20);
    std::string text = "SELECT ";
    if (grouped) {
        text += "COUNT(*), SUM(x5.id), x1.k";
    } else {
        for (std::size_t i = 0; i < aliases.size(); ++i) text += (i ? ", " : "") + aliases[i] + ".id";
    }
    text += " FROM ";
    for (std::size_t k = 0; k < items.size(); ++k) text += (k ? ", " : "") + items[k];
    for (std::size_t c = 0; c < where.size(); ++c) text += (c ? " AND " : " WHERE ") + where[c];
    if (grouped) text += " GROUP BY x1.k";
    return text;
}

TEST_F(JoinRandomDifferential, RandomJoinsWithAJoinOnTheRightAnswerAsSqlite) {
    int const kRounds = DifferentialSeeds(8);
    constexpr int kQueriesPerRound = 40;
    int failures = 0;
    for (int round = FirstRound(); round < FirstRound() + kRounds; ++round) {
        std::vector<std::string> const names = LoadRound("n", 5000u, round);
        for (int q = 0; q < kQueriesPerRound && failures < 10; ++q) {
            unsigned const seed = 90000u + static_cast<unsigned>(round * kQueriesPerRound + q);
            JoinGenerator g(seed);
            static char const* const kinds[] = {"JOIN", "LEFT JOIN", "RIGHT JOIN", "FULL JOIN", "CROSS JOIN"};
            auto table = [&] { return names[static_cast<std::size_t>(g.Pick(4))]; };
            std::string const outer = kinds[g.Pick(5)];
            std::string inner = kinds[g.Pick(4)];
            std::string nestedOn = g.Column("x2") + " = " + g.Column("x3");
            if ((inner == "JOIN" || inner == "LEFT JOIN") && g.Chance(30)) nestedOn += " AND " + g.OnOne("x3");
            // Its own generator too: a RIGHT or FULL JOIN inside USING (k)
            // (the name then reads x3, or a later table a further step
            // inside joins by a RIGHT JOIN; after a FULL JOIN the first of
            // x2 and x3 with a row), the outer join USING (k), k in the
            // select list, at times a later join of any kind over k.
            JoinGenerator shared(seed + 5279u);
            bool const sharedInside =
                (inner == "RIGHT JOIN" || inner == "FULL JOIN") && outer != "CROSS JOIN" && shared.Chance(40);
            // Its own generator too: USING or NATURAL outside over a CROSS
            // JOIN or an ON join of any kind inside, so over names both
            // tables inside have and no step inside shares; the names in the
            // select list (and WHERE, and a derived table) unqualified, at
            // times a later join of any kind over them (after RIGHT and FULL
            // it compares the earlier side's or the first table's inside,
            // not what the name reads, as SQLite does); at times the second
            // table inside a join in parentheses of its own over k, of any
            // kind.
            JoinGenerator apartNames(seed + 6133u);
            bool const namesApart = outer != "CROSS JOIN" && !sharedInside && apartNames.Chance(35);
            if (namesApart && apartNames.Chance(30)) inner = "CROSS JOIN";
            // Its own generator too: a table joined USING (k) before the
            // parenthesised join whose steps share k, so that it comes
            // after several items (a group built on its own).
            JoinGenerator several(seed + 7121u);
            std::string first = table() + " AS x1";
            if (sharedInside && several.Chance(35)) {
                static char const* const before[] = {"JOIN", "LEFT JOIN", "RIGHT JOIN", "FULL JOIN"};
                first += std::string(" ") + before[several.Pick(4)] + " " +
                         names[static_cast<std::size_t>(several.Pick(4))] + " AS x8 USING (k)";
            }
            std::string from = first + " " + outer + " (" + table() + " AS x2 " + inner + " " + table() + " AS x3";
            JoinGenerator ownNested(seed + 8311u);
            if (inner == "CROSS JOIN" && namesApart && ownNested.Chance(35)) {
                // x3 and x9 share k inside parentheses of their own.
                static char const* const kinds2[] = {"JOIN", "LEFT JOIN", "RIGHT JOIN", "FULL JOIN"};
                std::size_t const at = from.rfind(" CROSS JOIN ") + 12;
                from = from.substr(0, at) + "(" + from.substr(at) + " " + kinds2[ownNested.Pick(4)] + " " +
                       names[static_cast<std::size_t>(ownNested.Pick(4))] + " AS x9 USING (k)))";
            } else if (inner == "CROSS JOIN") {
                from += ")";
            } else if (sharedInside) {
                from += " ";
                // (A RIGHT step beside a FULL one, or a FULL one beside a
                // RIGHT one: the group's key is then a COALESCE over two of
                // its tables.)
                static char const* const further[] = {"JOIN", "LEFT JOIN", "RIGHT JOIN", "FULL JOIN"};
                from += "USING (k)";
                if (shared.Chance(40)) {
                    std::string step = further[shared.Pick(3)];
                    if (inner == "FULL JOIN" && step == "RIGHT JOIN") step = "FULL JOIN";
                    // Its own generator, so that the steps drawn before stay.
                    if (several.Chance(30)) step = further[several.Pick(4)];
                    from += " " + step + " " + names[static_cast<std::size_t>(shared.Pick(4))] + " AS x5 USING (k)";
                }
                from += ") USING (k)";
                if (shared.Chance(30)) {
                    static char const* const later[] = {"JOIN", "LEFT JOIN", "RIGHT JOIN", "FULL JOIN"};
                    from += std::string(" ") + later[shared.Pick(4)] + " " +
                            names[static_cast<std::size_t>(shared.Pick(4))] + " AS x7 USING (k)";
                }
            } else {
                from += " ON " + nestedOn + ")";
            }
            // Its own generator, so that the plain runs' joins stay theirs:
            // USING or NATURAL outside (the nested steps INNER or LEFT, whose
            // first table gives the column), or more than an equality in the
            // outer ON.
            JoinGenerator more(seed + 3131u);
            bool const byColumns =
                namesApart || (outer != "CROSS JOIN" && (inner == "JOIN" || inner == "LEFT JOIN") && more.Chance(30));
            std::vector<std::string> aliases = {"x1", "x2", "x3"};
            if (from.find(" AS x8 ") != std::string::npos) aliases.push_back("x8");
            if (from.find(" AS x9 ") != std::string::npos) aliases.push_back("x9");
            if (from.find(" AS x5 ") != std::string::npos) aliases.push_back("x5");
            if (from.find(" AS x7 ") != std::string::npos) aliases.push_back("x7");
            std::string apartColumns;
            if (namesApart && apartNames.Chance(75)) {
                static char const* const columns[] = {"k", "v", "k, v", "id", "s", "k, s"};
                apartColumns = columns[apartNames.Pick(6)];
                from += " USING (" + apartColumns + ")";
                if (apartNames.Chance(30)) {
                    static char const* const later[] = {" JOIN ", " LEFT JOIN ", " RIGHT JOIN ", " FULL JOIN "};
                    std::string kind = later[apartNames.Pick(2)];
                    if (ownNested.Chance(50)) kind = later[ownNested.Pick(4)];
                    from += kind + names[static_cast<std::size_t>(apartNames.Pick(4))] + " AS x6 USING (" +
                            apartColumns + ")";
                    aliases.push_back("x6");
                }
            } else if (namesApart) {
                apartColumns = "id, k, v, s";
                from.replace(from.find(outer), outer.size(), "NATURAL " + outer);
            } else if (byColumns && more.Chance(60)) {
                static char const* const columns[] = {"k", "v", "k, v", "id"};
                from += std::string(" USING (") + columns[more.Pick(4)] + ")";
            } else if (byColumns) {
                from.replace(from.find(outer), outer.size(), "NATURAL " + outer);
            } else if (outer != "CROSS JOIN" && !sharedInside) {
                from += " ON " + g.Column("x1") + " = " + g.Column(g.Chance(50) ? "x2" : "x3");
                if (more.Chance(30)) {
                    std::string const nested = more.Chance(50) ? "x2" : "x3";
                    switch (more.Pick(3)) {
                        case 0: from += " AND " + more.OnOne("x1"); break;
                        case 1: from += " AND x1.v <= " + nested + ".v"; break;
                        default: from += " AND COALESCE(" + nested + ".k, 0) < x1.v + 1"; break;
                    }
                }
            }
            if (g.Chance(30)) {
                from += " LEFT JOIN " + table() + " AS x4 ON " + g.Column(aliases[static_cast<std::size_t>(g.Pick(3))]) +
                        " = " + g.Column("x4");
                aliases.push_back("x4");
            }
            // x4's columns are no part of the names (ambiguous in both).
            bool const named = !apartColumns.empty() && aliases.back() != "x4";
            std::string text = "SELECT ";
            // SELECT * over USING or NATURAL shows the shared columns twice
            // here, once in SQLite.
            if (g.Chance(25) && !byColumns && !sharedInside) {
                text += "*";
            } else {
                for (std::size_t i = 0; i < aliases.size(); ++i) text += (i ? ", " : "") + aliases[i] + ".id";
                // x4's k is no part of the name (ambiguous in both).
                if (sharedInside && aliases.back() != "x4") text += ", k";
                if (named) text += ", " + apartColumns;
            }
            std::string where;
            int const conditions = g.Pick(3);
            for (int c = 0; c < conditions; ++c) where += (c ? " AND " : " WHERE ") + g.Where(aliases);
            if (named && apartNames.Chance(25)) {
                static char const* const tests[] = {" IS NULL", " IS NOT NULL", " > 1", " = ''"};
                std::string const name = apartColumns.substr(0, apartColumns.find(','));
                std::string const test = name == "s" ? tests[apartNames.Pick(2) * 3] : tests[apartNames.Pick(3)];
                where += (conditions ? " AND " : " WHERE ") + name + test;
            }
            text += " FROM " + from + where;
            // The name read through a derived table.
            if (named && apartColumns.find(',') == std::string::npos && apartNames.Chance(20))
                text = "SELECT q.c, q.n FROM (SELECT " + apartColumns + " AS c, x3.id AS n FROM " + from + where +
                       ") AS q";
            ExpectAsSqlite(text, seed, Compare::kMultiset, failures);
            // Beside it at times, drawn from a generator of its own: the name
            // a USING or NATURAL step in parentheses shares, read unqualified
            // from outside (ON, a later ON, WHERE, the select list, GROUP
            // BY); the items outside have no k of their own.
            JoinGenerator outside(seed + 9157u);
            if (outside.Chance(30))
                ExpectAsSqlite(NameSharedInsideReadFromOutside(outside, names), seed, Compare::kMultiset, failures);
            JoinGenerator later(seed + 9433u);
            JoinGenerator laterMore(seed + 9539u);
            JoinGenerator laterGroups(seed + 9601u);
            if (later.Chance(40))
                ExpectAsSqlite(LaterTableMetFromOutside(later, laterMore, laterGroups, names), seed, Compare::kMultiset,
                               failures);
            JoinGenerator whereInside(seed + 9677u);
            JoinGenerator whereShared(seed + 9733u);
            if (whereInside.Chance(40))
                ExpectAsSqlite(ListItemJoinedByTheWhereInside(whereInside, whereShared, names), seed,
                               Compare::kMultiset, failures);
            JoinGenerator crossed(seed + 9811u);
            JoinGenerator crossedOn(seed + 9967u);
            if (crossed.Chance(40))
                ExpectAsSqlite(CrossJoinsMetInAnotherOrder(crossed, crossedOn, names), seed, Compare::kMultiset,
                               failures);
            JoinGenerator overNulls(seed + 9857u);
            if (overNulls.Chance(40))
                ExpectAsSqlite(OuterItemMetByAValueOverNulls(overNulls, names), seed, Compare::kMultiset, failures);
            JoinGenerator twoLate(seed + 9901u);
            if (twoLate.Chance(40))
                ExpectAsSqlite(TwoJoinsMetByValuesOverALaterTable(twoLate, names), seed, Compare::kMultiset,
                               failures);
        }
    }
}

// A join of two or three tables in parentheses after a join of two (at
// times with a term beyond its equality in its ON), joined by INNER or
// LEFT JOIN ... ON an equality of an earlier table with
// the nested join's first table (or by RIGHT JOIN ... ON one of the first
// table with it), sometimes with a term on either side or
// over both beside it; the nested steps INNER or LEFT with terms of their
// own; sometimes a LEFT JOIN after it, and after all at times a RIGHT
// JOIN of a join in parentheses of its own (the items before it a group
// that may end where the nested one does); WHERE conditions over the
// NULLs. Others the nested join is built on its own for: a RIGHT or FULL step
// inside it, RIGHT or FULL outside with any first table, an ON whose
// equality meets a later table of it, USING or NATURAL outside (INNER or
// LEFT: SQLite refuses a column two earlier tables have under RIGHT and
// FULL), CROSS JOIN.
TEST_F(JoinRandomDifferential, RandomGroupsAfterSeveralItemsAnswerAsSqlite) {
    int const kRounds = DifferentialSeeds(6);
    constexpr int kQueriesPerRound = 40;
    int failures = 0;
    for (int round = FirstRound(); round < FirstRound() + kRounds; ++round) {
        std::vector<std::string> const names = LoadRound("g", 7000u, round);
        for (int q = 0; q < kQueriesPerRound && failures < 10; ++q) {
            unsigned const seed = 70000u + static_cast<unsigned>(round * kQueriesPerRound + q);
            JoinGenerator g(seed);
            static char const* const kinds[] = {"JOIN", "LEFT JOIN"};
            auto table = [&] { return names[static_cast<std::size_t>(g.Pick(4))]; };
            std::string from = table() + " AS x1 " + kinds[g.Pick(2)] + " " + table() + " AS x2 ON " + g.Column("x1") +
                               " = " + g.Column("x2");
            // Its own generator too: a term of the first ON beyond its link
            // (a RIGHT or FULL step after it keeps the nested join's rows
            // that term never judged), or an equality of a computed value.
            JoinGenerator rest(seed + 4243u);
            static char const* const terms[] = {" AND x1.v <= x2.v", " AND COALESCE(x1.k, x2.v) + 0 = x2.k",
                                                " AND x1.s IS NOT NULL"};
            if (rest.Chance(30)) from += terms[rest.Pick(3)];
            // Its own generator, so that the groups joined step by step stay
            // the queries they were.
            JoinGenerator apart(seed + 9191u);
            static char const* const anyKind[] = {"JOIN", "LEFT JOIN", "RIGHT JOIN", "FULL JOIN"};
            bool const outerInside = apart.Chance(35);
            auto nestedKind = [&] {
                char const* kind = kinds[g.Pick(2)];
                return outerInside && apart.Chance(60) ? anyKind[apart.Pick(4)] : kind;
            };
            std::string nested = table() + " AS x3 " + nestedKind() + " " + table() + " AS x4 ON " +
                                 g.Column("x3") + " = " + g.Column("x4");
            if (g.Chance(30)) nested += " AND " + g.OnOne(g.Chance(50) ? "x3" : "x4");
            std::vector<std::string> aliases = {"x1", "x2", "x3", "x4"};
            if (g.Chance(30)) {
                nested += std::string(" ") + nestedKind() + " " + table() + " AS x5 ON " +
                          g.Column(g.Chance(50) ? "x3" : "x4") + " = " + g.Column("x5");
                aliases.push_back("x5");
            }
            // RIGHT: the first two tables join the nested ones as a group,
            // linked by the first one's equality.
            JoinGenerator right(seed + 6161u);
            bool const keepsNested = right.Chance(30);
            std::string earlier = g.Chance(50) ? "x1" : "x2";
            if (keepsNested) earlier = "x1";
            std::string on = g.Column(earlier) + " = " + g.Column("x3");
            switch (g.Pick(5)) {
                case 0: on += " AND " + g.OnOne(earlier); break;
                case 1: on += " AND " + g.OnOne(aliases.back()); break;
                case 2: on += " AND " + earlier + ".v <= " + aliases.back() + ".v"; break;
                case 3: on += " AND COALESCE(x4.k, 0) < " + earlier + ".v + 1"; break;
                default: break;
            }
            std::string kind = keepsNested ? std::string("RIGHT JOIN") : std::string(kinds[g.Pick(2)]);
            // The equality meets the nested join's second table alone.
            if (apart.Chance(25)) on.replace(on.find("x3."), 3, "x4.");
            if (apart.Chance(30)) kind = anyKind[apart.Pick(4)];
            int const written = apart.Pick(10);
            if (written == 0 && (kind == "JOIN" || kind == "LEFT JOIN")) {
                static char const* const columns[] = {"k", "v", "k, v", "id", "s"};
                from += " " + kind + " (" + nested + ") USING (" + columns[apart.Pick(5)] + ")";
            } else if (written == 1 && (kind == "JOIN" || kind == "LEFT JOIN")) {
                from += " NATURAL " + kind + " (" + nested + ")";
            } else if (written == 2) {
                from += " CROSS JOIN (" + nested + ")";
            } else {
                from += " " + kind + " (" + nested + ") ON " + on;
            }
            if (g.Chance(25)) {
                from += " LEFT JOIN " + table() + " AS x6 ON " +
                        g.Column(aliases[static_cast<std::size_t>(g.Pick(static_cast<int>(aliases.size())))]) + " = " +
                        g.Column("x6");
                aliases.push_back("x6");
            }
            // At times a RIGHT JOIN of a join in parentheses after it all:
            // the items before become a group whose last table may end the
            // nested join's group too, each keeping its rows there.
            // (Not after USING or NATURAL: SQLite 3.40 then answers no row
            // at all, where the RIGHT JOIN keeps each row of its
            // parentheses.)
            JoinGenerator ending(seed + 6373u);
            if (written > 2 && ending.Chance(25)) {
                std::string const& from7 =
                    aliases[static_cast<std::size_t>(ending.Pick(static_cast<int>(aliases.size())))];
                std::string const met = ending.Chance(50) ? "x7" : "x8";
                from += " RIGHT JOIN (" + table() + " AS x7 " + anyKind[ending.Pick(4)] + " " +
                        names[static_cast<std::size_t>(ending.Pick(4))] + " AS x8 ON " + ending.Column("x7") + " = " +
                        ending.Column("x8") + ") ON " + ending.Column(from7) + " = " + ending.Column(met);
                if (ending.Chance(30)) from += " AND " + ending.OnOne(from7);
                aliases.push_back("x7");
                aliases.push_back("x8");
            }
            std::string text = "SELECT ";
            for (std::size_t i = 0; i < aliases.size(); ++i) text += (i ? ", " : "") + aliases[i] + ".id";
            text += " FROM " + from;
            int const conditions = g.Pick(3);
            for (int c = 0; c < conditions; ++c) text += (c ? " AND " : " WHERE ") + g.Where(aliases);
            ExpectAsSqlite(text, seed, Compare::kMultiset, failures);
        }
    }
}

// A chain of three to eight tables, each step USING (k), USING (k, s),
// USING (k, v) or NATURAL of any kind, at times one step's right side a
// join of two in parentheses (over k or NATURAL, any kind inside), and at
// times ON steps between: each step reads the name as the steps before
// left it (the first table's value, a RIGHT step's own side, the first
// with a row after a FULL one), carried from step to step. The select
// list: each table's id (which rows an outer step extended with NULLs),
// the names every step shared, unqualified, and one table's k; a chain of
// more than five grouped by k, counted. Where a chain has a RIGHT or FULL
// step, SQLite refuses any USING or NATURAL step over a name two earlier
// tables have unshared, and everywhere a USING outside parentheses over a
// name both tables inside have unshared: such chains share k alone there,
// and have no ON steps.
TEST_F(JoinRandomDifferential, RandomChainsOfUsingAndNaturalStepsAnswerAsSqlite) {
    int const kRounds = DifferentialSeeds(8);
    constexpr int kQueriesPerRound = 40;
    int failures = 0;
    static char const* const kNames[] = {"id", "k", "v", "s"};
    for (int round = FirstRound(); round < FirstRound() + kRounds; ++round) {
        std::vector<std::string> const names = LoadRound("u", 8200u, round);
        for (int q = 0; q < kQueriesPerRound && failures < 10; ++q) {
            unsigned const seed = 82000u + static_cast<unsigned>(round * kQueriesPerRound + q);
            JoinGenerator g(seed);
            static char const* const kinds[] = {"JOIN", "LEFT JOIN", "RIGHT JOIN", "FULL JOIN"};
            bool const outer = g.Chance(60);
            auto kindOf = [&] { return std::string(kinds[g.Pick(outer ? 4 : 2)]); };
            auto table = [&] { return names[static_cast<std::size_t>(g.Pick(4))]; };
            // Whether every step so far shared the name (by kNames).
            bool merged[4] = {true, true, true, true};
            auto unmergedAmong = [&](std::vector<int> const& columns) {
                return std::any_of(columns.begin(), columns.end(), [&](int c) { return !merged[c]; });
            };
            // A step's columns: by kNames; all four for NATURAL.
            auto draw = [&](std::vector<int>& columns) -> std::string {
                switch (g.Pick(5)) {
                    case 0: columns = {0, 1, 2, 3}; return "NATURAL";
                    case 1: columns = {1, 3}; return "USING (k, s)";
                    case 2: columns = {1, 2}; return "USING (k, v)";
                    default: columns = {1}; return "USING (k)";
                }
            };
            auto place = [](std::string const& kind, std::string const& form, std::string const& right) {
                return form == "NATURAL" ? " NATURAL " + kind + " " + right : " " + kind + " " + right + " " + form;
            };
            int const count = 3 + g.Pick(6);
            std::vector<std::string> aliases = {"x1"};
            std::string from = table() + " AS x1";
            bool nested = false;
            while (static_cast<int>(aliases.size()) < count) {
                std::string const kind = kindOf();
                std::vector<int> columns;
                std::string form = draw(columns);
                bool const several = aliases.size() > 1;
                if (outer && several && unmergedAmong(columns)) {
                    columns = {1};
                    form = "USING (k)";
                }
                if (!outer && several && g.Chance(10)) {
                    // An ON step: the name no longer one column of them all.
                    std::string const a = "x" + std::to_string(aliases.size() + 1);
                    from += " " + kind + " " + table() + " AS " + a + " ON " + a + ".k = " +
                            aliases[static_cast<std::size_t>(g.Pick(static_cast<int>(aliases.size())))] + ".k";
                    aliases.push_back(a);
                    for (bool& m : merged) m = false;
                    continue;
                }
                if (!nested && count - static_cast<int>(aliases.size()) >= 2 && g.Chance(25)) {
                    nested = true;
                    std::string const a = "x" + std::to_string(aliases.size() + 1);
                    std::string const b = "x" + std::to_string(aliases.size() + 2);
                    std::vector<int> inside;
                    std::string const insideForm = g.Chance(50) ? std::string("NATURAL") : (inside = {1}, "USING (k)");
                    if (insideForm == "NATURAL") inside = {0, 1, 2, 3};
                    std::string const group =
                        "(" + table() + " AS " + a + place(kindOf(), insideForm, table() + " AS " + b) + ")";
                    if (inside.size() == 1) {
                        columns = {1};
                        form = "USING (k)";
                    }
                    from += place(kind, form, group);
                    aliases.push_back(a);
                    aliases.push_back(b);
                    for (int c = 0; c < 4; ++c)
                        merged[c] = merged[c] && std::count(columns.begin(), columns.end(), c) &&
                                    std::count(inside.begin(), inside.end(), c);
                    continue;
                }
                std::string const a = "x" + std::to_string(aliases.size() + 1);
                from += place(kind, form, table() + " AS " + a);
                aliases.push_back(a);
                for (int c = 0; c < 4; ++c) merged[c] = merged[c] && std::count(columns.begin(), columns.end(), c);
            }
            std::string shared;
            for (int c = 0; c < 4; ++c)
                if (merged[c]) shared += std::string(", ") + kNames[c];
            std::string const one = aliases[static_cast<std::size_t>(g.Pick(static_cast<int>(aliases.size())))];
            std::string text;
            if (aliases.size() > 5) {
                // The rows multiply with each step: counted by k.
                std::string const key = merged[1] ? "k" : "x1.k";
                text = "SELECT " + key + ", COUNT(*)";
                for (std::string const& alias : aliases) text += ", COUNT(" + alias + ".id), SUM(" + alias + ".id)";
                text += " FROM " + from + " GROUP BY " + key;
            } else {
                text = "SELECT " + one + ".k" + shared;
                for (std::string const& alias : aliases) text += ", " + alias + ".id";
                text += " FROM " + from;
                if (merged[1] && g.Chance(25)) text += g.Chance(50) ? " WHERE k IS NULL" : " WHERE k > 1";
            }
            ExpectAsSqlite(text, seed, Compare::kMultiset, failures);
        }
    }
}

// The same joins grouped: zero to two keys of the joined tables, the
// aggregates over one side or over two, HAVING over aggregates and keys by
// their qualified names, ORDER BY over every column sometimes.
TEST_F(JoinRandomDifferential, RandomGroupedJoinsAnswerAsSqlite) {
    int const kRounds = DifferentialSeeds(8);
    constexpr int kQueriesPerRound = 40;
    int failures = 0;
    for (int round = FirstRound(); round < FirstRound() + kRounds; ++round) {
        std::string const view = "g" + std::to_string(round) + "v";
        std::vector<std::string> const names = LoadRound("g", 3000u, round, 4, view);
        for (int q = 0; q < kQueriesPerRound && failures < 10; ++q) {
            unsigned const seed = 50000u + static_cast<unsigned>(round * kQueriesPerRound + q);
            JoinGenerator g(seed);
            RandomJoin const join = MakeRandomJoin(g, seed, names, view);
            auto alias = [&] { return join.aliases[static_cast<std::size_t>(g.Pick(static_cast<int>(join.aliases.size())))]; };
            std::vector<std::string> keys;
            int const keyCount = g.Pick(3);
            for (int k = 0; k < keyCount; ++k) {
                std::string const key = g.Chance(25) ? alias() + ".s" : g.Column(alias());
                if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
            }
            std::vector<std::string> items;
            for (auto const& key : keys)
                if (g.Chance(75)) items.push_back(key);
            int const aggregates = 1 + g.Pick(3);
            for (int a = 0; a < aggregates; ++a) {
                std::string const x = alias(), y = alias();
                std::string const distinct = g.Chance(20) ? "DISTINCT " : "";
                switch (g.Pick(8)) {
                    case 0: items.push_back("COUNT(*)"); break;
                    case 1: items.push_back("COUNT(" + distinct + g.Column(x) + ")"); break;
                    case 2: items.push_back("SUM(" + distinct + x + ".v)"); break;
                    case 3: items.push_back("MIN(" + x + ".s)"); break;
                    case 4: items.push_back("MAX(" + g.Column(x) + ")"); break;
                    case 5: items.push_back("AVG(" + distinct + x + ".k)"); break;
                    case 6: items.push_back("SUM(" + x + ".v + " + y + ".k)"); break;
                    default: items.push_back("COUNT(" + distinct + x + ".s)"); break;
                }
            }
            std::string text = join.with + "SELECT ";
            for (std::size_t i = 0; i < items.size(); ++i) text += (i ? ", " : "") + items[i];
            text += " FROM " + join.from;
            for (std::size_t c = 0; c < join.where.size(); ++c) text += (c ? " AND " : " WHERE ") + join.where[c];
            for (std::size_t k = 0; k < keys.size(); ++k) text += (k ? ", " : " GROUP BY ") + keys[k];
            if (g.Chance(40)) {
                switch (g.Pick(4)) {
                    case 0: text += " HAVING COUNT(*) > " + std::to_string(g.Pick(3)); break;
                    case 1: text += " HAVING SUM(" + alias() + ".v) > " + std::to_string(g.Pick(6)); break;
                    case 2:
                        text += keys.empty() ? " HAVING COUNT(*) >= 0"
                                             : " HAVING " + keys[0] + " IS NOT NULL OR COUNT(*) > 1";
                        break;
                    default:
                        text += keys.empty() ? " HAVING MAX(" + alias() + ".id) > 2"
                                             : " HAVING " + keys.back() + " IS NULL AND MIN(" + alias() + ".v) < 4";
                        break;
                }
            }
            Compare mode = Compare::kMultiset;
            if (g.Chance(30)) {
                // At times first by the keys not selected (a total order
                // still: the keys tell the groups apart), drawn last.
                std::string order;
                for (auto const& key : keys)
                    if (std::find(items.begin(), items.end(), key) == items.end() && g.Chance(70))
                        order += (order.empty() ? "" : ", ") + key + (g.Chance(30) ? " DESC" : "");
                for (std::size_t i = 1; i <= items.size(); ++i) order += (order.empty() ? "" : ", ") + std::to_string(i);
                text += " ORDER BY " + order;
                mode = Compare::kOrdered;
            }
            ExpectAsSqlite(text, seed, mode, failures, join.PeerText(text));
        }
    }
}

// A subquery over one of the round's tables, a join of two (whose ON may
// read the outer row) or a derived table over one (which may read the
// outer row too), correlated to
// the outer alias x or not; its column, its condition and its source drawn
// from the seed.
struct RandomSubquery {
    std::string source, column, condition;

    std::string Select(std::string const& what) const {
        return "SELECT " + what + " FROM " + source + (condition.empty() ? "" : " WHERE " + condition);
    }
    // The same rows' test `x op column` as a condition of SQLite's
    // EXISTS, which has no quantified comparisons.
    std::string Where(std::string const& also) const {
        return "SELECT 1 FROM " + source + " WHERE " + (condition.empty() ? "" : "(" + condition + ") AND ") + also;
    }
};

RandomSubquery MakeRandomSubquery(JoinGenerator& g, std::vector<std::string> const& names) {
    RandomSubquery made;
    auto table = [&] { return names[static_cast<std::size_t>(g.Pick(static_cast<int>(names.size())))]; };
    std::string const first = table();
    made.source = first + " AS y";
    std::vector<std::string> inner = {"y"};
    if (g.Chance(25)) {
        std::string on = g.Column("y") + " = " + g.Column("z");
        // At times values over each side that read the outer row too: each
        // run of the join keys by that row's values (NULL among them).
        if (g.Chance(40)) {
            std::string const y = g.Column("y"), z = g.Column("z"), x = g.Column("x");
            switch (g.Pick(5)) {
                case 0: on = y + " + " + x + " = " + z; break;
                case 1: on = z + " = " + y + " * " + x; break;
                case 2: on = y + " - " + x + " = " + z + " + 1"; break;
                case 3: on = "COALESCE(" + y + ", " + x + ") = " + z; break;
                default: on = y + " + " + x + " = " + z + " AND " + g.OnOne("z"); break;
            }
        }
        made.source += std::string(g.Chance(50) ? " JOIN " : " LEFT JOIN ") + table() + " AS z ON " + on;
        inner.push_back("z");
    }
    std::string const& from = inner[static_cast<std::size_t>(g.Pick(static_cast<int>(inner.size())))];
    made.column = g.Column(from);
    switch (g.Pick(6)) {
        case 0: break;
        case 1: made.condition = g.OnOne(inner.back()); break;
        case 2: made.condition = "y.k = x.k"; break;
        case 3: made.condition = from + ".v < x.v"; break;
        case 4: made.condition = "y.id <> x.id AND " + g.OnOne("y"); break;
        default: made.condition = g.Column("y") + " = " + g.Column("x"); break;
    }
    // At times y is a derived table over that table, which may read the
    // outer row too: the subquery then runs again for each row.
    if (inner.size() == 1 && g.Chance(15)) {
        static char const* const reads[] = {"w.k = x.k", "w.id <> x.id", "w.v < x.v", "w.k IS NOT NULL"};
        made.source = "(SELECT * FROM " + first + " AS w WHERE " + reads[g.Pick(4)] + ") AS y";
    }
    return made;
}

// A condition of the outer query over a subquery: `same` when both engines
// read it alike (it may then stand under NOT or beside an OR), else only
// as a condition of its own, SQLite's text given apart.
struct SubqueryCondition {
    std::string ours, sqlite;
    bool same = true;
};

SubqueryCondition MakeSubqueryCondition(JoinGenerator& g, std::vector<std::string> const& names) {
    RandomSubquery const sub = MakeRandomSubquery(g, names);
    std::string const outer = g.Column("x");
    static char const* const ops[] = {"<", "<=", ">", ">="};
    SubqueryCondition made;
    switch (g.Pick(10)) {
        case 0: made.ours = outer + " IN (" + sub.Select(sub.column) + ")"; break;
        case 1: made.ours = outer + " NOT IN (" + sub.Select(sub.column) + ")"; break;
        case 2: made.ours = "EXISTS (" + sub.Select("1") + ")"; break;
        case 3: made.ours = "NOT EXISTS (" + sub.Select("1") + ")"; break;
        case 4:
            made.ours = outer + " = ANY (" + sub.Select(sub.column) + ")";
            made.sqlite = outer + " IN (" + sub.Select(sub.column) + ")";
            break;
        case 5:
            made.ours = outer + " <> ALL (" + sub.Select(sub.column) + ")";
            made.sqlite = outer + " NOT IN (" + sub.Select(sub.column) + ")";
            break;
        case 6: {
            std::string const op = ops[g.Pick(4)];
            made.ours = outer + " " + op + (g.Chance(50) ? " ANY (" : " SOME (") + sub.Select(sub.column) + ")";
            made.sqlite = "EXISTS (" + sub.Where(outer + " " + op + " " + sub.column) + ")";
            made.same = false;
            break;
        }
        case 7: {
            std::string const op = ops[g.Pick(4)];
            made.ours = outer + " " + op + " ALL (" + sub.Select(sub.column) + ")";
            made.sqlite = "NOT EXISTS (" + sub.Where("(" + outer + " " + op + " " + sub.column + ") IS NOT 1") + ")";
            made.same = false;
            break;
        }
        case 8: {
            static char const* const aggregates[] = {"MAX", "MIN", "COUNT", "SUM"};
            made.ours = outer + " " + ops[g.Pick(4)] + " (" +
                        sub.Select(std::string(aggregates[g.Pick(4)]) + "(" + sub.column + ")") + ")";
            break;
        }
        default:
            made.ours = "(" + sub.Select("COUNT(*)") + ") > " + std::to_string(g.Pick(3));
            break;
    }
    if (made.sqlite.empty()) made.sqlite = made.ours;
    return made;
}

// Queries over one table x with one or two subquery conditions in WHERE
// (under NOT or OR where both engines read them alike) and sometimes
// subqueries in the select list (a count, an aggregate, an IN as a value),
// some ordered and limited.
TEST_F(JoinRandomDifferential, RandomSubqueriesAnswerAsSqlite) {
    int const kRounds = DifferentialSeeds(8);
    constexpr int kQueriesPerRound = 60;
    int failures = 0;
    for (int round = FirstRound(); round < FirstRound() + kRounds; ++round) {
        std::vector<std::string> const names = LoadRound("q", 7000u, round, 3);
        for (int q = 0; q < kQueriesPerRound && failures < 10; ++q) {
            unsigned const seed = 120000u + static_cast<unsigned>(round * kQueriesPerRound + q);
            JoinGenerator g(seed);
            std::string ours = "SELECT x.id", sqlite = ours;
            if (g.Chance(30)) {
                RandomSubquery const sub = MakeRandomSubquery(g, names);
                std::string item;
                switch (g.Pick(3)) {
                    case 0: item = "(" + sub.Select("COUNT(*)") + ")"; break;
                    case 1: item = "(" + sub.Select("MAX(" + sub.column + ")") + ")"; break;
                    default: item = "CASE WHEN " + g.Column("x") + " IN (" + sub.Select(sub.column) +
                                    ") THEN 1 WHEN " + g.Column("x") + " NOT IN (" + sub.Select(sub.column) +
                                    ") THEN 0 END";
                }
                ours += ", " + item;
                sqlite += ", " + item;
            }
            std::string const from = " FROM " + names[static_cast<std::size_t>(g.Pick(3))] + " AS x";
            ours += from;
            sqlite += from;
            int const conditions = 1 + g.Pick(2);
            for (int c = 0; c < conditions; ++c) {
                SubqueryCondition cond = MakeSubqueryCondition(g, names);
                if (cond.same && g.Chance(25)) {
                    cond.ours = "NOT (" + cond.ours + ")";
                    cond.sqlite = "NOT (" + cond.sqlite + ")";
                } else if (cond.same && g.Chance(25)) {
                    std::string const other = g.OnOne("x");
                    cond.ours = "(" + cond.ours + " OR " + other + ")";
                    cond.sqlite = "(" + cond.sqlite + " OR " + other + ")";
                }
                ours += (c ? " AND " : " WHERE ") + cond.ours;
                sqlite += (c ? " AND " : " WHERE ") + cond.sqlite;
            }
            Compare mode = Compare::kMultiset;
            if (g.Chance(20)) {
                std::string const tail = " ORDER BY x.id LIMIT " + std::to_string(1 + g.Pick(5)) + " OFFSET " +
                                         std::to_string(g.Pick(3));
                ours += tail;
                sqlite += tail;
                mode = Compare::kOrdered;
            }
            SCOPED_TRACE(ours);
            std::string const diff = DiffersAsText(ours, ours == sqlite ? nullptr : sqlite.c_str(), mode);
            EXPECT_EQ(diff, "") << "seed " << seed << "\nSQLite: " << sqlite;
            if (!diff.empty()) ++failures;
        }
    }
}

// UNION, UNION ALL, EXCEPT and INTERSECT of two queries, or of three
// (UNION, UNION ALL and EXCEPT only, which both engines read from the left),
// over two columns with NULLs and repeats, an operand filtered or over a
// named query (WITH), the whole ordered by both columns and limited or not.
TEST_F(JoinRandomDifferential, RandomSetOperationsAnswerAsSqlite) {
    int const kRounds = DifferentialSeeds(8);
    constexpr int kQueriesPerRound = 50;
    int failures = 0;
    for (int round = FirstRound(); round < FirstRound() + kRounds; ++round) {
        std::vector<std::string> const names = LoadRound("u", 8000u, round, 3);
        for (int q = 0; q < kQueriesPerRound && failures < 10; ++q) {
            unsigned const seed = 160000u + static_cast<unsigned>(round * kQueriesPerRound + q);
            JoinGenerator g(seed);
            static char const* const pairs[] = {"{}.k, {}.v", "{}.v, {}.s", "{}.k, {}.s", "{}.id, {}.k"};
            std::string const columns = pairs[g.Pick(4)];
            auto operand = [&](int i) {
                std::string const alias = "o" + std::to_string(i);
                std::string list = columns;
                for (std::size_t at; (at = list.find("{}")) != std::string::npos;) list.replace(at, 2, alias);
                std::string text = "SELECT " + list + " FROM " + names[static_cast<std::size_t>(g.Pick(3))] + " AS " + alias;
                if (g.Chance(50)) text += " WHERE " + g.OnOne(alias);
                return text;
            };
            int const operands = g.Chance(30) ? 3 : 2;
            std::string text = operand(1);
            for (int i = 2; i <= operands; ++i) {
                static char const* const all[] = {" UNION ", " UNION ALL ", " EXCEPT ", " INTERSECT "};
                text += all[g.Pick(operands == 3 ? 3 : 4)] + operand(i);
            }
            Compare mode = Compare::kMultiset;
            if (g.Chance(40)) {
                text += " ORDER BY 1, 2";
                if (g.Chance(60)) text += " LIMIT " + std::to_string(g.Pick(6)) + " OFFSET " + std::to_string(g.Pick(3));
                mode = Compare::kOrdered;
            }
            ExpectAsSqlite(text, seed, mode, failures);
        }
    }
}

// Joins over links: p (id unique), q (pk: a link on values to p.id, NULL
// or a key of p; op: an ObjectPtr to p) and r, with a binary link p-r of
// random pairs; two or three tables joined INNER, LEFT, RIGHT or FULL over a link named in ON, the
// ObjectPtr's equality with p's RecID, or a plain equality, then WHERE
// conditions that reach the NULLs the outer joins add. SQLite joins over
// p.id = q.pk, q.op = p.rowid and its junction table.
TEST_F(JoinRandomDifferential, RandomJoinsOverLinksAnswerAsSqlite) {
    int const kRounds = DifferentialSeeds(8);
    constexpr int kQueriesPerRound = 50;
    int failures = 0;
    for (int round = FirstRound(); round < FirstRound() + kRounds; ++round) {
        JoinGenerator g0(11000u + static_cast<unsigned>(round));
        std::string const tag = "l" + std::to_string(round);
        std::string const p = tag + "p", q = tag + "q", r = tag + "r";
        std::string const values = tag + "pq", binary = tag + "pr";
        TableSpec tp = g0.Table(p);
        TableSpec tq;
        tq.name = q;
        tq.columns = {{"id", kTypeLong, 0, true, "INTEGER"},
                      {"pk", kTypeLong, 0, true, "INTEGER"},
                      {"w", kTypeLong, 0, false, "INTEGER"},
                      {"op", kTypeObjectPtr, 0, false, "INTEGER"}};
        tq.columns[0].unique = true;
        tq.columns[3].target = p;
        int const parents = static_cast<int>(tp.rows.size());
        int const children = g0.Chance(10) ? 0 : 1 + g0.Pick(12);
        auto maybe = [&](int span) { return g0.Chance(20) || span == 0 ? Cell::Null() : Cell::Int(1 + g0.Pick(span)); };
        for (int i = 1; i <= children; ++i)
            tq.rows.push_back({Cell::Int(i), maybe(parents),
                               g0.Chance(20) ? Cell::Null() : Cell::Int(g0.Pick(5)), maybe(parents)});
        TableSpec tr = g0.Table(r);
        Load(tp);
        Load(tq);
        Load(tr);
        LoadLink({LinkSpec::kOnValues, values, p, "id", q, "pk", {}});
        std::vector<std::pair<int, int>> pairs;
        int const rights = static_cast<int>(tr.rows.size());
        for (int a = 1; a <= parents; ++a)
            for (int b = 1; b <= rights; ++b)
                if (g0.Chance(20)) pairs.emplace_back(a, b);
        LoadLink({LinkSpec::kBinary, binary, p, "", r, "", pairs});
        Reopen();
        for (int n = 0; n < kQueriesPerRound && failures < 10; ++n) {
            unsigned const seed = 200000u + static_cast<unsigned>(round * kQueriesPerRound + n);
            JoinGenerator g(seed);
            static char const* const kinds[] = {"JOIN", "LEFT JOIN", "RIGHT JOIN", "FULL JOIN"};
            std::string const first = kinds[g.Pick(4)];
            bool const qFirst = g.Chance(30);
            std::string ours = "SELECT " + p + ".id, " + q + ".id", theirs = ours;
            std::string oursFrom = " FROM " + (qFirst ? q : p) + " " + first + " " + (qFirst ? p : q) + " ON ";
            std::string theirsFrom = oursFrom;
            switch (g.Pick(4)) {
                case 0:
                    oursFrom += values;
                    theirsFrom += p + ".id = " + q + ".pk";
                    break;
                case 1:
                    oursFrom += q + ".op = " + p + ".RecID";
                    theirsFrom += q + ".op = " + p + ".rowid";
                    break;
                case 2:
                    oursFrom += q + "_op";
                    theirsFrom += q + ".op = " + p + ".rowid";
                    break;
                default: {
                    std::string const eq = q + ".w = " + p + ".k";
                    oursFrom += eq;
                    theirsFrom += eq;
                }
            }
            std::vector<std::string> aliases = {p, q};
            // The binary link to r after the first step: INNER or LEFT, p kept.
            if (g.Chance(40)) {
                bool const left = g.Chance(50) && first != "RIGHT JOIN" && first != "FULL JOIN";
                ours += ", " + r + ".id";
                theirs += ", " + r + ".id";
                if (left) {
                    oursFrom += " LEFT JOIN " + r + " ON " + binary;
                    theirsFrom += " LEFT JOIN (SELECT " + binary + ".l, " + r + ".* FROM " + binary + " JOIN " + r +
                                  " ON " + r + ".rowid = " + binary + ".r) AS " + r + " ON " + r + ".l = " + p +
                                  ".rowid";
                } else {
                    oursFrom += " JOIN " + r + " ON " + binary;
                    theirsFrom += " JOIN " + binary + " ON " + binary + ".l = " + p + ".rowid JOIN " + r + " ON " +
                                  r + ".rowid = " + binary + ".r";
                }
                aliases.push_back(r);
            }
            ours += oursFrom;
            theirs += theirsFrom;
            int const conditions = g.Pick(3);
            for (int c = 0; c < conditions; ++c) {
                std::string const& x = aliases[static_cast<std::size_t>(g.Pick(static_cast<int>(aliases.size())))];
                std::string cond;
                switch (g.Pick(4)) {
                    case 0: cond = x + ".id IS NULL"; break;
                    case 1: cond = x + ".id > " + std::to_string(g.Pick(4)); break;
                    case 2: cond = x == q ? q + ".w IS NOT NULL" : x + ".v > " + std::to_string(g.Pick(5)); break;
                    default: cond = x == q ? "COALESCE(" + q + ".w, 0) = 0" : x + ".s IS NULL"; break;
                }
                ours += (c ? " AND " : " WHERE ") + cond;
                theirs += (c ? " AND " : " WHERE ") + cond;
            }
            SCOPED_TRACE(ours);
            std::string const diff = DiffersAsText(ours, theirs.c_str(), Compare::kMultiset);
            EXPECT_EQ(diff, "") << "seed " << seed << "\nSQLite: " << theirs;
            if (!diff.empty()) ++failures;
        }
    }
}

// Joins on keys no index holds between sides of very different sizes: the
// smaller side (after its filter) is read into the table the larger one is
// matched against, whichever side of the join it stands on. s of 1 to 12
// rows and b of 20 to 300, each with an integer key k and a real key r
// (k or k + 0.5 or NULL) and a filter column f; joined INNER, LEFT, RIGHT
// and FULL in either order, on k = k, k = r and r = k, some with a third
// table after the first step; some records of b deleted and both
// databases reopened before the queries. The keys of a round lie close
// together (the table found by offset), or spread far apart over negative
// and positive values with enough distinct ones to be hashed, or near both
// ends of k's range, so that they span it.
TEST_F(JoinRandomDifferential, RandomUnindexedJoinsOfUnequalSidesAnswerAsSqlite) {
    int const kRounds = DifferentialSeeds(6);
    constexpr int kQueriesPerRound = 40;
    int failures = 0;
    for (int round = FirstRound(); round < FirstRound() + kRounds; ++round) {
        JoinGenerator g0(31000u + static_cast<unsigned>(round));
        std::string const s = "u" + std::to_string(round) + "s", b = "u" + std::to_string(round) + "b";
        int const spread = round % 3;
        // k is a 32-bit integer.
        auto Key = [spread](int v) -> long long {
            if (spread == 1) return (v - 30) * 70'000'009LL;
            if (spread == 2) return v % 2 ? std::numeric_limits<std::int32_t>::max() - v
                                          : std::numeric_limits<std::int32_t>::min() + v;
            return v;
        };
        auto table = [&](std::string const& name, int rows) {
            TableSpec t;
            t.name = name;
            t.columns = {{"id", kTypeLong, 0, true, "INTEGER"},
                         {"k", kTypeLong, 0, false, "INTEGER"},
                         {"r", kTypeDouble, 0, false, "REAL"},
                         {"f", kTypeLong, 0, false, "INTEGER"}};
            t.columns[0].unique = true;
            for (int i = 1; i <= rows; ++i) {
                Cell k = g0.Chance(10) ? Cell::Null() : Cell::Int(Key(g0.Pick(spread == 0 ? 15 : 60)));
                Cell r = g0.Chance(10) ? Cell::Null()
                                       : Cell::Real(static_cast<double>(Key(g0.Pick(spread == 0 ? 15 : 60))) +
                                                    (g0.Chance(30) ? 0.5 : 0.0));
                t.rows.push_back({Cell::Int(i), k, r, Cell::Int(g0.Pick(10))});
            }
            return t;
        };
        TableSpec const ts = table(s, 1 + g0.Pick(12));
        TableSpec const tb = table(b, 20 + g0.Pick(281));
        Load(ts);
        Load(tb);
        for (int d = 0; d < 5; ++d) DeleteBoth(b, "id", 1 + g0.Pick(static_cast<int>(tb.rows.size())));
        Reopen();
        for (int n = 0; n < kQueriesPerRound && failures < 10; ++n) {
            unsigned const seed = 310000u + static_cast<unsigned>(round * kQueriesPerRound + n);
            JoinGenerator g(seed);
            static char const* const kinds[] = {"JOIN", "LEFT JOIN", "RIGHT JOIN", "FULL JOIN"};
            static char const* const keys[][2] = {{"k", "k"}, {"k", "r"}, {"r", "k"}};
            bool const smallFirst = g.Chance(50);
            std::string const x = smallFirst ? s : b, y = smallFirst ? b : s;
            auto const& key = keys[g.Pick(3)];
            std::string text = "SELECT " + x + ".id, " + y + ".id";
            std::string from = " FROM " + x + " " + kinds[g.Pick(4)] + " " + y + " ON " + x + "." + key[0] + " = " +
                               y + "." + key[1];
            if (g.Chance(30)) {
                // A third table after the first step: the rows so far drive.
                text += ", c.id";
                from += std::string(" ") + kinds[g.Pick(2)] + " " + (g.Chance(50) ? s : b) + " AS c ON " + y +
                        ".k = c." + (g.Chance(50) ? "k" : "r");
            }
            std::vector<std::string> where;
            if (g.Chance(60)) where.push_back(s + ".f < " + std::to_string(1 + g.Pick(9)));
            if (g.Chance(40)) where.push_back(b + ".f >= " + std::to_string(g.Pick(9)));
            if (g.Chance(15)) where.push_back(y + ".id IS NULL");
            text += from;
            for (std::size_t c = 0; c < where.size(); ++c) text += (c == 0 ? " WHERE " : " AND ") + where[c];
            ExpectAsSqlite(text, seed, Compare::kMultiset, failures);
        }
    }
}


// Joins whose conditions pair the rows by no key: a step of any kind (an
// outer one keeping its rows without partner, a CROSS JOIN met in the
// WHERE) over comparisons of both sides, NULL-reading expressions, a
// disjunction, and subqueries uncorrelated (a value, NULL, no row, a set
// with NULLs, EXISTS) or reading both sides; at
// times a third table by such a step or by a key, at times a WHERE over
// both sides holding a subquery, ordered by every id at times. Each step
// judges its pairs as it makes them, and answers as SQLite.
TEST_F(JoinRandomDifferential, RandomJoinsPairedByNoKeyAnswerAsSqlite) {
    int const kRounds = DifferentialSeeds(8);
    constexpr int kQueriesPerRound = 40;
    int failures = 0;
    for (int round = FirstRound(); round < FirstRound() + kRounds; ++round) {
        std::vector<std::string> const names = LoadRound("n", 41000u, round);
        for (int q = 0; q < kQueriesPerRound && failures < 10; ++q) {
            unsigned const seed = 410000u + static_cast<unsigned>(round) * kQueriesPerRound + static_cast<unsigned>(q);
            JoinGenerator g(seed);
            auto table = [&] { return names[static_cast<std::size_t>(g.Pick(4))]; };
            static char const* const kinds[] = {"JOIN", "LEFT JOIN", "RIGHT JOIN", "FULL JOIN", "CROSS JOIN"};
            // A condition over a and b (aliases) by no key.
            auto pairing = [&](std::string const& a, std::string const& b) {
                std::string const inner = table() + " AS q" + std::to_string(g.Pick(100));
                std::string const alias = inner.substr(inner.rfind(' ') + 1);
                switch (g.Pick(9)) {
                    case 0: return a + ".v > " + b + ".k + " + std::to_string(g.Pick(4));
                    case 1: return "COALESCE(" + b + ".v, 3) < " + a + ".k";
                    case 2: return a + ".s < " + b + ".s";
                    case 3:
                        // A subquery that reads no row of the join: one value, or one set, the whole run.
                        switch (g.Pick(6)) {
                            case 0: return a + ".v + " + b + ".v > (SELECT MIN(" + alias + ".v) FROM " + inner + ")";
                            case 1:
                                return a + ".k - " + b + ".v < (SELECT AVG(" + alias + ".k) FROM " + inner + ")";
                            case 2:
                                return "(" + a + ".v > " + b + ".k + (SELECT MAX(" + alias + ".v) FROM " + inner +
                                       " WHERE " + alias + ".id < 0) OR " + b + ".v IS NULL)";
                            case 3:
                                return a + ".v - " + b + ".v NOT IN (SELECT " + alias + ".k FROM " + inner + ")";
                            case 4:
                                return "(" + a + ".v < " + b + ".v OR EXISTS (SELECT 1 FROM " + inner + " WHERE " +
                                       alias + ".v > " + std::to_string(g.Pick(6)) + "))";
                            default:
                                return a + ".k BETWEEN " + b + ".v AND (SELECT " + alias + ".v FROM " + inner +
                                       " WHERE " + alias + ".id = " + std::to_string(1 + g.Pick(6)) + ")";
                        }
                    case 4:
                        return a + ".k <> " + b + ".k AND " + b + ".v > (SELECT MAX(" + alias + ".k) FROM " + inner +
                               " WHERE " + alias + ".id > " + a + ".id)";
                    case 5:
                        return "EXISTS (SELECT 1 FROM " + inner + " WHERE " + alias + ".k = " + a + ".k + " + b +
                               ".v)";
                    case 6: return a + ".id + " + b + ".id IN (SELECT " + alias + ".v FROM " + inner + ")";
                    case 7: return "(" + a + ".v > " + b + ".v OR " + b + ".s IS NULL)";
                    default:
                        return "NOT EXISTS (SELECT 1 FROM " + inner + " WHERE " + alias + ".v = " + a + ".v AND " +
                               alias + ".k < " + b + ".k)";
                }
            };
            std::vector<std::string> aliases = {"x1", "x2"};
            std::vector<std::string> where;
            std::string const kind = kinds[g.Pick(5)];
            std::string from = table() + " AS x1 " + kind + " " + table() + " AS x2";
            if (kind == "CROSS JOIN")
                where.push_back(pairing("x1", "x2"));
            else
                from += " ON " + pairing("x1", "x2");
            if (g.Chance(35)) {
                std::string const later = kinds[g.Pick(5)];
                from += " " + later + " " + table() + " AS x3";
                std::string const& other = aliases[static_cast<std::size_t>(g.Pick(2))];
                std::string const on = g.Chance(30) ? "x3.k = " + other + ".k" : pairing("x3", other);
                if (later == "CROSS JOIN")
                    where.push_back(on);
                else
                    from += " ON " + on;
                aliases.push_back("x3");
            }
            if (g.Chance(25)) where.push_back(pairing(aliases.back(), aliases.front()));
            if (g.Chance(15)) where.push_back(aliases[static_cast<std::size_t>(g.Pick(2))] + ".id IS NULL");
            std::string text = "SELECT ";
            for (std::size_t i = 0; i < aliases.size(); ++i) text += (i ? ", " : "") + aliases[i] + ".id";
            if (g.Chance(30)) text += ", x2.v + x1.k";
            text += " FROM " + from;
            for (std::size_t c = 0; c < where.size(); ++c) text += (c ? " AND " : " WHERE ") + where[c];
            Compare mode = Compare::kMultiset;
            if (g.Chance(20)) {
                text += " ORDER BY ";
                for (std::size_t i = 0; i < aliases.size(); ++i) text += (i ? ", " : "") + aliases[i] + ".id";
                mode = Compare::kOrdered;
            }
            ExpectAsSqlite(text, seed, mode, failures);
        }
    }
}


// One prepared join keyed by a value over a placeholder, bound in turn to
// an integer, a real, a text and NULL (and again to an integer): through
// the statement's binding and through a row of the host's whose value is
// replaced in place, each run answers as SQLite. The plan of each kind
// keys its steps: no step makes a row for every pair of records.
TEST_F(JoinRandomDifferential, APreparedJoinRunsKeyedWhateverKindIsBound) {
    int const kRounds = DifferentialSeeds(4);
    int failures = 0;
    static char const* const kForms[] = {
        "SELECT s.id, b.id FROM {s} AS s JOIN {b} AS b ON s.k + ? = b.k",
        "SELECT s.id, b.id FROM {b} AS b JOIN {s} AS s ON b.k = s.k * ?",
        "SELECT s.id, b.id FROM {s} AS s LEFT JOIN {b} AS b ON b.k - ? = s.r",
        "SELECT s.id, b.id FROM {s} AS s JOIN {b} AS b ON b.k = ? + s.k WHERE s.f < 7",
        "SELECT s.id, b.id FROM {s} AS s JOIN {b} AS b ON b.r = s.k + ?",
    };
    std::vector<Cell> const bound = {Cell::Int(1),    Cell::Real(0.5), Cell::Text("2"), Cell::Null(),
                                     Cell::Real(3.0), Cell::Text("x"), Cell::Int(-2),   Cell::Text("1.5")};
    for (int round = FirstRound(); round < FirstRound() + kRounds && failures < 10; ++round) {
        JoinGenerator g(47000u + static_cast<unsigned>(round));
        std::string const sn = "pb" + std::to_string(round) + "s", bn = "pb" + std::to_string(round) + "b";
        auto table = [&](std::string const& name, int rows) {
            TableSpec t;
            t.name = name;
            t.columns = {{"id", kTypeLong, 0, true, "INTEGER"},
                         {"k", kTypeLong, 0, false, "INTEGER"},
                         {"r", kTypeDouble, 0, false, "REAL"},
                         {"f", kTypeLong, 0, false, "INTEGER"}};
            t.columns[0].unique = true;
            for (int i = 1; i <= rows; ++i)
                t.rows.push_back({Cell::Int(i), g.Chance(10) ? Cell::Null() : Cell::Int(g.Pick(60) - 5),
                                  g.Chance(10) ? Cell::Null() : Cell::Real(g.Pick(120) / 2.0 - 5),
                                  Cell::Int(g.Pick(10))});
            return t;
        };
        TableSpec const small = table(sn, 8 + g.Pick(30));
        TableSpec const large = table(bn, 300 + g.Pick(300));
        Load(small);
        Load(large);
        Reopen();
        for (char const* form : kForms) {
            std::string text = form;
            for (std::size_t at; (at = text.find("{s}")) != std::string::npos;) text.replace(at, 3, sn);
            for (std::size_t at; (at = text.find("{b}")) != std::string::npos;) text.replace(at, 3, bn);
            smart_ptr<I_SqlStatement> statement = Ours()->CreateStatement(String::fromUtf8(text));
            smart_ptr<I_SqlStatement> hosted = Ours()->CreateStatement(String::fromUtf8(text));
            smart_ptr<BindValues> row(new BindValues(1, kOwnItems));
            row->AddItem(OurBinding(bound.front()));
            hosted->Bind(row);
            for (Cell const& value : bound) {
                SCOPED_TRACE(text + " bound to " + Show(value) + ", round " + std::to_string(round));
                Rows const peer = RunSqlite(text, {value});
                statement->Bind_value(0, OurBinding(value));
                row->get_ItemAt(1) = OurBinding(value);
                for (I_SqlStatement* run : {statement.get(), hosted.get()}) {
                    smart_ptr<I_Cursor> cursor = run->SqlSelect();
                    ASSERT_TRUE(cursor);
                    std::string const diff = DiffRows(ReadCursor(*cursor), peer, Compare::kMultiset);
                    EXPECT_EQ(diff, "") << (run == hosted.get() ? "the host's row" : "bound");
                    if (!diff.empty()) ++failures;
                }
                // Keyed: each step's rows are about those met, never a
                // row for each of the |s| x |b| pairs.
                std::size_t const most = small.rows.size() * large.rows.size() / 4;
                std::vector<unsigned long> const made = JoinStepRows(Ours(), text, {value});
                EXPECT_FALSE(made.empty());
                for (unsigned long m : made) EXPECT_LE(m, most) << small.rows.size() << " x " << large.rows.size();
            }
            Ours()->RemoveStatement(*statement);
            Ours()->RemoveStatement(*hosted);
        }
    }
}

}  // namespace
}  // namespace orx::zsql::test
