// Conversions between 8-bit text in a named encoding and UTF-16, as scope
// objects that own their result, and the UTF-16 fill routine.
// A null encoding name means the default encoding, UTF-8.
#pragma once

#include <cstddef>
#include <memory>

#include "zshared/containers/noncopyable.h"

namespace orx {

// The encoding used when a caller names none.
inline constexpr char const* kDefaultEncoding = "UTF-8";

// 8-bit text (n bytes, -1: up to the zero) converted to UTF-16. The result
// is zero-terminated and owned by this object. Malformed input becomes
// U+FFFD. An encoding ICU does not know throws xException 0x0A000 with
// the encoding's name: reading the text as something else would store it
// wrongly.
class StToUTF16 : noncopyable {
public:
    StToUTF16(char const* text, int n = -1, char const* encoding = nullptr);

    char16_t const* c_str() const noexcept { return mText ? mText.get() : u""; }
    char16_t const* begin() const noexcept { return c_str(); }
    char16_t const* end() const noexcept { return c_str() + mLength; }
    int length() const noexcept { return mLength; }
    // Hands the buffer (length + 1 units, free with delete[]) to the caller;
    // null when the text was null. Leaves this object empty.
    char16_t* release() noexcept;

private:
    std::unique_ptr<char16_t[]> mText;
    int mLength = 0;
};

// UTF-16 text (n units, -1: up to the zero) converted to 8-bit text; the
// same rules as StToUTF16. Unmappable characters become the encoding's
// substitution byte.
class StFromUTF16 : noncopyable {
public:
    StFromUTF16(char16_t const* text, int n = -1, char const* encoding = nullptr);

    char const* c_str() const noexcept { return mText ? mText.get() : ""; }
    char const* begin() const noexcept { return c_str(); }
    char const* end() const noexcept { return c_str() + mLength; }
    int length() const noexcept { return mLength; }
    char* release() noexcept;

private:
    std::unique_ptr<char[]> mText;
    int mLength = 0;
};

// Writes n copies of c from dst on; returns dst.
char16_t* zu_memset(char16_t* dst, char16_t c, std::size_t n) noexcept;

}  // namespace orx
