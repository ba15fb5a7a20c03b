// The streaming compressor: I_Compressor, its zlib form ZipCompressor, and
// the scope guard StCompressor. A value is compressed into, or decompressed
// from, the compressor's chunk buffer one chunk at a time, so that a large
// value never needs its compressed form in memory as a whole.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zshared/system/i_unknown.h"
#include "zshared/containers/noncopyable.h"

namespace orx {

// An id of our own: 1960 (0x7A8) is I_IndexStyle's.
inline constexpr unsigned int IID_I_Compressor = 0x7FFF0003;

// One compression or one decompression at a time; not thread-safe.
class I_Compressor : public I_Unknown {
public:
    // An upper bound of the compressed size of n input bytes.
    virtual std::uint64_t get_MaxCompressedSize(std::uint64_t n) const = 0;

    // Compression: Begin takes the n source bytes (kept by the caller until
    // End); each CompressChunk puts the next piece of output into the chunk
    // buffer and answers its length, 0 once the output is complete.
    virtual void BeginCompression(char const* source, std::uint32_t n) = 0;
    virtual std::uint32_t CompressChunk() = 0;
    virtual void EndCompression() noexcept = 0;

    // Decompression into an n-byte target: the caller places n compressed
    // bytes in the chunk buffer and calls DecompressChunk(n) for each piece.
    virtual void BeginDecompression(char* target, std::uint32_t n) = 0;
    virtual void DecompressChunk(std::uint32_t n) = 0;
    virtual void EndDecompression() noexcept = 0;
    // After the last chunk: whether the input was a whole, undamaged stream
    // that filled exactly the target. A damaged input never writes past it.
    virtual bool get_DecompressionComplete() const = 0;

    virtual char* get_ChunkBuffer() = 0;
    virtual std::uint32_t get_ChunkBufferSize() const = 0;
    // Called after every chunk: true once the caller took a produced chunk,
    // false once it placed one for decompression.
    virtual void ReleaseChunk(bool compressing) = 0;
};

// zlib's deflate with its checksum, at a level from 0 to 9.
class ZipCompressor : public I_Compressor, noncopyable {
    ORX_IMPLEMENT_REFCOUNT
public:
    ZipCompressor(int level, std::uint32_t chunkBufferSize);
    ~ZipCompressor() override;

    void* QueryInterface(unsigned int iid) const override;

    std::uint64_t get_MaxCompressedSize(std::uint64_t n) const override;
    void BeginCompression(char const* source, std::uint32_t n) override;
    std::uint32_t CompressChunk() override;
    void EndCompression() noexcept override;
    void BeginDecompression(char* target, std::uint32_t n) override;
    void DecompressChunk(std::uint32_t n) override;
    void EndDecompression() noexcept override;
    bool get_DecompressionComplete() const override;
    char* get_ChunkBuffer() override { return mChunk.data(); }
    std::uint32_t get_ChunkBufferSize() const override { return static_cast<std::uint32_t>(mChunk.size()); }
    void ReleaseChunk(bool) override {}

private:
    struct Stream;
    int mLevel;
    std::vector<char> mChunk;
    std::unique_ptr<Stream> mStream;
};

// Begins a compression or a decompression and ends it when it goes.
class StCompressor : noncopyable {
public:
    StCompressor(I_Compressor& compressor, char* buffer, std::uint32_t length, bool compress)
        : mCompressor(compressor), mCompress(compress) {
        if (compress)
            compressor.BeginCompression(buffer, length);
        else
            compressor.BeginDecompression(buffer, length);
    }
    ~StCompressor() {
        if (mCompress)
            mCompressor.EndCompression();
        else
            mCompressor.EndDecompression();
    }

private:
    I_Compressor& mCompressor;
    bool mCompress;
};

}  // namespace orx
