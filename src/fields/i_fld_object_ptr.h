// I_FldObjectPtr (interface id 604): the ObjectPtr field as a field: each
// record's value is the RecID of one record of its target table, or none.
// The same object is the link (kind 0) between its own table and the target.
#pragma once

#include "links/i_link.h"
#include "zshared/system/i_unknown.h"
#include "zshared/values/types.h"

namespace orx {

class I_FieldEx;
class I_TableEx;

class I_FldObjectPtr : public I_Unknown {
public:
    static constexpr unsigned int kIID = 604;

    // Joins the link registries of the field's table, its target and its
    // database, and writes the link's item (check: the name and the tables
    // are checked first).
    virtual void RegisterAsLink(bool check) = 0;
    // Null when the field points nowhere yet.
    virtual I_TableEx* get_Target() const = 0;
    // Failures leave the target as it was and are not reported.
    virtual void put_Target(I_TableEx* target) = 0;
    // Its target, an old table, is dropped inside a transaction: the field
    // points nowhere, as put_Target(nullptr) leaves it, failures reported.
    // OnTargetDropUndone binds it again to the table the ROLLBACK brought
    // back, writing nothing: the record undo put back its pointers and its
    // link's item.
    virtual void OnTargetDropped() {}
    virtual void OnTargetDropUndone(I_TableEx* /*target*/) {}
    virtual EOnDeletion get_OnDelete() const = 0;
    virtual void put_OnDelete(EOnDeletion rule) = 0;
    // The target RecID the field holds for the current record (0: none);
    // a RecID the target lacks is refused (xLinkError 0x81521).
    virtual RecID get_TargetValue() const = 0;
    virtual void put_TargetValue(RecID id) = 0;
    // Fills the field from a link on values: on every record of its table
    // whose pointer field holds the key of a record of the target, the
    // RecID of that record; 0 where the pointer is 0. The key field belongs
    // to the target, the pointer field to this field's table (xLinkError
    // 0x81505 naming the table that does not fit). The pointer field
    // becomes indexed, and this field unique when the pointer is.
    virtual void ConvertFromRDB(I_FieldEx* keyField, I_FieldEx* pointerField) = 0;
    // The checks of ConvertFromRDB alone, for a statement that refuses at
    // its preparation.
    virtual void CheckConvertFromRDB(I_FieldEx const* keyField, I_FieldEx const* pointerField) const = 0;
};

}  // namespace orx
