// The record buffers of tables. Record_Imp keeps the table's fields in
// column order with a name map and the current RecID; the three classes
// over it decide how a record moves between the fields and the storage:
// Record_Separate (each field its own file), Record_Solid (a whole record
// as one row of a file) and Record_Join (a join row read from the records
// of the joined tables). The table owns its buffer; the buffer points back
// at the table without counting it.
#pragma once

#include <cstdint>
#include <vector>

#include "tables/i_record.h"
#include "values/hash_map.h"
#include "zshared/containers/noncopyable.h"

namespace orx {

class I_FileIterator;
class I_TableStorage_Join;

class Record_Imp : public I_Record, noncopyable {
    ORX_IMPLEMENT_REFCOUNT
public:
    // The most fields a record holds, internal ones included; one more is
    // refused with kErrTooManyFields.
    static constexpr std::size_t kMaxRecordFields = 65534;

    explicit Record_Imp(I_TableEx* table);
    ~Record_Imp() override;

    void* QueryInterface(unsigned int iid) const override;

    I_TableEx* get_TableEx() const override { return mTable; }
    std::uint16_t get_FieldCount() const override { return static_cast<std::uint16_t>(mFields.size()); }
    RecID get_RecID() const override { return mRecID; }
    void put_RecID(RecID id) override { mRecID = id; }
    void put_IdentsCaseSensitive(bool caseSensitive) override;
    bool get_IdentsCaseSensitive() const override { return mNames.mCaseSensitive; }

    I_FieldEx* get_FieldEx(std::uint16_t position) const override;
    I_FieldEx* get_FieldEx(String const& name) const override;
    FieldArray const* get_FieldsEx() const override { return &mFields; }
    std::uint64_t get_FieldsStamp() const override { return mFieldsStamp; }

    void AddField(I_FieldEx* field) override;
    void AddFieldAt(I_FieldEx* field, std::uint16_t position) override;
    void InsertField(I_FieldEx* field, std::uint16_t position) override;
    std::uint16_t RemoveField(I_FieldEx* field) override;
    std::uint16_t RemoveField(std::uint16_t position) override;
    void ReplaceField(I_FieldEx* old, I_FieldEx* replacement) override;
    std::uint16_t FindField(I_FieldEx const* field) const override;
    void SortFields() override;
    void ChangeNameHashOf(I_FieldEx* field, String const& newName) override;
    void CheckIdentsAreUnique(bool caseSensitive) const override;
    // Names are filed on the first look-up by name from now on.
    void FileNamesWhenAsked() {
        mNames.DisposeItems();
        mNamesFiled = false;
    }

    void SetBlank(std::uint32_t access) override;
    void ReadRecord_Into_PrevValues(FieldArray const*) override {}

protected:
    // Reads one field's value of the current record; under the table's
    // ForceRead a failing field is blanked instead of stopping the caller.
    void ReadField(I_FieldEx& field, RecID id, bool forceRead);
    bool ForceRead() const;
    std::uint16_t InternalFieldCount() const;

    I_TableEx* mTable;  // the owner, not counted
    RecID mRecID = 0;
    FieldArray mFields;
    std::uint64_t mFieldsStamp;
    // Filed as fields come, so that look-ups by name from several threads
    // only read. A result table, made for one query and walked by position,
    // files them on its first look-up by name instead.
    mutable HashMap mNames;
    mutable bool mNamesFiled = true;

private:
    void FileNames() const;
    // xTableError kErrTooManyFields when no field more fits.
    void CheckRoomForField_() const;
};

class Record_Separate : public Record_Imp {
public:
    using Record_Imp::Record_Imp;
    void ReadRecord(FieldArray const* fields) override;
    void ReadRecord_Into_PrevValues(FieldArray const* fields) override;
    void WriteRecord() override;
    void UndoInsert() override;
};

// A record buffer over rows of a file: record R's row is row size bytes at
// (R - 1) * row size. Without a row file it reads and writes nothing.
class Record_Solid : public Record_Imp {
public:
    using Record_Imp::Record_Imp;
    void AttachRows(smart_ptr<I_FileIterator> iterator, std::uint32_t rowSize);
    void ReadRecord(FieldArray const* fields) override;
    void WriteRecord() override;

private:
    smart_ptr<I_FileIterator> mIterator;
    std::vector<char> mRow;
};

// The current RecID is the number of the join row.
class Record_Join : public Record_Imp {
public:
    using Record_Imp::Record_Imp;
    void put_JoinStorage(smart_ptr<I_TableStorage_Join> storage);
    void put_RecID(RecID row) override;
    void ReadRecord(FieldArray const* fields) override;

private:
    void EvaluateMethod(I_FieldEx& field, std::vector<RecID> const& ids, bool withPosition);

    smart_ptr<I_TableStorage_Join> mJoin;
};

// The record buffer for a table structure: 1, 3 and 4 Record_Separate, 2
// Record_Solid, 5 Record_Join; empty for any other structure.
smart_ptr<Record_Imp> CreateRecord(std::uint32_t structure, I_TableEx* table);

}  // namespace orx
