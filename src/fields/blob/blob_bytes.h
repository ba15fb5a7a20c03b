// The bytes of a BLOB or picture field's current value, read through its
// BLOB face: the field's own value is only its chain's number.
#pragma once

#include <string>

#include "fields/i_field_ex.h"

namespace orx {

bool IsBlobOrPicture(I_FieldEx const& field);
// False (and no bytes) for NULL or a field of no BLOB face.
bool ReadBlobBytes(I_FieldEx& field, std::string& bytes);
// Writes the bytes (null: NULL) as the field's new value.
void WriteBlobBytes(I_FieldEx& field, std::string const* bytes);

}  // namespace orx
