// ENode_Func_Num: the base of the functions whose result type follows their
// argument (ABS, the unary minus): INT unless an argument is a DOUBLE (then
// DOUBLE), a MONEY, a text or a date (then that type), as any function node
// settles it. The text is the integer's for INT, the double's otherwise.
//
// Threading: see expressions/i_enode.h.
#pragma once

#include "expressions/functions/enode_func.h"

namespace orx {

class ENode_Func_Num : public ENode_Func {
public:
    using ENode_Func::ENode_Func;
    ENode_Func_Num(ENode_Func_Num const& other) = default;

    std::uint32_t get_Family() const override { return kFamilyNumeric; }
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    std::uint32_t setup_length_type() override { return mLengthType = 1; }
    // The sum of the arguments' maximum lengths (and at least a number's).
    std::uint32_t define_length(RecID id) override;
};

}  // namespace orx
