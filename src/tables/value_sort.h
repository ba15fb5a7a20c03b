// Ordering a record set by the values of its key fields, read record by
// record, for sets that are small beside their table: the record sorter's
// sort maps cover every record of a field, which costs the whole table to
// order a few of its records. Keys of numeric, date and time fields only
// (text keys follow their collation through the sort maps).
#pragma once

#include "values/sort_order.h"
#include "zshared/array_set.h"
#include "zshared/set.h"

namespace orx {

// The records of the set in the order, ties by ascending record id, NULL
// before every value; null when a key is of another kind.
smart_ptr<ArraySet> SortByValues(Set const& records, SortOrder const& order);

}  // namespace orx
