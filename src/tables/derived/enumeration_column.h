// The column a result's enumeration value goes into: ENUM8 or ENUM16 by
// its enumeration's room, with the enumeration as its EnumType property.
#pragma once

#include <cstdint>

#include "expressions/i_enode.h"

namespace orx {

class PropertyContainer;

// The column type of `node`, whose result is an enumeration, and the
// property added to `props`; an enumeration of another room (or none):
// xFeatureError 0xA000 "Not enum8 or enum16".
std::uint32_t EnumerationColumn(I_ENode const& node, PropertyContainer& props);

}  // namespace orx
