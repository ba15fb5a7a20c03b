// The code of the xException a call throws.
#pragma once

#include <cstdint>
#include <functional>

#include "zshared/errors/exception.h"

namespace orx::test {

// 0 when f throws none.
inline std::uint32_t ErrorOf(std::function<void()> const& f) {
    try {
        f();
    } catch (xException const& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

}  // namespace orx::test
