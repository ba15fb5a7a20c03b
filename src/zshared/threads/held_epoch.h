// HeldEpoch: a counter by which copies of some state learn that the state
// may have changed since they were made. Whatever changes the state calls
// Note; a copy notes Now when it is made and makes itself again when the
// counter moved. The counter moves only while at least one copy is held
// (StHeld, taken before the copy reads anything), so a change costs a load
// while no copy is held. Each Tag has a counter of its own.
#pragma once

#include <atomic>
#include <cstdint>

namespace orx {

template <class Tag>
class HeldEpoch {
public:
    static void Note() noexcept {
        if (sHeld.load(std::memory_order_relaxed) != 0) sEpoch.fetch_add(1, std::memory_order_relaxed);
    }
    static std::uint64_t Now() noexcept { return sEpoch.load(std::memory_order_relaxed); }

    // For the life of a copy.
    class StHeld {
    public:
        StHeld() noexcept { sHeld.fetch_add(1, std::memory_order_relaxed); }
        ~StHeld() { sHeld.fetch_sub(1, std::memory_order_relaxed); }
        StHeld(StHeld const&) = delete;
        StHeld& operator=(StHeld const&) = delete;
    };

private:
    inline static std::atomic<std::uint32_t> sHeld{0};
    inline static std::atomic<std::uint64_t> sEpoch{0};
};

}  // namespace orx
