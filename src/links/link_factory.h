// The maker of link objects: the link of a kind from a property container,
// with the checks the kind requires of its tables and fields. The database
// calls it when a link is created and when its schema is read; a check
// failed makes no link and leaves the tables and fields as they were
// (except that the value match has made both fields indexed).
//
// Properties read: "MainTable" (ObjectPtr: the table that gets the field),
// "OnDeletion" and "OnUpdate" (rules 1 to 4; 3 when missing or outside),
// "Key" and "Ptr" (the fields of a link on values) or "Keys" and "Ptrs"
// (arrays of fields).
#pragma once

#include <cstdint>
#include <vector>

#include "links/i_link.h"
#include "zshared/system/i_property_container.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class I_DatabaseEx;
class I_FieldEx;
class I_Index;

// The binary link kinds (2, and 5 for an ordered one) are made by their
// classes through this hook; without it no binary link is made.
using CreateLinkFn = smart_ptr<I_Link> (*)(I_DatabaseEx* database, std::int32_t id, String const& name,
                                           std::uint32_t kind, smart_ptr<I_PropertyContainer const> properties,
                                           bool flag, bool temporary);

extern CreateLinkFn pCreateLinkFactory;

// The link of that kind, or null when no class makes it (kinds 1, 4 and
// above 5). The registration flag reaches only links on values.
smart_ptr<I_Link> CreateLink(I_DatabaseEx* database, std::int32_t id, String const& name, std::uint32_t kind,
                             smart_ptr<I_PropertyContainer const> properties, bool flag, bool temporary);

// An ObjectPtr field named like the link in the "MainTable" table (field
// type 30, indexed, the same properties); its link face, or null.
smart_ptr<I_Link> CreateLink_ObjectPtr(smart_ptr<I_PropertyContainer const> properties, String const& name);

// A link on values from "Key" and "Ptr" (or "Keys" and "Ptrs" of one field
// each); xConstraintError 0x23507 " Key and Ptr (Keys and Ptrs)" without them.
smart_ptr<I_Link> CreateLink_Rdb(I_DatabaseEx* database, std::int32_t id, String const& name,
                                 smart_ptr<I_PropertyContainer const> properties, bool flag, bool temporary);

// Checks the fields, the name and the tables (not while the database reads
// its schema), then makes the link.
smart_ptr<I_Link> CreateLinkOnValues(I_DatabaseEx* database, std::int32_t id, String const& name, I_FieldEx* key,
                                     I_FieldEx* ptr, EOnDeletion onDelete, EOnUpdate onUpdate, bool flag,
                                     bool temporary);

// A link on several key and pointer field pairs: every key field of the
// first key field's table, every pointer field of the first pointer field's
// (xLinkError 0x81503); when the link is made (not while the schema is
// read) each pair as CheckFieldPairForLink asks (a key field need not be
// unique alone when a unique compound index is over the key fields and no
// other), and every pointer record without NULLs must name a key (0x81524). Empty or unequal lists:
// xConstraintError 0x23507.
smart_ptr<I_Link> CreateLinkOnValues_N(I_DatabaseEx* database, std::int32_t id, String const& name,
                                       std::vector<I_FieldEx*> const& keys, std::vector<I_FieldEx*> const& ptrs,
                                       EOnDeletion onDelete, EOnUpdate onUpdate, bool flag, bool temporary);

// The checks of CheckFieldsForLink on one pair, without the look at the
// stored values; the key's uniqueness is not asked of a key field that is
// unique together with the link's other key fields.
void CheckFieldPairForLink(I_FieldEx* key, I_FieldEx* ptr, EOnDeletion onDelete, EOnUpdate onUpdate,
                           bool uniqueTogether = false);

// A pointer field of the key's value category, whose values the key's
// index compares as its own (xLinkError 0x81508).
void CheckFieldKindsForLink(I_FieldEx const& key, I_FieldEx const& ptr);
// xLinkError 0x81509 unless the pointer field holds every value of the
// key's length: a longer key would be cut, naming no key, when an update
// rule writes it into the pointer.
void CheckFieldLengthForLink(I_FieldEx const& key, I_FieldEx const& ptr);

// Whether a unique compound index of their table is over the fields and no
// others, in any order.
bool AreUniqueTogether(std::vector<I_FieldEx*> const& keys);

// What a link on values asks of its two fields: same value category, a key
// no longer than the pointer, a nullable pointer for SET NULL, a unique and
// indexed key (unless an identity), an indexed pointer, and every stored
// pointer value among the key values (xLinkError 0x81508 to 0x81513, 0x81524).
void CheckFieldsForLink(I_FieldEx* key, I_FieldEx* ptr, EOnDeletion onDelete, EOnUpdate onUpdate, bool temporary);

// Every non-NULL pointer value occurs among the key values (xLinkError
// 0x81524 with the pointer's name, a record that holds a value without key
// and the key's name). Both fields become indexed.
void CheckForPtrValuesMatch(I_FieldEx* key, I_FieldEx* ptr);

}  // namespace orx
