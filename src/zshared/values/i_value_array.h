// I_ValueArray (interface id 2212): the face of an array value, a fixed
// number of items of one fixed-width type. Asked of an array through
// QueryInterface; its I_Value side (type 39) gives the array's byte image.
#pragma once

#include <cstdint>

#include "zshared/system/i_unknown.h"
#include "zshared/values/i_value.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

inline constexpr unsigned int IID_I_ValueArray = 2212;

class I_ValueArray : public I_Unknown {
public:
    // The number of items; a new count keeps the first items and zero-fills.
    virtual std::uint32_t get_DimSize() const = 0;
    virtual void put_DimSize(std::uint32_t count) = 0;
    // The type code of every item; a new type converts the items.
    virtual std::uint32_t get_ItemsType() const = 0;
    virtual void put_ItemsType(std::uint32_t type) = 0;
    // Item i (from 1) as a new value of the item type; null past the count.
    virtual smart_ptr<I_Value> get_ItemValue(std::uint32_t i) const = 0;
    // Item i takes the value converted to the item type.
    virtual void put_ItemValue(std::uint32_t i, I_Value const& value) = 0;
};

}  // namespace orx
