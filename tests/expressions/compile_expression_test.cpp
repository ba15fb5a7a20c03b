// Expression texts compiled through the SQL grammar (no parser of the
// tests installed): formulas come back as themselves and conditions as
// predicates, bound to the table's fields; each text is evaluated over
// records with NULLs beside SQLite's value of the same expression; texts
// that are not one expression give no tree; calculated fields, defaults
// and checks made from texts work and come back after a reopen.
#include <algorithm>
#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/expression_fixture.h"
#include "expressions/table_fixture.h"
#include "fields/field_imp.h"
#include "kernel/process/client_context.h"
#include "kernel/objects/compile_expression.h"
#include "planner/predicates/enode_pred.h"
#include "schema/i_goods.h"
#include "support/sqlite_peer.h"
#include "tables/constraints/i_constrainable.h"
#include "zshared/values/field_types.h"

namespace orx::test {
namespace {

class GrammarCompiling : public ExpressionTableTest {
protected:
    void SetUp() override {
        ExpressionTableTest::SetUp();
        ASSERT_EQ(get_ParseCommand_Alg(), &ParseCommand_Alg) << "the grammar parses unless a test replaces it";
        I_TableEx* t = NewTable("t");
        t->CreateField(String("a"), kTypeLLong, kFieldNullable, nullptr);
        t->CreateField(String("b"), kTypeLong, kFieldNullable, nullptr);
        t->CreateField(String("s"), kTypeVarChar, kFieldNullable, Props({{"MAX_LEN", 20}}));
        t->CreateField(String("d"), kTypeDouble, kFieldNullable, nullptr);
        ASSERT_TRUE(peer.Exec("CREATE TABLE t(a INTEGER, b INTEGER, s TEXT, d REAL)"));
        for (Row const& r : kRows) {
            AddRecord(t, [&] {
                if (r.a != kNull) SetNumber(t, "a", r.a);
                if (r.b != kNull) SetNumber(t, "b", r.b);
                if (r.s) SetText(t, "s", r.s);
                if (r.d != kNull) Set(t, "d", [&](I_Value& v) { v.put_Double(r.d); });
            });
            ASSERT_TRUE(peer.Exec("INSERT INTO t VALUES(" + Sql(r.a) + "," + Sql(r.b) + "," +
                                  (r.s ? "'" + std::string(r.s) + "'" : "NULL") + "," +
                                  (r.d == kNull ? std::string("NULL") : std::to_string(r.d)) + ")"));
        }
    }

    struct Row {
        long long a, b;
        char const* s;
        double d;
    };
    static constexpr long long kNull = 1000;
    // d holds halves, whose integer truncations would compare otherwise.
    static constexpr Row kRows[] = {
        {3, 4, "ab", -0.5}, {-2, 0, "x", 2.5}, {kNull, 5, nullptr, 0.0}, {7, kNull, "y", kNull}, {0, 0, "", 3.0}};
    static std::string Sql(long long v) { return v == kNull ? "NULL" : std::to_string(v); }

    smart_ptr<I_ENode> Compile(char const* text) {
        goods = nullptr;
        return CompileExpression(Table("t"), String(text), goods);
    }

    // The text compiles, and its node gives for each record what SQLite's
    // SELECT of `sqlite` (of the same text when null) gives.
    void ExpectAsSqlite(char const* text, char const* sqlite = nullptr) {
        SCOPED_TRACE(text);
        smart_ptr<I_ENode> node = Compile(text);
        if (!node) {
            ADD_FAILURE() << "no tree";
            return;
        }
        EXPECT_EQ(Values(*node), peer.Select(std::string("SELECT ") + (sqlite ? sqlite : text) + " FROM t"));
    }

    // The node's value for each record as SQLite prints it, sorted as the
    // peer's rows are.
    static std::vector<std::string> Values(I_ENode& node) {
        std::vector<std::string> out;
        for (RecID id = 1; id <= std::size(kRows); ++id) {
            std::string v;
            if (node.get_ResultType() == I_ENode::kString) {
                std::unique_ptr<String> s = node.str_val(id, -1);
                v = s ? s->toUtf8() : "";
            } else {
                v = std::to_string(node.llong_val(id));
            }
            out.push_back(node.is_null() ? "<null>" : v);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // Field `name` of t read back for each record as SQLite prints it,
    // sorted as the peer's rows are.
    std::vector<std::string> Column(char const* name) {
        I_FieldEx* f = Field(Table("t"), name);
        std::vector<std::string> out;
        for (RecID id = 1; id <= std::size(kRows); ++id) {
            smart_ptr<I_Value> v = f->get_Value()->Clone(false);
            f->ReadValue(id, v.get());
            out.push_back(v->get_IsNull() ? "<null>" : v->get_String().toUtf8());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    SqlitePeer peer{":memory:"};
    smart_ptr<ArrayOfPtrs<I_Goods*>> goods;
};

TEST_F(GrammarCompiling, EachTextEvaluatesAsSqliteDoes) {
    char const* const texts[] = {
        "a * b + 3", "a - b - 1", "-a", "(a + 1) * -2", "a % 3", "a + b * 2 - 7", "s || 'z'", "s || s",
        "a > 0", "a + b < 7", "a = b", "a <> b", "a <= 3", "a >= -2", "s = 'x'", "s <> 'ab'",
        "NOT a > 0", "NOT a = b", "a > 0 AND b > 0", "a > 0 OR b > 0", "a > 0 AND b > 0 OR s = 'x'",
        "NOT a < 0 OR b = 5", "a > 0 AND NOT b <= 4 OR s = 'y'", "t.a + t.b", "1 + 2 * 3", "7 > 2",
    };
    for (char const* text : texts) ExpectAsSqlite(text);
}

TEST_F(GrammarCompiling, FormulasComeBackBareAndConditionsAsPredicates) {
    struct Case {
        char const* text;
        bool predicate;
    } const cases[] = {{"a * b + 3", false}, {"a", false}, {"'text'", false}, {"a < b", true},
                       {"a > 0 AND b > 0", true}, {"NOT a = 1", true}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        SetCurrentDb(nullptr);
        smart_ptr<I_ENode> node = Compile(c.text);
        ASSERT_TRUE(node);
        EXPECT_EQ(dynamic_cast<ENode_Pred*>(node.get()) != nullptr, c.predicate);
        EXPECT_EQ(GetCurrentDb(), db.get()) << "the table's database is the current one";
    }
}

TEST_F(GrammarCompiling, TextsThatAreNotOneExpressionGiveNoTree) {
    for (char const* text : {"a +", "a + b c", "(a", "a = = 1", "'open", "a ->", "", ")"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Compile(text));
        ASSERT_TRUE(goods);
        EXPECT_EQ(goods->get_Count(), 0u);
        EXPECT_FALSE(ParseCommand(Ex(), String(text).c_str()));
    }
    // Names the table lacks fail in preparation, with the caller; so do
    // parameters, which nothing binds in a stored text.
    EXPECT_NE(ThrownBy([&] { Compile("nosuch + 1"); }).code, 0u);
    for (char const* text : {"?", ":1", "a = ?"}) EXPECT_EQ(ThrownBy([&] { Compile(text); }).code, 0x07004u) << text;
}

// Forms the grammar reads and compiling cannot evaluate yet give no tree:
// an operand is never read without its cast, subscript or field name.
TEST_F(GrammarCompiling, FormsWithoutNodesGiveNoTreeRatherThanAnotherValue) {
    for (char const* text : {"(a).f", "COUNT(*)", "a.b.c.d"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Compile(text));
    }
    // The sign alone still is the negation.
    smart_ptr<I_ENode> node = Compile("-a");
    ASSERT_TRUE(node);
    EXPECT_EQ(node->llong_val(1), -3);
}

// Casts, subscripts, calls and CASE are built by the tree builder: a "::"
// cast is the CAST of its operand, the calls and CASE answer as SQLite's,
// and a subscript of a field holding no array reads NULL, never the field.
TEST_F(GrammarCompiling, CastsSubscriptsCallsAndCaseHaveTheirNodes) {
    struct Same {
        char const* text;
        char const* as;
    } const same[] = {{"a::int", "CAST(a AS int)"}, {"-a::int", "-CAST(a AS int)"},
                      {"s::int + 1", "CAST(s AS int) + 1"}, {"a > b::int", "a > CAST(b AS int)"},
                      {"1 + a::text", "1 + CAST(a AS text)"}};
    for (Same const& c : same) {
        SCOPED_TRACE(c.text);
        smart_ptr<I_ENode> node = Compile(c.text);
        smart_ptr<I_ENode> other = Compile(c.as);
        ASSERT_TRUE(node && other);
        EXPECT_EQ(Values(*node), Values(*other));
    }
    for (char const* text : {"abs(a)", "CASE WHEN a > 0 THEN 1 END", "CAST(a AS int)", "NULLIF(a, 0)", "TRIM(s)"})
        ExpectAsSqlite(text);
    for (char const* text : {"a[1]", "-a[1]"}) {
        SCOPED_TRACE(text);
        smart_ptr<I_ENode> node = Compile(text);
        ASSERT_TRUE(node);
        EXPECT_EQ(Values(*node), std::vector<std::string>(std::size(kRows), "<null>"));
    }
}

TEST_F(GrammarCompiling, DeepTextsGiveNoTreeInsteadOfOverflowing) {
    for (int depth : {999, 1001, 5000}) {
        SCOPED_TRACE(depth);
        std::string text = std::string(static_cast<std::size_t>(depth), '-') + "a";
        std::string sum = "a";
        for (int i = 0; i < depth; ++i) sum += " + 1";
        // Whatever the limit decides, the answer is a tree or none, never a crash.
        smart_ptr<I_ENode> unary = Compile(text.c_str());
        smart_ptr<I_ENode> chain = Compile(sum.c_str());
        if (depth > 1000) {
            EXPECT_FALSE(chain);
        }
        if (chain) {
            EXPECT_EQ(chain->llong_val(1), 3 + depth);
        }
        (void)unary;
    }
}

// Conditions and formulas compiled against one table from many threads at
// once (fewer than the machine's cores and more), each compiled as one
// thread alone compiles it.
TEST_F(GrammarCompiling, ParseThreadsCompileEachTextAsOneThreadDoes) {
    char const* const texts[] = {
        "a + b * 2", "CASE WHEN a > 0 THEN s ELSE 'n' END", "a IN (1, 3, 7) AND s LIKE 'a%'",
        "(a + 1 > 2) IS NULL", "COALESCE(b, a, 0) BETWEEN 1 AND 5", "upper(s) || CHARACTER_LENGTH(s)",
        "CAST(a AS VARCHAR(5)) = '3'", "a +", "no_such_field > 1",
    };
    I_TableEx* t = Table("t");
    auto shape = [t](char const* text) {
        smart_ptr<ArrayOfPtrs<I_Goods*>> used;
        try {
            smart_ptr<I_ENode> node = CompileExpression(t, String(text), used);
            return node ? "type " + std::to_string(node->get_ResultType()) + " depth " + std::to_string(node->get_Depth())
                        : std::string("no tree");
        } catch (xException const& e) {
            return "error " + std::to_string(e.get_ErrorCode());
        }
    };
    std::vector<std::string> alone;
    for (char const* text : texts) alone.push_back(shape(text));
    EXPECT_EQ(alone[7], "no tree");
    unsigned const cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned threads : {2u, 2 * cores + 3}) {
        SCOPED_TRACE(threads);
        std::atomic<int> wrong{0};
        std::vector<std::thread> pool;
        for (unsigned n = 0; n < threads; ++n)
            pool.emplace_back([&, n] {
                for (int round = 0; round < 10; ++round)
                    for (std::size_t i = 0; i < std::size(texts); ++i) {
                        std::size_t k = (i + n) % std::size(texts);
                        if (shape(texts[k]) != alone[k]) ++wrong;
                    }
            });
        for (std::thread& th : pool) th.join();
        EXPECT_EQ(wrong.load(), 0);
    }
}

// Formulas as wide as a host may store: the calculated field is refused
// with its code, or made and read, never a crash.
TEST_F(GrammarCompiling, WideFormulasMakeFieldsOrAreRefusedWithoutOverflowing) {
    I_TableEx* t = Table("t");
    auto joined = [](std::string text, char const* item, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) text += item;
        return text;
    };
    struct Case {
        char const* shape;
        std::string text;
        bool made;
    } const kCases[] = {
        {"IN list of 300,000", joined("a IN (0", ",1", 300000) + ")", false},
        {"+ chain of 10^6", joined("a", "+1", 1000000), false},
        {"|| chain of 10^5", joined("s", "||'a'", 100000), false},
        {"IN list of 50,000", joined("a IN (0", ",3", 50000) + ")", true},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.shape);
        smart_ptr<PropertyContainer> method = Props({});
        method->Add(new Prop_Simple(String("METHOD_TEXT"), String::fromUtf8(c.text)));
        Thrown m = ThrownBy([&] { t->CreateField(String("w"), kTypeLLong, kFieldNullable, method); });
        if (!c.made) {
            EXPECT_EQ(m.code, 0x80514u);
            EXPECT_FALSE(t->get_Field(String("w")));
            continue;
        }
        EXPECT_EQ(m.code, 0u);
        EXPECT_EQ(Column("w"), peer.Select("SELECT a IN (0, 3) FROM t"));
        t->DropField(t->get_Field(String("w")));
    }
}

TEST_F(GrammarCompiling, CalculatedFieldsDefaultsAndChecksFromTextsComeBackAfterReopen) {
    I_TableEx* t = Table("t");
    smart_ptr<PropertyContainer> method = Props({});
    method->Add(new Prop_Simple(String("METHOD_TEXT"), String("a * b + 1")));
    ASSERT_TRUE(t->CreateField(String("m"), kTypeLLong, kFieldNullable, method));
    smart_ptr<PropertyContainer> check(new PropertyContainer);
    // Written over coalesce, so it is true (not unknown) for the stored
    // records with NULLs.
    check->Add(new Prop_Simple(String("METHOD_TEXT"), String("coalesce(a, 0) >= -5 AND coalesce(s, '') <> 'bad'")));
    ASSERT_TRUE(t->CreateConstraint(String("ck"), kConstraint_Check, false,
                                    smart_ptr<I_PropertyContainer const>(check.get())));
    std::vector<std::string> const expected = peer.Select("SELECT a * b + 1 FROM t");
    EXPECT_EQ(Column("m"), expected);
    Reopen();
    t = Table("t");
    EXPECT_EQ(Column("m"), expected);
    std::size_t before = t->SelectAllRecords()->get_Count();
    for (auto [a, s] : {std::pair<long long, char const*>{-6, "ok"}, {1, "bad"}}) {
        EXPECT_EQ(ThrownBy([&, a = a, s = s] {
                      AddRecord(t, [&] {
                          SetNumber(t, "a", a);
                          SetText(t, "s", s);
                      });
                  }).code,
                  0x23504u);
        t->get_Field(String("a"))->put_IsDirty(false);
        t->get_Field(String("s"))->put_IsDirty(false);
    }
    AddRecord(t, [&] { SetNumber(t, "a", -5); });
    EXPECT_EQ(t->SelectAllRecords()->get_Count(), before + 1);
    // A default expression compiles too.
    auto* b = dynamic_cast<Field_Imp*>(Field(t, "b"));
    ASSERT_TRUE(b);
    b->put_DefaultExpression(String("2 * 21"));
    EXPECT_TRUE(b->get_IsDefaultExpressionCorrect());
}

// Predicates and parenthesised conditions over the records with NULLs,
// beside SQLite's value of the same expression.
TEST_F(GrammarCompiling, PredicatesAndParenthesisedConditionsEvaluateAsSqliteDoes) {
    char const* const texts[] = {
        "a IS NULL", "a IS NOT NULL", "s IS NULL OR b IS NULL", "NOT s IS NOT NULL",
        "a BETWEEN 0 AND 3", "a NOT BETWEEN 0 AND 3", "b BETWEEN a AND 5", "a + 1 BETWEEN -1 AND b",
        "b IN (0, 5)", "b NOT IN (0, 5)", "a IN (3)", "a IN (b, 7, -2)", "s IN ('ab', 'y')", "s NOT IN ('x')",
        "s LIKE 'a%'", "s NOT LIKE 'a%'", "s LIKE '_'", "s LIKE ''", "s LIKE '%'",
        "(a > 0 OR b > 0) AND s <> 'x'", "NOT (a > 0)", "NOT (a > 0 AND b > 0)", "(a = 3) OR (b = 0)",
        "((a > 0))", "(a > 0) = (b > 0)", "(b > 4) IS FALSE", "(b > 4) IS NOT FALSE",
        // A field without a collation compares by code units wherever the
        // comparison sits: upper case and "_" come before lower case.
        "s >= 'Zebra'", "NOT (s >= 'Zebra')", "(s >= 'Zebra') OR (s >= 'Zebra')", "(s < 'a_b') IS TRUE",
        "CASE WHEN s > 'Ab' THEN 1 ELSE 0 END", "'B' < s", "(s > 'A') AND b IS NOT NULL",
        // Arithmetic over a real field compares as a real against an
        // integer constant.
        "d * 2 = -1", "d * 2 = -1.0", "-1 = d * 2", "abs(d) = 0", "d + 0 = 0", "d - 2 > 0", "d * 2 <= 5",
        "NOT (d + 0 = 0)", "(d * 2 = 5) OR (d + 1 = 4)", "d + a > 2", "(abs(d) < 1) IS TRUE",
        // a parenthesised condition under IS NULL, whatever its first operand
        "(a > 1) IS NULL", "(a + 1 > 2) IS NULL", "(a + 1 > 2) IS NOT NULL", "(a NOT BETWEEN 1 AND 2) IS NULL",
        "(b * 2 IN (0, 8)) IS NULL", "(s || 'z' LIKE 'a%') IS NOT NULL", "(a - b = 1 OR b > 4) IS NULL",
        "(a NOT IN (3)) IS NULL AND b IS NOT NULL",
    };
    for (char const* text : texts) ExpectAsSqlite(text);
    // ILIKE matches as the field's collation compares: a field without one
    // compares by code units, as LIKE does (SQLite has no ILIKE).
    struct Pair {
        char const* ours;
        char const* sqlite;
    } const pairs[] = {{"s ILIKE 'a%'", "s LIKE 'a%'"}, {"s NOT ILIKE 'x'", "s NOT LIKE 'x'"},
                       {"s ILIKE 'y' OR a IS NULL", "s LIKE 'y' OR a IS NULL"}, {"s ILIKE 'A%'", "0 * length(s)"}};
    for (Pair const& p : pairs) ExpectAsSqlite(p.ours, p.sqlite);
}

// CASE, COALESCE and calls of built-in functions, alone and inside
// conditions, beside SQLite's value of the same expression.
TEST_F(GrammarCompiling, ConditionalsAndCallsEvaluateAsSqliteDoes) {
    char const* const texts[] = {
        "CASE WHEN a > 0 THEN 1 ELSE 0 END", "CASE WHEN a IS NULL THEN b WHEN b IS NULL THEN a END",
        "CASE WHEN a > 0 THEN NULL ELSE b END", "CASE a WHEN 3 THEN NULL WHEN 7 THEN b * 2 END",
        "CASE s WHEN 'x' THEN a ELSE b END", "CASE b WHEN 0 THEN 'zero' WHEN 5 THEN 'five' ELSE s END",
        "CASE WHEN a BETWEEN 0 AND 3 OR s LIKE 'y%' THEN 'in' ELSE 'out' END",
        "abs(a)", "length(s)", "coalesce(a, b)", "coalesce(s, 'none')", "abs(a - b) > 1",
        "length(s) BETWEEN 1 AND 2", "upper(s)", "lower(s) = s", "coalesce(a, 0) IN (3, 7)",
        "CASE WHEN a < 0 THEN -a ELSE a END * 2",
    };
    for (char const* text : texts) ExpectAsSqlite(text);
}

// Calculated fields whose formulas hold CASE, calls and predicates compute
// what SQLite's SELECT of the formula gives, and the same after a reopen;
// defaults with calls compile too.
TEST_F(GrammarCompiling, CalculatedFieldsWithCaseCallsAndPredicatesComeBackAfterReopen) {
    struct Case {
        char const* name;
        char const* formula;
        std::uint32_t type;
    } const cases[] = {
        {"m1", "CASE WHEN a IS NULL THEN -1 WHEN a BETWEEN 0 AND 3 THEN 1 ELSE 2 END", kTypeLLong},
        {"m2", "coalesce(a, 0) + length(s)", kTypeLLong},
        {"m3", "CASE s WHEN 'x' THEN 'ex' ELSE upper(s) END", kTypeVarChar},
        {"m4", "abs(a - b)", kTypeLLong},
        {"m5", "b IN (0, 5)", kTypeLLong},
    };
    I_TableEx* t = Table("t");
    for (Case const& c : cases) {
        smart_ptr<PropertyContainer> props = c.type == kTypeVarChar ? Props({{"MAX_LEN", 20}}) : Props({});
        props->Add(new Prop_Simple(String("METHOD_TEXT"), String(c.formula)));
        ASSERT_TRUE(t->CreateField(String(c.name), c.type, kFieldNullable, props)) << c.formula;
    }
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) Reopen();
        for (Case const& c : cases)
            EXPECT_EQ(Column(c.name), peer.Select(std::string("SELECT ") + c.formula + " FROM t")) << c.formula;
    }
    auto* b = dynamic_cast<Field_Imp*>(Field(Table("t"), "b"));
    ASSERT_TRUE(b);
    b->put_DefaultExpression(String("abs(-2) * coalesce(21, 0)"));
    EXPECT_TRUE(b->get_IsDefaultExpressionCorrect());
}

// A CHECK refuses the records SQLite's CHECK refuses, before and after a
// reopen; a refused add leaves no record behind. A NULL condition lets the
// record pass on both sides.
TEST_F(GrammarCompiling, ChecksWithPredicatesRefuseWhatSqliteRefuses) {
    char const* const checks[] = {
        "a IS NOT NULL", "a BETWEEN -2 AND 3", "b NOT IN (0)", "s LIKE '_%'", "(a > 0 OR b > 0) AND s <> 'y'",
        "NOT (a = 7)", "a + b IN (7, -2, 0)", "s NOT LIKE 'x' AND b IS NOT NULL",
        "CASE WHEN a < 0 THEN b ELSE 1 END > 0", "coalesce(a, 0) >= 0", "length(s) < 2",
    };
    int n = 0;
    for (char const* check : checks) {
        SCOPED_TRACE(check);
        std::string name = "c" + std::to_string(++n);
        I_TableEx* t = NewTable(name.c_str());
        t->CreateField(String("a"), kTypeLLong, kFieldNullable, nullptr);
        t->CreateField(String("b"), kTypeLong, kFieldNullable, nullptr);
        t->CreateField(String("s"), kTypeVarChar, kFieldNullable, Props({{"MAX_LEN", 20}}));
        smart_ptr<PropertyContainer> text(new PropertyContainer);
        text->Add(new Prop_Simple(String("METHOD_TEXT"), String(check)));
        ASSERT_TRUE(t->CreateConstraint(String("ck"), kConstraint_Check, false,
                                        smart_ptr<I_PropertyContainer const>(text.get())));
        ASSERT_TRUE(
            peer.Exec("CREATE TABLE " + name + "(a INTEGER, b INTEGER, s TEXT, CHECK (" + check + "))"));
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) Reopen();
            t = Table(name.c_str());
            for (Row const& r : kRows) {
                std::string values = Sql(r.a) + "," + Sql(r.b) + "," + (r.s ? "'" + std::string(r.s) + "'" : "NULL");
                bool sqliteTakes = peer.Exec("INSERT INTO " + name + " VALUES(" + values + ")");
                std::size_t before = t->SelectAllRecords()->get_Count();
                std::uint32_t code = ThrownBy([&] {
                                         AddRecord(t, [&] {
                                             if (r.a != kNull) SetNumber(t, "a", r.a);
                                             if (r.b != kNull) SetNumber(t, "b", r.b);
                                             if (r.s) SetText(t, "s", r.s);
                                         });
                                     }).code;
                for (char const* f : {"a", "b", "s"}) t->get_Field(String(f))->put_IsDirty(false);
                EXPECT_EQ(code == 0, sqliteTakes) << values << " pass " << pass;
                if (code != 0) {
                    EXPECT_EQ(code, 0x23504u) << values;
                }
                EXPECT_EQ(t->SelectAllRecords()->get_Count(), before + (code == 0 ? 1 : 0)) << values;
            }
        }
    }
}

// A CHECK whose IS TRUE, IS NOT FALSE or NOT (... IS FALSE) test, or IN,
// sits alone or under AND or OR reads the fields inside it: it is made on
// an empty table, and an update of one of those fields is refused or taken
// on its new values, as SQLite's CHECK of the same text does.
TEST_F(GrammarCompiling, ChecksWithIsTestsReadTheNewValuesOnUpdate) {
    struct Case {
        char const* check;
        Row start;
        char const* field;  // the field updated, to `to` (kNull for NULL)
        long long to;
    } const cases[] = {
        {"((a > 5) IS TRUE) AND (b > 0)", {7, 1, "x", 0}, "a", 1},
        {"((a > 5) IS TRUE) AND (b > 0)", {7, 1, "x", 0}, "a", 8},
        {"((a > 5) IS TRUE) AND (b > 0)", {7, 1, "x", 0}, "a", kNull},
        {"((s IS NULL) IS TRUE) OR (a < 0)", {3, 1, nullptr, 0}, "s", 0},
        {"((a > 5) IS NOT FALSE) AND (b > 0)", {7, 1, "x", 0}, "a", 1},
        {"((a > 5) IS NOT FALSE) AND (b > 0)", {7, 1, "x", 0}, "a", kNull},
        {"NOT ((a > 5) IS FALSE) OR (b < 0)", {7, 1, "x", 0}, "a", 2},
        {"(b > 0) AND ((a IS NULL) IS FALSE)", {1, 1, "x", 0}, "a", kNull},
        {"(b > 0) OR ((a < b) IS NOT TRUE)", {3, 1, "x", 0}, "b", -1},
        {"(a > 5) IS TRUE", {7, 1, "x", 0}, "a", 1},
        {"(a > 5) IS TRUE", {7, 1, "x", 0}, "a", 9},
        // IN holds its tested value apart from its items in the same way.
        {"(b NOT IN (0, 2)) AND (a > 0)", {7, 1, "x", 0}, "b", 2},
        {"(b NOT IN (0, 2)) AND (a > 0)", {7, 1, "x", 0}, "b", 3},
        {"b IN (1, 2)", {7, 1, "x", 0}, "b", 0},
    };
    int n = 0;
    for (Case const& c : cases) {
        std::string name = "u" + std::to_string(++n);
        bool isText = std::string(c.field) == "s";
        std::string to = isText ? "'abc'" : Sql(c.to);
        SCOPED_TRACE(std::string(c.check) + " with " + c.field + " = " + to);
        I_TableEx* t = NewTable(name.c_str());
        t->CreateField(String("a"), kTypeLLong, kFieldNullable, nullptr);
        t->CreateField(String("b"), kTypeLong, kFieldNullable, nullptr);
        t->CreateField(String("s"), kTypeVarChar, kFieldNullable, Props({{"MAX_LEN", 20}}));
        smart_ptr<PropertyContainer> text(new PropertyContainer);
        text->Add(new Prop_Simple(String("METHOD_TEXT"), String(c.check)));
        ASSERT_TRUE(t->CreateConstraint(String("ck"), kConstraint_Check, false,
                                        smart_ptr<I_PropertyContainer const>(text.get())));
        ASSERT_TRUE(peer.Exec("CREATE TABLE " + name + "(a INTEGER, b INTEGER, s TEXT, CHECK (" + c.check + "))"));
        ASSERT_TRUE(peer.Exec("INSERT INTO " + name + " VALUES(" + Sql(c.start.a) + "," + Sql(c.start.b) + "," +
                              (c.start.s ? "'" + std::string(c.start.s) + "'" : "NULL") + ")"));
        AddRecord(t, [&] {
            SetNumber(t, "a", c.start.a);
            SetNumber(t, "b", c.start.b);
            if (c.start.s) SetText(t, "s", c.start.s);
        });
        bool sqliteTakes = peer.Exec("UPDATE " + name + " SET " + c.field + " = " + to);
        std::uint32_t code = ThrownBy([&] {
                                 t->put_RecID(1);
                                 I_FieldEx* f = Field(t, c.field);
                                 if (!isText && c.to == kNull) {
                                     f->put_IsNull(true, kValueAccessUpdate);
                                 } else {
                                     if (isText)
                                         f->get_Value(kValueAccessUpdate)->put_String(String("abc"));
                                     else
                                         f->get_Value(kValueAccessUpdate)->put_LLong(c.to);
                                     f->put_IsNull(false, kValueAccessUpdate);
                                 }
                                 f->put_IsDirty(true);
                                 t->UpdateRecord(1);
                             }).code;
        for (char const* f : {"a", "b", "s"}) t->get_Field(String(f))->put_IsDirty(false);
        EXPECT_EQ(code == 0, sqliteTakes);
        if (code != 0) {
            EXPECT_EQ(code, 0x23504u);
        }
    }
}

// Random conditions of comparisons, IS [NOT] NULL, [NOT] BETWEEN, [NOT] IN,
// [NOT] LIKE, IS [NOT] TRUE/FALSE, NOT, AND and OR, nested in parentheses,
// over the records with NULLs: each answers for every record as SQLite's
// SELECT of the same text does; the database is closed and reopened between
// batches of seeds.
TEST_F(GrammarCompiling, RandomConditionsEvaluateAsSqliteDoes) {
    for (unsigned seed = 1; seed <= 1000; ++seed) {
        if (seed % 250 == 0) Reopen();
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        std::function<std::string()> number = [&]() -> std::string {
            switch (pick(5)) {
                case 0: return "a";
                case 1: return "b";
                case 2: return std::to_string(pick(11) - 3);
                case 3: return pick(2) ? "(a + b)" : "(d * 2)";
                default: return "(b - " + std::to_string(pick(4)) + ")";
            }
        };
        char const* const texts[] = {"'ab'", "'x'", "''", "'y'", "s", "'Zebra'", "'a_b'"};
        char const* const patterns[] = {"'a%'", "'%b'", "'_'", "''", "'%'", "'x%'", "'%'", "'a_'"};
        char const* const ops[] = {"=", "<>", "<", "<=", ">", ">=", "!="};
        std::function<std::string(int)> condition = [&](int depth) -> std::string {
            int kind = pick(depth > 0 ? 11 : 6);
            std::string no = pick(2) ? "NOT " : "";
            switch (kind) {
                case 0: return number() + " " + ops[pick(7)] + " " + number();
                case 1: return "s " + std::string(ops[pick(7)]) + " " + texts[pick(static_cast<int>(std::size(texts)))];
                case 2: return (pick(2) ? number() : std::string("s")) + " IS " + no + "NULL";
                case 3: return number() + " " + no + "BETWEEN " + number() + " AND " + number();
                case 4: {
                    std::string list = number();
                    for (int i = pick(3); i > 0; --i) list += ", " + number();
                    return number() + " " + no + "IN (" + list + ")";
                }
                case 5: return "s " + no + "LIKE " + patterns[pick(8)];
                case 6: return "NOT (" + condition(depth - 1) + ")";
                case 7:
                case 8: return "(" + condition(depth - 1) + " AND " + condition(depth - 1) + ")";
                case 9: return "(" + condition(depth - 1) + " OR " + condition(depth - 1) + ")";
                default:
                    return "(" + condition(depth - 1) + ") IS " + no + (pick(2) ? "TRUE" : "FALSE");
            }
        };
        std::string const text = condition(3);
        SCOPED_TRACE(text);
        smart_ptr<I_ENode> node = Compile(text.c_str());
        ASSERT_TRUE(node) << seed;
        EXPECT_EQ(Values(*node), peer.Select("SELECT " + text + " FROM t")) << seed;
    }
}

// A text that does not compile is refused where it is given, with the code
// and the name of the field or the property.
TEST_F(GrammarCompiling, TextsThatDoNotCompileAreRefusedNamingThePlace) {
    I_TableEx* t = Table("t");
    for (char const* text : {"a IS", "a BETWEEN 1", "b IN (", "s LIKE", "CASE WHEN a THEN 1", "abs(a", "a NOT"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Compile(text));
        smart_ptr<PropertyContainer> method = Props({});
        method->Add(new Prop_Simple(String("METHOD_TEXT"), String(text)));
        Thrown m = ThrownBy([&] { t->CreateField(String("m2"), kTypeLLong, kFieldNullable, method); });
        EXPECT_EQ(m.code, 0x80514u);
        EXPECT_EQ(m.args[0], "m2");
        EXPECT_FALSE(t->get_Field(String("m2")));
        smart_ptr<PropertyContainer> check(new PropertyContainer);
        check->Add(new Prop_Simple(String("METHOD_TEXT"), String(text)));
        Thrown c = ThrownBy([&] {
            t->CreateConstraint(String("bad"), kConstraint_Check, false, smart_ptr<I_PropertyContainer const>(check.get()));
        });
        EXPECT_EQ(c.code, 0x2350Du);
        EXPECT_EQ(c.args[0], "METHOD_TEXT");
    }
}

}  // namespace
}  // namespace orx::test
