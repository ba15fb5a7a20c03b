// An ordered list of tasks in which every entry holds one reference.
//
// The entries are plain pointers, so erasing from the middle or appending
// one list to another moves no reference: a smart pointer's move is a copy,
// and each copy would change the count on a task object that a worker on
// another core is using.
#pragma once

#include <cstddef>
#include <vector>

#include "zshared/threads/i_task.h"
#include "zshared/containers/noncopyable.h"

namespace orx {

class TaskRefQueue : private noncopyable {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    TaskRefQueue() = default;
    ~TaskRefQueue() {
        for (I_Task_MT* task : mItems) task->Release();
    }

    void reserve(std::size_t n) { mItems.reserve(n); }
    std::size_t size() const { return mItems.size(); }
    bool empty() const { return mItems.empty(); }
    I_Task_MT* operator[](std::size_t i) const { return mItems[i]; }

    void push_back(I_Task_MT* task) {
        mItems.push_back(task);
        task->AddRef();
    }
    // Gives the entry's reference back; callers that hold the task's own
    // lock keep a reference of their own across this.
    void erase(std::size_t i) {
        I_Task_MT* task = mItems[i];
        mItems.erase(mItems.begin() + static_cast<std::ptrdiff_t>(i));
        task->Release();
    }
    // Moves every entry of `from` to the end, references and all.
    void splice(TaskRefQueue& from) {
        mItems.insert(mItems.end(), from.mItems.begin(), from.mItems.end());
        from.mItems.clear();
    }
    std::size_t find(I_Task_MT const* task) const {
        for (std::size_t i = 0; i < mItems.size(); ++i)
            if (mItems[i] == task) return i;
        return npos;
    }

private:
    std::vector<I_Task_MT*> mItems;
};

}  // namespace orx
