// I_ValueColumn: the column a field's record buffer belongs to. The value
// classes wrap and cut what they are given; a value bound to a column
// instead takes no number past its type's range (an integer type or
// FLOAT) and no text past its length (CHAR, VARCHAR) but asks its column
// to refuse it, so a host write changes no data silently. Each operation
// throws the data exception an SQL statement gives for the same value,
// naming the column, and the value is left as it was; a column that
// refuses nothing returns, and the value converts as it would unbound.
#pragma once

#include <cstdint>

#include "zshared/strings/string.h"

namespace orx {

class I_ValueColumn {
public:
    // An integer (signed, or the bits of an unsigned one) past the range of
    // the integer type `type`.
    virtual void RefuseInteger(long long bits, bool isUnsigned, std::uint32_t type) const = 0;
    // A real past the range of `type` (an integer type or FLOAT), or a NaN
    // given to an integer type.
    virtual void RefuseReal(double value, std::uint32_t type) const = 0;
    // A text whose number is past the range of the integer type `type`.
    virtual void RefuseNumberText(String const& text, std::uint32_t type) const = 0;
    // A text longer than `length` by more than spaces.
    virtual void RefuseLongText(String const& text, std::uint32_t length) const = 0;

protected:
    ~I_ValueColumn() = default;
};

}  // namespace orx
