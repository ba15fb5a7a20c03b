// The typed function bases: a function class that computes one kind of
// value derives from the base of that kind and overrides only its own
// accessor; the base answers the result type and family and derives the
// other accessors from it.
//
// - ENode_Func_Int: overrides llong_val; INT, "Numeric functions".
// - ENode_Func_Double: overrides double_val; DOUBLE, "Numeric functions".
//
// Threading: see expressions/i_enode.h.
#pragma once

#include "expressions/functions/enode_func.h"

namespace orx {

class ENode_Func_Int : public ENode_Func {
public:
    using ENode_Func::ENode_Func;
    ENode_Func_Int(ENode_Func_Int const& other) = default;

    std::uint32_t SetFuncResultType() override { return mResultType = kInt; }
    std::uint32_t get_Family() const override { return kFamilyNumeric; }
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }
    double double_val(RecID id) override { return static_cast<double>(llong_val(id)); }
    // Decimal text of llong_val.
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    std::uint32_t setup_length_type() override { return mLengthType = 1; }
    // The longest 64-bit number in decimal.
    std::uint32_t define_length(RecID) override { return 20; }
};

class ENode_Func_Double : public ENode_Func {
public:
    using ENode_Func::ENode_Func;
    ENode_Func_Double(ENode_Func_Double const& other) = default;

    std::uint32_t SetFuncResultType() override { return mResultType = kDouble; }
    std::uint32_t get_Family() const override { return kFamilyNumeric; }
    // Truncated toward zero, saturating at the 64-bit ends; NaN gives 0.
    long long llong_val(RecID id) override;
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }
    // The shortest text that reads back as the same double.
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    std::uint32_t setup_length_type() override { return mLengthType = 1; }
    std::uint32_t define_length(RecID) override { return 32; }
};

}  // namespace orx
