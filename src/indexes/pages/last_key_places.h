// Index_LastKeyPlaces: for a few short keys, the logical page the last add
// of that key went to. Records are added in ascending RecID, so the next
// add of a key whose records span a group of pages goes to that same last
// page: a binary search over every page for each add of a few busy keys
// (the schema's kinds, a flag column) is then one page looked at and its
// neighbour. A noted page is only a guess, checked against the pages before
// it is taken; it follows pages inserted and removed before it so that the
// guess stays right while other keys split their pages.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace orx {

class Index_LastKeyPlaces {
public:
    static constexpr std::uint32_t kMaxKeyBytes = 16;

    // The page noted for the key, 0 when none.
    std::uint32_t PageOf(char const* key, std::uint32_t bytes) const {
        if (mNoted == 0 || bytes == 0 || bytes > kMaxKeyBytes) return 0;
        Slot const& s = mSlots[SlotOf(key, bytes)];
        return s.bytes == bytes && std::memcmp(s.key.data(), key, bytes) == 0 ? s.page : 0;
    }
    void Note(char const* key, std::uint32_t bytes, std::uint32_t logical) {
        if (bytes == 0 || bytes > kMaxKeyBytes || logical == 0) return;
        Slot& s = mSlots[SlotOf(key, bytes)];
        if (s.page == 0) ++mNoted;
        s.bytes = bytes;
        std::memcpy(s.key.data(), key, bytes);
        s.page = logical;
    }
    // A page inserted at `logical`: that page and those after it move up.
    void OnInsertPage(std::uint32_t logical) {
        if (mNoted == 0) return;
        for (Slot& s : mSlots)
            if (s.page != 0 && s.page >= logical) ++s.page;
    }
    // The page at `logical` gone: those after it move down.
    void OnRemovePage(std::uint32_t logical) {
        if (mNoted == 0) return;
        for (Slot& s : mSlots) {
            if (s.page == 0 || s.page < logical) continue;
            if (s.page == logical) {
                s.page = 0;
                --mNoted;
            } else {
                --s.page;
            }
        }
    }
    void Clear() {
        if (mNoted == 0) return;
        for (Slot& s : mSlots) s.page = 0;
        mNoted = 0;
    }

private:
    static constexpr std::uint32_t kSlots = 64;
    struct Slot {
        std::uint32_t page = 0;  // 0: empty
        std::uint32_t bytes = 0;
        std::array<char, kMaxKeyBytes> key{};
    };
    static std::uint32_t SlotOf(char const* key, std::uint32_t bytes) {
        std::uint32_t h = 2166136261u;
        for (std::uint32_t i = 0; i < bytes; ++i) h = (h ^ static_cast<unsigned char>(key[i])) * 16777619u;
        return (h ^ (h >> 16)) % kSlots;
    }

    std::array<Slot, kSlots> mSlots{};
    std::uint32_t mNoted = 0;
};

}  // namespace orx
