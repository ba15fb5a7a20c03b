// Test data made past a column's range or length on purpose: the value is
// converted as the value classes convert it (wrapped into the type's
// width, cut to its length) into an unbound copy, which the field's record
// buffer then takes unchanged (the buffer itself refuses what does not fit).
#pragma once

#include <functional>

#include "zshared/values/i_value.h"

namespace orx::test {

inline void PutConverted(I_Value& buffer, std::function<void(I_Value&)> const& put) {
    smart_ptr<I_Value> copy = buffer.Clone(false);
    put(*copy);
    buffer.Assign(*copy);
}

}  // namespace orx::test
