// Compressed segment-file records: a value stored as the compressor's output
// stream with its uncompressed length in the record's header, and nothing
// else. Values of 32 MiB and more stream chunk by chunk straight to and from
// the chain; smaller ones pass through one memory buffer.
#pragma once

#include <cstdint>

#include "storage/files/segment_file.h"
#include "zshared/codecs/compressor.h"

namespace orx {

inline constexpr std::uint32_t kCompressionChunkThreshold = 0x2000000;

// Compresses length bytes into the chain first (0 makes a new one) and sets
// its uncompressed size; answers the compressed length. Length 0 writes
// nothing and leaves first as it is.
std::uint32_t WriteCompressedData(SegmentFile& file, I_Compressor& compressor, char const* data,
                                  std::uint32_t length, std::uint32_t& first);

// Fills length bytes (the record's uncompressed size) from the compressed
// record first. A record that does not decompress to exactly length bytes
// is damaged: xInternalError 0x9952E, whatever the buffer got.
void ReadCompressedData(SegmentFile& file, I_Compressor& compressor, std::uint32_t first, char* buffer,
                        std::uint32_t length);

// The uncompressed size of a compressed record, checked against what its
// stored bytes can expand to, so that a damaged header never makes a caller
// allocate gigabytes (0x9952E).
std::uint32_t CheckedUncompressedSize(SegmentFile& file, std::uint32_t first);

// The record size of first, checked against the file's length (0x9952E).
std::uint32_t CheckedRecordSize(SegmentFile& file, std::uint32_t first);

}  // namespace orx
