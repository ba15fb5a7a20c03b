/*
 * Orders a set's records by the items of a sort order. Sort loads the records into a map set and
 * sorts them by the first field, then SortRest refines that order field by field while ties
 * remain. MakeGroupMap and MakeResult read the map set and give null until the first field is
 * sorted.
 */
#include "indexes/record_sorter.h"

#include "fields/i_field_ex.h"
#include "indexes/sort_map.h"
#include "tables/i_table_ex.h"

namespace orx {

Sorter_OnTable::Sorter_OnTable(smart_ptr<I_TableEx> table, smart_ptr<Set> set, smart_ptr<SortOrder> order,
                               bool needGroups)
    : mTable(std::move(table)), mSet(std::move(set)), mOrder(std::move(order)), mNeedGroups(needGroups) {
    if (!mOrder) return;
    mItemCount = static_cast<std::uint16_t>(mOrder->get_Count());
    for (std::uint32_t k = 1; k <= mOrder->get_Count(); ++k) {
        SortItem* item = mOrder->get_ItemAt(k);
        // Writes into the sort order that was passed in; items that already have a field keep it.
        if (!item->mField && mTable) item->mField = mTable->get_FieldEx(item->mFieldNumber);
    }
}

void Sorter_OnTable::Sort() {
    mMapSet = nullptr;
    mSorted = false;
    mGroups.clear();
    if (!mOrder || mItemCount == 0 || !mSet || mSet->get_IsEmpty()) return;
    mMapSet = new MapSet(mSet->get_Count());
    mMapSet->LoadSet(*mSet);
    SortItem const& first = *mOrder->get_ItemAt(1);
    I_FieldEx* field = first.mField;
    I_FieldEx* owner = field ? field->get_Brother() : nullptr;
    smart_ptr<I_SM> map = Get_SM(owner ? owner : field, true);
    if (!map) return;
    mMapSet->LoadSM(*map);
    if (first.mOrder == kOrderAscending)
        mMapSet->qsort_std();
    else
        mMapSet->qsort_desc();
    // Set before the later fields run: one without a map ends the refining, yet the order reached
    // so far still counts as a result.
    mSorted = true;
    if (mItemCount < 2) return;
    mHasRepetitions = mMapSet->CheckRepetitionsAfterFirstSort();
    SortRest();
}

void Sorter_OnTable::SortRest() {
    for (std::uint16_t k = 2; k <= mItemCount; ++k) {
        // Groups by the first k - 1 fields; with three fields and no ties after the first, one map
        // is stored and the loop ends.
        if (mNeedGroups) mGroups.push_back(mMapSet->BuildGroupBitSet());
        if (!mHasRepetitions) return;
        if (!SortNextField(*mOrder->get_ItemAt(k))) return;
    }
}

bool Sorter_OnTable::SortNextField(SortItem const& item) {
    smart_ptr<I_SM> map = Get_SM(item.mField, true);
    if (!map) return false;
    mHasRepetitions = mMapSet->SortSorted(*map, item.mOrder != kOrderAscending);
    return true;
}

smart_ptr<BitSet> Sorter_OnTable::MakeGroupMap() {
    if (!mMapSet || !mSorted) return nullptr;
    // After a full run this covers the last field too, a level SortRest does not store.
    return mMapSet->BuildGroupBitSet();
}

smart_ptr<ArraySet> Sorter_OnTable::MakeResult() {
    if (!mMapSet || !mSorted) return nullptr;
    return mMapSet->BuildSelection();
}

smart_ptr<I_TableSorter> CreateSorter_OnTable(smart_ptr<I_TableEx> table, smart_ptr<Set> set,
                                              smart_ptr<SortOrder> order, bool needGroups) {
    return smart_ptr<I_TableSorter>(new Sorter_OnTable(std::move(table), std::move(set), std::move(order), needGroups));
}

}  // namespace orx
