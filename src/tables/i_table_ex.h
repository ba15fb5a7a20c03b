// I_TableEx (interface id 2051): a table as the storage engine and the
// fields see it: identity, record counts, its fields, its record buffer and
// its record selections.
#pragma once

#include <cstdint>

#include "zshared/bit_set.h"
#include "zshared/i_unknown.h"
#include "zshared/smart_ptr.h"
#include "zshared/string.h"
#include "zshared/types.h"

namespace orx {

class I_TableStorage;
class I_DatabaseEx;
class I_FieldEx;
class I_Record;
class Node_Explain;
class I_KeyValue;
class I_Index;

class I_TableEx : public I_Unknown {
public:
    static constexpr unsigned int kIID = 2051;

    virtual bool get_IsTemporary() const = 0;
    virtual bool get_IsStatic() const = 0;
    // The table's record storage, or null when it has none yet.
    virtual smart_ptr<I_TableStorage> get_Storage() const = 0;

    // What fields ask of their table. Each answers "none" until a table
    // class answers it.

    // 0 for a table outside the schema; negative ids (as signed) live on the
    // temporary volume.
    virtual std::uint32_t get_ID() const { return 0; }
    virtual String get_Name() const { return String(); }
    virtual I_DatabaseEx* get_DatabaseEx() const { return nullptr; }
    // Whether the table keeps its indexes up to date while records change.
    virtual bool get_IndexChanges() const { return false; }
    virtual RecID get_RecordCount() const { return 0; }
    virtual RecID get_PhysicalRecordCount() const { return 0; }
    virtual std::uint16_t get_FieldCount() const { return 0; }
    virtual I_FieldEx* get_FieldEx(std::uint16_t /*position, from 1*/) const { return nullptr; }
    virtual I_FieldEx* get_Field(String const& /*name*/) const { return nullptr; }  // null when none
    virtual std::uint16_t GetNextFieldID() { return 0; }
    virtual I_Record* get_Record() const { return nullptr; }

    // The existing records (null or empty when there are none), an empty set
    // of get_PhysicalRecordCount bits, and the records not in `set`.
    virtual smart_ptr<BitSet> SelectAllRecords() const { return nullptr; }
    virtual smart_ptr<BitSet> SelectNoneRecords() const { return nullptr; }
    virtual smart_ptr<BitSet> InvertSelection_WithExplain(smart_ptr<BitSet>, Node_Explain*) const { return nullptr; }

    // Gives the field the table's encryptor pair.
    virtual void CopyEncryptorsTo(I_FieldEx*) {}

    // What the table's storage walks besides the fields: the table's
    // key-value stores and compound indexes (items from 1).
    virtual std::uint32_t get_KeyValueCount() const { return 0; }
    virtual I_KeyValue* get_KeyValue(std::uint32_t /*i*/) const { return nullptr; }
    virtual std::uint32_t get_CompoundIndexCount() const { return 0; }
    virtual I_Index* get_CompoundIndex(std::uint32_t /*i*/) const { return nullptr; }
    virtual void CloseAllCompoundIndexes() {}
};

}  // namespace orx
