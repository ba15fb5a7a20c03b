/*
 * Sorts (key, record) pairs and finds the groups of equal keys among them, and turns integer
 * values into unsigned 32-bit keys that sort the same way. In a sort by several columns, LoadSet
 * brings in the records, CopyToMap fetches keys for them, qsort_std or qsort_desc orders the
 * pairs, and SortSorted splits the remaining ties by a further column. The grouping and repetition
 * methods compare neighbours only, so they need sorted items. The index build shares the radix
 * sort and the key images.
 */
#include "indexes/building/map_set.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "indexes/i_sort_map.h"
#include "indexes/sorting/sort_map.h"
#include "tasks/parallel_parts.h"
#include "tasks/parallel_radix_sort.h"
#include "tasks/task_qsort_mt.h"
#include "zshared/values/field_types.h"

namespace orx {

namespace {

// The record id breaks ties, so the result does not depend on whether the sort is stable.
struct ByKeyThenRec {
    bool operator()(MapSet::Item const& a, MapSet::Item const& b) const {
        return a.key != b.key ? a.key < b.key : a.rec < b.rec;
    }
};

// Only the key order is reversed: equal keys still ascend by record.
struct ByKeyDescThenRec {
    bool operator()(MapSet::Item const& a, MapSet::Item const& b) const {
        return a.key != b.key ? a.key > b.key : a.rec < b.rec;
    }
};

}  // namespace

void MapSet::LoadSet(Set const& set) {
    // Items are appended with key 0, a placeholder until CopyToMap fills it in.
    mItems.reserve(mItems.size() + set.get_Count());
    smart_ptr<SetIterator> it = set.MakeNewIterator();
    for (RecID id = it->First(); id != 0; id = it->Next()) mItems.push_back(Item{0, id});
}

void MapSet::CopyToMap(std::uint32_t first, std::uint32_t end, I_SM& map, std::uint32_t, bool nullsHigh) {
    // An end past the last item is cut back, and an empty range leaves before any item's address
    // is taken.
    end = std::min<std::uint32_t>(end, get_Count());
    if (first >= end) return;
    auto* cells = dynamic_cast<SM_OnFieldFile*>(&map);
    // Many positions from a field's own cells come in one bulk read.
    constexpr std::uint32_t kBulkFrom = 64;
    static_assert(sizeof(Item) == 2 * sizeof(std::uint32_t));
    // The stride of 2 steps over whole items, reading each rec and writing the key beside it. If
    // the bulk read declines, the loop fetches every key singly.
    if (!(cells && end - first >= kBulkFrom && cells->GetMany(&mItems[first].rec, &mItems[first].key, 2, end - first)))
        for (std::uint32_t i = first; i < end; ++i) mItems[i].key = map.Get(mItems[i].rec);
    // Ranks run from 1; a field's own cells hold no NULL.
    if (nullsHigh && !cells)
        for (std::uint32_t i = first; i < end; ++i)
            if (mItems[i].key == 0) mItems[i].key = kNullHigh;
}

// Needs equal keys to be adjacent. Each run of ties is sorted by this map's values, then all keys
// become dense ordinals from 1. Keys 5,5,9 whose first two records map to 7 and 3 end as 1,2,3;
// had both mapped to 7, they would end as 1,1,2.
bool MapSet::SortSorted(I_SM& map, bool descending, std::uint32_t column, bool nullsHigh) {
    std::uint32_t count = get_Count();
    std::uint32_t next = 1;
    std::uint32_t last = 0;
    for (std::uint32_t i = 0; i < count;) {
        // The run's end is found before its keys are overwritten, since the old keys are what mark
        // the tie.
        std::uint32_t j = i + 1;
        while (j < count && mItems[j].key == mItems[i].key) ++j;
        if (j - i == 1) {
            mItems[i].key = last = next;
        } else {
            CopyToMap(i, j, map, column, nullsHigh);
            Item* b = mItems.data() + i;
            Item* e = mItems.data() + j;
            if (descending)
                qsort_threaded_mt(b, e, ByKeyDescThenRec());
            else
                qsort_threaded_mt(b, e, ByKeyThenRec());
            std::uint32_t ordinal = next;
            std::uint32_t previous = b->key;
            for (Item* p = b; p != e; ++p) {
                if (p->key != previous) ++ordinal;
                previous = p->key;
                p->key = ordinal;
            }
            last = ordinal;
        }
        next = last + 1;
        i = j;
    }
    // The last ordinal equals the item count only when every key is distinct, so true means ties
    // remain for another column.
    return last != count;
}

namespace {

// From this many items a radix sort beats a comparison sort.
constexpr std::size_t kRadixFrom = 4096;

// Strictly rising records let a stable sort by key alone give the same order as the comparators
// above.
bool RecordsAscending(std::vector<MapSet::Item> const& items) {
    for (std::size_t i = 1; i < items.size(); ++i)
        if (items[i].rec <= items[i - 1].rec) return false;
    return true;
}

}  // namespace

std::atomic<std::size_t> gRadixSort_ItemsPerTask{1u << 16};

void MapSet::RadixSortByKey(std::vector<Item>& items, bool descending) {
    if (items.size() < 2) return;
    // Inverting all bits reverses unsigned order while ties stay in record order: keys 1 and 3
    // compare as 0xFFFFFFFE and 0xFFFFFFFC, so 3 comes first.
    std::uint32_t const flip = descending ? ~std::uint32_t(0) : 0;
    std::size_t const n = items.size();
    // Keys already in order (an ascending key filled with its records, as
    // most primary keys are) stay as they are: the sort is stable.
    bool ordered = true;
    for (std::size_t i = 1; i < n && ordered; ++i) ordered = (items[i - 1].key ^ flip) <= (items[i].key ^ flip);
    if (ordered) return;
    ParallelRadixSort(items.data(), n, gRadixSort_ItemsPerTask.load(), [flip](Item const& p) { return p.key ^ flip; });
}

// Items in ascending record order, as a set loads them, need a stable sort
// by key alone: the radix sort, which the comparison sorts cannot match.
void MapSet::qsort_std() {
    if (mItems.size() >= kRadixFrom && RecordsAscending(mItems)) return RadixSortByKey(mItems, false);
    qsort_threaded_mt(mItems.data(), mItems.data() + mItems.size(), ByKeyThenRec());
}

void MapSet::qsort_desc() {
    if (mItems.size() >= kRadixFrom && RecordsAscending(mItems)) return RadixSortByKey(mItems, true);
    qsort_threaded_mt(mItems.data(), mItems.data() + mItems.size(), ByKeyDescThenRec());
}

// Marks the first item of each group by its position from 1: keys 4,4,7 set 1 and 3.
smart_ptr<BitSet> MapSet::BuildGroupBitSet() const {
    smart_ptr<BitSet> groups(new BitSet(get_Count()));
    for (std::uint32_t i = 0; i < mItems.size(); ++i)
        if (i == 0 || mItems[i].key != mItems[i - 1].key) groups->Include(i + 1);
    return groups;
}

smart_ptr<ArraySet> MapSet::BuildSelection() const {
    std::vector<RecID> ids;
    ids.reserve(mItems.size());
    for (Item const& item : mItems) ids.push_back(item.rec);
    return smart_ptr<ArraySet>(new ArraySet(ids.data(), static_cast<RecID>(ids.size())));
}

// Tests the ascending order only; differing keys sorted by qsort_desc give false.
bool MapSet::get_IsSorted() const {
    return std::is_sorted(mItems.begin(), mItems.end(), ByKeyThenRec());
}

bool MapSet::CheckRepetitionsAfterFirstSort() const {
    for (std::size_t i = 1; i < mItems.size(); ++i)
        if (mItems[i].key == mItems[i - 1].key) return true;
    return false;
}

// Group starts as positions from 0, unlike the bit set: keys 4,4,7 give 0 and 2.
std::vector<std::uint32_t> MapSet::BuildGroupMap() const {
    std::vector<std::uint32_t> starts;
    for (std::uint32_t i = 0; i < mItems.size(); ++i)
        if (i == 0 || mItems[i].key != mItems[i - 1].key) starts.push_back(i);
    return starts;
}

bool MapSet::HasImage(std::uint32_t type) {
    // Dates, times and record pointers are 32-bit integers that sort as
    // their values.
    return (type >= kTypeByte && type <= kTypeULong) || type == kTypeDate || type == kTypeTime ||
           type == kTypeObjectPtr;
}

bool MapSet::IsSignedType(std::uint32_t type) {
    return type == kTypeShort || type == kTypeMedium || type == kTypeLong || type == kTypeDate;
}

// The index build falls back on this when it cannot read a field's cells directly, so the images
// must equal those it makes from raw cells.
std::uint32_t MapSet::ImageOf(I_Value const& value) {
    if (IsSignedType(value.get_Type())) return SignedImage(value.get_Long());
    return value.get_ULong();
}

void MapSet::PutImage(I_Value& value, std::uint32_t image) {
    if (IsSignedType(value.get_Type()))
        value.put_Long(static_cast<std::int32_t>(image - kSignedBias));
    else
        value.put_ULong(image);
}

}  // namespace orx
