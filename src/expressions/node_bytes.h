// The bytes of an expression's result, as a BLOB column takes, compares and
// measures them: a BLOB, picture or binary column's bytes, a binary
// value's (a hexadecimal literal, bytes bound), any other result's text in
// UTF-8 (as SQLite casts a value to a BLOB).
#pragma once

#include <string>

#include "expressions/i_enode.h"

namespace orx {

// The most bytes a column of an expression's bytes holds (a VarBinary's
// longest); longer bytes are refused, never cut.
inline constexpr std::uint32_t kLongestBytesColumn = 2044;

// A BLOB or picture column, or a choice among operands (COALESCE, CASE…)
// that gives one: compared and assigned by its bytes.
bool IsBlobOperand(I_ENode const& node);
// Whether the node's result for the record is bytes (a binary column, a
// binary literal or value bound): asked while it runs, as a bound value is
// known only then.
bool GivesBytes(I_ENode& node);
// The node's bytes for the record; false for NULL.
bool ReadNodeBytes(I_ENode& node, RecID id, std::string& bytes);
// The order of two byte strings as SQLite orders BLOBs: by the first byte
// that differs, then the shorter first (negative, 0, positive).
int CompareBytes(std::string const& left, std::string const& right);

}  // namespace orx
