// Task memory: blocks made on one thread and given back on others, by
// threads that end while they hold some, are never handed out twice and are
// at least as large as asked; blocks freed elsewhere come back to the thread
// that makes tasks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "tasks/task_block_pool.h"

namespace orx {
namespace {

struct Held {
    unsigned char* block;
    std::size_t size;
    unsigned char mark;
};

void Fill(Held const& h) { std::memset(h.block, h.mark, h.size); }

bool Intact(Held const& h) {
    for (std::size_t i = 0; i < h.size; ++i)
        if (h.block[i] != h.mark) return false;
    return true;
}

Held Make(std::size_t size, unsigned char mark) {
    Held h{static_cast<unsigned char*>(TaskBlockPool::Allocate(size)), size, mark};
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(h.block) % __STDCPP_DEFAULT_NEW_ALIGNMENT__, 0u);
    Fill(h);
    return h;
}

class TaskBlockPoolSizes : public ::testing::TestWithParam<std::size_t> {};

// Each round the making thread fills new blocks while short-lived threads
// check and free the last round's; a block handed out twice, or smaller
// than asked, spoils a pattern that is still being checked.
TEST_P(TaskBlockPoolSizes, BlocksFreedOnOtherThreadsAreNeverSharedByLiveOnes) {
    std::size_t const size = GetParam();
#ifdef ZK_SANITIZED
    int const perRound = 300;
#else
    int const perRound = 3000;
#endif
    int const rounds = 6;
    int const freers = 4;
    std::vector<Held> last;
    std::vector<std::thread> threads;
    std::vector<char> spoiled(static_cast<std::size_t>(rounds * freers), 0);
    for (int round = 0; round < rounds; ++round) {
        std::vector<Held> made;
        for (int i = 0; i < perRound; ++i)
            made.push_back(Make(size, static_cast<unsigned char>(round * 31 + i % 7 + 1)));
        // Filled again from the last: a block that is too small now spoils
        // the one after it, which was filled first.
        for (auto it = made.rbegin(); it != made.rend(); ++it) Fill(*it);
        for (std::thread& t : threads) t.join();
        threads.clear();
        for (Held const& h : made) ASSERT_TRUE(Intact(h)) << "round " << round;
        // Hand this round to freers that run while the next round is made.
        for (int f = 0; f < freers; ++f) {
            std::vector<Held> part;
            for (std::size_t i = static_cast<std::size_t>(f); i < made.size(); i += freers)
                part.push_back(made[i]);
            char* flag = &spoiled[static_cast<std::size_t>(round * freers + f)];
            threads.emplace_back([part = std::move(part), flag] {
                for (Held const& h : part) {
                    if (!Intact(h)) *flag = 1;
                    TaskBlockPool::Free(h.block, h.size);
                }
            });
        }
    }
    for (std::thread& t : threads) t.join();
    for (std::size_t i = 0; i < spoiled.size(); ++i) EXPECT_EQ(spoiled[i], 0) << "freer " << i;
}

INSTANTIATE_TEST_SUITE_P(TaskBlockPool, TaskBlockPoolSizes,
                         ::testing::Values(1, 16, 64, 65, 200, 448, 512, 513, 4096),
    ::testing::PrintToStringParamName());

TEST(TaskBlockPool, BlocksFreedByAThreadThatEndedComeBack) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "blocks go straight to the allocator under AddressSanitizer";
#endif
    std::size_t const size = 400;  // a size no other test here uses
    // Take whatever this size has on hand, so the next blocks are new ones.
    std::vector<void*> drained;
    for (int i = 0; i < 2000; ++i) drained.push_back(TaskBlockPool::Allocate(size));
    std::vector<void*> given;
    for (int i = 0; i < 256; ++i) given.push_back(TaskBlockPool::Allocate(size));
    std::thread([&given, size] {
        for (void* b : given) TaskBlockPool::Free(b, size);
    }).join();
    std::set<void*> before(given.begin(), given.end());
    std::vector<void*> again;
    int reused = 0;
    for (int i = 0; i < 256; ++i) {
        again.push_back(TaskBlockPool::Allocate(size));
        reused += before.count(again.back()) ? 1 : 0;
    }
    EXPECT_EQ(reused, 256);
    for (void* b : again) TaskBlockPool::Free(b, size);
    for (void* b : drained) TaskBlockPool::Free(b, size);
}

}  // namespace
}  // namespace orx
