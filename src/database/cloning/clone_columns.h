// The copy of a table's records column by column, for a clone: when every
// stored field of the table keeps its values as plain cells (numbers, dates,
// times, record pointers), the records of the copy are made at once and each
// field's cells go over in runs, record pointers translated on the way, and
// each index is built once from the copied cells.
#pragma once

#include <cstdint>
#include <vector>

#include "tables/i_table_ex.h"
#include "zshared/containers/bit_set.h"
#include "zshared/values/types.h"

namespace orx {

// Source RecID to target RecID of one table, 0 for a record without copy.
// The k-th existing record of the source becomes record k of its copy.
struct RecIDMap {
    std::vector<RecID> to;
    RecID operator()(RecID source) const { return source < to.size() ? to[source] : 0; }
};

// Whether the records of the source can go into the target column by column:
// the target is empty, the tables have the same stored fields, each of plain
// cells of the same width in the machine's byte order, without calculated,
// unique or encrypted fields, and the target has no compound index.
bool CanCopyByColumns(I_TableEx& source, I_TableEx& target);

// Whether new records of the empty target can be written column by column:
// the target's rule of CanCopyByColumns (plain cells, no calculated, unique
// or encrypted field, no compound index).
bool CanWriteByColumns(I_TableEx& target);

// Makes `count` records in the empty target and writes each field's cells:
// cells[f - 1] holds count cells of the field's width (the values' own
// bytes), nulls[f - 1] whether each is NULL. The non-unique indexes of the
// target are built from the cells.
void WriteByColumns(I_TableEx& target, RecID count, std::vector<std::vector<char>> const& cells,
                    std::vector<std::vector<bool>> const& nulls);

// Copies the records (ascending, those of the source that exist) into the
// empty target; the values of the columns that name records go through the
// map given for their position (null: copied as they are). The non-unique
// indexes of the target are built from the copied cells.
void CopyByColumns(I_TableEx& source, I_TableEx& target, BitSet const& records,
                   std::vector<RecIDMap const*> const& pointerMaps);

}  // namespace orx
