// Volume layout by mode.
#include "storage/db_layout.h"

#include <algorithm>

#include "storage/i_database_storage.h"

namespace orx {

namespace {

constexpr std::uint32_t kLargestSegmentSize = 0xFFFFF000;

// Owner slot of slots 1, 2, 3 per mode (row 0 unused).
constexpr std::uint32_t kOwners[9][3] = {
    {1, 2, 3},  // unused
    {0, 0, 0},  // 1: everything in the description file
    {1, 1, 1},  // 2: data + BLOBs + indexes
    {1, 1, 3},  // 3: data + BLOBs; indexes
    {1, 2, 3},  // 4: data; BLOBs; indexes
    {0, 0, 3},  // 5: description holds data and BLOBs; indexes
    {0, 2, 3},  // 6: description holds data; BLOBs; indexes
    {0, 2, 0},  // 7: description holds data and indexes; BLOBs
    {1, 2, 1},  // 8: data + indexes; BLOBs
};

// Up to the next multiple of 4096; never 0 and never past 32 bits.
std::uint32_t RoundToPages(std::uint64_t size) {
    if (size == 0) return kVolumePageSize;
    std::uint64_t r = (size + kVolumePageSize - 1) / kVolumePageSize * kVolumePageSize;
    return r > kLargestSegmentSize ? kLargestSegmentSize : static_cast<std::uint32_t>(r);
}

}  // namespace

std::uint16_t LayoutMode(std::uint16_t mode) { return mode >= 1 && mode <= 8 ? mode : 4; }

std::uint32_t VolumeOwnerSlot(std::uint16_t mode, std::uint32_t slot) {
    if (slot < kSlotData || slot > kSlotIndexes) return slot;
    return kOwners[LayoutMode(mode)][slot - 1];
}

bool DescriptionStandsAlone(std::uint16_t mode) {
    std::uint16_t m = LayoutMode(mode);
    return m == 2 || m == 3 || m == 4 || m == 8;
}

std::uint32_t DescriptionSegmentSize(std::uint16_t mode, std::uint32_t segmentSize) {
    std::uint32_t s = DescriptionStandsAlone(mode) ? std::min(segmentSize, kVolumePageSize)
                                                   : std::max(segmentSize, kVolumePageSize);
    return RoundToPages(s);
}

std::uint32_t DataSegmentSize(std::uint32_t segmentSize) { return RoundToPages(segmentSize); }

}  // namespace orx
