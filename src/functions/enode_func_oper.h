// ENode_Func_Oper: the base of the arithmetic operators (+ - * / %). An
// operator combines its first argument with each later one in turn (minus:
// the first less every later one). Its optimisation flattens nested
// operators of its own kind, then folds: a wholly constant operator becomes
// one constant, a partly constant one folds its constant arguments (only +
// and *, whose arguments commute).
#pragma once

#include "expressions/enode_func.h"

namespace orx {

enum EOperType : std::uint32_t {
    kOperNone = 0,
    kOperPlus = 3,
    kOperMinus = 4,
    kOperMultiply = 6,
    kOperDivide = 7,
    kOperModulo = 8,
};

class ENode_Func_Oper : public ENode_Func {
public:
    using ENode_Func::ENode_Func;
    ENode_Func_Oper(ENode_Func_Oper const& other) = default;

    virtual std::uint32_t get_OperType() const = 0;
    std::uint32_t get_Family() const override { return kFamilyOperators; }
    std::uint32_t get_RewriteFamily() const override { return 2; }
    std::uint32_t get_RewriteKind() const override { return get_OperType(); }
    bool get_ArgumentsCommute() const override {
        return get_OperType() == kOperPlus || get_OperType() == kOperMultiply;
    }
    smart_ptr<I_ENode> OptimiseSelf() override;
};

}  // namespace orx
