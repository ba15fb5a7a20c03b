/*
 * Packs moments into DateTimeEncoded in the local time zone. Both functions break seconds down
 * with localtime_r, which fills the caller's own tm, then shift its fields for Make, since tm
 * counts years from 1900 and months from 0.
 */
#include "zshared/values/date_time_encoded.h"

#include <sys/time.h>

#include <limits>
#include <time.h>

namespace orx {

DateTimeEncoded GetCurrentDateTime() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    time_t secs = tv.tv_sec;
    tm local{};
    localtime_r(&secs, &local);
    return DateTimeEncoded::Make(
        local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
        static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_hour),
        static_cast<unsigned>(local.tm_min), static_cast<unsigned>(local.tm_sec),
        static_cast<unsigned>(tv.tv_usec / 1000));
}

bool LocalDateTimeOfMilliseconds(std::uint64_t milliseconds, DateTimeEncoded& out) {
    std::uint64_t const seconds = milliseconds / 1000;
    // Checked before the cast, which could otherwise turn a count too large for time_t into
    // another moment.
    if (seconds > static_cast<std::uint64_t>(std::numeric_limits<time_t>::max())) return false;
    time_t const secs = static_cast<time_t>(seconds);
    tm local{};
    // Null means the year does not fit in tm; out stays untouched on both failures.
    if (!localtime_r(&secs, &local)) return false;
    out = DateTimeEncoded::Make(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_hour),
                                static_cast<unsigned>(local.tm_min), static_cast<unsigned>(local.tm_sec));
    return true;
}

}  // namespace orx
