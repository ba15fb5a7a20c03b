// JoinExpressionKeys: the records of one side of a join step by the value
// of an expression over that side's table, for an ON whose equality holds
// no plain field on one side (tb.x + 1 = ta.k): each side's expression is
// computed once a record and a record's partners found in one step, where
// the step would otherwise judge every pair of records.
//
// Only numbers are keyed, each as its nearest double (-0 as 0, every NaN
// alike): values the equality takes as equal, an integer beside a real
// among them, have one key, and two that only share a key are told apart
// by the equality itself, which still judges each pair the keys make. NULL
// meets nothing. An expression of any other type (text, whose collation
// and conversions decide its equality, dates, ...) is not keyed: the
// caller pairs every record, as before.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "expressions/i_enode.h"
#include "zshared/containers/set.h"

namespace orx {

class JoinExpressionKeys {
public:
    // Whether the expression's values are keyed.
    static bool Keys(I_ENode const& expression);

    // Reads the expression over each record of `records`.
    void Build(I_ENode& expression, Set const& records);
    // The records, in the order Build met them, whose key is the value of
    // `expression` (over the other side's table) at `record`; null for none.
    std::vector<RecID> const* Find(I_ENode& expression, RecID record) const;

private:
    // The value's key; false for NULL.
    static bool KeyOf(I_ENode& expression, RecID record, std::uint64_t& key);

    std::unordered_map<std::uint64_t, std::vector<RecID>> mRecords;
};

}  // namespace orx
