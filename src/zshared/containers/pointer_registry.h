// PointerRegistry: the objects an owner knows of without owning them (a
// database's open cursors, the children of a language setting), kept in the
// order they came, where any one of them leaves in constant time however
// many are registered. A script of n statements registers n cursors and
// drops them in any order; a list searched and shifted at each drop made
// that cost grow with n squared.
//
// A removal leaves a hole; holes at the end go at once, the others when they
// outnumber the items or when an item is asked for by its place, in one pass
// that keeps the order. Not thread-safe: the owner locks.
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
        if (!key || mPlaces.count(key)) return false;
        mPlaces.emplace(key, mSlots.size());
        mSlots.push_back(Slot{key, std::move(item)});
        return true;
    }

    // Removes the item of `key`; false when it is not registered.
    bool Remove(Key const* key) {
        auto it = mPlaces.find(key);
        if (it == mPlaces.end()) return false;
        mSlots[it->second].key = nullptr;
        mSlots[it->second].item = Item{};
        mPlaces.erase(it);
        ++mHoles;
        TrimEnd_();
        if (mHoles > 32 && mHoles > mPlaces.size()) Compact_();
        return true;
    }

    bool Contains(Key const* key) const { return mPlaces.count(key) != 0; }
    std::size_t size() const { return mPlaces.size(); }
    bool empty() const { return mPlaces.empty(); }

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
                mPlaces[mSlots[to].key] = to;
            }
            ++to;
        }
        mSlots.resize(to);
        mHoles = 0;
    }

    std::vector<Slot> mSlots;
    std::unordered_map<Key const*, std::size_t> mPlaces;
    std::size_t mHoles = 0;
};

}  // namespace orx
