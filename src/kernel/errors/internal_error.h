// Internal errors: a state that the code's own rules exclude (a null table
// where a link needs one). They carry where they were raised.
#pragma once

namespace orx {

// xInternalError 0x99513 with the source file, the function, the line and
// the qualified function name as its four arguments.
[[noreturn]] void ThrowInternalError(char const* file, char const* function, int line, char const* qualified);

}  // namespace orx

#define ORX_THROW_INTERNAL(function, qualified) \
    ::orx::ThrowInternalError(__FILE_NAME__, function, __LINE__, qualified)
