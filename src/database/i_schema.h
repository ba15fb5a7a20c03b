// I_Schema: the store of schema objects' properties, kept as text per
// (object ID, property kind). Fields read their settings from it and write
// them through it.
#pragma once

#include <cstdint>

#include "zshared/i_unknown.h"
#include "zshared/string.h"

namespace orx {

// Property kinds of a field in the schema item catalogue.
enum SysItemKind : int {
    kSysItem_Table = -2,
    kProp_TableName = -200,
    kProp_TableID = -201,
    kProp_TableStructure = -202,
    kProp_TableIsEncrypted = -203,
    kProp_TableEncryptedExample = -204,
    kProp_TableKind = -206,
    kSysItem_Field = -4,
    kProp_Name = -301,
    kProp_Type = -302,
    kProp_FieldID = -303,
    kProp_Field_Index = -304,
    kProp_IndexStyleID = -305,
    kProp_Nullable = -306,
    kProp_Indexed = -307,
    kProp_Unique = -308,
    kProp_CaseInsensetive = -309,
    kProp_ByWords = -310,
    kProp_Compressed = -311,
    kProp_AutoInc = -312,
    kProp_IsMethod = -313,
    kProp_MaxLength = -314,
    kProp_Segment = -315,
    kProp_Encoding = -316,
    kProp_MethodText = -317,
    kProp_Compression = -318,
    kProp_Quality = -319,
    kProp_MinValue = -320,
    kProp_MaxValue = -321,
    kProp_DefaultValue = -322,
    kProp_Constrain = -323,
    kProp_IsEncrypted = -324,
    kProp_EncryptedExample = -325,
    kProp_Precision = -326,
    kProp_Scale = -327,
    kProp_TypeID = -328,
    kProp_IndexName = -329,
    kProp_DefaultExpr = -330,
    kProp_IndexHashed = -331,
    kProp_ItemType = -332,
    kProp_ItemCount = -333,
};

class I_Schema : public I_Unknown {
public:
    // 0 or the empty string when absent; `found` (may be null) tells which.
    virtual long long GetPropertyAsLong(std::uint32_t objectID, SysItemKind kind, bool* found = nullptr) const = 0;
    virtual String GetProperty(std::uint32_t objectID, SysItemKind kind) const = 0;
    // Long texts (504 UTF-16 units and more) are kept apart from the plain ones.
    virtual String GetPropertyText(std::uint32_t objectID, SysItemKind kind) const = 0;
    virtual void SetProperty(std::uint32_t objectID, SysItemKind kind, long long value, bool flag) = 0;
    virtual void SetProperty(std::uint32_t objectID, SysItemKind kind, String const& value, bool flag) = 0;
    virtual void SetPropertyText(std::uint32_t objectID, SysItemKind kind, String const& text, bool flag) = 0;
    virtual void DropElement(std::uint32_t objectID) = 0;
    // Removes one property of an object; nothing when it is not there.
    virtual void DropProperty(std::uint32_t objectID, SysItemKind kind) = 0;
    virtual bool get_IsOpen() const = 0;
    virtual bool get_IsReadOnly() const = 0;
    // Counts a schema change without writing an item.
    virtual void IncreaseObjectsChangesCounter() = 0;
};

}  // namespace orx
