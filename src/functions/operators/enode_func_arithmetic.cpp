// The arithmetic operators.
#include "functions/operators/enode_func_arithmetic.h"

#include <cmath>
#include <limits>
#include <type_traits>

#include "expressions/enode.h"
#include "expressions/functions/func_factory.h"
#include "kernel/objects/value_fit.h"
#include "functions/operator_makers.h"

namespace orx {
namespace {

char const kOperArgs[] = "arg1, arg2 [, ... ,argN]";

// The getter of one kind, and the arithmetic of that kind: 32-bit integers
// go through their unsigned form, which wraps instead of overflowing; a
// 64-bit INT result past 64 bits is refused (0x22003, naming the
// operation). Where an operand reads as unsigned 64-bit the result does
// too (its consumers read the bits unsigned): the operands are taken at
// their exact values and a result below 0 or past 2^64 - 1 is refused.
template <class T>
T Read(I_ENode& node, RecID id) {
    if constexpr (std::is_same_v<T, int>) return node.long_val(id);
    else if constexpr (std::is_same_v<T, long long>) return node.llong_val(id);
    else return node.double_val(id);
}

bool ReadsUnsigned(ENode_Func& node) {
    for (std::uint32_t i = 1; i <= node.get_ChildCount(); ++i)
        if (ReadsAsUnsigned64(*node.Arg(i))) return true;
    return false;
}

enum class Operation : char { kPlus = '+', kMinus = '-', kTimes = '*' };

template <class T>
T Wrapped(T a, T b, Operation op) {
    using U = std::make_unsigned_t<T>;
    switch (op) {
        case Operation::kPlus: return static_cast<T>(static_cast<U>(a) + static_cast<U>(b));
        case Operation::kMinus: return static_cast<T>(static_cast<U>(a) - static_cast<U>(b));
        default: return static_cast<T>(static_cast<U>(a) * static_cast<U>(b));
    }
}

// Only an integer result is refused: the integer getter of a real (or a
// date, a text) result is a reading of operands read as integers, which
// wraps as before.
long long Overflowed(ENode_Func& node, long long a, Operation op, long long b) {
    if (node.get_ResultType() != I_ENode::kInt) return Wrapped(a, b, op);
    char const symbol[] = {static_cast<char>(op), 0};
    RefuseOutOfRange(String() << a << " " << symbol << " " << b);
}

// ---- an unsigned 64-bit result

bool UnsignedResult(ENode_Func& node) { return node.get_ResultType() == I_ENode::kInt && ReadsUnsigned(node); }

using Exact = __int128;
constexpr Exact kUnsignedTop = static_cast<Exact>(~0ULL);

Exact ExactOperand(I_ENode& operand, long long bits) {
    return ReadsAsUnsigned64(operand) ? static_cast<Exact>(static_cast<unsigned long long>(bits))
                                      : static_cast<Exact>(bits);
}

// The operation as written, each operand at its exact value.
[[noreturn]] void RefuseUnsigned(ENode_Func& node, RecID id, char symbol) {
    char const between[] = {' ', symbol, ' ', 0};
    String text;
    for (std::uint32_t i = 1; i <= node.get_ChildCount(); ++i) {
        I_ENode& operand = *node.Arg(i);
        long long const bits = operand.llong_val(id);
        if (i > 1) text << between;
        if (ReadsAsUnsigned64(operand))
            text << static_cast<unsigned long long>(bits);
        else
            text << bits;
    }
    RefuseOutOfRange(text);
}

// + (from 0: a lone operand too), -, * and %, with the null and zero
// divisor rules of Sum and Fold below; the bits of the result.
long long UnsignedArithmetic(ENode_Func& node, bool& isNull, RecID id, char op) {
    std::uint32_t const count = node.get_ChildCount();
    isNull = true;
    if (count == 0) return 0;
    Exact acc = 0;
    for (std::uint32_t i = 1; i <= count; ++i) {
        I_ENode& operand = *node.Arg(i);
        Exact const v = ExactOperand(operand, operand.llong_val(id));
        if (op == '%' && i > 1 && v == 0) return 0;
        if (operand.is_null()) return 0;
        bool past = false;
        if (i == 1 && op != '+')
            acc = v;
        else if (op == '+')
            past = __builtin_add_overflow(acc, v, &acc);
        else if (op == '-')
            past = __builtin_sub_overflow(acc, v, &acc);
        else if (op == '*')
            past = __builtin_mul_overflow(acc, v, &acc);
        else
            acc %= v;
        if (past) RefuseUnsigned(node, id, op);
    }
    if (acc < 0 || acc > kUnsignedTop) RefuseUnsigned(node, id, op);
    isNull = false;
    return static_cast<long long>(static_cast<unsigned long long>(acc));
}

template <class T>
T Arithmetic(ENode_Func& node, T a, T b, Operation op) {
    if constexpr (std::is_same_v<T, long long>) {
        long long r;
        bool const past = op == Operation::kPlus    ? __builtin_add_overflow(a, b, &r)
                          : op == Operation::kMinus ? __builtin_sub_overflow(a, b, &r)
                                             : __builtin_mul_overflow(a, b, &r);
        return past ? Overflowed(node, a, op, b) : r;
    } else if constexpr (std::is_integral_v<T>) {
        return Wrapped(a, b, op);
    } else {
        return op == Operation::kPlus ? a + b : op == Operation::kMinus ? a - b : a * b;
    }
}

template <class T>
T Add(ENode_Func& node, T a, T b) {
    return Arithmetic(node, a, b, Operation::kPlus);
}

template <class T>
T Subtract(ENode_Func& node, T a, T b) {
    return Arithmetic(node, a, b, Operation::kMinus);
}

template <class T>
T Multiply(ENode_Func& node, T a, T b) {
    return Arithmetic(node, a, b, Operation::kTimes);
}

// b is not 0. The one quotient two's complement cannot hold, the smallest
// integer divided by -1, wraps to that smallest integer: "/" gives a real,
// so its integer getter is a reading, not an integer result.
template <class T>
T Divide(ENode_Func&, T a, T b) {
    if constexpr (std::is_integral_v<T>) {
        if (b == -1) return Wrapped<T>(0, a, Operation::kMinus);  // the smallest integer stays itself
    }
    return a / b;
}

template <class T>
T Remainder(ENode_Func&, T a, T b) {
    if constexpr (std::is_integral_v<T>) {
        if (b == -1) return 0;
        return a % b;
    } else {
        return std::fmod(a, b);
    }
}

// The sum: from 0, each operand added in turn.
template <class T>
T Sum(ENode_Func& node, bool& isNull, RecID id) {
    T sum = 0;
    for (std::uint32_t i = 1; i <= node.get_ChildCount(); ++i) {
        I_ENode& operand = *node.Arg(i);
        T v = Read<T>(operand, id);
        isNull = operand.is_null();
        if (isNull) return 0;
        sum = Add(node, sum, v);
    }
    isNull = false;
    return sum;
}

// The first operand combined with each later one by `op`; a dividing
// operator finds a zero divisor before the divisor's null flag.
template <class T, T (*Op)(ENode_Func&, T, T), bool kDivides>
T Fold(ENode_Func& node, bool& isNull, RecID id) {
    std::uint32_t count = node.get_ChildCount();
    if (count == 0) {
        isNull = true;
        return 0;
    }
    I_ENode& first = *node.Arg(1);
    T acc = Read<T>(first, id);
    isNull = first.is_null();
    if (isNull) return 0;
    for (std::uint32_t i = 2; i <= count; ++i) {
        I_ENode& operand = *node.Arg(i);
        T v = Read<T>(operand, id);
        if (kDivides && v == 0) {
            isNull = true;
            return 0;
        }
        isNull = operand.is_null();
        if (isNull) return 0;
        acc = Op(node, acc, v);
    }
    return acc;
}

}  // namespace

#define ORX_ARITHMETIC_OPERATOR(Class, Name, Args, Help, Body)                                   \
    Class::Class() {                                                                            \
        put_Name(Name);                                                                         \
        put_ArgLimits(2, kNoMaxArgs);                                                           \
        put_Descriptions(Args, Help);                                                           \
    }                                                                                           \
    Class::Class(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b) : Cloneable(std::move(a), std::move(b)) {       \
        put_Name(Name);                                                                         \
        put_ArgLimits(2, kNoMaxArgs);                                                           \
        put_Descriptions(Args, Help);                                                           \
    }                                                                                           \
    int Class::long_val(RecID id) { return Body<int>(*this, mIsNull, id); }                     \
    long long Class::llong_val(RecID id) { return Body<long long>(*this, mIsNull, id); }        \
    double Class::double_val(RecID id) { return Body<double>(*this, mIsNull, id); }

namespace {
// A date shifted by days, in the getter's kind.
template <class T>
bool ShiftsADate(ENode_Func& n, RecID id, T& value) {
    auto& op = static_cast<ENode_Func_Oper&>(n);
    std::uint32_t const dated = op.ShiftedDateOperand();
    if (dated == 0) return false;
    value = static_cast<T>(op.ShiftedDate(id, dated));
    return true;
}
// Whether the 64-bit getter of an integer result that reads unsigned is
// asked: that one is exact.
template <class T>
bool ExactUnsigned(ENode_Func& n) {
    if constexpr (std::is_same_v<T, long long>) return UnsignedResult(n);
    else return false;
}
template <class T>
T PlusBody(ENode_Func& n, bool& isNull, RecID id) {
    if (T shifted; ShiftsADate(n, id, shifted)) return shifted;
    if (ExactUnsigned<T>(n)) return UnsignedArithmetic(n, isNull, id, '+');
    return Sum<T>(n, isNull, id);
}
template <class T>
T MinusBody(ENode_Func& n, bool& isNull, RecID id) {
    if (T shifted; ShiftsADate(n, id, shifted)) return shifted;
    if (ExactUnsigned<T>(n)) return UnsignedArithmetic(n, isNull, id, '-');
    return Fold<T, Subtract<T>, false>(n, isNull, id);
}
template <class T>
T MultBody(ENode_Func& n, bool& isNull, RecID id) {
    if (ExactUnsigned<T>(n)) return UnsignedArithmetic(n, isNull, id, '*');
    return Fold<T, Multiply<T>, false>(n, isNull, id);
}
template <class T>
T DivBody(ENode_Func& n, bool& isNull, RecID id) {
    return Fold<T, Divide<T>, true>(n, isNull, id);
}
template <class T>
T ModBody(ENode_Func& n, bool& isNull, RecID id) {
    if (ExactUnsigned<T>(n)) return UnsignedArithmetic(n, isNull, id, '%');
    return Fold<T, Remainder<T>, true>(n, isNull, id);
}
}  // namespace

ORX_ARITHMETIC_OPERATOR(ENode_Func_Plus, "+", kOperArgs, nullptr, PlusBody)
ORX_ARITHMETIC_OPERATOR(ENode_Func_Minus, "-", kOperArgs, nullptr, MinusBody)
ORX_ARITHMETIC_OPERATOR(ENode_Func_Mult, "*", kOperArgs, nullptr, MultBody)
ORX_ARITHMETIC_OPERATOR(ENode_Func_Div, "/", kOperArgs, nullptr, DivBody)
ORX_ARITHMETIC_OPERATOR(ENode_Func_Mod, "%", "N, M [, ... ,argN]",
                        "Modulo (like the % operator in C). Returns the remainder of N divided by M.", ModBody)

#undef ORX_ARITHMETIC_OPERATOR

std::uint32_t ENode_Func_Div::get_ResultType() const {
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i)
        if (Arg(i)->get_ResultType() == kMoney) return mResultType = kMoney;
    return mResultType = kDouble;
}

namespace {
ENode_Func* make_mod() { return new ENode_Func_Mod; }
}  // namespace

ORX_REGISTER_FUNC("mod", make_mod);

// The operator syntax: + - * / %.
ORX_REGISTER_OPERATOR(kENode_Plus, MakeBinaryOperator<ENode_Func_Plus>);
ORX_REGISTER_OPERATOR(kENode_Minus, MakeBinaryOperator<ENode_Func_Minus>);
ORX_REGISTER_OPERATOR(kENode_Mult, MakeBinaryOperator<ENode_Func_Mult>);
ORX_REGISTER_OPERATOR(kENode_Div, MakeBinaryOperator<ENode_Func_Div>);
ORX_REGISTER_OPERATOR(kENode_Mod, MakeBinaryOperator<ENode_Func_Mod>);

}  // namespace orx
