// Which tables of a join a condition needs a record of: those whose missing
// record (every column NULL, the side an outer step left without partner)
// makes the condition unknown or false whatever the rest of the row holds.
// A step that turns such rows away (an inner step's ON, the left side of a
// RIGHT step) lets an earlier LEFT step that brings the table be an inner
// one: the rows it would keep without partner are turned away later, and
// the rows with a partner are the same either way. The join then starts
// from the few rows a filter keeps and reaches the table by its key, where
// the outer step built every row of it first.
//
// Only what is sure is answered: a conjunct (at the top of an AND) that
// compares (=, <>, <, <=, >, >=) a qualified column of a stored field of
// the table (no calculated field, no record id, which a missing record
// does not read as NULL) with any value.
#pragma once

#include <cstdint>
#include <vector>

#include "expressions/i_enode.h"

namespace orx::zsql {

class SqlEnvironment;

// The positions of the tables (in the environment's table list) the
// condition as written needs a record of, ascending, each once. A column
// that resolves to nothing of the environment's tables is passed over (the
// statement's own preparation reports it).
std::vector<std::uint32_t> TablesNeedingARecord(SqlEnvironment& env, I_ENode* written);

}  // namespace orx::zsql
