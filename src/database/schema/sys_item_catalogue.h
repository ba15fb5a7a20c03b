// The item-kind catalogue: the vocabulary of the schema's file format. Each
// entry gives the code stored in the "Kind" field of "sysItemDescription",
// the name, the type of the property's value (0 for object kinds) and the
// 1-based position of the owning object kind (0 for object kinds). The
// order is fixed: in a new file entry i describes itself in record i+1.
#pragma once

#include <cstdint>

#include "database/i_schema.h"

namespace orx {

struct SysItemValue {
    std::int32_t code;
    char const* name;
    std::uint8_t valueType;
    std::uint32_t owner;
};

inline constexpr std::uint32_t kSysItemCount = 187;
// Entries 0 to 20 are the object kinds.
inline constexpr std::uint32_t kSysObjectKindCount = 21;

extern SysItemValue const sSysItemValues[kSysItemCount];

// The code stored for a kind; 0 for a kind outside the catalogue.
std::int32_t SysItemCode(SysItemKind kind);

}  // namespace orx
