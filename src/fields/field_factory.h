// The field factory: the one place that makes a field object from a type
// code, adds a new field to a table, or clones a field into another table.
#pragma once

#include "fields/i_field_ex.h"

namespace orx {

class I_TableEx;

// A new, incomplete field of the class of the type code (count 0).
// xFieldError 0x80502 for a malformed name, 0x8050A for a code without a class.
smart_ptr<I_FieldEx> MakeNewField(String name, std::uint32_t typeCode);
// A new field of the table, completed with FinishCreate.
smart_ptr<I_FieldEx> CreateFieldInstance(I_TableEx* table, String const& name, std::uint32_t typeCode,
                                         std::uint16_t flags, smart_ptr<I_PropertyContainer> props);
// The ObjectPtr field is also a link and stands on the link base, so the
// links make it, through this maker they set while the library loads;
// without it an ObjectPtr field is a plain column of record ids.
using MakeObjectPtrFieldFn = smart_ptr<I_FieldEx> (*)(String const& name);
extern MakeObjectPtrFieldFn pMakeObjectPtrField;

// A field of another table sharing the source's storage.
smart_ptr<I_FieldEx> CloneField(I_FieldEx* source, I_TableEx* table);

}  // namespace orx
