#include "zshared/threads/log_locks.h"

namespace orx {

// Function-local statics: usable from static initialisers of other units,
// and never destroyed while a late logger might still take them.
#define ORX_LOG_LOCK(NAME)                                   \
    std::recursive_mutex& NAME() {                           \
        static auto* lock = new std::recursive_mutex;        \
        return *lock;                                        \
    }

ORX_LOG_LOCK(GetWarningLogLock)
ORX_LOG_LOCK(GetTunesLogLock)
ORX_LOG_LOCK(GetReportsLogLock)
ORX_LOG_LOCK(GetLogTimeStampLock)
ORX_LOG_LOCK(GetLogFolderCreationLock)

#undef ORX_LOG_LOCK

}  // namespace orx
