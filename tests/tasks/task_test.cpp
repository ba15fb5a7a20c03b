// Tasks on their own: states, cancelling, parents and children, the failure
// hand-over up the parent chain and the monitors that count tasks.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tasks/task.h"
#include "tasks/task_fixtures.h"

namespace orx {
namespace {

using test::AsTaskMT;
using test::MakeTask;

// Each row forces the child into a state with put_State, without running anything, and then
// cancels it. Only a waiting child changes state. In the running row Cancel has no effect and the
// link to the parent stays; in the two end states the child is no longer linked once Cancel has
// returned.
TEST(TaskCancel, StateTable) {
    struct Case {
        I_Task::EState before;
        I_Task::EState after;
        bool stillChild;
    };
    Case const cases[] = {
        {I_Task::kTaskWaiting, I_Task::kTaskCancelled, false},
        {I_Task::kTaskRunning, I_Task::kTaskRunning, true},
        {I_Task::kTaskCompleted, I_Task::kTaskCompleted, false},
        {I_Task::kTaskCancelled, I_Task::kTaskCancelled, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.before);
        smart_ptr<I_Task_MT> parent = MakeTask(nullptr);
        smart_ptr<I_Task_MT> child = MakeTask(nullptr);
        child->put_Parent(parent);
        ASSERT_EQ(parent->get_ChildCount(), 1u);
        child->put_State(c.before);
        child->Cancel();
        EXPECT_EQ(child->get_State(), c.after);
        EXPECT_EQ(parent->get_ChildCount(), c.stillChild ? 1u : 0u);
        EXPECT_EQ(AsTaskMT(child)->get_Parent() == parent, c.stillChild);
        // A running child keeps the cycle; end it as the manager would.
        child->put_State(I_Task::kTaskCompleted);
        // In three of the rows the count is zero already, so this also shows that completing a
        // task that has left its parent does not upset the parent's list.
        EXPECT_EQ(parent->get_ChildCount(), 0u);
    }
}

// Children leave the parent's list as they are cancelled, so the list shrinks during the parent's
// own Cancel. Two children are used because a walk that skipped an entry after a removal would
// still pass with one.
TEST(TaskCancel, ParentCancelsItsWaitingChildren) {
    smart_ptr<I_Task_MT> parent = MakeTask(nullptr);
    smart_ptr<I_Task_MT> a = MakeTask(nullptr);
    smart_ptr<I_Task_MT> b = MakeTask(nullptr);
    a->put_Parent(parent);
    b->put_Parent(parent);
    ASSERT_EQ(parent->get_ChildCount(), 2u);
    parent->Cancel();
    EXPECT_EQ(a->get_State(), I_Task::kTaskCancelled);
    EXPECT_EQ(b->get_State(), I_Task::kTaskCancelled);
    EXPECT_EQ(parent->get_ChildCount(), 0u);
    EXPECT_EQ(parent->get_State(), I_Task::kTaskCancelled);
}

// Cancel on a running parent leaves its own state alone but still reaches its children, where the
// rule is applied to each by its state: the waiting one is cancelled and unlinked, the running one
// stays.
TEST(TaskCancel, RunningParentStaysRunningAndKeepsRunningChildren) {
    smart_ptr<I_Task_MT> parent = MakeTask(nullptr);
    smart_ptr<I_Task_MT> running = MakeTask(nullptr);
    smart_ptr<I_Task_MT> waiting = MakeTask(nullptr);
    running->put_Parent(parent);
    waiting->put_Parent(parent);
    parent->put_State(I_Task::kTaskRunning);
    running->put_State(I_Task::kTaskRunning);
    parent->Cancel();
    EXPECT_EQ(parent->get_State(), I_Task::kTaskRunning);
    EXPECT_EQ(running->get_State(), I_Task::kTaskRunning);
    EXPECT_EQ(waiting->get_State(), I_Task::kTaskCancelled);
    ASSERT_EQ(parent->get_ChildCount(), 1u);
    // Positions count from 1. The running child was linked first and is the one left, so it is
    // found at position 1 whether or not the list was closed up.
    EXPECT_EQ(parent->get_Child(1), running);
    // Completing the child ends the link between it and the parent. Left linked, the two would
    // hold each other and neither would be destroyed.
    running->put_State(I_Task::kTaskCompleted);
}

// The first parent that is not null wins: a null parent is accepted and leaves the task free to be
// linked later, while the second put_Parent changes neither the child nor the list of the task it
// names. Positions run from 1 to the child count, and 0 or a position past the end gives null.
TEST(TaskLinks, ParentIsLinkedOnceAndChildPositionsAreChecked) {
    smart_ptr<I_Task_MT> first = MakeTask(nullptr);
    smart_ptr<I_Task_MT> second = MakeTask(nullptr);
    smart_ptr<I_Task_MT> child = MakeTask(nullptr);
    child->put_Parent(nullptr);
    EXPECT_EQ(AsTaskMT(child)->get_Parent(), nullptr);
    child->put_Parent(first);
    child->put_Parent(second);
    EXPECT_EQ(AsTaskMT(child)->get_Parent(), first);
    EXPECT_EQ(first->get_ChildCount(), 1u);
    EXPECT_EQ(second->get_ChildCount(), 0u);
    EXPECT_EQ(first->get_Child(0), nullptr);
    EXPECT_EQ(first->get_Child(1), child);
    EXPECT_EQ(first->get_Child(2), nullptr);
    EXPECT_EQ(second->get_Child(1), nullptr);
    // Removing a task that is not a child changes nothing.
    test::TaskEx(first.get())->RemoveChildTask(second.get());
    EXPECT_EQ(first->get_ChildCount(), 1u);
    // Completion clears both sides of the link, the parent's list entry and the child's parent
    // pointer.
    child->put_State(I_Task::kTaskCompleted);
    EXPECT_EQ(first->get_ChildCount(), 0u);
    EXPECT_EQ(AsTaskMT(child)->get_Parent(), nullptr);
}

// A task named by a literal, whose name becomes a String only when asked.
class LiteralNamedTask : public Task_MT {
public:
    LiteralNamedTask() : Task_MT(u"Named", nullptr) {}
    void Run() override {}
};

// Both ways of naming a task go through the same checks, so a name held as a literal must behave
// like one given as a String, also after it has been replaced.
TEST(TaskLinks, InterfacesAndDefaults) {
    for (bool literal : {false, true}) {
        SCOPED_TRACE(literal);
        smart_ptr<I_Task_MT> task = literal ? smart_ptr<I_Task_MT>(new LiteralNamedTask)
                                            : MakeTask(nullptr, {}, u"Named");
        EXPECT_NE(task->QueryInterface(IID_I_Task_MT), nullptr);
        EXPECT_NE(task->QueryInterface(IID_I_Task_MT_Ex), nullptr);
        EXPECT_EQ(task->QueryInterface(IID_I_Task), nullptr);
        // The result is cast straight to I_Task_MT, so it has to be the address of that interface
        // within the object and not of some other base.
        EXPECT_EQ(static_cast<I_Task_MT*>(task->QueryInterface(IID_I_Task_MT)), task.get());
        EXPECT_EQ(task->get_Completion(), 0.0);
        EXPECT_EQ(task->get_State(), I_Task::kTaskWaiting);
        EXPECT_EQ(task->get_Error(), 0);
        EXPECT_EQ(task->get_AffectedRecords(), nullptr);
        EXPECT_TRUE(task->get_Name() == String(u"Named"));
        task->put_Name(String(u"Other"));
        task->put_Error(-7);
        EXPECT_TRUE(task->get_Name() == String(u"Other"));
        EXPECT_EQ(task->get_Error(), -7);
        // An empty name counts as a name that was set: the task built from a literal must not fall
        // back to "Named" here.
        task->put_Name(String());
        EXPECT_TRUE(task->get_Name().isEmpty());
    }
}

// A single-thread task whose Run uses the scope guard.
class GuardedTask : public Task {
public:
    explicit GuardedTask(bool fail) : Task(String(u"Guarded")), mFail(fail) {}
    double get_Completion() const override { return 0.5; }
    void Run() override {
        put_State(kTaskRunning);
        // The guard is a local object, so its destructor runs on a normal return and while the
        // exception below unwinds the stack. That is what completes the task on both paths;
        // nothing else in Run sets the final state.
        StTaskLock guard(this);
        if (mFail) throw std::runtime_error("fails");
    }

private:
    bool mFail;
};

// With fail set, the exception has to come out of Run as well, so the guard may complete the task
// but not swallow the error. The interface checks mirror those of the multi-thread task: this one
// answers for IID_I_Task and not for IID_I_Task_MT.
TEST(TaskSingleThread, GuardCompletesTheTaskHoweverRunLeaves) {
    for (bool fail : {false, true}) {
        smart_ptr<Task> task(new GuardedTask(fail));
        EXPECT_NE(task->QueryInterface(IID_I_Task), nullptr);
        EXPECT_EQ(task->QueryInterface(IID_I_Task_MT), nullptr);
        if (fail)
            EXPECT_THROW(task->Run(), std::runtime_error);
        else
            task->Run();
        EXPECT_EQ(task->get_State(), I_Task::kTaskCompleted);
        // A completed task ignores Cancel.
        task->Cancel();
        EXPECT_EQ(task->get_State(), I_Task::kTaskCompleted);
    }
    smart_ptr<Task> waiting(new GuardedTask(false));
    waiting->Cancel();
    EXPECT_EQ(waiting->get_State(), I_Task::kTaskCancelled);
}

// Neither task is ever run, so the count of 2 comes from construction alone and falls only as the
// tasks are destroyed.
TEST(TaskMonitor, CountsTasksFromConstructionToDestruction) {
    smart_ptr<ResourceMonitor> monitor(new ResourceMonitor);
    smart_ptr<I_Task_MT> a = MakeTask(monitor);
    smart_ptr<I_Task_MT> b = MakeTask(monitor);
    EXPECT_EQ(monitor->get_TaskCount(), 2u);
    // The other thread drops the last references, either before or during the wait, and Wait has
    // to return in both cases. This thread leaves a and b alone until the join, as the smart
    // pointers are captured by reference.
    std::thread releaser([&] {
        a = nullptr;
        b = nullptr;
    });
    monitor->Wait();
    releaser.join();
    EXPECT_EQ(monitor->get_TaskCount(), 0u);
    // Null monitors are accepted by both calls.
    ResourceMonitor::Register(nullptr);
    ResourceMonitor::UnRegister(nullptr);
}

// Errors are kept in the order they were registered and are read from position 1. A position past
// the last gives an exception with code 0 instead of failing.
TEST(TaskMonitor, KeepsTheRegisteredErrors) {
    smart_ptr<ResourceMonitor> monitor(new ResourceMonitor);
    monitor->RegisterError(xException(0x23503));
    monitor->RegisterError(xException(0x54000));
    EXPECT_EQ(monitor->get_ErrorCount(), 2u);
    EXPECT_EQ(monitor->get_Error(1).get_ErrorCode(), 0x23503u);
    EXPECT_EQ(monitor->get_Error(2).get_ErrorCode(), 0x54000u);
    EXPECT_EQ(monitor->get_Error(3).get_ErrorCode(), 0u);
}

// A failure climbs from the child through its parent to the grandparent, and each distinct monitor
// met on the way gets it once. In the third row the child registers with monitor 0, the parent
// with monitor 1, and the grandparent meets monitor 0 again, which is skipped: {1, 1} and not {2,
// 1}.
TEST(TaskFailure, RegisteredOncePerMonitorOnTheChain) {
    struct Case {
        char const* name;
        int monitorOf[3];  // child, parent, grandparent: index into monitors
        std::uint32_t expected[2];
    };
    Case const cases[] = {
        {"one shared monitor", {0, 0, 0}, {1, 0}},
        {"two monitors", {0, 1, 1}, {1, 1}},
        {"first monitor again at the top", {0, 1, 0}, {1, 1}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        smart_ptr<ResourceMonitor> monitors[2] = {new ResourceMonitor, new ResourceMonitor};
        smart_ptr<I_Task_MT> top = MakeTask(monitors[c.monitorOf[2]]);
        smart_ptr<I_Task_MT> mid = MakeTask(monitors[c.monitorOf[1]]);
        smart_ptr<I_Task_MT> leaf = MakeTask(monitors[c.monitorOf[0]]);
        mid->put_Parent(top);
        leaf->put_Parent(mid);
        // All three are put into the running state so that the cancelling that goes with a failure
        // leaves them and their links in place.
        for (auto const& t : {top, mid, leaf}) t->put_State(I_Task::kTaskRunning);
        test::TaskEx(leaf.get())->OnException(xException(0x23503), nullptr);
        EXPECT_EQ(monitors[0]->get_ErrorCount(), c.expected[0]);
        EXPECT_EQ(monitors[1]->get_ErrorCount(), c.expected[1]);
        // The links are ended from the bottom up, so that no parent and child keep each other
        // alive; top has no parent to leave.
        leaf->put_State(I_Task::kTaskCompleted);
        mid->put_State(I_Task::kTaskCompleted);
    }
}

// OnException registers the error and cancels waiting siblings, but it does not complete the
// failing task. That task stays running until the put_State at the end, and the running parent is
// not cancelled either.
TEST(TaskFailure, CancelsTheWaitingSiblings) {
    smart_ptr<ResourceMonitor> monitor(new ResourceMonitor);
    smart_ptr<I_Task_MT> parent = MakeTask(monitor);
    smart_ptr<I_Task_MT> failing = MakeTask(monitor);
    smart_ptr<I_Task_MT> sibling = MakeTask(monitor);
    failing->put_Parent(parent);
    sibling->put_Parent(parent);
    parent->put_State(I_Task::kTaskRunning);
    failing->put_State(I_Task::kTaskRunning);
    test::TaskEx(failing.get())->OnException(xException(0x23503), nullptr);
    EXPECT_EQ(sibling->get_State(), I_Task::kTaskCancelled);
    EXPECT_EQ(parent->get_State(), I_Task::kTaskRunning);
    EXPECT_EQ(failing->get_State(), I_Task::kTaskRunning);
    EXPECT_EQ(monitor->get_ErrorCount(), 1u);
    failing->put_State(I_Task::kTaskCompleted);
}

// Each failing thread goes up to the same parent and from there to all the siblings, so the
// threads need each other's tasks at the same moment. A deadlock would show as joins that never
// return rather than as a failed check.
TEST(TaskFailure, SimultaneousSiblingFailuresDoNotDeadlock) {
    constexpr int kRounds = 50;
    constexpr int kSiblings = 6;
    for (int round = 0; round < kRounds; ++round) {
        smart_ptr<ResourceMonitor> monitor(new ResourceMonitor);
        smart_ptr<I_Task_MT> parent = MakeTask(monitor);
        parent->put_State(I_Task::kTaskRunning);
        std::vector<smart_ptr<I_Task_MT>> children;
        for (int i = 0; i < kSiblings; ++i) {
            children.push_back(MakeTask(monitor));
            children.back()->put_Parent(parent);
            // The siblings must be running: a waiting one would be cancelled by the first failure
            // and leave the parent before its own thread reported.
            children.back()->put_State(I_Task::kTaskRunning);
        }
        // The threads wait for each other on this counter so that the failures overlap. Without it
        // an early thread could be done before the last one had started.
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kSiblings; ++i) {
            threads.emplace_back([&, i] {
                ++ready;
                while (ready.load() < kSiblings) std::this_thread::yield();
                test::TaskEx(children[i].get())->OnException(xException(0x23503), nullptr);
                children[i]->put_State(I_Task::kTaskCompleted);
            });
        }
        for (std::thread& t : threads) t.join();
        // The siblings share a monitor, but their failures are separate ones, so each is
        // registered: six in a round.
        EXPECT_EQ(monitor->get_ErrorCount(), static_cast<std::uint32_t>(kSiblings));
        EXPECT_EQ(parent->get_ChildCount(), 0u);
    }
}

}  // namespace
}  // namespace orx
