// The FOR EACH STATEMENT DELETE triggers of the tables a deletion's
// cascades reach. A cascade deletes its records one by one through their
// table's own deletion; each such table's statement triggers fire once
// for the rows the cascades of one deletion take from it, as standard SQL
// fires them for a referential action: BEFORE as the first of those rows
// goes, AFTER once the deletion's own records are gone, before its table's
// own AFTER statement trigger, the tables in the order the cascades first
// reached them. A table the cascades reach none of fires nothing.
//
// The outermost deletion on a thread opens the scope (its own table's
// statement triggers are its own, and a cascade back into that table fires
// none again); a trigger's body runs its statements apart
// (StCascadesApart), each its own deletion. A deletion that fails fires no
// AFTER trigger of the tables it reached.
#pragma once

#include <vector>

#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_TableEx;

class StCascadedStatementTriggers {
public:
    // Opens the scope for the deletion of `table`'s records, unless one is
    // open on the thread already.
    explicit StCascadedStatementTriggers(I_TableEx& table);
    ~StCascadedStatementTriggers();
    StCascadedStatementTriggers(StCascadedStatementTriggers const&) = delete;
    StCascadedStatementTriggers& operator=(StCascadedStatementTriggers const&) = delete;

    // The AFTER statement triggers of the tables reached, once (later calls
    // fire nothing); nothing when this scope opened none.
    void FireAfter();
    // FireAfter of the open scope when `table`'s deletion opened it: its
    // own AFTER statement trigger comes next.
    static void FireAfterBefore(I_TableEx const& table);

    // A cascade deletes a record of `table`: true when an open scope takes
    // the table's statement triggers (firing BEFORE for its first record),
    // false when the deletion fires its own (no deletion opened a scope).
    static bool TakesStatementTriggersOf(I_TableEx& table);

private:
    struct Scope {
        I_TableEx const* owner;
        // The tables the cascades reached, first reached first.
        std::vector<smart_ptr<I_TableEx>> reached;
        bool fired = false;
    };
    static void Fire(Scope& scope);
    Scope mScope;
    bool mOpened;
};

// A trigger's body runs statements of their own: a deletion there opens
// its own scope, its cascades no part of the deletion that fired it.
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
