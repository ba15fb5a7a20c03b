// Join storages: the joined tables and the rows of record ids.
#include "storage/tables/table_storage_join.h"

#include "kernel/errors/exceptions.h"
#include "zshared/streams/file_ram.h"

namespace orx {

// ---- TableStorage_Join ---------------------------------------------------------

TableStorage_Join::TableStorage_Join(I_TableEx* joinTable, std::uint32_t columns)
    : mTable(joinTable), mColumns(columns), mOriginals(std::make_shared<TableOrAliasList>()) {
    mOriginals->reserve(columns);
}

void* TableStorage_Join::QueryInterface(unsigned int iid) const {
    auto* self = const_cast<TableStorage_Join*>(this);
    if (iid == I_TableStorage::kIID) return static_cast<I_TableStorage*>(self);
    if (iid == I_TableStorage_Join::kIID) return static_cast<I_TableStorage_Join*>(self);
    return nullptr;
}

// Compares addresses, so a table joined twice through two TableOrAlias objects has two different
// indexes. Indexes count from 1 as in get_OriginalTable, which leaves 0 for not found.
std::uint32_t TableStorage_Join::FindIndex(TableOrAlias const* table) const {
    for (std::size_t i = 0; i < mOriginals->size(); ++i)
        if ((*mOriginals)[i].get() == table) return static_cast<std::uint32_t>(i + 1);
    return 0;
}

std::vector<RecID>* TableStorage_Join::GetDirtyTablesRecID() {
    // Zeros are filled in when the size has to change; later calls hand back the ids as the last
    // user left them. The pointer leads into this object and ends with it.
    if (mDirty.size() != mColumns) mDirty.assign(mColumns, 0);
    return &mDirty;
}

TableOrAlias* TableStorage_Join::get_OriginalTable(std::uint32_t column) const {
    return column == 0 || column > mOriginals->size() ? nullptr : (*mOriginals)[column - 1].get();
}

void TableStorage_Join::put_OriginalTablesOrder(std::shared_ptr<TableOrAliasList> list) {
    // A null list becomes an empty one, because the other methods dereference mOriginals without a
    // test.
    mOriginals = list ? std::move(list) : std::make_shared<TableOrAliasList>();
}

// ---- TableStorage_Join_Array ----------------------------------------------------

TableStorage_Join_Array::TableStorage_Join_Array(I_TableEx* joinTable, std::uint32_t columns)
    : TableStorage_Join(joinTable, columns) {
    Init();
}

TableStorage_Join_Array::TableStorage_Join_Array(TableStorage_Join_Array const& other)
    : TableStorage_Join(other.mTable, other.mColumns + 1) {
    // The list object itself is shared, so a table appended through either storage shows up in
    // both.
    mOriginals = other.mOriginals;
    Init();
}

void TableStorage_Join_Array::Init() {
    mRows = new ArraySet(128);
    mCurrentRow = 0;
}

void TableStorage_Join_Array::put_IsReadOnly(bool) {
    throw xFeatureError(0xA000, String("Read-only access for particular join-array-table"));
}

std::uint64_t TableStorage_Join_Array::get_Size() const {
    return mRows ? static_cast<std::uint64_t>(mRows->get_Count()) * sizeof(RecID) : 0;
}

smart_ptr<I_File> TableStorage_Join_Array::MakeNewFile(EmbededType kind, std::uint16_t, EStorageType, bool, bool) {
    // Only the indexes of the join's own columns live beside the rows.
    return kind == kEmbeded_Index ? smart_ptr<I_File>(new File_RAM) : nullptr;
}

RecID TableStorage_Join_Array::get_RecordCount() const {
    // Whole rows are counted: with 3 columns, 12 ids make 4 rows and so do 13, which lets a row
    // grow an id at a time without being seen half done. The test of mColumns keeps the division
    // from failing on 0.
    return mRows && mColumns ? mRows->get_Count() / mColumns : 0;
}

void TableStorage_Join_Array::put_RecordCount(RecID count) {
    if (!mRows) mRows = new ArraySet;
    mRows->SetItemsCount(static_cast<RecID>(static_cast<std::uint64_t>(count) * mColumns));
    if (mCurrentRow > count) mCurrentRow = count;
}

smart_ptr<BitSet> TableStorage_Join_Array::SelectAllRecords() const {
    if (!mRows) return nullptr;
    smart_ptr<BitSet> all(new BitSet(get_RecordCount()));
    all->IncludeAll();
    return all;
}

void TableStorage_Join_Array::OnAddRecord(RecID id) {
    if (!mRows) mRows = new ArraySet(128);
    mRows->Append(id);
}

RecID TableStorage_Join_Array::OnDeleteRecord(RecID row) {
    if (row == 0 || !get_RecordExists(row)) return 0;
    // Must be worked out before the removal, which lowers the count.
    bool last = row == get_RecordCount();
    // With 3 columns, deleting row 2 removes items 4 to 6. The rows behind move up by one, so the
    // same row number then stands on the next row; after the last row the cursor steps back
    // instead, to 0 if it was the sole one.
    mRows->RemoveAt(mColumns * (row - 1) + 1, mColumns);
    mCurrentRow = last ? row - 1 : row;
    return mCurrentRow;
}

RecID TableStorage_Join_Array::First() {
    mCurrentRow = get_RecordCount() ? 1 : 0;
    return mCurrentRow;
}

RecID TableStorage_Join_Array::Last() {
    mCurrentRow = get_RecordCount();
    return mCurrentRow;
}

RecID TableStorage_Join_Array::Next() {
    // At the end the cursor stays on the last row, so a Prev after a failed Next gives the row
    // before it. From 0 the walk enters at row 1.
    if (mCurrentRow >= get_RecordCount()) return 0;
    return ++mCurrentRow;
}

RecID TableStorage_Join_Array::Prev() {
    if (mCurrentRow <= 1 || mCurrentRow > get_RecordCount()) return 0;
    return --mCurrentRow;
}

RecID TableStorage_Join_Array::GoTo(RecID row) {
    if (row == 0) {
        mCurrentRow = 0;
        return 0;
    }
    if (row > get_RecordCount()) return 0;
    mCurrentRow = row;
    return row;
}

void TableStorage_Join_Array::AddPair(RecID a, RecID b) {
    OnAddRecord(a);
    OnAddRecord(b);
}

void TableStorage_Join_Array::Write(RecID const* ids) {
    if (!mRows) mRows = new ArraySet(128);
    for (std::uint32_t c = 0; c < mColumns; ++c) mRows->Append(ids[c]);
}

void TableStorage_Join_Array::Read(RecID* ids) {
    bool on = mCurrentRow != 0 && mCurrentRow <= get_RecordCount();
    // Items count from 1 and rows are laid end to end: row 2 of 3 columns has base 3 and fills ids
    // from items 4, 5 and 6. Off the rows, ids is filled with zeros.
    RecID base = on ? mColumns * (mCurrentRow - 1) : 0;
    for (std::uint32_t c = 0; c < mColumns; ++c) ids[c] = on ? mRows->get_ItemAt(base + c + 1) : 0;
}

void TableStorage_Join_Array::Update(RecID row, RecID const* ids) {
    RecID base = mColumns * (row - 1);
    for (std::uint32_t c = 0; c < mColumns; ++c) mRows->put_ItemAt(base + c + 1, ids[c]);
}

// Row and column count from 0 here, unlike in Update and the cursor methods, where rows start at
// 1; callers subtract 1 first. With 3 columns, row 1 and column 2 give item 6.
RecID TableStorage_Join_Array::GetRowColumn(RecID row, std::uint32_t column) const {
    return mRows ? mRows->get_ItemAt(mColumns * row + column + 1) : 0;
}

smart_ptr<ArraySet> TableStorage_Join_Array::GetColumn(std::uint32_t column) const {
    RecID count = get_RecordCount();
    smart_ptr<ArraySet> ids(new ArraySet(count));
    for (RecID r = 0; r < count; ++r) ids->Append(GetRowColumn(r, column - 1));
    return ids;
}

void TableStorage_Join_Array::ReduceSelection(RecID from, RecID to) {
    if (!mRows) return;
    // A start of 0 drops the array itself, after which get_Exists is false; a start past the end
    // leaves an existing array with no rows.
    if (from == 0) {
        mRows = nullptr;
        mCurrentRow = 0;
        return;
    }
    RecID count = get_RecordCount();
    if (to > count) to = count;
    smart_ptr<ArraySet> kept(new ArraySet(from <= to ? (to - from + 1) * mColumns : 0));
    for (RecID r = from; r <= to; ++r)
        for (std::uint32_t c = 0; c < mColumns; ++c) kept->Append(GetRowColumn(r - 1, c));
    mRows = kept;
    mCurrentRow = 0;
}

void TableStorage_Join_Array::ReduceSelection(smart_ptr<ArraySet> rows) {
    if (!mRows) return;
    mCurrentRow = 0;
    if (!rows || rows->get_IsEmpty()) {
        mRows = nullptr;
        return;
    }
    RecID count = get_RecordCount();
    smart_ptr<ArraySet> kept(new ArraySet(rows->get_Count() * mColumns));
    // Rows are copied in the order of the list, so it can reorder them, and one listed twice is
    // kept twice. GetRowColumn still reads the old mRows, which is why the new array replaces it
    // after the loop.
    for (RecID r : *rows) {
        if (r == 0 || r > count) continue;
        for (std::uint32_t c = 0; c < mColumns; ++c) kept->Append(GetRowColumn(r - 1, c));
    }
    mRows = kept;
}

void TableStorage_Join_Array::SetSelection(smart_ptr<BitSet> rows) {
    // Null means no rows here and leaves an empty array, whereas a null array in the overload
    // below leaves the rows as they are.
    if (!rows)
        mRows = new ArraySet(128);
    else if (mRows)
        mRows = RemoveItemsExcept(*mRows, *rows, mColumns);
    First();
}

void TableStorage_Join_Array::SetSelection(smart_ptr<ArraySet> rows) {
    if (mRows && rows) mRows = CopyItemsExcept(*mRows, *rows, mColumns);
    First();
}

void TableStorage_Join_Array::SetRecords(smart_ptr<ArraySet> rows) {
    if (!rows) return;
    mRows = std::move(rows);
    First();
}

smart_ptr<BitSet> TableStorage_Join_Array::NewSetOfColumn(std::uint32_t column) const {
    TableOrAlias* original = get_OriginalTable(column);
    I_TableEx* table = original ? original->get_Table() : nullptr;
    return table ? table->SelectNoneRecords() : nullptr;
}

smart_ptr<BitSet> TableStorage_Join_Array::ConvertSelection(std::uint32_t column) const {
    if (!mRows) return nullptr;
    smart_ptr<BitSet> ids = NewSetOfColumn(column);
    if (!ids) return nullptr;
    RecID count = get_RecordCount();
    // Ids of 0 stand for no record and are skipped, and an id met in several rows is one bit, so
    // the result can hold fewer items than there are rows.
    for (RecID r = 0; r < count; ++r)
        if (RecID id = GetRowColumn(r, column - 1)) ids->Include(id);
    return ids;
}

smart_ptr<BitSet> TableStorage_Join_Array::ConvertSelection(smart_ptr<BitSet> rows, std::uint32_t column) const {
    if (!rows) return ConvertSelection(column);
    if (!mRows) return nullptr;
    smart_ptr<BitSet> ids = NewSetOfColumn(column);
    if (!ids) return nullptr;
    RecID count = get_RecordCount();
    rows->ForEach([&](RecID r) {
        if (r == 0 || r > count) return;
        if (RecID id = GetRowColumn(r - 1, column - 1)) ids->Include(id);
    });
    return ids;
}

smart_ptr<ArraySet> TableStorage_Join_Array::ConvertSelection(smart_ptr<ArraySet> rows, std::uint32_t column) const {
    if (!mRows || !rows) return nullptr;
    smart_ptr<ArraySet> ids(new ArraySet(rows->get_Count()));
    // Order, repeats and zeros are kept, so item i belongs to the i-th listed row. The listed rows
    // must exist, as no range is tested here.
    for (RecID r : *rows) ids->Append(GetRowColumn(r - 1, column - 1));
    return ids;
}

}  // namespace orx
