/*
 * Makes the local-time stamps for log lines and log file names. GetLogTimeStamp creates the shared
 * object on demand and keeps the name stamp in it, while line stamps are formatted afresh into a
 * buffer of the calling thread. Creating, using and releasing the shared object happen under one
 * lock.
 */
#include "kernel/logs/log_time_stamp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "zshared/threads/log_locks.h"

namespace orx {

smart_ptr<LogTimeStamp> gTimeStampPtr;

namespace {

std::tm LocalNow() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    // The reentrant form fills our own struct, so no static buffer is shared with other threads.
    localtime_r(&now, &parts);
    return parts;
}

// "%.4ld%.2u%.2u%c%.2u%.2u%.2u" followed by `tail`, cut to the buffer
// whatever the year.
void FormatStamp(char* buffer, std::size_t size, char const* tail) {
    std::tm t = LocalNow();
    char scratch[96];
    std::snprintf(scratch, sizeof scratch, "%.4ld%.2u%.2u%c%.2u%.2u%.2u%s", static_cast<long>(t.tm_year) + 1900,
                  static_cast<unsigned>(t.tm_mon + 1), static_cast<unsigned>(t.tm_mday), '_',
                  static_cast<unsigned>(t.tm_hour), static_cast<unsigned>(t.tm_min),
                  static_cast<unsigned>(t.tm_sec), tail);
    // A line stamp has 18 characters and just fits its 19 bytes with the zero. A five-digit year
    // would make 19 characters, and the last space would be cut.
    std::size_t n = std::min(std::strlen(scratch), size - 1);
    std::memcpy(buffer, scratch, n);
    buffer[n] = 0;
}

}  // namespace

char const* LogTimeStamp::get_NameStamp() {
    // Takes no lock itself; GetLogTimeStamp holds the lock around this call.
    if (!mNameStampMade) {
        FormatStamp(mNameStamp, sizeof mNameStamp, "");
        mNameStampMade = true;
    }
    return mNameStamp;
}

void LogTimeStamp::FormatLineStamp(char (&buffer)[kLineStampSize]) {
    FormatStamp(buffer, sizeof buffer, " : ");
}

char const* GetLogTimeStamp(bool forName) {
    std::lock_guard<std::recursive_mutex> lock(GetLogTimeStampLock());
    if (!gTimeStampPtr) gTimeStampPtr = new LogTimeStamp;
    if (forName) return gTimeStampPtr->get_NameStamp();
    // Each thread has its own line stamp, so two threads writing to two
    // logs at once never share a buffer.
    thread_local char lineStamp[LogTimeStamp::kLineStampSize];
    LogTimeStamp::FormatLineStamp(lineStamp);
    return lineStamp;
}

void ReleaseLogTimeStamp() {
    std::lock_guard<std::recursive_mutex> lock(GetLogTimeStampLock());
    gTimeStampPtr = nullptr;
}

}  // namespace orx
