// The four process-wide page caches: pages of embedded files (gCache), of
// the volumes' files tables (gCache2), of their segment maps (gCache3), and
// of the temporary volume's files (gCacheTmpVolume). Start-up makes them
// before any volume exists; shutdown drops them after the last volume.
#pragma once

#include <cstdint>

#include "storage/volume/page_cache.h"

namespace orx {

extern Cache* gCache;
extern Cache* gCache2;
extern Cache* gCache3;
extern Cache* gCacheTmpVolume;

// Makes the four caches for a cache size in bytes (at least 1 MiB is used).
// Caches made by an earlier call are replaced.
void CreateCaches(std::uint32_t cacheSize);
// Drops the four caches; writes nothing.
void DestroyCaches();

}  // namespace orx
