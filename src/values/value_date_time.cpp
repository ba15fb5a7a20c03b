// Text forms of the date, time and date-time values, and their makers.
#include "values/value_date_time.h"

#include <cstdio>
#include <cstdlib>

#include "zshared/values/date_time_encoded.h"
#include "zshared/values/value_factory.h"

namespace orx {
namespace date_time_text {
namespace {

// The numbers of a text in order, split at anything that is not a digit; a
// '-' right before the first number makes it negative. At most `max` parts.
int Numbers(std::string const& text, long long* out, int max) {
    int n = 0;
    std::size_t i = 0, len = text.size();
    bool negative = false;
    while (i < len && n < max) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            long long v = 0;
            while (i < len && text[i] >= '0' && text[i] <= '9') {
                // At most nine digits are taken in and later ones are skipped, so the number stays
                // below 1000000000 and fits the 32-bit casts in the callers: 12345678901 gives
                // 123456789.
                if (v < 100000000) v = v * 10 + (text[i] - '0');
                ++i;
            }
            long long part = (negative && n == 0) ? -v : v;
            out[n++] = part;
            negative = false;
        } else {
            // Only before the first number does '-' count as a sign; later it just separates, so
            // 2024-01-05 gives 2024, 1 and 5.
            if (n == 0 && c == '-') negative = true;
            ++i;
        }
    }
    // The parsers ignore the returned count and read the whole array, so places without a number
    // must hold 0; an empty text gives zeros throughout.
    for (int k = n; k < max; ++k) out[k] = 0;
    return n;
}

std::string Date(std::int32_t encoded) {
    DateEncoded d{static_cast<std::uint32_t>(encoded)};
    char buf[32];
    // The width counts the sign, so a negative year needs 5 to keep four digits: year -5 prints as
    // -0005, where %04d would give -005.
    std::snprintf(buf, sizeof buf, d.get_Year() < 0 ? "%05d-%02u-%02u" : "%04d-%02u-%02u", d.get_Year(), d.get_Month(),
                  d.get_Day());
    return buf;
}

std::string Time(std::uint32_t encoded) {
    TimeEncoded t{encoded};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u.%03u", t.get_Hour(), t.get_Minute(), t.get_Second(),
                  t.get_Milliseconds());
    return buf;
}

}  // namespace

std::string FormatDate(std::int32_t encoded) { return Date(encoded); }
std::string FormatTime(std::uint32_t encoded) { return Time(encoded); }

std::string FormatDateTime(std::int64_t encoded) {
    // One integer holds both halves; each is printed by the helper of the single type, so a change
    // to either form shows here too.
    DateTimeEncoded dt = DateTimeEncoded::FromValue(encoded);
    return Date(static_cast<std::int32_t>(dt.date.encoded)) + " " + Time(dt.time.encoded);
}

// Only the year can come out negative, since Numbers applies a sign to the first number alone; the
// unsigned casts of month and day never see a negative number.
std::int32_t ParseDate(std::string const& text) {
    long long p[3];
    Numbers(text, p, 3);
    return static_cast<std::int32_t>(
        DateEncoded::Make(static_cast<std::int32_t>(p[0]), static_cast<unsigned>(p[1]), static_cast<unsigned>(p[2])).encoded);
}

std::uint32_t ParseTime(std::string const& text) {
    long long p[4];
    Numbers(text, p, 4);
    return TimeEncoded::Make(static_cast<unsigned>(p[0]), static_cast<unsigned>(p[1]), static_cast<unsigned>(p[2]),
                             static_cast<unsigned>(p[3]))
        .encoded;
}

std::int64_t ParseDateTime(std::string const& text) {
    long long p[7];
    // The seven numbers run from year to milliseconds; a date alone, such as 2024-01-05, leaves
    // zeros for the four time parts.
    Numbers(text, p, 7);
    return DateTimeEncoded::Make(static_cast<std::int32_t>(p[0]), static_cast<unsigned>(p[1]),
                                 static_cast<unsigned>(p[2]), static_cast<unsigned>(p[3]),
                                 static_cast<unsigned>(p[4]), static_cast<unsigned>(p[5]), static_cast<unsigned>(p[6]))
        .get_Value();
}

}  // namespace date_time_text

namespace internal {
namespace {

template <class Plain, class Nullable>
smart_ptr<I_Value> Make(std::uint32_t, std::uint32_t flags, void*, void*) {
    // The flags choose the class at each creation, so one maker per type code serves both forms;
    // the other arguments are not used.
    if (flags & kValueNullable) return smart_ptr<I_Value>(static_cast<I_Value*>(new Nullable()));
    return smart_ptr<I_Value>(static_cast<I_Value*>(new Plain()));
}

}  // namespace

void RegisterDateTimeValues() {
    RegisterValueMaker(kTypeDate, Make<Value_date, Value_date_null>);
    RegisterValueMaker(kTypeTime, Make<Value_time, Value_time_null>);
    RegisterValueMaker(kTypeDateTime, Make<Value_datetime, Value_datetime_null>);
}

}  // namespace internal
}  // namespace orx
