// I_TableStorage_Join (interface id 2054): the storage of a join table. Each
// of its records is a join row: one record id per joined table (column),
// read after standing on the row with GoTo. Every operation beyond the row
// reads answers "none" until a join storage answers it, so that small
// doubles can stand in for it.
#pragma once

#include <cstdint>
#include <vector>

#include "storage/tables/i_table_storage.h"
#include "zshared/values/types.h"

namespace orx {

class TableOrAlias;

class I_TableStorage_Join : public I_TableStorage {
public:
    static constexpr unsigned int kIID = 2054;

    // The number of joined tables, so the length of a row.
    virtual std::uint32_t get_ColumnCount() const = 0;
    // Fills ids[0 .. get_ColumnCount() - 1] with the record ids of the row
    // the storage stands on (0 for a column without a record).
    virtual void Read(RecID* ids) = 0;

    virtual bool get_IsInnerJoinOnly() const { return false; }
    virtual void put_IsInnerJoinOnly(bool) {}
    // The joined tables, in join order (from 1); null past the count.
    virtual TableOrAlias* get_OriginalTable(std::uint32_t /*column*/) const { return nullptr; }
    virtual std::uint32_t get_OriginalTablesCount() const { return 0; }
    // The position (from 1) of that very item among the joined tables, 0
    // when it is none of them.
    virtual std::uint32_t FindIndex(TableOrAlias const* /*table*/) const { return 0; }
    // Per joined table the record an update of the current row writes (0:
    // none), get_ColumnCount entries; null from a storage that keeps none.
    virtual std::vector<RecID>* GetDirtyTablesRecID() { return nullptr; }

    // New rows at the end: a row of a two-table join, or a whole row.
    virtual void AddPair(RecID, RecID) {}
    virtual void Write(RecID const* /*ids*/) {}
    // Overwrites the row (from 1) with the ids.
    virtual void Update(RecID /*row*/, RecID const* /*ids*/) {}
    // The record id of a row and a column, both counted from 0.
    virtual RecID GetRowColumn(RecID /*row*/, std::uint32_t /*column*/) const { return 0; }
    // Keeps the rows listed, in the list's order (an empty list: none).
    virtual void ReduceSelection(smart_ptr<ArraySet> /*rows*/) {}
    using I_TableStorage::ReduceSelection;

    // The records of one joined table (column from 1) in every row, or in
    // the rows of a set: a bit set of that table's records, or the ids of
    // the listed rows in the list's order.
    virtual smart_ptr<BitSet> ConvertSelection(std::uint32_t /*column*/) const { return nullptr; }
    virtual smart_ptr<BitSet> ConvertSelection(smart_ptr<BitSet> /*rows*/, std::uint32_t /*column*/) const {
        return nullptr;
    }
    virtual smart_ptr<ArraySet> ConvertSelection(smart_ptr<ArraySet> /*rows*/, std::uint32_t /*column*/) const {
        return nullptr;
    }
};

}  // namespace orx
