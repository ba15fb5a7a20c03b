// Whether a field's index can answer a search, and the temporary indexes a
// search may build. A field of 128 characters or more is not kept whole in
// an index (unless it indexes words), so only values shorter than a key's
// 127 units are looked up in it.
#pragma once

#include <cstdint>

#include "fields/i_field_ex.h"

namespace orx {

class I_Index;

bool IsIndexSearchAvailable(I_FieldEx const* field, I_Index const* index, I_Value const* value, ESearch kind);
// With mode bit 0x1 only the field's maximum length counts; with bit 0x2 an
// index by words never answers. A by-words index that gets several words
// logs "Index-By_Words search" with the operation name.
bool IsIndexSearchAvailable(I_FieldEx const* field, I_Index const* index, I_Value const* value, ESearch kind,
                            std::uint16_t mode, char const* operation);
bool IfLikeCanUseIndex(I_FieldEx const* field, I_Index const* index, I_Value const* pattern, ESearch kind);
bool IfLikeCanUseIndex_ByWords(I_FieldEx const* field, I_Index const* index, I_Value const* pattern);

void CreateTemporaryIndex(I_FieldEx* field);
void DropTemporaryIndex(I_FieldEx* field);

}  // namespace orx
