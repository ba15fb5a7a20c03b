/*
 * Defines the diagnose-MT flag, initially off, and its process-wide recursive mutex.
 */
#include "zshared/threads/diagnose_lock.h"

namespace orx {

std::atomic<bool> gKernelInDiagnoseMTMode{false};

std::recursive_mutex& GetDiagnoseMTLock() {
    static std::recursive_mutex sLock;
    return sLock;
}

}  // namespace orx
