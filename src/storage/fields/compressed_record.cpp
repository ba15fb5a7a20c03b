/*
 * Stores a value as one compressed record of a segment file and reads it back, refusing records
 * whose sizes cannot be true. The writer feeds the caller's buffer through the compressor chunk by
 * chunk and notes the uncompressed length on the finished chain. The reader checks the stored size
 * first, then hands the stored bytes to the compressor in pieces no larger than its chunk buffer.
 */
#include "storage/fields/compressed_record.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kernel/errors/exceptions.h"

namespace orx {

namespace {

// deflate never shrinks data by more than about 1032 to 1.
constexpr std::uint64_t kMaxExpansion = 1040;
// Leaves room for very short records, where a ratio alone could be too strict: 10 stored bytes may
// claim up to 10 * 1040 + 4096 = 14496 bytes.
constexpr std::uint64_t kExpansionSlack = 4096;

[[noreturn]] void ThrowDamagedRecord(std::uint32_t first, char const* what) {
    throw xInternalError(0x9952E, String("damaged compressed record ")
                                      << static_cast<unsigned int>(first) << ": " << what);
}

}  // namespace

std::uint32_t CheckedRecordSize(SegmentFile& file, std::uint32_t first) {
    if (first == 0) return 0;
    std::uint32_t size = file.get_RecordSize(first);
    std::uint64_t segments = file.get_SegmentCount();
    std::uint64_t data = file.get_SegmentSize() - SegmentHeader::kSize;
    // The bound is the data room of the whole file, not of this chain: with 10 segments of 100
    // data bytes each, 1000 passes and 1001 is refused. The product is taken in 64 bits, so it
    // does not wrap.
    if (size > segments * data)
        throw xInternalError(0x9952E, String("record ") << static_cast<unsigned int>(first)
                                                        << " claims more bytes than its file holds");
    return size;
}

std::uint32_t CheckedUncompressedSize(SegmentFile& file, std::uint32_t first) {
    if (first == 0) return 0;
    std::uint64_t stored = CheckedRecordSize(file, first);
    std::uint32_t size = file.get_UncompressedSize(first);
    if (size > stored * kMaxExpansion + kExpansionSlack) ThrowDamagedRecord(first, "its size cannot be right");
    return size;
}

// On return first names the chain that holds the value, which may differ from the one passed in.
std::uint32_t WriteCompressedData(SegmentFile& file, I_Compressor& compressor, char const* data,
                                  std::uint32_t length, std::uint32_t& first) {
    if (length == 0) return 0;
    StCompressor guard(compressor, const_cast<char*>(data), length, true);
    std::uint32_t total = 0;
    if (length >= kCompressionChunkThreshold) {
        // The output goes into a new chain as it comes (the first chunk
        // makes it); an old chain goes only once the new one is whole, so a
        // failure part way leaves it as it was.
        std::uint32_t target = 0;
        try {
            for (;;) {
                std::uint32_t n = compressor.CompressChunk();
                if (n == 0) break;
                // With target 0 the first call makes the chain; later calls append at offset
                // total, the sum of the chunks so far.
                target = file.WriteRecord(compressor.get_ChunkBuffer(), n, target, total);
                total += n;
                compressor.ReleaseChunk(true);
            }
        } catch (...) {
            if (target != 0) file.DeleteRecord(target);
            throw;
        }
        if (first != 0) file.DeleteRecord(first);
        first = target;
    } else {
        std::vector<char> out(static_cast<std::size_t>(compressor.get_MaxCompressedSize(length)));
        for (;;) {
            std::uint32_t n = compressor.CompressChunk();
            if (n == 0) break;
            // The buffer starts at the compressor's own estimate and grows only if the output
            // outruns it.
            if (out.size() < std::size_t(total) + n) out.resize(std::size_t(total) + n);
            std::memcpy(out.data() + total, compressor.get_ChunkBuffer(), n);
            total += n;
            compressor.ReleaseChunk(true);
        }
        // Compression is complete before the file is touched, so a compressor failure leaves the
        // old chain as it was.
        first = file.WriteRecord(out.data(), total, first);
    }
    file.put_UncompressedSize(first, length);
    return total;
}

void ReadCompressedData(SegmentFile& file, I_Compressor& compressor, std::uint32_t first, char* buffer,
                        std::uint32_t length) {
    std::uint32_t stored = CheckedRecordSize(file, first);
    if (stored == 0) {
        if (length != 0) ThrowDamagedRecord(first, "no stored bytes");
        return;
    }
    StCompressor guard(compressor, buffer, length, false);
    std::uint32_t cap = compressor.get_ChunkBufferSize();
    // Pieces follow the chunk buffer: 100 stored bytes with a buffer of 40 go as 40, 40 and 20,
    // and the next piece of 0 ends the loop.
    std::uint32_t piece = std::min(stored, cap);
    std::uint32_t offset = 0;
    if (length >= kCompressionChunkThreshold) {
        while (piece != 0) {
            file.ReadRecord(compressor.get_ChunkBuffer(), piece, first, offset);
            compressor.DecompressChunk(piece);
            compressor.ReleaseChunk(false);
            offset += piece;
            stored -= piece;
            piece = std::min(stored, cap);
        }
    } else {
        // This allocation is bounded, because CheckedRecordSize has already held the size against
        // the file.
        std::vector<char> whole(stored);
        file.ReadRecord(whole.data(), stored, first);
        while (piece != 0) {
            std::memcpy(compressor.get_ChunkBuffer(), whole.data() + offset, piece);
            compressor.DecompressChunk(piece);
            compressor.ReleaseChunk(false);
            offset += piece;
            stored -= piece;
            piece = std::min(stored, cap);
        }
    }
    // Running out of stored bytes does not prove success: a cut-off stream ends the loops too, and
    // only the compressor knows whether its output is whole.
    if (!compressor.get_DecompressionComplete()) ThrowDamagedRecord(first, "it does not decompress");
}

}  // namespace orx
