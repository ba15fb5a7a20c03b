/*
 * Keeps keys in fixed-size blocks with a vector of pairs naming them, and two things shared by the
 * whole process: a running byte total and a mutex-guarded list of indexes. A holder reports
 * changes in its memory to the total. Draining takes indexes from the end of the list until it is
 * empty.
 */
#include "indexes/building/pending_key_adds.h"

#include <atomic>
#include <cstring>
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

void PendingKeyAdds::Add(char const* key, std::uint32_t bytes, std::uint64_t word, std::uint64_t word2, RecID rec) {
    if (mUsed + bytes > kBlockBytes) {
        mBlocks.emplace_back(new char[kBlockBytes]);
        mUsed = 0;
    }
    // Block number above, offset in the low 16 bits: block 2, offset 100 gives 2 * 65536 + 100 =
    // 131172, which KeyOf takes apart again.
    auto at = static_cast<std::uint32_t>(((mBlocks.size() - 1) << kBlockBits) | mUsed);
    std::memcpy(mBlocks.back().get() + mUsed, key, bytes);
    mUsed += bytes;
    std::size_t capacity = mPairs.capacity();
    mPairs.push_back(Pair{word, word2, at, rec});
    // Held memory grows only with a new block, whose first key makes mUsed equal bytes, or with a
    // larger vector.
    if (mUsed == bytes || mPairs.capacity() != capacity) Recount();
}

void PendingKeyAdds::DropFirst(std::uint32_t n) {
    if (n >= mPairs.size()) {
        Clear();
        return;
    }
    // The keys stay where they are: only the pairs that name them go.
    mPairs.erase(mPairs.begin(), mPairs.begin() + n);
}

void PendingKeyAdds::Clear() {
    mBlocks.clear();
    mUsed = kBlockBytes;
    // The swap frees the capacity, which clear() would keep and get_Bytes would go on counting.
    std::vector<Pair>().swap(mPairs);
    Recount();
}

void PendingKeyAdds::Recount() noexcept {
    std::size_t now = get_Bytes();
    // Unsigned wrap-around handles shrinking: going from 300 to 100 adds -200 modulo the word
    // size.
    gPendingBytes.fetch_add(now - mCounted, std::memory_order_relaxed);
    mCounted = now;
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
            std::lock_guard lock(RegistryMutex());
            if (Registry().empty()) return;
            index = Registry().back();
        }
        // Runs with the mutex released, since LeavePendingIndexAdds locks it and std::mutex is not
        // recursive.
        index->ApplyPendingAdds();
        // An index that could not leave (it threw) has thrown past here.
        LeavePendingIndexAdds(index);
    }
}

}  // namespace orx
