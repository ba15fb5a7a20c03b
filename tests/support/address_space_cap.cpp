/*
 * Lowers the soft RLIMIT_AS to what the process maps now plus the headroom, and puts the saved
 * limits back on destruction if it changed them.
 */
#include "support/address_space_cap.h"

#include <unistd.h>

#include <fstream>

namespace orx::test {

namespace {

// The bytes the process maps now (the first number of /proc/self/statm, in pages); 0 when unknown.
std::uint64_t MappedBytes() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    if (!(statm >> pages)) return 0;
    long const page = sysconf(_SC_PAGESIZE);
    return pages * static_cast<std::uint64_t>(page > 0 ? page : 4096);
}

}  // namespace

AddressSpaceCap::AddressSpaceCap(std::uint64_t headroom) {
    std::uint64_t const mapped = MappedBytes();
    if (mapped == 0 || getrlimit(RLIMIT_AS, &mSaved) != 0) return;
    rlimit capped = mSaved;
    std::uint64_t const cap = mapped + headroom;
    // A soft limit cannot exceed the hard one, and a present soft limit at or below the cap is
    // already as tight; either way nothing changes and mSet stays false.
    if (capped.rlim_max != RLIM_INFINITY && cap > capped.rlim_max) return;
    if (capped.rlim_cur != RLIM_INFINITY && cap >= capped.rlim_cur) return;
    capped.rlim_cur = static_cast<rlim_t>(cap);
    mSet = setrlimit(RLIMIT_AS, &capped) == 0;
}

AddressSpaceCap::~AddressSpaceCap() {
    if (mSet) setrlimit(RLIMIT_AS, &mSaved);
}

}  // namespace orx::test
