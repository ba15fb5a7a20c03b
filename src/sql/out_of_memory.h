// The host's SQL calls under a shortage of memory: an allocation that fails
// inside SqlExecute, SqlSelect, SqlQuery, SqlQueryEx, CreateStatement or a
// prepared statement's run leaves the call as the coded error
// kErrOutOfMemory (xInsufficientError, naming the call), not as the
// uncoded std::bad_alloc. What the call had begun is undone as for any
// other failure: a data change by its statement frame, the statement's
// objects as they unwind; nothing else is changed.
#pragma once

#include <new>

#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"
#include "zshared/strings/string.h"

namespace orx::zsql {

// Runs the call; a std::bad_alloc out of it becomes kErrOutOfMemory.
template <class Call>
decltype(auto) RunCodingOutOfMemory(char const* call, Call&& run) {
    try {
        return run();
    } catch (std::bad_alloc const&) {
        // The call's own objects are gone by now: the error's few bytes
        // are there again.
        throw xInsufficientError(kErrOutOfMemory, String(call));
    }
}

}  // namespace orx::zsql
