// PagePositionIndex: a file's cached pages by page-aligned position, for the
// look-up every page visit makes. An ordered map answered it in a dozen
// dependent steps through a large file's pages; this open-addressing table
// answers in one or two, while the ordered map stays for the walks in
// position order.
#pragma once

#include <cstdint>
#include <memory>

namespace orx {

struct PageHeader;

class PagePositionIndex {
public:
    PageHeader* Find(std::uint64_t position) const {
        if (mCount == 0) return nullptr;
        for (std::size_t i = SlotOf(position);; i = (i + 1) & mMask) {
            Slot const& s = mSlots[i];
            if (!s.page) return nullptr;
            if (s.position == position) return s.page;
        }
    }

    // Adds or replaces the page at the position.
    void Put(std::uint64_t position, PageHeader* page);
    // Removes the position's entry when it names this page.
    void Remove(std::uint64_t position, PageHeader const* page);
    void Clear();
    std::size_t get_Count() const { return mCount; }

private:
    struct Slot {
        std::uint64_t position;
        PageHeader* page;  // null: the slot is free
    };

    std::size_t SlotOf(std::uint64_t position) const {
        // Fibonacci hashing of the page number spreads runs of pages.
        return static_cast<std::size_t>(((position >> 12) * 0x9E3779B97F4A7C15ull) >> mShift) & mMask;
    }
    void Grow_();

    std::unique_ptr<Slot[]> mSlots;
    std::size_t mMask = 0;
    unsigned int mShift = 64;
    std::size_t mCount = 0;
};

}  // namespace orx
