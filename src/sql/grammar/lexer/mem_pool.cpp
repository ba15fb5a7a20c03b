// The lexer's arena.
#include "sql/grammar/lexer/mem_pool.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace orx::zsql {

void* MemPool::AllocateInNewChunk(std::size_t n) {
    // A large request takes a chunk of its own size; it still becomes the
    // newest. A chunk's data is aligned for any object.
    Chunk* c = MakeNewChunk(n > mChunkSize ? n : mChunkSize);
    mFree = DataOf(c) + n;
    mLimit = DataOf(c) + c->size;
    return DataOf(c);
}

MemPool::Chunk* MemPool::MakeNewChunk(std::size_t n) {
    static_assert(sizeof(Chunk) % alignof(std::max_align_t) == 0);
    if (n > SIZE_MAX - sizeof(Chunk)) throw std::bad_alloc();
    void* raw = std::malloc(sizeof(Chunk) + n);
    if (!raw) throw std::bad_alloc();
    Chunk* c = static_cast<Chunk*>(raw);
    c->next = mNewest;
    c->size = n;
    mNewest = c;
    mNewestFresh = true;
    ++mChunkCount;
    return c;
}

void MemPool::reset(bool freeAll) noexcept {
    Chunk* keep = freeAll ? nullptr : mNewest;
    Chunk* c = keep ? keep->next : mNewest;
    while (c) {
        Chunk* next = c->next;
        std::free(c);
        c = next;
    }
    mNewest = keep;
    mChunkCount = keep ? 1 : 0;
    if (keep) keep->next = nullptr;
    mFree = keep ? DataOf(keep) : nullptr;
    mLimit = keep ? DataOf(keep) + keep->size : nullptr;
    mNewestFresh = false;
}

}  // namespace orx::zsql
