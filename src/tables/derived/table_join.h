// Table_Join: the result of a join, a temporary table whose rows are tuples
// of record ids, one per joined table, kept by a join storage; its fields
// read their values from the records of the joined tables. Updates and
// record locks go to those records; whatever would add, delete or
// restructure rows is refused or ignored.
#pragma once

#include <cstdint>
#include <vector>

#include "fields/i_field_ex.h"
#include "storage/tables/i_table_storage_join.h"
#include "tables/table.h"

namespace orx {

class Table_Join : public Table {
public:
    // Kind 3 (temporary result), in memory; structure 5 gives a join
    // record buffer and no storage until put_Storage.
    Table_Join(I_DatabaseEx* db, String const& name, std::int32_t id, std::uint32_t structure = 5);
    ~Table_Join() override;

    I_TableStorage_Join* get_JoinStorage() const { return mJoin.get(); }
    void put_Storage(smart_ptr<I_TableStorage> storage) override;

    RecID get_PhysicalRecordCount() const override;
    bool get_IsUsualTable() const override { return false; }
    smart_ptr<I_FieldEx> CreateField(String const&, std::uint32_t, std::uint16_t,
                                     smart_ptr<I_PropertyContainer>) override {
        return nullptr;
    }
    void DropField(I_FieldEx*) override {}
    smart_ptr<I_FieldEx> ConvertField(smart_ptr<I_FieldEx> field, std::uint32_t, std::uint16_t,
                                      smart_ptr<I_PropertyContainer>) override {
        return field;
    }
    void SetBlank(std::uint32_t) override {}
    RecID AddRecord() override { return 0; }
    void DeleteRecord(RecID) override {}
    // Writes the records of the joined tables whose ids the join storage
    // marked dirty; the row argument is not used.
    void UpdateRecord(RecID row) override;
    void DeleteAllRecords(smart_ptr<Set> set) override;
    void DeleteAllRecords();
    void Truncate() override;
    // Every row of the join in the order (the set is not used).
    smart_ptr<ArraySet> Sort(smart_ptr<Set> set, smart_ptr<SortOrder> order) override;
    // Join rows are ordered by the sorter, then cut.
    smart_ptr<ArraySet> SortTop(smart_ptr<Set> set, smart_ptr<SortOrder> order, std::uint64_t keep) override;

    // Locks go to the records of the joined tables, all or nothing; a
    // missing side of an outer row has nothing to lock.
    smart_ptr<Set> get_Locked_Set(smart_ptr<Set>, std::uint8_t, std::uint16_t) override { return nullptr; }
    std::uint8_t get_LockType(RecID row) override;
    bool CanModifyRecord(RecID) override { return false; }
    LockResult LockRecord(RecID row, std::uint8_t kind, std::uint16_t owner) override;
    bool UnlockRecord(RecID row, std::uint16_t owner) override;
    LockResult LockSet(smart_ptr<Set> set, std::uint8_t kind, std::uint16_t owner, bool withPointed) override;
    bool UnlockSet(smart_ptr<Set> set, std::uint16_t owner, bool withPointed) override;
    // xTableError 0x70504 for a missing row, or the joined table's own for
    // a record of the row that is gone.
    void CheckRecordExistsEx(RecID row) const override;
    // Row by row, each as above.
    void CheckRecordsExistEx(RecID const* rows, std::size_t count) const override {
        I_TableEx::CheckRecordsExistEx(rows, count);
    }

private:
    // The joined table of a column (from 1).
    I_TableEx* ColumnTable(std::uint32_t column) const;
    // The rows' record ids, one list per column; false when no row exists.
    bool CollectRows(smart_ptr<Set> const& set, RecID single, std::vector<smart_ptr<BitSet>>& columns);
    LockResult LockColumns(std::vector<smart_ptr<BitSet>> const& columns, std::uint8_t kind, std::uint16_t owner);
    bool UnlockColumns(std::vector<smart_ptr<BitSet>> const& columns, std::uint16_t owner);

    smart_ptr<I_TableStorage_Join> mJoin;
};

}  // namespace orx
