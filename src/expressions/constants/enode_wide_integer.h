// ENode_WideInteger: an integer literal past the signed 64-bit range (above
// 2^63 - 1 or, negated, below -2^63). It is
// a real, as SQLite reads such a literal, and keeps the digits it was
// written with, so that a column or CAST of an integer type takes the
// integer itself rather than its nearest real (10000000000000000001 would
// be 1e19, and 2^64 - 1 and 2^64 one real).
#pragma once

#include <string>

#include "expressions/constants/enode_numbers.h"
#include "kernel/objects/value_fit.h"

namespace orx {

class ENode_WideInteger : public ENode_Double {
public:
    // Past 64 bits the real is one past every integer type, also where the
    // nearest real is 2^64 (which an unsigned 64-bit column takes as its
    // top), as a text of such digits reads.
    explicit ENode_WideInteger(std::string digits);
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_WideInteger(*this)); }

    std::string const& get_Digits() const { return mDigits; }

private:
    std::string mDigits;
};

// The number a wide integer literal stands for: exact up to 2^64 - 1, past
// it a real past every integer type; false for any other node.
bool WideIntegerLiteral(I_ENode const& node, SqlNumber& number);

}  // namespace orx
