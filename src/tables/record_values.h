// Moving the values of a set of fields (public positions from 1) between
// the record buffer and the records of a table.
#pragma once

#include "zshared/containers/bit_set.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/values/types.h"

namespace orx {

class I_TableEx;

// The dirty fields, or null when none is. Unless takeAll, a field opened
// for update whose value did not change loses its mark and is left out:
// with `stored` its value is compared with the one that record holds (read
// into the field's previous value), whatever was put into it meanwhile;
// with 0 with the previous value the field kept.
smart_ptr<BitSet> GetDirtyFields(I_TableEx const& table, bool takeAll, RecID stored = 0);
// Each field of the set reads its value of the record into the buffer.
void ReadValues(RecID id, BitSet const& fields, I_TableEx const& table);
// Each field of the set, in ascending order, writes its buffer value into
// the record and loses its dirty mark.
void WriteValues(RecID id, I_TableEx const& table, BitSet const& fields);

}  // namespace orx
