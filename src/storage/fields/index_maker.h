// The hooks through which field storages make and fill their indexes. The
// storage layer sits below the index engine and cannot name it, so the
// index factory (and a faster builder, when there is one) registers itself
// here when the library is loaded.
#pragma once

#include <cstdint>

#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "zshared/strings/i_converter.h"
#include "zshared/streams/i_file.h"
#include "zshared/system/i_index_style.h"
#include "zshared/strings/string.h"

namespace orx {

using IndexMakerFn = smart_ptr<I_Index> (*)(std::uint32_t kind, smart_ptr<I_FieldEx> field,
                                            smart_ptr<I_Value const> value, smart_ptr<I_File> file, int id,
                                            String const& name, smart_ptr<I_IndexStyle> style,
                                            I_Converter* converter);

// The registered maker; null until one is registered. Setting null
// unregisters it (tests put a stand-in in its place and restore it).
void put_IndexMaker(IndexMakerFn maker);
IndexMakerFn get_IndexMaker();

// Makes an index through the registered maker; null without one.
smart_ptr<I_Index> MakeIndexThroughHook(std::uint32_t kind, smart_ptr<I_FieldEx> field,
                                        smart_ptr<I_Value const> value, smart_ptr<I_File> file, int id,
                                        String const& name, smart_ptr<I_IndexStyle> style,
                                        I_Converter* converter);

// Fills an index from the stored values of the field's records (all
// existing records when records is null): the file is made empty first,
// NULL records are only counted, and the index is flushed at the end.
using IndexBuilderFn = void (*)(I_FieldEx* field, smart_ptr<I_Index> index, smart_ptr<BitSet> records);

// The registered builder; null means the pair-by-pair build below.
void put_IndexBuilder(IndexBuilderFn builder);
IndexBuilderFn get_IndexBuilder();

// Fills the index of a field just made on a table that has records, into
// the index file as it stands (made empty by the caller, who flushes it).
using IndexOnCreateFn = void (*)(I_FieldEx* field, smart_ptr<I_Index> index);
void put_IndexOnCreateBuilder(IndexOnCreateFn builder);
IndexOnCreateFn get_IndexOnCreateBuilder();

// Builds through the registered builder, or pair by pair without one.
void BuildIndexThroughHook(I_FieldEx* field, smart_ptr<I_Index> index, smart_ptr<BitSet> records);

// The plain build: one AddPair per record in ascending RecID order.
void BuildIndexPairByPair(I_FieldEx* field, smart_ptr<I_Index> index, smart_ptr<BitSet> records);

}  // namespace orx
