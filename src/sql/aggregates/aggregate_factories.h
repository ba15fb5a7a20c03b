// The factories through which the tree builder makes aggregate nodes.
// distinct is DISTINCT written in the call; argText is where the call
// stands in the statement text ("start:end"), empty when not known.
#pragma once

#include <cstdint>

#include "expressions/i_enode.h"
#include "sql/query/node_order_by_elem.h"
#include "zshared/strings/string.h"

namespace orx::zsql {

// COUNT(*) (no argument), COUNT, AVG, MAX, MIN, SUM, STDDEV, BIT_AND,
// BIT_OR and BIT_XOR of one argument; any other kind: xFeatureError 0xA000.
smart_ptr<I_ENode> make_enodeAgr(std::uint32_t kind, smart_ptr<I_ENode> arg, bool distinct, String argText);
// COVAR and CORR of two arguments; AVG, MAX, MIN and SUM take the first.
smart_ptr<I_ENode> make_enodeAgr(std::uint32_t kind, smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2,
                                 bool distinct, String argText);
// FIRST for kind 12, LAST for any other; orderBy may be null.
smart_ptr<I_ENode> make_enodeAgr_FirstLast(std::uint32_t kind, smart_ptr<I_ENode> arg, smart_ptr<OrderByList> orderBy,
                                           String argText);
smart_ptr<I_ENode> make_enodeAgr_GroupConcat(smart_ptr<I_ENode> arg, bool distinct, String separator,
                                             smart_ptr<OrderByList> orderBy, String argText);
smart_ptr<I_ENode> make_enodeAgr_StdDevPop(smart_ptr<I_ENode> arg, bool distinct, String argText);

}  // namespace orx::zsql
