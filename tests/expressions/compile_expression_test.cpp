// Expression texts compiled through the SQL grammar (no parser of the
// tests installed): formulas come back as themselves and conditions as
// predicates, bound to the table's fields; each text is evaluated over
// records with NULLs beside SQLite's value of the same expression; texts
// that are not one expression give no tree; calculated fields, defaults
// and checks made from texts work and come back after a reopen.
#include <algorithm>
#include <string>
#include <vector>

#include "expressions/enode_field_desc.h"
#include "expressions/expression_fixture.h"
#include "expressions/table_fixture.h"
#include "fields/field_imp.h"
#include "kernel/client_context.h"
#include "kernel/compile_expression.h"
#include "planner/enode_pred.h"
#include "schema/i_goods.h"
#include "support/sqlite_peer.h"
#include "tables/i_constrainable.h"
#include "zshared/field_types.h"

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
        ASSERT_TRUE(peer.Exec("CREATE TABLE t(a INTEGER, b INTEGER, s TEXT)"));
        for (Row const& r : kRows) {
            AddRecord(t, [&] {
                if (r.a != kNull) SetNumber(t, "a", r.a);
                if (r.b != kNull) SetNumber(t, "b", r.b);
                if (r.s) SetText(t, "s", r.s);
            });
            ASSERT_TRUE(peer.Exec("INSERT INTO t VALUES(" + Sql(r.a) + "," + Sql(r.b) + "," +
                                  (r.s ? "'" + std::string(r.s) + "'" : "NULL") + ")"));
        }
    }

    struct Row {
        long long a, b;
        char const* s;
    };
    static constexpr long long kNull = 1000;
    static constexpr Row kRows[] = {{3, 4, "ab"}, {-2, 0, "x"}, {kNull, 5, nullptr}, {7, kNull, "y"}, {0, 0, ""}};
    static std::string Sql(long long v) { return v == kNull ? "NULL" : std::to_string(v); }

    smart_ptr<I_ENode> Compile(char const* text) {
        goods = nullptr;
        return CompileExpression(Table("t"), String(text), goods);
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
    for (char const* text : texts) {
        SCOPED_TRACE(text);
        smart_ptr<I_ENode> node = Compile(text);
        ASSERT_TRUE(node);
        EXPECT_EQ(Values(*node), peer.Select(std::string("SELECT ") + text + " FROM t"));
    }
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
    for (char const* text : {"a +", "a + b c", "(a", "a = = 1", "'open", "?", ":1", "a ->", "", ")"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Compile(text));
        ASSERT_TRUE(goods);
        EXPECT_EQ(goods->get_Count(), 0u);
        EXPECT_FALSE(ParseCommand(Ex(), String(text).c_str()));
    }
    // Names the table lacks fail in preparation, with the caller.
    EXPECT_NE(ThrownBy([&] { Compile("nosuch + 1"); }).code, 0u);
}

// Forms the grammar reads and compiling cannot evaluate yet give no tree:
// an operand is never read without its cast, subscript or field name.
TEST_F(GrammarCompiling, FormsWithoutNodesGiveNoTreeRatherThanAnotherValue) {
    for (char const* text : {"a::int", "-a::int", "s::int + 1", "1 + a::text", "a[1]", "(a).f", "-a[1]",
                             "abs(a)", "CASE WHEN a > 0 THEN 1 END", "CAST(a AS int)", "COUNT(*)", "a > b::int",
                             "NULLIF(a, 0)", "TRIM(s)"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Compile(text));
    }
    // The sign alone still is the negation.
    smart_ptr<I_ENode> node = Compile("-a");
    ASSERT_TRUE(node);
    EXPECT_EQ(node->llong_val(1), -3);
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

TEST_F(GrammarCompiling, CalculatedFieldsDefaultsAndChecksFromTextsComeBackAfterReopen) {
    I_TableEx* t = Table("t");
    smart_ptr<PropertyContainer> method = Props({});
    method->Add(new Prop_Simple(String("METHOD_TEXT"), String("a * b + 1")));
    ASSERT_TRUE(t->CreateField(String("m"), kTypeLLong, kFieldNullable, method));
    smart_ptr<PropertyContainer> check(new PropertyContainer);
    check->Add(new Prop_Simple(String("METHOD_TEXT"), String("a >= -5 AND s <> 'bad'")));
    ASSERT_TRUE(t->CreateConstraint(String("ck"), kConstraint_Check, false,
                                    smart_ptr<I_PropertyContainer const>(check.get())));
    auto column = [&] {
        I_FieldEx* f = Field(Table("t"), "m");
        std::vector<std::string> out;
        for (RecID id = 1; id <= std::size(kRows); ++id) {
            smart_ptr<I_Value> v = f->get_Value()->Clone(false);
            f->ReadValue(id, v.get());
            out.push_back(v->get_IsNull() ? "<null>" : v->get_String().toUtf8());
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    std::vector<std::string> const expected = peer.Select("SELECT a * b + 1 FROM t");
    EXPECT_EQ(column(), expected);
    Reopen();
    t = Table("t");
    EXPECT_EQ(column(), expected);
    std::size_t before = t->SelectAllRecords()->get_Count();
    for (auto [a, s] : {std::pair<long long, char const*>{-6, "ok"}, {1, "bad"}}) {
        EXPECT_EQ(ThrownBy([&] {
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
