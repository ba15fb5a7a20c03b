// FileRecord: the 24-byte record of one embedded file in a volume's files
// table (first segment of its tree, segment count, length, numeric name).
#pragma once

#include <cstdint>

namespace orx {

inline constexpr std::uint32_t kFileRecordSize = 24;
// The name of the files table itself (record 0).
inline constexpr std::uint64_t kFilesTableName = 0x100000000ull;
inline constexpr std::uint32_t kUnknownFileRef = 0xFFFFFFFF;

struct FileRecord {
    std::uint32_t FirstSegment = 0;  // 0: the file has no segment
    std::uint32_t UsedSegments = 0;
    std::uint64_t LogicalLength = 0;
    std::uint64_t Name = 0;          // 0: a free record

    bool operator==(FileRecord const&) const = default;

    // The stored form in the volume's byte order.
    void Encode(unsigned char* out, bool bigEndian) const noexcept;
    static FileRecord Decode(unsigned char const* in, bool bigEndian) noexcept;
};

}  // namespace orx
