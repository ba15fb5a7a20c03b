// Volume layout by database mode and the segment sizes it gives.
#include <gtest/gtest.h>

#include "storage/db_layout.h"
#include "storage/i_database_storage.h"

namespace orx {
namespace {

// A slot that owns itself has its own file, and an owner of 0 means it lives in the description
// file. In mode 3 the blobs share the data file (owner 1) while the indexes have their own (owner
// 3).
TEST(DbLayout, SlotsShareFilesByMode) {
    // Owner of slots 1, 2, 3 for modes 1 to 8.
    struct Case {
        std::uint16_t mode;
        std::uint32_t data, blobs, indexes;
    } cases[] = {
        {1, 0, 0, 0}, {2, 1, 1, 1}, {3, 1, 1, 3}, {4, 1, 2, 3},
        {5, 0, 0, 3}, {6, 0, 2, 3}, {7, 0, 2, 0}, {8, 1, 2, 1},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(VolumeOwnerSlot(c.mode, kSlotData), c.data) << c.mode;
        EXPECT_EQ(VolumeOwnerSlot(c.mode, kSlotBlobs), c.blobs) << c.mode;
        EXPECT_EQ(VolumeOwnerSlot(c.mode, kSlotIndexes), c.indexes) << c.mode;
        EXPECT_EQ(VolumeOwnerSlot(c.mode, kSlotDescription), 0u);
        EXPECT_EQ(VolumeOwnerSlot(c.mode, kSlotTemporary), 4u);
    }
}

TEST(DbLayout, ModesOutsideTheTableAreLaidOutAsMode4) {
    for (std::uint16_t mode : {0, 9, 100, 0xFFFF}) {
        EXPECT_EQ(LayoutMode(mode), 4) << mode;
        for (std::uint32_t slot = 1; slot <= 3; ++slot) EXPECT_EQ(VolumeOwnerSlot(mode, slot), slot);
    }
}

// Sizes are rounded up to whole 4096-byte pages, so 10000 becomes 3 pages or 12288. A description
// with its own file takes one page, but one that shares its file takes the data size. 0xFFFFFFFF
// is held at the last page, 0xFFFFF000, since rounding it up would wrap 32 bits.
TEST(DbLayout, SegmentSizesRoundToPagesAndFitTheDescription) {
    struct Case {
        std::uint16_t mode;
        std::uint32_t requested, description, data;
    } cases[] = {
        {4, 32768, 4096, 32768},
        {1, 32768, 32768, 32768},
        {4, 10000, 4096, 12288},
        {1, 10000, 12288, 12288},
        {6, 1024, 4096, 4096},
        {2, 1024, 4096, 4096},
        // A size of 0 or one past the last page cannot make a volume.
        {4, 0, 4096, 4096},
        {5, 0xFFFFFFFF, 0xFFFFF000, 0xFFFFF000},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(DescriptionSegmentSize(c.mode, c.requested), c.description) << c.mode << "/" << c.requested;
        EXPECT_EQ(DataSegmentSize(c.requested), c.data) << c.requested;
    }
    // The description stands alone exactly in the modes where none of slots 1 to 3 has owner 0.
    for (std::uint16_t m : {2, 3, 4, 8}) EXPECT_TRUE(DescriptionStandsAlone(m));
    for (std::uint16_t m : {1, 5, 6, 7}) EXPECT_FALSE(DescriptionStandsAlone(m));
}

}  // namespace
}  // namespace orx
