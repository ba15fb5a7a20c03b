// Runs a piece of a test in a forked child, for tests that end a process
// on purpose (crash tests): the child leaves with _exit, so nothing of the
// parent's state is torn down twice.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace orx::test {

// The child's exit code: 0 when the work returned, 2 when it threw, the
// code it chose when it left on its own; -1 when it did not exit normally.
// The child keeps its temporary volumes in a folder of its own, which the
// parent removes: a child that ends without closing its databases would
// otherwise leave them in the shared temporary folder.
inline int RunInChild(std::function<void()> const& work) {
    char const* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/child_XXXXXX";
    char* own = ::mkdtemp(pattern.data());
    pid_t pid = ::fork();
    if (pid == 0) {
        if (own) ::setenv("TMPDIR", own, 1);
        try {
            work();
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (own) {
        std::error_code ignored;
        std::filesystem::remove_all(own, ignored);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace orx::test
