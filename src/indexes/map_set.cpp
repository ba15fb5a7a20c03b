/*
 * Orders the pairs, finds runs of equal keys and turns key values into images and back; the run
 * functions compare neighbours only, so a sort must come first.
 */
#include "indexes/map_set.h"

#include <algorithm>

#include "tasks/task_qsort_mt.h"
#include "zshared/field_types.h"

namespace orx {

void MapSet::qsort_std() {
    // The tie-break matters: DeleteRun in Index_NotUnique_Page expects each key's record ids
    // ascending.
    qsort_threaded_mt(mItems.data(), mItems.data() + mItems.size(), [](Item const& a, Item const& b) {
        return a.key != b.key ? a.key < b.key : a.rec < b.rec;
    });
}

void MapSet::qsort_desc() {
    qsort_threaded_mt(mItems.data(), mItems.data() + mItems.size(), [](Item const& a, Item const& b) {
        return a.key != b.key ? a.key > b.key : a.rec < b.rec;
    });
}

bool MapSet::get_IsSorted() const {
    return std::is_sorted(mItems.begin(), mItems.end(), [](Item const& a, Item const& b) {
        return a.key != b.key ? a.key < b.key : a.rec < b.rec;
    });
}

bool MapSet::CheckRepetitionsAfterFirstSort() const {
    for (std::size_t i = 1; i < mItems.size(); ++i)
        if (mItems[i].key == mItems[i - 1].key) return true;
    return false;
}

std::vector<std::uint32_t> MapSet::BuildGroupMap() const {
    std::vector<std::uint32_t> starts;
    // Keys 5, 5, 9 give 0 and 2; the last run ends at the item count, which is not stored.
    for (std::uint32_t i = 0; i < mItems.size(); ++i)
        if (i == 0 || mItems[i].key != mItems[i - 1].key) starts.push_back(i);
    return starts;
}

bool MapSet::HasImage(std::uint32_t type) {
    return type >= kTypeByte && type <= kTypeULong;
}

bool MapSet::IsSignedType(std::uint32_t type) {
    return type == kTypeShort || type == kTypeMedium || type == kTypeLong;
}

std::uint32_t MapSet::ImageOf(I_Value const& value) {
    // Wraparound flips the sign bit: -1 becomes 0x7FFFFFFF and 0 becomes 0x80000000, so unsigned
    // order matches signed order.
    if (IsSignedType(value.get_Type())) return static_cast<std::uint32_t>(value.get_Long()) + kSignedBias;
    return value.get_ULong();
}

void MapSet::PutImage(I_Value& value, std::uint32_t image) {
    // The receiving value's type picks the decoding, so its signedness must match that of the
    // encoded key.
    if (IsSignedType(value.get_Type()))
        value.put_Long(static_cast<std::int32_t>(image - kSignedBias));
    else
        value.put_ULong(image);
}

}  // namespace orx
