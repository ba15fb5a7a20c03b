#include "zshared/errors/error_raiser.h"

#include "zshared/errors/exception.h"

namespace orx {

RaiseErrorFn gpRaiseError = nullptr;

void RaiseError(EErrorKind kind, std::uint32_t code, String const& a1, String const& a2) {
    if (RaiseErrorFn fn = gpRaiseError) fn(kind, code, a1, a2);
    // The hook is expected to throw; a plain coded exception otherwise.
    if (a2.isEmpty()) throw xException(code, a1);
    throw xException(code, a1, a2);
}

}  // namespace orx
