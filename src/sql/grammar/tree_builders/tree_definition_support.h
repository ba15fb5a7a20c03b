// What the definition tree rules share: the types they answer and pass,
// and the constraints a column option makes on its one column.
#pragma once

#include <cstdint>
#include <string>

#include "sql/grammar/tree_builders/tree_parser_types.h"
#include "sql/grammar/tree_builders/tree_link_support.h"
#include "sql/grammar/tree_builders/tree_type_support.h"
#include "sql/nodes/definition_factories.h"
#include "sql/nodes/schema_domain_factories.h"

namespace orx::zsql {

using FieldDefRef = smart_ptr<Node_FieldDef>;
using FieldDefArrayRef = smart_ptr<FieldDefArray>;
using ConstraintRef = smart_ptr<Node_Tbl_Constraint>;
using ConstraintArrayRef = smart_ptr<ConstraintArray>;
using IndexColumnsRef = smart_ptr<IndexColumn_List>;
using ColumnNamesRef = smart_ptr<ColumnName_List>;
using FldReferencesRef = smart_ptr<Node_Fld_References_Specification>;
using TblReferencesRef = smart_ptr<Node_Tbl_References_Specification>;

// The digits as a 16-bit number (a precision, a scale); past 65535 refused
// as CheckedNumber refuses a 32-bit one.
std::uint16_t CheckedNumber16(std::string const& digits, char const* clause);

// "line L:C", the place of a clause from its line's and column's digits.
String PlaceText(std::string const& line, std::string const& column);

// Empty owning arrays, room for 10.
FieldDefArrayRef NewFieldDefArray();
ConstraintArrayRef NewConstraintArray();

// The column's own name with length 0, as a column option's constraint
// lists it.
IndexColumnsRef OneColumn(Node_FieldDef const& field);
// A column's UNIQUE or INDEXED: appended unless the column's options made
// that kind of constraint on it already, where a repeat without a name (or
// with the same) is the same option; one named otherwise is refused as a
// second index on an indexed field is (0x2350E unique, 0x23510 index).
void AddColumnKeyConstraint(ConstraintArray& constraints, ConstraintRef made, Node_FieldDef const& field);
// A column's REFERENCES: a foreign key from that column to the clause's
// table and columns.
ConstraintRef ColumnReference(String const& name, Node_FieldDef const& field, FldReferencesRef target);

}  // namespace orx::zsql
