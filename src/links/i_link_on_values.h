// I_LinkOnValues (interface id 1008): a link that joins two tables by equal
// values of key and pointer fields, pair by pair.
#pragma once

#include <cstdint>

#include "zshared/system/i_unknown.h"

namespace orx {

class I_FieldEx;

class I_LinkOnValues : public I_Unknown {
public:
    static constexpr unsigned int kIID = 1008;

    // The number of key and pointer field pairs.
    virtual std::uint16_t get_FieldCount() const = 0;
    // The key field (of the first table) and the pointer field (of the
    // second) of a pair, from 1.
    virtual I_FieldEx* get_PrimaryKeyField(std::uint16_t pair) const = 0;
    virtual I_FieldEx* get_ForeignKeyField(std::uint16_t pair) const = 0;
    // A conversion put `fresh` in the place of the pointer field `old`: the
    // link reads and checks the new field from then on. A link that holds
    // no such field keeps its own.
    virtual void ReplacePointerField(I_FieldEx const* /*old*/, I_FieldEx* /*fresh*/) {}
    // Whether the field is one of the pairs' key or pointer fields.
    bool get_Joins(I_FieldEx const* field) const {
        for (std::uint16_t k = 1; k <= get_FieldCount(); ++k)
            if (get_PrimaryKeyField(k) == field || get_ForeignKeyField(k) == field) return true;
        return false;
    }
};

}  // namespace orx
