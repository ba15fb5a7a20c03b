// MapSet: pairs of (key image, record id) for sorting records by one
// integer key and for loading an index in one pass. The image of a key of
// at most 32 bits is an unsigned number in key order: unsigned keys as they
// are, signed keys biased by 0x80000000 so that the smallest 32-bit integer
// comes first.
#pragma once

#include <cstdint>
#include <vector>

#include "zshared/i_unknown.h"
#include "zshared/i_value.h"
#include "zshared/types.h"

namespace orx {

class MapSet : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    struct Item {
        std::uint32_t key;
        RecID rec;
    };
    static constexpr std::uint32_t kSignedBias = 0x80000000u;

    explicit MapSet(std::uint32_t capacity = 0) { mItems.reserve(capacity); }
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
    bool get_IsSorted() const;
    // Whether two items share a key (after a sort by key).
    bool CheckRepetitionsAfterFirstSort() const;
    // The positions where each run of equal keys starts (after a sort).
    std::vector<std::uint32_t> BuildGroupMap() const;

    // Whether keys of the type have an image; integer types of 1 to 4 bytes.
    static bool HasImage(std::uint32_t type);
    static bool IsSignedType(std::uint32_t type);
    static std::uint32_t ImageOf(I_Value const& value);
    static void PutImage(I_Value& value, std::uint32_t image);

private:
    std::vector<Item> mItems;
};

}  // namespace orx
