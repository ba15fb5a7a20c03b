// I_HeldOperands: a node that holds operands outside its argument list
// (the tested value of IN, both sides of an IS test) shows them to the walks
// that must reach every operand of a tree (ForEachOperand).
#pragma once

#include <functional>

#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_ENode;

class I_HeldOperands {
public:
    // Calls f with each held operand that is there.
    virtual void VisitHeldOperands(std::function<void(I_ENode*)> const& f) = 0;
    // Puts in each held operand's place what f gives for it (ReplaceOperands).
    virtual void ReplaceHeldOperands(std::function<smart_ptr<I_ENode>(smart_ptr<I_ENode> const&)> const& f) = 0;

protected:
    ~I_HeldOperands() = default;
};

}  // namespace orx
