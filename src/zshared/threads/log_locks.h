// The recursive locks of the three logs, of the log time stamp and of the
// logs folder. Each log has its own, so writers of different logs never
// wait for each other, and a logging call may log again from inside.
#pragma once

#include <mutex>

namespace orx {

std::recursive_mutex& GetWarningLogLock();
std::recursive_mutex& GetTunesLogLock();
std::recursive_mutex& GetReportsLogLock();
std::recursive_mutex& GetLogTimeStampLock();
std::recursive_mutex& GetLogFolderCreationLock();

}  // namespace orx
