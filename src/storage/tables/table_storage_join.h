// The storages of join results. A join row is one record id per joined
// table; TableStorage_Join keeps what every join storage shares (the joined
// tables in join order, the record ids an update of a row writes, the
// inner-join flag), TableStorage_Join_Array keeps the rows in memory as one
// flat array of ids, N per row, walked a row at a time. Nothing goes to disk.
// Rows and columns handed to the row operations must exist: the storage
// does not check them (the query that fills it knows its shape).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "storage/tables/i_table_storage_join.h"
#include "storage/tables/table_or_alias.h"
#include "zshared/containers/noncopyable.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

using TableOrAliasList = std::vector<smart_ptr<TableOrAlias>>;

class TableStorage_Join : public I_TableStorage_Join, noncopyable {
    ORX_IMPLEMENT_REFCOUNT
public:
    // The join table is a back pointer, not counted: the table holds us.
    TableStorage_Join(I_TableEx* joinTable, std::uint32_t columns);
    ~TableStorage_Join() override = default;

    void* QueryInterface(unsigned int iid) const override;

    RecID get_PhysicalRecordCount() const override { return get_RecordCount(); }
    bool get_IsSystem() const override { return false; }
    ETableKind get_TableKind() const override { return kTableKind_Indirect; }
    EStorageType get_StorageType() const override { return kStorage_Default; }
    I_TableEx* get_Table() const override { return mTable; }
    void ReduceSelection(RecID, RecID) override {}
    void ReduceSelection(smart_ptr<ArraySet>) override {}
    std::uint32_t get_ColumnCount() const override { return mColumns; }
    bool get_IsInnerJoinOnly() const override { return mInnerJoinOnly; }
    void put_IsInnerJoinOnly(bool inner) override { mInnerJoinOnly = inner; }
    std::uint32_t FindIndex(TableOrAlias const* table) const override;
    std::vector<RecID>* GetDirtyTablesRecID() override;

    TableOrAlias* get_OriginalTable(std::uint32_t column) const override;
    std::uint32_t get_OriginalTablesCount() const override { return static_cast<std::uint32_t>(mOriginals->size()); }
    void AppendOriginalTable(smart_ptr<TableOrAlias> table) { mOriginals->push_back(std::move(table)); }
    // The storage then shares the list.
    void put_OriginalTablesOrder(std::shared_ptr<TableOrAliasList> list);
    std::shared_ptr<TableOrAliasList> const& get_OriginalTablesOrder() const { return mOriginals; }

protected:
    I_TableEx* mTable;
    std::uint32_t mColumns;
    std::shared_ptr<TableOrAliasList> mOriginals;
    std::vector<RecID> mDirty;
    bool mInnerJoinOnly = false;
};

class TableStorage_Join_Array : public TableStorage_Join {
public:
    TableStorage_Join_Array(I_TableEx* joinTable, std::uint32_t columns);
    // The storage of a join that takes one more table than `other`: no rows
    // yet, the other's joined tables shared.
    explicit TableStorage_Join_Array(TableStorage_Join_Array const& other);

    bool get_Exists() const override { return static_cast<bool>(mRows); }
    bool get_IsOpen() const override { return static_cast<bool>(mRows); }
    bool get_IsReadOnly() const override { return false; }
    void put_IsReadOnly(bool) override;
    std::uint64_t get_Size() const override;
    void Create() override {}
    void Open() override {}
    void Close() override {}
    void Flush() override {}
    void ThrowOut() override {}

    smart_ptr<Lock_File> get_LockFile(bool) override { return nullptr; }
    smart_ptr<I_File> MakeNewFile(EmbededType kind, std::uint16_t id, EStorageType storageType, bool b1,
                                  bool temporary) override;

    RecID get_RecordCount() const override;
    void put_RecordCount(RecID count) override;
    bool get_RecordExists(RecID row) const override { return mRows && row != 0 && row <= get_RecordCount(); }
    RecID PredictFreeRecord() override { return 0; }
    RecID AllocateFreeRecord() override { return 0; }
    smart_ptr<BitSet> SelectAllRecords() const override;

    // Appends one id (not a row): the callers add rows an id at a time.
    void OnAddRecord(RecID id) override;
    RecID OnDeleteRecord(RecID row) override;

    RecID First() override;
    RecID Last() override;
    RecID Next() override;
    RecID Prev() override;
    RecID GoTo(RecID row) override;
    RecID get_CurrentRow() const { return mCurrentRow; }

    void AddPair(RecID a, RecID b) override;
    void Write(RecID const* ids) override;
    void Read(RecID* ids) override;
    void Update(RecID row, RecID const* ids) override;
    RecID GetRowColumn(RecID row, std::uint32_t column) const override;
    // The ids of one joined table (from 1) in row order, one per row.
    virtual smart_ptr<ArraySet> GetColumn(std::uint32_t column) const;

    void ReduceSelection(RecID from, RecID to) override;
    void ReduceSelection(smart_ptr<ArraySet> rows) override;
    void SetSelection(smart_ptr<BitSet> rows) override;
    void SetSelection(smart_ptr<ArraySet> rows) override;
    // The array becomes the rows (shared), its items taken N a row.
    void SetRecords(smart_ptr<ArraySet> rows);
    smart_ptr<ArraySet> get_Rows() const { return mRows; }

    smart_ptr<BitSet> ConvertSelection(std::uint32_t column) const override;
    smart_ptr<BitSet> ConvertSelection(smart_ptr<BitSet> rows, std::uint32_t column) const override;
    smart_ptr<ArraySet> ConvertSelection(smart_ptr<ArraySet> rows, std::uint32_t column) const override;

private:
    void Init();
    // A bit set of the joined table's records, empty (null without a table).
    smart_ptr<BitSet> NewSetOfColumn(std::uint32_t column) const;

    smart_ptr<ArraySet> mRows;
    RecID mCurrentRow = 0;
};

}  // namespace orx
