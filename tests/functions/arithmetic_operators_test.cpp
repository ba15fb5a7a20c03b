// The arithmetic operators: each getter's arithmetic, NULLs and division by
// zero, wrapping at 32 bits and the refusal past 64, the result types, the
// texts within the caller's room, mod by name, the optimisation (flattening
// and folding) keeping every value, and dates shifted by whole days (any
// other arithmetic over a date refused).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "expressions/constants/enode_date_time.h"
#include "functions/function_fixture.h"
#include "functions/operators/enode_func_arithmetic.h"
#include "zshared/values/date_time_encoded.h"
#include "zshared/values/field_types.h"

namespace orx {
namespace {

using namespace test;

// Builds arithmetic operator nodes over constants, probes and columns and compares what their
// getters answer with values worked out beforehand. Op makes a node from an operator kind and its
// operands; the tests then read it through the 32-bit, 64-bit, double and text getters, and ask
// is_null straight after the read it belongs to, since an evaluation decides that flag anew.
// Optimised and Prepared put a node through folding or preparation first, and the test goes on
// with the node they return. Date constants are built from texts, so they are prepared before they
// are read.
constexpr long long kMin64 = std::numeric_limits<long long>::min();
constexpr long long kMax64 = std::numeric_limits<long long>::max();
constexpr int kMin32 = std::numeric_limits<int>::min();
constexpr int kMax32 = std::numeric_limits<int>::max();

// Passes the first two operands to the constructor and appends the rest as children, so {10, 5, 2}
// with kOperMinus is one node computing 10 - 5 - 2 = 3, not two nested ones. At least two operands
// are required. A kind other than the four named ones gives a modulo node.
smart_ptr<I_ENode> Op(std::uint32_t kind, std::initializer_list<smart_ptr<I_ENode>> operands) {
    auto it = operands.begin();
    // Each declarator is a full expression, so a takes the first operand before b takes the
    // second. A list shorter than two would be read past its end here.
    smart_ptr<I_ENode> a = *it++, b = *it++;
    smart_ptr<ENode_Func_Oper> node;
    switch (kind) {
        case kOperPlus: node = new ENode_Func_Plus(a, b); break;
        case kOperMinus: node = new ENode_Func_Minus(a, b); break;
        case kOperMultiply: node = new ENode_Func_Mult(a, b); break;
        case kOperDivide: node = new ENode_Func_Div(a, b); break;
        default: node = new ENode_Func_Mod(a, b); break;
    }
    for (; it != operands.end(); ++it) node->AddChild(*it);
    // The new smart_ptr is made from the raw pointer while node still holds the object, which
    // relies on both sharing one reference count.
    return smart_ptr<I_ENode>(node.get());
}

// A probe with a chosen result type whose integer and double readings are set apart from each
// other. The constructor takes just the type and the integer, so the double is filled in
// afterwards.
smart_ptr<I_ENode> Typed(std::uint32_t resultType, long long v, double d) {
    auto* p = new Probe(resultType, v);
    p->dbl = d;
    return smart_ptr<I_ENode>(p);
}

// What one node answers through its three numeric getters. A single null flag is enough because
// ReadAll expects the getters to agree on it.
struct Values {
    bool null;
    int asLong;
    long long asLLong;
    double asDouble;
};

// Reads record 0 through each numeric getter in turn and takes the null flag after each read,
// because the next read overwrites it. Nodes whose getters disagree about NULL, such as 5 / 0.5,
// fail here and have to be read getter by getter instead.
Values ReadAll(I_ENode& node) {
    Values v{};
    v.asLong = node.long_val(0);
    bool n1 = node.is_null();
    v.asLLong = node.llong_val(0);
    bool n2 = node.is_null();
    v.asDouble = node.double_val(0);
    bool n3 = node.is_null();
    EXPECT_EQ(n1, n2);
    EXPECT_EQ(n2, n3);
    v.null = n3;
    return v;
}

// Each row is checked for its result type, its three numeric readings and its two text forms, so a
// getter that computed in another one's width would show up: INT32_MAX + 1 wraps to INT32_MIN in
// 32 bits while the 64-bit, double and text readings all give 2147483648.
TEST(ArithmeticOperators, ComputeEachGetterInItsOwnWidth) {
    struct Case {
        char const* name;
        smart_ptr<I_ENode> node;
        std::uint32_t resultType;
        Values expected;
        char const* text;
    };
    // The expected values stand in the order null, 32-bit, 64-bit, double. Integer division
    // truncates toward zero (-7 / 2 is -3) and a remainder takes the sign of N (-7 % 2 is -1, 7 %
    // -2 is 1). More than two operands are worked from the left: mod(10, 4, 3) is (10 % 4) % 3 =
    // 2, where working from the right would give 10 % 1 = 0.
    Case const cases[] = {
        {"7 / 2", Op(kOperDivide, {Int(7), Int(2)}), I_ENode::kDouble, {false, 3, 3, 3.5}, "3.5"},
        {"-7 % 2", Op(kOperModulo, {Int(-7), Int(2)}), I_ENode::kInt, {false, -1, -1, -1.0}, "-1"},
        {"7 % -2", Op(kOperModulo, {Int(7), Int(-2)}), I_ENode::kInt, {false, 1, 1, 1.0}, "1"},
        {"-7 / 2", Op(kOperDivide, {Int(-7), Int(2)}), I_ENode::kDouble, {false, -3, -3, -3.5}, "-3.5"},
        {"5.5 % 2", Op(kOperModulo, {Dbl(5.5), Int(2)}), I_ENode::kDouble, {false, 1, 1, 1.5}, "1.5"},
        {"mod(10, 4, 3)", Op(kOperModulo, {Int(10), Int(4), Int(3)}), I_ENode::kInt, {false, 2, 2, 2.0}, "2"},
        {"10 - 5 - 2", Op(kOperMinus, {Int(10), Int(5), Int(2)}), I_ENode::kInt, {false, 3, 3, 3.0}, "3"},
        {"1 + 2 + 3", Op(kOperPlus, {Int(1), Int(2), Int(3)}), I_ENode::kInt, {false, 6, 6, 6.0}, "6"},
        {"2 * 3 * 4", Op(kOperMultiply, {Int(2), Int(3), Int(4)}), I_ENode::kInt, {false, 24, 24, 24.0}, "24"},
        {"1 + 0.5", Op(kOperPlus, {Int(1), Dbl(0.5)}), I_ENode::kDouble, {false, 1, 1, 1.5}, "1.5"},
        {"'1.5' + 1", Op(kOperPlus, {Str("1.5"), Int(1)}), I_ENode::kString, {false, 2, 2, 2.5}, "2.5"},
        {"1.5 * 2", Op(kOperMultiply, {Dbl(1.5), Int(2)}), I_ENode::kDouble, {false, 2, 2, 3.0}, "3"},
        // Wrapping: each width on its own.
        {"INT32_MAX + 1", Op(kOperPlus, {Int(kMax32), Int(1)}), I_ENode::kInt,
         {false, kMin32, 2147483648LL, 2147483648.0}, "2147483648"},
        {"INT32_MIN * -1", Op(kOperMultiply, {Int(kMin32), Int(-1)}), I_ENode::kInt,
         {false, kMin32, 2147483648LL, 2147483648.0}, "2147483648"},
        // The one quotient two's complement cannot hold.
        {"INT32_MIN / -1", Op(kOperDivide, {Int(kMin32), Int(-1)}), I_ENode::kDouble,
         {false, kMin32, 2147483648LL, 2147483648.0}, "2147483648"},
        {"INT64_MIN % -1", Op(kOperModulo, {Int(kMin64), Int(-1)}), I_ENode::kInt, {false, 0, 0, -0.0}, "0"},
        {"INT32_MIN % -1", Op(kOperModulo, {Int(kMin32), Int(-1)}), I_ENode::kInt,
         {false, 0, 0, -0.0}, "0"},
        // Doubles follow IEEE.
        {"1e308 * 10", Op(kOperMultiply, {Dbl(1e308), Int(10)}), I_ENode::kDouble,
         {false, kMax32 == 0 ? 0 : -1, kMax64, HUGE_VAL}, "inf"},
        // NULL and division by zero: NULL in every getter.
        {"1 + NULL", Op(kOperPlus, {Int(1), Null()}), I_ENode::kInt, {true, 0, 0, 0.0}, nullptr},
        {"NULL - 1", Op(kOperMinus, {Null(), Int(1)}), I_ENode::kInt, {true, 0, 0, 0.0}, nullptr},
        {"0 * NULL", Op(kOperMultiply, {Int(0), Null()}), I_ENode::kInt, {true, 0, 0, 0.0}, nullptr},
        {"5 / 0", Op(kOperDivide, {Int(5), Int(0)}), I_ENode::kDouble, {true, 0, 0, 0.0}, nullptr},
        {"5 % 0", Op(kOperModulo, {Int(5), Int(0)}), I_ENode::kInt, {true, 0, 0, 0.0}, nullptr},
        {"5.0 / -0.0", Op(kOperDivide, {Dbl(5), Dbl(-0.0)}), I_ENode::kDouble, {true, 0, 0, 0.0}, nullptr},
        {"5 % 0.0", Op(kOperModulo, {Int(5), Dbl(0.0)}), I_ENode::kDouble, {true, 0, 0, 0.0}, nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.node->get_ResultType(), c.resultType);
        Values v = ReadAll(*c.node);
        EXPECT_EQ(v.null, c.expected.null);
        // For this product the double alone is compared here; its integer readings are checked in
        // RefuseA64BitResultPastItsRange.
        if (std::string(c.name) == "1e308 * 10") {
            EXPECT_EQ(v.asDouble, HUGE_VAL);
        } else {
            EXPECT_EQ(v.asLong, c.expected.asLong);
            EXPECT_EQ(v.asLLong, c.expected.asLLong);
            // The comparison is by ==, under which -0.0 equals 0.0, so the rows with a zero
            // remainder do not pin the sign of the zero.
            EXPECT_EQ(v.asDouble, c.expected.asDouble);
        }
        // A row without a text is one whose result is NULL, and both text forms must then say NULL
        // rather than give an empty text.
        if (c.text) {
            EXPECT_EQ(StringForm(*c.node), Text(c.text));
            // The room counts the terminator, so 31 holds the 30 characters that max_length
            // answers for these operators.
            EXPECT_EQ(BufferForm(*c.node, 31), Text(c.text));
        } else {
            EXPECT_EQ(StringForm(*c.node), kNull);
            EXPECT_EQ(BufferForm(*c.node, 31), kNull);
        }
    }
}

// A 64-bit result past 64 bits is refused by the 64-bit getter, naming the
// operation, where the 32-bit getter wraps and the double getter computes
// in doubles; an operand that reads as unsigned 64-bit keeps the wrapping
// bits, which its consumers read unsigned.
TEST(ArithmeticOperators, RefuseA64BitResultPastItsRange) {
    // An operand whose 64 bits stand for an unsigned number, kept in the signed integer the probe
    // stores. The double has to be set from the unsigned value: for the bits of 2^64 - 1 it must
    // read about 1.8e19, whereas converting the signed integer would give -1.0.
    struct UnsignedProbe : Probe {
        explicit UnsignedProbe(long long bits) : Probe(I_ENode::kInt, bits) {
            dbl = static_cast<double>(static_cast<unsigned long long>(bits));
            // The result type stays kInt; this value type is what tells the operator to
            // range-check the operand as unsigned.
            put_ResultValueType(kTypeULLong);
        }
    };
    auto Unsigned = [](unsigned long long v) {
        return smart_ptr<I_ENode>(new UnsignedProbe(static_cast<long long>(v)));
    };
    // One overflowing operation seen through three getters: the 32-bit one wraps, the double one
    // rounds, and the 64-bit one either throws with the given message or wraps.
    struct Case {
        char const* name;
        smart_ptr<I_ENode> node;
        int asLong;
        double asDouble;
        char const* refusal;  // the 64-bit getter's message; null: it wraps to `wrapped`
        long long wrapped = 0;
    };
    // The 32-bit column follows from the low halves of the operands: INT64_MAX ends in 32 one
    // bits, which read as -1, so adding 1 gives 0 and doubling gives -2. The message names the
    // step that failed, not the whole expression: in 1 + 2 + INT64_MAX the first sum fits, so the
    // refusal reads 3 + 9223372036854775807.
    Case const cases[] = {
        {"INT64_MAX + 1", Op(kOperPlus, {Int(kMax64), Int(1)}), 0, 9223372036854775808.0,
         "9223372036854775807 + 1"},
        {"1 + INT64_MAX", Op(kOperPlus, {Int(1), Int(kMax64)}), 0, 9223372036854775808.0,
         "1 + 9223372036854775807"},
        {"INT64_MIN - 1", Op(kOperMinus, {Int(kMin64), Int(1)}), -1, -9223372036854775808.0,
         "-9223372036854775808 - 1"},
        {"0 - INT64_MIN", Op(kOperMinus, {Int(0), Int(kMin64)}), 0, 9223372036854775808.0,
         "0 - -9223372036854775808"},
        {"INT64_MAX * 2", Op(kOperMultiply, {Int(kMax64), Int(2)}), -2, 18446744073709551614.0,
         "9223372036854775807 * 2"},
        {"INT64_MIN * -1", Op(kOperMultiply, {Int(kMin64), Int(-1)}), 0, 9223372036854775808.0,
         "-9223372036854775808 * -1"},
        {"1 + 2 + INT64_MAX", Op(kOperPlus, {Int(1), Int(2), Int(kMax64)}), 2, 9223372036854775810.0,
         "3 + 9223372036854775807"},
        // An unsigned 64-bit result past its range, or below 0.
        {"UINT64_MAX + 1", Op(kOperPlus, {Unsigned(~0ULL), Int(1)}), 0, 18446744073709551616.0,
         "18446744073709551615 + 1"},
        {"2^63 * 2", Op(kOperMultiply, {Unsigned(1ULL << 63), Int(2)}), 0, 18446744073709551616.0,
         "9223372036854775808 * 2"},
        {"0 - 1 unsigned", Op(kOperMinus, {Unsigned(0), Int(1)}), -1, -1.0, "0 - 1"},
        // A real result read as an integer reads its operands as integers.
        {"1e308 * 10", Op(kOperMultiply, {Dbl(1e308), Int(10)}), -10, HUGE_VAL, nullptr, -10},
        // So does a quotient, whose one integer past 64 bits wraps.
        {"INT64_MIN / -1", Op(kOperDivide, {Int(kMin64), Int(-1)}), 0, 9223372036854775808.0, nullptr, kMin64},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.node->long_val(0), c.asLong);
        EXPECT_EQ(c.node->double_val(0), c.asDouble);
        // Rows without a message have a real result type, and there the 64-bit getter must return
        // the wrapped bits without throwing.
        if (!c.refusal) {
            EXPECT_EQ(c.node->llong_val(0), c.wrapped);
            continue;
        }
        // Returning at all is the failure here, so ADD_FAILURE sits right after the call and is
        // skipped when the exception is thrown.
        try {
            c.node->llong_val(0);
            ADD_FAILURE() << "no refusal";
        } catch (xException const& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x22003u);
            EXPECT_EQ(String(e.get_Arg(0)).toUtf8(), c.refusal);
        }
    }
    // Values at the edge stay values.
    EXPECT_EQ(Op(kOperPlus, {Int(kMax64 - 1), Int(1)})->llong_val(0), kMax64);
    // These land exactly on the lowest value, so a range check that is off by one would refuse
    // them: INT64_MIN / 2 is -2^62, and doubled it is -2^63 again.
    EXPECT_EQ(Op(kOperMinus, {Int(kMin64 + 1), Int(1)})->llong_val(0), kMin64);
    EXPECT_EQ(Op(kOperMultiply, {Int(kMin64 / 2), Int(2)})->llong_val(0), kMin64);
    // The remainder is 0, yet computing it with the plain C++ operator is undefined, because the
    // matching quotient 2^63 does not fit in 64 signed bits.
    EXPECT_EQ(Op(kOperModulo, {Int(kMin64), Int(-1)})->llong_val(0), 0);
    // An unsigned result within its range is exact, its operands at their values.
    EXPECT_EQ(Op(kOperPlus, {Unsigned(~0ULL - 1), Int(1)})->llong_val(0), -1);  // the bits of 2^64 - 1
    // The -1 keeps its signed value next to an unsigned operand: 2^64 - 1 plus -1 is 2^64 - 2,
    // whose bits read as -2. Taken as unsigned, the second operand would be 2^64 - 1 and the sum
    // would be out of range.
    EXPECT_EQ(Op(kOperPlus, {Unsigned(~0ULL), Int(-1)})->llong_val(0), -2);
    // 18446744073709551615 % 10 is 5; with the left operand read as signed it would be -1 % 10 =
    // -1.
    EXPECT_EQ(Op(kOperModulo, {Unsigned(~0ULL), Int(10)})->llong_val(0), 5);
    // 2^63 - (2^63 - 1) is 1. Read as signed, the left side would be INT64_MIN and the difference
    // would fall below the 64-bit range.
    EXPECT_EQ(Op(kOperMinus, {Unsigned(1ULL << 63), Int(kMax64)})->llong_val(0), 1);
}

// The same node may be NULL through one getter and have a value through another, as each getter
// reads its operands in its own type before it computes.
TEST(ArithmeticOperators, EachGetterDividesInItsOwnType) {
    // 0.5 reads as 0 through the integer getters, whose division is by zero.
    smart_ptr<I_ENode> node = Op(kOperDivide, {Int(5), Dbl(0.5)});
    EXPECT_EQ(node->long_val(0), 0);
    EXPECT_TRUE(node->is_null());
    EXPECT_EQ(node->llong_val(0), 0);
    EXPECT_TRUE(node->is_null());
    EXPECT_EQ(node->double_val(0), 10.0);
    EXPECT_FALSE(node->is_null());
    // The text follows the double reading, so it is 10 and not NULL, although the integer getters
    // divide by zero.
    EXPECT_EQ(StringForm(*node), Text("10"));
    // 1.5 + 1.5 reads 1 + 1 through the integer getters.
    smart_ptr<I_ENode> sum = Op(kOperPlus, {Dbl(1.5), Dbl(1.5)});
    // The operands are truncated before the addition; adding first and truncating afterwards would
    // give 3.
    EXPECT_EQ(sum->llong_val(0), 2);
    EXPECT_EQ(sum->double_val(0), 3.0);
}

// The order of evaluation is observed through the probes' read counters, since the results alone
// would be NULL either way.
TEST(ArithmeticOperators, DivisionByZeroIsFoundBeforeTheDivisorsNull) {
    // The raw pointer stays usable for the counter because the operator node built below keeps the
    // probe alive.
    auto* third = new Probe(I_ENode::kInt, 0, true);
    smart_ptr<I_ENode> node = Op(kOperDivide, {Int(5), Int(0), smart_ptr<I_ENode>(third)});
    EXPECT_EQ(node->llong_val(0), 0);
    EXPECT_TRUE(node->is_null());
    // 5 / 0 already settles the result, so the third operand must not have been read.
    EXPECT_EQ(third->reads, 0);
    // A NULL operand ends the evaluation: later ones are not read.
    auto* after = new Probe(I_ENode::kInt, 3);
    smart_ptr<I_ENode> sum = Op(kOperPlus, {Int(1), Null(), smart_ptr<I_ENode>(after)});
    sum->double_val(0);
    EXPECT_TRUE(sum->is_null());
    EXPECT_EQ(after->reads, 0);
    // The null flag is decided afresh at every evaluation.
    auto* flip = new Probe(I_ENode::kInt, 4, true);
    smart_ptr<I_ENode> product = Op(kOperMultiply, {Int(2), smart_ptr<I_ENode>(flip)});
    product->llong_val(0);
    EXPECT_TRUE(product->is_null());
    flip->null = false;
    EXPECT_EQ(product->llong_val(0), 8);
    EXPECT_FALSE(product->is_null());
}

// The result type is asked of nodes that are neither evaluated nor prepared, so the check that
// Preprocess makes on the form of date arithmetic does not come into play. Money wins over double,
// also in a division, while a quotient of two integers is a double. The operator matters too: a
// date-time plus a double is typed as a date-time, but a date-time minus a double as a double.
TEST(ArithmeticOperators, TypeByTheirOperands) {
    struct Case {
        std::uint32_t kind;
        std::uint32_t a, b;
        std::uint32_t expected;
    } const cases[] = {
        {kOperPlus, I_ENode::kInt, I_ENode::kInt, I_ENode::kInt},
        {kOperPlus, I_ENode::kInt, I_ENode::kDouble, I_ENode::kDouble},
        {kOperMinus, I_ENode::kDouble, I_ENode::kMoney, I_ENode::kMoney},
        {kOperMultiply, I_ENode::kMoney, I_ENode::kDouble, I_ENode::kMoney},
        {kOperPlus, I_ENode::kDate, I_ENode::kInt, I_ENode::kDate},
        {kOperPlus, I_ENode::kInt, I_ENode::kTime, I_ENode::kTime},
        {kOperMinus, I_ENode::kDateTime, I_ENode::kDouble, I_ENode::kDouble},
        {kOperPlus, I_ENode::kDouble, I_ENode::kDateTime, I_ENode::kDateTime},
        {kOperModulo, I_ENode::kString, I_ENode::kInt, I_ENode::kString},
        {kOperPlus, I_ENode::kNull, I_ENode::kPointer, I_ENode::kInt},
        {kOperDivide, I_ENode::kInt, I_ENode::kInt, I_ENode::kDouble},
        {kOperDivide, I_ENode::kString, I_ENode::kDate, I_ENode::kDouble},
        {kOperDivide, I_ENode::kInt, I_ENode::kMoney, I_ENode::kMoney},
    };
    for (auto const& c : cases) {
        smart_ptr<I_ENode> node = Op(c.kind, {Typed(c.a, 1, 1.0), Typed(c.b, 1, 1.0)});
        EXPECT_EQ(node->get_ResultType(), c.expected) << c.kind << " " << c.a << " " << c.b;
    }
}

// Tries room from none to more than enough, so that both the cut and the whole text are seen. The
// product's 8 characters need a buffer of 9, and the quotient's 19 characters one of 20.
TEST(ArithmeticOperators, WriteTheirTextWithinTheRoomGiven) {
    smart_ptr<I_ENode> product = Op(kOperMultiply, {Int(12345), Int(1000)});
    smart_ptr<I_ENode> quotient = Op(kOperDivide, {Int(-1), Int(3)});
    for (int capacity = 0; capacity <= 24; ++capacity) {
        // A room of 0 needs its own branch: capacity - 1 would be -1, which substr takes as a huge
        // count and so returns the whole text instead of none.
        std::string cut = capacity > 0 ? std::string("12345000").substr(0, capacity - 1) : "";
        EXPECT_EQ(BufferForm(*product, capacity), Text(cut)) << capacity;
        std::string third = capacity > 0 ? std::string("-0.3333333333333333").substr(0, capacity - 1) : "";
        EXPECT_EQ(BufferForm(*quotient, capacity), Text(third)) << capacity;
        // Here the limit counts characters without a terminator: with 4 the string form is 1234,
        // where the buffer form above is 123.
        EXPECT_EQ(StringForm(*product, 0, capacity), Text(std::string("12345000").substr(0, capacity)));
    }
    EXPECT_EQ(product->max_length(0), 30u);
    EXPECT_EQ(product->GetLengthType(), 1u);
    EXPECT_EQ(StringForm(*Op(kOperDivide, {Dbl(-1.0), Dbl(3e300)})), Text("-3.333333333333333e-301"));
    EXPECT_EQ(BufferForm(*Op(kOperDivide, {Dbl(-1.0), Dbl(3e300)}), 31), Text("-3.333333333333333e-301"));
}

// Modulo is built like the other operators but belongs to the numeric family and describes its
// arguments differently, so its row departs from the rest.
TEST(ArithmeticOperators, NameThemselvesAndListModAmongTheNumericFunctions) {
    struct Case {
        std::uint32_t kind;
        char const* name;
        std::uint32_t family;
    } const cases[] = {{kOperPlus, "+", kFamilyOperators},
                       {kOperMinus, "-", kFamilyOperators},
                       {kOperMultiply, "*", kFamilyOperators},
                       {kOperDivide, "/", kFamilyOperators},
                       {kOperModulo, "%", kFamilyNumeric}};
    for (auto const& c : cases) {
        smart_ptr<I_ENode> node = Op(c.kind, {Int(1), Int(2)});
        // A cast to a reference throws when the node is of another class, so a wrong class ends
        // the test instead of yielding a null pointer. The reference is valid as long as node
        // holds the object.
        auto& f = dynamic_cast<ENode_Func_Oper&>(*node);
        EXPECT_STREQ(f.get_NodeName(), c.name);
        EXPECT_EQ(f.get_OperType(), c.kind);
        EXPECT_EQ(f.get_Family(), c.family);
        EXPECT_EQ(f.get_MinArgsCount(), 2);
        EXPECT_EQ(f.get_MaxArgsCount(), ENode_Func::kNoMaxArgs);
        EXPECT_EQ(f.get_ArgumentsDesc().toUtf8(),
                  c.kind == kOperModulo ? "N, M [, ... ,argN]" : "arg1, arg2 [, ... ,argN]");
    }
    // The function called by name computes as the operator does, (10 % 4) % 3 = 2, but answers the
    // name mod where the operator node answers %.
    smart_ptr<I_ENode> mod = Call("mod", Int(10), Int(4), Int(3));
    EXPECT_EQ(mod->llong_val(0), 2);
    auto& f = dynamic_cast<ENode_Func&>(*mod);
    EXPECT_STREQ(f.get_NodeName(), "mod");
    EXPECT_EQ(f.get_FuncDesc().toUtf8(),
              "Modulo (like the % operator in C). Returns the remainder of N divided by M.");
    EXPECT_EQ(mod->max_length(0), 30u);
    // The argument count is refused by the call itself, before anything is evaluated; the error
    // carries the function's name and the least number of arguments.
    Thrown few = ThrownBy([] { Call("mod", Int(10)); });
    EXPECT_EQ(few.code, 0x9050Cu);
    EXPECT_EQ(few.args[0], "mod");
    EXPECT_EQ(few.args[1], "2");
}

// The node the optimisation answers, or the node itself when it answers none.
smart_ptr<I_ENode> Optimised(smart_ptr<I_ENode> node) {
    smart_ptr<I_ENode> r = node->OptimiseSelf();
    // A null answer means the optimisation made no new node, so the given one is still the one to
    // use.
    return r ? r : node;
}

// Checks the kind of node a fold leaves as well as its value: (1 + 2) * 3 becomes an integer
// constant, while 1.5 * 2 stays a double constant although 3.0 is whole.
TEST(ArithmeticOperators, FoldConstantsWithoutChangingAValue) {
    smart_ptr<I_ENode> nine = Optimised(Op(kOperMultiply, {Op(kOperPlus, {Int(1), Int(2)}), Int(3)}));
    EXPECT_EQ(nine->get_Type(), I_ENode::kNodeInt);
    EXPECT_EQ(nine->llong_val(0), 9);
    smart_ptr<I_ENode> three = Optimised(Op(kOperMultiply, {Dbl(1.5), Int(2)}));
    EXPECT_EQ(three->get_Type(), I_ENode::kNodeDouble);
    EXPECT_EQ(three->double_val(0), 3.0);
    smart_ptr<I_ENode> none = Optimised(Op(kOperPlus, {Int(1), Null()}));
    // A sum with NULL and a division by zero must fold to the same kind of function node, not to a
    // numeric constant such as 0.
    EXPECT_EQ(none->get_FuncType(), 5u);
    EXPECT_TRUE(Optimised(Op(kOperDivide, {Int(1), Int(0)}))->get_FuncType() == 5u);
    // 10 - (5 - 2) is 7. Lifting the inner operands into the outer node would compute 10 - 5 - 2 =
    // 3, which is the right value just for the left-nested form on the next line.
    EXPECT_EQ(Optimised(Op(kOperMinus, {Int(10), Op(kOperMinus, {Int(5), Int(2)})}))->llong_val(0), 7);
    EXPECT_EQ(Optimised(Op(kOperMinus, {Op(kOperMinus, {Int(10), Int(5)}), Int(2)}))->llong_val(0), 3);
    // A text sum folds to its text, not to a truncated integer.
    smart_ptr<I_ENode> text = Optimised(Op(kOperPlus, {Str("1.5"), Int(1)}));
    EXPECT_EQ(text->get_ResultType(), I_ENode::kString);
    EXPECT_EQ(StringForm(*text), Text("2.5"));
    // A date sum stays an operator: no constant of a date is made from a number.
    smart_ptr<I_ENode> date = Op(kOperPlus, {Typed(I_ENode::kDate, 5, 5.0), Int(1)});
    // OptimiseSelf is called directly, because Optimised would hide the null answer that is being
    // checked.
    EXPECT_EQ(date->OptimiseSelf(), nullptr);
}

// The column reads 10 at record 0 and keeps the trees from folding away entirely, so the child
// counts show what was merged. The one column node is shared by all the trees below.
TEST(ArithmeticOperators, FlattenSumsAndProductsOnly) {
    auto* x = new IntColumn({10});
    smart_ptr<I_ENode> column(x);
    // Differences, quotients and remainders stay nested: (x - 5) - 2 and
    // x - (5 - 2) keep their inner nodes.
    smart_ptr<I_ENode> left = Optimised(Op(kOperMinus, {Op(kOperMinus, {column, Int(5)}), Int(2)}));
    // Two children mean that the inner difference is still a node of its own; a flattened one
    // would have three.
    EXPECT_EQ(left->get_ChildCount(), 2u);
    EXPECT_EQ(left->llong_val(0), 3);
    smart_ptr<I_ENode> right = Optimised(Op(kOperMinus, {column, Op(kOperMinus, {Int(5), Int(2)})}));
    EXPECT_EQ(right->get_ChildCount(), 2u);
    // 10 - (5 - 2) = 7: the constant inner node may fold to 3, but merging its operands into the
    // outer difference would give 3 as the result.
    EXPECT_EQ(right->llong_val(0), 7);
    // x + 1 + 2 folds its constants into one: x + 3.
    smart_ptr<I_ENode> sum = Optimised(Op(kOperPlus, {Op(kOperPlus, {column, Int(1)}), Int(2)}));
    // Flattening alone would leave three children, so a count of two shows that 1 and 2 were also
    // added together.
    EXPECT_EQ(sum->get_ChildCount(), 2u);
    EXPECT_EQ(sum->llong_val(0), 13);
    smart_ptr<I_ENode> quotient = Optimised(Op(kOperDivide, {Op(kOperDivide, {column, Int(2)}), Int(5)}));
    EXPECT_EQ(quotient->double_val(0), 1.0);
    // x * 2 * 3 is one product with the folded 6.
    smart_ptr<I_ENode> product = Optimised(Op(kOperMultiply, {Op(kOperMultiply, {column, Int(2)}), Int(3)}));
    EXPECT_EQ(product->get_ChildCount(), 2u);
    EXPECT_EQ(product->llong_val(0), 60);
    // An inner operator that reads the column is optimised too: its
    // constant part folds.
    smart_ptr<I_ENode> mixed =
        Optimised(Op(kOperMinus, {Int(100), Op(kOperMultiply, {Op(kOperMultiply, {column, Int(2)}), Int(3)})}));
    // Children are numbered from 1, so this is the right operand, the product, left with the
    // column and the folded 6; the whole is 100 - 10 * 6 = 40.
    EXPECT_EQ(mixed->get_Child(2)->get_ChildCount(), 2u);
    EXPECT_EQ(mixed->llong_val(0), 40);
}

}  // namespace
}  // namespace orx

namespace orx {
namespace {

using namespace test;

// These three build date and time constants from their texts. The text is read during preparation,
// so a node containing one goes through Preprocess before its value is taken.
smart_ptr<I_ENode> Date(char const* iso) { return smart_ptr<I_ENode>(new ENode_Date(String(iso), nullptr)); }
smart_ptr<I_ENode> DateTime(char const* iso) { return smart_ptr<I_ENode>(new ENode_DateTime(String(iso), nullptr)); }
smart_ptr<I_ENode> Time(char const* iso) { return smart_ptr<I_ENode>(new ENode_Time(String(iso), nullptr)); }

// Prepared as a statement prepares it: its operands' texts read, the form checked.
smart_ptr<I_ENode> Prepared(smart_ptr<I_ENode> node) {
    // Preparation changes the node in place and throws for a form of date arithmetic that is
    // refused; the same node is returned for chaining.
    node->Preprocess(nullptr);
    return node;
}

// The encoded date as the 64-bit getter gives it: the bits are taken as a signed 32-bit number
// first and then widened, so an encoding with its top bit set would come out negative here.
long long DateOf(int y, unsigned m, unsigned d) { return static_cast<std::int32_t>(DateEncoded::Make(y, m, d).encoded); }

// A date plus or minus whole numbers moves by days of the calendar, as
// DATEADD by days does, across months, years and leap days; a date-time
// keeps its time; NULL stays NULL; the zero date and a result past the
// encoded years are no date.
TEST(ArithmeticOperators, ShiftADateByWholeDays) {
    // The expected value is the packed encoding, not a day count, so a plain integer addition
    // would go wrong at a month's end. 400 days from 2026-01-15 are 365 to the same day in 2027
    // and 35 more, giving 2027-02-19. Several shifts add up with their signs: minus -1 and minus 2
    // is one day back. Shifts of INT64_MAX or INT64_MIN must give NULL and not wrap round to some
    // valid date.
    struct Case {
        smart_ptr<I_ENode> node;
        long long expected;
        bool null;
    } const cases[] = {
        {Op(kOperPlus, {Date("2026-03-31"), Int(1)}), DateOf(2026, 4, 1), false},
        {Op(kOperPlus, {Date("2026-12-31"), Int(1)}), DateOf(2027, 1, 1), false},
        {Op(kOperMinus, {Date("2026-03-01"), Int(1)}), DateOf(2026, 2, 28), false},
        {Op(kOperMinus, {Date("2024-03-01"), Int(1)}), DateOf(2024, 2, 29), false},
        {Op(kOperPlus, {Date("2026-01-15"), Int(400)}), DateOf(2027, 2, 19), false},
        {Op(kOperPlus, {Int(1), Date("2026-03-31")}), DateOf(2026, 4, 1), false},
        {Op(kOperPlus, {Date("2026-03-31"), Int(1), Int(-3)}), DateOf(2026, 3, 29), false},
        {Op(kOperMinus, {Date("2026-03-31"), Int(-1), Int(2)}), DateOf(2026, 3, 30), false},
        {Op(kOperMinus, {Date("0001-01-01"), Int(1)}), DateOf(0, 12, 31), false},
        {Op(kOperPlus, {Date("2026-03-31"), Int(-738000)}), DateOf(5, 9, 2), false},
        {Op(kOperPlus, {DateTime("2026-12-31 23:30:00.250"), Int(1)}),
         DateTimeEncoded{TimeEncoded::Make(23, 30, 0, 250), DateEncoded::Make(2027, 1, 1)}.get_Value(), false},
        {Op(kOperMinus, {DateTime("2024-03-01 10:00"), Int(1)}),
         DateTimeEncoded{TimeEncoded::Make(10, 0, 0), DateEncoded::Make(2024, 2, 29)}.get_Value(), false},
        {Op(kOperPlus, {Date("2026-03-31"), Null()}), 0, true},
        {Op(kOperPlus, {Date("0000-00-00"), Int(1)}), 0, true},
        {Op(kOperPlus, {Date("2026-03-31"), Int(kMax64)}), 0, true},
        {Op(kOperMinus, {Date("2026-03-31"), Int(kMin64)}), 0, true},
        {Op(kOperPlus, {Date("2026-03-31"), Int(2000000000)}), 0, true},
    };
    for (Case const& c : cases) {
        smart_ptr<I_ENode> node = Prepared(c.node);
        SCOPED_TRACE(c.expected);
        // The value is read before is_null is asked, since the flag describes the latest
        // evaluation.
        long long const v = node->llong_val(0);
        EXPECT_EQ(node->is_null(), c.null);
        if (!c.null) {
            EXPECT_EQ(v, c.expected);
            // The 32-bit getter gives the low 32 bits of the encoding. For a date that is the
            // whole value, for a date-time just a part of it, so the expected value is narrowed in
            // the same way.
            EXPECT_EQ(static_cast<long long>(node->long_val(0)), static_cast<long long>(static_cast<int>(c.expected)));
        }
    }
}

// Arithmetic over a date in any other form has no meaning: refused when
// it is prepared, naming the operand types.
TEST(ArithmeticOperators, RefuseADateInAnyOtherForm) {
    // The order and the exact types count: a number minus a date is refused though a number plus a
    // date is accepted, and a text or a double is no day count even when it spells a whole number.
    struct Case {
        smart_ptr<I_ENode> node;
        char const* named;
    } const cases[] = {
        {Op(kOperMultiply, {Date("2026-03-31"), Int(2)}), "DATE * INT"},
        {Op(kOperDivide, {Date("2026-03-31"), Int(2)}), "DATE / INT"},
        {Op(kOperModulo, {Date("2026-03-31"), Int(2)}), "DATE % INT"},
        {Op(kOperPlus, {Date("2026-03-31"), Date("2026-03-31")}), "DATE + DATE"},
        {Op(kOperMinus, {Date("2026-03-31"), Date("2026-03-30")}), "DATE - DATE"},
        {Op(kOperMinus, {Int(1), Date("2026-03-31")}), "INT - DATE"},
        {Op(kOperPlus, {Date("2026-03-31"), Dbl(1.5)}), "DATE + DOUBLE"},
        {Op(kOperPlus, {Date("2026-03-31"), Str("1")}), "DATE + STRING"},
        {Op(kOperPlus, {Time("10:00"), Int(1)}), "TIME + INT"},
        {Op(kOperPlus, {DateTime("2026-03-31 10:00"), Time("10:00")}), "DATETIME + TIME"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.named);
        // Preprocess must throw by itself; no getter is called on these nodes.
        Thrown const refused = ThrownBy([&] { c.node->Preprocess(nullptr); });
        EXPECT_EQ(refused.code, 0x22501u);
        // rfind with position 0 matches at the very start or not at all, so the argument has to
        // begin with the named types and may go on with further text.
        EXPECT_EQ(refused.args[0].rfind(c.named, 0), 0u) << refused.args[0];
    }
    // Numbers and texts alone keep their arithmetic.
    EXPECT_EQ(Prepared(Op(kOperPlus, {Str("2026"), Int(1)}))->llong_val(0), 2027);
}

}  // namespace
}  // namespace orx
