// Starting and stopping the kernel. The host calls ZephrineInit once with
// the main page cache size and ZephrineShutDown at the end; both run on one
// thread while no other thread uses the kernel. The kernel counts as started
// exactly while the main page cache exists.
#pragma once

#include <cstdint>

#define ORX_EXPORT __attribute__((visibility("default")))

extern "C" {

// Starts the kernel; answers the main cache's size in bytes as the cache
// computed it, or 0 for a size of 0 (nothing is started then). A second
// start throws xZephrineError 0x93504 and leaves the first one as it is.
ORX_EXPORT std::uint32_t ZephrineInit(std::uint32_t cacheSize);
ORX_EXPORT std::uint32_t ZephrineInitL(std::uint32_t cacheSize);
// Stops the kernel; nothing when it is not started.
ORX_EXPORT void ZephrineShutDown();
ORX_EXPORT void ZephrineShutDownL();
}

namespace orx {

// The largest main cache size whose page arithmetic fits 32 bits.
inline constexpr std::uint32_t kMaxCacheSize = 0xFFFFEFFF;
// The smallest main cache size.
inline constexpr std::uint32_t kMinCacheSize = 1048576;

// The start-up sequence without the logs folder.
std::uint32_t ZephrineInit_imp(std::uint32_t cacheSize);
// Registers the standard values, the powers of ten, the built-in
// functions, the exporters and the importers.
void init_plugins();
// The requested size raised to the minimum and held to the maximum.
std::uint32_t ClampCacheSize(std::uint32_t cacheSize);

bool IsKernelStarted();

}  // namespace orx
