// A counting semaphore over POSIX sem_t. Each release wakes at most one
// sleeper, so a pool of idle workers is not woken as a herd for every task.
// An acquire looks a few times before it sleeps, as std::counting_semaphore
// does: a signal that follows within a microsecond costs no sleep.
#pragma once

#include <semaphore.h>

#include <cerrno>
#include <cstddef>
#include <system_error>

#include "zshared/noncopyable.h"

namespace orx {

class TaskSemaphore : private noncopyable {
public:
    explicit TaskSemaphore(unsigned int initial) {
        if (sem_init(&mSem, 0, initial) != 0) throw std::system_error(errno, std::generic_category());
    }
    ~TaskSemaphore() { sem_destroy(&mSem); }

    void acquire() {
        for (int i = 0; i < kLooks; ++i) {
            if (sem_trywait(&mSem) == 0) return;
            Pause();
        }
        while (sem_wait(&mSem) != 0 && errno == EINTR) {
        }
    }
    bool try_acquire() {
        while (sem_trywait(&mSem) != 0) {
            if (errno != EINTR) return false;
        }
        return true;
    }
    void release(std::ptrdiff_t count = 1) {
        for (std::ptrdiff_t i = 0; i < count; ++i) sem_post(&mSem);
    }

private:
    static constexpr int kLooks = 100;
    static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    sem_t mSem;
};

}  // namespace orx
