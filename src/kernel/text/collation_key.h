// The sort key of a text under an ICU collator: two texts the collator
// takes as equal have one key, so a hash or a map of keys groups them.
#pragma once

#include <string>
#include <string_view>

#include <unicode/ucol.h>

namespace orx {

// The text's sort key (without its terminating zero) into `key`.
void CollationKey(UCollator const* collator, std::u16string_view text, std::string& key);

}  // namespace orx
