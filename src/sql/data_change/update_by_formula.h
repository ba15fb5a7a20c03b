// UPDATE t SET f = value [WHERE ...] of one field whose value reads the
// record only through plain fields of t (SET v = v * 1.01, SET s = UPPER(s)
// || g): the table writes f a record after the other over the whole set
// (Table::UpdateAllRecordsByFormula), reading of each record only the
// fields the value names and writing only f, where the row-by-row way
// reads the record and writes it back through the record machinery. Taken
// only where no rule of the table reads the record's other fields or its
// new value before it is written (Table::UpdatesByFormula) and the value
// calls no stored routine; the records' order, each value's check against
// the column (column_assignment.h), DEFAULT and the refusal of a NULL in a
// field that takes none are the row-by-row way's.
#pragma once

#include <optional>
#include <vector>

#include "expressions/field_nodes/enode_field.h"
#include "expressions/i_enode.h"
#include "fields/i_field_ex.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/bit_set.h"

namespace orx::zsql {

// The fields of the table the value reads (none for a constant), or
// nothing when it reads the record other than through them: a subquery, a
// field reached through a link, a calculated field, another table's field.
std::optional<std::vector<I_FieldEx*>> FieldsValueReads(I_TableEx& table, I_ENode* value);
// The same over the fields of any table.
std::optional<std::vector<I_FieldEx*>> FieldsValueReads(I_ENode* value);

// What a value reads of its table's records, found once where the
// statement is prepared (a walk of the tree that a row trigger's body,
// run for each record of another statement, would otherwise make at each
// run): the fields it reads and its field nodes, each of those fields read
// by one of them.
struct FormulaReads {
    std::vector<I_FieldEx*> fields;
    std::vector<ENode_Field*> nodes;
};
// Nothing when the value reads the record other than through plain fields
// of the table (FieldsValueReads).
std::optional<FormulaReads> FormulaReadsOf(I_TableEx& table, I_ENode& value);

// Gives the records of the set the field's new value, computed for each,
// and answers how many there were (a record deleted since the set was made
// is none); nothing, with nothing done, where the statement goes record by
// record. `reads` is FormulaReadsOf(table, value).
std::optional<RecID> UpdateByFormula(I_TableEx& table, BitSet const& records, I_FieldEx& field, I_ENode& value,
                                     FormulaReads const& reads);

}  // namespace orx::zsql
