// The time stamps of the logs: a line stamp ("20240131_235959 : ") at the
// start of every message line, and a name stamp ("20240131_235959") made once
// and shared by the file names of all three logs until shutdown.
#pragma once

#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

// Holds the name stamp, made at the first request. Reference counted; the
// process-wide instance lives in gTimeStampPtr from first use to shutdown.
class LogTimeStamp : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    static constexpr int kLineStampSize = 19;  // "YYYYMMDD_HHMMSS : " and a zero
    static constexpr int kNameStampSize = 16;  // "YYYYMMDD_HHMMSS" and a zero

    void* QueryInterface(unsigned int) const override { return nullptr; }

    // The name stamp, made on the first call from the local time.
    char const* get_NameStamp();
    // Writes the line stamp of the current local time into `buffer`.
    static void FormatLineStamp(char (&buffer)[kLineStampSize]);

private:
    bool mNameStampMade = false;
    char mNameStamp[kNameStampSize] = {};
};

extern smart_ptr<LogTimeStamp> gTimeStampPtr;

// The name stamp when forName is true, otherwise a fresh line stamp. A line
// stamp lives in storage of the calling thread, valid until that thread's
// next call; the name stamp stays valid until ReleaseLogTimeStamp.
char const* GetLogTimeStamp(bool forName);

// Drops the process-wide object (shutdown); the next start makes a new
// name stamp.
void ReleaseLogTimeStamp();

}  // namespace orx
