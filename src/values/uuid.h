// UUID: time-based identifiers as 36 characters of text in the RFC 4122
// layout (version 1): the time value, then clock sequence and node. A new
// database takes one as its identity, and the SQL function UUID() makes one
// per call.
//
// The time value counts 1/10000 seconds from 1582-10-15 and rises with every
// identifier made in the process. The node is drawn at random once per
// process, so no network address is read; the clock sequence is drawn anew
// whenever the clock has moved on since the last identifier.
#pragma once

#include <cstdint>

#include "zshared/strings/string.h"

namespace orx {

class UUID {
public:
    // Where the time comes from: the foundation library's time stamp unless
    // a test installs its own.
    using Clock = std::uint64_t (*)();

    UUID() = default;

    static constexpr std::uint32_t get_Length() noexcept { return 36; }

    // Makes a new identifier and answers it: every call gives another one.
    String const& get_String();
    // Makes a new identifier into this object's text.
    void Generate();

    // Installs a clock (null: the time stamp again); answers the one it replaced.
    static Clock put_Clock(Clock clock);

private:
    String mText;
};

}  // namespace orx
