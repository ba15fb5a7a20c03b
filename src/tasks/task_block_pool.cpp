#include "tasks/task_block_pool.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace orx {

namespace {

// Under AddressSanitizer blocks go straight to the allocator, so a task
// used after its destruction is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

constexpr std::size_t kGrain = 64;
constexpr std::size_t kClasses = 8;  // blocks of up to 512 bytes
constexpr std::uint32_t kBatch = 32;
// Full batches a thread keeps before it passes one on.
constexpr std::uint32_t kOwnBatches = 1;
// Full batches the shared stack of one size keeps; beyond that a batch goes
// back to the allocator.
constexpr std::uint32_t kSharedBatches = 16;

// A free block. The first block of a full batch also links the next batch.
struct Block {
    Block* next;
    Block* nextBatch;
};

struct Shared {
    std::atomic<Block*> batches{nullptr};
    std::atomic<std::uint32_t> count{0};
};
// Never destroyed: tasks may be freed from static destructors.
constinit Shared gShared[kClasses];

struct Own {
    Block* current = nullptr;  // a batch being used up or filled
    std::uint32_t currentCount = 0;
    Block* full = nullptr;  // full batches, linked by nextBatch
    std::uint32_t fullCount = 0;
};

// Plain data, so it stays usable after the thread's cleanup has run.
thread_local Own tOwn[kClasses];
thread_local bool tEnded = false;

void FreeChain(Block* b) {
    while (b) {
        Block* next = b->next;
        std::free(b);
        b = next;
    }
}

void PushShared(std::size_t c, Block* batch) {
    Shared& s = gShared[c];
    if (s.count.load(std::memory_order_relaxed) >= kSharedBatches) {
        FreeChain(batch);
        return;
    }
    s.count.fetch_add(1, std::memory_order_relaxed);
    Block* head = s.batches.load(std::memory_order_relaxed);
    do {
        batch->nextBatch = head;
    } while (!s.batches.compare_exchange_weak(head, batch, std::memory_order_release,
                                              std::memory_order_relaxed));
}

// Gives the thread's blocks back when it ends: full batches to the shared
// stacks, the rest to the allocator.
struct ThreadEnd {
    ~ThreadEnd() {
        tEnded = true;
        for (std::size_t c = 0; c < kClasses; ++c) {
            Own& own = tOwn[c];
            FreeChain(own.current);
            for (Block* batch = own.full; batch;) {
                Block* nextBatch = batch->nextBatch;
                PushShared(c, batch);
                batch = nextBatch;
            }
            own = Own{};
        }
    }
};
thread_local ThreadEnd tThreadEnd;

std::size_t ClassOf(std::size_t size) { return (size + kGrain - 1) / kGrain - 1; }
std::size_t ClassSize(std::size_t c) { return (c + 1) * kGrain; }

}  // namespace

void* TaskBlockPool::Allocate(std::size_t size) {
    std::size_t c = ClassOf(size);
    if (!kPooled || size == 0 || c >= kClasses) return ::operator new(size);
    if (!tEnded) {
        static_cast<void>(&tThreadEnd);  // registers the thread's cleanup
        Own& own = tOwn[c];
        if (!own.current && own.full) {
            own.current = own.full;
            own.full = own.full->nextBatch;
            --own.fullCount;
            own.currentCount = kBatch;
        }
        if (!own.current) {
            Shared& s = gShared[c];
            if (s.batches.load(std::memory_order_relaxed)) {
                Block* taken = s.batches.exchange(nullptr, std::memory_order_acquire);
                if (taken) {
                    own.current = taken;
                    own.currentCount = kBatch;
                    std::uint32_t n = 0;
                    own.full = taken->nextBatch;
                    for (Block* b = own.full; b; b = b->nextBatch) ++n;
                    own.fullCount = n;
                    s.count.fetch_sub(n + 1, std::memory_order_relaxed);
                }
            }
        }
        if (Block* b = own.current) {
            own.current = b->next;
            --own.currentCount;
            return b;
        }
    }
    void* block = std::malloc(ClassSize(c));
    if (!block) throw std::bad_alloc();
    return block;
}

void TaskBlockPool::Free(void* block, std::size_t size) noexcept {
    if (!block) return;
    std::size_t c = ClassOf(size);
    if (!kPooled || size == 0 || c >= kClasses) {
        ::operator delete(block, size);
        return;
    }
    if (tEnded) {
        std::free(block);
        return;
    }
    static_cast<void>(&tThreadEnd);
    Own& own = tOwn[c];
    Block* b = static_cast<Block*>(block);
    b->next = own.current;
    own.current = b;
    if (++own.currentCount < kBatch) return;
    // The batch is full: keep it, or pass the oldest kept one on.
    b->nextBatch = own.full;
    own.full = b;
    own.current = nullptr;
    own.currentCount = 0;
    if (++own.fullCount <= kOwnBatches) return;
    Block* last = own.full;
    while (last->nextBatch->nextBatch) last = last->nextBatch;
    Block* passed = last->nextBatch;
    last->nextBatch = nullptr;
    --own.fullCount;
    PushShared(c, passed);
}

}  // namespace orx
