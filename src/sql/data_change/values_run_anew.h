// ValuesRunAnew: whether a data change's values may hold a subquery, learnt
// once at their preparation.
#pragma once

#include "expressions/i_enode.h"
#include "values/array_forms.h"
#include "zshared/containers/smart_ptr.h"

namespace orx::zsql {

// The values of a data change that a kept statement runs again (an UPDATE's
// SET list, an upsert's or a MERGE's assignments, an INSERT's VALUES rows):
// their subqueries' results go before each run, which reads the tables as
// they are then. Whether any value may hold a subquery (a routine's
// parameter may take one at a later call) is learnt once, as the values are
// prepared: values without one walk no tree at each run.
class ValuesRunAnew {
public:
    using Values = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;
    using Rows = ArrayOfSmartPtrs<smart_ptr<Values>>;
    // After the values are prepared.
    void Note(Values const* values);
    void Note(Rows const* rows);
    void Forget(Values* values) const;
    void Forget(Rows* rows) const;
    bool get_May() const { return mMay; }

private:
    static bool AnyMay(Values const* values);
    bool mMay = true;  // until the values are prepared
};

}  // namespace orx::zsql
