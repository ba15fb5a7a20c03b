// Runs a piece of a test in a forked child, for tests that end a process
// on purpose (crash tests): the child leaves with _exit, so nothing of the
// parent's state is torn down twice.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace orx::test {

// The child's exit code: 0 when the work returned, 2 when it threw, the
// code it chose when it left on its own; -1 when it did not exit normally.
inline int RunInChild(std::function<void()> const& work) {
    pid_t pid = ::fork();
    if (pid == 0) {
        try {
            work();
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace orx::test
