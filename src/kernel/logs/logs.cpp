/*
 * Delivers warning, tune, report and output messages to arrays installed per query and to text
 * files opened on first use. A logging function takes its log's lock, appends to the array if
 * there is one, and writes a line when the mode has the file bit. GetLog opens the file and
 * WriteLine fills it; errors on either way are swallowed so that logging does not disturb the
 * caller. Output messages share the lock and the file of the warnings.
 */
#include "kernel/logs/logs.h"

#include <atomic>
#include <mutex>
#include <string>

#include "kernel/logs/log_time_stamp.h"
#include "kernel/logs/logs_folder.h"
#include "kernel/logs/statistics.h"
#include "zshared/streams/app_location.h"
#include "zshared/threads/log_locks.h"
#include "zshared/streams/text_file_stream.h"

namespace orx {

// gWarnings and gOutputs are read and changed under the warning lock, gTunes under the tunes lock.
LogArrayPtr gWarnings;
LogArrayPtr gTunes;
LogArrayPtr gOutputs;

char const* gWarningLogName = "Warnings";
char const* gTuneLogName = "Tunes";
char const* gReportsLogName = "Reports";

namespace {

constexpr char kStars[] = "*****************************************************************";
static_assert(sizeof(kStars) - 1 == 65, "the banner's rule is 65 asterisks");

// What tells the three logs apart. The stream is made once under the log's
// lock and read without it, hence atomic; the slot holds one reference.
struct LogChannel {
    // Points at the global variable, not at its text, so a name assigned before the file is opened
    // still takes effect.
    char const** name;
    char const* contents;  // the banner's second line
    char const* property;  // the SQL property that turns the log off
    // Must be recursive: the logging functions hold it when GetLog locks it again to open the
    // file.
    std::recursive_mutex& (*lock)();
    GTLS_Var<unsigned short>* mode;
    std::atomic<I_OStream*> stream{nullptr};
};

LogChannel gWarningsLog{&gWarningLogName, "This log contains warnings from Zephrine engine.",
                        "WarningMode", &GetWarningLogLock, &gWarningsMode};
LogChannel gTunesLog{&gTuneLogName, "This log contains tune info from Zephrine engine.", "TuneMode",
                     &GetTunesLogLock, &gTunesMode};
LogChannel gReportsLog{&gReportsLogName, "This log contains warnings from Zephrine reports.",
                       "ReportLogMode", &GetReportsLogLock, &gReportsMode};

void WriteBanner(I_OStream& s, LogChannel const& ch) {
    std::string banner;
    banner += kStars;
    banner += '\n';
    banner += ch.contents;
    banner += "\nThis log is useful during development and debugging.\n";
    banner += "To disable it for RELEASE, just after Zephrine.Init() do\n";
    banner += "Zephrine.SqlQuery(  \"SET PROPERTY ";
    banner += ch.property;
    banner += " TO FALSE\" );\n";
    banner += kStars;
    banner += '\n';
    s.put(banner.c_str(), static_cast<int>(banner.size()));
}

// With the name "Warnings" the file is, for example, Warnings_20240131_235959.log. A null name
// leaves only the part from the underscore on. Without a logs folder the file goes to the
// application's folder.
std::string LogFilePath(LogChannel const& ch) {
    char const* name = *ch.name ? *ch.name : "";
    std::string file = std::string(name) + "_" + GetLogTimeStamp(true) + ".log";
    PrepareLogsCatalogLocation();
    std::string folder = GetLogsCatalogLocation();
    if (folder.empty()) folder = GetAppLocationPath();
    return JoinPath(folder, file);
}

I_OStream* GetLog(LogChannel& ch) {
    // The usual case needs no lock. The acquire load pairs with the release store below, so a
    // thread that sees the pointer also sees the finished stream.
    if (I_OStream* s = ch.stream.load(std::memory_order_acquire)) return s;
    std::lock_guard<std::recursive_mutex> lock(ch.lock());
    // Looked up again because another thread may have opened the file while this one waited for
    // the lock; otherwise a second stream would replace the first.
    if (I_OStream* s = ch.stream.load(std::memory_order_acquire)) return s;
    try {
        smart_ptr<I_OStream> s = CreateTextStream(LogFilePath(ch));
        WriteBanner(*s, ch);
        s->Flush();
        // This reference belongs to the slot and is given back by CloseLog; the local smart
        // pointer drops its own on return.
        s->AddRef();
        // Stored only after the banner is written, so no message can come before it and a failure
        // on the way leaves the slot empty.
        ch.stream.store(s.get(), std::memory_order_release);
        return s.get();
    } catch (...) {
        // Off for this thread (its own copy on a kernel thread) until the
        // mode is set again; the message still reaches the arrays.
        ch.mode->set_value(static_cast<unsigned short>(ch.mode->get_value() & ~kLogModeToFile));
        return nullptr;
    }
}

void CloseLog(LogChannel& ch) {
    std::lock_guard<std::recursive_mutex> lock(ch.lock());
    // Emptying the slot first makes a second close do nothing. A later message whose mode still
    // has the file bit opens a file again.
    I_OStream* s = ch.stream.exchange(nullptr, std::memory_order_acq_rel);
    if (!s) return;
    try {
        s->Close();
    } catch (...) {
    }
    // Reached even when Close throws, so the slot's reference is not leaked.
    s->Release();
}

bool WritesToFile(LogChannel const& ch) { return (ch.mode->get_value() & kLogModeToFile) != 0; }

// The line stamp, the prefix and, with a text, " : " and the text.
template <class Char>
void WriteLine(LogChannel& ch, char const* prefix, Char const* text, bool flush) {
    // Callers hold the log's lock, which keeps the pieces of one line together when several
    // threads write.
    I_OStream* s = GetLog(ch);
    if (!s) return;
    try {
        s->put(GetLogTimeStamp(false), -1);
        if (prefix) s->put(prefix, -1);
        // A null text ends the line after the prefix, without the separator.
        if (text) {
            s->put(" : ", 3);
            s->put(text, -1);
        }
        s->put('\n');
        if (flush) s->Flush();
    } catch (...) {
        // A log that cannot be written must not fail the work being logged.
    }
}

// 8-bit texts are UTF-8; plain ASCII, the usual case, is widened in place.
void AppendText(std::u16string& out, char const* text) {
    if (!text) return;
    // Stops at the first byte that is not ASCII, or at the closing zero.
    char const* p = text;
    while (*p && static_cast<unsigned char>(*p) < 0x80) ++p;
    if (*p == 0) {
        // Each ASCII byte has the same value as its UTF-16 unit, so the bytes can be copied one by
        // one without a conversion.
        out.append(text, p);
        return;
    }
    String converted(text);
    out.append(converted.c_str(), static_cast<std::size_t>(converted.length()));
}

void AppendText(std::u16string& out, char16_t const* text) {
    if (text) out.append(text);
}

// "prefix : text", made in one piece so the string body is built once.
template <class Char>
void AppendItem(LogArray& array, char const* prefix, Char const* text) {
    try {
        std::u16string item;
        item.reserve(64);
        AppendText(item, prefix);
        // Unlike in the file, the separator is added even for a null text: the prefix "P" alone
        // gives "P : ".
        item.append(u" : ");
        AppendText(item, text);
        array.AddItem(String(std::u16string_view(item)));
    } catch (...) {
    }
}

template <class Char>
void AppendText(LogArray& array, Char const* text) {
    try {
        // Output items hold the bare text; the prefix appears only in the file.
        array.AddItem(String(text));
    } catch (...) {
    }
}

// Closes the Reports log when the library is unloaded.
struct ReportsLogCloser {
    // GlobalsEx_Singletones_Cleanup closes the other two logs but not this one. If CloseReportsLog
    // has already run, the slot is empty and this does nothing.
    ~ReportsLogCloser() { CloseReportsLog(); }
} gReportsLogCloser;

}  // namespace

void LogWarning(char const* prefix, char const* text, bool flush) {
    std::lock_guard<std::recursive_mutex> lock(GetWarningLogLock());
    gKernelStatistics.Increment(kKS_Warnings);
    if (gWarnings) AppendItem(*gWarnings, prefix, text);
    if (WritesToFile(gWarningsLog)) WriteLine(gWarningsLog, prefix, text, flush);
}

void LogWarning(char const* prefix, char16_t const* text, bool flush) {
    std::lock_guard<std::recursive_mutex> lock(GetWarningLogLock());
    gKernelStatistics.Increment(kKS_Warnings);
    // Once the array holds kMaxQueryWarnings items this overload adds no more, but the message is
    // still counted and can still reach the file.
    if (gWarnings && gWarnings->get_Count() < kMaxQueryWarnings) AppendItem(*gWarnings, prefix, text);
    if (WritesToFile(gWarningsLog)) WriteLine(gWarningsLog, prefix, text, flush);
}

void LogWarning(char const* prefix, String const& text, bool flush) { LogWarning(prefix, text.c_str(), flush); }

void LogTuneMessage(char const* prefix, char16_t const* text, bool flush) {
    std::lock_guard<std::recursive_mutex> lock(GetTunesLogLock());
    gKernelStatistics.Increment(kKS_Warnings);
    if (gTunes) AppendItem(*gTunes, prefix, text);
    if (WritesToFile(gTunesLog)) WriteLine(gTunesLog, prefix, text, flush);
}

void LogReportMessage(char const* prefix, char16_t const* text, bool flush) {
    std::lock_guard<std::recursive_mutex> lock(GetReportsLogLock());
    // Reports have no array, so a message is dropped when the file bit is off.
    if (WritesToFile(gReportsLog)) WriteLine(gReportsLog, prefix, text, flush);
}

namespace {

template <class Char>
void OutputMessage(char const* prefix, Char const* text, bool flush) {
    std::lock_guard<std::recursive_mutex> lock(GetWarningLogLock());
    if (gOutputs) AppendText(*gOutputs, text);
    if (WritesToFile(gWarningsLog)) {
        // An output message counts as a warning only when it goes to the warnings file.
        gKernelStatistics.Increment(kKS_Warnings);
        WriteLine(gWarningsLog, prefix, text, flush);
    }
}

}  // namespace

void LogOutputMessage(char const* prefix, char const* text, bool flush) { OutputMessage(prefix, text, flush); }

void LogOutputMessage(char const* prefix, char16_t const* text, bool flush) {
    OutputMessage(prefix, text, flush);
}

// These three open the file if needed, whatever the mode's file bit says, and return null when
// that fails. The pointer carries no reference for the caller and is good only until the log is
// closed.
I_OStream* GetWarningsLog() { return GetLog(gWarningsLog); }
I_OStream* GetTunesLog() { return GetLog(gTunesLog); }
I_OStream* GetReportsLog() { return GetLog(gReportsLog); }

namespace {

void SetArrayBit(GTLS_Var<unsigned short>& mode, bool installed) {
    // Changes one bit and keeps the rest: mode 1 becomes 3 when an array is installed and 1 again
    // when it is removed.
    unsigned short v = mode.get_value();
    v = installed ? static_cast<unsigned short>(v | kLogModeArrayInstalled)
                  : static_cast<unsigned short>(v & ~kLogModeArrayInstalled);
    mode.set_value(v);
}

}  // namespace

// Null pointers uninstall the arrays. The two locks are taken one after the other, never together,
// so no lock order arises here. The outputs array has no mode bit of its own.
void InitQueryOptions(LogArrayPtr warnings, LogArrayPtr tunes, LogArrayPtr outputs) {
    {
        std::lock_guard<std::recursive_mutex> lock(GetWarningLogLock());
        gWarnings = warnings;
        gOutputs = outputs;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(GetTunesLogLock());
        gTunes = tunes;
    }
    SetArrayBit(gWarningsMode, static_cast<bool>(warnings));
    SetArrayBit(gTunesMode, static_cast<bool>(tunes));
}

StQueryWarningsHeldOff::StQueryWarningsHeldOff() {
    std::lock_guard<std::recursive_mutex> lock(GetWarningLogLock());
    // The array's reference moves into this object and the mode bit stays as it is. In a nested
    // use the inner object holds null and puts null back, and the outer one then restores the
    // array.
    mHeld = std::move(gWarnings);
    gWarnings = nullptr;
}

StQueryWarningsHeldOff::~StQueryWarningsHeldOff() {
    std::lock_guard<std::recursive_mutex> lock(GetWarningLogLock());
    // Replaces whatever array was installed in the meantime.
    gWarnings = std::move(mHeld);
}

bool GetLogToFile(GTLS_Var<unsigned short> const& mode) { return (mode.get_value() & kLogModeToFile) != 0; }

// Leaves the array bit alone: mode 3 turned off becomes 2. Turning the file bit on after a failed
// opening makes the next message try again, since the stream slot is still empty.
void SetLogToFile(GTLS_Var<unsigned short>& mode, bool on) {
    unsigned short v = mode.get_value();
    mode.set_value(on ? static_cast<unsigned short>(v | kLogModeToFile)
                      : static_cast<unsigned short>(v & ~kLogModeToFile));
}

void GlobalsEx_Singletones_Cleanup() {
    // Files opened after this get a new name stamp. The Reports log is not closed here and goes on
    // with its present file.
    ReleaseLogTimeStamp();
    CloseLog(gTunesLog);
    CloseLog(gWarningsLog);
}

void GlobalsEx_Cleanup() {
    GlobalsEx_Singletones_Cleanup();
    ClearLogsCatalogLocation();
}

void CloseReportsLog() { CloseLog(gReportsLog); }

}  // namespace orx
