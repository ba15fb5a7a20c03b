// The bound on function texts.
#include "functions/strings/text_limits.h"

#include <string>

#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"

namespace orx {

// A length of exactly 536870912 passes and one more throws. The 64-bit parameter lets callers hand
// over sums beyond 32 bits unwrapped.
void CheckTextLength(std::uint64_t length, char const* functionName) {
    if (length <= kMaxTextLength) return;
    throw xInsufficientError(kErrTextTooLong, functionName ? functionName : "", std::to_string(length).c_str(),
                             std::to_string(kMaxTextLength).c_str());
}

}  // namespace orx
