// What a link asks of the layers above it, reached through hooks that those
// layers set while the library loads.
#pragma once

#include <cstdint>

#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class I_KeyValue;
class I_Link;

// Makes a key-value store bound to the link (not yet created on disk);
// refuses a link that cannot take one.
using CreateKeyValueForLinkFn = smart_ptr<I_KeyValue> (*)(I_Link* link, std::int32_t id, String const& name,
                                                           bool inMemory);
// Null until the key-value stores are part of the library.
extern CreateKeyValueForLinkFn pCreateKeyValue_ForLink;

}  // namespace orx
