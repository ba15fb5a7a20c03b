// Encoded dates, times and date-times as kept in records and values.
// Date word: year in bits 9-31 (signed), month 5-8, day 0-4. Time word:
// hour 27-31, minute 21-26, second 15-20, milliseconds 0-14. A date-time is
// the date word in the high and the time word in the low 32 bits, so that
// date-times compare in time order as signed 64-bit numbers.
#pragma once

#include <cstdint>

namespace orx {

struct DateEncoded {
    std::uint32_t encoded = 0;

    static DateEncoded Make(std::int32_t year, unsigned month, unsigned day) {
        return DateEncoded{(static_cast<std::uint32_t>(year) << 9) | ((month & 0xFu) << 5) |
                           (day & 0x1Fu)};
    }
    std::int32_t get_Year() const { return static_cast<std::int32_t>(encoded) >> 9; }
    unsigned get_Month() const { return (encoded >> 5) & 0xFu; }
    unsigned get_Day() const { return encoded & 0x1Fu; }
};

struct TimeEncoded {
    std::uint32_t encoded = 0;

    static TimeEncoded Make(unsigned hour, unsigned minute, unsigned second, unsigned ms = 0) {
        return TimeEncoded{((hour & 0x1Fu) << 27) | ((minute & 0x3Fu) << 21) |
                           ((second & 0x3Fu) << 15) | (ms & 0x7FFFu)};
    }
    unsigned get_Hour() const { return encoded >> 27; }
    unsigned get_Minute() const { return (encoded >> 21) & 0x3Fu; }
    unsigned get_Second() const { return (encoded >> 15) & 0x3Fu; }
    unsigned get_Milliseconds() const { return encoded & 0x7FFFu; }
};

// In memory the time word comes first.
struct DateTimeEncoded {
    TimeEncoded time;
    DateEncoded date;

    static DateTimeEncoded Make(std::int32_t year, unsigned month, unsigned day, unsigned hour,
                                unsigned minute, unsigned second, unsigned ms = 0) {
        return DateTimeEncoded{TimeEncoded::Make(hour, minute, second, ms),
                               DateEncoded::Make(year, month, day)};
    }
    static DateTimeEncoded FromValue(std::int64_t v) {
        auto u = static_cast<std::uint64_t>(v);
        return DateTimeEncoded{TimeEncoded{static_cast<std::uint32_t>(u)},
                               DateEncoded{static_cast<std::uint32_t>(u >> 32)}};
    }
    std::int64_t get_Value() const {
        return static_cast<std::int64_t>((static_cast<std::uint64_t>(date.encoded) << 32) |
                                         time.encoded);
    }
};

// The current local date and time, to the millisecond.
DateTimeEncoded GetCurrentDateTime();

// The local date and time of a moment given in milliseconds since
// 1970-01-01 00:00 UTC, to the second (the milliseconds dropped); false
// when the calendar cannot show it.
bool LocalDateTimeOfMilliseconds(std::uint64_t milliseconds, DateTimeEncoded& out);

}  // namespace orx
