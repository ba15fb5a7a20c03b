// JSON string escaping of UTF-16 text: the double quote, the backslash and
// the control units below U+0020 are escaped ("\"", "\\", "\b", "\f", "\n",
// "\r", "\t", else "\u00XX"); every other unit is copied as it stands.
#pragma once

namespace orx {

class String;

// Appends the escaped form of [begin, end) to out (without quotes).
void AddJsonEncoding_(char16_t const* begin, char16_t const* end, String& out);

}  // namespace orx
