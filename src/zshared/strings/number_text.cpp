/*
 * Converts between numbers and UTF-16 decimal text. The integer writers all end in WriteUnsigned,
 * which takes a magnitude and a sign. The integer readers share ReadDigits, whose sign, magnitude
 * and overflow flag are then fitted to the result by ToSigned or ToUnsigned. Floating-point values
 * go through a char buffer and the standard to_chars and from_chars, which do not depend on the C
 * locale.
 */
#include "zshared/strings/number_text.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace orx {
namespace {

// u_utol and u_ustoul return 64-bit results as long, which would cut them off if long were
// narrower.
static_assert(sizeof(long) == 8, "the readers assume a 64-bit long");

char16_t* Widen(char const* text, char const* textEnd, char16_t* buf) noexcept {
    while (text != textEnd) *buf++ = static_cast<unsigned char>(*text++);
    *buf = 0;
    return buf;
}

char16_t* WriteUnsigned(unsigned long long v, bool negative, char16_t* buf) noexcept {
    // The largest 64-bit value has 20 digits, so 24 units are enough.
    char16_t digits[24];
    int n = 0;
    // The body runs at least once, so 0 gives "0". Digits come out lowest first, 42 as "2", "4",
    // and are written back in reverse.
    do {
        digits[n++] = static_cast<char16_t>(u'0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (negative) *buf++ = u'-';
    while (n > 0) *buf++ = digits[--n];
    *buf = 0;
    return buf;
}

char16_t* WriteSigned(long long v, char16_t* buf) noexcept {
    bool negative = v < 0;
    // Negating in unsigned arithmetic is defined for the smallest value too.
    unsigned long long magnitude =
        negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    return WriteUnsigned(magnitude, negative, buf);
}

bool IsSpace(char16_t c) noexcept {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// The sign and magnitude of the decimal text at s.
struct Digits {
    bool negative = false;
    // Once this is set, magnitude no longer holds the number, so it must be tested first.
    bool overflow = false;
    unsigned long long magnitude = 0;
};

Digits ReadDigits(char16_t const* s, char16_t const** end) noexcept {
    Digits d;
    char16_t const* p = s;
    if (p == nullptr) {
        if (end) *end = s;
        return d;
    }
    while (IsSpace(*p)) ++p;
    if (*p == u'+' || *p == u'-') d.negative = *p++ == u'-';
    char16_t const* first = p;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
        unsigned digit = static_cast<unsigned>(*p - u'0');
        // Tests before multiplying, so the product cannot wrap. After 1844674407370955161 a digit
        // 5 still fits and gives ULLONG_MAX, while 6 sets overflow. The loop goes on over the
        // remaining digits, so end lies behind the whole number.
        if (d.magnitude > (ULLONG_MAX - digit) / 10)
            d.overflow = true;
        else
            d.magnitude = d.magnitude * 10 + digit;
    }
    // Without digits end goes back to s, before any white space or sign already skipped.
    if (end) *end = p == first ? s : p;
    // Drops the sign of a lone "-".
    if (p == first) d = Digits{};
    return d;
}

long long ToSigned(Digits const& d) noexcept {
    if (d.negative) {
        // The negative range reaches one further than the positive: magnitude 2^63 is still exact
        // and becomes LLONG_MIN through the unsigned negation below.
        if (d.overflow || d.magnitude > static_cast<unsigned long long>(LLONG_MAX) + 1) return LLONG_MIN;
        return static_cast<long long>(0ULL - d.magnitude);
    }
    if (d.overflow || d.magnitude > static_cast<unsigned long long>(LLONG_MAX)) return LLONG_MAX;
    return static_cast<long long>(d.magnitude);
}

unsigned long long ToUnsigned(Digits const& d) noexcept {
    if (d.overflow) return ULLONG_MAX;
    // "-1" gives 18446744073709551615. A number that overflowed gives the same value, whatever its
    // sign.
    return d.negative ? 0ULL - d.magnitude : d.magnitude;
}

// The rough power of ten of a decimal text: enough to tell an overflow
// from an underflow.
long DecimalExponent(char const* p, char const* end) noexcept {
    // Counts digits before the point from the first non-zero one, or counts down for zeros
    // directly after the point. "0.001e5" gives -2 + 5 = 3, matching 0.1e3.
    long lead = 0;
    bool seen = false;
    while (p != end && *p >= '0' && *p <= '9') {
        if (*p != '0') seen = true;
        if (seen) ++lead;
        ++p;
    }
    if (p != end && *p == '.') {
        ++p;
        while (p != end && *p >= '0' && *p <= '9') {
            if (!seen && *p == '0') --lead;
            if (*p != '0') seen = true;
            ++p;
        }
    }
    long exponent = 0;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool minus = p != end && *p == '-';
        if (p != end && (*p == '-' || *p == '+')) ++p;
        // Exponent digits past the cap are skipped but not added, so a very long exponent cannot
        // overflow.
        for (; p != end && *p >= '0' && *p <= '9'; ++p)
            if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
        if (minus) exponent = -exponent;
    }
    return lead + exponent;
}

}  // namespace

char16_t* u_ltou(long v, char16_t* buf) noexcept { return WriteSigned(v, buf); }
char16_t* u_ultous(unsigned long v, char16_t* buf) noexcept { return WriteUnsigned(v, false, buf); }
char16_t* u_lltou(long long v, char16_t* buf) noexcept { return WriteSigned(v, buf); }
char16_t* u_ulltous(unsigned long long v, char16_t* buf) noexcept {
    return WriteUnsigned(v, false, buf);
}

char16_t* u_ftos(double v, char16_t* buf) noexcept {
    char text[kMaxNumberText];
    // to_chars writes "inf", "-inf" and "nan" for the special values.
    auto r = std::to_chars(text, text + sizeof text - 1, v);
    if (r.ec != std::errc()) {
        text[0] = '0';
        r.ptr = text + 1;
    }
    return Widen(text, r.ptr, buf);
}

long u_utol(char16_t const* s, char16_t const** end) noexcept { return ToSigned(ReadDigits(s, end)); }
long long u_utoll(char16_t const* s, char16_t const** end) noexcept {
    return ToSigned(ReadDigits(s, end));
}
unsigned long u_ustoul(char16_t const* s, char16_t const** end) noexcept {
    return ToUnsigned(ReadDigits(s, end));
}
unsigned long long u_ustoull(char16_t const* s, char16_t const** end) noexcept {
    return ToUnsigned(ReadDigits(s, end));
}

double u_utof(char16_t const* s, char16_t const** end) noexcept {
    // Set first, so the early returns below report that nothing was read.
    if (end) *end = s;
    if (s == nullptr) return 0.0;
    char16_t const* p = s;
    while (IsSpace(*p)) ++p;
    // Only ASCII can belong to a number; copy at most a number's worth.
    char text[512];
    std::size_t n = 0;
    // One char per unit keeps indexes in text and p equal, which the computation of end relies on.
    while (n + 1 < sizeof text && p[n] != 0 && p[n] < 0x80) {
        text[n] = static_cast<char>(p[n]);
        ++n;
    }
    text[n] = 0;
    // from_chars ignores the C locale's decimal point; the sign is ours.
    char const* at = text;
    // from_chars does not accept a leading plus, so the sign is taken off here and applied at the
    // end; "-0" thus gives negative zero.
    bool negative = *at == '-';
    if (*at == '+' || *at == '-') ++at;
    double v = 0.0;
    auto r = std::from_chars(at, text + n, v, std::chars_format::general);
    if (r.ptr == at) return 0.0;
    // An out-of-range text still tells how far it reached; hold it at the limit.
    if (r.ec == std::errc::result_out_of_range) v = DecimalExponent(at, r.ptr) > 0 ? HUGE_VAL : 0.0;
    if (end) *end = p + (r.ptr - text);
    return negative ? -v : v;
}

}  // namespace orx
