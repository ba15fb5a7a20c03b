// Seeded random SELECTs over the table of every scalar type, against
// SQLite: select lists of expressions and functions, WHERE conditions (on
// indexed and unindexed twins, with bound values), ORDER BY of several keys
// with ASC and DESC over NULLs, DISTINCT, LIMIT and OFFSET, derived tables;
// each prepared once and run twice, with the databases closed and opened
// again between rounds. The random part keeps to what both dialects mean
// alike (no division, no overflow, lowercase ASCII texts); a self-test
// shows the comparison catches a wrong comparison, NULL rule or sort key.
// Conditions also test values IN and NOT IN subqueries over the table.
//
// Grouped queries: GROUP BY of one to three keys of every scalar type
// and expressions over them (NULL keys form one group), each named as its
// column or by the position or alias of its select-list column, the
// aggregates with and without DISTINCT over columns and expressions and
// under a unary minus, ABS, CAST and CASE, HAVING over aggregates (shown
// or not) and keys, whole-table aggregation over empty and non-empty selections, and
// ORDER BY over the groups; GROUP_CONCAT with ORDER BY inside the call
// against group_concat over the group's rows in that order.
#include <gtest/gtest.h>

#include <random>

#include "sql/sql_differential.h"

namespace orx::zsql::test {
namespace {

struct Generator {
    explicit Generator(unsigned seed) : rng(seed) {}

    int Pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    bool Chance(int percent) { return Pick(100) < percent; }
    template <class T, std::size_t N>
    T const& One(T const (&items)[N]) {
        return items[Pick(static_cast<int>(N))];
    }

    // Columns by kind; the prefix names a derived table's columns.
    std::string Int() { return prefix + One(kSmallInts); }
    std::string Real() { return prefix + One(kReals); }
    std::string Text() { return prefix + One(kTexts); }
    std::string AnyColumn() {
        static char const* const all[] = {"id", "bo", "bt", "sh", "us", "md", "ln", "lx", "ul", "ll",
                                          "fl", "db", "dx", "st", "vc", "vx", "tx", "dt"};
        return prefix + One(all);
    }
    std::string IntConst() { return std::to_string(Pick(41) - 20); }
    std::string RealConst() { return std::to_string((Pick(161) - 80) / 8.0).substr(0, 6); }
    std::string TextConst() {
        static char const* const words[] = {"''", "'a'", "'ab'", "'b'", "'k'", "'kilo'", "'m'", "'z'", "'zz'"};
        return One(words);
    }

    std::string Value() {
        switch (Pick(12)) {
            case 0: return Int() + " + " + Int();
            case 1: return Int() + " * " + std::to_string(Pick(5) - 2);
            case 2: return Int() + " * " + Real() + " + " + Int();
            case 3: return "UPPER(" + Text() + ") || 'x'";
            case 4: return "LOWER(" + Text() + ")";
            case 5: return "ABS(" + Int() + ")";
            case 6: return "COALESCE(" + Int() + ", " + IntConst() + ")";
            case 7: return "- " + Real();
            case 8: return Text() + " || " + Text();
            default: return AnyColumn();
        }
    }

    // A value [NOT] IN the values of an uncorrelated subquery over s: a
    // column or an expression, beside a column of its kind or the other
    // number kind, the values holding NULLs or not, none, or only NULLs.
    std::string InSubquery() {
        static char const* const ints[] = {"bt", "sh", "us", "md", "ln", "lx", "ll", "id"};
        static char const* const reals[] = {"fl", "db", "dx"};
        static char const* const texts[] = {"st", "vc", "vx", "tx"};
        int const kind = Pick(3);
        std::string tested, column;
        auto ofKind = [&](int k) -> std::string { return k == 0 ? One(ints) : k == 1 ? One(reals) : One(texts); };
        switch (Pick(4)) {
            case 0: tested = Int() + " + " + Int(); break;
            case 1: tested = prefix + ofKind(kind) + (kind == 2 ? " || ''" : " * " + std::to_string(Pick(3) - 1)); break;
            default: tested = prefix + ofKind(kind); break;
        }
        bool const numeric = kind != 2 || tested.find(" + ") != std::string::npos;
        column = "q." + (numeric ? ofKind(Pick(2)) : ofKind(2));
        std::string where;
        switch (Pick(7)) {
            case 0: break;
            case 1: where = " WHERE " + column + " IS NOT NULL"; break;
            case 2: where = " WHERE q.id % " + std::to_string(2 + Pick(5)) + " = " + std::to_string(Pick(2)); break;
            case 3: where = " WHERE q.id < " + std::to_string(Pick(60)); break;
            case 4: where = " WHERE " + column + " IS NULL"; break;
            case 5: where = " WHERE q.id % 3 = 1 AND " + column + " IS NOT NULL"; break;
            default: where = " WHERE q.id < 0"; break;
        }
        return tested + (Chance(40) ? " NOT" : "") + " IN (SELECT " + column + " FROM s AS q" + where + ")";
    }

    std::string Comparison() {
        static char const* const ops[] = {" = ", " <> ", " < ", " <= ", " > ", " >= "};
        if (subqueries && Chance(30)) return InSubquery();
        switch (Pick(10)) {
            case 0: return Int() + One(ops) + IntConst();
            case 1: return Real() + One(ops) + RealConst();
            case 2: return Text() + One(ops) + TextConst();
            case 3: return AnyColumn() + (Chance(50) ? " IS NULL" : " IS NOT NULL");
            case 4: return Int() + (Chance(30) ? " NOT" : "") + " BETWEEN " + IntConst() + " AND " + IntConst();
            case 5: {
                std::string const negated = Chance(30) ? " NOT" : "";
                if (Chance(50)) return Int() + negated + " IN (" + IntConst() + ", " + IntConst() + ", " + IntConst() + ")";
                // Reals, negative ones among them, at times a NULL.
                return Real() + " * 1" + negated + " IN (" + RealConst() + ", " + RealConst() + ", " +
                       (Chance(25) ? std::string("NULL") : "-" + std::to_string(Pick(81) / 8.0).substr(0, 5)) + ")";
            }
            case 6: return Text() + " LIKE '" + std::string(1, static_cast<char>('a' + Pick(3))) + "%'";
            case 7: return Int() + One(ops) + Int();
            case 8: {
                bindings.push_back(Cell::Int(Pick(41) - 20));
                return Int() + One(ops) + "?";
            }
            default: {
                bindings.push_back(Cell::Real((Pick(161) - 80) / 8.0));
                return Real() + One(ops) + "?";
            }
        }
    }

    std::string Condition(int depth = 0) {
        if (depth < 2 && Chance(45)) {
            std::string left = Condition(depth + 1), right = Condition(depth + 1);
            return "(" + left + (Chance(50) ? " AND " : " OR ") + right + ")";
        }
        if (depth < 2 && Chance(10)) return "NOT (" + Condition(depth + 1) + ")";
        return Comparison();
    }

    QuerySpec Query() {
        QuerySpec q;
        if (Chance(20)) {
            // A derived table of some columns and a condition of its own.
            q.derived = true;
            q.table = "d";
            q.derivedTable = "s";
            static char const* const cols[] = {"ln", "lx", "db", "dx", "vc", "vx", "sh", "st", "md"};
            q.derivedItems.push_back({"id"});
            int const n = 2 + Pick(4);
            for (int i = 0; i < n; ++i) q.derivedItems.push_back({cols[(i * 3 + Pick(3)) % 9]});
            std::vector<SelectItem> unique;
            for (auto const& item : q.derivedItems) {
                bool seen = false;
                for (auto const& u : unique) seen = seen || u.expr == item.expr;
                if (!seen) unique.push_back(item);
            }
            q.derivedItems = unique;
            if (Chance(60)) q.derivedWhere = Condition(1);
            derivedColumns.clear();
            for (auto const& item : q.derivedItems) derivedColumns.push_back("d." + item.expr);
            int const m = 1 + Pick(3);
            for (int i = 0; i < m; ++i) q.items.push_back({derivedColumns[static_cast<std::size_t>(Pick(static_cast<int>(derivedColumns.size())))]});
            if (Chance(50)) {
                // Its conditions on the derived table's integer and real columns.
                std::string c = derivedColumns[1] + (Chance(50) ? " IS NOT NULL" : " IS NULL");
                q.where = c;
            }
        } else {
            q.table = "s";
            int const n = 1 + Pick(4);
            for (int i = 0; i < n; ++i) q.items.push_back({Value(), "c" + std::to_string(i + 1)});
            if (Chance(75)) q.where = Condition();
        }
        q.distinct = Chance(20);
        int const columns = static_cast<int>(q.items.size());
        if (q.distinct || Chance(70)) {
            // Keys: some result columns by number or alias, ASC or DESC; then
            // every column (DISTINCT) or the id, so that the order is total.
            int const keys = 1 + Pick(columns);
            for (int k = 0; k < keys; ++k) {
                unsigned const column = static_cast<unsigned>(1 + Pick(columns));
                bool const desc = Chance(40);
                if (!q.items[column - 1].alias.empty() && Chance(50))
                    q.orderBy.push_back({q.items[column - 1].alias, desc});
                else
                    q.orderBy.push_back({column, desc});
            }
            if (q.distinct)
                for (int c = 1; c <= columns; ++c) q.orderBy.push_back({static_cast<unsigned>(c)});
            else
                q.orderBy.push_back({q.derived ? "d.id" : "id", Chance(30)});
            if (Chance(35)) {
                q.limit = static_cast<std::uint32_t>(Pick(3) == 0 ? 0 : Pick(40));
                if (Chance(50)) q.offset = static_cast<std::uint32_t>(Pick(30));
            }
        }
        return q;
    }

    // An aggregate over a column or an expression; DISTINCT sometimes.
    std::string Aggregate() {
        std::string const distinct = Chance(25) ? "DISTINCT " : "";
        switch (Pick(11)) {
            case 0: return "COUNT(*)";
            case 1: return "COUNT(" + distinct + AnyColumn() + ")";
            case 2: return "SUM(" + distinct + Int() + ")";
            case 3: return "SUM(" + Real() + ")";
            case 4: return "AVG(" + distinct + (Chance(50) ? Int() : Real()) + ")";
            case 5: return "MIN(" + distinct + AnyColumn() + ")";
            case 6: return "MAX(" + distinct + AnyColumn() + ")";
            case 7: return "SUM(" + Int() + " + " + Int() + ")";
            case 8: return "MAX(" + (Chance(50) ? "LOWER(" + Text() + ")" : Int() + " * " + Real()) + ")";
            case 9: return "COUNT(" + distinct + Value() + ")";
            default: return "MIN(" + Value() + ")";
        }
    }

    std::string GroupKey() {
        static char const* const keys[] = {"bo", "bt", "sh", "us", "md", "ln", "lx", "ul", "ll",
                                           "fl", "db", "dx", "st", "vc", "vx", "tx", "dt"};
        return One(keys);
    }

    // A numeric aggregate: what a unary minus, ABS, CAST or a comparison
    // in a CASE may take alike in both dialects.
    std::string NumericAggregate() {
        std::string const distinct = Chance(20) ? "DISTINCT " : "";
        switch (Pick(8)) {
            case 0: return "COUNT(*)";
            case 1: return "COUNT(" + distinct + AnyColumn() + ")";
            case 2: return "SUM(" + distinct + Int() + ")";
            case 3: return "SUM(" + Real() + ")";
            case 4: return "AVG(" + distinct + (Chance(50) ? Int() : Real()) + ")";
            case 5: return "MIN(" + Int() + ")";
            case 6: return "MAX(" + Real() + ")";
            default: return "SUM(" + Int() + " + " + Int() + ")";
        }
    }

    // An aggregate inside an expression: under a unary minus, ABS or
    // CAST, or in the condition, the operand or a result of a CASE. A
    // sign is never written twice in a row (this system refuses `- -`),
    // and texts are never cast or negated (the dialects convert them
    // apart).
    std::string AggregateInExpression(std::vector<std::string> const& keys) {
        std::string const a = NumericAggregate();
        switch (Pick(11)) {
            case 0: return "- " + a;
            case 1: return "ABS(" + a + ")";
            case 2: return "ABS(- " + a + ")";
            case 3: return "CAST(" + a + (Chance(50) ? " AS INTEGER)" : " AS DOUBLE)");
            case 4: return "-(- " + a + " + " + IntConst() + ")";
            case 5: return "CASE WHEN " + a + " > " + IntConst() + " THEN 'many' ELSE 'few' END";
            case 6: return "CASE WHEN " + a + " IS NULL THEN 0 ELSE - " + a + " END";
            case 7: return "CASE COUNT(" + AnyColumn() + ") WHEN 0 THEN 'none' WHEN 1 THEN 'one' ELSE 'more' END";
            case 8: {
                std::string const t = Text();
                return "CASE WHEN MAX(" + t + ") > " + TextConst() + " THEN MIN(" + t + ") ELSE MAX(" + t + ") END";
            }
            case 9:
                if (!keys.empty())
                    return "CASE WHEN " + keys[static_cast<std::size_t>(Pick(static_cast<int>(keys.size())))] +
                           " IS NULL THEN - COUNT(*) ELSE " + a + " END";
                return "CASE WHEN COUNT(*) > 1 THEN " + a + " END";
            default: return "CASE WHEN " + a + " < 0 THEN - " + a + " ELSE " + a + " END + COUNT(*)";
        }
    }

    // A group key: a column, or (shown, so that GROUP BY can name it by
    // its position or alias) an expression over one.
    struct Key {
        std::string before, column, after;
        // Over the columns of s, or of the table the prefix names.
        std::string Expr(std::string const& prefix = {}) const { return before + prefix + column + after; }
    };
    Key GroupKeyExpression() {
        if (!Chance(30)) return {"", GroupKey(), ""};
        switch (Pick(4)) {
            case 0: return {"LOWER(", One(kTexts), ")"};
            case 1: return {"", One(kSmallInts), " + 1"};
            case 2: return {"ABS(", One(kSmallInts), ")"};
            default: return {"", One(kTexts), " || 'x'"};
        }
    }

    // GROUP BY of one to three keys, or (a quarter of the seeds) the whole
    // selection as one group. A key is written as its column, or as the
    // position or the alias of its select-list column (expression keys
    // always so); at times a key is named again by position or alias
    // (not a repeat of a field; naming one field twice is refused here,
    // where SQLite groups once). Aliases are names no column of s has,
    // which SQLite would read as the column first.
    QuerySpec GroupedQuery() {
        QuerySpec q;
        q.table = "s";
        groupKeys.clear();
        if (Chance(70)) q.where = Condition();
        if (!Chance(25)) {
            int const keys = 1 + Pick(3);
            for (int k = 0; k < keys; ++k) {
                Key key = GroupKeyExpression();
                bool seen = false;
                for (auto const& g : groupKeys) seen = seen || g.Expr() == key.Expr();
                if (!seen) groupKeys.push_back(key);
            }
            // Some keys shown, in some order; an expression key always.
            std::vector<int> position(groupKeys.size(), 0);
            for (std::size_t k = 0; k < groupKeys.size(); ++k) {
                bool const column = groupKeys[k].before.empty() && groupKeys[k].after.empty();
                if (column && !Chance(75)) continue;
                q.items.push_back({groupKeys[k].Expr(), Chance(40) || !column ? "g" + std::to_string(k + 1) : ""});
                position[k] = static_cast<int>(q.items.size());
            }
            auto byPlace = [&](std::size_t k, bool alias) {
                auto const& item = q.items[static_cast<std::size_t>(position[k] - 1)];
                return alias && !item.alias.empty() ? item.alias : std::to_string(position[k]);
            };
            for (std::size_t k = 0; k < groupKeys.size(); ++k) {
                bool const column = groupKeys[k].before.empty() && groupKeys[k].after.empty();
                if (position[k] && (!column || Chance(35)))
                    q.groupBy.push_back(byPlace(k, Chance(50)));
                else
                    q.groupBy.push_back(groupKeys[k].Expr());
            }
            for (std::size_t k = 0; k < groupKeys.size(); ++k)
                if (position[k] && Chance(15)) q.groupBy.push_back(byPlace(k, Chance(50)));
        }
        std::vector<std::string> keyExprs;
        for (auto const& k : groupKeys) keyExprs.push_back(k.Expr());
        int const aggregates = 1 + Pick(3);
        for (int i = 0; i < aggregates; ++i) {
            std::string a;
            if (Chance(30)) {
                a = AggregateInExpression(keyExprs);
            } else {
                a = Aggregate();
                // Arithmetic over the numeric aggregates only (texts and
                // dates do not add alike in the two dialects).
                bool const numeric = a.rfind("COUNT", 0) == 0 || a.rfind("SUM", 0) == 0 || a.rfind("AVG", 0) == 0;
                if (numeric && Chance(20)) a += " + " + IntConst();
            }
            q.items.push_back({a, "a" + std::to_string(i + 1)});
        }
        if (Chance(40)) {
            std::string h;
            switch (Pick(6)) {
                case 0: h = "COUNT(*) > " + std::to_string(Pick(4)); break;
                case 1: {
                    // HAVING reads the grouped table's columns: an item over
                    // an expression key (a CASE testing it) is refused there
                    // with 0x51500, where SQLite computes the key again.
                    std::string const& last = q.items.back().expr;
                    bool overExpressionKey = false;
                    for (auto const& k : groupKeys)
                        if (!(k.before.empty() && k.after.empty()) && last.find(k.Expr()) != std::string::npos)
                            overExpressionKey = true;
                    h = overExpressionKey ? "COUNT(*) > 0" : last + " IS NOT NULL";
                    break;
                }
                case 2: h = "SUM(" + Int() + ") > " + IntConst(); break;
                case 3: h = "- COUNT(*) < " + std::to_string(-Pick(3)); break;
                case 4: h = "CASE WHEN " + NumericAggregate() + " > " + IntConst() + " THEN 1 ELSE 0 END = 1"; break;
                default: {
                    // A key column: HAVING reads the grouped table's columns,
                    // where an expression key grouped by its position or
                    // alias is no field (SQLite computes it again).
                    h = "COUNT(*) >= 0";
                    for (auto const& k : groupKeys)
                        if (k.before.empty() && k.after.empty()) {
                            h = k.column + " IS NOT NULL";
                            break;
                        }
                    break;
                }
            }
            q.having = h;
        }
        if (Chance(40)) {
            // Ordered by every column, so that the order is total.
            for (std::size_t c = 1; c <= q.items.size(); ++c) q.orderBy.push_back({static_cast<unsigned>(c), Chance(30)});
            // At times first by the key columns the select list does not
            // show, by name (drawn last, so earlier draws stay the seed's).
            std::vector<OrderItem> unshown;
            for (std::size_t k = 0; k < groupKeys.size(); ++k) {
                bool const column = groupKeys[k].before.empty() && groupKeys[k].after.empty();
                bool shown = false;
                for (auto const& item : q.items) shown = shown || item.expr == groupKeys[k].Expr();
                if (column && !shown) unshown.push_back({Chance(50) ? "s." + groupKeys[k].column : groupKeys[k].column,
                                                         Chance(30)});
            }
            if (!unshown.empty() && Chance(60)) q.orderBy.insert(q.orderBy.begin(), unshown.begin(), unshown.end());
        }
        return q;
    }

    // GROUP_CONCAT in a fixed order (ORDER BY inside the call, ending in
    // the id), ours and SQLite's form of it: group_concat over the group's
    // rows in that order, by a subquery with the query's WHERE and the
    // group's keys (SQLite takes no ORDER BY inside the call).
    std::pair<std::string, std::string> OrderedGroupConcat(QuerySpec const& q) {
        std::string const value = Chance(40) ? Text() : Chance(50) ? Int() : "UPPER(" + Text() + ")";
        std::string const key = Chance(30) ? Text() : Chance(50) ? Int() : Real();
        std::string order = key + (Chance(40) ? " DESC" : "");
        if (Chance(30)) order += Chance(50) ? " NULLS FIRST" : " NULLS LAST";
        order += Chance(30) ? ", id DESC" : ", id";
        bool const separator = Chance(40);
        std::string const ours =
            "GROUP_CONCAT(" + value + " ORDER BY " + order + (separator ? " SEPARATOR ' | '" : "") + ")";
        std::string where = q.where.empty() ? "1" : "(" + q.where + ")";
        for (auto const& k : groupKeys) where += " AND " + k.Expr("h.") + " IS " + k.Expr("s.");
        std::string const sqlite = "(SELECT group_concat(v" + std::string(separator ? ", ' | '" : "") + ") FROM (SELECT " +
                                   value + " AS v FROM s AS h WHERE " + where + " ORDER BY " + order + "))";
        return {ours, sqlite};
    }

    static constexpr char const* kSmallInts[] = {"bt", "sh", "md", "ln", "lx", "id"};
    static constexpr char const* kReals[] = {"fl", "db", "dx"};
    static constexpr char const* kTexts[] = {"vc", "vx", "tx", "st"};

    std::mt19937 rng;
    // Conditions may test values IN subqueries.
    bool subqueries = false;
    std::string prefix;
    std::vector<Binding> bindings;
    std::vector<std::string> derivedColumns;
    std::vector<Key> groupKeys;  // of the last GroupedQuery
};

class QueryRandomDifferential : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        Load(ScalarTable(57, 300));
    }

    // Random SELECTs of the seeds (each seed's generator seeded with it
    // times `spread`), conditions testing values IN subqueries with
    // `subqueries`; the databases closed and opened again between rounds.
    void ExpectRandomSelectsAnswerAsSqlite(int fallbackSeeds, unsigned spread, bool subqueries) {
        int const seeds = DifferentialSeeds(fallbackSeeds);
        int const first = static_cast<int>(DifferentialFirstSeed());
        int failures = 0;
        for (int seed = first; seed < first + seeds && failures < 10; ++seed) {
            if (seed % 100 == 0) Reopen();
            Generator g(static_cast<unsigned>(seed) * spread);
            g.subqueries = subqueries;
            QuerySpec const q = g.Query();
            Compare const mode = q.orderBy.empty() ? Compare::kMultiset : Compare::kOrdered;
            std::string const diff = Differs(q, q.limit && q.orderBy.empty() ? Compare::kCount : mode, g.bindings);
            if (!diff.empty()) ++failures;
            EXPECT_EQ(diff, "") << "seed " << seed << ": " << q.Text();
        }
    }
};

TEST_F(QueryRandomDifferential, RandomSelectsAnswerAsSqlite) { ExpectRandomSelectsAnswerAsSqlite(400, 1, false); }

// The same with values IN and NOT IN subqueries over the table among the
// conditions.
TEST_F(QueryRandomDifferential, RandomSelectsWithValuesInSubqueriesAnswerAsSqlite) {
    ExpectRandomSelectsAnswerAsSqlite(300, 31337, true);
}

// Grouped and whole-table aggregation against SQLite, the databases closed
// and opened again between rounds.
TEST_F(QueryRandomDifferential, RandomGroupedSelectsAnswerAsSqlite) {
    int const seeds = DifferentialSeeds(500);
    int const first = static_cast<int>(DifferentialFirstSeed());
    int failures = 0;
    for (int seed = first; seed < first + seeds && failures < 10; ++seed) {
        if (seed % 100 == 0) Reopen();
        Generator g(static_cast<unsigned>(seed) * 7919u);
        QuerySpec const q = g.GroupedQuery();
        // Ordered by every column, the order is total but for equal rows.
        Compare const mode = q.orderBy.empty() ? Compare::kMultiset : Compare::kOrdered;
        std::string const diff = Differs(q, mode, g.bindings);
        if (!diff.empty()) ++failures;
        EXPECT_EQ(diff, "") << "seed " << seed << ": " << q.Text();
    }
}

// GROUP_CONCAT with ORDER BY inside the call, beside the other aggregates
// of grouped and whole-table queries: every value of the group in the
// call's order, the databases closed and opened again between rounds.
TEST_F(QueryRandomDifferential, RandomOrderedGroupConcatsAnswerAsSqlite) {
    int const seeds = DifferentialSeeds(300);
    int const first = static_cast<int>(DifferentialFirstSeed());
    int failures = 0;
    for (int seed = first; seed < first + seeds && failures < 10; ++seed) {
        if (seed % 100 == 0) Reopen();
        Generator g(static_cast<unsigned>(seed) * 104729u);
        QuerySpec q = g.GroupedQuery();
        // The subquery repeats WHERE, so WHERE binds no values here.
        if (!g.bindings.empty()) {
            q.where.clear();
            g.bindings.clear();
        }
        QuerySpec peer = q;
        int const calls = 1 + g.Pick(2);
        for (int i = 0; i < calls; ++i) {
            auto const [ours, sqlite] = g.OrderedGroupConcat(q);
            std::string const alias = "gc" + std::to_string(i + 1);
            q.items.push_back({ours, alias});
            peer.items.push_back({sqlite, alias});
            // Ordered by every column, long texts among the keys.
            if (!q.orderBy.empty()) {
                q.orderBy.push_back({static_cast<unsigned>(q.items.size())});
                peer.orderBy.push_back({static_cast<unsigned>(peer.items.size())});
            }
        }
        q.sqliteText = peer.Text();
        Compare const mode = q.orderBy.empty() ? Compare::kMultiset : Compare::kOrdered;
        std::string const diff = Differs(q, mode, g.bindings);
        if (!diff.empty()) ++failures;
        EXPECT_EQ(diff, "") << "seed " << seed << ": " << q.Text() << "\n SQLite: " << q.sqliteText;
    }
}

// The comparison must see a wrong answer: SQLite is given the same query
// with one thing changed, and most seeds must then differ.
TEST_F(QueryRandomDifferential, AWrongComparisonNullRuleOrSortKeyIsCaught) {
    struct Mutation {
        char const* name;
        // Changes SQLite's text; false when the query has nothing to change.
        bool (*apply)(QuerySpec& q);
    };
    Mutation const mutations[] = {
        {"a comparison", [](QuerySpec& q) {
             q.sqliteText = q.Text();
             for (auto [from, to] : {std::pair{" < ", " <= "}, {" > ", " >= "}, {" = ", " <> "}}) {
                 std::size_t at = q.sqliteText.find(from, q.sqliteText.find(" WHERE "));
                 if (at != std::string::npos && q.sqliteText.find(" WHERE ") != std::string::npos) {
                     q.sqliteText.replace(at, std::string(from).size(), to);
                     return true;
                 }
             }
             return false;
         }},
        {"a NULL rule", [](QuerySpec& q) {
             // NULLs sorted last where they sort first.
             if (q.orderBy.empty() || q.orderBy[0].descending) return false;
             q.sqliteText = q.Text();
             std::size_t at = q.sqliteText.find(" ORDER BY ");
             std::size_t end = q.sqliteText.find_first_of(",", at);
             std::size_t limit = q.sqliteText.find(" LIMIT", at);
             if (end == std::string::npos || (limit != std::string::npos && limit < end)) end = limit;
             q.sqliteText.insert(end == std::string::npos ? q.sqliteText.size() : end, " NULLS LAST");
             return true;
         }},
        {"a sort key", [](QuerySpec& q) {
             if (q.orderBy.empty()) return false;
             QuerySpec flipped = q;
             flipped.orderBy[0].descending = !flipped.orderBy[0].descending;
             q.sqliteText = flipped.Text();
             return true;
         }},
    };
    for (Mutation const& m : mutations) {
        int tried = 0, caught = 0;
        for (int seed = 1; tried < 60 && seed < 2000; ++seed) {
            Generator g(static_cast<unsigned>(seed));
            QuerySpec q = g.Query();
            // Plain queries over s whose answer is not empty either way.
            if (q.derived || q.distinct || (q.limit && *q.limit == 0)) continue;
            if (!m.apply(q)) continue;
            if (RunSqlite(q.Text(), g.bindings).size() < 3) continue;
            ++tried;
            if (!Differs(q, q.orderBy.empty() ? Compare::kMultiset : Compare::kOrdered, g.bindings).empty()) ++caught;
        }
        EXPECT_GE(tried, 30) << m.name;
        EXPECT_GE(caught * 2, tried) << m.name << ": caught " << caught << " of " << tried;
    }
}

// An expression tested against a list of constants (no field search
// serves it): integers, reals and both mixed, duplicates, negatives, the
// 64-bit edges and 2^53 beside reals, NULL items, texts of either case,
// long lists of close and of far-apart integers, over rows where the
// expression is NULL; each
// with IN and NOT IN, and NOT over the whole, so an unknown answer is told
// from a false one (it selects the row neither way).
TEST_F(QueryRandomDifferential, AnExpressionInAListOfConstantsAnswersAsSqlite) {
    for (char const* text : {"CREATE TABLE il (id INTEGER, a INTEGER, e BIGINT, r DOUBLE, s VARCHAR(8))",
                             "INSERT INTO il VALUES (1, 1, 9223372036854775807, 1.5, ''), (2, -3, -9223372036854775808, "
                             "-0.5, 'x'), (3, NULL, NULL, NULL, NULL), (4, 4, 0, 2.0, 'ab'), (5, 0, -1, 0.25, ''), "
                             "(6, 1, 9223372036854775806, NULL, 'x'), (7, -4, 1, -3.0, 'b'), "
                             "(8, 2, 9007199254740993, 4.5, 'X'), (9, -1, 9007199254740992, -2.0, 'AB')"}) {
        ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text << ": " << sqlite3_errmsg(peer);
    }
    std::vector<std::string> tests = {
        "a * 2 IN (2, -6, 8, 2, 0)",
        "a * 2 IN (2, NULL)",
        "a * 2 IN (NULL)",
        "a * 2 IN (2.0, 3.5, -6, -8.0)",
        "a * 2 IN (2.5, 0.5)",
        "a * 2 IN (-9223372036854775808, 9223372036854775807, 8)",
        "r * 2 IN (3, 4.0, -1, NULL)",
        "r * 2 IN (0.5, -6, 3)",
        "e + 0 IN (9223372036854775807, -9223372036854775808, 1)",
        "e + 0 IN (-1, 0, 9223372036854775806, NULL)",
        "e + 0 IN (9223372036854775807.0, -1.0)",
        "a + r IN (2.5, 4, -3.5, 6)",
        "s || '' IN ('', 'x')",
        "s || '' IN ('ab', NULL)",
        "s || '' IN ('X', 'ab', 'B')",
        // Integers, reals and NULL in one list; the 2^53 edges beside reals.
        "a * 2 IN (2, 2.0, NULL, -6, 8.5)",
        "a * 2 IN (4.0, -2, NULL, NULL)",
        "r * 2 IN (NULL, NULL)",
        "r * 2 IN (9, -4, 0.5, 3.0, -6)",
        "e + 0 IN (9007199254740993, 9007199254740992.0, -1)",
        "e + 0 IN (9007199254740992.0, 9007199254740994.0)",
        "e + 0 IN (9007199254740993, 9007199254740992)",
        "e * 1 IN (9007199254740993.0, 1.0, 0.0)",
        "s || '' IN (1, 'x')",
        // Negative reals: -0.0 beside 0.0, more digits than a double holds.
        "r * 2 IN (-1.0, -6.0, -0.0, 9.0)",
        "r * 2 IN (-4.0, NULL)",
        "r * 2 IN (-1.00000000000000000000001, 3.0)",
        "a * 2 IN (-6, -8, -9223372036854775808)",
        "e + 0 IN (-9223372036854775808, -1.5)",
    };
    // Long lists: integers close together (each found by its offset) and far
    // apart (hashed), beside reals and NULL.
    std::string close, apart;
    for (int k = 0; k < 48; ++k) {
        close += (k ? ", " : "") + std::to_string(k * 3 - 60);
        apart += (k ? ", " : "") + std::to_string(static_cast<long long>(k - 24) * 1000003 + (k % 5 == 0 ? 2 : 0));
    }
    tests.push_back("a * 2 IN (" + close + ")");
    tests.push_back("a * 2 IN (" + close + ", NULL)");
    tests.push_back("a * 2 IN (" + apart + ", -8, 8)");
    tests.push_back("a * 2 IN (" + apart + ", 2.0, NULL)");
    tests.push_back("e + 0 IN (" + apart + ", 9007199254740993, 9223372036854775807)");
    std::vector<TextCase> cases;
    std::vector<std::string> texts;
    for (std::string const& test : tests) {
        std::string notIn = test;
        notIn.replace(notIn.find(" IN ("), 5, " NOT IN (");
        for (std::string const& condition : {test, notIn}) {
            texts.push_back("SELECT id FROM il WHERE " + condition);
            texts.push_back("SELECT id FROM il WHERE NOT (" + condition + ")");
        }
    }
    for (std::string const& text : texts) cases.push_back({text.c_str(), nullptr});
    ExpectTextsAnswerAsSqlite(cases);
}

}  // namespace
}  // namespace orx::zsql::test
