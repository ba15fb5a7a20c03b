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
// Result types: + - * % by the function-node rule; / is MONEY when an
// operand is MONEY and DOUBLE otherwise.
#pragma once

#include "functions/enode_func_oper.h"

namespace orx {

class ENode_Func_Plus : public ENode_Func_Oper {
public:
    ENode_Func_Plus();
    ENode_Func_Plus(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b);
    ENode_Func_Plus(ENode_Func_Plus const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_Plus(*this)); }
    std::uint32_t get_OperType() const override { return kOperPlus; }
    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
};

class ENode_Func_Minus : public ENode_Func_Oper {
public:
    ENode_Func_Minus();
    ENode_Func_Minus(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b);
    ENode_Func_Minus(ENode_Func_Minus const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_Minus(*this)); }
    std::uint32_t get_OperType() const override { return kOperMinus; }
    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
};

class ENode_Func_Mult : public ENode_Func_Oper {
public:
    ENode_Func_Mult();
    ENode_Func_Mult(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b);
    ENode_Func_Mult(ENode_Func_Mult const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_Mult(*this)); }
    std::uint32_t get_OperType() const override { return kOperMultiply; }
    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
};

class ENode_Func_Div : public ENode_Func_Oper {
public:
    ENode_Func_Div();
    ENode_Func_Div(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b);
    ENode_Func_Div(ENode_Func_Div const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_Div(*this)); }
    std::uint32_t get_OperType() const override { return kOperDivide; }
    // Asked again each time: MONEY when an operand is MONEY, else DOUBLE.
    std::uint32_t get_ResultType() const override;
    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
};

class ENode_Func_Mod : public ENode_Func_Oper {
public:
    ENode_Func_Mod();
    ENode_Func_Mod(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b);
    ENode_Func_Mod(ENode_Func_Mod const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_Mod(*this)); }
    std::uint32_t get_OperType() const override { return kOperModulo; }
    // Listed with the numeric functions, as the registered name mod.
    std::uint32_t get_Family() const override { return kFamilyNumeric; }
    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
};

}  // namespace orx
