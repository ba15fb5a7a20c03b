// PointerRegistry: the objects an owner knows of without owning them (a
// database's open cursors, the children of a language setting), kept in the
// order they came, where any one of them leaves in constant time however
// many are registered. A script of n statements registers n cursors and
// drops them in any order; a list searched and shifted at each drop made
// that cost grow with n squared.
//
// A removal leaves a hole; holes at the end go at once, the others when they
// outnumber the items or when an item is asked for by its place, in one pass
// that keeps the order. A few slots are searched from the end without the
// map of places: a statement run again and again registers and drops one
// cursor each run, and the map's node made and freed for it cost more than
// the search. Not thread-safe: the owner locks.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orx {

template <class Key, class Item>
class PointerRegistry {
public:
    // Registers `item` under `key` at the end; a key already registered
    // keeps its place and its item (false).
    bool Add(Key const* key, Item item) {
        if (!key || Find_(key) != kNone) return false;
        // The slot first: a place whose slot failed to come would lead a
        // later removal past the end. Out of memory, nothing is registered.
        mSlots.push_back(Slot{key, std::move(item)});
        try {
            if (mIndexed) {
                mPlaces.emplace(key, mSlots.size() - 1);
            } else if (mSlots.size() > kSearchedSlots) {
                for (std::size_t i = 0; i < mSlots.size(); ++i)
                    if (mSlots[i].key) mPlaces.emplace(mSlots[i].key, i);
                mIndexed = true;
            }
        } catch (...) {
            if (!mIndexed) mPlaces.clear();
            mSlots.pop_back();
            throw;
        }
        return true;
    }

    // Removes the item of `key`; false when it is not registered.
    bool Remove(Key const* key) {
        std::size_t const at = Find_(key);
        if (at == kNone) return false;
        mSlots[at].key = nullptr;
        mSlots[at].item = Item{};
        if (mIndexed) mPlaces.erase(key);
        ++mHoles;
        TrimEnd_();
        if (mHoles > 32 && mHoles > size()) Compact_();
        if (mSlots.empty() && mIndexed) {
            mPlaces.clear();
            mIndexed = false;
        }
        return true;
    }

    bool Contains(Key const* key) const { return Find_(key) != kNone; }
    std::size_t size() const { return mSlots.size() - mHoles; }
    bool empty() const { return size() == 0; }

    // The item at `index` (from 0) in the order of registration.
    Item const& at(std::size_t index) {
        if (mHoles) Compact_();
        return mSlots[index].item;
    }

    // The newest item, and its removal. The last slot is never a hole.
    Item const& back() const { return mSlots.back().item; }
    Key const* back_key() const { return mSlots.back().key; }
    void pop_back() { Remove(mSlots.back().key); }

    // Calls f(item) for each item in order. `f` may register more items
    // (they are visited too) but not remove any.
    template <class F>
    void ForEach(F f) const {
        for (std::size_t i = 0; i < mSlots.size(); ++i)
            if (mSlots[i].key) f(mSlots[i].item);
    }

private:
    struct Slot {
        Key const* key;  // null: a hole
        Item item;
    };
    // Slots searched without the map; past them the map is made and kept
    // until the registry is empty again.
    static constexpr std::size_t kSearchedSlots = 16;
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    std::size_t Find_(Key const* key) const {
        if (!key) return kNone;
        if (mIndexed) {
            auto it = mPlaces.find(key);
            return it == mPlaces.end() ? kNone : it->second;
        }
        for (std::size_t i = mSlots.size(); i-- > 0;)
            if (mSlots[i].key == key) return i;
        return kNone;
    }

    void TrimEnd_() {
        while (!mSlots.empty() && !mSlots.back().key) {
            mSlots.pop_back();
            --mHoles;
        }
    }

    void Compact_() {
        std::size_t to = 0;
        for (std::size_t from = 0; from < mSlots.size(); ++from) {
            if (!mSlots[from].key) continue;
            if (to != from) {
                mSlots[to] = std::move(mSlots[from]);
                if (mIndexed) mPlaces[mSlots[to].key] = to;
            }
            ++to;
        }
        mSlots.resize(to);
        mHoles = 0;
    }

    std::vector<Slot> mSlots;
    std::unordered_map<Key const*, std::size_t> mPlaces;
    std::size_t mHoles = 0;
    bool mIndexed = false;
};

}  // namespace orx
