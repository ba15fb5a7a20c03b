// DatabaseSerial: the serialisation of one database, a recursive mutex that
// every operation on the database, its tables, fields and stores holds.
//
// A diagnose on worker tasks lends it to its tasks: the diagnosing thread
// keeps holding it (so no client changes anything) and waits while the
// tasks read. On a thread that runs such a task, taking the database's
// serialisation takes the process's diagnose lock instead; so the tasks
// exclude each other as the holder's thread would, and none of them waits
// for the holder, which waits for them. Locks are scoped, so each unlock
// goes to the mutex its lock took.
#pragma once

#include <mutex>

#include "zshared/diagnose_lock.h"
#include "zshared/noncopyable.h"

namespace orx {

class DatabaseSerial : noncopyable {
public:
    void lock() { Target().lock(); }
    bool try_lock() { return Target().try_lock(); }
    void unlock() { Target().unlock(); }

private:
    friend class StSerialLentToThisThread;

    std::recursive_mutex& Target() { return sLent == this ? GetDiagnoseMTLock() : mMutex; }

    static inline thread_local DatabaseSerial const* sLent = nullptr;
    std::recursive_mutex mMutex;
};

// For its scope, the calling thread works under `serial` as lent by the
// thread that holds it (see above); the previous loan comes back after.
class StSerialLentToThisThread : noncopyable {
public:
    explicit StSerialLentToThisThread(DatabaseSerial const* serial) : mPrevious(DatabaseSerial::sLent) {
        DatabaseSerial::sLent = serial;
    }
    ~StSerialLentToThisThread() { DatabaseSerial::sLent = mPrevious; }

private:
    DatabaseSerial const* mPrevious;
};

}  // namespace orx
