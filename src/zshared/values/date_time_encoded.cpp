#include "zshared/values/date_time_encoded.h"

#include <sys/time.h>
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

}  // namespace orx
