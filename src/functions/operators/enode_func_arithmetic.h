// The arithmetic operators + - * / % and the SQL function mod, over the
// operator base (functions/enode_func_oper.h).
//
// Division and remainder by zero (0.0 and -0.0 too) give NULL, found before
// the dividing operand's own null flag is looked at. Integer division
// truncates toward zero, the integer remainder takes the dividend's sign, the
// double remainder is fmod. The one quotient two's complement cannot hold,
// the smallest integer of the getter's width divided by -1, wraps to that
// smallest integer, and its remainder is 0.
//
// The 64-bit getter of an INT result (+ - * %) refuses a result past 64
// bits with zsql::xDataSQLError 0x22003 naming the operation, rather than
// wrap; where an operand reads as unsigned 64-bit its values are bits its
// consumers read unsigned, and the result wraps as before, as does the
// integer reading of a result of another type (a quotient among them). The
// 32-bit getter wraps (two's complement).
//
// Result types: + - * % by the function-node rule; / is MONEY when an
// operand is MONEY and DOUBLE otherwise.
#pragma once

#include "expressions/cloneable.h"
#include "functions/enode_func_oper.h"

namespace orx {

class ENode_Func_Plus : public Cloneable<ENode_Func_Plus, ENode_Func_Oper> {
public:
    ENode_Func_Plus();
    ENode_Func_Plus(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b);
    std::uint32_t get_OperType() const override { return kOperPlus; }
    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
};

class ENode_Func_Minus : public Cloneable<ENode_Func_Minus, ENode_Func_Oper> {
public:
    ENode_Func_Minus();
    ENode_Func_Minus(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b);
    std::uint32_t get_OperType() const override { return kOperMinus; }
    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
};

class ENode_Func_Mult : public Cloneable<ENode_Func_Mult, ENode_Func_Oper> {
public:
    ENode_Func_Mult();
    ENode_Func_Mult(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b);
    std::uint32_t get_OperType() const override { return kOperMultiply; }
    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
};

class ENode_Func_Div : public Cloneable<ENode_Func_Div, ENode_Func_Oper> {
public:
    ENode_Func_Div();
    ENode_Func_Div(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b);
    std::uint32_t get_OperType() const override { return kOperDivide; }
    // Asked again each time: MONEY when an operand is MONEY, else DOUBLE.
    std::uint32_t get_ResultType() const override;
    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
};

class ENode_Func_Mod : public Cloneable<ENode_Func_Mod, ENode_Func_Oper> {
public:
    ENode_Func_Mod();
    ENode_Func_Mod(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b);
    std::uint32_t get_OperType() const override { return kOperModulo; }
    // Listed with the numeric functions, as the registered name mod.
    std::uint32_t get_Family() const override { return kFamilyNumeric; }
    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
};

}  // namespace orx
