// I_ValueCompound (interface id 2210): a value made of several parts, one
// value per part, addressed from 1. Compound indexes key on it; key-value
// stores with a structured key use it as their key. Its I_Value side
// (QueryInterface 2201) gives the comparisons and index forms of the whole.
#pragma once

#include <cstdint>

#include "zshared/system/i_unknown.h"
#include "zshared/values/i_value.h"

namespace orx {

inline constexpr unsigned int IID_I_ValueCompound = 2210;

class I_ValueCompound : public I_Unknown {
public:
    // Whether the index form varies in length (a part of text or bytes):
    // such keys live on pages of variable-length entries, the others on
    // pages of fixed-size keys.
    virtual bool get_IsVariableLength() const = 0;
    virtual std::uint32_t get_PartCount() const = 0;
    // Part i (1 to get_PartCount); null outside. The part belongs to the
    // compound: assigning to it or reading into it changes the compound.
    virtual I_Value* get_Part(std::uint32_t i) const = 0;
    // As the test value of an index comparison, a compound may stand for
    // all keys that start with its first n parts (0: it is a whole key).
    virtual std::uint32_t get_ComparedParts() const = 0;
    virtual void put_ComparedParts(std::uint32_t n) = 0;
};

// Whether a part of the compound is NULL: such a key repeats no other in a
// unique key (the standard's rule, SQLite's too), however many share it.
inline bool HasNullPart(I_ValueCompound const& parts) {
    for (std::uint32_t i = 1; i <= parts.get_PartCount(); ++i)
        if (I_Value const* part = parts.get_Part(i); !part || part->get_IsNull()) return true;
    return false;
}

}  // namespace orx
