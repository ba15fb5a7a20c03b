/*
 * Throws the internal link error with its place of origin, the line number turned into text like
 * the other arguments.
 */
#include "kernel/errors/internal_error.h"

#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"

namespace orx {

void ThrowInternalError(char const* file, char const* function, int line, char const* qualified) {
    throw xInternalError(kErrInternalLink, String(file), String(function), String() << line, String(qualified));
}

}  // namespace orx
