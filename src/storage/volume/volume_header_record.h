// VolumeHeaderRecord: the 20-byte record at offset 0 of a volume file
// (byte-order mark, segment size, map size, file count, first segment of
// the files table). The rest of the 4096-byte header page belongs to the
// volume's custom header.
#pragma once

#include <cstdint>

namespace orx {

inline constexpr std::uint32_t kVolumeHeaderRecordSize = 20;
inline constexpr std::uint32_t kVolumeHeaderPageSize = 4096;
inline constexpr std::uint32_t kDefaultSegmentSize = 32768;
inline constexpr std::uint16_t kBigEndianMark = 0xFFFF;

struct VolumeHeaderRecord {
    std::uint16_t BigEndian = 0;  // 0xFFFF or 0; reads the same in both orders
    std::uint16_t Reserved = 0;
    std::uint32_t SegmentSize = kDefaultSegmentSize;
    std::uint32_t MapSize = 0;
    std::uint32_t FilesInTable = 0;
    std::uint32_t BeginOfFilesTable = 0;

    bool operator==(VolumeHeaderRecord const&) const = default;

    bool IsBigEndian() const noexcept { return BigEndian == kBigEndianMark; }
    // The stored form; a record of the other byte order than the machine's
    // stores 0 in the reserved field.
    void Encode(unsigned char* out) const noexcept;
    // Decodes the stored form; the byte-order mark decides the order of the
    // u32 fields. Answers false when the mark is neither 0 nor 0xFFFF.
    bool Decode(unsigned char const* in) noexcept;
};

}  // namespace orx
