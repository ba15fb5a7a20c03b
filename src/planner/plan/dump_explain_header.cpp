#include "planner/plan/dump_explain_header.h"

#include <mutex>
#include <string>

#include "kernel/logs/logs.h"
#include "zshared/threads/log_locks.h"

namespace orx {

void DumpExplainHeader(String const& text, bool found) {
    char const* answer = found ? "YES" : "NO";
    // gTunes is process-wide and every statement run may head its EXPLAIN at
    // once: the Tunes lock keeps both the array and the log whole.
    std::lock_guard<std::recursive_mutex> lock(GetTunesLogLock());
    if (LogArrayPtr tunes = gTunes) {
        String item = text;
        item << "\n\n" << "FOUND in the QueryPool: " << answer;
        tunes->AddItem(item);
    }
    if (gTunesMode.get_value() & kLogModeToFile) {
        if (I_OStream* log = GetTunesLog()) {
            std::string const rule(51, '=');
            std::string head = "\n" + rule + "\n";
            std::string tail = std::string("\n\nFOUND in the QueryPool: ") + answer + "\n" + rule + "\n";
            log->put(head.data(), static_cast<int>(head.size()));
            log->put(text.c_str(), text.length());
            log->put(tail.data(), static_cast<int>(tail.size()));
        }
    }
}

}  // namespace orx
