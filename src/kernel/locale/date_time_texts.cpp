#include "kernel/locale/date_time_texts.h"

#include <cstdio>
#include <cstring>

#include "zshared/values/dt_format.h"

namespace orx {

namespace {

// Date and time texts are short; a longer one is no text of either kind
// (and would not fit the narrow copy that the scanner reads).
constexpr int kWorkSize = 32;

// The text narrowed to 8 bits for the scanner. Units beyond ASCII cannot be
// digits, so they become '?' (a separator may be one: separators are read,
// never checked). False when the text is too long or missing.
bool Narrow(char16_t const* text, char (&work)[kWorkSize], int& length) {
    if (!text) return false;
    int n = 0;
    while (text[n] != 0) {
        if (n >= kWorkSize - 1) return false;
        char16_t const c = text[n];
        work[n] = c < 0x80 ? static_cast<char>(c) : '?';
        ++n;
    }
    work[n] = 0;
    length = n;
    return true;
}

bool Contains(char16_t const* text, int length, char16_t c) {
    for (int i = 0; i < length; ++i)
        if (text[i] == c) return true;
    return false;
}

}  // namespace

bool StringToDate(char16_t const* text, std::int32_t* year, std::uint16_t* month, std::uint16_t* day,
                  DTFormat const* format) {
    char work[kWorkSize];
    int length = 0;
    if (!format || !year || !month || !day || !Narrow(text, work, length)) return true;

    if (Contains(text, length, format->mDateSep)) {
        char const* at = work;
        bool const negative = *at == '-';
        if (negative) ++at;
        char sep1 = 0, sep2 = 0;
        switch (format->mDateFormat) {
            case kMDY: std::sscanf(at, "%hu%c%hu%c%d", month, &sep1, day, &sep2, year); break;
            case kDMY: std::sscanf(at, "%hu%c%hu%c%d", day, &sep1, month, &sep2, year); break;
            case kYMD: std::sscanf(at, "%d%c%hu%c%hu", year, &sep1, month, &sep2, day); break;
            default: break;
        }
        if (negative) *year = -*year;
        if (format->mCenturyBound != 0 && *year >= 0 && *year <= 99)
            *year += static_cast<std::int32_t>(*year > format->mCenturyBound ? format->mCentury1
                                                                                : format->mCentury2);
        return false;
    }
    if (length >= 3 && text[2] == format->mTimeSep) {
        *year = 0;
        *month = 0;
        *day = 0;
        return false;
    }
    return true;
}

bool StringToTime(char16_t const* text, std::uint16_t* hours, std::uint16_t* minutes, std::uint16_t* seconds,
                  std::uint16_t* milliseconds, DTFormat const* format) {
    char work[kWorkSize];
    int length = 0;
    if (!format || !hours || !minutes || !seconds || !milliseconds || !Narrow(text, work, length)) return true;

    *milliseconds = 0;
    char const* from = nullptr;
    if (char const* blank = std::strchr(work, ' ')) from = blank;
    else if (Contains(text, length, format->mTimeSep)) from = work;
    if (from) {
        char sep1 = 0, sep2 = 0, sep3 = 0;
        std::sscanf(from, "%hu%c%hu%c%hu%c%hu", hours, &sep1, minutes, &sep2, seconds, &sep3, milliseconds);
        return false;
    }
    if (Contains(text, length, format->mDateSep)) {
        *hours = 0;
        *minutes = 0;
        *seconds = 0;
        return false;
    }
    return true;
}

}  // namespace orx
