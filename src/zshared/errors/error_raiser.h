// Raising coded errors from the foundation library. The exception classes
// live with the kernel, above this library, so files and locations raise
// through a hook that the kernel side installs; until then a plain
// xException with the same code is thrown.
#pragma once

#include <cstdint>

#include "zshared/strings/string.h"

namespace orx {

// The area of a failure raised by the foundation library.
enum class EErrorKind { kOSFile, kAspect, kInsufficient, kEncryption, kInternal, kFeature };

using RaiseErrorFn = void (*)(EErrorKind kind, std::uint32_t code, String const& a1,
                              String const& a2);
extern RaiseErrorFn gpRaiseError;

// Throws the error of the kind; never returns.
[[noreturn]] void RaiseError(EErrorKind kind, std::uint32_t code, String const& a1 = String(),
                             String const& a2 = String());

}  // namespace orx
