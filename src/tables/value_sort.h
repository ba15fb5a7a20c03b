// Ordering a record set by the values of its key fields, read into words
// that compare as the values do: a single key of at most 32 bits from the
// field's cells a run at a time, radix-sorted on the workers; the top of a
// single key over a bit set of records from the cells where they lie, in
// parts on the workers; other keys record by record, sorted on the workers. Keys of numeric, date
// and time fields only: text keys follow their collation through the sort
// maps. Only the rows a LIMIT shows need to be in order, so the sort can
// stop at the first `keep` of them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "values/sort_order.h"
#include "zshared/containers/array_set.h"
#include "zshared/containers/set.h"

namespace orx {

// The cells each worker task of a top (ORDER BY ... LIMIT) over one key
// takes at least; a setting, so that tests can make small tables split.
extern std::atomic<std::size_t> gTopN_CellsPerTask;

// Whether every key of the order is a stored field of such a kind.
bool CanSortByValues(SortOrder const& order);

// The first `keep` records of the set in the order (all of them when keep
// is at least the count): ties by ascending record id, NULL before every
// value ascending and after every value descending, as the sort maps
// order them. Null when a key is of another kind, or when the words of the
// set would pass the memory budget of the one-pass index build.
smart_ptr<ArraySet> SortByValues(Set const& records, SortOrder const& order, std::uint64_t keep = ~std::uint64_t{0});

}  // namespace orx
