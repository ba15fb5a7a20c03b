// The three logs of the kernel: Warnings (engine warnings and output
// messages), Tunes (tuning notes) and Reports (the reports product). Each
// writes to a text file made on first use while bit 0 of its mode is set;
// warnings, tuning notes and output messages also go into the per-query
// arrays that the SQL layer installs around a query.
//
// Each log has its own recursive lock, held for a whole logging call: lines
// of one log never interleave, and a logging call may log again. Failures
// to make or write a file never reach the caller.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/logs/log_modes.h"
#include "values/array_forms.h"
#include "zshared/streams/i_stream.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

using LogArray = ArrayOfClasses<String>;
using LogArrayPtr = smart_ptr<LogArray>;

// The per-query arrays: process-wide, empty at load; every thread that logs
// while one is installed appends to it.
extern LogArrayPtr gWarnings;
extern LogArrayPtr gTunes;
extern LogArrayPtr gOutputs;

// The UTF-16 LogWarning stops appending to gWarnings at this many items.
inline constexpr std::uint32_t kMaxQueryWarnings = 40000;

// The names the log files start with; a host may change them before the
// first message of the log.
extern char const* gWarningLogName;
extern char const* gTuneLogName;
extern char const* gReportsLogName;

// Logs a warning: counts it in the kernel statistics, appends
// "prefix : text" to gWarnings when installed, and writes the line to the
// Warnings log when bit 0 of gWarningsMode is set. A null text logs the
// prefix alone.
void LogWarning(char const* prefix, char const* text = nullptr, bool flush = false);
void LogWarning(char const* prefix, char16_t const* text, bool flush = false);
void LogWarning(char const* prefix, String const& text, bool flush = false);
inline void LogWarning(char const* prefix, std::nullptr_t, bool flush = false) {
    LogWarning(prefix, static_cast<char const*>(nullptr), flush);
}

// As LogWarning, into gTunes and the Tunes log under gTunesMode.
void LogTuneMessage(char const* prefix, char16_t const* text, bool flush = false);

// Writes to the Reports log when bit 0 of gReportsMode is set; no array,
// no counting.
void LogReportMessage(char const* prefix, char16_t const* text, bool flush = false);

// Appends the bare text to gOutputs when installed; with bit 0 of
// gWarningsMode set also counts it and writes the line to the Warnings log.
void LogOutputMessage(char const* prefix, char const* text, bool flush = false);
void LogOutputMessage(char const* prefix, char16_t const* text, bool flush = false);

// The log's stream, with the file and its banner made on first use; null
// when the file cannot be made (bit 0 of the mode is then cleared, on a
// kernel thread in its own copy only).
I_OStream* GetWarningsLog();
I_OStream* GetTunesLog();
I_OStream* GetReportsLog();

// Installs the per-query arrays (null removes one) and sets or clears bit 1
// of gWarningsMode and gTunesMode to match.
void InitQueryOptions(LogArrayPtr warnings, LogArrayPtr tunes, LogArrayPtr outputs);

// For its scope the per-query warnings array takes nothing: what runs is
// the system's own work, not something the statement's user asked for
// (the Warnings log file still gets it).
class StQueryWarningsHeldOff {
public:
    StQueryWarningsHeldOff();
    ~StQueryWarningsHeldOff();
    StQueryWarningsHeldOff(StQueryWarningsHeldOff const&) = delete;
    StQueryWarningsHeldOff& operator=(StQueryWarningsHeldOff const&) = delete;

private:
    LogArrayPtr mHeld;
};

// The on/off settings behind the properties WarningMode, TuneMode and
// ReportLogMode: bit 0 of the mode, on a kernel thread in its own copy.
bool GetLogToFile(GTLS_Var<unsigned short> const& mode);
void SetLogToFile(GTLS_Var<unsigned short>& mode, bool on);

// Shutdown: drops the time stamp and closes the Tunes and Warnings logs;
// the Reports log stays open until unload.
void GlobalsEx_Singletones_Cleanup();
// GlobalsEx_Singletones_Cleanup, then forgets the logs folder.
void GlobalsEx_Cleanup();
// Unload: closes the Reports log.
void CloseReportsLog();

}  // namespace orx
