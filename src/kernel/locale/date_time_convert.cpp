// Strict date and time texts.
#include "kernel/locale/date_time_convert.h"

#include <cstdio>

#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"
#include "zshared/values/date_time_encoded.h"
#include "zshared/values/dt_format.h"

namespace orx {
namespace {

// A read position over text it does not own. Take leaves the position alone when it fails, which
// is what makes optional parts possible; a failed Number may already have moved it, so callers
// give up the reading or start again with a new Cursor.
struct Cursor {
    std::u16string_view text;
    std::size_t at = 0;

    bool AtEnd() const { return at >= text.size(); }
    char16_t Peek() const { return AtEnd() ? 0 : text[at]; }
    void SkipBlanks() {
        while (!AtEnd() && (text[at] == u' ' || text[at] == u'\t')) ++at;
    }
    bool Take(char16_t c) {
        if (Peek() != c) return false;
        ++at;
        return true;
    }
    // A number of 1 to maxDigits digits; the count of digits read in `digits`.
    bool Number(long long& value, int maxDigits, int* digits = nullptr) {
        int n = 0;
        value = 0;
        while (!AtEnd() && text[at] >= u'0' && text[at] <= u'9') {
            // One digit too many refuses the text instead of leaving the rest for the next part:
            // "123" with maxDigits 2 fails at the 3. The callers' limits, at most 9, also keep the
            // value far from overflow.
            if (n == maxDigits) return false;
            value = value * 10 + (text[at] - u'0');
            ++at;
            ++n;
        }
        if (digits) *digits = n;
        return n > 0;
    }
};

// The form every format reads besides its own: ISO 8601, the text a date
// value writes. Its year has four digits, so no two-digit year of another
// format is taken for one.
DTFormat const& IsoFormat() {
    // One object for the whole run, because IsIso compares addresses.
    static DTFormat const kIso = [] {
        DTFormat f;
        f.mDateSep = u'-';
        f.mTimeSep = u':';
        f.mDateFormat = kYMD;
        f.mCenturyBound = 0;
        return f;
    }();
    return kIso;
}

// Identity, not equality: a database format with the same fields is not ISO here, so its short
// years still go through ExpandYear.
bool IsIso(DTFormat const& format) { return &format == &IsoFormat(); }

bool ReadDate(Cursor& c, DTFormat const& format, std::uint32_t& encoded, bool zeroDate) {
    c.SkipBlanks();
    // The sign is tried only when the year comes first; in the other orders a leading "-" makes
    // the first Number fail.
    bool negative = format.mDateFormat == kYMD && c.Take(u'-');
    long long parts[3];
    int digits[3];
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && !c.Take(format.mDateSep)) return false;
        // The middle part is a month or a day in every order. Either outer part may be the year,
        // so both may have 7 digits here, and the one that is not the year is held to 2 further
        // down.
        if (!c.Number(parts[i], i == 0 || i == 2 ? 7 : 2, &digits[i])) return false;
    }
    // Must come before the range checks, which refuse month 0 and day 0. It also precedes the ISO
    // digit count, so "0-0-0" passes as the zero date.
    if (zeroDate && !negative && parts[0] == 0 && parts[1] == 0 && parts[2] == 0) {
        encoded = 0;
        return true;
    }
    long long year, month, day;
    int yearDigits;
    switch (format.mDateFormat) {
        case kMDY: month = parts[0], day = parts[1], year = parts[2], yearDigits = digits[2]; break;
        case kDMY: day = parts[0], month = parts[1], year = parts[2], yearDigits = digits[2]; break;
        default: year = parts[0], month = parts[1], day = parts[2], yearDigits = digits[0]; break;
    }
    if ((format.mDateFormat == kYMD && (digits[1] > 2 || digits[2] > 2)) ||
        (format.mDateFormat != kYMD && (digits[0] > 2 || digits[1] > 2)))
        return false;
    if (IsIso(format) && yearDigits != 4) return false;
    // The digits written decide, not the value: "50" goes through the century rule, "0050" stays
    // the year 50, and a negative year is never moved.
    if (negative) year = -year;
    else if (yearDigits <= 2) year = format.ExpandYear(static_cast<std::int32_t>(year));
    // Seven digits reach 9999999, beyond the largest year of 4194303, so this check has to come
    // before the narrowing casts below.
    if (year < kMinEncodedYear || year > kMaxEncodedYear) return false;
    if (month < 1 || month > 12) return false;
    if (day < 1 || day > DaysInMonth(static_cast<std::int32_t>(year), static_cast<unsigned>(month))) return false;
    encoded = DateEncoded::Make(static_cast<std::int32_t>(year), static_cast<unsigned>(month),
                                static_cast<unsigned>(day)).encoded;
    return true;
}

// Seconds are optional, and a fraction is read only after them. In "12:30.5" the ".5" stays
// unread, and the callers' end check then refuses the text.
bool ReadTime(Cursor& c, DTFormat const& format, std::uint32_t& encoded) {
    c.SkipBlanks();
    long long hour, minute, second = 0, ms = 0;
    if (!c.Number(hour, 2) || !c.Take(format.mTimeSep) || !c.Number(minute, 2)) return false;
    if (c.Take(format.mTimeSep)) {
        if (!c.Number(second, 2)) return false;
        if (c.Take(u'.')) {
            int digits = 0;
            long long fraction = 0;
            // The digit count keeps leading zeros meaningful: ".05" reads as 5 with 2 digits and
            // scales to 50 ms. Extra digits are cut, not rounded: ".1239" gives 123.
            if (!c.Number(fraction, 9, &digits)) return false;
            // The first three digits are the milliseconds.
            while (digits > 3) fraction /= 10, --digits;
            while (digits < 3) fraction *= 10, ++digits;
            ms = fraction;
        }
    }
    if (hour > 23 || minute > 59 || second > 59) return false;
    encoded = TimeEncoded::Make(static_cast<unsigned>(hour), static_cast<unsigned>(minute),
                                static_cast<unsigned>(second), static_cast<unsigned>(ms)).encoded;
    return true;
}

// Moves the cursor past the blanks even when it answers false, so a time may start right there.
bool AtEndAfterBlanks(Cursor& c) {
    c.SkipBlanks();
    return c.AtEnd();
}

}  // namespace

// 2000 is a leap year and 1900 is not. Only remainders of 0 are tested, so negative years work
// too: -4 is a leap year.
bool IsLeapYear(std::int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

long long DaysFromCivil(long long year, unsigned month, unsigned day) {
    // Years start in March, so the leap day is the last day of a year.
    year -= month <= 2 ? 1 : 0;
    // Division rounds towards zero, so 399 is subtracted from negative years to round down: year
    // -1 gives era -1 and yoe 399. This keeps yoe within 0 to 399.
    long long era = (year >= 0 ? year : year - 399) / 400;
    long long yoe = year - era * 400;
    long long mp = (month + 9) % 12;
    // With March as month 0, (153 * mp + 2) / 5 is the number of days before the month: 31 for
    // April (mp 1), 61 for May (mp 2).
    long long doy = (153 * mp + 2) / 5 + day - 1;
    long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 Gregorian years have 146097 days. 0000-03-01 gives 0 and the day before it, 0000-02-29,
    // gives -146097 + 146096 = -1.
    return era * 146097 + doe;
}

unsigned DaysInMonth(std::int32_t year, unsigned month) {
    static unsigned const kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Also keeps the table index below within 0 to 11.
    if (month < 1 || month > 12) return 0;
    if (month == 2 && IsLeapYear(year)) return 29;
    return kDays[month - 1];
}

namespace {

// Declared ahead because TextToTime falls back on it.
bool TextToDateTime(std::u16string_view text, DTFormat const& format, std::int64_t& encoded, bool zeroDate);

bool TextToDate(std::u16string_view text, DTFormat const& format, std::uint32_t& encoded, bool zeroDate) {
    encoded = 0;
    Cursor c{text};
    std::uint32_t date = 0;
    if (!ReadDate(c, format, date, zeroDate)) return false;
    // A time after the date is allowed and not read.
    if (!AtEndAfterBlanks(c)) {
        // The "T" is optional, since blanks alone may separate the two parts; the result of Take
        // is therefore ignored.
        c.Take(u'T');
        std::uint32_t time;
        // The time's value is dropped, but it must still be valid: "2024-01-15 25:00" is refused
        // as a date.
        if (!ReadTime(c, format, time) || !AtEndAfterBlanks(c)) return false;
    }
    encoded = date;
    return true;
}

bool TextToTime(std::u16string_view text, DTFormat const& format, std::uint32_t& encoded, bool zeroDate) {
    encoded = 0;
    Cursor c{text};
    std::uint32_t time = 0;
    if (ReadTime(c, format, time) && AtEndAfterBlanks(c)) {
        encoded = time;
        return true;
    }
    // A date-time: the time after the date.
    std::int64_t dateTime = 0;
    // Starts again from the whole text, as the failed attempt may have moved the cursor. A date
    // alone succeeds here with time 0.
    if (!TextToDateTime(text, format, dateTime, zeroDate)) return false;
    encoded = DateTimeEncoded::FromValue(dateTime).time.encoded;
    return true;
}

bool TextToDateTime(std::u16string_view text, DTFormat const& format, std::int64_t& encoded, bool zeroDate) {
    encoded = 0;
    Cursor c{text};
    std::uint32_t date = 0, time = 0;
    if (!ReadDate(c, format, date, zeroDate)) return false;
    if (!AtEndAfterBlanks(c)) {
        c.Take(u'T');
        if (!ReadTime(c, format, time) || !AtEndAfterBlanks(c)) return false;
    }
    encoded = DateTimeEncoded{TimeEncoded{time}, DateEncoded{date}}.get_Value();
    return true;
}

// "MM/DD/YYYY", "hh:mm[:ss[.fff]]" ...: the form of a kind in a format.
std::string FormOf(DTFormat const& format, EDateTimeKind kind) {
    // The form is built from single-byte characters, so a separator that is a blank, a control
    // character or beyond ASCII is shown as the usual "-" or ":".
    auto ascii = [](char16_t c, char fallback) { return c > 0x20 && c < 0x7F ? static_cast<char>(c) : fallback; };
    char const d = ascii(format.mDateSep, '-'), t = ascii(format.mTimeSep, ':');
    std::string date;
    switch (format.mDateFormat) {
        case kMDY: date = std::string("MM") + d + "DD" + d + "YYYY"; break;
        case kDMY: date = std::string("DD") + d + "MM" + d + "YYYY"; break;
        default: date = std::string("YYYY") + d + "MM" + d + "DD"; break;
    }
    std::string const time = std::string("hh") + t + "mm[" + t + "ss[.fff]]";
    switch (kind) {
        case EDateTimeKind::kDate: return date;
        case EDateTimeKind::kTime: return time;
        default: return date + "[ " + time + "]";
    }
}

char const* KindWord(EDateTimeKind kind) {
    switch (kind) {
        case EDateTimeKind::kDate: return "DATE";
        case EDateTimeKind::kTime: return "TIME";
        default: return "DATETIME";
    }
}

}  // namespace

// A text of the format, else one of ISO 8601, which every format reads.
bool ConvertTextToDate(std::u16string_view text, DTFormat const& format, std::uint32_t& encoded, bool zeroDate) {
    // The second reading runs only when the first refuses. Each one resets `encoded` and uses its
    // own cursor, so nothing of a failed attempt remains.
    return TextToDate(text, format, encoded, zeroDate) || TextToDate(text, IsoFormat(), encoded, zeroDate);
}

bool ConvertTextToTime(std::u16string_view text, DTFormat const& format, std::uint32_t& encoded, bool zeroDate) {
    // Four attempts in order: a time, then a date-time, in the given format; then the same two in
    // ISO.
    return TextToTime(text, format, encoded, zeroDate) || TextToTime(text, IsoFormat(), encoded, zeroDate);
}

bool ConvertTextToDateTime(std::u16string_view text, DTFormat const& format, std::int64_t& encoded, bool zeroDate) {
    return TextToDateTime(text, format, encoded, zeroDate) || TextToDateTime(text, IsoFormat(), encoded, zeroDate);
}

String DateTimeFormText(DTFormat const& format, EDateTimeKind kind) {
    std::string const own = FormOf(format, kind), iso = FormOf(IsoFormat(), kind);
    // A form equal to the ISO one is named once. For a time only the separator counts, so any
    // format using ":" gives just "hh:mm[:ss[.fff]]".
    return String::fromUtf8(own == iso ? own : own + " or " + iso);
}

// Builds, for example: DATE '13/40/2024' for column 'Born': expected MM/DD/YYYY or YYYY-MM-DD.
void ThrowInvalidDateTimeText(String const& text, EDateTimeKind kind, DTFormat const& format, String const& column) {
    String message(KindWord(kind));
    message << " '" << text << "'";
    if (!column.isEmpty()) message << " for column '" << column << "'";
    message << ": expected " << DateTimeFormText(format, kind);
    throw zsql::xDataSQLError(kErrInvalidDateTimeFormat, message);
}

std::int64_t ReadDateTimeText(std::u16string_view text, EDateTimeKind kind, DTFormat const& format,
                              String const& column) {
    bool read = false;
    std::int64_t result = 0;
    switch (kind) {
        case EDateTimeKind::kDate: {
            std::uint32_t d = 0;
            read = ConvertTextToDate(text, format, d, true);
            // The signed cast makes a date whose top bit is set a negative result; the time below
            // is widened unsigned and never becomes negative.
            result = static_cast<std::int32_t>(d);
            break;
        }
        case EDateTimeKind::kTime: {
            std::uint32_t t = 0;
            read = ConvertTextToTime(text, format, t, true);
            result = t;
            break;
        }
        default: read = ConvertTextToDateTime(text, format, result, true); break;
    }
    if (!read) ThrowInvalidDateTimeText(String(text.data(), static_cast<int>(text.size())), kind, format, column);
    return result;
}

std::int64_t ReadComparedDateTime(std::u16string_view text, DTFormat const& format) {
    std::int64_t dateTime = 0;
    // The date-time must be tried first: ConvertTextToTime also accepts "2024-01-15 10:00" but
    // would keep only 10:00, and the comparison would lose the date.
    if (ConvertTextToDateTime(text, format, dateTime, true)) return dateTime;
    std::uint32_t time = 0;
    if (ConvertTextToTime(text, format, time, true)) return time;
    ThrowInvalidDateTimeText(String(text.data(), static_cast<int>(text.size())), EDateTimeKind::kDateTime, format);
}

String FormatEncodedDate(std::uint32_t encoded, DTFormat const& format) {
    DateEncoded d{encoded};
    return String(format.FormatDate(d.get_Year(), static_cast<std::int32_t>(d.get_Month()),
                                    static_cast<std::int32_t>(d.get_Day())).c_str());
}

String FormatEncodedTime(std::uint32_t encoded, DTFormat const& format) {
    TimeEncoded t{encoded};
    // The text is built from 8-bit characters, so a separator beyond ASCII is written as ":".
    char sep = static_cast<char>(format.mTimeSep < 0x80 ? format.mTimeSep : u':');
    char text[40];
    if (t.get_Milliseconds() != 0)
        std::snprintf(text, sizeof text, "%02u%c%02u%c%02u.%03u", t.get_Hour(), sep, t.get_Minute(), sep,
                      t.get_Second(), t.get_Milliseconds());
    else
        std::snprintf(text, sizeof text, "%02u%c%02u%c%02u", t.get_Hour(), sep, t.get_Minute(), sep, t.get_Second());
    return String(text);
}

String FormatEncodedDateTime(std::int64_t encoded, DTFormat const& format) {
    DateTimeEncoded dt = DateTimeEncoded::FromValue(encoded);
    String text = FormatEncodedDate(dt.date.encoded, format);
    // Joined by a blank, which the readers accept between date and time.
    text << u' ' << FormatEncodedTime(dt.time.encoded, format);
    return text;
}

}  // namespace orx
