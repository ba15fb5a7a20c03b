// The text rules of the numeric values: decimal texts of the integer types,
// the boolean and "true" rules, and the readers that turn 8-bit and UTF-16
// text into a number with no range check (the low bits are kept).
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "zshared/strings/number_text.h"
#include "zshared/values/value_policies.h"

namespace orx::numeric_text {

// Writes the decimal text of v (at most 20 units, no terminator) and
// answers its length.
template <class T>
int Format(T v, char16_t* out) {
    char buf[24];
    std::to_chars_result r;
    if constexpr (std::is_same_v<T, bool>)
        r = std::to_chars(buf, buf + sizeof buf, v ? 1 : 0);
    else if constexpr (sizeof(T) < sizeof(int))
        r = std::to_chars(buf, buf + sizeof buf, static_cast<int>(v));
    else
        r = std::to_chars(buf, buf + sizeof buf, v);
    int n = static_cast<int>(r.ptr - buf);
    for (int i = 0; i < n; ++i) out[i] = static_cast<char16_t>(buf[i]);
    return n;
}

template <class Ch>
inline char16_t Lower(Ch c) {
    char16_t u = static_cast<char16_t>(c);
    return (u >= u'A' && u <= u'Z') ? static_cast<char16_t>(u + 32) : u;
}

// The first four characters are t, r, u, e in either case. The comparisons
// stop at the first mismatch, so a shorter text is never read past its zero.
template <class Ch>
bool StartsWithTrue(Ch const* p) {
    return Lower(p[0]) == u't' && Lower(p[1]) == u'r' && Lower(p[2]) == u'u' &&
           Lower(p[3]) == u'e';
}

// Boolean rule: "true" in any case, or a text that starts with the digit 1.
template <class Ch>
bool IsBooleanTrue(Ch const* p) {
    return static_cast<char16_t>(p[0]) == u'1' || StartsWithTrue(p);
}

// A record number's text: a whole number between blanks (its sign read by
// the type's rules), or blanks alone (no record). Letters and fractions are
// no record numbers.
template <class Ch>
bool IsRecordNumberText(Ch const* p) {
    auto blank = [](Ch c) { return c == Ch(' ') || c == Ch('\t'); };
    while (blank(*p)) ++p;
    if (*p == Ch('+') || *p == Ch('-')) {
        ++p;
        if (*p < Ch('0') || *p > Ch('9')) return false;
    }
    while (*p >= Ch('0') && *p <= Ch('9')) ++p;
    while (blank(*p)) ++p;
    return *p == 0;
}

// The integer a text begins with as the readers below see it (white
// space, an optional sign, the digits up to the first other character; no
// digits read as 0), whole: its sign and magnitude. False when the digits
// pass 64 bits.
template <class Ch>
bool ReadWholeInteger(Ch const* p, bool& negative, unsigned long long& magnitude) {
    auto space = [](Ch c) { return c == Ch(' ') || (c >= Ch('\t') && c <= Ch('\r')); };
    while (space(*p)) ++p;
    negative = *p == Ch('-');
    if (*p == Ch('+') || *p == Ch('-')) ++p;
    magnitude = 0;
    for (; *p >= Ch('0') && *p <= Ch('9'); ++p) {
        auto const digit = static_cast<unsigned>(*p - Ch('0'));
        if (magnitude > (~0ull - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
    }
    return true;
}

// Reads a decimal number from zero-terminated text by the reader that the
// traits name; `current` is answered where the reader finds no number and
// leaves the value unchanged (the "%llu" scan of 8-bit text).
template <class Traits>
typename Traits::value_type Read(char const* p, typename Traits::value_type current) {
    using T = typename Traits::value_type;
    switch (Traits::kReader8) {
        case TextReader8::Signed64:
            return static_cast<T>(std::strtoll(p, nullptr, 10));
        case TextReader8::Unsigned64:
            return static_cast<T>(std::strtoull(p, nullptr, 10));
        case TextReader8::ScanULLong: {
            unsigned long long v = 0;
            if (std::sscanf(p, "%llu", &v) == 1) return static_cast<T>(v);
            return current;
        }
    }
    return current;
}

template <class Traits>
typename Traits::value_type Read(char16_t const* p, typename Traits::value_type) {
    using T = typename Traits::value_type;
    switch (Traits::kReader16) {
        case TextReader16::Long: return static_cast<T>(u_utol(p));
        case TextReader16::ULong: return static_cast<T>(u_ustoul(p));
        case TextReader16::LLong: return static_cast<T>(u_utoll(p));
        case TextReader16::ULLong: return static_cast<T>(u_ustoull(p));
    }
    return 0;
}

// A zero-terminated view of [begin, end): the text itself when end is null,
// otherwise a copy that stops at end or at the first zero, whichever comes
// first. Short texts are copied on the stack.
template <class Ch>
class Terminated {
public:
    Terminated(Ch const* inBegin, Ch const* inEnd) {
        if (inEnd == nullptr) {
            mText = inBegin;
            return;
        }
        Ch const* stop = inBegin;
        while (stop < inEnd && *stop != 0) ++stop;
        std::size_t n = static_cast<std::size_t>(stop - inBegin);
        Ch* dest = mSmall;
        if (n >= kSmall) {
            mBig.assign(inBegin, n);
            mText = mBig.c_str();
            return;
        }
        for (std::size_t i = 0; i < n; ++i) dest[i] = inBegin[i];
        dest[n] = 0;
        mText = mSmall;
    }
    Terminated(Terminated const&) = delete;
    Terminated& operator=(Terminated const&) = delete;

    Ch const* c_str() const { return mText; }

private:
    static constexpr std::size_t kSmall = 64;
    Ch mSmall[kSmall];
    std::basic_string<Ch> mBig;
    Ch const* mText = nullptr;
};

}  // namespace orx::numeric_text
