// The maker of link objects. The link classes install it; until they are
// part of the build no link kind is made and the database's CreateLink
// answers null, as it does for the kinds no class makes.
#pragma once

#include <cstdint>

#include "links/i_link.h"
#include "zshared/i_property_container.h"
#include "zshared/smart_ptr.h"
#include "zshared/string.h"

namespace orx {

class I_DatabaseEx;

using CreateLinkFn = smart_ptr<I_Link> (*)(I_DatabaseEx* database, std::int32_t id, String const& name,
                                           std::uint32_t kind, smart_ptr<I_PropertyContainer const> properties,
                                           bool flag, bool temporary);

extern CreateLinkFn pCreateLinkFactory;

// The link of that kind, or null when no class makes it.
smart_ptr<I_Link> CreateLink(I_DatabaseEx* database, std::int32_t id, String const& name, std::uint32_t kind,
                             smart_ptr<I_PropertyContainer const> properties, bool flag, bool temporary);

}  // namespace orx
