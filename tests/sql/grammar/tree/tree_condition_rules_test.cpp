// The tree builder's condition, predicate and row rules over trees of the
// shape the grammar gives (written in the dump form "(ROOT child ...)" and
// read back into nodes): which predicate each makes, with which flags, what
// it answers, and the forms refused (with a coded error where the system has
// no node, as a recognition error where no rule takes the tree).
#include <gtest/gtest.h>

#include <antlr/ANTLRException.hpp>
#include <antlr/ASTFactory.hpp>
#include <cstdio>
#include <cstring>
#include <string>

#include "ZSQL_TreeParser.hpp"
#include "expressions/constants/enode_const.h"
#include "expressions/constants/enode_markers.h"
#include "expressions/enode_array.h"
#include "expressions/environment.h"
#include "expressions/iso_database_test.h"
#include "kernel/errors/exceptions.h"
#include "planner/predicates/enode_pred.h"
#include "planner/predicates/enode_pred_test.h"
#include "sql/grammar/token_types.h"

namespace orx::zsql {
namespace {

// Reads the dump form: a node is its type's display name (PRED_BOOL_OR,
// "not", '='), then "=text" for a text of its own; "(node child ...)".
class TreeReader {
public:
    explicit TreeReader(antlr::ASTFactory& f) : mF(f) {}

    antlr::RefAST Read(std::string const& text) {
        mText = text;
        mAt = 0;
        antlr::RefAST t = Node();
        Blanks();
        if (mAt != mText.size()) throw std::runtime_error("left over: " + mText.substr(mAt));
        return t;
    }

private:
    void Blanks() {
        while (mAt < mText.size() && mText[mAt] == ' ') ++mAt;
    }
    antlr::RefAST Node() {
        Blanks();
        if (mText[mAt] != '(') return Leaf();
        ++mAt;
        antlr::RefAST root = Leaf();
        for (Blanks(); mText[mAt] != ')'; Blanks()) root->addChild(Node());
        ++mAt;
        return root;
    }
    antlr::RefAST Leaf() {
        std::size_t start = mAt;
        char quote = mText[mAt];
        if (quote == '"' || quote == '\'') {
            mAt = mText.find(quote, mAt + 1) + 1;
        } else {
            while (mAt < mText.size() && mText[mAt] != ' ' && mText[mAt] != ')' && mText[mAt] != '=') ++mAt;
        }
        std::string name = mText.substr(start, mAt - start);
        std::string own;
        if (mAt < mText.size() && mText[mAt] == '=') {
            std::size_t end = ++mAt;
            while (end < mText.size() && mText[end] != ' ' && mText[end] != ')') ++end;
            own = mText.substr(mAt, end - mAt);
            mAt = end;
        }
        for (int type = 0; type < kTreeTokenCount; ++type) {
            if (name != kTreeTokenNames[type]) continue;
            std::string t = own.empty() ? name : own;
            if (own.empty() && (quote == '"' || quote == '\'')) t = name.substr(1, name.size() - 2);
            return mF.create(type, t);
        }
        throw std::runtime_error("no node type " + name);
    }

    antlr::ASTFactory& mF;
    std::string mText;
    std::size_t mAt = 0;
};

// The four levels around one predicate, as the grammar writes them.
std::string Spine(std::string const& predicate) {
    return "(PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST " + predicate + "))))";
}
std::string Row(std::string const& elements) { return "(ROW_VALUE_EXPR " + elements + ")"; }
std::string Expr(std::string const& inner) { return "(EXPR " + inner + ")"; }
std::string Num(int v) { return Expr("CONST_UINT=" + std::to_string(v)); }
std::string Str(char const* t) { return Expr(std::string("CONST_STR=") + t); }
std::string Cmp(char const* op, std::string const& a, std::string const& b) {
    return std::string("(PRED_COMPARE ") + op + " " + Row(a) + " " + Row(b) + ")";
}

class TreeConditionRules : public orx::test::IsoDatabaseTest {
protected:
    smart_ptr<ENode_Pred> Walk(std::string const& tree) {
        antlr::ASTFactory f;
        f.setMaxNodeType(kTreeTokenCount);
        antlr::RefAST t = TreeReader(f).Read(tree);
        ZSQL_TreeParser walker;
        walker.put_BaseDatabase(Ex());
        return walker.search_condition(t);
    }

    // "true", "false", "unknown", or how it failed: "error 0xA000 <arg>",
    // "recognition".
    std::string Outcome(std::string const& tree) {
        try {
            smart_ptr<I_ENode> node(Walk(tree));
            if (!node) return "none";
            Environment env(Ex());
            if (smart_ptr<I_ENode> r = node->Preprocess(&env)) node = r;
            int v = node->long_val(0);
            return node->is_null() ? "unknown" : v ? "true" : "false";
        } catch (xException const& e) {
            char code[16];
            std::snprintf(code, sizeof code, "0x%X", e.get_ErrorCode());
            std::string out = std::string("error ") + code;
            if (char16_t const* a = e.get_Arg(0)) out += " " + String(a).toUtf8();
            return out;
        } catch (antlr::ANTLRException const&) {
            return "recognition";
        }
    }
};

std::uint32_t KindOf(smart_ptr<ENode_Pred> const& p) { return p ? p->get_PredType() : 0xFFFFFFFFu; }

TEST_F(TreeConditionRules, PredicatesAnswerAsTheConditionsTheyStandFor) {
    struct Case {
        std::string tree;
        char const* outcome;
    } const cases[] = {
        {Spine(Cmp("'='", Num(1), Num(1))), "true"},
        {Spine(Cmp("'<>'", Num(1), Num(1))), "false"},
        {Spine(Cmp("'!='", Num(1), Num(2))), "true"},
        {Spine(Cmp("'<'", Num(1), Num(2))), "true"},
        {Spine(Cmp("'<='", Num(2), Num(2))), "true"},
        {Spine(Cmp("'>'", Num(1), Num(2))), "false"},
        {Spine(Cmp("'>='", Num(1), Num(2))), "false"},
        // A comparison with the NULL literal is refused as such (a warning code).
        {Spine(Cmp("'='", "\"null\"", Num(1))),
         "error 0x1501 a comparison with NULL is never true: use IS NULL or IS NOT NULL"},
        {Spine(Cmp("'='", Str("ab"), Str("ab"))), "true"},
        {Spine("(PRED_NULL " + Row("\"null\"") + ")"), "true"},
        // Distinctness compares NULL as a value, rows as one value.
        {Spine("(PRED_DISTINCT " + Row(Num(1)) + " " + Row(Num(1)) + ")"), "false"},
        {Spine("(PRED_DISTINCT " + Row(Num(1)) + " \"not\" " + Row(Num(1)) + ")"), "true"},
        {Spine("(PRED_DISTINCT " + Row("\"null\"") + " " + Row(Num(1)) + ")"), "true"},
        {Spine("(PRED_DISTINCT " + Row("\"null\"") + " " + Row("\"null\"") + ")"), "false"},
        {Spine("(PRED_DISTINCT " + Row(Num(1) + " \"null\"") + " \"not\" " + Row(Num(1) + " \"null\"") + ")"),
         "true"},
        {Spine(Cmp("'<'", Num(1) + " " + Num(2), Num(1) + " " + Num(3))), "true"},
        {Spine("(PRED_NULL " + Row(Num(1)) + ")"), "false"},
        {Spine("(PRED_NULL " + Row(Num(1)) + " \"not\")"), "true"},
        {Spine("(PRED_BETWEEN " + Row(Num(2)) + " " + Row(Num(1)) + " " + Row(Num(3)) + ")"), "true"},
        {Spine("(PRED_BETWEEN " + Row(Num(5)) + " " + Row(Num(1)) + " " + Row(Num(3)) + ")"), "false"},
        {Spine("(PRED_BETWEEN " + Row(Num(5)) + " \"not\" " + Row(Num(1)) + " " + Row(Num(3)) + ")"), "true"},
        {Spine("(PRED_BETWEEN " + Row("\"null\"") + " " + Row(Num(1)) + " " + Row(Num(3)) + ")"), "unknown"},
        {Spine("(PRED_IN " + Row(Num(2)) + " (IN_PREDICATE_VALUE " + Num(1) + " " + Num(2) + "))"), "true"},
        {Spine("(PRED_IN " + Row(Num(3)) + " (IN_PREDICATE_VALUE " + Num(1) + " " + Num(2) + "))"), "false"},
        {Spine("(PRED_IN " + Row(Num(3)) + " \"not\" (IN_PREDICATE_VALUE " + Num(1) + " " + Num(2) + "))"), "true"},
        {Spine("(PRED_IN " + Row(Num(3)) + " (IN_PREDICATE_VALUE " + Num(3) + "))"), "true"},
        {Spine("(PRED_LIKE " + Row(Str("abc")) + " " + Str("a%") + ")"), "true"},
        {Spine("(PRED_LIKE " + Row(Str("abc")) + " \"not\" " + Str("a%") + ")"), "false"},
        {Spine("(PRED_LIKE " + Row(Str("a%c")) + " " + Str("a!%c") + " " + Str("!") + ")"), "true"},
        {Spine("(PRED_LIKE " + Row(Str("abc")) + " " + Str("a!%c") + " " + Str("!") + ")"), "false"},
        {Spine("(PRED_ILIKE " + Row(Str("abc")) + " " + Str("a%") + ")"), "true"},
        {Spine("(PRED_ILIKE " + Row(Str("abc")) + " \"not\" " + Str("a%") + ")"), "false"},
        {Spine("(PRED_REGEX " + Row(Str("abc")) + " " + Str("^a") + ")"), "true"},
        // The ESCAPE after REGEX is not used.
        {Spine("(PRED_REGEX " + Row(Str("abc")) + " " + Str("^a") + " " + Str("!") + ")"), "true"},
        {Spine("(PRED_REGEX " + Row(Str("abc")) + " \"not\" " + Str("^b") + ")"), "true"},
        // A value standing as a condition, and TRUE alone.
        {Spine(Num(3)), "true"},
        {Spine(Num(0)), "false"},
        {Spine("\"true\""), "true"},
        {Spine("\"false\""), "false"},
        // A condition as a row element is its truth as a value.
        {Spine(Cmp("'='", Spine(Cmp("'<'", Num(1), Num(2))), Num(1))), "true"},
    };
    for (Case const& c : cases) EXPECT_EQ(Outcome(c.tree), c.outcome) << c.tree;
}

TEST_F(TreeConditionRules, LevelsWithOneOperandGiveNoNode) {
    std::string const t = Cmp("'='", Num(1), Num(1));
    std::string const f = Cmp("'='", Num(1), Num(2));
    std::string const u = "(PRED_BETWEEN " + Row("\"null\"") + " " + Row(Num(1)) + " " + Row(Num(3)) + ")";
    auto test = [](std::string const& p, char const* tail) { return "(PRED_BOOL_TEST " + p + tail + ")"; };
    auto notOf = [](std::string const& x) { return "(PRED_BOOL_NOT \"not\" " + x + ")"; };
    auto plain = [](std::string const& x) { return "(PRED_BOOL_NOT " + x + ")"; };
    auto andOf = [](std::string const& a, std::string const& b) { return "(PRED_BOOL_AND " + a + " " + b + ")"; };
    auto one = [](std::string const& x) { return "(PRED_BOOL_AND " + x + ")"; };
    auto orOf = [](std::string const& a, std::string const& b) { return "(PRED_BOOL_OR " + a + " " + b + ")"; };
    struct Case {
        std::string tree;
        std::uint32_t kind;
        char const* outcome;
    } const cases[] = {
        {Spine(t), kPredEqual, "true"},
        {"(PRED_BOOL_OR " + one(notOf(test(t, ""))) + ")", kPredNot, "false"},
        {"(PRED_BOOL_OR " + one(notOf(test(u, ""))) + ")", kPredNot, "unknown"},
        {"(PRED_BOOL_OR " + andOf(plain(test(t, "")), plain(test(f, ""))) + ")", kPredAnd, "false"},
        {"(PRED_BOOL_OR (PRED_BOOL_AND " + plain(test(t, "")) + " " + plain(test(t, "")) + " " + plain(test(u, "")) +
             "))",
         kPredAnd, "unknown"},
        {orOf(one(plain(test(f, ""))), one(plain(test(t, "")))), kPredOr, "true"},
        {orOf(one(plain(test(f, ""))), one(plain(test(u, "")))), kPredOr, "unknown"},
        // (f OR t) AND f: the parenthesised OR is a predicand.
        {"(PRED_BOOL_OR " + andOf(plain(test(orOf(one(plain(test(f, ""))), one(plain(test(t, "")))), "")),
                                  plain(test(f, ""))) +
             ")",
         kPredAnd, "false"},
        // IS tests are never unknown.
        {"(PRED_BOOL_OR " + one(plain(test(u, " \"is\" \"unknown\""))) + ")", kPredNone, "true"},
        {"(PRED_BOOL_OR " + one(plain(test(u, " \"is\" \"true\""))) + ")", kPredNone, "false"},
        {"(PRED_BOOL_OR " + one(plain(test(u, " \"is\" \"not\" \"true\""))) + ")", kPredNone, "true"},
        {"(PRED_BOOL_OR " + one(plain(test(t, " \"is\" \"not\" \"true\""))) + ")", kPredNone, "false"},
        {"(PRED_BOOL_OR " + one(plain(test(f, " \"is\" \"false\""))) + ")", kPredNone, "true"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(KindOf(Walk(c.tree)), c.kind) << c.tree;
        EXPECT_EQ(Outcome(c.tree), c.outcome) << c.tree;
    }
    EXPECT_TRUE(dynamic_cast<ENode_Pred_Test*>(Walk("(PRED_BOOL_OR " + one(plain(test(u, " \"is\" \"true\""))) + ")").get()));
}

// Forms with no node in this system are refused naming the form; trees no
// rule takes are recognition errors. Neither builds a condition without
// the part it could not take.
TEST_F(TreeConditionRules, FormsWithoutANodeAndMalformedTreesAreRefused) {
    // A query without its select list: the subquery forms walk it and stop.
    std::string const query = "(QUERY_EXPRESSION \"select\")";
    struct Case {
        std::string tree;
        char const* outcome;
    } const cases[] = {
        {Spine(Cmp("'*='", Num(1) + " " + Num(2), Num(1) + " " + Num(2))),
         "error 0xA000 Row values in outer-join comparisons"},
        {Spine("(PRED_IN " + Row(Num(1) + " " + Num(2)) + " (IN_PREDICATE_VALUE " + Num(1) + "))"),
         "error 0x21503"},
        {Spine("(PRED_LIKE " + Row(Str("a") + " " + Str("b")) + " " + Str("a%") + ")"),
         "error 0xA000 Row values in LIKE"},
        {Spine("(PRED_ILIKE " + Row(Str("a") + " " + Str("b")) + " " + Str("a%") + ")"),
         "error 0xA000 Row values in ILIKE"},
        {Spine("(PRED_REGEX " + Row(Str("a") + " " + Str("b")) + " " + Str("a") + ")"),
         "error 0xA000 Row values in REGEX"},
        {Spine("(\"exists\" " + query + ")"), "recognition"},
        {Spine("(\"unique\" " + query + ")"), "recognition"},
        {Spine("(PRED_IN " + Row(Num(1)) + " (IN_PREDICATE_VALUE " + query + "))"), "recognition"},
        {Spine("(PRED_COMPARE_QUANTIFIED '=' " + Row(Num(1)) + " \"any\" " + query + ")"),
         "recognition"},
        {Spine("(PRED_MATCH " + Row(Num(1)) + " \"unique\" \"full\" " + query + ")"), "recognition"},
        {Spine("(PRED_OVERLAPS " + Row(Num(1) + " " + Num(2)) + " " + Row(Num(3) + " " + Num(4)) + ")"),
         "error 0xA000 OVERLAPS"},
        {Spine(Cmp("'='", query, Num(1))), "recognition"},
        // A row element no rule takes stops the row with an error, not silently.
        {Spine(Cmp("'='", Num(1) + " " + Row(Num(2)), Num(1))), "error 0xA000 ROW_VALUE_EXPR"},
        // Accepted by the grammar, no tree rule.
        {Spine("(PRED_SIMILAR " + Row(Str("a")) + " " + Str("a") + ")"), "recognition"},
        {Spine("(PRED_BETWEEN " + Row(Num(2)) + " \"symmetric\" " + Row(Num(1)) + " " + Row(Num(3)) + ")"),
         "recognition"},
        {Spine("(PRED_BETWEEN " + Row(Num(2)) + " \"asymmetric\" " + Row(Num(1)) + " " + Row(Num(3)) + ")"),
         "recognition"},
        // Malformed: an OR without terms, NOT without its test, a LIKE whose
        // pattern is missing or followed by something else.
        {"(PRED_BOOL_OR)", "recognition"},
        {"(PRED_BOOL_OR (PRED_BOOL_AND))", "recognition"},
        {"(PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT \"not\")))", "recognition"},
        {Spine("(PRED_LIKE " + Row(Str("a")) + ")"), "recognition"},
        {Spine("(PRED_LIKE " + Row(Str("a")) + " \"is\" " + Str("a") + ")"), "recognition"},
        {Spine("(PRED_LIKE " + Row(Str("a")) + " " + Str("a") + " \"null\")"), "recognition"},
        {Spine("(PRED_NULL " + Row(Num(1)) + " \"is\")"), "recognition"},
        {"(PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST " + Cmp("'='", Num(1), Num(1)) +
             " \"is\" \"null\"))))",
         "recognition"},
        {Spine("(PRED_COMPARE '+' " + Row(Num(1)) + " " + Row(Num(1)) + ")"), "recognition"},
    };
    for (Case const& c : cases) EXPECT_EQ(Outcome(c.tree), c.outcome) << c.tree;
}

// VALUES lists: one row per ROW_VALUE_EXPR, one value per element, in
// order; DEFAULT and NULL elements are their markers.
TEST_F(TreeConditionRules, ValuesListsAndArrays) {
    antlr::ASTFactory f;
    f.setMaxNodeType(kTreeTokenCount);
    ZSQL_TreeParser walker;
    walker.put_BaseDatabase(Ex());
    RowListRef rows = walker.table_value_constructor(TreeReader(f).Read(
        "(\"values\" (ROW_VALUE_EXPR_LIST " + Row(Num(1) + " " + Num(2)) + " " + Row("\"default\" \"null\"") + " " +
        Row(Num(7)) + "))"));
    ASSERT_EQ(rows->get_Count(), 3u);
    EXPECT_EQ(rows->get_ItemAt(1)->get_Count(), 2u);
    EXPECT_EQ(rows->get_ItemAt(1)->get_ItemAt(2)->long_val(0), 2);
    EXPECT_TRUE(dynamic_cast<ENode_Default*>(rows->get_ItemAt(2)->get_ItemAt(1).get()));
    EXPECT_TRUE(dynamic_cast<ENode_Null*>(rows->get_ItemAt(2)->get_ItemAt(2).get()));
    EXPECT_EQ(rows->get_ItemAt(3)->get_Count(), 1u);

    // A list without rows, or with something else after them, is refused.
    for (char const* bad : {"(\"values\" (ROW_VALUE_EXPR_LIST))", "(\"values\" (ROW_VALUE_EXPR_LIST (ROW_VALUE_EXPR) \"null\"))"}) {
        EXPECT_ANY_THROW(walker.table_value_constructor(TreeReader(f).Read(bad))) << bad;
    }

    // ARRAY[1, NULL, [2, 3]]: three items, the last an array of two.
    ENodeRef array = walker.array_value_constructor(
        TreeReader(f).Read("(ARRAY_VALUE " + Num(1) + " \"null\" (ARRAY_VALUE " + Num(2) + " " + Num(3) + "))"));
    auto* items = dynamic_cast<ENode_Array*>(array.get());
    ASSERT_TRUE(items);
    ASSERT_EQ(items->get_ArrayItemsCount(), 3u);
    EXPECT_TRUE(dynamic_cast<ENode_Null*>(items->get_ItemAt(2).get()));
    EXPECT_EQ(items->get_ItemAt(3)->get_ArrayItemsCount(), 2u);
    // ARRAY(query) walks its query: a malformed one is a recognition error.
    EXPECT_EQ(Outcome(Spine("(ARRAY_BY_QUERY (QUERY_EXPRESSION \"select\"))")), "recognition");
    EXPECT_ANY_THROW(walker.array_value_constructor(TreeReader(f).Read("(ARRAY_BY_QUERY (QUERY_EXPRESSION \"select\"))")));
    // An element no rule takes is refused, not dropped with those after it.
    EXPECT_ANY_THROW(walker.array_value_constructor(TreeReader(f).Read("(ARRAY_VALUE " + Num(1) + " " + Row(Num(2)) + ")")));
}

}  // namespace
}  // namespace orx::zsql
