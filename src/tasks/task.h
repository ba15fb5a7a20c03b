// Tasks that run on the calling thread: Task_Imp holds what every task has
// (name, state, error, affected records), Task adds the reference count,
// and StTaskLock makes a Run end in the completed state however it leaves.
#pragma once

#include <cstdint>
#include <utility>

#include "zshared/threads/i_task.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

// The stored part of every task. Not locked: a Task is used by one thread;
// Task_MT wraps these accessors in its state lock.
class Task_Imp : public I_Task {
public:
    explicit Task_Imp(String name);
    // A name in text that lives as long as the task (a literal): it becomes
    // a String only when asked for, so making a task allocates no name.
    explicit Task_Imp(char16_t const* literalName) : mLiteralName(literalName) {}
    ~Task_Imp() override;

    smart_ptr<Set> get_AffectedRecords() const override;
    void put_AffectedRecords(smart_ptr<Set> const& records) override;
    std::int32_t get_Error() const override { return mError; }
    void put_Error(std::int32_t code) override { mError = code; }
    String get_Name() const override { return mLiteralName ? String(mLiteralName) : mName; }
    void put_Name(String const& name) override {
        mName = name;
        mLiteralName = nullptr;
    }
    EState get_State() const override { return mState; }
    void put_State(EState state) override { mState = state; }
    // Running and completed tasks stay as they are; others become cancelled.
    void Cancel() override;

private:
    String mName;
    char16_t const* mLiteralName = nullptr;
    EState mState = kTaskWaiting;
    std::int32_t mError = 0;
    smart_ptr<Set> mAffectedRecords;
};

// A reference-counted task run on the calling thread. Subclasses supply
// Run and get_Completion.
class Task : public Task_Imp {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit Task(String name) : Task_Imp(std::move(name)) {}
    void* QueryInterface(unsigned int iid) const override;
};

// Puts the task into the completed state when the scope ends, if it is
// still running. A Run puts its task to running first, then places this.
class StTaskLock {
public:
    explicit StTaskLock(I_Task* task) : mTask(task) {}
    ~StTaskLock();
    StTaskLock(StTaskLock const&) = delete;
    StTaskLock& operator=(StTaskLock const&) = delete;

private:
    I_Task* mTask;
};

}  // namespace orx
