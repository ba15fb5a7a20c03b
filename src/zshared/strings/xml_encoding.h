// XML entity escaping of UTF-16 text. Control units and U+007F..U+009F
// become "&#xHH;" (six units), the double quote "&quot;", the ampersand
// "&amp;", "<" and ">" "&lt;" and "&gt;"; the apostrophe stays as it is.
#pragma once

#include <cstddef>
#include <string>

namespace orx {

class String;

// Appends the escaped form of [begin, end) to out.
void AddXmlEncoding_(char16_t const* begin, char16_t const* end, String& out);
// The same into a plain text; true when any unit was escaped.
bool AddXmlEncoding_(char16_t const* begin, char16_t const* end, std::u16string& out);

// Appends the decoded form of [begin, end) to out. Known named entities
// ("&quot;", "&amp;", "&lt;", "&gt;", "&apos;") and numeric ones ("&#65;",
// "&#x41;") are decoded; anything else, including a numeric entity that
// names no character, is copied as it stands. The result is never longer
// than the input.
void RemoveXmlEncoding_(char16_t const* begin, char16_t const* end, String& out);
// The same into `out`, which has room for end - begin units; answers the
// units written.
std::size_t RemoveXmlEncoding_(char16_t const* begin, char16_t const* end, char16_t* out);

}  // namespace orx
