// DatabaseSerial: the serialisation of the databases of the process, one
// mutex that every operation on a database, its tables, fields, indexes,
// links and stores holds. Each database hands out its own DatabaseSerial
// (get_Mutex), but all of them take the same lock: the page caches, the
// temporary volume and the journals that the caches flush are the
// process's, so calls to two databases must take turns as well. A thread
// may take it again while it holds it (inner calls nest); a nested take
// costs a count, not a lock.
//
// A diagnose on worker tasks lends it to its tasks: the diagnosing thread
// keeps holding it (so no client changes anything) and waits while the
// tasks read. On a thread that runs such a task, taking the serialisation
// takes the process's diagnose lock instead; so the tasks exclude each other
// as the holder's thread would, and none of them waits for the holder,
// which waits for them. Locks are scoped, so each unlock goes to the mutex
// its lock took.
#pragma once

#include <cstdint>

#include "zshared/system/i_unknown.h"
#include "zshared/containers/noncopyable.h"

namespace orx {

class DatabaseSerial : noncopyable {
public:
    void lock();
    bool try_lock();
    void unlock();

    // Whether the calling thread holds the serialisation itself (a lent
    // one does not count): a worker it waited for would wait for it.
    static bool HeldByThisThread();
    // Whether the calling thread holds it itself and once only: the call
    // that took it is the outermost kernel call on the thread, and nothing
    // of a database is in use beneath the host.
    static bool HeldOnceByThisThread();
    // Whether the calling thread works under a serialisation lent to it.
    static bool LentToThisThread();
    // The process's serialisation, for objects that reach no database.
    static DatabaseSerial& Any();
    // How often a thread took the process's lock while it did not hold it
    // (nested takes and lent ones not counted): what a walk costs in lock
    // traffic, for a test to count.
    static std::uint64_t Takings();

private:
    friend class StSerialLentToThisThread;
    friend class StEntrySerial;
    // Takes the process's lock unless the thread works under a lent one;
    // answers whether it took it.
    static bool LockUnlessLent();
    static void UnlockTaken();
};

// For its scope, the calling thread works under `serial` as lent by the
// thread that holds it (see above); the previous loan comes back after.
// A null serial lends nothing.
class StSerialLentToThisThread : noncopyable {
public:
    explicit StSerialLentToThisThread(DatabaseSerial const* serial);
    ~StSerialLentToThisThread();

private:
    DatabaseSerial const* mPrevious;
    bool mLends;
};

// Holds the serialisation for its scope: the one given (nothing for null),
// or, without an argument, the process's.
class StDatabaseSerial : noncopyable {
public:
    StDatabaseSerial() : mSerial(&DatabaseSerial::Any()) { mSerial->lock(); }
    explicit StDatabaseSerial(DatabaseSerial* serial) : mSerial(serial) {
        if (mSerial) mSerial->lock();
    }
    ~StDatabaseSerial() {
        if (mSerial) mSerial->unlock();
    }

private:
    DatabaseSerial* mSerial;
};

// Deletes an object whose destruction lets go of what the databases share
// (files of a volume, cached pages) under the serialisation, as any other
// call on it would: a host may let go of its last reference on any thread.
template <class T>
void DeleteInTurn(T const* object) {
    StDatabaseSerial serial;
    delete object;
}

// ORX_IMPLEMENT_REFCOUNT for such objects: the last Release deletes in turn.
#define ORX_IMPLEMENT_REFCOUNT_IN_TURN                                  \
public:                                                                 \
    std::uint32_t AddRef() const override { return mRefCount.Increment(); } \
    std::uint32_t Release() const override {                           \
        std::uint32_t n = mRefCount.Decrement();                        \
        if (n == 0) ::orx::DeleteInTurn(this);                          \
        return n;                                                       \
    }                                                                   \
    bool AddRefIfAlive() const { return mRefCount.IncrementIfAlive(); } \
                                                                        \
private:                                                                \
    ::orx::RefCount mRefCount;                                          \
                                                                        \
public:

// Holds the serialisation at the entry of an object that a diagnose task
// may check by itself (a field, its index): on a thread that works under a
// lent serialisation it takes nothing, so the tasks check their fields side
// by side, as the pages and caches under them take the diagnose lock.
class StEntrySerial : noncopyable {
public:
    StEntrySerial() : mTaken(DatabaseSerial::LockUnlessLent()) {}
    ~StEntrySerial() {
        if (mTaken) DatabaseSerial::UnlockTaken();
    }

private:
    bool mTaken;
};

}  // namespace orx
