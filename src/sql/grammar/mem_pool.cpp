// The lexer's arena.
#include "sql/grammar/mem_pool.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace orx::zsql {

// Hands out memory by moving mFree through the newest chunk and takes a new chunk when the rest is
// too small. Single blocks are never given back; older chunks stay linked only for reset to free
// them.
void* MemPool::allocate(std::size_t n) {
    std::size_t rounded = (n + kAlign - 1) & ~(kAlign - 1);
    // A size near the maximum wraps round to a small one when rounded up.
    if (rounded < n) throw std::bad_alloc();
    if (mNewest) {
        std::size_t used = static_cast<std::size_t>(mFree - DataOf(mNewest));
        if (mNewest->size - used >= rounded) {
            void* p = mFree;
            mFree += rounded;
            return p;
        }
    }
    // A large request takes a chunk of its own size; it still becomes the newest.
    Chunk* c = MakeNewChunk(rounded > mChunkSize ? rounded : mChunkSize);
    mFree = DataOf(c) + rounded;
    return DataOf(c);
}

MemPool::Chunk* MemPool::MakeNewChunk(std::size_t n) {
    static_assert(sizeof(Chunk) % alignof(std::max_align_t) == 0);
    // Zeroed only here: a chunk that reset keeps still has its old bytes, so callers can't count
    // on zeros.
    void* raw = std::calloc(1, sizeof(Chunk) + n);
    if (!raw) throw std::bad_alloc();
    Chunk* c = static_cast<Chunk*>(raw);
    c->next = mNewest;
    c->size = n;
    mNewest = c;
    ++mChunkCount;
    return c;
}

void MemPool::reset(bool freeAll) noexcept {
    // The newest chunk heads the list, so all chunks after it can go.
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
}

}  // namespace orx::zsql
