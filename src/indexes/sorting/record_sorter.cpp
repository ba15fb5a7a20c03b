/*
 * Orders the records of a table, or the rows of a join, through a MapSet of position and RecID
 * pairs. Sort loads the set and the first key's positions, SortByFirstKey orders them, and
 * SortRest calls the virtual SortNextField for further keys while ties remain. The join variant
 * changes where a position comes from: MapAndColumn picks map and column, and MapSet_OnJoin goes
 * through the join row to the base record. MakeResult and MakeGroupMap read the pairs Sort leaves
 * behind, so Sort has to run first.
 */
#include "indexes/sorting/record_sorter.h"

#include "fields/i_field_ex.h"
#include "indexes/sorting/sort_map.h"
#include "kernel/errors/exceptions.h"
#include "storage/tables/i_table_storage_join.h"
#include "tables/i_table_ex.h"

namespace orx {

Sorter_OnTable::Sorter_OnTable(smart_ptr<I_TableEx> table, smart_ptr<Set> set, smart_ptr<SortOrder> order,
                               bool needGroups)
    : mTable(std::move(table)), mSet(std::move(set)), mOrder(std::move(order)), mNeedGroups(needGroups) {
    if (!mOrder) return;
    mItemCount = static_cast<std::uint16_t>(mOrder->get_Count());
    for (std::uint32_t k = 1; k <= mOrder->get_Count(); ++k) {
        SortItem* item = mOrder->get_ItemAt(k);
        // Writes the resolved field into the caller's SortOrder itself, so other holders of that
        // order see it too. A field already set wins over the number.
        if (!item->mField && mTable) item->mField = mTable->get_FieldEx(item->mFieldNumber);
    }
}

// May be called again, as earlier results are dropped first. An empty set or order leaves mSorted
// false, so the result is then null and not an empty set.
void Sorter_OnTable::Sort() {
    mMapSet = nullptr;
    mSorted = false;
    mGroups.clear();
    if (!mOrder || mItemCount == 0 || !mSet || mSet->get_IsEmpty()) return;
    mMapSet = new MapSet(mSet->get_Count());
    mMapSet->LoadSet(*mSet);
    SortItem const& first = *mOrder->get_ItemAt(1);
    // The true lets Get_SM build a missing or stale map, which can index the field as a side
    // effect.
    smart_ptr<I_SM> map = Get_SM(first.mField, true);
    if (!map) return;
    mMapSet->LoadSM(*map, 0, first.mNullsOpposite);
    SortByFirstKey(first);
}

void Sorter_OnTable::SortByFirstKey(SortItem const& first) {
    if (first.mOrder == kOrderAscending)
        mMapSet->qsort_std();
    else
        mMapSet->qsort_desc();
    mSorted = true;
    // With a single key nothing is added to mGroups, even when groups are wanted; MakeGroupMap
    // still gives that key's groups.
    if (mItemCount < 2) return;
    mHasRepetitions = mMapSet->CheckRepetitionsAfterFirstSort();
    SortRest();
}

void Sorter_OnTable::SortRest() {
    for (std::uint16_t k = 2; k <= mItemCount; ++k) {
        // Pushed before key k is sorted, so the entry describes keys 1 to k-1, and before the test
        // for ties, so a grouping without ties is recorded too. Three keys with ties throughout
        // give two entries; the groups of all three come from MakeGroupMap.
        if (mNeedGroups) mGroups.push_back(mMapSet->BuildGroupBitSet());
        if (!mHasRepetitions) return;
        // A later key without a map ends the sort but keeps the order reached so far, and mSorted
        // stays true.
        if (!SortNextField(*mOrder->get_ItemAt(k))) return;
    }
}

bool Sorter_OnTable::SortNextField(SortItem const& item) {
    smart_ptr<I_SM> map = Get_SM(item.mField, true);
    if (!map) return false;
    mHasRepetitions = mMapSet->SortSorted(*map, item.mOrder != kOrderAscending, 0, item.mNullsOpposite);
    return true;
}

smart_ptr<BitSet> Sorter_OnTable::MakeGroupMap() {
    if (!mMapSet || !mSorted) return nullptr;
    return mMapSet->BuildGroupBitSet();
}

smart_ptr<ArraySet> Sorter_OnTable::MakeResult() {
    if (!mMapSet || !mSorted) return nullptr;
    return mMapSet->BuildSelection();
}

// ---- join rows ------------------------------------------------------------------------------

MapSet_OnJoin::MapSet_OnJoin(std::uint32_t count, I_TableEx* joinTable) : MapSet(count) {
    smart_ptr<I_TableStorage> storage = joinTable ? joinTable->get_Storage() : nullptr;
    if (storage)
        mJoin = static_cast<I_TableStorage_Join*>(storage->QueryInterface(I_TableStorage_Join::kIID));
    if (mJoin) mRow.resize(mJoin->get_ColumnCount());
}

// For column 2 and a join row holding records 7 and 3, the key becomes the map's position of
// record 3. Columns count from 1; 0 means the map is read by the row number itself.
void MapSet_OnJoin::CopyToMap(std::uint32_t first, std::uint32_t end, I_SM& map, std::uint32_t column,
                              bool nullsHigh) {
    if (column == 0) return MapSet::CopyToMap(first, end, map, 0, nullsHigh);
    // In a map of ranks 0 means NULL, but a map that reads cells gives 0 for a real value such as
    // an unsigned 0. There only a missing record may be moved to kNullHigh.
    bool const ranks = dynamic_cast<SM_OnFieldFile*>(&map) == nullptr;
    if (!mJoin || column > mRow.size())
        throw xFeatureError(0xA000, "The join column of a sort key is not in the join");
    for (std::uint32_t i = first; i < end && i < mItems.size(); ++i) {
        mJoin->GoTo(mItems[i].rec);
        mJoin->Read(mRow.data());
        // No record (the NULL side of an outer join) sorts as NULL does:
        // a map on a field's own cells has no record 0 to read.
        RecID const rec = mRow[column - 1];
        std::uint32_t key = rec == 0 ? 0 : map.Get(rec);
        if (nullsHigh && key == 0 && (rec == 0 || ranks)) key = kNullHigh;
        mItems[i].key = key;
    }
}

Sorter_OnJoin::Sorter_OnJoin(smart_ptr<I_TableEx> joinTable, smart_ptr<SortOrder> order, bool needGroups)
    : Sorter_OnTable(joinTable, nullptr, std::move(order), needGroups) {
    // The rows are selected at construction, so rows added before Sort are not part of the set.
    if (mTable) mSet = smart_ptr<Set>(mTable->SelectAllRecords().get());
}

// Handles every key at once and must run before the first MapAndColumn, which could otherwise
// return the map held by the old index.
void Sorter_OnJoin::Prepare() {
    // A field of the join's own has an index over earlier rows: it is
    // dropped, and the sort map forces one over the rows of now.
    for (std::uint32_t k = 1; k <= mItemCount; ++k) {
        I_FieldEx* field = mOrder->get_ItemAt(k)->mField;
        // A field of a base table keeps its index whatever the key says.
        if (field && field->get_Brother() == field && field->get_TableEx() == mTable.get()) field->put_Indexed(false);
    }
}

smart_ptr<I_SM> Sorter_OnJoin::MapAndColumn(SortItem const& item, std::uint32_t& column) const {
    I_FieldEx* field = item.mField;
    if (!field) return nullptr;
    I_FieldEx* owner = field->get_Brother();
    // A field without storage is read as the join's own.
    if (!owner) owner = field;
    column = field->get_JoinColumnIndex();
    if (column == 0) column = item.mJoinColumn;
    // Comes last because it overrides both sources of the column: a field that owns its storage is
    // read by join row, whatever column it or the key names.
    if (owner == field) column = 0;
    return Get_SM(owner, true);
}

void Sorter_OnJoin::Sort() {
    mMapSet = nullptr;
    mSorted = false;
    mGroups.clear();
    if (!mTable || mTable->get_RecordCount() == 0 || !mOrder || mItemCount == 0 || !mSet || mSet->get_IsEmpty())
        return;
    Prepare();
    SortItem const& first = *mOrder->get_ItemAt(1);
    std::uint32_t column = 0;
    smart_ptr<I_SM> map = MapAndColumn(first, column);
    mMapSet = new MapSet_OnJoin(mSet->get_Count(), mTable.get());
    mMapSet->LoadSet(*mSet);
    if (!map) return;
    mMapSet->LoadSM(*map, column, first.mNullsOpposite);
    SortByFirstKey(first);
}

bool Sorter_OnJoin::SortNextField(SortItem const& item) {
    std::uint32_t column = 0;
    smart_ptr<I_SM> map = MapAndColumn(item, column);
    if (!map) return false;
    mHasRepetitions = mMapSet->SortSorted(*map, item.mOrder != kOrderAscending, column, item.mNullsOpposite);
    return true;
}

smart_ptr<I_TableSorter> CreateSorter_OnJoin(smart_ptr<I_TableEx> joinTable, smart_ptr<SortOrder> order,
                                             bool needGroups) {
    return smart_ptr<I_TableSorter>(new Sorter_OnJoin(std::move(joinTable), std::move(order), needGroups));
}

// The sorter comes back unsorted; the caller runs Sort before asking for a result.
smart_ptr<I_TableSorter> CreateSorter_OnTable(smart_ptr<I_TableEx> table, smart_ptr<Set> set,
                                              smart_ptr<SortOrder> order, bool needGroups) {
    return smart_ptr<I_TableSorter>(new Sorter_OnTable(std::move(table), std::move(set), std::move(order), needGroups));
}

}  // namespace orx
