// A test's way to make one allocation of the process fail: the program's
// operator new answers std::bad_alloc for the n-th allocation after it is
// armed (from 0) and allocates as usual otherwise; it also tells the
// largest allocation asked while watched. Linked only into the test
// binaries that call it; the sanitizer trees keep their own allocator, so
// there it is never armed and watches nothing.
#pragma once

#include <cstddef>

namespace orx::test {

// Arms the failure for the allocation `n` allocations from now.
void FailAllocationAfter(long n);
// Disarms it; true when the armed allocation did fail.
bool StopFailingAllocations();

// Starts watching the sizes operator new is asked for.
void WatchLargestAllocation();
// Stops watching; the largest size asked meanwhile (0 for none, and in the
// sanitizer trees).
std::size_t StopWatchingLargestAllocation();

}  // namespace orx::test
