// What a number or a text must be to fit a type.
#include "kernel/objects/value_fit.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"
#include "zshared/strings/number_text.h"
#include "zshared/strings/sql_type_names.h"
#include "zshared/values/field_types.h"

namespace orx {

// Fills in the range of one type code. The minimum is signed and the maximum unsigned so that one
// struct can describe both 64-bit types; on false the range stays as the caller left it.
bool IntegerTypeRange(std::uint32_t type, IntegerRange& range) {
    constexpr long long kIntMin = std::numeric_limits<int>::min();
    constexpr unsigned long long kIntMax = std::numeric_limits<int>::max();
    constexpr unsigned long long kUIntMax = std::numeric_limits<unsigned int>::max();
    switch (type) {
        case kTypeByte: range = {0, 255}; return true;
        case kTypeShort: range = {-32768, 32767}; return true;
        case kTypeUShort: range = {0, 65535}; return true;
        // Medium holds the whole 32 bits, as Long does.
        case kTypeMedium:
        case kTypeLong: range = {kIntMin, kIntMax}; return true;
        case kTypeUMedium:
        case kTypeULong: range = {0, kUIntMax}; return true;
        case kTypeLLong:
            range = {std::numeric_limits<long long>::min(),
                     static_cast<unsigned long long>(std::numeric_limits<long long>::max())};
            return true;
        case kTypeULLong: range = {0, std::numeric_limits<unsigned long long>::max()}; return true;
        default: return false;
    }
}

namespace {

constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

// Rounds or truncates first and tests the result, so the rule can decide the fit: 255.5 for Byte
// becomes 256 under kRound and is refused, but 255 under kTruncate and fits. bits is written only
// on success.
bool FitReal(double d, IntegerRange const& range, RealToInteger rule, long long& bits) {
    // An ordered comparison with NaN is false, so NaN would slip through the bound tests below to
    // a cast that has no defined result.
    if (std::isnan(d)) return false;
    double const r = rule == RealToInteger::kRound ? std::round(d) : std::trunc(d);
    // -0.4 becomes -0.0 under either rule, which isn't below 0, so the unsigned types take it as
    // 0.
    if (r < static_cast<double>(range.min)) return false;
    if (range.max == std::numeric_limits<unsigned long long>::max()) {
        if (r > kTwoTo64) return false;
        // 2^64 is the real nearest to the top: the top.
        unsigned long long const u = r >= kTwoTo64 ? range.max : static_cast<unsigned long long>(r);
        // The top, 2^64 - 1, leaves here as -1, the same 64 bits.
        bits = static_cast<long long>(u);
        return true;
    }
    if (range.max == static_cast<unsigned long long>(std::numeric_limits<long long>::max())) {
        // The largest long long, 2^63 - 1, has no exact double and converts to 2^63, so a test
        // with > against it would admit 2^63 and overflow the cast.
        if (r >= kTwoTo63) return false;
    } else if (r > static_cast<double>(range.max)) {
        return false;
    }
    bits = static_cast<long long>(r);
    return true;
}

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

bool FitInteger(SqlNumber const& number, IntegerRange const& range, RealToInteger rule, long long& bits) {
    switch (number.kind) {
        case SqlNumber::kSigned:
            if (number.i < range.min) return false;
            // The sign test comes first because a negative number cast to unsigned turns huge: -1
            // would become 2^64 - 1 and fail against a smaller maximum.
            if (number.i > 0 && static_cast<unsigned long long>(number.i) > range.max) return false;
            bits = number.i;
            return true;
        case SqlNumber::kUnsigned:
            if (number.u > range.max) return false;
            bits = static_cast<long long>(number.u);
            return true;
        case SqlNumber::kReal: return FitReal(number.d, range, rule, bits);
    }
    return false;
}

// Checks the grammar by hand while copying the number to ASCII, then leaves the conversion to
// std::from_chars. The hand check is what keeps out "inf" and "nan", which from_chars reads as
// reals. number is written only on success.
bool ReadNumberText(std::u16string_view text, SqlNumber& number) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsSpace(text[begin])) ++begin;
    while (end > begin && IsSpace(text[end - 1])) --end;
    // The number in ASCII, checked as it is copied.
    std::string ascii;
    ascii.reserve(end - begin);
    std::size_t k = begin;
    bool negative = false;
    // The sign is remembered, not copied: from_chars takes no leading plus, and the magnitude is
    // read unsigned so that it can reach 2^64 - 1.
    if (k < end && (text[k] == u'+' || text[k] == u'-')) negative = text[k++] == u'-';
    std::size_t digits = 0;
    for (; k < end && IsDigit(text[k]); ++k, ++digits) ascii += static_cast<char>(text[k]);
    bool real = false;
    if (k < end && text[k] == u'.') {
        real = true;
        ascii += '.';
        for (++k; k < end && IsDigit(text[k]); ++k, ++digits) ascii += static_cast<char>(text[k]);
    }
    // digits counts both sides of the point, so "5." and ".5" pass while "." alone doesn't.
    if (digits == 0) return false;
    if (k < end && (text[k] == u'e' || text[k] == u'E')) {
        real = true;
        ascii += 'e';
        ++k;
        if (k < end && (text[k] == u'+' || text[k] == u'-')) ascii += static_cast<char>(text[k++]);
        std::size_t exponent = 0;
        for (; k < end && IsDigit(text[k]); ++k, ++exponent) ascii += static_cast<char>(text[k]);
        if (exponent == 0) return false;
    }
    if (k != end) return false;
    char const* const first = ascii.data();
    char const* const last = first + ascii.size();
    if (!real) {
        unsigned long long magnitude = 0;
        auto [stop, error] = std::from_chars(first, last, magnitude);
        if (error == std::errc() && stop == last) {
            constexpr unsigned long long kSignedTop = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
            // 9223372036854775807 stays signed; 9223372036854775808 is the first to become
            // unsigned.
            if (!negative && magnitude > kSignedTop) {
                number = SqlNumber::Unsigned(magnitude);
                return true;
            }
            if (magnitude <= kSignedTop) {
                long long const v = static_cast<long long>(magnitude);
                number = SqlNumber::Signed(negative ? -v : v);
                return true;
            }
            // -2^63 has its own case since its magnitude, 2^63, doesn't fit a long long and can't
            // be negated from one.
            if (negative && magnitude == kSignedTop + 1) {
                number = SqlNumber::Signed(std::numeric_limits<long long>::min());
                return true;
            }
        }
    }
    double d = 0;
    auto [stop, error] = std::from_chars(first, last, d);
    // A magnitude past the reals is an infinity, which no type holds either.
    if (error == std::errc::result_out_of_range && stop == last) d = std::numeric_limits<double>::infinity();
    else if (error != std::errc() || stop != last) return false;
    if (!real) {
        // An integer past 64 bits: a real past every integer type, also
        // where the nearest real is an end of a range (-2^63, 2^64).
        if (negative && d <= kTwoTo63) d = std::nextafter(kTwoTo63, std::numeric_limits<double>::infinity());
        // 18446744073709551616 reads as exactly 2^64, which FitReal would take as the unsigned
        // top; the next real, 2^64 + 4096, is refused.
        if (!negative && d <= kTwoTo64) d = std::nextafter(kTwoTo64, std::numeric_limits<double>::infinity());
    }
    number = SqlNumber::Real(negative ? -d : d);
    return true;
}

// Finds where the sign and digits end and hands just that slice on, so "12.7" gives 12 and "1e5"
// gives 1: the point and the exponent never reach ReadNumberText.
bool ReadLeadingInteger(std::u16string_view text, SqlNumber& number) {
    std::size_t begin = 0;
    while (begin < text.size() && IsSpace(text[begin])) ++begin;
    std::size_t end = begin;
    if (end < text.size() && (text[end] == u'+' || text[end] == u'-')) ++end;
    std::size_t const digits = end;
    while (end < text.size() && IsDigit(text[end])) ++end;
    return end > digits && ReadNumberText(text.substr(begin, end - begin), number);
}

String NumberText(SqlNumber const& number) {
    char16_t text[kMaxNumberText];
    char16_t* end = text;
    switch (number.kind) {
        case SqlNumber::kSigned: end = u_lltou(number.i, text); break;
        case SqlNumber::kUnsigned: end = u_ulltous(number.u, text); break;
        case SqlNumber::kReal: end = u_ftos(number.d, text); break;
    }
    // The text runs from the start of the buffer to the end the converter returned, so no
    // terminator is relied on.
    return String(text, end);
}

String QuotedText(std::u16string_view text) {
    constexpr std::size_t kShown = 40;
    String shown("'");
    shown << String(text.substr(0, kShown)) << "'";
    if (text.size() > kShown) shown << "...";
    return shown;
}

namespace {

// The prefix of the messages; an empty name gives no prefix rather than a lone colon.
String Named(String const& what) {
    String text;
    if (!what.isEmpty()) text << what << ": ";
    return text;
}

}  // namespace

void RefuseOutOfRange(String const& what) { throw zsql::xDataSQLError(kErrNumericValueOutOfRange, what); }

void RefuseOutOfIntegerRange(String const& what, String const& value, std::uint32_t type) {
    String text = Named(what);
    text << value;
    IntegerRange range{};
    // A type code without an integer range leaves the message at the name and the value.
    if (IntegerTypeRange(type, range))
        text << " (" << GetInternalTypeCodeString(type) << " holds " << range.min << " to " << range.max << ")";
    RefuseOutOfRange(text);
}

bool FitsLengthCuttingSpaces(std::u16string_view text, std::uint32_t length) {
    // The length test comes first: begin() + length would pass the end of a shorter text. At
    // length 2, "ab" followed by spaces fits and "ab c" doesn't; a tab isn't taken for a space.
    return text.size() <= length || std::all_of(text.begin() + length, text.end(), [](char16_t c) { return c == u' '; });
}

void RefuseOutOfFloatRange(String const& what, double value) {
    String text = Named(what);
    text << NumberText(SqlNumber::Real(value)) << " (FLOAT holds " << static_cast<double>(FLT_MAX) << " at most)";
    RefuseOutOfRange(text);
}

void RefuseRightTruncation(String const& what, std::uint32_t length, std::u16string_view text) {
    String message = Named(what);
    // size() counts the UTF-16 units of the whole text, though at most 40 of them are shown.
    message << QuotedText(text) << " has " << static_cast<unsigned int>(text.size()) << " characters, "
            << length << " fit";
    throw zsql::xDataSQLError(kErrStringRightTruncation, message);
}

void RefuseNotANumber(String const& what, std::uint32_t type, std::u16string_view text) {
    String message = Named(what);
    message << QuotedText(text) << " is no number for " << GetInternalTypeCodeString(type);
    throw zsql::xDataSQLError(kErrInvalidCharacterValueForCast, message);
}

}  // namespace orx
