// I_ValueVariant (interface id 2211): the face of a variant value, a value
// that holds one value of any type and may hold another type next time.
// Asked of a variant through QueryInterface; its I_Value side (type 38)
// answers for the held value and gives the variant's byte image.
#pragma once

#include <cstdint>

#include "zshared/system/i_unknown.h"
#include "zshared/values/i_value.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

inline constexpr unsigned int IID_I_ValueVariant = 2211;

class I_ValueVariant : public I_Unknown {
public:
    // The held value, null while the variant holds none. It belongs to the
    // variant until the variant takes another value; the caller's reference
    // keeps it alive after that.
    virtual smart_ptr<I_Value> get_HeldValue() const = 0;
    // Holds a copy of the value; null holds nothing (the variant is NULL).
    virtual void put_HeldValue(I_Value const* value) = 0;
    // The type code of the held value, 0 when none is held.
    virtual std::uint32_t get_HeldType() const = 0;
};

}  // namespace orx
