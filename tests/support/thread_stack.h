// Runs a piece of a test on a thread of a given stack size, as a host's
// thread may have: std::thread takes none, so the thread is made with
// pthread_attr_setstacksize. Work that recursed once per item of a list
// overflows such a stack long before the list ends.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <exception>
#include <functional>
#include <stdexcept>

namespace orx::test {

// Runs `work` on a new thread of `stackBytes` of stack and waits for it; an
// exception it throws is thrown again on the calling thread.
inline void RunOnStackOf(std::size_t stackBytes, std::function<void()> const& work) {
    struct Job {
        std::function<void()> const& work;
        std::exception_ptr failure;
    } job{work, nullptr};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stackBytes);
    pthread_t thread;
    auto run = [](void* p) -> void* {
        auto* j = static_cast<Job*>(p);
        try {
            j->work();
        } catch (...) {
            j->failure = std::current_exception();
        }
        return nullptr;
    };
    int const made = pthread_create(&thread, &attributes, run, &job);
    pthread_attr_destroy(&attributes);
    if (made != 0) throw std::runtime_error("no thread of that stack size");
    pthread_join(thread, nullptr);
    if (job.failure) std::rethrow_exception(job.failure);
}

}  // namespace orx::test
