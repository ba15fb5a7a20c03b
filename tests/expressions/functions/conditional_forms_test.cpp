// IF, IFNULL, NULLIF, COALESCE and the two CASE forms: typing, preparation
// errors, evaluation (only the chosen branch), lengths and dumps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/functions/enode_func_case.h"
#include "expressions/functions/enode_func_conditional.h"
#include "expressions/expression_fixture.h"
#include "expressions/functions/func_factory.h"

namespace orx {
namespace {

using test::ArgList;
using test::DumpOf;
using test::Node;
using test::Probe;
using test::TextOf;
using test::ThrownBy;

// Each call makes a new node, so two arguments are the same node only where a test passes one
// variable twice.
smart_ptr<I_ENode> Int(long long v) { return Node(new ENode_Int(v)); }
smart_ptr<I_ENode> Dbl(double v) { return Node(new ENode_Double(v)); }
smart_ptr<I_ENode> Str(char const* v) { return Node(new ENode_Str(v)); }
smart_ptr<I_ENode> Null() { return Node(new ENode_Null); }

TEST(IfForm, ChoosesByTheConditionAndEvaluatesOnlyTheChoice) {
    // A Probe counts its reads, and its value and null flag can be changed between reads, so one
    // prepared node can be taken through several outcomes.
    smart_ptr<Probe> a(new Probe(I_ENode::kInt, 10)), b(new Probe(I_ENode::kInt, 20));
    // The value is 4294967296, whose low 32 bits are all 0. A condition narrowed to 32 bits would
    // be false and choose b, so it has to be tested at full width.
    smart_ptr<Probe> condition(new Probe(I_ENode::kInt, 0x100000000LL));  // low half 0
    smart_ptr<ENode_Func_If> f(new ENode_Func_If(condition, a, b));
    f->Preprocess(nullptr);
    EXPECT_EQ(f->long_val(0), 10);
    EXPECT_EQ(b->reads, 0);
    condition->null = true;  // a NULL condition does not hold
    EXPECT_EQ(f->llong_val(0), 20);
    // The probe gives 0.0 as a double and an empty text although its integer is 20. IF must pass
    // each kind of read to the same accessor of the branch; converting the integer would give 20
    // here.
    EXPECT_EQ(f->double_val(0), 0.0);
    EXPECT_EQ(TextOf(*f), "");
    EXPECT_FALSE(f->is_null());
    b->null = true;
    // Condition and chosen branch are both NULL now, and it is the branch that makes the result
    // NULL: with b at 20 the same condition gave a plain value.
    EXPECT_EQ(f->llong_val(0), 0);
    EXPECT_TRUE(f->is_null());
    EXPECT_EQ(TextOf(*f), "<null>");
    EXPECT_EQ(f->get_Family(), 4u);
}

TEST(IfForm, TakesItsTypeByTheFunctionRule) {
    // The order of the branches matters: in both pairs the result has the type of the third
    // argument. It is known from construction, before any Preprocess.
    smart_ptr<ENode_Func_If> f(new ENode_Func_If(Int(1), Str("abc"), Dbl(1.5)));
    EXPECT_EQ(f->get_ResultType(), I_ENode::kDouble);
    smart_ptr<ENode_Func_If> g(new ENode_Func_If(Int(1), Dbl(1.5), Str("abc")));
    EXPECT_EQ(g->get_ResultType(), I_ENode::kString);
    // An empty text chosen is an empty text, not NULL.
    smart_ptr<ENode_Func_If> empty(new ENode_Func_If(Int(1), Str(""), Str("x")));
    EXPECT_EQ(TextOf(*empty), "");
    EXPECT_FALSE(empty->is_null());
}

TEST(IfNull, FallsBackOnlyOnNull) {
    // The functions have to be registered before make_func can find them by name.
    register_standart_funcs();
    // This pointer keeps the probe alive when f is assigned again and the first function is
    // released.
    smart_ptr<Probe> second(new Probe(I_ENode::kInt, 2));
    smart_ptr<ENode_Func> f = make_func("IFNULL", ArgList(new ENode_Int(1), second.get()), nullptr);
    EXPECT_EQ(f->llong_val(0), 1);
    EXPECT_EQ(second->reads, 0);
    f = make_func("isnull", ArgList(new ENode_Null, second.get()), nullptr);
    // The node keeps the name it was asked for, and errors report that same name.
    EXPECT_STREQ(f->get_NodeName(), "isnull");
    EXPECT_EQ(f->llong_val(0), 2);
    second->null = true;
    EXPECT_EQ(f->llong_val(0), 0);
    EXPECT_TRUE(f->is_null());
    // The wrong number of arguments is refused by make_func itself, with no Preprocess involved.
    auto one = ThrownBy([] { make_func("isnull", ArgList(new ENode_Int(1)), nullptr); });
    EXPECT_EQ(one.code, 0x9050Cu);
    EXPECT_EQ(one.args[0], "isnull");
}

TEST(NullIf, SuppressesEqualValuesAndChecksTheSecondType) {
    struct Case {
        smart_ptr<I_ENode> a, b;
        bool isNull;
        char const* text;
    };
    double const nan = std::numeric_limits<double>::quiet_NaN();
    // In the row with the NULL probe the number underneath is 5, equal to the second argument; the
    // result is NULL in either case because the first argument is. "a" and "A" count as different.
    Case const cases[] = {
        {Int(1), Int(1), true, ""},      {Int(1), Int(2), false, "1"},
        // A NULL second equals nothing: the first comes back.
        {Int(5), Null(), false, "5"},     {Str("a"), Null(), false, "a"}, {Null(), Int(5), true, ""},
        {Node(new Probe(I_ENode::kInt, 5, true)), Int(5), true, ""},
        {Str("a"), Str("A"), false, "a"}, {Str("a"), Str("a"), true, ""},
    };
    for (Case const& c : cases) {
        smart_ptr<ENode_Func_NullIf> f(new ENode_Func_NullIf(c.a, c.b));
        f->Preprocess(nullptr);
        // The text is read into a variable first, because is_null answers for the read that came
        // before it.
        std::string text = TextOf(*f);
        EXPECT_EQ(f->is_null(), c.isNull) << text;
        if (!c.isNull) {
            EXPECT_EQ(text, c.text);
        }
        // The buffer form must set the NULL flag on its own, so it is read again and only the flag
        // is compared.
        char16_t buffer[8];
        f->str_val(0, buffer, 8);
        EXPECT_EQ(f->is_null(), c.isNull);
    }
    // NaN differs from every number, itself included.
    smart_ptr<ENode_Func_NullIf> nanIf(new ENode_Func_NullIf(Dbl(nan), Dbl(nan)));
    nanIf->Preprocess(nullptr);
    EXPECT_TRUE(std::isnan(nanIf->double_val(0)));
    EXPECT_FALSE(nanIf->is_null());
    // The types must match even where the values look alike: integer 1 and text "1" are refused,
    // and the error gives the position of the offending argument, 2.
    smart_ptr<ENode_Func_NullIf> wrong(new ENode_Func_NullIf(Int(1), Str("1")));
    auto t = ThrownBy([&] { wrong->Preprocess(nullptr); });
    EXPECT_EQ(t.code, 0x9050Bu);
    EXPECT_EQ(t.args[0], "NullIF");
    EXPECT_EQ(t.args[1], "2");
}

TEST(Coalesce, AnswersTheFirstNonNullOfOneType) {
    smart_ptr<Probe> last(new Probe(I_ENode::kInt, 9));
    smart_ptr<ENode_Func_Coalesce> f(
        new ENode_Func_Coalesce(ArgList(new Probe(I_ENode::kInt, 1, true), new ENode_Null, new ENode_Int(3), last.get())));
    f->Preprocess(nullptr);
    EXPECT_EQ(f->get_ResultType(), I_ENode::kInt);
    EXPECT_EQ(f->llong_val(0), 3);
    EXPECT_EQ(last->reads, 0);
    EXPECT_EQ(ThrownBy([] { ENode_Func_Coalesce(ArgList(new ENode_Int(1))).Preprocess(nullptr); }).code, 0x9050Cu);
    auto mixed = ThrownBy([] {
        smart_ptr<ENode_Func_Coalesce> c(new ENode_Func_Coalesce(ArgList(new ENode_Int(5), new ENode_Null, new ENode_Str("x"))));
        c->Preprocess(nullptr);
    });
    EXPECT_EQ(mixed.code, 0x9050Bu);
    // Positions count the NULL as well. The integer sets the type, the NULL passes, and the text
    // in third place is refused.
    EXPECT_EQ(mixed.args[1], "3");
    // A NULL first takes the type of the arguments after it.
    smart_ptr<ENode_Func_Coalesce> nullFirst(
        new ENode_Func_Coalesce(ArgList(new ENode_Null, new ENode_Str("x"), new ENode_Str("yz"))));
    nullFirst->Preprocess(nullptr);
    EXPECT_EQ(nullFirst->get_ResultType(), I_ENode::kString);
    EXPECT_EQ(TextOf(*nullFirst), "x");
    EXPECT_FALSE(nullFirst->is_null());
    smart_ptr<ENode_Func_Coalesce> allNull(new ENode_Func_Coalesce(ArgList(new ENode_Null, new ENode_Null)));
    allNull->Preprocess(nullptr);
    // With no typed argument to follow, the result type falls back to integer.
    EXPECT_EQ(allNull->get_ResultType(), I_ENode::kInt);
    EXPECT_EQ(allNull->llong_val(0), 0);
    EXPECT_TRUE(allNull->is_null());
    EXPECT_EQ(TextOf(*allNull), "<null>");
}

TEST(Coalesce, ReportsTheLongestArgument) {
    // The constant built from the number 40 has a declared length and no text. It outweighs
    // "abcde" with 5, although evaluation would return "ab", the first argument.
    smart_ptr<ENode_Func_Coalesce> f(new ENode_Func_Coalesce(ArgList(new ENode_Str("ab"), new ENode_Str("abc"),
                                                                    new ENode_Str(40), new ENode_Str("abcde"))));
    f->Preprocess(nullptr);
    EXPECT_EQ(f->max_length(0), 40u);
}

// WHEN and THEN are added in pairs, so the two lists come out equal in length; a test that wants
// them unequal adds the extra part itself. Without an otherwise argument the form has no ELSE.
smart_ptr<ENode_Func_SimpleCase> Simple(smart_ptr<I_ENode> value, std::vector<std::pair<smart_ptr<I_ENode>, smart_ptr<I_ENode>>> pairs,
                                        smart_ptr<I_ENode> otherwise = nullptr) {
    smart_ptr<ENode_Func_SimpleCase> c(new ENode_Func_SimpleCase);
    c->put_CaseValue(value);
    for (auto& [w, t] : pairs) {
        c->AddWhen(w);
        c->AddThen(t);
    }
    if (otherwise) c->put_Else(otherwise);
    return c;
}

TEST(CaseForms, RefuseMismatchedParts) {
    struct Case {
        // The preparation is stored as a function so that it runs, and throws, inside ThrownBy and
        // not while the table is built.
        std::function<void()> prepare;
        std::uint32_t code;
        // The second error argument: the position of the offending pair counted from 1, "Else", or
        // a message. It is nullptr where only the code and form name are checked. In the first row
        // 5.0 is refused against 5 for its type, though the numbers are equal.
        char const* arg;
    };
    Case const cases[] = {
        {[] { Simple(Int(5), {{Dbl(5.0), Str("x")}})->Preprocess(nullptr); }, 0x9050B, "1"},
        {[] { Simple(Int(5), {{Int(1), Int(1)}, {Int(2), Str("b")}})->Preprocess(nullptr); }, 0x9050B, "2"},
        // A NULL result leaves the type to the next: here 3's, which the ELSE has not.
        {[] { Simple(Int(5), {{Int(1), Null()}, {Int(2), Int(3)}}, Str("x"))->Preprocess(nullptr); }, 0x9050B, "Else"},
        {[] { Simple(Int(5), {{Int(1), Null()}, {Int(2), Int(3)}, {Int(4), Str("d")}})->Preprocess(nullptr); },
         0x9050B, "3"},
        {[] { Simple(Int(5), {})->Preprocess(nullptr); }, 0x90504, nullptr},
        {[] {
             smart_ptr<ENode_Func_SimpleCase> c = Simple(Int(5), {{Int(1), Int(1)}});
             // This leaves two WHENs against one THEN, a mismatch that is noticed only in
             // Preprocess.
             c->AddWhen(Int(2));
             c->Preprocess(nullptr);
         },
         0x9050C, "when clauses MUST BE equal to then clauses"},
    };
    for (Case const& c : cases) {
        auto t = ThrownBy(c.prepare);
        EXPECT_EQ(t.code, c.code);
        EXPECT_EQ(t.args[0], "SimpleCase");
        if (c.arg) {
            EXPECT_EQ(t.args[1], c.arg);
        }
    }
}

TEST(CaseForms, ChooseTheFirstMatchingBranch) {
    // NULL equals no value: a NULL WHEN value or a NULL operand (each read
    // as 0 or as the empty text) matches nothing.
    smart_ptr<ENode_Func_SimpleCase> zero = Simple(Int(0), {{Null(), Str("n")}});
    zero->Preprocess(nullptr);
    zero->llong_val(0);
    EXPECT_TRUE(zero->is_null());
    struct NullCase {
        smart_ptr<I_ENode> operand;
        smart_ptr<I_ENode> when;
    } const nullCases[] = {
        {Node(new Probe(I_ENode::kInt, 0, true)), Int(0)},
        {Node(new Probe(I_ENode::kDouble, 0, true)), Dbl(0.0)},
        {Node(new Probe(I_ENode::kString, 0, true)), Str("")},
        {Str(""), Node(new Probe(I_ENode::kString, 0, true))},
    };
    for (NullCase const& n : nullCases) {
        smart_ptr<ENode_Func_SimpleCase> c = Simple(n.operand, {{n.when, Str("matched")}}, Str("else"));
        c->Preprocess(nullptr);
        // The ELSE text proves that nothing matched, although operand and WHEN read alike in each
        // row.
        EXPECT_EQ(TextOf(*c), "else");
    }

    smart_ptr<Probe> value(new Probe(I_ENode::kInt, 2));
    smart_ptr<Probe> unchosen(new Probe(I_ENode::kString));
    smart_ptr<ENode_Func_SimpleCase> c =
        Simple(value, {{Int(1), unchosen}, {Int(2), Str("two")}}, Str("abcdef"));
    c->Preprocess(nullptr);
    EXPECT_EQ(TextOf(*c), "two");
    EXPECT_EQ(unchosen->reads, 0);
    EXPECT_EQ(value->reads, 2);  // read again for every WHEN compared
    // Changing the operand needs no new Preprocess, as the branch is chosen again on each read. 7
    // matches neither 1 nor 2, so the ELSE is taken.
    value->value = 7;
    EXPECT_EQ(TextOf(*c), "abcdef");
    // The length is the longest of the possible results, here the 6 characters of "abcdef".
    EXPECT_EQ(c->max_length(0), 6u);

    // With no ELSE, an operand that matches nothing gives NULL, read as 0. The dump still prints
    // the Else heading with nothing after it.
    smart_ptr<ENode_Func_SimpleCase> noElse = Simple(Int(3), {{Int(1), Int(10)}});
    noElse->Preprocess(nullptr);
    EXPECT_EQ(noElse->llong_val(0), 0);
    EXPECT_TRUE(noElse->is_null());
    EXPECT_EQ(DumpOf(noElse),
              "SimpleCase {join_index = 0}\nSwitch\nENode_Int( 3 )\n\tWhen_Array\n\tENode_Int( 1 )\n\tThen_Array\n\t"
              "ENode_Int( 10 )\nElse\n");

    // The operand and the results may differ in type: texts are compared here, and an integer is
    // returned.
    smart_ptr<ENode_Func_SimpleCase> strings = Simple(Str("b"), {{Str("a"), Int(1)}, {Str("b"), Int(2)}});
    strings->Preprocess(nullptr);
    EXPECT_EQ(strings->llong_val(0), 2);
}

TEST(CaseForms, SearchedCaseTakesTheFirstConditionThatHolds) {
    smart_ptr<Probe> flag(new Probe(I_ENode::kInt, 0));
    smart_ptr<Probe> result(new Probe(I_ENode::kInt, 5));
    // CASE WHEN flag THEN then ELSE otherwise END, prepared: an INTEGER.
    auto searched = [&](smart_ptr<I_ENode> then, smart_ptr<I_ENode> otherwise) {
        smart_ptr<ENode_Func_SearchedCase> c(new ENode_Func_SearchedCase);
        c->AddWhen(flag);
        c->AddThen(then);
        c->put_Else(otherwise);
        c->Preprocess(nullptr);
        EXPECT_EQ(c->get_ResultType(), I_ENode::kInt);
        return c;
    };
    // The value with the flag so: the number, or NULL (whose number is 0).
    auto at = [&](ENode_Func_SearchedCase& c, int setting) {
        flag->value = setting;
        long long v = c.llong_val(0);
        return c.is_null() ? (v == 0 ? "NULL" : "NULL but " + std::to_string(v)) : std::to_string(v);
    };
    smart_ptr<ENode_Func_SearchedCase> c = searched(result, Null());
    EXPECT_EQ(at(*c, 0), "NULL");
    EXPECT_EQ(at(*c, 1), "5");
    result->null = true;  // the flag follows the chosen branch per record
    EXPECT_EQ(at(*c, 1), "NULL");
    // A NULL first result takes the ELSE's type.
    smart_ptr<ENode_Func_SearchedCase> thenNull = searched(Null(), Int(5));
    EXPECT_EQ(at(*thenNull, 1), "NULL");
    EXPECT_EQ(at(*thenNull, 0), "5");
}

// Nested CASE deeper than the limit is refused as it is built.
TEST(CaseForms, DeepNestingIsRefused) {
    smart_ptr<I_ENode> inner = Int(1);
    auto t = ThrownBy([&] {
        // The count lies far beyond the limit, and the exception is what ends the loop. Preprocess
        // is not called, so the refusal comes from building alone.
        for (int i = 0; i < 100000; ++i) {
            smart_ptr<ENode_Func_SearchedCase> c(new ENode_Func_SearchedCase);
            c->AddWhen(Int(1));
            c->AddThen(inner);
            // This is reached only after AddThen has succeeded, so when the exception comes, inner
            // still holds the deepest nesting that was accepted.
            inner = c;
        }
    });
    EXPECT_EQ(t.code, 0x54001u);
    // The deepest accepted nesting must still be usable: copying and evaluating it go through
    // every level down to the innermost 1.
    smart_ptr<I_ENode> copy = inner->CloneORX();
    EXPECT_EQ(copy->llong_val(0), 1);
}

TEST(CaseForms, CopiesAreIndependentAndKeepSharedParts) {
    smart_ptr<I_ENode> shared = Int(4);
    // One node serves as both THEN and ELSE. The copy must keep that sharing with a single new
    // node, and that node must not be the original.
    smart_ptr<ENode_Func_SimpleCase> c = Simple(Int(1), {{Int(1), shared}}, shared);
    smart_ptr<I_ENode> copy = c->CloneORX();
    auto* cc = dynamic_cast<ENode_Func_SimpleCase*>(copy.get());
    ASSERT_NE(cc, nullptr);
    EXPECT_EQ(cc->get_Thens().get_ItemAt(1).get(), cc->get_Else().get());
    EXPECT_NE(cc->get_Else().get(), shared.get());
    // The copy is prepared on its own; the original was not prepared at all.
    cc->Preprocess(nullptr);
    EXPECT_EQ(cc->llong_val(0), 4);
}

}  // namespace
}  // namespace orx
