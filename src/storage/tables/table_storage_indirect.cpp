// Indirect table storages: walking an array selection by position, changes
// of either selection kind, and the memory files of their indexes.
#include "storage/tables/table_storage_indirect.h"

#include "database/i_database_ex.h"
#include "kernel/errors/exceptions.h"
#include "tables/i_table_ex.h"
#include "zshared/streams/file_ram.h"

namespace orx {

// ---- common -----------------------------------------------------------------

void* TableStorage_Indirect::QueryInterface(unsigned int iid) const {
    if (iid == I_TableStorage::kIID)
        return static_cast<I_TableStorage*>(const_cast<TableStorage_Indirect*>(this));
    return nullptr;
}

bool TableStorage_Indirect::get_IsReadOnly() const {
    I_DatabaseEx* database = mTable ? mTable->get_DatabaseEx() : nullptr;
    // Follows the database's setting; without a table or a database the answer is false.
    return database && database->get_IsReadOnly();
}

void TableStorage_Indirect::put_IsReadOnly(bool) {
    throw xFeatureError(0xA000, String("Read-only access for particular indirect table"));
}


smart_ptr<I_File> TableStorage_Indirect::MakeNewFile(EmbededType kind, std::uint16_t, EStorageType, bool, bool) {
    // Only indexes and sort maps get a file, in memory whatever storage type is asked for. Other
    // kinds get null, as the selection itself is held in no file.
    if (kind == kEmbeded_Index || kind == kEmbeded_SortMap) return smart_ptr<I_File>(new File_RAM);
    return nullptr;
}

// ---- array selection ----------------------------------------------------------

std::uint64_t TableStorage_ArraySet::get_Size() const {
    return mSelection ? static_cast<std::uint64_t>(mSelection->get_Count()) * sizeof(RecID) : 0;
}

void TableStorage_ArraySet::put_RecordCount(RecID count) {
    if (mSelection) mSelection->Resize(count);
    // Pulls the position back when the list shrinks: standing on 8 of 10 rows, a resize to 5
    // leaves it on 5, and a resize to 0 leaves it on no row.
    if (mPosition > get_RecordCount()) mPosition = get_RecordCount();
}

smart_ptr<BitSet> TableStorage_ArraySet::SelectAllRecords() const {
    if (!mSelection) return nullptr;
    // The bit set is sized by the table's physical record count, not by the length of the
    // selection. The order of the list is lost in it.
    RecID maximum = mTable ? mTable->get_PhysicalRecordCount() : 0;
    return smart_ptr<BitSet>(new BitSet(maximum, *mSelection));
}

RecID TableStorage_ArraySet::GetOriginalRecID(RecID position) const {
    // Only position 0 is caught here. The upper bound is left to the callers, which check it
    // against the count first.
    return position == 0 || !mSelection ? 0 : mSelection->get_ItemAt(position);
}

void TableStorage_ArraySet::OnAddRecord(RecID id) {
    if (!mSelection) mSelection = new ArraySet;
    // The id goes to the end with no check for duplicates, and the storage then stands on it.
    mSelection->Append(id);
    mPosition = mSelection->get_Count();
}

RecID TableStorage_ArraySet::OnDeleteRecord(RecID position) {
    if (!mSelection || position == 0 || position > mSelection->get_Count()) return 0;
    mSelection->RemoveAt(position, 1);
    // Stands on the row that moved into the gap, or on the new last row. From {7, 3, 9}, deleting
    // position 2 leaves {7, 9} standing on 2; deleting position 2 again leaves {7} standing on 1.
    // Removing the only row gives 0.
    mPosition = mSelection->get_Count() >= position ? position : position - 1;
    return mPosition;
}

RecID TableStorage_ArraySet::StandOnFirst() {
    if (mSelection && !mSelection->get_IsEmpty()) {
        mPosition = 1;
        return GetOriginalRecID(1);
    }
    mPosition = 0;
    return 0;
}

RecID TableStorage_ArraySet::First() { return StandOnFirst(); }

RecID TableStorage_ArraySet::Last() {
    if (mSelection && !mSelection->get_IsEmpty()) {
        mPosition = mSelection->get_Count();
        return GetOriginalRecID(mPosition);
    }
    mPosition = 0;
    return 0;
}

RecID TableStorage_ArraySet::Next() {
    // At the end the position stays on the last row, so a following Prev answers the row before
    // it. From position 0, Next goes to the first row.
    if (!mSelection || mPosition >= mSelection->get_Count()) return 0;
    return GetOriginalRecID(++mPosition);
}

RecID TableStorage_ArraySet::Prev() {
    if (mPosition < 2) return 0;
    return GetOriginalRecID(--mPosition);
}

RecID TableStorage_ArraySet::GoTo(RecID position) {
    // A position out of range answers 0 and leaves the current position as it was.
    if (!mSelection || position == 0 || position > mSelection->get_Count()) return 0;
    mPosition = position;
    return GetOriginalRecID(position);
}

void TableStorage_ArraySet::ReduceSelection(RecID from, RecID to) {
    if (!mSelection) return;
    if (from == 0) {
        mSelection = new ArraySet;
        return;
    }
    RecID count = mSelection->get_Count();
    // An end past the list is cut to its length: {4, 8, 15, 16} reduced from 2 to 9 becomes {8,
    // 15, 16}. A start beyond the end gives an empty selection.
    if (to > count) to = count;
    smart_ptr<ArraySet> reduced = new ArraySet(to >= from ? to - from + 1 : 0);
    for (RecID p = from; p <= to; ++p) reduced->Append(mSelection->get_ItemAt(p));
    // A new array replaces the old one, so a caller that handed its array to SetSelection keeps
    // its rows unchanged.
    mSelection = reduced;
}

void TableStorage_ArraySet::SetSelection(smart_ptr<BitSet> selection) {
    // A null selection becomes an empty array here, while the array form below keeps the null.
    mSelection = selection ? new ArraySet(*selection, kMaxRecID) : new ArraySet;
    StandOnFirst();
}

void TableStorage_ArraySet::SetSelection(smart_ptr<ArraySet> selection) {
    // The array is shared with the caller, not copied: rows added or deleted later through this
    // storage change it too.
    mSelection = selection;
    StandOnFirst();
}

// ---- bit selection ------------------------------------------------------------

void TableStorage_BitSet::put_RecordCount(RecID count) {
    // The count acts as the highest id to keep, not as a number of ids: {2, 5, 12} with 10 becomes
    // {2, 5}. The guard keeps count + 1 within the id range.
    if (mSelection && count < kMaxRecID) mSelection->ExcludeRange(count + 1, kMaxRecID);
}

smart_ptr<BitSet> TableStorage_BitSet::SelectAllRecords() const {
    // Hands out a copy, so the caller can change it without touching the selection.
    return mSelection ? smart_ptr<BitSet>(new BitSet(*mSelection)) : nullptr;
}

void TableStorage_BitSet::OnAddRecord(RecID id) {
    if (!mSelection) mSelection = new BitSet(id);
    // A set never holds ids past its capacity: make room first.
    if (id > mSelection->get_MaxValue()) mSelection->put_MaxValue(id);
    mSelection->Include(id);
}

RecID TableStorage_BitSet::OnDeleteRecord(RecID id) {
    // Takes a record id, where the array selection takes a position. No other id moves, and the id
    // is answered even if it was not in the set.
    if (mSelection) mSelection->Exclude(id);
    return id;
}

}  // namespace orx
