// ObjectPool: a process-wide pool of reusable objects handed out one per
// user, and PoolObjectHolder, which checks its object back in when it goes.
// Used for the per-thread system localizable objects.
//
// Locking: the records are touched only under the pool's mutex; the
// process-wide pool pointer is published atomically after construction.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

#include "zshared/containers/noncopyable.h"

namespace orx {

template <class T>
class ObjectPool : noncopyable {
public:
    // Makes a new object for the pool, holding the pool's one reference.
    // Defined for each T that has a process-wide pool.
    static T* MakeObject();

    explicit ObjectPool(std::uint64_t maxObjects) : mMax(std::max<std::uint64_t>(maxObjects, 2)) {}

    // Gives back the pool's reference of every object.
    ~ObjectPool() {
        for (Record& r : mObjects) r.object->Release();
    }

    // The process-wide pool, made on first use; the first caller's maximum
    // stays.
    static ObjectPool* GetObjectPool(std::uint64_t maxObjects) {
        if (ObjectPool* pool = sObjectPool.load(std::memory_order_acquire)) return pool;
        std::lock_guard<std::mutex> lock(sSingletonMutex);
        ObjectPool* pool = sObjectPool.load(std::memory_order_relaxed);
        if (!pool) {
            pool = new ObjectPool(maxObjects);
            sObjectPool.store(pool, std::memory_order_release);
        }
        return pool;
    }

    // A free object, waiting until one is checked in when the pool is full.
    T* CheckOutObject() {
        std::unique_lock<std::mutex> lock(mMutex);
        T* object = nullptr;
        mFreed.wait(lock, [&] { return (object = TryCheckOut()) != nullptr; });
        return object;
    }

    // Marks `object` free and wakes one waiter; unknown objects are ignored.
    void CheckInObject(T* object) {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            auto it = std::find_if(mObjects.begin(), mObjects.end(),
                                   [&](Record const& r) { return r.object == object; });
            if (it == mObjects.end()) return;
            it->inUse = false;
        }
        mFreed.notify_one();
    }

    std::uint64_t get_MaxObjects() const { return mMax; }

    std::size_t get_ObjectCount() const {
        std::lock_guard<std::mutex> lock(mMutex);
        return mObjects.size();
    }

    std::size_t get_InUseCount() const {
        std::lock_guard<std::mutex> lock(mMutex);
        return static_cast<std::size_t>(std::count_if(mObjects.begin(), mObjects.end(),
                                                      [](Record const& r) { return r.inUse; }));
    }

private:
    struct Record {
        T* object;
        bool inUse;
    };

    // Under mMutex: the first free record, else a new object while below
    // the maximum, else null.
    T* TryCheckOut() {
        for (Record& r : mObjects) {
            if (!r.inUse) {
                r.inUse = true;
                return r.object;
            }
        }
        if (mObjects.size() >= mMax) return nullptr;
        T* object = MakeObject();
        mObjects.push_back(Record{object, true});
        return object;
    }

    mutable std::mutex mMutex;
    std::condition_variable mFreed;
    std::uint64_t mMax;
    std::vector<Record> mObjects;

    static inline std::atomic<ObjectPool*> sObjectPool{nullptr};
    static inline std::mutex sSingletonMutex;
};

// One checked-out object; destroying the holder checks it back in.
template <class T>
class PoolObjectHolder : noncopyable {
public:
    explicit PoolObjectHolder(ObjectPool<T>* pool) : mPool(pool), mObject(pool->CheckOutObject()) {}
    ~PoolObjectHolder() {
        if (mObject) mPool->CheckInObject(mObject);
    }

    T* get_Object() const { return mObject; }

private:
    ObjectPool<T>* mPool;
    T* mObject;
};

}  // namespace orx
