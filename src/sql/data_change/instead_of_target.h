// A view as the target of INSERT, UPDATE or DELETE, through the view's
// INSTEAD OF trigger of the event. The change is made to a material table
// of the view's rows, the statement's own: while the change runs the
// trigger stands on that table as a BEFORE row trigger, so its body runs
// once for each row the change reaches, NEW being the row as the change
// would make it and OLD the row as the view showed it. The view's tables
// change only as the body changes them; the stored trigger is never
// touched (its time stays INSTEAD OF), and the material table goes with
// the statement. Its affected count is the number of the view's rows the
// change reached (SQLite counts none).
#pragma once

#include <cstdint>
#include <memory>

#include "kernel/objects/i_trigger.h"
#include "sql/sql_environment.h"
#include "tables/i_table_ex.h"

namespace orx {
class I_View;
}

namespace orx::zsql {

class Node_Table_NonJoin;

class InsteadOfTarget {
public:
    // The view's rows made ready in the environment, entered in its tables
    // under the view's name (but for INSERT, whose values and query name
    // no row of the view); the view's trigger of the event stands in.
    InsteadOfTarget(SqlEnvironment& env, I_View& view, I_Trigger& trigger, ETriggerEvent event);
    ~InsteadOfTarget();
    InsteadOfTarget(InsteadOfTarget const&) = delete;
    InsteadOfTarget& operator=(InsteadOfTarget const&) = delete;

    I_TableEx* get_Table() const;

    // Around one run of the change: the view's rows afresh (a run after
    // the first), then the trigger stands in until the scope ends.
    class StRun {
    public:
        StRun(InsteadOfTarget* target, SqlEnvironment& env);
        ~StRun();
        StRun(StRun const&) = delete;
        StRun& operator=(StRun const&) = delete;

    private:
        InsteadOfTarget* mTarget;
    };

private:
    class StandIn;

    smart_ptr<Node_Table_NonJoin> mSource;
    smart_ptr<StandIn> mStandIn;
};

// The table the statement changes: a table; a view with an INSTEAD OF
// trigger of the event (when `insteadOf` is given), whose material table
// the new target holds; a view without one: xViewError 0x88506 naming it;
// no such name: xTableError 0x70503.
I_TableEx* ResolveTargetOrView(SqlEnvironment& env, String const& name, ETriggerEvent event,
                               std::shared_ptr<InsteadOfTarget>* insteadOf);

}  // namespace orx::zsql
