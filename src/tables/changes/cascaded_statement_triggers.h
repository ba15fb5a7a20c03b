// The FOR EACH STATEMENT triggers of the tables a change's rules reach: a
// cascade deletes its records one by one through their table's own
// deletion, and a rule's SET NULL, SET DEFAULT or cascaded key rewrites
// the pointers of another table, an update of it. Each such table's
// statement triggers of that event fire once for the rows the rules of
// one change reach there, as standard SQL fires them for a referential
// action: BEFORE as the first of those rows changes, AFTER once the
// change's own records are done, before its table's own AFTER statement
// trigger, the tables in the order the rules first reached them. A table
// the rules reach no row of fires nothing.
//
// The outermost change on a thread opens the scope (the statement
// triggers of its own table and events are its own, and a rule that comes
// back into that table by one of them fires none again); a trigger's body
// runs its statements apart (StCascadesApart), each its own change. A
// change that fails fires no AFTER trigger of the tables it reached.
#pragma once

#include <cstdint>
#include <vector>

#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_TableEx;

class StCascadedStatementTriggers {
public:
    // Opens the scope for the change of `table`'s records by `events` (bits
    // of the trigger events), unless one is open on the thread already.
    StCascadedStatementTriggers(I_TableEx& table, std::uint16_t events);
    ~StCascadedStatementTriggers();
    StCascadedStatementTriggers(StCascadedStatementTriggers const&) = delete;
    StCascadedStatementTriggers& operator=(StCascadedStatementTriggers const&) = delete;

    // The AFTER statement triggers of the tables reached, once (later calls
    // fire nothing); nothing when this scope opened none.
    void FireAfter();
    // FireAfter of the open scope when `table`'s change opened it: its own
    // AFTER statement trigger comes next.
    static void FireAfterBefore(I_TableEx const& table);

    // A rule changes a record of `table` by `event` (a cascade deletes, a
    // rewrite updates): true when an open scope takes the table's statement
    // triggers of the event (firing BEFORE for its first record), false
    // when the change fires its own (no change opened a scope).
    static bool TakesStatementTriggersOf(I_TableEx& table, std::uint16_t event);

private:
    struct Reached {
        smart_ptr<I_TableEx> table;
        std::uint16_t event;
    };
    struct Scope {
        I_TableEx const* owner;
        std::uint16_t events;
        // The tables the rules reached, first reached first.
        std::vector<Reached> reached;
        bool fired = false;
    };
    static void Fire(Scope& scope);
    Scope mScope;
    bool mOpened;
};

// A trigger's body runs statements of their own: a change there opens its
// own scope, its rules no part of the change that fired it.
class StCascadesApart {
public:
    StCascadesApart();
    ~StCascadesApart();
    StCascadesApart(StCascadesApart const&) = delete;
    StCascadesApart& operator=(StCascadesApart const&) = delete;

private:
    void* mOuter;
};

}  // namespace orx
