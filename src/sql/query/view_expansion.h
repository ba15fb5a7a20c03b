// The views being expanded on this thread, outermost first. Reading a view
// compiles and prepares its query, which may read other views; a view that
// reads itself through any chain would expand without end, and so would a
// chain of views deeper than the stack allows. Each expansion holds a
// StViewExpansion for its view while its query is prepared: it refuses a
// view already being expanded (xViewError 0x88508, the view and the chain
// "a -> b -> a (circular)") and one more than kMaxViewNesting deep
// (xMethodError 0x54001, "view 'name'" and the limit).
#pragma once

#include <cstdint>

#include "zshared/strings/string.h"

namespace orx {
class I_DatabaseEx;
}

namespace orx::zsql {

inline constexpr std::uint32_t kMaxViewNesting = 100;

class StViewExpansion {
public:
    StViewExpansion(I_DatabaseEx* db, String const& name);
    ~StViewExpansion();
    StViewExpansion(StViewExpansion const&) = delete;
    StViewExpansion& operator=(StViewExpansion const&) = delete;
};

}  // namespace orx::zsql
