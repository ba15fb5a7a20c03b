// The numeric functions ABS, SIGN, POW, SQUARE, SQRT, CEIL, FLOOR, ROUND,
// TRUNC, EXP, LN, LOG, LOG2, LOG10, RADIANS and PI, the trigonometric and
// hyperbolic functions, and the unary minus operator.
//
// A NULL argument gives NULL (and later arguments are not read); a value
// outside a function's domain (the root of a negative number, the logarithm
// of 0, the arc sine of 2) gives NULL too. The one refusal: ABS and the
// unary minus of the smallest 64-bit integer, whose result is past 64 bits
// (zsql::xDataSQLError 0x22003).
// Threading: see expressions/i_enode.h.
#pragma once

#include "expressions/cloneable.h"
#include "functions/enode_func_num.h"
#include "expressions/functions/enode_func_typed.h"

namespace orx {

class ENode_Func_Abs : public Cloneable<ENode_Func_Abs, ENode_Func_Num> {
public:
    ENode_Func_Abs();
    // The smallest 32-bit integer has no positive twin: it is kept; the
    // smallest 64-bit one is refused.
    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
};

// The unary minus; a zero double gives +0; the minus of the smallest
// 64-bit integer is refused, of the smallest 32-bit one kept.
class ENode_Func_Neg : public Cloneable<ENode_Func_Neg, ENode_Func_Num> {
public:
    explicit ENode_Func_Neg(smart_ptr<I_ENode> operand);
    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
};

// -1, 0 or 1 of the argument read as an integer (SIGN(0.5) is 0).
class ENode_Func_Sign : public Cloneable<ENode_Func_Sign, ENode_Func_Int> {
public:
    ENode_Func_Sign();
    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
};

// CEIL and FLOOR: an integer result, saturating at the ends of the width.
class ENode_Func_Ceil : public Cloneable<ENode_Func_Ceil, ENode_Func_Int> {
public:
    ENode_Func_Ceil();
    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
};

class ENode_Func_Floor : public Cloneable<ENode_Func_Floor, ENode_Func_Int> {
public:
    ENode_Func_Floor();
    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
};

// The square in each width (integers wrap).
class ENode_Func_Square : public Cloneable<ENode_Func_Square, ENode_Func_Double> {
public:
    ENode_Func_Square();
    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
};

// ROUND (halves go up, also below 0) and TRUNC (toward 0) at the D-th
// decimal; a negative D rounds to tens, hundreds ... A D past the precision
// of a double leaves X as it is (or gives 0 for a negative D).
class ENode_Func_Round : public Cloneable<ENode_Func_Round, ENode_Func_Double> {
public:
    explicit ENode_Func_Round(bool truncate);
    double double_val(RecID id) override;

private:
    void InitInfo();
    bool mTruncate;
};

// LOG(X) is the natural logarithm; LOG(B, X) the logarithm of X to base B
// (NULL for a base of 1 or of 0 and below).
class ENode_Func_Log : public Cloneable<ENode_Func_Log, ENode_Func_Double> {
public:
    ENode_Func_Log();
    double double_val(RecID id) override;
};

// 3.14159265359, constant.
class ENode_Func_PI : public Cloneable<ENode_Func_PI, ENode_Func_Double> {
public:
    ENode_Func_PI();
    bool is_const() const override { return true; }
    double double_val(RecID id) override;
};

// The functions of one double argument (and POW of two): each applies its
// rule to the argument's double; the trigonometric ones are of family 12.
#define ORX_DOUBLE_FUNC_CLASS(Name)                                                       \
    class Name : public ENode_Func_Double {                                               \
    public:                                                                                \
        Name();                                                                            \
        Name(Name const& other) = default;                                                 \
        smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new Name(*this)); } \
        double double_val(RecID id) override;                                              \
        std::uint32_t get_Family() const override;                                         \
    };

ORX_DOUBLE_FUNC_CLASS(ENode_Func_Pow)
ORX_DOUBLE_FUNC_CLASS(ENode_Func_Sqrt)
ORX_DOUBLE_FUNC_CLASS(ENode_Func_Exp)
ORX_DOUBLE_FUNC_CLASS(ENode_Func_Ln)
ORX_DOUBLE_FUNC_CLASS(ENode_Func_Log2)
ORX_DOUBLE_FUNC_CLASS(ENode_Func_Log10)
ORX_DOUBLE_FUNC_CLASS(ENode_Func_Radians)
ORX_DOUBLE_FUNC_CLASS(ENode_Func_Sin)
ORX_DOUBLE_FUNC_CLASS(ENode_Func_Cos)
ORX_DOUBLE_FUNC_CLASS(ENode_Func_Tan)
ORX_DOUBLE_FUNC_CLASS(ENode_Func_ASin)
ORX_DOUBLE_FUNC_CLASS(ENode_Func_ACos)
ORX_DOUBLE_FUNC_CLASS(ENode_Func_ATan)
ORX_DOUBLE_FUNC_CLASS(ENode_Func_Sinh)
ORX_DOUBLE_FUNC_CLASS(ENode_Func_Cosh)
ORX_DOUBLE_FUNC_CLASS(ENode_Func_Tanh)

#undef ORX_DOUBLE_FUNC_CLASS

}  // namespace orx
