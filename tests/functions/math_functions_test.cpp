// The numeric, trigonometric, random and bit functions over constants.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>

#include "expressions/node_builders.h"
#include "functions/function_test.h"
#include "functions/numeric/bit_functions.h"
#include "functions/numeric/math_functions.h"
#include "support/error_of.h"
#include "zshared/codecs/random.h"

namespace orx {
namespace {

using test::FunctionTest;
using test::Probe;
using test::TextOf;

// Builds numeric, random and bit function nodes over constants and probes, then checks their
// values, NULL flags, types and refusals. Nodes are made by function name, through the operator
// builder or by direct construction, and are read with the 32-bit, 64-bit, double or text getters,
// whose results may differ for one node. The NULL flag belongs to the latest read, so is_null() is
// asked only after a getter has run. Probes stand in for columns: a test can change their value
// between reads or count how often they were read.
class MathFunctions : public FunctionTest {
protected:
    // The double of the call (NaN for NULL).
    double Value(char const* name, std::initializer_list<smart_ptr<I_ENode>> args) {
        smart_ptr<ENode_Func> f = Call(name, args);
        double v = f->double_val(0);
        // NULL and a true NaN result look the same to the caller, so cases that must tell them
        // apart compare texts instead.
        return f->is_null() ? std::nan("") : v;
    }
};

// Arguments outside a function's domain mostly give NULL, as with the root of -1, the logarithm of
// 0 or the arc sine of 1.5. POW differs: -8 to the power 1/3 is NaN and not NULL. LOG takes its
// base first, so (2, 8) is 3, and a base of 1 or below zero gives NULL.
TEST_F(MathFunctions, TableOfCases) {
    struct Case {
        char const* function;
        std::vector<smart_ptr<I_ENode>> args;
        char const* expected;
    };
    // ROUND sends halves upwards, as floor(x + 0.5) does: -2.5 gives -2, -2.6 gives -3, and -1250
    // at -2 digits becomes -12.5, then -12, then -1200. TRUNC drops digits towards zero, so
    // -1234.5 at -2 gives -1200, and -0.5 keeps its sign as "-0". CEIL and FLOOR return integers,
    // so 1e300 stops at the largest 64-bit value and NaN becomes 0.
    std::vector<Case> const cases = {
        {"abs", {I(-5)}, "5"},
        {"abs", {I(0)}, "0"},
        {"abs", {D(-2.5)}, "2.5"},
        {"abs", {D(-0.0)}, "0"},
        {"abs", {I(LLONG_MIN + 1)}, "9223372036854775807"},
        {"abs", {Null()}, "<null>"},
        {"sign", {I(-7)}, "-1"},
        {"sign", {I(0)}, "0"},
        {"sign", {I(9)}, "1"},
        {"sign", {D(0.5)}, "0"},  // read as an integer
        {"sign", {D(-0.5)}, "0"},
        {"sign", {Null()}, "<null>"},
        {"pow", {I(2), I(10)}, "1024"},
        {"power", {D(2), D(-1)}, "0.5"},
        {"pow", {I(0), I(3)}, "0"},
        {"pow", {I(0), I(0)}, "1"},
        {"pow", {I(-8), D(1.0 / 3)}, "nan"},
        {"pow", {Null(), I(2)}, "<null>"},
        {"pow", {I(2), Null()}, "<null>"},
        {"square", {I(-3)}, "9"},
        {"square", {D(1.5)}, "2.25"},
        {"sqrt", {I(4)}, "2"},
        {"sqrt", {I(-1)}, "<null>"},
        {"sqrt", {D(0.0)}, "0"},
        {"ceil", {D(1.2)}, "2"},
        {"ceiling", {D(-1.2)}, "-1"},
        {"floor", {D(-1.2)}, "-2"},
        {"floor", {D(1e300)}, "9223372036854775807"},
        {"ceil", {D(-1e300)}, "-9223372036854775808"},
        {"floor", {D(std::nan(""))}, "0"},
        {"round", {D(2.5)}, "3"},
        {"round", {D(-2.5)}, "-2"},
        {"round", {D(-2.6)}, "-3"},
        {"round", {I(1250), I(-2)}, "1300"},
        {"round", {I(-1250), I(-2)}, "-1200"},
        {"round", {D(1.2345), I(2)}, "1.23"},
        {"round", {D(1.5), I(40)}, "1.5"},
        {"round", {D(1.5), I(400)}, "1.5"},          // a factor past the doubles: X kept
        {"round", {D(123.0), I(-400)}, "0"},          // every integer digit cleared
        {"round", {D(1e308), I(2)}, "1e+308"},
        {"round", {D(1.5), I(4294967296LL)}, "2"},   // D is taken in 32 bits
        {"round", {D(1.5), Null()}, "<null>"},
        {"trunc", {D(1234.567), I(1)}, "1234.5"},
        {"trunc", {D(-1234.567), I(1)}, "-1234.5"},
        {"truncate", {D(1234.5), I(-2)}, "1200"},
        {"trunc", {D(-1234.5), I(-2)}, "-1200"},
        {"trunc", {D(-0.5)}, "-0"},
        {"exp", {I(0)}, "1"},
        {"ln", {I(0)}, "<null>"},
        {"ln", {D(-1)}, "<null>"},
        {"log10", {I(-5)}, "<null>"},
        {"log10", {I(1000)}, "3"},
        {"log2", {I(8)}, "3"},
        {"log2", {I(0)}, "<null>"},
        {"log", {I(2), I(8)}, "3"},
        {"log", {I(1), I(8)}, "<null>"},
        {"log", {I(-2), I(8)}, "<null>"},
        {"log", {I(2), I(1)}, "0"},
        {"log", {I(2), I(0)}, "<null>"},
        {"log", {I(2), Null()}, "<null>"},
        {"radians", {I(180)}, "3.141592653589793"},
        {"pi", {}, "3.14159265359"},
        {"sin", {I(0)}, "0"},
        {"cos", {I(0)}, "1"},
        {"tan", {I(0)}, "0"},
        {"asin", {D(1.5)}, "<null>"},
        {"asin", {I(1)}, "1.5707963267948966"},
        {"acos", {I(-2)}, "<null>"},
        {"acos", {I(1)}, "0"},
        {"atan", {I(0)}, "0"},
        {"sinh", {I(0)}, "0"},
        {"cosh", {I(0)}, "1"},
        {"tanh", {I(0)}, "0"},
        {"sin", {Null()}, "<null>"},
    };
    for (auto const& c : cases) {
        // The arguments sit in a vector, which cannot be handed to Call as an initializer list, so
        // the list is filled and the node made and prepared by hand.
        smart_ptr<ArgumentList> list(new ArgumentList(10, kOwnItems));
        for (auto const& a : c.args) list->AddItem(a);
        smart_ptr<ENode_Func> f = make_func(c.function, list, Ex());
        f->Preprocess(env.get());
        std::string text = TextOf(*f);
        // The spelling and sign of a printed NaN vary, so all forms are folded into the one used
        // in the table.
        if (text == "NaN" || text == "-nan" || text == "nan") text = "nan";
        EXPECT_EQ(text, c.expected) << c.function;
    }
}

TEST_F(MathFunctions, ResultTypesFamiliesAndTexts) {
    struct Case {
        char const* function;
        std::uint32_t type;
        std::uint32_t family;
    } const cases[] = {
        {"abs", I_ENode::kInt, 7},      {"sign", I_ENode::kInt, 7},     {"ceil", I_ENode::kInt, 7},
        {"floor", I_ENode::kInt, 7},    {"sqrt", I_ENode::kDouble, 7},  {"round", I_ENode::kDouble, 7},
        {"exp", I_ENode::kDouble, 7},   {"sin", I_ENode::kDouble, 12},  {"acos", I_ENode::kDouble, 12},
        {"tanh", I_ENode::kDouble, 12}, {"square", I_ENode::kDouble, 7},
    };
    for (auto const& c : cases) {
        // The argument 2 lies outside the domain of ACOS, whose value is then NULL; type, family
        // and constness must hold regardless of the value.
        smart_ptr<ENode_Func> f = Call(c.function, {I(2)});
        EXPECT_EQ(f->get_ResultType(), c.type) << c.function;
        EXPECT_EQ(f->get_Family(), c.family) << c.function;
        EXPECT_TRUE(f->is_immutable()) << c.function;
        EXPECT_TRUE(f->is_const()) << c.function;
    }
    // The type of ABS follows its argument: the table above has kInt for an integer, and a double
    // gives kDouble here.
    EXPECT_EQ(Call("abs", {D(-2.5)})->get_ResultType(), I_ENode::kDouble);
    EXPECT_EQ(TextOf(*Call("abs", {I(-42)})), "42");
    // The magnitude 2147483648 does not fit in 32 bits, so this getter returns the smallest
    // integer unchanged instead of raising an error.
    EXPECT_EQ(Call("abs", {I(INT_MIN)})->long_val(0), INT_MIN);
    EXPECT_EQ(Call("square", {I(65536)})->long_val(0), 0);  // wraps in 32 bits
    // 65536 squared is 2 to the 32nd: its low 32 bits are all zero, which the 32-bit getter
    // returns, while this getter has room for the whole value.
    EXPECT_EQ(Call("square", {I(65536)})->llong_val(0), 4294967296LL);
    // Unlike SQUARE, CEIL clamps to the 32-bit range and does not wrap.
    EXPECT_EQ(Call("ceil", {D(1e12)})->long_val(0), INT_MAX);
    // The root is 2.9, and the integer getters cut it to 2 where rounding would give 3.
    EXPECT_EQ(Call("sqrt", {D(8.41)})->long_val(0), 2);
    EXPECT_EQ(Call("sqrt", {D(8.41)})->llong_val(0), 2);
    EXPECT_TRUE(Call("pi")->is_const());
    // PI returns the short constant 3.14159265359, not M_PI. Subtracting M_PI from both sides
    // leaves a difference of about 2e-13, so the comparison is tight enough to fail if the full
    // constant came back.
    EXPECT_DOUBLE_EQ(Value("pi", {}) - M_PI, 3.14159265359 - M_PI);
    EXPECT_EQ(Value("radians", {I(180)}), M_PI);
    // The error text carries the function name and the violated limit, not the number of arguments
    // given: POW with one argument reports its minimum of 2, and ROUND with three reports its
    // maximum of 2.
    EXPECT_EQ(Eval("abs", {}), "error 0x9050C abs 1");
    EXPECT_EQ(Eval("pow", {I(1)}), "error 0x9050C pow 2");
    EXPECT_EQ(Eval("round", {I(1), I(2), I(3)}), "error 0x9050D round 2");
    EXPECT_EQ(Eval("pi", {I(1)}), "error 0x9050D pi 0");
    // Only the first 36 characters, up to and including the D, are compared; the rest of the
    // description may change freely.
    EXPECT_STREQ(Call("trunc", {I(1)})->get_FuncDesc().toUtf8().substr(0, 36).c_str(),
                 "Returns the number X, truncated to D");
    // The trailing space belongs to the expected text, so trimming the description would fail
    // here.
    EXPECT_EQ(Call("atan", {I(1)})->get_FuncDesc().toUtf8().back(), ' ');
}

// The operator forms of the SQL syntax make the function nodes of these
// functions, prepared and read like their named twins.
TEST_F(MathFunctions, OperatorSyntaxMakesTheFunctionNodes) {
    struct Case {
        char const* form;
        smart_ptr<I_ENode> node;
        char const* expected;
    };
    // The right shift keeps the sign, so -16 >> 2 is -4. POSITION counts from 1 and gives 0 when
    // nothing is found. The accented letter is one character but two UTF-8 bytes, hence an
    // OCTET_LENGTH of 2, and BIT_LENGTH is eight times the bytes.
    std::vector<Case> const cases = {
        {"1 << 3", make_enode(kENode_ShiftLeft, I(1), I(3)), "8"},
        {"-16 >> 2", make_enode(kENode_ShiftRight, I(-16), I(2)), "-4"},
        {"1 << NULL", make_enode(kENode_ShiftLeft, I(1), Null()), "<null>"},
        {"- 2.5", make_enode(kENode_Neg, D(2.5)), "-2.5"},
        {"- 7", make_enode(kENode_Neg, I(7)), "-7"},
        {"- NULL", make_enode(kENode_Neg, Null()), "<null>"},
        {"POSITION ('c' IN 'abc')", make_enode(kENode_Locate, S("c"), S("abc")), "3"},
        {"POSITION ('x' IN 'abc')", make_enode(kENode_Locate, S("x"), S("abc")), "0"},
        {"CHAR_LENGTH ('abc')", make_enode(kENode_Length, S("abc")), "3"},
        {"OCTET_LENGTH ('\xC3\xA9')", make_enode(kENode_OctetLength, S("\xC3\xA9")), "2"},
        {"BIT_LENGTH ('ab')", make_enode(kENode_BitLength, S("ab")), "16"},
        {"CHAR_LENGTH (NULL)", make_enode(kENode_Length, Null()), "<null>"},
    };
    for (Case const& c : cases) {
        ASSERT_TRUE(c.node) << c.form;
        smart_ptr<I_ENode> node = c.node;
        // Preprocess may hand back another node to use in place of this one; an empty result means
        // the node itself stays and is the one to read.
        if (smart_ptr<I_ENode> replaced = node->Preprocess(env.get())) node = replaced;
        EXPECT_EQ(TextOf(*node), c.expected) << c.form;
    }
}

TEST_F(MathFunctions, UnaryMinus) {
    ENode_Func_Neg neg(D(0.0));
    // Plain negation of 0.0 would give -0.0, so the minus has to turn a zero of either sign into a
    // positive zero.
    EXPECT_FALSE(std::signbit(neg.double_val(0)));
    ENode_Func_Neg negZero(D(-0.0));
    EXPECT_FALSE(std::signbit(negZero.double_val(0)));
    EXPECT_EQ(ENode_Func_Neg(D(2.5)).double_val(0), -2.5);
    // The smallest 64-bit integer has no positive twin: its minus and its
    // ABS are refused; the smallest 32-bit one is kept by the 32-bit getter.
    EXPECT_EQ(orx::test::ErrorOf([] { ENode_Func_Neg(I(LLONG_MIN)).llong_val(0); }), 0x22003u);
    EXPECT_EQ(orx::test::ErrorOf([this] { Call("abs", {I(LLONG_MIN)})->llong_val(0); }), 0x22003u);
    // One above the minimum is the lowest value that can be negated, and its minus is exactly
    // LLONG_MAX.
    EXPECT_EQ(ENode_Func_Neg(I(LLONG_MIN + 1)).llong_val(0), LLONG_MAX);
    EXPECT_EQ(ENode_Func_Neg(I(INT_MIN)).long_val(0), INT_MIN);
    EXPECT_EQ(ENode_Func_Neg(I(7)).get_ResultType(), I_ENode::kInt);
    EXPECT_STREQ(ENode_Func_Neg(I(7)).get_NodeName(), "UNARY MINUS");
    ENode_Func_Neg null(Null());
    // The value is dropped on purpose; the read is what sets the flag checked next.
    null.llong_val(0);
    EXPECT_TRUE(null.is_null());
}

TEST_F(MathFunctions, ANullFirstArgumentLeavesTheSecondUnread) {
    for (char const* function : {"pow", "log", "round", "bit_and", "bit_or", "bit_xor"}) {
        smart_ptr<Probe> first(new Probe(I_ENode::kDouble, 0, true));
        smart_ptr<Probe> second(new Probe(I_ENode::kInt, 2));
        // The test keeps its own references to the probes, so the read count can still be
        // inspected after evaluation.
        smart_ptr<ENode_Func> f = Call(function, {smart_ptr<I_ENode>(first.get()), smart_ptr<I_ENode>(second.get())});
        // Each getter may have its own path to the arguments, so all three run before the count is
        // checked; a single early read of the second argument in one of them would show.
        f->double_val(0);
        f->llong_val(0);
        f->long_val(0);
        EXPECT_TRUE(f->is_null()) << function;
        EXPECT_EQ(second->reads, 0) << function;
    }
}

// ---- random numbers -----------------------------------------------------------------

class RandomNumbers : public FunctionTest {};

TEST_F(RandomNumbers, RangesTypesAndSeeds) {
    // A fixed seed makes the draws repeatable, so the check for 1000 distinct values does not
    // depend on chance from run to run.
    SeedRandomSource(77);
    smart_ptr<ENode_Func> rand = Call("rand");
    // RAND must not count as constant: folded into a single value, it would repeat one number on
    // every record.
    EXPECT_FALSE(rand->is_const());
    EXPECT_TRUE(rand->is_volatile());
    EXPECT_EQ(rand->get_ResultType(), I_ENode::kDouble);
    std::set<double> seen;
    for (int i = 0; i < 1000; ++i) {
        double v = rand->double_val(0);
        ASSERT_GE(v, 0.0);
        ASSERT_LT(v, 1.0);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 1000u);
    // RAND(N) depends on N alone: the same on every record and in every run.
    double seven = Call("rand", {I(7)})->double_val(0);
    EXPECT_EQ(Call("rand", {I(7)})->double_val(5), seven);
    EXPECT_NE(Call("rand", {I(8)})->double_val(0), seven);
    Random r;
    // The two seeds are derived from N in unsigned 32-bit arithmetic. For N = 7 they are 458759 +
    // 55555555 = 56014314 and 1879048199, and RAND(7) must equal the first value drawn from them.
    r.Init(7u * 65537u + 55555555u, 7u * 268435457u);
    EXPECT_EQ(seven, r.Value());
    EXPECT_EQ(Eval("rand", {Null()}), "<null>");
    EXPECT_FALSE(Call("rand", {I(7)})->is_const());

    struct Case {
        char const* function;
        smart_ptr<I_ENode> min, max;
        // Both bounds are inclusive, which is why ranges of a single value, such as 5 to 5, are
        // valid. The range from INT_MIN to INT_MAX holds 2 to the 32nd values, a count that itself
        // does not fit in 32 bits.
        double lo, hi;
    } const cases[] = {
        {"rand_int", I(1), I(6), 1, 6},
        {"next_int_rand", I(5), I(5), 5, 5},
        {"rand_int", I(INT_MIN), I(INT_MAX), INT_MIN, INT_MAX},
        {"rand_int", I(-3), I(-1), -3, -1},
        {"rand_double", D(1.5), D(1.5), 1.5, 1.5},
        {"next_double_rand", D(-1), D(1), -1, 1},
    };
    for (auto const& c : cases) {
        smart_ptr<ENode_Func> f = Call(c.function, {c.min, c.max});
        EXPECT_FALSE(f->is_const());
        std::set<double> values;
        // With 3000 draws, missing one of the six values of RAND_INT(1, 6) is practically
        // impossible, so the set size below also shows that both ends are reachable.
        for (int i = 0; i < 3000; ++i) {
            // A double holds every 32-bit integer exactly, so both result types can share one set
            // and one pair of bounds.
            double v = f->get_ResultType() == I_ENode::kInt ? f->long_val(0) : f->double_val(0);
            ASSERT_GE(v, c.lo) << c.function;
            ASSERT_LE(v, c.hi) << c.function;
            values.insert(v);
        }
        if (c.hi - c.lo == 5) {
            EXPECT_EQ(values.size(), 6u);  // every value of RAND_INT(1, 6) comes out
        }
    }
}

TEST_F(RandomNumbers, RefuseAReversedRangeAtEvaluation) {
    smart_ptr<ENode_Func> f = Call("rand_int", {I(3), I(1)});  // preparing is fine
    // The message names the function as it was called, so an alias reports its own name, followed
    // by both bounds in the order given.
    EXPECT_EQ(Eval("rand_int", {I(3), I(1)}), "error 0x9050B rand_int 3, 1");
    EXPECT_EQ(Eval("next_int_rand", {I(3), I(1)}), "error 0x9050B next_int_rand 3, 1");
    EXPECT_EQ(Eval("rand_double", {D(2.0), D(1.0)}), "error 0x9050B rand_double 2, 1");
    EXPECT_EQ(Eval("rand_int", {Null(), I(5)}), "<null>");
    EXPECT_EQ(Eval("rand_double", {D(1), Null()}), "<null>");
    // Bounds read per record: only the records whose bound is NULL are NULL.
    smart_ptr<Probe> high(new Probe(I_ENode::kInt, 10));
    smart_ptr<ENode_Func> column = Call("rand_int", {I(1), smart_ptr<I_ENode>(high.get())});
    EXPECT_NE(TextOf(*column), "<null>");
    // The same prepared node is read while its bound changes, so the bound must be fetched and the
    // NULL flag set anew on each read.
    high->null = true;
    EXPECT_EQ(TextOf(*column), "<null>");
    high->null = false;
    // An upper bound of 0 lies below the lower bound of 1, so the range becomes reversed only now,
    // and the error must quote the bounds of this read.
    high->value = 0;
    EXPECT_EQ(test::ThrownBy([&] { column->long_val(0); }).args[1], "1, 0");
}

// ---- bits ---------------------------------------------------------------------------

class BitFunctions : public FunctionTest {};

TEST_F(BitFunctions, TableOfCases) {
    struct Case {
        char const* function;
        std::vector<smart_ptr<I_ENode>> args;
        // Expected results of the 32-bit and the 64-bit getter, kept apart because the width
        // changes some answers: BIT_COUNT of -1 is 32 in one and 64 in the other.
        long long v32, v64;
        bool null;
    };
    // In the wide BIT_AND case the result is 0x100000001, whose low half is 1, and that is what
    // the 32-bit getter returns. BIT_COUNT of 2.9 cuts the argument to 2, which has one bit set;
    // rounding to 3 would give two. A NULL operand on either side makes the result NULL, with 0 as
    // the returned value.
    std::vector<Case> const cases = {
        {"bit_and", {I(12), I(10)}, 8, 8, false},
        {"bit_or", {I(12), I(10)}, 14, 14, false},
        {"bit_xor", {I(12), I(10)}, 6, 6, false},
        {"bit_not", {I(0)}, -1, -1, false},
        {"bit_not", {I(-1)}, 0, 0, false},
        {"bit_count", {I(0)}, 0, 0, false},
        {"bit_count", {I(-1)}, 32, 64, false},
        {"bit_count", {I(0xC0000000LL)}, 2, 2, false},
        {"bit_count", {D(2.9)}, 1, 1, false},
        {"bit_and", {I(0x100000001LL), I(0x100000003LL)}, 1, 0x100000001LL, false},
        {"bit_and", {Null(), I(1)}, 0, 0, true},
        {"bit_and", {I(1), Null()}, 0, 0, true},
        {"bit_not", {Null()}, 0, 0, true},
    };
    for (auto const& c : cases) {
        smart_ptr<ArgumentList> list(new ArgumentList(10, kOwnItems));
        for (auto const& a : c.args) list->AddItem(a);
        smart_ptr<ENode_Func> f = make_func(c.function, list, Ex());
        f->Preprocess(env.get());
        EXPECT_EQ(f->long_val(0), c.v32) << c.function;
        EXPECT_EQ(f->is_null(), c.null) << c.function;
        EXPECT_EQ(f->llong_val(0), c.v64) << c.function;
        EXPECT_EQ(f->get_Family(), 2u);
        EXPECT_EQ(f->get_ResultType(), I_ENode::kInt);
    }
}

TEST_F(BitFunctions, Shifts) {
    // The shift count is taken modulo the width of the getter. A count of 33 acts as 1 in 32 bits,
    // giving 2, but as 33 in 64 bits, giving 8589934592. A count of -1 acts as 31 or 63 and moves
    // the 1 into the sign bit. Right shifts fill with the sign, so INT_MIN >> 31 is -1.
    struct Case {
        bool left;
        long long x, y;
        long long v32, v64;
    } const cases[] = {
        {true, 1, 4, 16, 16},      {false, -16, 2, -4, -4},         {true, 1, 33, 2, 8589934592LL},
        {true, 1, 65, 2, 2},       {false, -1, 63, -1, -1},         {true, 5, 0, 5, 5},
        {false, 5, 0, 5, 5},       {true, 1, -1, INT_MIN, LLONG_MIN}, {false, INT_MIN, 31, -1, -1},
        {true, 0x40000000, 1, INT_MIN, 0x80000000LL},
    };
    for (auto const& c : cases) {
        // The nodes are constructed directly and read without Preprocess, so the getters must work
        // on an unprepared node.
        smart_ptr<ENode_Func> f;
        if (c.left)
            f = new ENode_Func_ShiftLeft(I(c.x), I(c.y));
        else
            f = new ENode_Func_ShiftRight(I(c.x), I(c.y));
        EXPECT_EQ(f->long_val(0), c.v32) << c.x << (c.left ? " << " : " >> ") << c.y;
        EXPECT_EQ(f->llong_val(0), c.v64) << c.x << (c.left ? " << " : " >> ") << c.y;
    }
    ENode_Func_ShiftLeft nullCount(I(1), Null());
    // The count alone is NULL here, which must make the whole result NULL even though the shifted
    // value is known.
    nullCount.long_val(0);
    EXPECT_TRUE(nullCount.is_null());
    EXPECT_STREQ(ENode_Func_ShiftRight(I(1), I(1)).get_NodeName(), "ShiftRight");
}

}  // namespace
}  // namespace orx
