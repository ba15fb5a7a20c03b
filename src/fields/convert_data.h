// Column-wide moves of field data: a whole column carried from one field to
// another of a possibly different type (a type change, a table made from
// another, a link converted), a column set to NULL, and key values turned
// into record ids of an ObjectPtr field. They change the destination's
// records directly, through the fields' own reads and writes.
#pragma once

#include <cstdint>

#include "fields/i_field_ex.h"

namespace orx {

// A field whose values are kept as BLOBs (types 23, 25, 26, 27); text (24)
// keeps strings.
bool IsBLOB(I_FieldEx const* field);

// Every record slot R = 1 .. the source table's physical record count gets
// dst's default, then src's value of R converted to dst's type (BLOB bytes
// on either side as BLOB bytes), and is written. An ObjectPtr destination
// never takes a record id its target table does not have: such a value
// becomes NULL.
void Convert_Data(I_FieldEx* dst, I_FieldEx const* src);
void Convert_Data_From_Field_To_Field(I_FieldEx* dst, I_FieldEx const* src);
void Convert_Data_From_Field_To_Blob(I_FieldEx* dst, I_FieldEx const* src);
void Convert_Data_From_Blob_To_Field(I_FieldEx* dst, I_FieldEx const* src);
void Convert_Data_From_Blob_To_Blob(I_FieldEx* dst, I_FieldEx const* src);

// Sets the field to NULL in every record of its table.
void FillByNull(I_FieldEx* field);

// ptrField and foreignKeyField are fields of one table; keyField is a field
// of the table ptrField is to point at. Every record whose foreign key equals
// a key record's key gets that key record's RecID in ptrField (the later key
// record wins among equal keys); a foreign key of 0 gives 0.
void ConvertRecIDs(I_FieldEx* ptrField, I_FieldEx* keyField, I_FieldEx* foreignKeyField);

// The type code of a record's value and its size in bytes.
std::uint32_t GetValueType(I_FieldEx* field, RecID id);
std::uint32_t GetValueSize(I_FieldEx* field, RecID id);

}  // namespace orx
