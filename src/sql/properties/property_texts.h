// The words property statements give for a storage type and a table kind,
// and for a link's kind, cardinalities and rules.
#pragma once

#include <cstdint>

#include "zshared/strings/string.h"
#include "zshared/values/storage_type.h"

namespace orx::zsql {

// "Default", "Disk", "RAM".
String StorageType2String(EStorageType type);
// The kind of a table's storage: "Default", "System", "Indirect".
String TableKind2String(std::uint32_t kind);
// "ObjectPtr", "ObjectsPtr", "Binary", "OnValues", "Binary2".
String LinkKind2String(std::uint32_t kind);
// A cardinality: "1" or "Many".
String LinkType2String(std::uint16_t type);
// "SetNull", "Cascade", "Restrict", "SetDefault".
String OnDelete2String(std::uint32_t rule);
String OnUpdate2String(std::uint32_t rule);

}  // namespace orx::zsql
