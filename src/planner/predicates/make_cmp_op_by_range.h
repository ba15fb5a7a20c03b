// The comparisons of an expression that a range of values stands for: the
// way back from the folded ranges of an AND to conditions. Only integer and
// double bounds have constants here; callers fold nothing else.
#pragma once

#include "expressions/i_enode.h"
#include "expressions/node_builders.h"
#include "zshared/containers/range.h"

namespace orx {

// One or two comparisons of `expr` (both bounds of a range that is not a
// single value give two); null for an empty range.
smart_ptr<ENodeList> MakeCmpOpByRange(Range const& range, smart_ptr<I_ENode> const& expr);
// The comparisons of every range, in order, in one array.
smart_ptr<ENodeList> MakeCmpOpByRange(RangeList const& ranges, smart_ptr<I_ENode> const& expr);

// Whether a bound value has a constant form here (a signed integer up to
// 64 bits, a double).
bool HasConstantForm(I_Value const* bound);

}  // namespace orx
