// MapSet: pairs of (key image, record id) for sorting records by one
// integer key and for loading an index in one pass. The image of a key of
// at most 32 bits is an unsigned number in key order: unsigned keys as they
// are, signed keys biased by 0x80000000 so that the smallest 32-bit integer
// comes first.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zshared/containers/array_set.h"
#include "zshared/containers/bit_set.h"
#include "zshared/system/i_unknown.h"
#include "zshared/values/i_value.h"
#include "zshared/values/types.h"

namespace orx {

class I_SM;

extern std::atomic<std::size_t> gRadixSort_ItemsPerTask;

class MapSet : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    struct Item {
        std::uint32_t key;
        RecID rec;
    };
    static constexpr std::uint32_t kSignedBias = 0x80000000u;
    // The image of a signed 32-bit number: -2^31 gives 0, 2^31-1 the largest.
    static constexpr std::uint32_t SignedImage(std::int32_t v) noexcept {
        return static_cast<std::uint32_t>(v) + kSignedBias;
    }

    explicit MapSet(std::uint32_t capacity = 0) { mItems.reserve(capacity); }
    virtual ~MapSet() = default;
    void* QueryInterface(unsigned int) const override { return nullptr; }

    void Append(std::uint32_t key, RecID rec) { mItems.push_back(Item{key, rec}); }
    std::uint32_t get_Count() const noexcept { return static_cast<std::uint32_t>(mItems.size()); }
    Item const& get_Item(std::uint32_t i) const { return mItems[i]; }
    Item const* begin() const noexcept { return mItems.data(); }
    Item const* end() const noexcept { return mItems.data() + mItems.size(); }

    // By key, then record id; split into sort tasks from
    // gQSort_ItemsToUseThreads items on.
    void qsort_std();
    // By key descending, record ids ascending within a key.
    void qsort_desc();
    // Items sorted by key (descending when asked), equal keys keeping their
    // order: stable counting passes over 11-bit digits of the key, split
    // into slices of gRadixSort_ItemsPerTask items on the workers.
    static void RadixSortByKey(std::vector<Item>& items, bool descending = false);
    bool get_IsSorted() const;
    // Whether two items share a key (after a sort by key).
    bool CheckRepetitionsAfterFirstSort() const;
    // The positions where each run of equal keys starts (after a sort).
    std::vector<std::uint32_t> BuildGroupMap() const;

    // ---- sorting records by the positions of their sort maps -------------------------
    // Appends every member of the set with key 0.
    void LoadSet(Set const& set);
    // Keys of [first, end) := the map's positions of their records. The
    // column names a table of a join row (from 1); the plain set has none.
    // With nullsHigh a NULL takes kNullHigh, after every value, instead of
    // 0 (a map of ranks gives NULL 0; a map of a field's own cells holds no
    // NULL, so only a join row's missing record is one there).
    virtual void CopyToMap(std::uint32_t first, std::uint32_t end, I_SM& map, std::uint32_t column = 0,
                           bool nullsHigh = false);
    void LoadSM(I_SM& map, std::uint32_t column = 0, bool nullsHigh = false) {
        CopyToMap(0, get_Count(), map, column, nullsHigh);
    }
    static constexpr std::uint32_t kNullHigh = 0xFFFFFFFFu;
    // Sorts each run of equal keys by a further map, then numbers the keys
    // densely from 1 so that each run holds the records equal in all maps so
    // far. Answers whether some run still holds two or more records.
    bool SortSorted(I_SM& map, bool descending, std::uint32_t column = 0, bool nullsHigh = false);
    // Bit p set where a run of equal keys starts (p from 1).
    smart_ptr<BitSet> BuildGroupBitSet() const;
    // The record ids in item order.
    smart_ptr<ArraySet> BuildSelection() const;

    // Whether keys of the type have an image; integer types of 1 to 4 bytes,
    // dates and times.
    static bool HasImage(std::uint32_t type);
    static bool IsSignedType(std::uint32_t type);
    static std::uint32_t ImageOf(I_Value const& value);
    static void PutImage(I_Value& value, std::uint32_t image);

protected:
    std::vector<Item> mItems;
};

}  // namespace orx
