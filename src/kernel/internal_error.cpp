/*
 * Packs the caller's file, function, line and qualified name as String arguments into an
 * xInternalError and throws it.
 */
#include "kernel/internal_error.h"

#include "kernel/error_codes.h"
#include "kernel/exceptions.h"

namespace orx {

void ThrowInternalError(char const* file, char const* function, int line, char const* qualified) {
    throw xInternalError(kErrInternalLink, String(file), String(function), String() << line, String(qualified));
}

}  // namespace orx
