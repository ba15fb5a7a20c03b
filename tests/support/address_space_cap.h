// A cap on the process's address space for the length of a scope: what the
// process maps already, plus some headroom. A query that asks for gigabytes
// then fails at once (std::bad_alloc, or a sanitizer's out-of-memory report)
// instead of filling the machine. The cap is the process's, so it holds for
// every thread while it lasts; it is lifted when the scope ends.
#pragma once

#include <sys/resource.h>

#include <cstdint>

namespace orx::test {

class AddressSpaceCap {
public:
    static constexpr std::uint64_t kDefaultHeadroom = std::uint64_t(1) << 30;

    explicit AddressSpaceCap(std::uint64_t headroom = kDefaultHeadroom);
    ~AddressSpaceCap();
    AddressSpaceCap(AddressSpaceCap const&) = delete;
    AddressSpaceCap& operator=(AddressSpaceCap const&) = delete;

private:
    rlimit mSaved{};
    bool mSet = false;
};

}  // namespace orx::test
