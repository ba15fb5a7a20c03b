// Queries over keys no index serves, through SQL text, beside SQLite on the
// same data, at three sizes ten times apart so that the growth shows:
// t(id, a, dk, ds) of n records (a = i * 7 % n, dk = i % (n / 100) + 1,
// ds the text 'k' followed by dk's digits, all unindexed), p(x) of n / 10 records (x unindexed, the even numbers below
// n / 5, and one NULL for the NOT IN form, which then answers no row), and
// the dimension d(id unique indexed, g = id % 100) of n / 100 records:
// - SELECT COUNT(*) FROM t WHERE a IN (SELECT x FROM p)
// - SELECT COUNT(*) FROM t WHERE a NOT IN (SELECT x FROM p WHERE x IS NOT NULL)
// - the join of the dimension, filtered to a tenth, to t on its unindexed
//   key dk, with COUNT and SUM; and the same written as IN;
// - the same join ON an expression of d's key (t.dk = d.id + 1), which
//   pairs the records by the values as the plain key does; and ON a text
//   computed from it (t.ds = 'k' || d.id), whose values key as texts;
// - p JOIN (d JOIN t ON t.dk = d.id) ON p.x = t.a: the ON outside meets
//   only the later table of the join in parentheses;
// - the same join LEFT, its ON holding a term over both sides beside the
//   key's equality (the equality pairs the rows, the term judges the pairs);
// - the nested join met through its later table, then LEFT JOIN s ON an
//   equality with that table and a term over p beside it, and its RIGHT
//   JOIN form: the term reads the columns wherever the join built them,
//   where p and d were paired whole (n / 10 * n / 100 pairs); SQLite is
//   given the RIGHT form as the same LEFT JOIN written from s (its RIGHT
//   JOIN text scans s for each row before it: 2.3 s at n = 10^5, growing
//   with the square);
// - the nested join met through its later table, then LEFT JOIN (s JOIN m
//   ON m.k = s.k) ON m.v = t.dk AND s.k * 20 > p.x - 1: a second join in
//   parentheses built on its own, met through its later table, one step
//   that brings both its tables (p and d were paired whole while such a
//   step kept the written order);
// - FROM p, (t CROSS JOIN d) WHERE p.x = t.a AND t.dk = d.id: a FROM list's
//   join whose CROSS JOIN only the WHERE's equality meets, which pairs t
//   with d by it (t and d were paired whole: n * n / 100 pairs);
// - d CROSS JOIN p CROSS JOIN t WHERE t.dk = d.id AND p.x = t.a: the FROM's
//   one join of CROSS JOINs alone, its middle table met by no equality
//   with the one before it (d and p were paired whole: n / 100 * n / 10
//   pairs), its tables joined d, t, p;
// - p, (d LEFT JOIN t ON t.dk = d.id), (s LEFT JOIN m ON m.k = s.k) WHERE
//   p.x + 0 = t.a AND p.x = m.v * 2: two joins with an outer step inside,
//   each met only by values over its later table (refused before), the
//   second built on its own and keyed by them;
// - p, (d LEFT JOIN t ON t.dk = d.id AND t.a < d.g) WHERE COALESCE(t.a, 0)
//   = p.x + 0: nearly every row of d without a record of t, whose key over
//   it is 0, not NULL (each such row met every record of p: n / 100 * n /
//   10 pairs);
// - the same join WHERE COALESCE(t.a, d.g * 2, 0) = p.x + 0: a key over
//   both of its tables (refused before), the join built on its own and its
//   rows keyed by the value once a row;
// - p, (d LEFT JOIN t ON t.dk = d.id) WHERE p.x = t.a OR p.x = d.id * 2: a
//   disjunction of two equalities (refused before), the join's rows keyed
//   by each (SQLite pairs every row of p with every row of the join);
// - m JOIN s ON m.k = s.k OR m.v = s.v * 2: an ON of two equalities joined
//   by OR, the records of s keyed by each term (SQLite judges every pair:
//   n / 10 * n / 10);
// - m JOIN s ON m.k = s.k OR s.v = 7: a disjunction whose second term
//   sets one side against a constant, keyed by each term (it judged every
//   pair: n / 10 * n / 10; SQLite judges every pair too);
// - p JOIN (d LEFT JOIN t ON t.dk = d.id) ON p.x = t.a WHERE p.x < 20: a
//   join in parentheses built on its own, all its n rows, to meet the ten
//   records of p the filter keeps;
// - d LEFT JOIN t ON t.dk = d.id AND t.a < d.g JOIN p ON p.x = COALESCE(t.a,
//   d.g * 2): a later step keyed by a value over two tables before it, the
//   side the outer step left missing replaced (it paired every row so far
//   with every record of p);
// - d LEFT JOIN t ON t.dk = d.id LEFT JOIN p ON p.x = t.a WHERE t.a = 14,
//   and the same WHERE d.g = 3: a WHERE over a table every row holds (the
//   first LEFT step turned inner by the WHERE, or the first table) beside
//   a later outer step, which narrows that table before the join (d and t
//   were joined whole, n rows, and filtered after);
// - a correlated subquery for each of ten records of d joining s to m on
//   an expression reading the outer record (m.k = s.k + d.g): each run
//   keys the join by that record's value;
// - a correlated EXISTS and NOT EXISTS over every record of t, its
//   equality with d's indexed key (d.id = t.dk) and a tenth of d kept by
//   a condition beside it: the keys of d's passing records looked up;
// - MERGE INTO m USING s ON m.k = s.k WHEN MATCHED THEN UPDATE, m and s of
//   n / 10 records each with unindexed keys (SQLite: its UPDATE ... FROM),
//   the same with a term beside the equality, ON an equality of an
//   expression (m.k + 0 = s.k) and ON two equalities (m.k = s.k AND m.v =
//   s.v);
// - comparisons of each record with the 20 rows of a small uncorrelated
//   subquery, t.a > ALL (SELECT d.g ...) (SQLite, which has no ALL: its
//   NOT EXISTS form, the 20 rows found by d's key for each record) and the
//   row (t.dk, t.a % 100) IN (SELECT d.id, d.g ...): n * 20 comparisons on
//   each side, the cost of comparing a pair;
// - the row (t.a, t.a % 7) IN the n / 10 rows of p (its NULL row among
//   them, which leaves every other record's answer unknown);
// - lists of 1,000 / 4,000 / 16,000 integer constants over t of the least
//   size: a IN (...) prepared once and run (the field's search), the same
//   prepared and run each time, and a * 2 [NOT] IN (...) (a test a record).
// Both engines prepare once and read the whole result; SQLite keeps the
// subquery or the unindexed side as an ephemeral index, the plan to meet.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_database.h"
#include "bench_ratio_reporter.h"
#include "bench_sql_database.h"
#include "bench_sql_walk.h"
#include "bench_sqlite.h"
#include "database/i_database.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_database.h"
#include "sql/i_sql_statement.h"
#include "sql/sql_database.h"
#include "zshared/system/property_container.h"

namespace orx::bench {

#ifdef ZK_SANITIZED
constexpr int kSizes[] = {1'000, 10'000};
#else
constexpr int kSizes[] = {10'000, 100'000, 1'000'000};
#endif
constexpr std::uint32_t kCacheBytes = 256u << 20;

long long A(int i, int n) { return static_cast<long long>(i) * 7 % n; }
// t.ds: 'k' and the digits of t.dk.
std::string DimensionText(int i, int n) { return "k" + std::to_string(i % (n / 100) + 1); }
// The keys of m and s: half of s's meet one of m's.
long long MergeKey(int i, int n, bool source) { return source ? 2LL * i : static_cast<long long>(i) * 3 % (n / 10) * 2 + 1 - (i % 2); }

struct Ours {
    smart_ptr<zsql::I_SqlDatabase> db;

    explicit Ours(int n) {
        db = NewMemorySqlDatabase(TempDir() + "/sql_subqueries_" + std::to_string(n));
        smart_ptr<I_Database> base = db->get_BaseDatabase();
        smart_ptr<I_TableEx> t = base->CreateTable(String("t"));
        I_FieldEx* id = t->CreateField(String("id"), kTypeLong, 0, nullptr).get();
        I_FieldEx* a = t->CreateField(String("a"), kTypeLong, 0, nullptr).get();
        I_FieldEx* dk = t->CreateField(String("dk"), kTypeLong, 0, nullptr).get();
        smart_ptr<PropertyContainer> textProps(new PropertyContainer);
        textProps->Add(smart_ptr<I_Property>(new Prop_MaxLen(12)));
        I_FieldEx* ds = t->CreateField(String("ds"), kTypeVarChar, 0, textProps).get();
        for (int i = 0; i < n; ++i) {
            id->get_Value(kValueAccessNew)->put_Long(i + 1);
            a->get_Value(kValueAccessNew)->put_LLong(A(i, n));
            dk->get_Value(kValueAccessNew)->put_Long(i % (n / 100) + 1);
            ds->get_Value(kValueAccessNew)->put_String(String(DimensionText(i, n).c_str()));
            t->AddRecord();
        }
        smart_ptr<I_TableEx> d = base->CreateTable(String("d"));
        I_FieldEx* did = d->CreateField(String("id"), kTypeLong, kFieldIndexed | kFieldUnique, nullptr).get();
        I_FieldEx* g = d->CreateField(String("g"), kTypeLong, 0, nullptr).get();
        for (int i = 1; i <= n / 100; ++i) {
            did->get_Value(kValueAccessNew)->put_Long(i);
            g->get_Value(kValueAccessNew)->put_Long(i % 100);
            d->AddRecord();
        }
        smart_ptr<I_TableEx> p = base->CreateTable(String("p"));
        // It takes NULL as SQLite's column does: a field made without
        // kFieldNullable keeps 0 for it, which t.a = 0 then meets.
        I_FieldEx* x = p->CreateField(String("x"), kTypeLong, kFieldNullable, nullptr).get();
        for (int i = 0; i < n / 10; ++i) {
            x->get_Value(kValueAccessNew)->put_Long(2 * i);
            p->AddRecord();
        }
        x->get_Value(kValueAccessNew)->put_IsNull(true);
        p->AddRecord();
        for (char const* name : {"m", "s"}) {
            smart_ptr<I_TableEx> table = base->CreateTable(String(name));
            I_FieldEx* k = table->CreateField(String("k"), kTypeLong, 0, nullptr).get();
            I_FieldEx* v = table->CreateField(String("v"), kTypeLong, 0, nullptr).get();
            for (int i = 0; i < n / 10; ++i) {
                k->get_Value(kValueAccessNew)->put_LLong(MergeKey(i, n, name[0] == 's'));
                v->get_Value(kValueAccessNew)->put_Long(i);
                table->AddRecord();
            }
        }
    }
    ~Ours() {
        smart_ptr<I_Database> base = db->get_BaseDatabase();
        db = nullptr;
        base->ThrowOut();
    }
};

struct Peer : SqlitePeer {
    explicit Peer(int n) {
        Exec("CREATE TABLE t(id INTEGER, a INTEGER, dk INTEGER, ds TEXT)");
        Exec("CREATE TABLE p(x INTEGER)");
        Exec("CREATE TABLE d(id INTEGER PRIMARY KEY, g INTEGER)");
        Exec("BEGIN");
        sqlite3_stmt* ins = Prepare("INSERT INTO t VALUES(?, ?, ?, ?)");
        for (int i = 0; i < n; ++i) {
            sqlite3_bind_int(ins, 1, i + 1);
            sqlite3_bind_int64(ins, 2, A(i, n));
            sqlite3_bind_int(ins, 3, i % (n / 100) + 1);
            std::string const text = DimensionText(i, n);
            sqlite3_bind_text(ins, 4, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        ins = Prepare("INSERT INTO d VALUES(?, ?)");
        for (int i = 1; i <= n / 100; ++i) {
            sqlite3_bind_int(ins, 1, i);
            sqlite3_bind_int(ins, 2, i % 100);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        ins = Prepare("INSERT INTO p VALUES(?)");
        for (int i = 0; i < n / 10; ++i) {
            sqlite3_bind_int(ins, 1, 2 * i);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_bind_null(ins, 1);
        sqlite3_step(ins);
        sqlite3_finalize(ins);
        for (char const* name : {"m", "s"}) {
            Exec(std::string("CREATE TABLE ") + name + "(k INTEGER, v INTEGER)");
            ins = Prepare(std::string("INSERT INTO ") + name + " VALUES(?, ?)");
            for (int i = 0; i < n / 10; ++i) {
                sqlite3_bind_int64(ins, 1, MergeKey(i, n, name[0] == 's'));
                sqlite3_bind_int(ins, 2, i);
                sqlite3_step(ins);
                sqlite3_reset(ins);
            }
            sqlite3_finalize(ins);
        }
        Exec("COMMIT");
    }
};

char const* const kIn = "SELECT COUNT(*) FROM t WHERE a IN (SELECT x FROM p)";
char const* const kNotIn = "SELECT COUNT(*) FROM t WHERE a NOT IN (SELECT x FROM p WHERE x IS NOT NULL)";
char const* const kJoin = "SELECT COUNT(*), SUM(t.a) FROM d JOIN t ON t.dk = d.id WHERE d.g < 10";
char const* const kJoinExpr = "SELECT COUNT(*), SUM(t.a) FROM d JOIN t ON t.dk = d.id + 1 WHERE d.g < 10";
char const* const kJoinNested =
    "SELECT COUNT(*), SUM(t.a) FROM p JOIN (d JOIN t ON t.dk = d.id) ON p.x = t.a WHERE d.g < 10";
char const* const kNestedThenLeft = "SELECT COUNT(*), SUM(s.v) FROM p JOIN (d JOIN t ON t.dk = d.id) ON p.x = t.a "
                                   "LEFT JOIN s ON s.v = t.dk AND s.k * 20 > p.x - 1";
char const* const kNestedWhereSubquery = "SELECT COUNT(*), SUM(t.a) FROM p JOIN (d JOIN t ON t.dk = d.id) ON p.x = t.a "
                                        "WHERE t.dk > p.x % 50 + (SELECT MIN(s.v) FROM s)";
char const* const kJoinWhereBoth = "SELECT COUNT(*), SUM(t.a) FROM d JOIN t ON t.dk = d.id WHERE t.a % 1000 + d.g > 600";
char const* const kNestedThenRight = "SELECT COUNT(*), SUM(s.v) FROM p JOIN (d JOIN t ON t.dk = d.id) ON p.x = t.a "
                                    "RIGHT JOIN s ON s.v = t.dk AND s.k * 20 > p.x - 1";
char const* const kNestedThenRightPeer = "SELECT COUNT(*), SUM(s.v) FROM s LEFT JOIN (p JOIN (d JOIN t ON t.dk = d.id) "
                                        "ON p.x = t.a) ON s.v = t.dk AND s.k * 20 > p.x - 1";
char const* const kNestedThenGroup = "SELECT COUNT(*), SUM(m.v) FROM p JOIN (d JOIN t ON t.dk = d.id) ON p.x = t.a "
                                    "LEFT JOIN (s JOIN m ON m.k = s.k) ON m.v = t.dk AND s.k * 20 > p.x - 1";
char const* const kListCross = "SELECT COUNT(*), SUM(d.g) FROM p, (t CROSS JOIN d) WHERE p.x = t.a AND t.dk = d.id";
char const* const kCrossOrder =
    "SELECT COUNT(*), SUM(d.g) FROM d CROSS JOIN p CROSS JOIN t WHERE t.dk = d.id AND p.x = t.a";
char const* const kTwoLate = "SELECT COUNT(*), SUM(m.v) FROM p, (d LEFT JOIN t ON t.dk = d.id), "
                             "(s LEFT JOIN m ON m.k = s.k) WHERE p.x + 0 = t.a AND p.x = m.v * 2";
char const* const kOverMissing = "SELECT COUNT(*), SUM(p.x) FROM p, (d LEFT JOIN t ON t.dk = d.id AND t.a < d.g) "
                                 "WHERE COALESCE(t.a, 0) = p.x + 0";
char const* const kOverTwo = "SELECT COUNT(*), SUM(p.x) FROM p, (d LEFT JOIN t ON t.dk = d.id AND t.a < d.g) "
                             "WHERE COALESCE(t.a, d.g * 2, 0) = p.x + 0";
char const* const kOrKeys =
    "SELECT COUNT(*), SUM(p.x) FROM p, (d LEFT JOIN t ON t.dk = d.id) WHERE p.x = t.a OR p.x = d.id * 2";
char const* const kOnOr = "SELECT COUNT(*), SUM(s.v) FROM m JOIN s ON m.k = s.k OR m.v = s.v * 2";
char const* const kOnOrConstant = "SELECT COUNT(*), SUM(s.v) FROM m JOIN s ON m.k = s.k OR s.v = 7";
char const* const kApartFew =
    "SELECT COUNT(*), SUM(t.a) FROM p JOIN (d LEFT JOIN t ON t.dk = d.id) ON p.x = t.a WHERE p.x < 20";
char const* const kWhereBeforeLeft =
    "SELECT COUNT(*), SUM(p.x) FROM d LEFT JOIN t ON t.dk = d.id LEFT JOIN p ON p.x = t.a WHERE t.a = 14";
char const* const kWhereFirstBeforeLeft =
    "SELECT COUNT(*), SUM(t.a) FROM d LEFT JOIN t ON t.dk = d.id LEFT JOIN p ON p.x = t.a WHERE d.g = 3";
char const* const kOverEarlier = "SELECT COUNT(*), SUM(p.x) FROM d LEFT JOIN t ON t.dk = d.id AND t.a < d.g "
                                 "JOIN p ON p.x = COALESCE(t.a, d.g * 2)";
char const* const kJoinText = "SELECT COUNT(*), SUM(t.a) FROM d JOIN t ON t.ds = 'k' || d.id WHERE d.g < 10";
char const* const kMerge = "MERGE INTO m USING s ON m.k = s.k WHEN MATCHED THEN UPDATE SET v = s.v";
char const* const kMergePeer = "UPDATE m SET v = s.v FROM s WHERE m.k = s.k";
char const* const kOuterOn = "SELECT COUNT(*), SUM(t.a) FROM d LEFT JOIN t ON t.dk = d.id AND t.a < d.g * 1000 WHERE d.g < 10";
char const* const kMergeMixed = "MERGE INTO m USING s ON m.k = s.k AND s.v >= m.v WHEN MATCHED THEN UPDATE SET v = s.v";
char const* const kMergeMixedPeer = "UPDATE m SET v = s.v FROM s WHERE m.k = s.k AND s.v >= m.v";
char const* const kMergeExpr = "MERGE INTO m USING s ON m.k + 0 = s.k WHEN MATCHED THEN UPDATE SET v = s.v";
char const* const kMergeExprPeer = "UPDATE m SET v = s.v FROM s WHERE m.k + 0 = s.k";
char const* const kMergeTwo = "MERGE INTO m USING s ON m.k = s.k AND m.v = s.v WHEN MATCHED THEN UPDATE SET v = s.v";
char const* const kMergeTwoPeer = "UPDATE m SET v = s.v FROM s WHERE m.k = s.k AND m.v = s.v";
char const* const kAllCmp = "SELECT COUNT(*) FROM t WHERE t.a > ALL (SELECT d.g FROM d WHERE d.id <= 20)";
char const* const kAllCmpPeer =
    "SELECT COUNT(*) FROM t WHERE NOT EXISTS (SELECT 1 FROM d WHERE d.id <= 20 AND NOT (t.a > d.g))";
char const* const kRowIn = "SELECT COUNT(*) FROM t WHERE (t.dk, t.a % 100) IN (SELECT d.id, d.g FROM d WHERE d.id <= 20)";
char const* const kRowInLarge = "SELECT COUNT(*) FROM t WHERE (t.a, t.a % 7) IN (SELECT p.x, p.x % 7 FROM p)";
char const* const kJoinOuter =
    "SELECT d.id, (SELECT COUNT(*) FROM s JOIN m ON m.k = s.k + d.g) FROM d WHERE d.id <= 10";
char const* const kCorrExists =
    "SELECT COUNT(*) FROM t WHERE EXISTS (SELECT 1 FROM d WHERE d.id = t.dk AND d.g < 10)";
char const* const kCorrNotExists =
    "SELECT COUNT(*) FROM t WHERE NOT EXISTS (SELECT 1 FROM d WHERE d.id = t.dk AND d.g < 10)";
char const* const kJoinAsIn = "SELECT COUNT(*), SUM(t.a) FROM t WHERE t.dk IN (SELECT d.id FROM d WHERE d.g < 10)";

// The list of `items` integer constants, a tenth of them repeated.
std::string ConstantList(int items) {
    std::string list;
    for (int k = 0; k < items; ++k) {
        long long const v = static_cast<long long>(k % 10 == 9 ? k - 3 : k) * 7919 % items * 3;
        list += (k ? ", " : "") + std::to_string(v);
    }
    return "(" + list + ")";
}
std::string ListQuery(int form, int items) {
    static char const* const kForms[] = {"a IN ", "a IN ", "a * 2 IN ", "a * 2 NOT IN "};
    return "SELECT COUNT(*) FROM t WHERE " + std::string(kForms[form]) + ConstantList(items);
}
constexpr int kListSizes[] = {1'000, 4'000, 16'000};

// One fixture of each size for the whole run, gone before the kernel stops.
std::unique_ptr<Ours> gOurs[3];
std::unique_ptr<Peer> gPeers[3];

int SizeIndex(benchmark::State const& state) {
    for (int i = 0; i < static_cast<int>(std::size(kSizes)); ++i)
        if (kSizes[i] == state.range(0)) return i;
    return 0;
}

template <char const* const* Text>
void Ours_Query(benchmark::State& state) {
    int const i = SizeIndex(state);
    if (!gOurs[i]) gOurs[i] = std::make_unique<Ours>(kSizes[i]);
    smart_ptr<zsql::I_SqlStatement> st = gOurs[i]->db->CreateStatement(String(*Text));
    for (auto _ : state) {
        smart_ptr<zsql::I_Cursor> cursor = st->SqlSelect();
        benchmark::DoNotOptimize(cursor ? Walk(*cursor) : -1);
    }
    gOurs[i]->db->RemoveStatement(*st);
}

template <char const* const* Text>
void Sqlite_Query(benchmark::State& state) {
    int const i = SizeIndex(state);
    if (!gPeers[i]) gPeers[i] = std::make_unique<Peer>(kSizes[i]);
    sqlite3_stmt* st = gPeers[i]->Prepare(*Text);
    for (auto _ : state) benchmark::DoNotOptimize(Walk(st));
    sqlite3_finalize(st);
}

void BM_In_Ours(benchmark::State& s) { Ours_Query<&kIn>(s); }
void BM_In_Sqlite(benchmark::State& s) { Sqlite_Query<&kIn>(s); }
void BM_NotIn_Ours(benchmark::State& s) { Ours_Query<&kNotIn>(s); }
void BM_NotIn_Sqlite(benchmark::State& s) { Sqlite_Query<&kNotIn>(s); }
void BM_Join_Ours(benchmark::State& s) { Ours_Query<&kJoin>(s); }
void BM_Join_Sqlite(benchmark::State& s) { Sqlite_Query<&kJoin>(s); }
void BM_JoinExpr_Ours(benchmark::State& s) { Ours_Query<&kJoinExpr>(s); }
void BM_JoinExpr_Sqlite(benchmark::State& s) { Sqlite_Query<&kJoinExpr>(s); }
void BM_JoinText_Ours(benchmark::State& s) { Ours_Query<&kJoinText>(s); }
void BM_JoinText_Sqlite(benchmark::State& s) { Sqlite_Query<&kJoinText>(s); }
void BM_JoinNested_Ours(benchmark::State& s) { Ours_Query<&kJoinNested>(s); }
void BM_JoinNested_Sqlite(benchmark::State& s) { Sqlite_Query<&kJoinNested>(s); }
void BM_NestedThenLeft_Ours(benchmark::State& s) { Ours_Query<&kNestedThenLeft>(s); }
void BM_NestedThenLeft_Sqlite(benchmark::State& s) { Sqlite_Query<&kNestedThenLeft>(s); }
void BM_NestedThenRight_Ours(benchmark::State& s) { Ours_Query<&kNestedThenRight>(s); }
void BM_NestedThenRight_Sqlite(benchmark::State& s) { Sqlite_Query<&kNestedThenRightPeer>(s); }
void BM_NestedThenGroup_Ours(benchmark::State& s) { Ours_Query<&kNestedThenGroup>(s); }
void BM_NestedThenGroup_Sqlite(benchmark::State& s) { Sqlite_Query<&kNestedThenGroup>(s); }
void BM_ListCross_Ours(benchmark::State& s) { Ours_Query<&kListCross>(s); }
void BM_ListCross_Sqlite(benchmark::State& s) { Sqlite_Query<&kListCross>(s); }
void BM_CrossOrder_Ours(benchmark::State& s) { Ours_Query<&kCrossOrder>(s); }
void BM_CrossOrder_Sqlite(benchmark::State& s) { Sqlite_Query<&kCrossOrder>(s); }
void BM_TwoLate_Ours(benchmark::State& s) { Ours_Query<&kTwoLate>(s); }
void BM_TwoLate_Sqlite(benchmark::State& s) { Sqlite_Query<&kTwoLate>(s); }
void BM_OverMissing_Ours(benchmark::State& s) { Ours_Query<&kOverMissing>(s); }
void BM_OverMissing_Sqlite(benchmark::State& s) { Sqlite_Query<&kOverMissing>(s); }
void BM_OverTwo_Ours(benchmark::State& s) { Ours_Query<&kOverTwo>(s); }
void BM_OverTwo_Sqlite(benchmark::State& s) { Sqlite_Query<&kOverTwo>(s); }
void BM_OrKeys_Ours(benchmark::State& s) { Ours_Query<&kOrKeys>(s); }
void BM_OrKeys_Sqlite(benchmark::State& s) { Sqlite_Query<&kOrKeys>(s); }
void BM_OnOr_Ours(benchmark::State& s) { Ours_Query<&kOnOr>(s); }
void BM_OnOr_Sqlite(benchmark::State& s) { Sqlite_Query<&kOnOr>(s); }
void BM_OnOrConstant_Ours(benchmark::State& s) { Ours_Query<&kOnOrConstant>(s); }
void BM_OnOrConstant_Sqlite(benchmark::State& s) { Sqlite_Query<&kOnOrConstant>(s); }
void BM_NestedWhereSubquery_Ours(benchmark::State& s) { Ours_Query<&kNestedWhereSubquery>(s); }
void BM_NestedWhereSubquery_Sqlite(benchmark::State& s) { Sqlite_Query<&kNestedWhereSubquery>(s); }
void BM_JoinWhereBoth_Ours(benchmark::State& s) { Ours_Query<&kJoinWhereBoth>(s); }
void BM_JoinWhereBoth_Sqlite(benchmark::State& s) { Sqlite_Query<&kJoinWhereBoth>(s); }
void BM_ApartFew_Ours(benchmark::State& s) { Ours_Query<&kApartFew>(s); }
void BM_ApartFew_Sqlite(benchmark::State& s) { Sqlite_Query<&kApartFew>(s); }
void BM_WhereBeforeLeft_Ours(benchmark::State& s) { Ours_Query<&kWhereBeforeLeft>(s); }
void BM_WhereBeforeLeft_Sqlite(benchmark::State& s) { Sqlite_Query<&kWhereBeforeLeft>(s); }
void BM_WhereFirstBeforeLeft_Ours(benchmark::State& s) { Ours_Query<&kWhereFirstBeforeLeft>(s); }
void BM_WhereFirstBeforeLeft_Sqlite(benchmark::State& s) { Sqlite_Query<&kWhereFirstBeforeLeft>(s); }
void BM_OverEarlier_Ours(benchmark::State& s) { Ours_Query<&kOverEarlier>(s); }
void BM_OverEarlier_Sqlite(benchmark::State& s) { Sqlite_Query<&kOverEarlier>(s); }
void BM_JoinOuter_Ours(benchmark::State& s) { Ours_Query<&kJoinOuter>(s); }
void BM_JoinOuter_Sqlite(benchmark::State& s) { Sqlite_Query<&kJoinOuter>(s); }
void BM_CorrExists_Ours(benchmark::State& s) { Ours_Query<&kCorrExists>(s); }
void BM_CorrExists_Sqlite(benchmark::State& s) { Sqlite_Query<&kCorrExists>(s); }
void BM_CorrNotExists_Ours(benchmark::State& s) { Ours_Query<&kCorrNotExists>(s); }
void BM_CorrNotExists_Sqlite(benchmark::State& s) { Sqlite_Query<&kCorrNotExists>(s); }
void BM_JoinAsIn_Ours(benchmark::State& s) { Ours_Query<&kJoinAsIn>(s); }
void BM_JoinAsIn_Sqlite(benchmark::State& s) { Sqlite_Query<&kJoinAsIn>(s); }
void BM_AllCmp_Ours(benchmark::State& s) { Ours_Query<&kAllCmp>(s); }
void BM_AllCmp_Sqlite(benchmark::State& s) { Sqlite_Query<&kAllCmpPeer>(s); }
void BM_RowIn_Ours(benchmark::State& s) { Ours_Query<&kRowIn>(s); }
void BM_RowIn_Sqlite(benchmark::State& s) { Sqlite_Query<&kRowIn>(s); }
void BM_RowInLarge_Ours(benchmark::State& s) { Ours_Query<&kRowInLarge>(s); }
void BM_RowInLarge_Sqlite(benchmark::State& s) { Sqlite_Query<&kRowInLarge>(s); }

// Form 1 prepares the statement in each iteration, the others once.
template <int Form>
void Ours_List(benchmark::State& state) {
    if (!gOurs[0]) gOurs[0] = std::make_unique<Ours>(kSizes[0]);
    String const text(ListQuery(Form, static_cast<int>(state.range(0))).c_str());
    smart_ptr<zsql::I_SqlStatement> st = Form == 1 ? nullptr : gOurs[0]->db->CreateStatement(text);
    for (auto _ : state) {
        smart_ptr<zsql::I_SqlStatement> each = Form == 1 ? gOurs[0]->db->CreateStatement(text) : st;
        smart_ptr<zsql::I_Cursor> cursor = each->SqlSelect();
        benchmark::DoNotOptimize(cursor ? Walk(*cursor) : -1);
        cursor = nullptr;
        if (Form == 1) gOurs[0]->db->RemoveStatement(*each);
    }
    if (st) gOurs[0]->db->RemoveStatement(*st);
}
template <int Form>
void Sqlite_List(benchmark::State& state) {
    if (!gPeers[0]) gPeers[0] = std::make_unique<Peer>(kSizes[0]);
    std::string const text = ListQuery(Form, static_cast<int>(state.range(0)));
    sqlite3_stmt* st = Form == 1 ? nullptr : gPeers[0]->Prepare(text);
    for (auto _ : state) {
        sqlite3_stmt* each = Form == 1 ? gPeers[0]->Prepare(text) : st;
        benchmark::DoNotOptimize(Walk(each));
        if (Form == 1) sqlite3_finalize(each);
    }
    if (st) sqlite3_finalize(st);
}
void BM_InList_Ours(benchmark::State& s) { Ours_List<0>(s); }
void BM_InList_Sqlite(benchmark::State& s) { Sqlite_List<0>(s); }
void BM_InListPrepared_Ours(benchmark::State& s) { Ours_List<1>(s); }
void BM_InListPrepared_Sqlite(benchmark::State& s) { Sqlite_List<1>(s); }
void BM_ExprInList_Ours(benchmark::State& s) { Ours_List<2>(s); }
void BM_ExprInList_Sqlite(benchmark::State& s) { Sqlite_List<2>(s); }
void BM_ExprNotInList_Ours(benchmark::State& s) { Ours_List<3>(s); }
void BM_ExprNotInList_Sqlite(benchmark::State& s) { Sqlite_List<3>(s); }

void BM_OuterOn_Ours(benchmark::State& s) { Ours_Query<&kOuterOn>(s); }
void BM_OuterOn_Sqlite(benchmark::State& s) { Sqlite_Query<&kOuterOn>(s); }

template <char const* const* Text>
void Ours_Change(benchmark::State& state) {
    int const i = SizeIndex(state);
    if (!gOurs[i]) gOurs[i] = std::make_unique<Ours>(kSizes[i]);
    smart_ptr<zsql::I_SqlStatement> st = gOurs[i]->db->CreateStatement(String(*Text));
    for (auto _ : state) benchmark::DoNotOptimize(st->SqlExecute());
    gOurs[i]->db->RemoveStatement(*st);
}
template <char const* const* Text>
void Sqlite_Change(benchmark::State& state) {
    int const i = SizeIndex(state);
    if (!gPeers[i]) gPeers[i] = std::make_unique<Peer>(kSizes[i]);
    sqlite3_stmt* st = gPeers[i]->Prepare(*Text);
    for (auto _ : state) {
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}
void BM_Merge_Ours(benchmark::State& s) { Ours_Change<&kMerge>(s); }
void BM_Merge_Sqlite(benchmark::State& s) { Sqlite_Change<&kMergePeer>(s); }
void BM_MergeMixed_Ours(benchmark::State& s) { Ours_Change<&kMergeMixed>(s); }
void BM_MergeMixed_Sqlite(benchmark::State& s) { Sqlite_Change<&kMergeMixedPeer>(s); }
void BM_MergeExpr_Ours(benchmark::State& s) { Ours_Change<&kMergeExpr>(s); }
void BM_MergeExpr_Sqlite(benchmark::State& s) { Sqlite_Change<&kMergeExprPeer>(s); }
void BM_MergeTwo_Ours(benchmark::State& s) { Ours_Change<&kMergeTwo>(s); }
void BM_MergeTwo_Sqlite(benchmark::State& s) { Sqlite_Change<&kMergeTwoPeer>(s); }

void Sizes(benchmark::internal::Benchmark* b) {
    for (int n : kSizes) b->Arg(n);
    b->ArgName("n")->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

void ListSizes(benchmark::internal::Benchmark* b) {
    for (int n : kListSizes) b->Arg(n);
    b->ArgName("items")->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_In_Ours)->Apply(Sizes);
BENCHMARK(BM_In_Sqlite)->Apply(Sizes);
BENCHMARK(BM_NotIn_Ours)->Apply(Sizes);
BENCHMARK(BM_NotIn_Sqlite)->Apply(Sizes);
BENCHMARK(BM_Join_Ours)->Apply(Sizes);
BENCHMARK(BM_Join_Sqlite)->Apply(Sizes);
BENCHMARK(BM_JoinExpr_Ours)->Apply(Sizes);
BENCHMARK(BM_JoinExpr_Sqlite)->Apply(Sizes);
BENCHMARK(BM_JoinText_Ours)->Apply(Sizes);
BENCHMARK(BM_JoinText_Sqlite)->Apply(Sizes);
BENCHMARK(BM_JoinNested_Ours)->Apply(Sizes);
BENCHMARK(BM_JoinNested_Sqlite)->Apply(Sizes);
BENCHMARK(BM_NestedThenLeft_Ours)->Apply(Sizes);
BENCHMARK(BM_NestedThenLeft_Sqlite)->Apply(Sizes);
BENCHMARK(BM_NestedThenRight_Ours)->Apply(Sizes);
BENCHMARK(BM_NestedThenRight_Sqlite)->Apply(Sizes);
BENCHMARK(BM_NestedThenGroup_Ours)->Apply(Sizes);
BENCHMARK(BM_NestedThenGroup_Sqlite)->Apply(Sizes);
BENCHMARK(BM_ListCross_Ours)->Apply(Sizes);
BENCHMARK(BM_ListCross_Sqlite)->Apply(Sizes);
BENCHMARK(BM_CrossOrder_Ours)->Apply(Sizes);
BENCHMARK(BM_CrossOrder_Sqlite)->Apply(Sizes);
BENCHMARK(BM_TwoLate_Ours)->Apply(Sizes);
BENCHMARK(BM_TwoLate_Sqlite)->Apply(Sizes);
BENCHMARK(BM_OverMissing_Ours)->Apply(Sizes);
BENCHMARK(BM_OverMissing_Sqlite)->Apply(Sizes);
BENCHMARK(BM_OverTwo_Ours)->Apply(Sizes);
BENCHMARK(BM_OverTwo_Sqlite)->Apply(Sizes);
BENCHMARK(BM_OrKeys_Ours)->Apply(Sizes);
BENCHMARK(BM_OrKeys_Sqlite)->Apply(Sizes);
BENCHMARK(BM_OnOr_Ours)->Apply(Sizes);
BENCHMARK(BM_OnOr_Sqlite)->Apply(Sizes);
BENCHMARK(BM_OnOrConstant_Ours)->Apply(Sizes);
BENCHMARK(BM_OnOrConstant_Sqlite)->Apply(Sizes);
BENCHMARK(BM_NestedWhereSubquery_Ours)->Apply(Sizes);
BENCHMARK(BM_NestedWhereSubquery_Sqlite)->Apply(Sizes);
BENCHMARK(BM_JoinWhereBoth_Ours)->Apply(Sizes);
BENCHMARK(BM_JoinWhereBoth_Sqlite)->Apply(Sizes);
BENCHMARK(BM_ApartFew_Ours)->Apply(Sizes);
BENCHMARK(BM_ApartFew_Sqlite)->Apply(Sizes);
BENCHMARK(BM_WhereBeforeLeft_Ours)->Apply(Sizes);
BENCHMARK(BM_WhereBeforeLeft_Sqlite)->Apply(Sizes);
BENCHMARK(BM_WhereFirstBeforeLeft_Ours)->Apply(Sizes);
BENCHMARK(BM_WhereFirstBeforeLeft_Sqlite)->Apply(Sizes);
BENCHMARK(BM_OverEarlier_Ours)->Apply(Sizes);
BENCHMARK(BM_OverEarlier_Sqlite)->Apply(Sizes);
BENCHMARK(BM_JoinOuter_Ours)->Apply(Sizes);
BENCHMARK(BM_JoinOuter_Sqlite)->Apply(Sizes);
BENCHMARK(BM_CorrExists_Ours)->Apply(Sizes);
BENCHMARK(BM_CorrExists_Sqlite)->Apply(Sizes);
BENCHMARK(BM_CorrNotExists_Ours)->Apply(Sizes);
BENCHMARK(BM_CorrNotExists_Sqlite)->Apply(Sizes);
BENCHMARK(BM_JoinAsIn_Ours)->Apply(Sizes);
BENCHMARK(BM_JoinAsIn_Sqlite)->Apply(Sizes);
BENCHMARK(BM_Merge_Ours)->Apply(Sizes);
BENCHMARK(BM_Merge_Sqlite)->Apply(Sizes);
BENCHMARK(BM_OuterOn_Ours)->Apply(Sizes);
BENCHMARK(BM_OuterOn_Sqlite)->Apply(Sizes);
BENCHMARK(BM_MergeMixed_Ours)->Apply(Sizes);
BENCHMARK(BM_MergeMixed_Sqlite)->Apply(Sizes);
BENCHMARK(BM_MergeExpr_Ours)->Apply(Sizes);
BENCHMARK(BM_MergeExpr_Sqlite)->Apply(Sizes);
BENCHMARK(BM_MergeTwo_Ours)->Apply(Sizes);
BENCHMARK(BM_MergeTwo_Sqlite)->Apply(Sizes);
BENCHMARK(BM_AllCmp_Ours)->Apply(Sizes);
BENCHMARK(BM_AllCmp_Sqlite)->Apply(Sizes);
BENCHMARK(BM_RowIn_Ours)->Apply(Sizes);
BENCHMARK(BM_RowIn_Sqlite)->Apply(Sizes);
BENCHMARK(BM_RowInLarge_Ours)->Apply(Sizes);
BENCHMARK(BM_RowInLarge_Sqlite)->Apply(Sizes);
BENCHMARK(BM_InList_Ours)->Apply(ListSizes);
BENCHMARK(BM_InList_Sqlite)->Apply(ListSizes);
BENCHMARK(BM_InListPrepared_Ours)->Apply(ListSizes);
BENCHMARK(BM_InListPrepared_Sqlite)->Apply(ListSizes);
BENCHMARK(BM_ExprInList_Ours)->Apply(ListSizes);
BENCHMARK(BM_ExprInList_Sqlite)->Apply(ListSizes);
BENCHMARK(BM_ExprNotInList_Ours)->Apply(ListSizes);
BENCHMARK(BM_ExprNotInList_Sqlite)->Apply(ListSizes);

}  // namespace orx::bench

int main(int argc, char** argv) {
    orx::bench::ScopedKernel kernel(orx::bench::kCacheBytes);
    benchmark::Initialize(&argc, argv);
    orx::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int n : orx::bench::kSizes) {
        std::string const arg = "/n:" + std::to_string(n);
        std::string const k[] = {"BM_In_Ours" + arg,   "BM_In_Sqlite" + arg,   "BM_NotIn_Ours" + arg,
                                 "BM_NotIn_Sqlite" + arg, "BM_Join_Ours" + arg, "BM_Join_Sqlite" + arg,
                                 "BM_JoinAsIn_Ours" + arg, "BM_JoinAsIn_Sqlite" + arg, "BM_Merge_Ours" + arg,
                                 "BM_Merge_Sqlite" + arg, "BM_OuterOn_Ours" + arg, "BM_OuterOn_Sqlite" + arg,
                                 "BM_MergeMixed_Ours" + arg, "BM_MergeMixed_Sqlite" + arg,
                                 "BM_AllCmp_Ours" + arg, "BM_AllCmp_Sqlite" + arg, "BM_RowIn_Ours" + arg,
                                 "BM_RowIn_Sqlite" + arg, "BM_RowInLarge_Ours" + arg, "BM_RowInLarge_Sqlite" + arg,
                                 "BM_JoinExpr_Ours" + arg, "BM_JoinExpr_Sqlite" + arg,
                                 "BM_JoinText_Ours" + arg, "BM_JoinText_Sqlite" + arg,
                                 "BM_JoinNested_Ours" + arg, "BM_JoinNested_Sqlite" + arg,
                                 "BM_JoinOuter_Ours" + arg, "BM_JoinOuter_Sqlite" + arg,
                                 "BM_NestedThenLeft_Ours" + arg, "BM_NestedThenLeft_Sqlite" + arg,
                                 "BM_NestedThenRight_Ours" + arg, "BM_NestedThenRight_Sqlite" + arg,
                                 "BM_NestedThenGroup_Ours" + arg, "BM_NestedThenGroup_Sqlite" + arg,
                                 "BM_ListCross_Ours" + arg, "BM_ListCross_Sqlite" + arg,
                                 "BM_CrossOrder_Ours" + arg, "BM_CrossOrder_Sqlite" + arg,
                                 "BM_TwoLate_Ours" + arg, "BM_TwoLate_Sqlite" + arg,
                                 "BM_OverMissing_Ours" + arg, "BM_OverMissing_Sqlite" + arg,
                                 "BM_MergeExpr_Ours" + arg, "BM_MergeExpr_Sqlite" + arg,
                                 "BM_MergeTwo_Ours" + arg, "BM_MergeTwo_Sqlite" + arg,
                                 "BM_OverTwo_Ours" + arg, "BM_OverTwo_Sqlite" + arg,
                                 "BM_OrKeys_Ours" + arg, "BM_OrKeys_Sqlite" + arg,
                                 "BM_OnOr_Ours" + arg, "BM_OnOr_Sqlite" + arg,
                                 "BM_OverEarlier_Ours" + arg, "BM_OverEarlier_Sqlite" + arg,
                                 "BM_CorrExists_Ours" + arg, "BM_CorrExists_Sqlite" + arg,
                                 "BM_CorrNotExists_Ours" + arg, "BM_CorrNotExists_Sqlite" + arg,
                                 "BM_OnOrConstant_Ours" + arg, "BM_OnOrConstant_Sqlite" + arg,
                                 "BM_ApartFew_Ours" + arg, "BM_ApartFew_Sqlite" + arg,
                                 "BM_NestedWhereSubquery_Ours" + arg, "BM_NestedWhereSubquery_Sqlite" + arg,
                                 "BM_JoinWhereBoth_Ours" + arg, "BM_JoinWhereBoth_Sqlite" + arg};
        std::string const title = "\nKeys no index serves, t of " + std::to_string(n) + " records, p of " +
                                  std::to_string(n / 10) + ", d of " + std::to_string(n / 100) +
                                  " (median ms): ours, SQLite, ours / SQLite";
        reporter.PrintRatios(title.c_str(),
                             {{"a IN (SELECT x FROM p) (goal 1.0)", k[0].c_str(), k[1].c_str()},
                              {"a NOT IN (SELECT x FROM p ...) (goal 1.0)", k[2].c_str(), k[3].c_str()},
                              {"d JOIN t ON t.dk = d.id, a tenth of d (goal 1.0)", k[4].c_str(), k[5].c_str()},
                              {"the same join as IN (goal 1.0)", k[6].c_str(), k[7].c_str()},
                              {"d JOIN t ON t.dk = d.id WHERE t.a % 1000 + d.g > 600 (goal: grows as SQLite's)",
                               k[64].c_str(), k[65].c_str()},
                              {"d JOIN t ON t.dk = d.id + 1, a tenth of d (goal: grows as SQLite's)", k[20].c_str(),
                               k[21].c_str()},
                              {"d JOIN t ON t.ds = 'k' || d.id, a tenth of d (goal: grows as SQLite's)",
                               k[22].c_str(), k[23].c_str()},
                              {"p JOIN (d JOIN t ON t.dk = d.id) ON p.x = t.a (goal: grows as SQLite's)",
                               k[24].c_str(), k[25].c_str()},
                              {"the same, LEFT JOIN s ON s.v = t.dk AND s.k * 20 > p.x - 1 (goal: grows as SQLite's)",
                               k[28].c_str(), k[29].c_str()},
                              {"the same WHERE t.dk > p.x % 50 + (SELECT MIN(s.v) FROM s) (goal: grows as SQLite's)",
                               k[62].c_str(), k[63].c_str()},
                              {"the same, RIGHT JOIN s ON ... / s LEFT JOIN (...) ON ... (goal: grows as SQLite's)",
                               k[30].c_str(), k[31].c_str()},
                              {"the same, LEFT JOIN (s JOIN m ON m.k = s.k) ON m.v = t.dk AND s.k * 20 > p.x - 1 "
                               "(goal: grows as SQLite's)",
                               k[32].c_str(), k[33].c_str()},
                              {"p, (t CROSS JOIN d) WHERE p.x = t.a AND t.dk = d.id (goal: grows as SQLite's)",
                               k[34].c_str(), k[35].c_str()},
                              {"d CROSS JOIN p CROSS JOIN t WHERE t.dk = d.id AND p.x = t.a (goal: grows as SQLite's)",
                               k[36].c_str(), k[37].c_str()},
                              {"p, (d LEFT JOIN t ...), (s LEFT JOIN m ...) WHERE p.x + 0 = t.a AND p.x = m.v * 2 "
                               "(goal: grows as SQLite's)",
                               k[38].c_str(), k[39].c_str()},
                              {"p, (d LEFT JOIN t ON ... AND t.a < d.g) WHERE COALESCE(t.a, 0) = p.x + 0 "
                               "(goal: grows as SQLite's)",
                               k[40].c_str(), k[41].c_str()},
                              {"the same WHERE COALESCE(t.a, d.g * 2, 0) = p.x + 0 (goal: grows as SQLite's)",
                               k[46].c_str(), k[47].c_str()},
                              {"p, (d LEFT JOIN t ON t.dk = d.id) WHERE p.x = t.a OR p.x = d.id * 2 "
                               "(goal: grows as SQLite's)",
                               k[48].c_str(), k[49].c_str()},
                              {"m JOIN s ON m.k = s.k OR m.v = s.v * 2 (goal: grows as SQLite's)", k[50].c_str(),
                               k[51].c_str()},
                              {"m JOIN s ON m.k = s.k OR s.v = 7 (goal: grows as SQLite's)", k[58].c_str(),
                               k[59].c_str()},
                              {"p JOIN (d LEFT JOIN t ON t.dk = d.id) ON p.x = t.a WHERE p.x < 20 "
                               "(goal: grows as SQLite's)",
                               k[60].c_str(), k[61].c_str()},
                              {"d LEFT JOIN t ON ... JOIN p ON p.x = COALESCE(t.a, d.g * 2) (goal: grows as SQLite's)",
                               k[52].c_str(), k[53].c_str()},
                              {"10 x (SELECT COUNT(*) FROM s JOIN m ON m.k = s.k + d.g) (goal: grows as SQLite's)",
                               k[26].c_str(), k[27].c_str()},
                              {"EXISTS (SELECT 1 FROM d WHERE d.id = t.dk AND d.g < 10) (goal 1.0)", k[54].c_str(),
                               k[55].c_str()},
                              {"NOT EXISTS (the same) (goal 1.0)", k[56].c_str(), k[57].c_str()},
                              {"MERGE ... ON m.k = s.k (goal: grows as SQLite's)", k[8].c_str(),
                               k[9].c_str()},
                              {"d LEFT JOIN t ON t.dk = d.id AND t.a < ... (goal: grows as SQLite's)",
                               k[10].c_str(), k[11].c_str()},
                              {"MERGE ... ON m.k = s.k AND s.v >= m.v (goal: grows as SQLite's)", k[12].c_str(),
                               k[13].c_str()},
                              {"MERGE ... ON m.k + 0 = s.k (goal: grows as SQLite's)", k[42].c_str(), k[43].c_str()},
                              {"MERGE ... ON m.k = s.k AND m.v = s.v (goal: grows as SQLite's)", k[44].c_str(),
                               k[45].c_str()},
                              {"t.a > ALL (SELECT d.g ... 20 rows) / NOT EXISTS (goal 1.0)", k[14].c_str(),
                               k[15].c_str()},
                              {"(t.dk, t.a % 100) IN (SELECT d.id, d.g ... 20 rows) (goal 1.0)", k[16].c_str(),
                               k[17].c_str()},
                              {"(t.a, t.a % 7) IN (SELECT p.x, p.x % 7 FROM p) (goal 1.0)", k[18].c_str(),
                               k[19].c_str()}});
    }
    for (int items : orx::bench::kListSizes) {
        std::string const arg = "/items:" + std::to_string(items);
        std::string const k[] = {"BM_InList_Ours" + arg,         "BM_InList_Sqlite" + arg,
                                 "BM_InListPrepared_Ours" + arg, "BM_InListPrepared_Sqlite" + arg,
                                 "BM_ExprInList_Ours" + arg,     "BM_ExprInList_Sqlite" + arg,
                                 "BM_ExprNotInList_Ours" + arg,  "BM_ExprNotInList_Sqlite" + arg};
        std::string const title = "\nLists of " + std::to_string(items) + " constants, t of " +
                                  std::to_string(orx::bench::kSizes[0]) +
                                  " records (median ms): ours, SQLite, ours / SQLite";
        reporter.PrintRatios(title.c_str(),
                             {{"a IN (...), prepared once (goal: grows as SQLite's)", k[0].c_str(), k[1].c_str()},
                              {"a IN (...), prepared each run (goal: grows as SQLite's)", k[2].c_str(),
                               k[3].c_str()},
                              {"a * 2 IN (...) (goal: grows as SQLite's)", k[4].c_str(), k[5].c_str()},
                              {"a * 2 NOT IN (...) (goal: grows as SQLite's)", k[6].c_str(), k[7].c_str()}});
    }
    for (auto& ours : orx::bench::gOurs) ours = nullptr;
    for (auto& peer : orx::bench::gPeers) peer = nullptr;
    benchmark::Shutdown();
    return 0;
}
