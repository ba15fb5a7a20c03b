// The index factory: owners of indexes (field storages, links, key-value
// stores) make an index of a numbered kind here and never name an index
// class. Kinds: 1 byte, 2 unique, 3 not unique, 4/5 string (not unique /
// unique), 6/7 hash (not unique / unique), 8 not unique with order.
#pragma once

#include <cstdint>

#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "values/array_forms.h"
#include "zshared/values/i_value_compound.h"
#include "zshared/strings/i_converter.h"
#include "zshared/streams/i_file.h"
#include "zshared/system/i_index_style.h"
#include "zshared/strings/string.h"

namespace orx {

// The index kinds a field's DefineIndexType answers.
enum : std::uint32_t {
    kIndexKindByte = 1,
    kIndexKindUnique = 2,
    kIndexKindNotUnique = 3,
    kIndexKindString = 4,
    kIndexKindStringUnique = 5,
    kIndexKindHash = 6,
    kIndexKindHashUnique = 7,
    kIndexKindWithOrder = 8,
};

// A new index of the kind over the file, its key shaped like value; null
// for a kind that is unknown or not built yet. Failures of the kind's
// constructor pass through.
smart_ptr<I_Index> CreateIndex(std::uint32_t kind, smart_ptr<I_FieldEx> field, smart_ptr<I_Value const> value,
                               smart_ptr<I_File> file, int id, String const& name, smart_ptr<I_IndexStyle> style,
                               I_Converter* converter);

// An index over several fields (the list may be empty; the fields are not
// owned), keyed like `key`: the compound kind when the key's index form
// varies in length, otherwise the unique or not-unique kind over keys of
// one size. Compound keys use no converter. Failures of construction pass
// through.
smart_ptr<I_Index> CreateCompoundIndex(bool unique, smart_ptr<I_ValueCompound> key,
                                       smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields, smart_ptr<I_File> file, int id,
                                       String const& name, I_Converter* converter);
// The same with the key made from the fields.
smart_ptr<I_Index> CreateCompoundIndex(bool unique, smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields,
                                       smart_ptr<I_File> file, int id, String const& name, I_Converter* converter);
// A new compound value with one part per field, in the fields' order: an
// empty copy of the field's value.
smart_ptr<I_ValueCompound> CreateValueCompound(smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields);

}  // namespace orx
