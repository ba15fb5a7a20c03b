/*
 * Compresses or decompresses one value at a time through zlib, passing the compressed bytes
 * through the chunk buffer mChunk. A Begin call ends whatever ran before and resets the shared
 * Stream, whose flags then decide what later calls do; a chunk call for the wrong direction does
 * nothing. Bad input met while decompressing is recorded in those flags rather than thrown, so the
 * caller must ask get_DecompressionComplete after the last chunk.
 */
#include "zshared/codecs/compressor.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace orx {

struct ZipCompressor::Stream {
    z_stream z{};
    bool compressing = false;
    bool active = false;
    bool finished = false;  // the deflate output or the inflate input is complete
    bool failed = false;
    std::uint32_t target = 0;
};

// Levels are clamped to 0 to 9, so -1, zlib's code for its default level, becomes 0, which stores
// without compressing. A requested chunk buffer of 10 bytes becomes 64.
ZipCompressor::ZipCompressor(int level, std::uint32_t chunkBufferSize)
    : mLevel(std::clamp(level, 0, 9)), mChunk(std::max<std::uint32_t>(chunkBufferSize, 64)), mStream(new Stream) {}

ZipCompressor::~ZipCompressor() {
    EndCompression();
    EndDecompression();
}

void* ZipCompressor::QueryInterface(unsigned int iid) const {
    return iid == IID_I_Compressor ? static_cast<I_Compressor*>(const_cast<ZipCompressor*>(this)) : nullptr;
}

std::uint64_t ZipCompressor::get_MaxCompressedSize(std::uint64_t n) const {
    return compressBound(static_cast<uLong>(n));
}

void ZipCompressor::BeginCompression(char const* source, std::uint32_t n) {
    // Both directions are ended before the reset below, because overwriting a live z_stream would
    // lose the memory zlib hangs on it.
    EndCompression();
    EndDecompression();
    Stream& s = *mStream;
    s = Stream{};
    if (deflateInit(&s.z, mLevel) != Z_OK) throw std::bad_alloc();
    s.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(source));
    s.z.avail_in = n;
    s.compressing = s.active = true;
}

std::uint32_t ZipCompressor::CompressChunk() {
    Stream& s = *mStream;
    if (!s.active || !s.compressing || s.finished) return 0;
    s.z.next_out = reinterpret_cast<Bytef*>(mChunk.data());
    s.z.avail_out = static_cast<uInt>(mChunk.size());
    // Begin supplied all the input, so Z_FINISH is right from the first call on. With a 64-byte
    // buffer and 150 bytes of output, the calls return 64, 64 and 22, then 0.
    int rc = deflate(&s.z, Z_FINISH);
    if (rc == Z_STREAM_END) s.finished = true;
    else if (rc != Z_OK && rc != Z_BUF_ERROR) throw std::runtime_error("deflate failed");
    return static_cast<std::uint32_t>(mChunk.size() - s.z.avail_out);
}

void ZipCompressor::EndCompression() noexcept {
    Stream& s = *mStream;
    if (s.active && s.compressing) deflateEnd(&s.z);
    // A running decompression keeps its active flag, so the destructor and the Begin calls can
    // call both Ends in turn.
    if (s.compressing) s.active = false;
}

void ZipCompressor::BeginDecompression(char* target, std::uint32_t n) {
    EndCompression();
    EndDecompression();
    Stream& s = *mStream;
    s = Stream{};
    if (inflateInit(&s.z) != Z_OK) throw std::bad_alloc();
    s.z.next_out = reinterpret_cast<Bytef*>(target);
    s.z.avail_out = n;
    s.target = n;
    s.active = true;
}

void ZipCompressor::DecompressChunk(std::uint32_t n) {
    Stream& s = *mStream;
    if (!s.active || s.compressing) return;
    n = std::min<std::uint32_t>(n, static_cast<std::uint32_t>(mChunk.size()));
    if (s.finished || s.failed) {
        // Bytes after the end of the stream mean the record is not what was
        // written.
        if (n) s.failed = true;
        return;
    }
    s.z.next_in = reinterpret_cast<Bytef*>(mChunk.data());
    s.z.avail_in = n;
    while (s.z.avail_in > 0) {
        int rc = inflate(&s.z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            s.finished = true;
            if (s.z.avail_in) s.failed = true;
            return;
        }
        // A full target with input left, or damaged input, ends it.
        if (rc != Z_OK) {
            s.failed = true;
            return;
        }
    }
}

void ZipCompressor::EndDecompression() noexcept {
    Stream& s = *mStream;
    if (s.active && !s.compressing) inflateEnd(&s.z);
    if (!s.compressing) s.active = false;
}

bool ZipCompressor::get_DecompressionComplete() const {
    Stream const& s = *mStream;
    // The total_out test rejects an intact stream that is shorter than the target, which zlib
    // itself reports as a normal end.
    return !s.compressing && s.finished && !s.failed && s.z.total_out == s.target;
}

}  // namespace orx
