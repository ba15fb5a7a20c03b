// I_Query: the search of one table by a WHERE expression. Assign replaces
// the expression; Execute plans and runs the search and answers the bit set
// of the matching records (empty without an expression), adding its steps
// under the EXPLAIN node when one is given. Planner errors are thrown.
// RenewFor asks, before a run, whether the plan made for this very
// expression still serves once the constants it was planned with are read
// again (a bound parameter's new value); where it answers false the caller
// assigns the expression, which plans it anew. FindSingle, asked after
// RenewFor answered true, answers for a plan of one equality over a field
// whose values are unique (a primary key): the one record holding the value
// (0: none), found without a set of the table's records; false for any
// other plan, which the caller then runs by Execute. IsPointSearch tells,
// before any value is read again, whether the kept plan is of that kind.
#pragma once

#include "expressions/i_enode.h"
#include "zshared/containers/bit_set.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class Node_Explain;

class I_Query : public I_Unknown {
public:
    virtual void Assign(smart_ptr<I_ENode> where) = 0;
    virtual bool RenewFor(smart_ptr<I_ENode> const& /*where*/) { return false; }
    virtual smart_ptr<BitSet> Execute(Node_Explain* explain) = 0;
    virtual bool FindSingle(RecID& /*record*/) { return false; }
    virtual bool IsPointSearch() const { return false; }
};

}  // namespace orx
