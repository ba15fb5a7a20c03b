/*
 * Makes the key in a 128-byte first try and calls ICU a second time only when the returned length
 * shows that the key didn't fit.
 */
#include "kernel/text/collation_key.h"

#include <cstdint>

namespace orx {

void CollationKey(UCollator const* collator, std::u16string_view text, std::string& key) {
    auto const length = static_cast<std::int32_t>(text.size());
    key.resize(128);
    std::int32_t need = ucol_getSortKey(collator, text.data(), length, reinterpret_cast<std::uint8_t*>(key.data()),
                                        static_cast<std::int32_t>(key.size()));
    if (need > static_cast<std::int32_t>(key.size())) {
        // ICU counts the terminating zero in need: for 200 the buffer grows to 200 bytes and the
        // finished key has 199.
        key.resize(static_cast<std::size_t>(need));
        need = ucol_getSortKey(collator, text.data(), length, reinterpret_cast<std::uint8_t*>(key.data()), need);
    }
    // The terminating zero is part of no key's identity.
    key.resize(need > 0 ? static_cast<std::size_t>(need) - 1 : 0);
}

}  // namespace orx
