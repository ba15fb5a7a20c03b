#include "kernel/database_serial.h"

#include <mutex>

#include "zshared/diagnose_lock.h"

namespace orx {
namespace {

// Never destroyed: a thread may still let go of it while the process ends.
std::mutex& ProcessMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

// How often the thread holds the process's lock, and the serialisation lent
// to it (null when none). Every call on a database reads both, so they live
// in the initial thread-local block, read without a call into the loader.
#if defined(__GNUC__)
#define ORX_FAST_TLS __attribute__((tls_model("initial-exec")))
#else
#define ORX_FAST_TLS
#endif
ORX_FAST_TLS thread_local unsigned tlsDepth = 0;
ORX_FAST_TLS thread_local DatabaseSerial const* tlsLent = nullptr;

void LockProcess() {
    if (tlsDepth == 0) ProcessMutex().lock();
    ++tlsDepth;
}

void UnlockProcess() {
    if (--tlsDepth == 0) ProcessMutex().unlock();
}

}  // namespace

void DatabaseSerial::lock() {
    if (tlsLent)
        GetDiagnoseMTLock().lock();
    else
        LockProcess();
}

bool DatabaseSerial::try_lock() {
    if (tlsLent) return GetDiagnoseMTLock().try_lock();
    if (tlsDepth == 0 && !ProcessMutex().try_lock()) return false;
    ++tlsDepth;
    return true;
}

void DatabaseSerial::unlock() {
    if (tlsLent)
        GetDiagnoseMTLock().unlock();
    else
        UnlockProcess();
}

bool DatabaseSerial::HeldByThisThread() { return tlsDepth != 0; }

bool DatabaseSerial::LentToThisThread() { return tlsLent != nullptr; }

DatabaseSerial& DatabaseSerial::Any() {
    static DatabaseSerial any;
    return any;
}

bool DatabaseSerial::LockUnlessLent() {
    if (tlsLent) return false;
    LockProcess();
    return true;
}

void DatabaseSerial::UnlockTaken() { UnlockProcess(); }

StSerialLentToThisThread::StSerialLentToThisThread(DatabaseSerial const* serial) : mPrevious(tlsLent) {
    if (serial) tlsLent = serial;
}

StSerialLentToThisThread::~StSerialLentToThisThread() { tlsLent = mPrevious; }

}  // namespace orx
