/*
 * Runs an operation on a second thread and carries its failure back to the thread that started it.
 * The worker writes plain fields and raises the atomic flag last; the caller polls that flag, then
 * rethrows.
 */
#include "tasks/threaded_db_operation.h"

#include <unistd.h>

#include <exception>

#include "zshared/system/kernel_mode.h"

namespace orx {

ThreadedDbOperation::ThreadedDbOperation(std::function<void()> operation)
    : mOperation(std::move(operation)), mThread(&ThreadedDbOperation::ThreadBody, this) {}

ThreadedDbOperation::~ThreadedDbOperation() {
    try {
        if (mThread.joinable()) mThread.join();
    } catch (...) {
        std::terminate();
    }
}

void ThreadedDbOperation::ThreadBody(ThreadedDbOperation* self) {
    try {
        if (self->mOperation) self->mOperation();
    } catch (xException const& e) {
        self->mFailed = true;
        self->mError = e;
    } catch (...) {
        self->mFailed = true;
        self->mError = xException(kUnknownThreadFailure, "Unknown error");
    }
    // Must come last: the failure fields are not atomic, and this store publishes them to the
    // polling thread.
    self->mFinished.exchange(1);
}

void ThreadedDbOperation::CheckErrors() const {
    if (mFailed || mError.get_ErrorCode() != 0) throw xException(mError);
}

void RunDbOperationWithYield(std::function<void()> const& operation) {
    YieldFunction yield = pYieldFunction;
    if (!yield) {
        operation();
        return;
    }
    // If the yield function throws, the destructor of runner still waits for the operation to end.
    ThreadedDbOperation runner(operation);
    while (!runner.get_isFinished()) {
        yield();
        usleep(50000);
    }
    runner.CheckErrors();
}

}  // namespace orx
