// LinkSide: one side of a binary link, where the pairs are kept from that
// side's records: a column (one u32 cell per record of the side's table,
// the linked record of the other table or 0) or an index (key: a record of
// the side's table; entries: its linked records of the other table). A
// column allows one linked record per record, an index many, an index with
// order many in the caller's order.
//
// Both are files of the database's volumes (or memory files); the link
// makes them and hands them here. Cells beyond a column's end read as 0;
// writing beyond the end first fills the gap with zero cells.
#pragma once

#include <cstdint>
#include <vector>

#include "indexes/i_index.h"
#include "storage/files/i_logical_file.h"
#include "values/value_numeric.h"
#include "zshared/containers/array_set.h"
#include "zshared/containers/bit_set.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/values/types.h"

namespace orx {

class LinkSide {
public:
    LinkSide() = default;
    void SetColumn(smart_ptr<I_LogicalFile> column);
    // An ordered index keeps each key's list in the order of linking.
    void SetIndex(smart_ptr<I_Index> index, bool ordered = false);
    void Forget();

    bool get_IsMade() const { return mColumn || mIndex; }
    bool get_IsColumn() const { return mColumn != nullptr; }
    bool get_IsIndex() const { return mIndex != nullptr; }
    bool get_IsOrdered() const { return mIndex && mOrdered; }
    I_LogicalFile* get_Column() const { return mColumn.get(); }
    I_Index* get_Index() const { return mIndex.get(); }
    I_Storage* get_Storage() const;

    // ---- the files ----
    bool get_Exists() const;
    bool get_IsOpen() const;
    std::uint64_t get_Size() const;
    void Create();
    void OpenOrCreate();
    void Close();
    void Flush();
    void ThrowOut();

    // ---- a column's cells ----
    // The number of whole cells.
    RecID get_CellCount() const;
    RecID ReadCell(RecID id) const;
    void WriteCell(RecID id, RecID value);
    // All cells from 1 (index 0 of the result is cell 1).
    std::vector<RecID> ReadAllCells() const;

    // ---- pairs seen from this side ----
    std::uint32_t CountOf(RecID key) const;
    // The linked records of the key; null when none.
    smart_ptr<ArraySet> Find(RecID key) const;
    // The linked records of the key as a set of `size` records; null when none.
    smart_ptr<BitSet> FindAsBitSet(RecID key, RecID size) const;
    // Every record some key is linked to, as a set of `size` records.
    smart_ptr<BitSet> FindAll(RecID size) const;
    // Appends the linked records of the key to `out`.
    void AppendTo(RecID key, std::vector<RecID>& out) const;
    bool Has(RecID key, RecID value) const;
    // A column takes the value into the key's cell, an index the entry.
    void Add(RecID key, RecID value);
    // Adds the pair unless this side holds it already: false then, with
    // nothing changed. An unordered index tells it from the add's own
    // search; a column or an ordered list looks first.
    bool AddUnlessHeld(RecID key, RecID value);
    void Remove(RecID key, RecID value);
    // An index with order: the key's whole list replaced by `list`.
    void SaveList(RecID key, ArraySet const* list);
    // The index's pair count; the column's count of linked cells.
    std::uint32_t get_PairCount() const;

    // A key value for the index.
    I_Value const& Key(RecID id) const;

private:
    smart_ptr<I_LogicalFile> mColumn;
    smart_ptr<I_Index> mIndex;
    bool mOrdered = false;
    mutable Value_ulong mKey;
    mutable ArraySet mScratch;
};

}  // namespace orx
