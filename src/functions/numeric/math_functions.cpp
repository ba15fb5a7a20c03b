// The numeric and trigonometric functions.
#include "functions/numeric/math_functions.h"

#include <cmath>
#include <limits>

#include "expressions/enode.h"
#include "expressions/functions/func_factory.h"
#include "kernel/objects/value_fit.h"
#include "functions/log10.h"
#include "functions/operator_makers.h"
#include "values/value_numeric.h"

namespace orx {
namespace {

// Computes the numeric, logarithmic and trigonometric functions, one node class for each. A getter
// reads its arguments for the current record, takes over their NULL state, and computes only when
// the values are usable; arguments outside a tested domain also give NULL. Integer getters of ABS,
// minus, SIGN and SQUARE work on integer reads, while CEIL and FLOOR start from a double so that
// the fraction is still there. ROUND and TRUNC share one class and the power table Log10, which
// init_log10 must have filled before. The registrations at the end connect the names and the minus
// operator to the classes.
constexpr double kPi = 3.141592653589793;
// The divisor that turns a natural logarithm into a base-2 one: ln 8 / ln 2 is 3.
double const kLn2 = std::log(2.0);

// Reads argument `n` as a double; false (and the node NULL) for NULL.
template <class Node>
bool ReadDouble(Node& node, std::uint32_t n, RecID id, double& x) {
    // The value is read before is_null is asked, because the getters set the NULL flag as they
    // evaluate. x is written even for NULL, so a caller must test the result before using it.
    x = node.Arg(n)->double_val(id);
    node.put_IsNull(node.Arg(n)->is_null());
    return !node.is_null();
}

// Subtracts in the unsigned type, where wrapping is defined; negating the smallest signed value
// directly would overflow. For a 32-bit int, 5 becomes 0xFFFFFFFB, which is -5, and -2147483648
// comes back unchanged.
template <class T>
T Negate(T x) {
    using U = std::make_unsigned_t<T>;
    return static_cast<T>(U(0) - static_cast<U>(x));
}

// The 64-bit negation of the smallest integer is past 64 bits: refused
// (0x22003, naming the operation), unless the operand reads as unsigned
// 64-bit, whose bits wrap as before.
long long Negate64(I_ENode& operand, long long x, char const* operation) {
    // Only this one value has no positive counterpart in 64 bits: the largest is
    // 9223372036854775807, one less than its magnitude. The operand is asked how it reads because
    // the same bits in an unsigned field are the ordinary number 9223372036854775808.
    if (x == std::numeric_limits<long long>::min() && !ReadsAsUnsigned64(operand))
        RefuseOutOfRange(String(operation) << "(" << x << ")");
    return Negate(x);
}

}  // namespace

// ---- ABS and the unary minus --------------------------------------------------------

ENode_Func_Abs::ENode_Func_Abs() {
    put_Name("ABS");
    put_ArgLimits(1, 1);
    put_Descriptions("X", "Returns the absolute value of the number X.");
}

int ENode_Func_Abs::long_val(RecID id) {
    int x = Arg(1)->long_val(id);
    mIsNull = Arg(1)->is_null();
    if (mIsNull) return 0;
    // Zero takes the Negate branch too and stays 0.
    return x > 0 ? x : Negate(x);
}

long long ENode_Func_Abs::llong_val(RecID id) {
    long long x = Arg(1)->llong_val(id);
    mIsNull = Arg(1)->is_null();
    if (mIsNull) return 0;
    // The text "ABS" only names the operation in the error; the unary minus passes "-" to the same
    // helper.
    return x > 0 ? x : Negate64(*Arg(1), x, "ABS");
}

double ENode_Func_Abs::double_val(RecID id) {
    double x;
    return ReadDouble(*this, 1, id, x) ? std::fabs(x) : 0.0;
}

// The operand comes from the operator maker, so this node is complete once built, unlike ABS,
// which is created empty by name.
ENode_Func_Neg::ENode_Func_Neg(smart_ptr<I_ENode> operand) : Cloneable(std::move(operand)) {
    put_Name("UNARY MINUS");
    put_ArgLimits(1, 1);
    put_Descriptions("arg1", "");
}

int ENode_Func_Neg::long_val(RecID id) {
    int x = Arg(1)->long_val(id);
    mIsNull = Arg(1)->is_null();
    return mIsNull ? 0 : Negate(x);
}

long long ENode_Func_Neg::llong_val(RecID id) {
    long long x = Arg(1)->llong_val(id);
    mIsNull = Arg(1)->is_null();
    return mIsNull ? 0 : Negate64(*Arg(1), x, "-");
}

double ENode_Func_Neg::double_val(RecID id) {
    double x;
    if (!ReadDouble(*this, 1, id, x)) return 0.0;
    // Negating 0.0 would give a negative zero, which compares equal to 0 but can print with a
    // minus sign; zero is therefore returned as plain 0.0.
    return x == 0.0 ? 0.0 : -x;
}

// ---- SIGN, CEIL, FLOOR --------------------------------------------------------------

ENode_Func_Sign::ENode_Func_Sign() {
    put_Name("Sign");
    put_ArgLimits(1, 1);
    put_Descriptions("X", "Returns the sign of the argument as -1, 0, or 1, depending on whether X is negative, zero, "
                          "or positive.");
}

int ENode_Func_Sign::long_val(RecID id) {
    int x = Arg(1)->long_val(id);
    mIsNull = Arg(1)->is_null();
    // The two comparisons count as 0 or 1, so -7 gives 0 - 1 = -1, 0 gives 0 and 7 gives 1.
    return mIsNull ? 0 : (x > 0) - (x < 0);
}

long long ENode_Func_Sign::llong_val(RecID id) {
    long long x = Arg(1)->llong_val(id);
    mIsNull = Arg(1)->is_null();
    return mIsNull ? 0 : (x > 0) - (x < 0);
}

ENode_Func_Ceil::ENode_Func_Ceil() {
    put_Name("Ceil");
    put_ArgLimits(1, 1);
    put_Descriptions("X", "Returns the smallest integer value not less than X.");
}

int ENode_Func_Ceil::long_val(RecID id) {
    double x;
    // Rounds as a double first and converts afterwards; an integer read of the argument would
    // already have lost the fraction. 1.2 becomes 2 and -1.5 becomes -1.
    return ReadDouble(*this, 1, id, x) ? value_detail::FromFloating<int>(std::ceil(x)) : 0;
}

long long ENode_Func_Ceil::llong_val(RecID id) {
    double x;
    return ReadDouble(*this, 1, id, x) ? value_detail::FromFloating<long long>(std::ceil(x)) : 0;
}

ENode_Func_Floor::ENode_Func_Floor() {
    put_Name("Floor");
    put_ArgLimits(1, 1);
    put_Descriptions("X", "Returns the largest integer value not greater than X.");
}

int ENode_Func_Floor::long_val(RecID id) {
    double x;
    // Floor goes down, not toward zero: -1.5 gives -2, where a plain conversion to int would give
    // -1.
    return ReadDouble(*this, 1, id, x) ? value_detail::FromFloating<int>(std::floor(x)) : 0;
}

long long ENode_Func_Floor::llong_val(RecID id) {
    double x;
    return ReadDouble(*this, 1, id, x) ? value_detail::FromFloating<long long>(std::floor(x)) : 0;
}

// ---- SQUARE -------------------------------------------------------------------------

ENode_Func_Square::ENode_Func_Square() {
    put_Name("Square");
    put_ArgLimits(1, 1);
    put_Descriptions("X", "Returns the square of X.");
}

int ENode_Func_Square::long_val(RecID id) {
    int x = Arg(1)->long_val(id);
    mIsNull = Arg(1)->is_null();
    if (mIsNull) return 0;
    // Multiplying as unsigned makes an overflow wrap instead of being undefined. 46341 squared is
    // 2147488281, which comes back as -2147479015; llong_val and double_val hold that square in
    // full.
    auto u = static_cast<unsigned>(x);
    return static_cast<int>(u * u);
}

long long ENode_Func_Square::llong_val(RecID id) {
    long long x = Arg(1)->llong_val(id);
    mIsNull = Arg(1)->is_null();
    if (mIsNull) return 0;
    // The same wrapping product in 64 bits.
    auto u = static_cast<unsigned long long>(x);
    return static_cast<long long>(u * u);
}

double ENode_Func_Square::double_val(RecID id) {
    double x;
    return ReadDouble(*this, 1, id, x) ? x * x : 0.0;
}

// ---- ROUND, TRUNC -------------------------------------------------------------------

ENode_Func_Round::ENode_Func_Round(bool truncate) : mTruncate(truncate) { InitInfo(); }

// Reads mTruncate, so it may run only after the constructor has set it. Both variants take one or
// two arguments and differ in name, help text and the last step of double_val.
void ENode_Func_Round::InitInfo() {
    put_ArgLimits(1, 2);
    if (mTruncate) {
        put_Name("Trunc");
        put_Descriptions("X, D = 0", "Returns the number X, truncated to D decimals. If D is 0, the result will have "
                                     "no decimal point or fractional part. If D is negative, the integer part of the "
                                     "number is zeroed out.");
    } else {
        put_Name("Round");
        put_Descriptions("X, D = 0", "Returns the argument X, rounded to the nearest integer. With two arguments, "
                                     "returns X rounded to D decimals. If D is negative, the integer part of the "
                                     "number is zeroed out.");
    }
}

double ENode_Func_Round::double_val(RecID id) {
    double x;
    if (!ReadDouble(*this, 1, id, x)) return 0.0;
    // Without a second argument D is 0, the factor is 1 and the result is a whole number.
    std::int32_t d = 0;
    if (get_ChildCount() >= 2) {
        d = static_cast<std::int32_t>(Arg(2)->llong_val(id));
        // A NULL number of decimals makes the whole result NULL, even though X has a value.
        mIsNull = Arg(2)->is_null();
        if (mIsNull) return 0.0;
    }
    // The magnitude of D, taken in unsigned arithmetic so that the smallest int32 gives 2147483648
    // rather than overflowing.
    std::uint32_t a = d < 0 ? 0u - static_cast<std::uint32_t>(d) : static_cast<std::uint32_t>(d);
    // The table covers exponents 0 to 31, and larger ones are computed. The factor is never below
    // 1: a negative D divides by it first and multiplies afterwards. Before init_log10 has run the
    // entries are 0, and dividing by them would give NaN.
    double f = a <= 31 ? Log10[a] : std::pow(10.0, static_cast<double>(a));
    // Past the range of doubles the factor is infinite: every decimal of X
    // is kept, every integer digit cleared.
    if (std::isinf(f)) return d < 0 ? 0.0 : x;
    // X may be so large that scaling overflows although the factor is finite, as with 1e300 and D
    // = 20. Going on would return infinity; X has no decimals at that size, so it is returned as
    // it is.
    if (d >= 0 && std::isinf(x * f)) return x;
    if (mTruncate) {
        // Truncation goes toward zero, so negative numbers need ceil: -2.567 with D = 2 becomes
        // ceil(-256.7) / 100 = -2.56, where floor would give -2.57.
        if (x < 0) return d < 0 ? std::ceil(x / f) * f : std::ceil(x * f) / f;
        // 1234 with D = -2 becomes floor(12.34) * 100 = 1200.
        return d < 0 ? std::floor(x / f) * f : std::floor(x * f) / f;
    }
    // Adding 0.5 before floor sends a half upward for either sign: 2.5 becomes 3 and -2.5 becomes
    // -2. With D = -2, 1250 becomes floor(12.5 + 0.5) * 100 = 1300.
    return d < 0 ? std::floor(x / f + 0.5) * f : std::floor(x * f + 0.5) / f;
}

// ---- logarithms ---------------------------------------------------------------------

ENode_Func_Log::ENode_Func_Log() {
    put_Name("LOG");
    put_ArgLimits(1, 2);
    put_Descriptions("B, X", "If called with one parameter, this function returns the natural logarithm of X.");
}

double ENode_Func_Log::double_val(RecID id) {
    // The first argument is the base only when a second one follows; alone it is the number
    // itself.
    double b;
    if (!ReadDouble(*this, 1, id, b)) return 0.0;
    // Serves both forms, since neither a base nor a number may be zero or negative. The comma
    // expression sets the NULL flag and returns 0.0 in one statement.
    if (b <= 0) return mIsNull = true, 0.0;
    if (get_ChildCount() < 2) return std::log(b);
    // Base 1 has logarithm 0 and would divide by zero below. The test stands after the
    // one-argument return because ln 1 is a valid 0.
    if (b == 1.0) return mIsNull = true, 0.0;
    double x;
    if (!ReadDouble(*this, 2, id, x)) return 0.0;
    if (x <= 0) return mIsNull = true, 0.0;
    // Change of base: LOG(2, 8) is ln 8 / ln 2 = 3.
    return std::log(x) / std::log(b);
}

ENode_Func_PI::ENode_Func_PI() {
    put_Name("Pi");
    put_ArgLimits(0, 0);
    put_Descriptions("", "Returns PI.");
}

double ENode_Func_PI::double_val(RecID) {
    // There is no argument to take the NULL state from, so it is cleared here.
    mIsNull = false;
    return 3.14159265359;
}

// ---- one double argument ------------------------------------------------------------

#define ORX_DOUBLE_FUNC(Name, Display, Args, Help, Family, Body)                 \
    Name::Name() {                                                                \
        put_Name(Display);                                                        \
        put_ArgLimits(1, 1);                                                      \
        put_Descriptions(Args, Help);                                             \
    }                                                                             \
    std::uint32_t Name::get_Family() const { return Family; }                     \
    double Name::double_val(RecID id) {                                           \
        double x;                                                                 \
        if (!ReadDouble(*this, 1, id, x)) return 0.0;                             \
        Body                                                                      \
    }

// A NaN passes through the domain tests, as the library functions take it.
#define ORX_NULL_WHEN(test) \
    if (test) return mIsNull = true, 0.0;

// In these definitions the body runs only for a non-NULL X, and a domain test must come before the
// library call. SQRT(-4) is NULL while SQRT(0) is 0; the logarithms also refuse 0, whose logarithm
// is negative infinity. Functions without a test return what the library gives, so EXP(1000) is
// infinite. RADIANS(180) is 180 / 180 * kPi, or kPi itself.
ORX_DOUBLE_FUNC(ENode_Func_Sqrt, "Sqrt", "X", "Returns the non-negative square root of X.", kFamilyNumeric,
                ORX_NULL_WHEN(x < 0) return std::sqrt(x);)
ORX_DOUBLE_FUNC(ENode_Func_Exp, "Exp", "X", "Returns the value e (the base of natural algorithm), raised to the power of X.",
                kFamilyNumeric, return std::exp(x);)
ORX_DOUBLE_FUNC(ENode_Func_Ln, "Ln", "X", "Returns the natural logarithm of X.", kFamilyNumeric,
                ORX_NULL_WHEN(x <= 0) return std::log(x);)
ORX_DOUBLE_FUNC(ENode_Func_Log2, "Log2", "X", "Returns the base-2 logarithm of X.", kFamilyNumeric,
                ORX_NULL_WHEN(x <= 0) return std::log(x) / kLn2;)
ORX_DOUBLE_FUNC(ENode_Func_Log10, "Log10", "X", "Returns the base-10 logarithm of X.", kFamilyNumeric,
                ORX_NULL_WHEN(x <= 0) return std::log10(x);)
ORX_DOUBLE_FUNC(ENode_Func_Radians, "Radians", "X", "Return radians from X.", kFamilyNumeric, return x / 180.0 * kPi;)
ORX_DOUBLE_FUNC(ENode_Func_Sin, "Sin", "X", "Returns the sine of X, where X is given in radians.", kFamilyTrigonometry,
                return std::sin(x);)
ORX_DOUBLE_FUNC(ENode_Func_Cos, "Cos", "X", "Returns the cosine of X, where X is given in radians.",
                kFamilyTrigonometry, return std::cos(x);)
ORX_DOUBLE_FUNC(ENode_Func_Tan, "Tan", "X", "Returns the tangent of X, where X is given in radians.",
                kFamilyTrigonometry, return std::tan(x);)
ORX_DOUBLE_FUNC(ENode_Func_ASin, "ASin", "X",
                "Returns the arc sine of X, that is, the value whose sine is X. Returns NULL if X is not in the range "
                "[-1, +1].",
                kFamilyTrigonometry, ORX_NULL_WHEN(x < -1.0 || x > 1.0) return std::asin(x);)
ORX_DOUBLE_FUNC(ENode_Func_ACos, "ACos", "X",
                "Returns the arc cosine of X, that is, the value whose cosine is X. Returns NULL if X is not in the "
                "range [-1, +1].",
                kFamilyTrigonometry, ORX_NULL_WHEN(x < -1.0 || x > 1.0) return std::acos(x);)
ORX_DOUBLE_FUNC(ENode_Func_ATan, "ATan", "X", "Returns the arc tangent of X, that is, the value whose tangent is X. ",
                kFamilyTrigonometry, return std::atan(x);)
ORX_DOUBLE_FUNC(ENode_Func_Sinh, "Sinh", "X", "Returns the hyperbolic sine of X, where X is given in radians.",
                kFamilyTrigonometry, return std::sinh(x);)
ORX_DOUBLE_FUNC(ENode_Func_Cosh, "Cosh", "X", "Returns the hyperbolic cosine of X, where X is given in radians.",
                kFamilyTrigonometry, return std::cosh(x);)
ORX_DOUBLE_FUNC(ENode_Func_Tanh, "Tanh", "X", "Returns the hyperbolic tangent of X, where X is given in radians.",
                kFamilyTrigonometry, return std::tanh(x);)

#undef ORX_DOUBLE_FUNC
#undef ORX_NULL_WHEN

ENode_Func_Pow::ENode_Func_Pow() {
    put_Name("Pow");
    put_ArgLimits(2, 2);
    put_Descriptions("X, Y", "Returns the value of X raised to the power of Y.");
}

std::uint32_t ENode_Func_Pow::get_Family() const { return kFamilyNumeric; }

double ENode_Func_Pow::double_val(RecID id) {
    double x, y;
    // The order matters: each read overwrites this node's NULL flag. Stopping at a NULL X keeps a
    // non-NULL Y from clearing the flag again.
    if (!ReadDouble(*this, 1, id, x) || !ReadDouble(*this, 2, id, y)) return 0.0;
    // 0 raised to a positive power is 0, to 0 is 1, to a negative power infinite.
    return std::pow(x, y);
}

// ---- registry -----------------------------------------------------------------------

namespace {

// One maker for the classes with a default constructor; its instances serve as the factory
// functions below.
template <class T>
ENode_Func* Make() {
    return new T;
}
// ROUND and TRUNC need makers of their own because their shared class takes the mode as a
// constructor argument.
ENode_Func* MakeRound() { return new ENode_Func_Round(false); }
ENode_Func* MakeTrunc() { return new ENode_Func_Round(true); }

}  // namespace

ORX_REGISTER_FUNC("abs", Make<ENode_Func_Abs>);
ORX_REGISTER_FUNC("sign", Make<ENode_Func_Sign>);
ORX_REGISTER_FUNC("pow", Make<ENode_Func_Pow>);
// A second name for the same class, as are "ceiling" and "truncate" below; nodes made under either
// name behave alike.
ORX_REGISTER_FUNC("power", Make<ENode_Func_Pow>);
ORX_REGISTER_FUNC("square", Make<ENode_Func_Square>);
ORX_REGISTER_FUNC("sqrt", Make<ENode_Func_Sqrt>);
ORX_REGISTER_FUNC("ceil", Make<ENode_Func_Ceil>);
ORX_REGISTER_FUNC("ceiling", Make<ENode_Func_Ceil>);
ORX_REGISTER_FUNC("floor", Make<ENode_Func_Floor>);
ORX_REGISTER_FUNC("round", MakeRound);
ORX_REGISTER_FUNC("trunc", MakeTrunc);
ORX_REGISTER_FUNC("truncate", MakeTrunc);
ORX_REGISTER_FUNC("exp", Make<ENode_Func_Exp>);
ORX_REGISTER_FUNC("ln", Make<ENode_Func_Ln>);
ORX_REGISTER_FUNC("log2", Make<ENode_Func_Log2>);
ORX_REGISTER_FUNC("log10", Make<ENode_Func_Log10>);
// With one argument LOG gives the same result as LN, including NULL for zero and negative numbers.
ORX_REGISTER_FUNC("log", Make<ENode_Func_Log>);
ORX_REGISTER_FUNC("radians", Make<ENode_Func_Radians>);
ORX_REGISTER_FUNC("pi", Make<ENode_Func_PI>);
ORX_REGISTER_FUNC("sin", Make<ENode_Func_Sin>);
ORX_REGISTER_FUNC("cos", Make<ENode_Func_Cos>);
ORX_REGISTER_FUNC("tan", Make<ENode_Func_Tan>);
ORX_REGISTER_FUNC("asin", Make<ENode_Func_ASin>);
ORX_REGISTER_FUNC("acos", Make<ENode_Func_ACos>);
ORX_REGISTER_FUNC("atan", Make<ENode_Func_ATan>);
ORX_REGISTER_FUNC("sinh", Make<ENode_Func_Sinh>);
ORX_REGISTER_FUNC("cosh", Make<ENode_Func_Cosh>);
ORX_REGISTER_FUNC("tanh", Make<ENode_Func_Tanh>);
// - a
ORX_REGISTER_OPERATOR(kENode_Neg, MakeUnaryOperator<ENode_Func_Neg>);

}  // namespace orx
