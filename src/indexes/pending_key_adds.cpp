/*
 * Collects key bytes in one buffer, with pairs that refer to them by offset, and carries each
 * change in held bytes into a process-wide total. Beside that, a mutex-guarded list names the
 * indexes that enlisted; ApplyAllPendingIndexAdds works through it from the back, one index at a
 * time, until it is empty.
 */
#include "indexes/pending_key_adds.h"

#include <atomic>
#include <mutex>

#include "indexes/index_imp.h"

namespace orx {

namespace {
std::atomic<std::size_t> gPendingBytes{0};

std::mutex& RegistryMutex() {
    static std::mutex m;
    return m;
}
std::vector<Index_Imp*>& Registry() {
    static std::vector<Index_Imp*> indexes;
    return indexes;
}
}  // namespace

void PendingKeyAdds::Add(char const* key, std::uint32_t bytes, std::uint64_t word, RecID rec) {
    std::size_t before = get_Bytes();
    // An offset, not a pointer: the buffer may move as it grows.
    auto at = static_cast<std::uint32_t>(mKeys.size());
    mKeys.insert(mKeys.end(), key, key + bytes);
    mPairs.push_back(Pair{word, at, rec});
    Count(static_cast<std::ptrdiff_t>(get_Bytes() - before));
}

void PendingKeyAdds::DropFirst(std::uint32_t n) {
    if (n >= mPairs.size()) {
        Clear();
        return;
    }
    std::size_t before = get_Bytes();
    // The keys stay where they are: only the pairs that name them go.
    mPairs.erase(mPairs.begin(), mPairs.begin() + n);
    Count(static_cast<std::ptrdiff_t>(get_Bytes()) - static_cast<std::ptrdiff_t>(before));
}

void PendingKeyAdds::Clear() {
    // Swapping with empty vectors gives the memory back, which clear() would not; a second call
    // finds mCounted at zero and changes nothing.
    std::vector<char>().swap(mKeys);
    std::vector<Pair>().swap(mPairs);
    Count(-static_cast<std::ptrdiff_t>(mCounted));
}

void PendingKeyAdds::Count(std::ptrdiff_t delta) noexcept {
    mCounted = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(mCounted) + delta);
    // A negative delta wraps as unsigned, and the modular addition then subtracts it: adding -24
    // to 100 leaves 76.
    gPendingBytes.fetch_add(static_cast<std::size_t>(delta), std::memory_order_relaxed);
}

std::size_t PendingKeyAdds::get_TotalBytes() noexcept { return gPendingBytes.load(std::memory_order_relaxed); }

void EnlistPendingIndexAdds(Index_Imp* index) {
    std::lock_guard lock(RegistryMutex());
    auto& all = Registry();
    if (std::find(all.begin(), all.end(), index) == all.end()) all.push_back(index);
}

void LeavePendingIndexAdds(Index_Imp* index) {
    std::lock_guard lock(RegistryMutex());
    auto& all = Registry();
    all.erase(std::remove(all.begin(), all.end(), index), all.end());
}

void ApplyAllPendingIndexAdds() {
    // Each index leaves the list as it places its pairs.
    for (;;) {
        Index_Imp* index = nullptr;
        {
            // The lock ends with this block: LeavePendingIndexAdds takes the same non-recursive
            // mutex and would deadlock under it.
            std::lock_guard lock(RegistryMutex());
            if (Registry().empty()) return;
            index = Registry().back();
        }
        index->ApplyPendingAdds();
        // An index that could not leave (it threw) has thrown past here.
        LeavePendingIndexAdds(index);
    }
}

}  // namespace orx
