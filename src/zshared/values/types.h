// Basic scalar types shared by every layer.
#pragma once

#include <cstdint>

namespace orx {

// A record's number in its table, counted from 1; 0 means "no record".
using RecID = std::uint32_t;

// One UTF-16 code unit. ICU's UChar is the same type.
using UChar16 = char16_t;

}  // namespace orx
