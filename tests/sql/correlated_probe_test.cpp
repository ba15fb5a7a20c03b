// A correlated EXISTS or scalar subquery whose WHERE holds an equality of
// an indexed integer field with the enclosing record's value is answered
// by reading the records of that value from the index and testing the
// other conditions on each. Against SQLite: keys of every integer width, enclosing
// values that are NULL, out of the key's range, reals with and without a
// fraction, expressions of the enclosing record and constants; the key on
// either side of the equality, nested ANDs, forms that must run the
// subquery instead (OR, LIMIT, grouping, a subquery inside); enclosing
// rows of a join; a statement run again after records went and came.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/i_cursor.h"
#include "sql/i_sql_statement.h"
#include "sql/sql_differential.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

// i's keys of each width hold what o's values name, NULLs and repeats, and
// each its type's widest value (the unsigned ones no negative value).
TableSpec Inner(SeededPicks& g, int rows) {
    TableSpec t;
    t.name = "i";
    t.columns = {{"id", kTypeLong, 0, true, "INTEGER"},      {"ks", kTypeShort, 0, true, "INTEGER"},
                 {"kl", kTypeLong, 0, true, "INTEGER"},      {"kq", kTypeLLong, 0, true, "INTEGER"},
                 {"ku", kTypeULong, 0, true, "INTEGER"},     {"kb", kTypeByte, 0, true, "INTEGER"},
                 {"w", kTypeLong, 0, false, "INTEGER"}};
    t.columns[0].unique = true;
    for (int r = 1; r <= rows; ++r) {
        auto key = [&](long long wide, bool sign) {
            if (g.Chance(15)) return Cell::Null();
            return Cell::Int(g.Chance(10) ? wide : g.Pick(8) - (sign ? 1 : 0));
        };
        t.rows.push_back({Cell::Int(r), key(32767, true), key(2147483647, true), key(5'000'000'000LL, true),
                          key(4294967295LL, false), key(255, false),
                          g.Chance(15) ? Cell::Null() : Cell::Int(g.Pick(20))});
    }
    return t;
}

// o's values: small integers, -1, values beyond a Short, a Long and an
// unsigned Long; reals, integral or not, and beyond every key.
TableSpec Outer(SeededPicks& g, int rows) {
    TableSpec t;
    t.name = "o";
    t.columns = {{"id", kTypeLong, 0, true, "INTEGER"},
                 {"k", kTypeLLong, 0, false, "INTEGER"},
                 {"d", kTypeDouble, 0, false, "REAL"}};
    t.columns[0].unique = true;
    static long long const wide[] = {-1, 40'000, 2147483647, 5'000'000'000LL, 4294967295LL, 255, 256, 32767};
    static double const reals[] = {3.0, 2.5, -1.0, 5e9, 1e20, 0.0, 2147483647.0};
    for (int r = 1; r <= rows; ++r) {
        Cell k = g.Chance(15) ? Cell::Null() : Cell::Int(g.Chance(25) ? wide[g.Pick(8)] : g.Pick(8) - 1);
        Cell d = g.Chance(15) ? Cell::Null() : Cell::Real(g.Chance(50) ? reals[g.Pick(7)] : g.Pick(8) - 1);
        t.rows.push_back({Cell::Int(r), k, d});
    }
    return t;
}

class CorrelatedKeyProbe : public SqlDifferential {
protected:
    void LoadRound(unsigned seed, int innerRows, int outerRows) {
        SeededPicks g(seed);
        Load(Inner(g, innerRows));
        Load(Outer(g, outerRows));
    }
};

TEST_F(CorrelatedKeyProbe, ExistsAnswersAsSqlite) {
    LoadRound(7, 40, 30);
    std::vector<TextCase> const cases = {
        {"SELECT o.id FROM o WHERE EXISTS (SELECT 1 FROM i WHERE i.kl = o.k)", nullptr},
        {"SELECT o.id FROM o WHERE EXISTS (SELECT 1 FROM i WHERE o.k = i.kl)", nullptr},
        {"SELECT o.id FROM o WHERE NOT EXISTS (SELECT 1 FROM i WHERE i.kl = o.k)", nullptr},
        {"SELECT o.id FROM o WHERE EXISTS (SELECT 1 FROM i WHERE i.ks = o.k)", nullptr},
        {"SELECT o.id FROM o WHERE EXISTS (SELECT 1 FROM i WHERE i.kq = o.k)", nullptr},
        {"SELECT o.id FROM o WHERE EXISTS (SELECT 1 FROM i WHERE i.ku = o.k)", nullptr},
        {"SELECT o.id FROM o WHERE NOT EXISTS (SELECT 1 FROM i WHERE i.ku = o.k)", nullptr},
        {"SELECT o.id FROM o WHERE EXISTS (SELECT 1 FROM i WHERE i.kb = o.k)", nullptr},
        {"SELECT o.id FROM o WHERE EXISTS (SELECT 1 FROM i WHERE i.kl = o.d)", nullptr},
        {"SELECT o.id FROM o WHERE NOT EXISTS (SELECT 1 FROM i WHERE i.kq = o.d)", nullptr},
        {"SELECT o.id FROM o WHERE EXISTS (SELECT 1 FROM i WHERE i.ks = o.d AND i.w > 5)", nullptr},
        {"SELECT o.id FROM o WHERE EXISTS (SELECT 1 FROM i WHERE i.kl = o.k + 1)", nullptr},
        {"SELECT o.id FROM o WHERE EXISTS (SELECT 1 FROM i WHERE i.kl = o.id - 5 AND i.w IS NULL)", nullptr},
        {"SELECT o.id FROM o WHERE EXISTS (SELECT 1 FROM i WHERE i.kl = 3 AND i.w = o.k)", nullptr},
        {"SELECT o.id FROM o WHERE EXISTS (SELECT 1 FROM i WHERE i.w < o.k AND (i.kq = o.k AND i.w > 2))", nullptr},
        {"SELECT o.id FROM o WHERE EXISTS (SELECT 1 FROM i WHERE i.kl = o.k AND i.ks = o.d)", nullptr},
        {"SELECT o.id FROM o WHERE EXISTS (SELECT 1 FROM i WHERE i.kl = o.k AND i.kl <> i.ks)", nullptr},
        {"SELECT o.id FROM o WHERE EXISTS (SELECT 1 FROM i WHERE i.kl = CAST(NULL AS INTEGER))", nullptr},
        {"SELECT o.id FROM o WHERE NOT EXISTS (SELECT 1 FROM i WHERE i.kl = o.k AND i.w = CAST(NULL AS INTEGER))", nullptr},
        {"SELECT o.id FROM o WHERE o.d > 0 AND EXISTS (SELECT i.w, i.id FROM i WHERE i.kq = o.k)", nullptr},
        {"SELECT o.id FROM o WHERE EXISTS (SELECT 1 FROM i WHERE i.kl = o.k) OR o.id = 3", nullptr},
        // Forms the subquery runs for: OR at the top, LIMIT, grouping, a subquery inside.
        {"SELECT o.id FROM o WHERE EXISTS (SELECT 1 FROM i WHERE i.kl = o.k OR i.w = 4)", nullptr},
        {"SELECT o.id FROM o WHERE EXISTS (SELECT 1 FROM i WHERE i.kl = o.k LIMIT 1)", nullptr},
        {"SELECT o.id FROM o WHERE EXISTS (SELECT 1 FROM i WHERE i.kl = o.k LIMIT 0)", nullptr},
        {"SELECT o.id FROM o WHERE EXISTS (SELECT COUNT(*) FROM i WHERE i.kl = o.k)", nullptr},
        {"SELECT o.id FROM o WHERE EXISTS (SELECT i.w FROM i WHERE i.kl = o.k GROUP BY i.w HAVING COUNT(*) > 1)",
         nullptr},
        {"SELECT o.id FROM o WHERE EXISTS (SELECT 1 FROM i WHERE i.kl = o.k AND i.w IN (SELECT x.k FROM o AS x))",
         nullptr},
        // A table read by itself, the enclosing record of the same table.
        {"SELECT x.id FROM i AS x WHERE EXISTS (SELECT 1 FROM i AS y WHERE y.kl = x.ks AND y.id <> x.id)", nullptr},
        // The enclosing rows of a join, either table's value.
        {"SELECT o.id, x.id FROM o JOIN o AS x ON x.id = o.id + 1 "
         "WHERE EXISTS (SELECT 1 FROM i WHERE i.kl = x.k AND i.w > o.id)",
         nullptr},
        {"SELECT o.id, i.id FROM o LEFT JOIN i ON i.kl = o.k "
         "WHERE NOT EXISTS (SELECT 1 FROM i AS y WHERE y.kq = i.ks)",
         nullptr},
    };
    ExpectTextsAnswerAsSqlite(cases);
}

// Scalar subqueries: one record (its value, an expression of it, a text,
// NULL), none (NULL), two (refused 0x21000, as SQLite's first row is not
// this system's answer), in the select list and in WHERE; DISTINCT, which
// runs the subquery.
TEST_F(CorrelatedKeyProbe, ScalarSubqueriesAnswerAsSqlite) {
    LoadRound(7, 40, 30);
    TableSpec u;
    u.name = "u";
    u.columns = {{"id", kTypeLong, 0, true, "INTEGER"}, {"t", kTypeVarChar, 8, false, "TEXT"},
                 {"r", kTypeDouble, 0, false, "REAL"}};
    u.columns[0].unique = true;
    for (int i = 1; i <= 12; ++i)
        u.rows.push_back({Cell::Int(i), i % 4 ? Cell::Text("t" + std::to_string(i)) : Cell::Null(),
                          i % 3 ? Cell::Real(i / 4.0) : Cell::Null()});
    Load(u);
    std::vector<TextCase> const cases = {
        {"SELECT o.id, (SELECT u.t FROM u WHERE u.id = o.k) FROM o", nullptr},
        {"SELECT o.id, (SELECT u.r * 2 FROM u WHERE u.id = o.k + 1) FROM o", nullptr},
        {"SELECT o.id, (SELECT u.r FROM u WHERE o.d = u.id AND u.r > 0.5) FROM o", nullptr},
        {"SELECT o.id FROM o WHERE (SELECT u.r FROM u WHERE u.id = o.k) > 0.5", nullptr},
        {"SELECT o.id, (SELECT u.t FROM u WHERE u.id = o.k AND u.t IS NOT NULL) FROM o WHERE o.id < 20", nullptr},
        {"SELECT x.id, (SELECT y.w FROM i AS y WHERE y.id = x.kl) FROM i AS x", nullptr},
        {"SELECT o.id, (SELECT DISTINCT i.w FROM i WHERE i.kl = o.k AND i.w = 4) FROM o", nullptr},
        {"SELECT o.id, (SELECT i.kq FROM i WHERE i.id = o.id) FROM o", nullptr},
        {"SELECT o.id, (SELECT i.ku FROM i WHERE i.id = o.id OR 1 = 0) FROM o", nullptr},
    };
    ExpectTextsAnswerAsSqlite(cases);
    // More than one record: an error, as when the subquery runs.
    EXPECT_EQ(TextFails("SELECT o.id, (SELECT i.w FROM i WHERE i.kl = o.k) FROM o"), 0x21000u);
    EXPECT_EQ(TextFails("SELECT o.id, (SELECT i.w FROM i WHERE i.kl = o.k OR i.w = -7) FROM o"), 0x21000u);
}

// A statement prepared once reads the index as it is at each run.
TEST_F(CorrelatedKeyProbe, ARunAfterRecordsWentAndCameReadsThemAsTheyAre) {
    LoadRound(11, 30, 20);
    Reopen();
    std::string const text = "SELECT o.id FROM o WHERE EXISTS (SELECT 1 FROM i WHERE i.kl = o.k AND i.w >= 0)";
    smart_ptr<I_SqlStatement> st = db->CreateStatement(String::fromUtf8(text));
    auto count = [&st] {
        smart_ptr<I_Cursor> cursor = st->SqlSelect();
        return cursor ? cursor->get_RecordCount() : 0u;
    };
    auto sqliteCount = [this, &text] { return RunSqlite(text).size(); };
    EXPECT_EQ(count(), sqliteCount());
    for (long long id = 1; id <= 30; id += 2) DeleteBoth("i", "id", id);
    EXPECT_EQ(count(), sqliteCount());
    TableSpec const& inner = loaded.front();
    for (int k = -1; k <= 6; ++k)
        InsertBoth(inner, {Cell::Int(100 + k), Cell::Null(), Cell::Int(k), Cell::Null(), Cell::Null(), Cell::Null(),
                           Cell::Int(1)});
    EXPECT_EQ(count(), sqliteCount());
    db->RemoveStatement(*st);
}

// Past a few dozen enclosing records the keys of the records that pass the
// other conditions are read once and answer the rest. A statement prepared
// once reads them again when a placeholder they read takes another value,
// and when records changed between its runs.
TEST_F(CorrelatedKeyProbe, KeysReadOnceFollowBindingsAndChanges) {
    LoadRound(13, 200, 400);
    Reopen();
    for (char const* text : {"SELECT o.id FROM o WHERE EXISTS (SELECT 1 FROM i WHERE i.kl = o.k AND i.w > ?)",
                             "SELECT o.id FROM o WHERE NOT EXISTS (SELECT 1 FROM i WHERE o.d = i.kq AND i.w BETWEEN ? AND 12)"}) {
        SCOPED_TRACE(text);
        smart_ptr<I_SqlStatement> st = db->CreateStatement(String::fromUtf8(text));
        auto ids = [&st](int bound) {
            st->Bind_int32(0, bound);
            smart_ptr<I_Cursor> cursor = st->SqlSelect();
            Rows rows;
            for (bool on = cursor && cursor->FirstRecord(); on; on = cursor->NextRecord()) rows.push_back(CursorRow(*cursor));
            return rows;
        };
        for (int bound : {5, 5, 15, -1, 19, 5}) {
            EXPECT_EQ(DiffRows(ids(bound), RunSqlite(text, {Cell::Int(bound)}), Compare::kMultiset), "") << bound;
            // Records changed between runs, the binding as it was.
            std::string const change = "UPDATE i SET w = " + std::to_string(bound + 3) + " WHERE id % 7 = " +
                                       std::to_string((bound + 7) % 7);
            ASSERT_EQ(ExecOurs(change), 0u) << change;
            ASSERT_EQ(ExecSqlite(change), SQLITE_OK) << change;
            EXPECT_EQ(DiffRows(ids(bound), RunSqlite(text, {Cell::Int(bound)}), Compare::kMultiset), "")
                << bound << " after " << change;
        }
        db->RemoveStatement(*st);
    }
}

// A walk over many enclosing records looks each record's value up among
// the keys a run of records at a time: NULL values (NOT EXISTS holds for
// them), reals, repeats, keys with NULLs, an empty inner table; EXISTS
// beside other conditions, under NOT and OR, shown as a value, over a
// derived table; and, around it, the forms the walk leaves to the record
// path: two enclosing tables, a join's ON and an outer join, IN, NOT IN
// and scalar subqueries. Seeded rounds, each read after a reopen and again
// after records of both tables went and came.
TEST_F(CorrelatedKeyProbe, WalksOverManyEnclosingRecordsAnswerAsSqlite) {
    std::vector<TextCase> const cases = {
        {"SELECT o.id FROM o WHERE EXISTS (SELECT 1 FROM i WHERE i.kl = o.k)", nullptr},
        {"SELECT o.id FROM o WHERE NOT EXISTS (SELECT 1 FROM i WHERE i.kl = o.k)", nullptr},
        {"SELECT o.id FROM o WHERE NOT EXISTS (SELECT 1 FROM i WHERE o.k = i.kq AND i.w > 5)", nullptr},
        {"SELECT o.id FROM o WHERE EXISTS (SELECT 1 FROM i WHERE i.ks = o.d)", nullptr},
        {"SELECT o.id FROM o WHERE NOT EXISTS (SELECT 1 FROM i WHERE i.ku = o.d AND i.w IS NULL)", nullptr},
        {"SELECT o.id FROM o WHERE NOT EXISTS (SELECT 1 FROM i WHERE i.kb = o.k AND i.w BETWEEN 3 AND 12)", nullptr},
        {"SELECT o.id FROM o WHERE o.id > 100 AND EXISTS (SELECT 1 FROM i WHERE i.kl = o.k AND i.w < 10)", nullptr},
        {"SELECT o.id FROM o WHERE EXISTS (SELECT 1 FROM i WHERE i.kq = o.k) OR o.k IS NULL", nullptr},
        {"SELECT o.id FROM o WHERE NOT (EXISTS (SELECT 1 FROM i WHERE i.kl = o.k) AND o.d > 1)", nullptr},
        {"SELECT o.id, EXISTS (SELECT 1 FROM i WHERE i.kl = o.k) FROM o", nullptr},
        {"SELECT x.id FROM (SELECT o.id, o.k FROM o WHERE o.id % 3 <> 0) AS x "
         "WHERE NOT EXISTS (SELECT 1 FROM i WHERE i.kl = x.k)",
         nullptr},
        {"SELECT o.id, p.id FROM o JOIN o AS p ON p.id = o.id + 1 WHERE NOT EXISTS (SELECT 1 FROM i WHERE i.kl = p.k)",
         nullptr},
        {"SELECT o.id, p.id FROM o LEFT JOIN o AS p ON p.id = o.id + 1 AND EXISTS (SELECT 1 FROM i WHERE i.kl = p.k)",
         nullptr},
        {"SELECT o.id FROM o WHERE o.k IN (SELECT i.kl FROM i WHERE i.w > o.id % 10)", nullptr},
        {"SELECT o.id FROM o WHERE o.k NOT IN (SELECT i.kl FROM i WHERE i.w < o.id % 7)", nullptr},
        {"SELECT o.id, (SELECT i.w FROM i WHERE i.id = o.k) FROM o", nullptr},
    };
    for (unsigned seed : {31u, 32u, 33u, 34u}) {
        SCOPED_TRACE(seed);
        DropLoaded();
        SeededPicks g(seed);
        Load(Inner(g, seed == 33 ? 0 : 40 + g.Pick(200)));
        Load(Outer(g, 1500 + g.Pick(1500)));
        ExpectTextsAnswerAsSqlite(cases);
        for (long long id = 1 + seed % 3; id <= 3000; id += 3) DeleteBoth("o", "id", id);
        for (long long id = 2; id <= 240; id += 4) DeleteBoth("i", "id", id);
        for (int k = -1; k <= 4; ++k)
            InsertBoth(loaded.front(), {Cell::Int(1000 + k), Cell::Int(k), Cell::Int(k), Cell::Null(), Cell::Int(k + 1),
                                        Cell::Int(k + 1), Cell::Int(k * 3)});
        ExpectTextsAnswerAsSqlite(cases);
    }
}

// Seeded rounds: fresh tables, a reopen, then random EXISTS conditions;
// a third of the inner records deleted and the queries run again.
TEST_F(CorrelatedKeyProbe, RandomExistsAnswerAsSqlite) {
    constexpr int kRounds = 12;
    constexpr int kQueriesPerRound = 40;
    static char const* const keys[] = {"i.ks", "i.kl", "i.kq", "i.ku", "i.kb"};
    static char const* const values[] = {"o.k", "o.d", "o.k + 1", "o.id - 3", "2", "o.k * 2"};
    int failures = 0;
    for (int round = 0; round < kRounds && failures < 10; ++round) {
        if (round > 0) DropLoaded();
        SeededPicks tables(500u + static_cast<unsigned>(round));
        Load(Inner(tables, tables.Chance(10) ? 0 : 1 + tables.Pick(60)));
        // Enough enclosing records, in half the rounds, for the keys of the
        // records passing the other conditions to be read once for all.
        Load(Outer(tables, tables.Chance(50) ? 64 + tables.Pick(300) : 1 + tables.Pick(30)));
        Reopen();
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1)
                for (long long id = 1 + round % 3; id <= 60; id += 3) DeleteBoth("i", "id", id);
            for (int q = 0; q < kQueriesPerRound && failures < 10; ++q) {
                SeededPicks g(static_cast<unsigned>((round * 2 + pass) * kQueriesPerRound + q));
                std::vector<std::string> conditions;
                std::string const key = keys[g.Pick(5)];
                std::string const value = values[g.Pick(6)];
                conditions.push_back(g.Chance(50) ? key + " = " + value : value + " = " + key);
                for (int extra = g.Pick(3); extra > 0; --extra) {
                    switch (g.Pick(5)) {
                        case 0: conditions.push_back("i.w > " + std::to_string(g.Pick(20))); break;
                        case 1: conditions.push_back("i.w IS NULL"); break;
                        case 2: conditions.push_back(std::string(keys[g.Pick(5)]) + " = " + values[g.Pick(6)]); break;
                        case 3: conditions.push_back("i.w <> o.k"); break;
                        default: conditions.push_back("(i.w < 5 OR " + std::string(keys[g.Pick(5)]) + " > 2)"); break;
                    }
                }
                std::string where;
                for (std::size_t c = 0; c < conditions.size(); ++c) where += (c ? " AND " : "") + conditions[c];
                if (g.Chance(15)) where = "(" + where + ") OR i.w = " + std::to_string(g.Pick(20));
                std::string text = "SELECT o.id FROM o WHERE ";
                if (g.Chance(30)) text += "o.id > " + std::to_string(g.Pick(10)) + " AND ";
                text += std::string(g.Chance(35) ? "NOT " : "") + "EXISTS (SELECT 1 FROM i WHERE " + where + ")";
                SCOPED_TRACE(text);
                std::string const diff = DiffersAsText(text, nullptr, Compare::kMultiset);
                EXPECT_EQ(diff, "") << "round " << round << " pass " << pass << " query " << q;
                if (!diff.empty()) ++failures;
            }
        }
    }
}

}  // namespace
}  // namespace orx::zsql::test

namespace orx::zsql::test {
namespace {

// Seeded rounds of scalar subqueries through i's unique id: the value of
// one record or NULL, in the select list and in WHERE, with other
// conditions on the record; a reopen per round, deletes between passes.
TEST_F(CorrelatedKeyProbe, RandomScalarSubqueriesAnswerAsSqlite) {
    constexpr int kRounds = 10;
    constexpr int kQueriesPerRound = 30;
    static char const* const values[] = {"o.k", "o.d", "o.k + 1", "o.id - 3", "2", "o.id"};
    static char const* const shown[] = {"i.w", "i.kq", "i.w * 2", "i.kl + o.k", "i.ks"};
    int failures = 0;
    for (int round = 0; round < kRounds && failures < 10; ++round) {
        if (round > 0) DropLoaded();
        SeededPicks tables(900u + static_cast<unsigned>(round));
        Load(Inner(tables, tables.Chance(10) ? 0 : 1 + tables.Pick(40)));
        Load(Outer(tables, 1 + tables.Pick(30)));
        Reopen();
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1)
                for (long long id = 1 + round % 2; id <= 40; id += 2) DeleteBoth("i", "id", id);
            for (int q = 0; q < kQueriesPerRound && failures < 10; ++q) {
                SeededPicks g(static_cast<unsigned>(50'000 + (round * 2 + pass) * kQueriesPerRound + q));
                std::string const value = values[g.Pick(6)];
                std::string where = g.Chance(50) ? "i.id = " + value : value + " = i.id";
                if (g.Chance(40)) where += " AND i.w > " + std::to_string(g.Pick(15));
                if (g.Chance(20)) where += " AND i.kl IS NOT NULL";
                std::string const sub = "(SELECT " + std::string(shown[g.Pick(5)]) + " FROM i WHERE " + where + ")";
                std::string const text = g.Chance(60) ? "SELECT o.id, " + sub + " FROM o"
                                                      : "SELECT o.id FROM o WHERE " + sub + " > " + std::to_string(g.Pick(10));
                SCOPED_TRACE(text);
                std::string const diff = DiffersAsText(text, nullptr, Compare::kMultiset);
                EXPECT_EQ(diff, "") << "round " << round << " pass " << pass << " query " << q;
                if (!diff.empty()) ++failures;
            }
        }
    }
}

// Enclosing values looked up among a BIGINT key's values a run at a time:
// reals equal to a key (2.0, -0.0, -2^63) find it, reals between keys or
// past the keys' range (2^63, 2^64, 1e30, 4.000000000000001) find none,
// whatever they would convert to; a SMALLINT's negative values; NULLs;
// EXISTS and NOT EXISTS in the WHERE and as values, beside SQLite, around
// a reopen.
TEST_F(CorrelatedKeyProbe, RealsPastTheKeysRangeFindNoKeyAsSqlite) {
    TableSpec in;
    in.name = "i2";
    in.columns = {{"id", kTypeLong, 0, false, "INTEGER"}, {"k", kTypeLLong, 0, true, "INTEGER"}};
    long long const keys[] = {0, 2, 1, -1, 9223372036854775807LL, -9223372036854775807LL - 1, 4};
    int n = 0;
    for (long long k : keys) in.rows.push_back({Cell::Int(++n), Cell::Int(k)});
    for (int j = 0; j < 200; ++j) in.rows.push_back({Cell::Int(++n), Cell::Int(1000 + j)});
    Load(in);
    TableSpec out;
    out.name = "o2";
    out.columns = {{"id", kTypeLong, 0, false, "INTEGER"},
                   {"r", kTypeDouble, 0, false, "REAL"},
                   {"s", kTypeShort, 0, false, "INTEGER"}};
    double const reals[] = {2.0,  2.5,   -0.0, 9223372036854775808.0,  -9223372036854775808.0,
                            1e30, -1e30, 1.0,  18446744073709551616.0, 4.000000000000001};
    for (int j = 0; j < 400; ++j)
        out.rows.push_back({Cell::Int(j + 1), j % 11 == 10 ? Cell::Null() : Cell::Real(reals[j % 11 % 10]),
                            j % 7 == 6 ? Cell::Null() : Cell::Int(j % 7 - 2)});
    Load(out);
    std::vector<TextCase> const cases = {
        {"SELECT o2.id, o2.r FROM o2 WHERE EXISTS (SELECT 1 FROM i2 WHERE i2.k = o2.r)", nullptr},
        {"SELECT o2.id, o2.r FROM o2 WHERE NOT EXISTS (SELECT 1 FROM i2 WHERE i2.k = o2.r)", nullptr},
        {"SELECT o2.id FROM o2 WHERE EXISTS (SELECT 1 FROM i2 WHERE i2.k = o2.s)", nullptr},
        {"SELECT o2.id FROM o2 WHERE NOT EXISTS (SELECT 1 FROM i2 WHERE i2.k = o2.s)", nullptr},
        {"SELECT o2.id, EXISTS (SELECT 1 FROM i2 WHERE i2.k = o2.r) FROM o2", nullptr},
        {"SELECT o2.id, NOT EXISTS (SELECT 1 FROM i2 WHERE o2.s = i2.k AND i2.id > 2) FROM o2", nullptr},
    };
    ExpectTextsAnswerAsSqlite(cases);
    Reopen();
    ExpectTextsAnswerAsSqlite(cases);
}

// Prepared EXISTS and NOT EXISTS statements run again after each write to
// either table (keys added, deleted, made NULL, the enclosing values
// moved), and inside a transaction and after its ROLLBACK: each run reads
// the keys as they are then, beside SQLite.
TEST_F(CorrelatedKeyProbe, APreparedExistsFollowsWritesAndRollbacksAsSqlite) {
    TableSpec in;
    in.name = "i3";
    in.columns = {{"id", kTypeLong, 0, false, "INTEGER"},
                  {"k", kTypeLong, 0, true, "INTEGER"},
                  {"w", kTypeLong, 0, false, "INTEGER"}};
    for (int j = 1; j <= 300; ++j)
        in.rows.push_back({Cell::Int(j), j % 13 == 0 ? Cell::Null() : Cell::Int(j * 3 % 500), Cell::Int(j % 5)});
    Load(in);
    TableSpec out;
    out.name = "o3";
    out.columns = {{"id", kTypeLong, 0, false, "INTEGER"}, {"k", kTypeLong, 0, false, "INTEGER"}};
    for (int j = 1; j <= 2000; ++j) out.rows.push_back({Cell::Int(j), j % 17 == 0 ? Cell::Null() : Cell::Int(j % 600)});
    Load(out);
    char const* const texts[] = {
        "SELECT o3.id FROM o3 WHERE EXISTS (SELECT 1 FROM i3 WHERE i3.k = o3.k AND i3.w > 1)",
        "SELECT o3.id FROM o3 WHERE NOT EXISTS (SELECT 1 FROM i3 WHERE i3.k = o3.k)",
        "SELECT o3.id, EXISTS (SELECT 1 FROM i3 WHERE i3.k = o3.k AND i3.w < 3) FROM o3",
    };
    std::vector<smart_ptr<I_SqlStatement>> statements;
    for (char const* t : texts) statements.push_back(db->CreateStatement(String(t)));
    char const* const writes[] = {
        "INSERT INTO i3 VALUES (1001, 7, 4), (1002, 8, 0), (1003, 599, 2)",
        "DELETE FROM i3 WHERE k < 100",
        "UPDATE i3 SET w = 4 WHERE w = 0",
        "UPDATE o3 SET k = k + 1 WHERE id % 3 = 0",
        "DELETE FROM o3 WHERE id % 5 = 0",
        "UPDATE i3 SET k = NULL WHERE id % 2 = 0",
    };
    auto both = [&](char const* o, char const* q) {
        ASSERT_EQ(ExecOurs(o), 0u) << o;
        ASSERT_EQ(ExecSqlite(q), SQLITE_OK) << q;
    };
    auto check = [&](std::string const& when) {
        for (std::size_t n = 0; n < statements.size(); ++n) {
            smart_ptr<I_Cursor> c = statements[n]->SqlSelect();
            ASSERT_TRUE(c);
            EXPECT_EQ(DiffRows(ReadCursor(*c), RunSqlite(texts[n]), Compare::kMultiset), "")
                << when << ": " << texts[n];
        }
    };
    check("first");
    for (char const* w : writes) {
        both(w, w);
        check(w);
    }
    for (char const* w : {"INSERT INTO i3 VALUES (2001, 598, 4), (2002, 597, 4), (2003, 596, 4)",
                          "DELETE FROM i3 WHERE w > 1", "UPDATE o3 SET k = 598"}) {
        both("BEGIN TRANSACTION", "BEGIN");
        both(w, w);
        check(std::string("inside ") + w);
        both("ROLLBACK", "ROLLBACK");
        check(std::string("rolled back ") + w);
    }
}

}  // namespace
}  // namespace orx::zsql::test
