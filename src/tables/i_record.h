// I_Record (interface id 1851): the record buffer of a table: its fields in
// column order (internal fields first) with a name map, and the current
// record, whose values it moves between the fields and the storage.
#pragma once

#include <cstdint>
#include <vector>

#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"
#include "zshared/values/types.h"

namespace orx {

class I_FieldEx;
class I_TableEx;

// A list of fields of one table, in the order an operation visits them.
using FieldArray = std::vector<smart_ptr<I_FieldEx>>;

class I_Record : public I_Unknown {
public:
    static constexpr unsigned int kIID = 1851;

    virtual I_TableEx* get_TableEx() const = 0;
    virtual std::uint16_t get_FieldCount() const = 0;
    virtual RecID get_RecID() const = 0;
    virtual void put_RecID(RecID) {}
    virtual void put_IdentsCaseSensitive(bool) {}
    virtual bool get_IdentsCaseSensitive() const { return false; }

    // Positions count from 1; null for 0 and past the count.
    virtual I_FieldEx* get_FieldEx(std::uint16_t /*position*/) const { return nullptr; }
    virtual I_FieldEx* get_FieldEx(String const& /*name*/) const { return nullptr; }
    // The buffer's own list (shared, not copied); null when it keeps none.
    virtual FieldArray const* get_FieldsEx() const { return nullptr; }
    // A number no other list of fields has had, taken anew at each change
    // of the list (a field added, taken out, put in another's place, the
    // fields ordered again): those who keep what they learnt of the fields
    // know it still holds. 0 from a buffer that gives none.
    virtual std::uint64_t get_FieldsStamp() const { return 0; }

    virtual void AddField(I_FieldEx* field) = 0;
    // Puts the field into the existing slot; count and name map unchanged.
    virtual void AddFieldAt(I_FieldEx*, std::uint16_t /*position*/) {}
    // Puts the field in at the position (from 1; past the last, at the
    // end): the fields from there move up one.
    virtual void InsertField(I_FieldEx* /*field*/, std::uint16_t /*position*/) {}
    // Answer the position the field had, 0 when it was not in the buffer.
    virtual std::uint16_t RemoveField(I_FieldEx*) { return 0; }
    virtual std::uint16_t RemoveField(std::uint16_t) { return 0; }
    virtual void ReplaceField(I_FieldEx* /*old*/, I_FieldEx* /*replacement*/) {}
    // The position of the field (from 1), 0 when it is not in the record.
    virtual std::uint16_t FindField(I_FieldEx const* field) const = 0;
    // Orders the fields by their column indexes.
    virtual void SortFields() {}
    // Re-files the field under its new name; called while it has the old one.
    virtual void ChangeNameHashOf(I_FieldEx* field, String const& newName) = 0;
    // xFieldError 0x80501 when two fields share a name under the case rule.
    virtual void CheckIdentsAreUnique(bool /*caseSensitive*/) const {}

    // Record operations on the current RecID. A field list, when given,
    // replaces the buffer's own list for that call.
    virtual void SetBlank(std::uint32_t /*access*/) {}
    virtual void ReadRecord(FieldArray const* /*fields*/) {}
    virtual void ReadRecord_Into_PrevValues(FieldArray const* /*fields*/) {}
    virtual void WriteRecord() {}
    virtual void UndoInsert() {}
    virtual void UndoUpdate() {}
    virtual void UndoDelete() {}
};

}  // namespace orx
