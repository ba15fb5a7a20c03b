// I_PredAfterJoin: the face of the predicates over value expressions that
// the re-binding of a tree to a join result tells about it (the search
// conditions' predicate base implements it). The walk calls
// PrepareLeftExpressionAfterJoin, then PrepareBeforeExecute, then goes on
// into the predicate's children.
#pragma once

#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_TableEx;

class I_PredAfterJoin {
public:
    // The predicate's left side now runs over the join result (IN re-binds
    // its left expression here).
    virtual void PrepareLeftExpressionAfterJoin(I_TableEx* joinTable) = 0;
    // Called after the re-binding (a predicate over a subquery prepares
    // itself again here).
    virtual void PrepareBeforeExecute() = 0;

protected:
    ~I_PredAfterJoin() = default;
};

}  // namespace orx
