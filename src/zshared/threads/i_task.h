// The interfaces of tasks: named units of work with a state, an error code
// and the records they produced. I_Task runs on the caller's thread or is
// the base of I_Task_MT, which the task manager runs on worker threads.
#pragma once

#include <cstdint>

#include "zshared/system/i_unknown.h"
#include "zshared/containers/set.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

inline constexpr unsigned int IID_I_Task = 2002;
inline constexpr unsigned int IID_I_Task_MT = 2007;

class I_Task : public I_Unknown {
public:
    // 2 and 3 are final: such a task never starts again.
    enum EState : std::uint32_t {
        kTaskWaiting = 0,
        kTaskRunning = 1,
        kTaskCompleted = 2,
        kTaskCancelled = 3,
    };

    virtual smart_ptr<Set> get_AffectedRecords() const = 0;
    virtual void put_AffectedRecords(smart_ptr<Set> const& records) = 0;
    // The completed fraction, 0.0 to 1.0.
    virtual double get_Completion() const = 0;
    virtual std::int32_t get_Error() const = 0;
    virtual void put_Error(std::int32_t code) = 0;
    virtual String get_Name() const = 0;
    virtual void put_Name(String const& name) = 0;
    virtual EState get_State() const = 0;
    virtual void put_State(EState state) = 0;
    virtual void Run() = 0;
    virtual void Cancel() = 0;
};

// A task that may have a parent and children; run by the task manager.
class I_Task_MT : public I_Task {
public:
    // The i-th child (1-based), null when out of range.
    virtual smart_ptr<I_Task_MT> get_Child(std::uint32_t i) const = 0;
    virtual std::uint32_t get_ChildCount() const = 0;
    // Links the task under `parent` once; must happen before it is queued.
    virtual void put_Parent(smart_ptr<I_Task_MT> const& parent) = 0;
};

}  // namespace orx
