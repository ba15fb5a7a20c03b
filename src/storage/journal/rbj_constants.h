// Fixed sizes and offsets of the rollback journal file. The offsets of the
// header follow from the length of the sign at its start.
#pragma once

#include <cstdint>

namespace orx {

inline constexpr std::uint32_t gRBJPageSize = 4096;
inline constexpr char gRBJExtension[] = "journal";
inline constexpr char gRBJSign[] = "journal";
inline constexpr std::uint32_t gRBJSignLength = sizeof(gRBJSign) - 1;

inline constexpr std::uint32_t gRBJHeaderFileSizeOffset = gRBJSignLength;
inline constexpr std::uint32_t gRBJHeaderServicePageCountOffset = gRBJSignLength + 8;
inline constexpr std::uint32_t gRBJHeaderValidSignOffset = gRBJSignLength + 16;
inline constexpr std::uint32_t gRBJHeaderLastServicePageOffset = gRBJSignLength + 17;
inline constexpr std::uint32_t gRBJHeaderNameOffset = gRBJSignLength + 25;
inline constexpr std::uint32_t gRBJHeaderCheckSumOffset = gRBJPageSize - 8;
// One byte of the header's otherwise zero tail: non-zero while the index
// volume (which the journal does not keep) may disagree with the data, so
// that the next open rebuilds the indexes. It shares the last 512-byte
// sector with the checksum, so a header rewrite that keeps its value can
// never tear it.
inline constexpr std::uint32_t gRBJHeaderIndexMarkOffset = gRBJPageSize - 16;
inline constexpr std::uint32_t gRBJHeaderSizeForCRC = gRBJPageSize - 8;

// Service pages: mark, next, previous, padding, checksum, then descriptors.
inline constexpr char gRBJServiceMark = 's';
inline constexpr std::uint32_t gRBJServiceNextOffset = 1;
inline constexpr std::uint32_t gRBJServicePrevOffset = 9;
inline constexpr std::uint32_t gRBJServiceCheckSumOffset = 32;
inline constexpr std::uint32_t gRBJServiceDescOffset = 36;
inline constexpr std::uint32_t gRBJDescPage_Length = 24;

// The first service page and the first saved copy.
inline constexpr std::uint64_t gRBJFirstServicePage = gRBJPageSize;
inline constexpr std::uint64_t gRBJFirstCopy = 2 * gRBJPageSize;
// A commit leaves the file as long as the commits before it needed (the
// next interval's copies overwrite what is there, so its writes allocate no
// blocks and its syncs need no change of the file's size), within these
// bounds: never cut below gRBJLengthKept, never kept past gRBJLengthKeptMost.
// After gRBJSmallCommitsBeforeCut commits in a row that each reached at most
// a quarter of the length kept, it is cut back to the most of them
// (rbj_length_bound.h).
inline constexpr std::uint64_t gRBJLengthKept = 256 * std::uint64_t(gRBJPageSize);
inline constexpr std::uint64_t gRBJLengthKeptMost = 64 * gRBJLengthKept;
inline constexpr std::uint32_t gRBJSmallCommitsBeforeCut = 8;

// The journal's damage error.
inline constexpr std::uint32_t kErrRBJournalDamaged = 0x59509;

enum RBJ_Page_Type : std::uint8_t { kRBJ_DataPage = 1, kRBJ_SizePage = 2 };

// Journalled volume slots: description, data, BLOBs.
inline constexpr std::uint16_t kRBJVolumeCount = 3;

}  // namespace orx
