#include "storage/volume/caches.h"

#include <algorithm>

namespace orx {

Cache* gCache = nullptr;
Cache* gCache2 = nullptr;
Cache* gCache3 = nullptr;
Cache* gCacheTmpVolume = nullptr;

void CreateCaches(std::uint32_t cacheSize) {
    DestroyCaches();
    std::uint32_t size = std::max<std::uint32_t>(cacheSize, 1048576);
    gCache = new Cache(size, kPageSize, Cache::kMain);
    gCache2 = new Cache(65536, kPageSize, Cache::kFilesTable);
    gCache3 = new Cache(22544384, kPageSize, Cache::kSegmentMap);
    gCacheTmpVolume = new Cache(size / 4, kPageSize, Cache::kTmpVolume);
}

void DestroyCaches() {
    for (Cache** c : {&gCache, &gCache2, &gCache3, &gCacheTmpVolume}) {
        delete *c;
        *c = nullptr;
    }
}

}  // namespace orx
