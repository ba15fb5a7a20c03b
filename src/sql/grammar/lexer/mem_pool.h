// MemPool: the lexer's arena. Tokens and unescaped texts of one parse come
// from it and go back together; a reset keeps the newest chunk, so lexing
// short texts again and again allocates nothing after the first time.
// Not thread-safe: a pool belongs to one lexer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zshared/containers/noncopyable.h"

namespace orx::zsql {

class MemPool : noncopyable {
public:
    static constexpr std::size_t kDefaultChunkSize = 0x40000;
    static constexpr std::size_t kAlign = alignof(std::max_align_t);

    explicit MemPool(std::size_t chunkSize = kDefaultChunkSize) : mChunkSize(chunkSize) {}
    ~MemPool() { reset(true); }

    // n bytes, zero-filled when the chunk is new, aligned for any object
    // (or to align, a power of two up to that). A request larger than the
    // chunk size gets a chunk of its own.
    void* allocate(std::size_t n, std::size_t align = kAlign) {
        void* p = allocateRaw(n, align);
        if (mNewestFresh) std::memset(p, 0, n);
        return p;
    }

    // The same without the zero fill, for blocks the caller writes whole
    // (a token a call: the common case is a bump of the free pointer).
    void* allocateRaw(std::size_t n, std::size_t align = kAlign) {
        if (mNewest) {
            std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(mFree) + align - 1) & ~(align - 1);
            std::uintptr_t limit = reinterpret_cast<std::uintptr_t>(mLimit);
            if (at <= limit && n <= limit - at) {
                mFree = reinterpret_cast<char*>(at) + n;
                return reinterpret_cast<char*>(at);
            }
        }
        return AllocateInNewChunk(n);
    }

    // freeAll: every chunk goes. Otherwise all but the newest go and the
    // newest is reused from its start (its bytes are not cleared).
    void reset(bool freeAll = false) noexcept;
    // reset(), but a newest chunk larger than the usual size (a large
    // request's own) goes too: what one long text grew is not kept.
    void trim() noexcept { reset(mNewest && mNewest->size > mChunkSize); }

    std::size_t get_ChunkCount() const noexcept { return mChunkCount; }

private:
    struct Chunk {
        Chunk* next;  // the next older chunk
        std::size_t size;  // bytes of data after the header
    };
    void* AllocateInNewChunk(std::size_t n);
    Chunk* MakeNewChunk(std::size_t n);
    static char* DataOf(Chunk* c) noexcept { return reinterpret_cast<char*>(c) + sizeof(Chunk); }

    std::size_t mChunkSize;
    std::size_t mChunkCount = 0;
    Chunk* mNewest = nullptr;
    char* mFree = nullptr;  // next free byte of the newest chunk
    char* mLimit = nullptr;  // the end of the newest chunk
    // The newest chunk has not been reused since it was made: its bytes are
    // cleared as they are handed out, which spares clearing what
    // allocateRaw's callers overwrite anyway.
    bool mNewestFresh = false;
};

}  // namespace orx::zsql
