// Computing an expression a run of records at a time.
//
// The row path asks a tree's typed accessor once a record: a virtual call
// a node, each field read, a null flag looked at. For a walk over many
// records of one table in a row, MakeExpressionRun compiles a tree it
// covers into steps over vectors of FieldCellRun::kChunk records (a
// field's numbers with their NULL flags, the same chunks the field cell
// runs read) and computes a chunk at a time, in the kind the tree is read
// in: 64-bit integers (a value of an integer column, a condition), doubles
// (a real column) or texts (a text column). It covers
// - fields of plain integer or floating cells (dates and times, unsigned
//   64-bit, texts and the rest are left to the row path), read as their
//   field nodes read them;
// - numeric constants (bound parameters among them), read once a walk;
// - + - * / % over them, as the operators compute them (a NULL operand
//   makes NULL and the operands after it are not read, a zero divisor
//   makes NULL, integers wrap or are refused as the operator does);
// - for a condition: the comparisons = <> < <= > >= of two such operands,
//   BETWEEN of them (a half that is false decides, values that do not
//   compare leave it unknown), IS [NOT] NULL of any covered operand, AND,
//   OR and NOT, with SQL's three values; a value [NOT] IN an uncorrelated
//   subquery's values, or a correlated EXISTS answered by the keys of its
//   table's passing records (I_ValueSetTest), looked up among their keys
//   as the condition's own read looks it up;
// - for a text: String and VarChar fields, text constants, UPPER and LOWER
//   of ASCII texts where the locale leaves ASCII alone, and CONCAT and ||
//   of texts (a NULL operand makes NULL).
// A record whose value the run cannot give as the row path gives it (a
// 64-bit result past its range, which the row path refuses with its own
// error; a text past ASCII, which takes the locale's whole case mapping)
// is left to the row path, which then computes it or raises that error at
// that record; so the rows seen before the error and the error are the
// same. A chunk in which no step meets a NULL or leaves a record is
// computed in loops over the values alone, the flags not looked at.
//
// A join condition over rows of records (JoinRowsRun, one record of each
// joined table a row) is compiled the same way for numbers: each field
// of a join table reads its table's own field at the row's record; a row
// missing a record the condition reads, texts and value sets are left to
// the row path.
#pragma once

#include <memory>

#include "tables/table_hooks.h"

namespace orx {

class I_ENode;
class I_Value;

// Null when a node of the tree, or the kind of `target` (null: a
// condition), is not covered.
std::unique_ptr<ValueRun> MakeExpressionRun(I_ENode* tree, I_Value const* target);

}  // namespace orx
