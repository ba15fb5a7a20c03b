// I_Schema: the persistent schema of a database. Every schema object is one
// item (a record of "sysItem") whose RecID is its schema object ID; its
// settings are property items below it, kept as text. Objects reach their
// properties by (object ID, property kind); the whole-object protocol
// (WriteObject, ReadObject) walks an object and its children.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/errors/exceptions.h"
#include "zshared/containers/array_set.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class I_SchemaStorable;

// The kind of a schema item: the position of its entry in the item-kind
// catalogue (database/schema/sys_item_catalogue.h), which turns it into the code
// stored in the files. Only the kinds the code names are listed.
enum SysItemKind : int {
    // Object kinds.
    kSysItem_Database = 0,
    kSysItem_Table = 1,
    kSysItem_Field = 3,
    kSysItem_Link = 4,
    kSysItem_Type = 6,
    kSysItem_Procedure = 9,
    kSysItem_Index = 11,
    kSysItem_Constraint = 12,
    kSysItem_Trigger = 14,
    kSysItem_View = 15,
    kSysItem_IndexStyle = 16,
    kSysItem_Property = 17,
    kSysItem_CompoundIndex = 18,
    kSysItem_Sequence = 19,
    kSysItem_KeyValue = 20,
    kSysItem_FirstProperty = 21,
    // The database.
    kProp_DbIsEncrypted = 38,
    kProp_DbEncryptedExample = 39,
    kProp_DbLocaleName = 42,
    kProp_DbStorageEncoding = 43,
    kProp_DbIdentsCaseSensitive = 45,
    kProp_DbID = 54,
    kProp_DbSchemaChangesCounter = 55,
    kProp_DbKeyDelimiter = 56,
    // Tables.
    kProp_TableName = 57,
    kProp_TableID = 58,
    kProp_TableStructure = 59,
    kProp_TableIsEncrypted = 60,
    kProp_TableEncryptedExample = 61,
    kProp_TableKind = 63,
    // Fields.
    kProp_Name = 67,
    kProp_Type = 68,
    kProp_FieldID = 69,
    kProp_Field_Index = 70,
    kProp_IndexStyleID = 71,
    kProp_Nullable = 72,
    kProp_Indexed = 73,
    kProp_Unique = 74,
    kProp_CaseInsensetive = 75,
    kProp_ByWords = 76,
    kProp_Compressed = 77,
    kProp_AutoInc = 78,
    kProp_IsMethod = 79,
    kProp_MaxLength = 80,
    kProp_Segment = 81,
    kProp_Encoding = 82,
    kProp_MethodText = 83,
    kProp_Compression = 84,
    kProp_Quality = 85,
    kProp_MinValue = 86,
    kProp_MaxValue = 87,
    kProp_DefaultValue = 88,
    kProp_Constrain = 89,
    kProp_IsEncrypted = 90,
    kProp_EncryptedExample = 91,
    kProp_Precision = 92,
    kProp_Scale = 93,
    kProp_TypeID = 94,
    kProp_IndexName = 95,
    kProp_DefaultExpr = 96,
    kProp_IndexHashed = 97,
    kProp_ItemType = 98,
    kProp_ItemCount = 99,
    // Links.
    kProp_LinkName = 100,
    kProp_LinkID = 101,
    kProp_LinkType = 102,
    kProp_LinkLeftField = 103,
    kProp_LinkRightField = 104,
    kProp_LinkLeftTable = 105,
    kProp_LinkRightTable = 106,
    kProp_LinkLeftType = 107,
    kProp_LinkRightType = 108,
    kProp_LinkStorageType = 109,
    kProp_LinkOwner = 110,
    kProp_LinkDeletionControl = 111,
    kProp_LinkUpdateControl = 112,
    kProp_Link_StorageKind = 113,
    // Types.
    kProp_TypeIDOfType = 119,
    kProp_TypeName = 120,
    kProp_TypeCategory = 121,
    kProp_TypeInstantiable = 122,
    kProp_TypeFinal = 123,
    kProp_TypeDefaultValue = 124,
    kProp_TypeBaseTypeID = 125,
    kProp_TypeEnumMaxIdentCount = 126,
    kProp_TypeEnumIdents = 127,
    // Stored procedures.
    kProp_ProcName = 133,
    kProp_ProcID = 134,
    kProp_ProcText = 135,
    kProp_ProcLanguage = 136,
    kProp_ProcUDF = 137,
    kProp_ProcUDFResultLength = 138,
    // Constraints.
    kProp_ConstraintName = 145,
    kProp_ConstraintKind = 146,
    kProp_ConstraintLevel = 147,
    kProp_ConstrExpression = 148,
    kProp_ConstrFieldID = 149,
    // Index styles.
    kProp_IndexStyle_ID = 150,
    kProp_IndexStyle_Name = 151,
    kProp_IndexStyle_IgnoreLength = 152,
    kProp_IndexStyle_IgnoreWords = 153,
    // Views.
    kProp_ViewID = 154,
    kProp_ViewName = 155,
    kProp_ViewText = 156,
    // Triggers.
    kProp_TriggerID = 157,
    kProp_TriggerIsEnable = 158,
    kProp_TriggerIsForEachRow = 159,
    kProp_TriggerName = 160,
    kProp_TriggerTime = 161,
    kProp_TriggerEvents = 162,
    kProp_TriggeringObjectType = 163,
    kProp_TriggeringObject = 164,
    kProp_TriggerText = 165,
    // Compound indexes.
    kProp_CompoundIndexID = 169,
    kProp_CompoundIndexName = 170,
    kProp_CompoundIndexUnique = 171,
    kProp_CompoundIndexItems = 172,
    // Custom properties.
    kProp_PropertyName = 166,
    kProp_PropertyType = 167,
    kProp_PropertyValue = 168,
    // Sequences.
    kProp_SequenceID = 173,
    kProp_SequenceName = 174,
    kProp_SequenceValue = 175,
    kProp_SequenceMinValue = 176,
    kProp_SequenceMaxValue = 177,
    kProp_SequenceStartValue = 178,
    kProp_SequenceIncrementValue = 179,
    kProp_SequenceCycled = 180,
    kProp_SequenceAutoDropped = 181,
    // Key-value stores.
    kProp_KeyValueID = 182,
    kProp_KeyValueName = 183,
    kProp_KeyValueKind = 184,
    kProp_KeyValueKeyStructure = 185,
    kProp_KeyValueCompressed = 186,
};

class I_Schema : public I_Unknown {
public:
    // ---- properties of the object with that ID ----
    // 0 or the empty string when absent; `found` (may be null) tells which.
    virtual long long GetPropertyAsLong(std::uint32_t objectID, SysItemKind kind, bool* found = nullptr) const = 0;
    virtual String GetProperty(std::uint32_t objectID, SysItemKind kind) const = 0;
    virtual String GetProperty(std::uint32_t objectID, SysItemKind kind, bool* found) const {
        String s = GetProperty(objectID, kind);
        if (found) *found = !s.isEmpty();
        return s;
    }
    // Long texts (504 UTF-16 units and more) are kept apart from the plain ones.
    virtual String GetPropertyText(std::uint32_t objectID, SysItemKind kind) const = 0;
    // A text property wherever it is kept, plain or long. A store that
    // tells an absent property from an empty one looks no further for it.
    virtual String GetPropertyEitherText(std::uint32_t objectID, SysItemKind kind) const {
        String text = GetProperty(objectID, kind);
        return text.isEmpty() ? GetPropertyText(objectID, kind) : text;
    }
    // Writes the value (numbers as decimal text); `count` counts the write
    // as a schema change. Nothing on a closed or read-only store.
    virtual void SetProperty(std::uint32_t objectID, SysItemKind kind, long long value, bool count) = 0;
    virtual void SetProperty(std::uint32_t objectID, SysItemKind kind, String const& value, bool count) = 0;
    virtual void SetPropertyText(std::uint32_t objectID, SysItemKind kind, String const& text, bool count) = 0;
    // Drops the object's item and every item below it.
    virtual void DropElement(std::uint32_t objectID) = 0;
    // Removes one property of an object; nothing when it is not there.
    virtual void DropProperty(std::uint32_t objectID, SysItemKind kind) = 0;
    virtual bool get_IsOpen() const = 0;
    virtual bool get_IsReadOnly() const = 0;
    // Counts a schema change without writing an item.
    virtual void IncreaseObjectsChangesCounter() = 0;

    // ---- the store as a whole ----
    // While on, property writes append without looking for an earlier
    // record and do not count as changes.
    virtual bool get_CreateMode() const { return false; }
    virtual void put_CreateMode(bool) {}
    virtual std::uint64_t get_ObjectsChangesCounter() const { return 0; }
    // While held, nothing is written: a rollback in place puts the items
    // back record by record itself while it lets go of the objects the
    // transaction made. Letting go reads every item anew from then on.
    virtual void put_WritesHeld(bool /*held*/) {}
    // Forgets what it read of the items: a rollback put their records
    // back underneath it.
    virtual void ForgetCachedItems() {}
    virtual std::uint64_t get_Size() const { return 0; }
    virtual std::uint32_t get_SysIndexesCount() const { return 0; }
    virtual std::uint32_t get_SysLinksCount() const { return 0; }
    virtual std::uint32_t get_SysTablesCount() const { return 0; }
    virtual void Create() {}
    virtual void Open() {}
    virtual void Close() {}
    virtual void Flush() {}

    // ---- items ----
    // The object's new item under its parent's item; the ID becomes the
    // object's schema object ID.
    virtual std::uint32_t CreateElement(I_SchemaStorable& /*object*/) { return 0; }
    // Drops the object's item (and all below it); the object's ID becomes 0.
    virtual void DropElement(I_SchemaStorable& object);
    // The item IDs of that kind directly below the parent, ascending; null
    // when the store is closed or there are none.
    virtual smart_ptr<ArraySet> FindSubItems(std::uint32_t /*parentID*/, SysItemKind /*kind*/) const {
        return nullptr;
    }

    // ---- the whole-object protocol ----
    // Writes the object and everything below it (createMode: it has no
    // property items yet); flushes the store when asked.
    virtual void WriteObject(I_SchemaStorable& /*object*/, bool /*createMode*/, bool /*flush*/) {}
    // Reads the object and everything below it.
    virtual void ReadObject(I_SchemaStorable& /*object*/) {}
    // Reads what ReadObject left for later of an object that defers its
    // elements: its children, custom properties and completion.
    virtual void ReadDeferredElements(I_SchemaStorable& /*object*/) {}
    // Makes and reads the object's children of one kind; answers how many
    // items of that kind the object has (also those that failed).
    virtual std::uint32_t Create_ChildElements_Instances(I_SchemaStorable& /*object*/, SysItemKind /*kind*/) {
        return 0;
    }
};

// The encryption entries of an object: "IsEncrypted" 1 and the check text
// for an encryption root, 0 and an empty text for any other object.
inline void WriteEncryptionEntries(I_Schema* schema, std::uint32_t objectID, SysItemKind flag, SysItemKind text,
                                   bool root, std::string const& example) {
    if (!schema || objectID == 0) return;
    schema->SetProperty(objectID, flag, root ? 1LL : 0LL, true);
    schema->SetProperty(objectID, text, root ? String(example.c_str()) : String(), true);
}

// A change of encryption needs its schema open and writable.
inline void CheckEncryptionSchemaWritable(I_Schema const* schema) {
    if (!schema || !schema->get_IsOpen()) throw xFeatureError(0xA000, String("Encrypt/Decrypt closed database"));
    if (schema->get_IsReadOnly()) throw xDBError(0x51503);
}

}  // namespace orx

