// Index building: fills an index from the values a field already holds, when
// a field becomes indexed, is reindexed or gets a temporary index, and when
// a field is created on a table that has records. NULL values never become
// pairs; the index only counts them. Three ways of filling, by cost: a
// one-pass load of sorted (key, record id) pairs for integer keys of at most
// 32 bits, a value sorter for the types that have one, pair by pair for the
// rest and for join tables.
//
// The functions keep no state; a failure passes to the caller and leaves
// the index as far as it was filled, not flushed.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "indexes/building/map_set.h"
#include "storage/tables/i_table_storage_join.h"
#include "zshared/containers/bit_set.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

// Bytes the one-pass path may take for its pairs (8 per record, and as many
// again while they are sorted); 0 means a quarter of physical memory. Larger
// selections go through the sorter path.
extern std::atomic<std::uint64_t> gBuildIndex_NumericMemoryLimit;
std::uint64_t BuildIndexNumericMemoryBudget();

// Whether keys of the type are loaded in one pass of sorted pairs (integer
// keys of at most 32 bits).
bool HasSmallKeys(std::uint32_t type);

// Appends (key image, record) for each record of the set, in record order,
// straight from the field's value file a run of cells at a time where its
// cells are plain integers, else value by value. The records hold no NULLs.
void ReadKeyImages(I_FieldEx* field, BitSet const& records, std::vector<MapSet::Item>& pairs);

// The main entry: makes the index file empty, fills it from the records
// (all existing records when null) and flushes it.
void Alg_BuildIndex(I_FieldEx* field, smart_ptr<I_Index> index, smart_ptr<BitSet> records);

// A table's records: NULL records are counted, the rest dispatched.
void Alg_BuildIndex_OnTable(I_FieldEx* field, smart_ptr<I_Index> index, smart_ptr<BitSet> records);
void BuildIndex_Dispatcher(I_FieldEx* field, smart_ptr<I_Index> index, smart_ptr<BitSet> records);
// Keys of at most 32 bits, sorted as pairs and loaded in one pass.
void BuildIndex_Numeric(I_FieldEx* field, smart_ptr<I_Index> index, smart_ptr<BitSet> records);
// Through the index's value sorter, or pair by pair when it has none.
void BuildIndex_General(I_FieldEx* field, smart_ptr<I_Index> index, smart_ptr<BitSet> records);

// A join table: every join row of the selection gives one pair, keyed by
// the row's record id, NULL values included.
void Alg_BuildIndex_OnJoin(I_FieldEx* field, smart_ptr<I_Index> index, smart_ptr<BitSet> records,
                           I_TableStorage_Join* join);
void Alg_BuildIndex_OnJoin_Dispatcher(I_FieldEx* field, smart_ptr<I_Index> index, smart_ptr<BitSet> records,
                                      I_TableStorage_Join* join);
void Alg_BuildIndex_OnJoin_General(I_FieldEx* field, smart_ptr<I_Index> index, smart_ptr<BitSet> records,
                                   I_TableStorage_Join* join);

// A stored field just created on a table with records holds one value in
// every record: it is read once and paired with each record. The caller
// owns making and flushing the index.
void Algs_BuildIndex_OnCreateField(I_FieldEx* field, smart_ptr<I_Index> index);
// A calculated field just created on a table with records; the caller owns
// making and flushing the index.
void Algs_BuildIndex_OnCreateMethod(I_FieldEx* field, smart_ptr<I_Index> index);

}  // namespace orx
