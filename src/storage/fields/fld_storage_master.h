// The storage masters: one template combined from a file policy (no file,
// plain cell, zero-terminated string cell, length-prefixed cell), a null
// policy (with or without null bits) and a method policy (stored or
// computed). CreateStorageMaster picks the instance for a field's type code.
#pragma once

#include "storage/fields/fld_storage.h"
#include "storage/fields/i_fld_storage_master.h"

namespace orx {

// A new master (count 0) or empty when the type code has none.
smart_ptr<I_FldStorageMaster> CreateStorageMaster(std::uint32_t type, bool nullable, bool calculated,
                                                  smart_ptr<FldStorage> const& storage);

}  // namespace orx
