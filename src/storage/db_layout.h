// The volume layout of a database by its mode (DbMode 1 to 8): which of
// the data, BLOB and index slots share a file, and the segment sizes that
// a requested size gives the description and the other volumes.
#pragma once

#include <cstdint>

namespace orx {

inline constexpr std::uint32_t kDbDefaultSegmentSize = 32768;
inline constexpr std::uint32_t kVolumePageSize = 4096;

// The mode a stored mode is laid out as: itself for 1 to 8, else 4.
std::uint16_t LayoutMode(std::uint16_t mode);
// The slot whose volume slot 1, 2 or 3 uses in a mode (1 to 8); a slot that
// answers itself has a file of its own. Modes outside 1 to 8 are mode 4.
std::uint32_t VolumeOwnerSlot(std::uint16_t mode, std::uint32_t slot);
// Whether the description file of the mode holds the description only.
bool DescriptionStandsAlone(std::uint16_t mode);
// The description and data segment sizes that a requested size gives in
// a mode, each a non-zero multiple of 4096.
std::uint32_t DescriptionSegmentSize(std::uint16_t mode, std::uint32_t segmentSize);
std::uint32_t DataSegmentSize(std::uint32_t segmentSize);

}  // namespace orx
