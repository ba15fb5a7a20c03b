// TableOnValues_imp: what the two in-memory tables share. They are read-only
// tables over rows their creator holds in memory (rows of values, or rows of
// expressions evaluated when a row is read), made for results that come from
// no stored table, so that such rows are walked and read like the records of
// any table. Rows are numbered from 1 and the row number is the RecID. The
// columns are made from the first row as calculated fields without files;
// each move to a row loads that row into them. Whatever would change,
// search or maintain data answers a fixed "none", or is refused with
// xFeatureError 0xA000 (truncation, key-value stores).
//
// Locks are kept as for a stored table, in a lock file in memory made on
// first need. The table inherits its locale from its database; it holds the
// database by a plain pointer and lets go of it in OnDatabaseDestroy (or
// when the database's locale settings go). Used by one thread at a time;
// only the reference count is atomic.
#pragma once

#include <cstdint>
#include <vector>

#include "fields/i_field_ex.h"
#include "kernel/locale/localizable.h"
#include "storage/tables/i_table_storage.h"
#include "tables/i_table_ex.h"
#include "tables/record_imp.h"
#include "tables/locks/record_locker.h"
#include "values/array_forms.h"
#include "zshared/containers/noncopyable.h"

namespace orx {

class I_DatabaseEx;

class TableOnValues_imp : public I_TableEx, public Localizable_Imp, noncopyable {
    ORX_IMPLEMENT_REFCOUNT
public:
    // The names of the columns, one a value of a row; the list and any of
    // its entries may be missing.
    using ColumnNames = ArrayOfPtrs<String*>;

    void* QueryInterface(unsigned int iid) const override;

    // ---- identity ----
    bool get_IsTemporary() const override { return true; }
    bool get_IsStatic() const override { return false; }
    smart_ptr<I_TableStorage> get_Storage() const override { return nullptr; }
    String get_Name() const override { return mName; }
    void put_Name(String const& name) override { mName = name; }
    I_DatabaseEx* get_DatabaseEx() const override { return mDatabase; }
    bool get_IsUsualTable() const override { return false; }
    bool get_IndexChanges() const override { return true; }
    std::uint32_t get_MaxRecordCount() const { return 0xFFFFFFFF; }
    String get_AliasName() const { return String(); }
    bool get_NeedSwap() const override;
    void OnDatabaseDestroy() override { mDatabase = nullptr; }
    // A parent that goes (the database's settings) takes the database with it.
    void put_Parent(smart_ptr<I_Localizable> parent, bool takeAll) override;

    // ---- rows ----
    RecID get_RecordCount() const override { return mRowCount; }
    RecID get_PhysicalRecordCount() const override { return mRowCount; }
    // Row 0 is no row.
    bool get_RecordExists(RecID row) const override { return row != 0 && row <= mRowCount; }
    // xTableError 0x70504 with the row number and the table's name.
    void CheckRecordExistsEx(RecID row) const override;
    RecID get_RecID() const override { return mCurrentRow; }
    bool put_RecID(RecID row) override;
    bool put_RecID_ex(RecID row, FieldArray const*) { return put_RecID(row); }
    bool get_BOF() const override { return mCurrentRow == 0; }
    bool get_EOF() const override { return mCurrentRow > mRowCount; }
    bool FirstRecord() override;
    bool LastRecord() override;
    bool NextRecord() override;
    bool PrevRecord() override;
    bool FirstRecord_ex(FieldArray const*) { return FirstRecord(); }
    bool LastRecord_ex(FieldArray const*) { return LastRecord(); }
    bool NextRecord_ex(FieldArray const*) { return NextRecord(); }
    bool PrevRecord_ex(FieldArray const*) { return PrevRecord(); }

    // ---- columns (the record buffer's) ----
    std::uint16_t get_FieldCount() const override { return mRecord->get_FieldCount(); }
    I_FieldEx* get_FieldEx(std::uint16_t position) const override { return mRecord->get_FieldEx(position); }
    I_FieldEx* get_Field(String const& name) const override { return mRecord->get_FieldEx(name); }
    FieldArray const* get_Fields() const { return mRecord->get_FieldsEx(); }
    I_Record* get_Record() const override { return mRecord.get(); }
    void put_IdentsCaseSensitive(bool caseSensitive) override { mRecord->put_IdentsCaseSensitive(caseSensitive); }
    void CheckIdentsAreUnique(bool caseSensitive) const { mRecord->CheckIdentsAreUnique(caseSensitive); }
    smart_ptr<I_FieldEx> ConvertField(smart_ptr<I_FieldEx> field, std::uint32_t, std::uint16_t,
                                      smart_ptr<I_PropertyContainer>) {
        return field;
    }

    // ---- refused ----
    // xFeatureError 0xA000 "Truncate for table-on-values".
    void Truncate() override;
    // xFeatureError 0xA000 "KeyValue_ForTable for table_on_values".
    smart_ptr<I_KeyValue> CreateKeyValue(String const& name, std::uint64_t flags) override;
    void DropKeyValue(I_KeyValue* store) override;

    // ---- locks (the owner ids and words of a stored table's) ----
    LockResult LockRecord(RecID row, std::uint8_t kind, std::uint16_t owner) override;
    bool UnlockRecord(RecID row, std::uint16_t owner) override;
    // A missing set is every row; with no rows that is an empty set, refused
    // as one (row 0).
    LockResult LockSet(smart_ptr<Set> set, std::uint8_t kind, std::uint16_t owner, bool withPointed) override;
    bool UnlockSet(smart_ptr<Set> set, std::uint16_t owner, bool withPointed) override;
    smart_ptr<Set> get_Locked_Set(smart_ptr<Set> set, std::uint8_t kind, std::uint16_t owner) override;
    std::uint8_t get_LockType(RecID row) override;
    bool CanModifyRecord(RecID row) override;
    bool HasLockedRecords() override;

protected:
    TableOnValues_imp(I_DatabaseEx* db, String name, smart_ptr<ColumnNames> names);
    ~TableOnValues_imp() override;

    // Column i (from 1) is named by entry i of the names, else "No_name" i.
    String ColumnName(std::uint32_t i) const;
    // Sets the row count and the current row (1 when there are rows, not
    // loaded), then makes the columns from the first row.
    void Populate(std::uint32_t rowCount);
    // Makes a column of the type for this table, nullable and calculated.
    I_FieldEx* MakeColumn(std::uint32_t i, std::uint32_t type, smart_ptr<I_PropertyContainer> props);

    virtual void MakeFields() = 0;
    // Reads the current row into the columns.
    virtual void LoadRecord() = 0;

    // Item `source` of a row (both from 1), null when there is none.
    template <class Rows>
    static auto ItemOf(Rows const* rows, RecID row, std::uint32_t source) {
        auto const* items = rows && row >= 1 && row <= rows->get_Count() ? rows->get_ItemAt(row).get() : nullptr;
        return items && source >= 1 && source <= items->get_Count() ? items->get_ItemAt(source).get() : nullptr;
    }
    // The position in a row of the item column c (from 1) shows; 0 for none.
    std::uint32_t SourceOf(std::uint32_t column) const {
        return column >= 1 && column <= mSources.size() ? mSources[column - 1] : 0;
    }

    I_DatabaseEx* mDatabase;  // not counted
    String mName;
    smart_ptr<ColumnNames> mColumnNames;
    smart_ptr<Record_Imp> mRecord;
    RecID mCurrentRow = 0;
    RecID mRowCount = 0;
    // For each column, the position of the item of a row it shows: an item
    // of the first row that makes no column leaves no gap.
    std::vector<std::uint32_t> mSources;

private:
    void MakeLockFile();
    bool GoTo(RecID row);

    RecordLocker mLocker;
};

}  // namespace orx
