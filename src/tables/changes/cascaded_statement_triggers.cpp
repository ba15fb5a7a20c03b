/*
 * Follows the outermost change of a thread through the pointer tlsOpen and fires statement
 * triggers for the tables its rules reach. The outermost object publishes its scope,
 * TakesStatementTriggersOf enters tables there, and Fire runs their AFTER triggers. The destructor
 * only clears the pointer, so FireAfter or FireAfterBefore must come earlier.
 */
#include "tables/changes/cascaded_statement_triggers.h"

#include <algorithm>
#include <utility>

#include "kernel/objects/i_trigger.h"
#include "tables/i_table_ex.h"

namespace orx {

namespace {

// The scope of the outermost change running on this thread; null while
// none runs, and inside a trigger's body.
thread_local void* tlsOpen = nullptr;

}  // namespace

StCascadedStatementTriggers::StCascadedStatementTriggers(I_TableEx& table, std::uint16_t events)
    : mScope{&table, events, {}, false}, mOpened(tlsOpen == nullptr) {
    if (mOpened) tlsOpen = &mScope;
}

StCascadedStatementTriggers::~StCascadedStatementTriggers() {
    if (mOpened) tlsOpen = nullptr;
}

void StCascadedStatementTriggers::Fire(Scope& scope) {
    // Marked before the first trigger runs, so a call made from a trigger's body, or after one
    // threw, fires nothing more.
    if (std::exchange(scope.fired, true)) return;
    // A body may change another table: that change is its own.
    std::vector<Reached> const reached = scope.reached;
    for (Reached const& r : reached) r.table->FireTrigger(r.event, kTriggerAfter, false, 0);
}

void StCascadedStatementTriggers::FireAfter() {
    if (mOpened) Fire(mScope);
}

void StCascadedStatementTriggers::FireAfterBefore(I_TableEx const& table) {
    auto* scope = static_cast<Scope*>(tlsOpen);
    if (scope && scope->owner == &table) Fire(*scope);
}

bool StCascadedStatementTriggers::TakesStatementTriggersOf(I_TableEx& table, std::uint16_t event) {
    auto* scope = static_cast<Scope*>(tlsOpen);
    if (!scope) return false;
    if (scope->owner == &table && (scope->events & event) != 0) return true;
    // Table and event together: a table both deleted from and updated is entered twice.
    auto const same = [&](Reached const& r) { return r.table.get() == &table && r.event == event; };
    if (std::find_if(scope->reached.begin(), scope->reached.end(), same) != scope->reached.end()) return true;
    // Entered before BEFORE fires, so a repeated call finds the entry and does not fire it again.
    scope->reached.push_back({smart_ptr<I_TableEx>(&table), event});
    table.FireTrigger(event, kTriggerBefore, false, 0);
    return true;
}

// Hides the open scope until the destructor restores it.
StCascadesApart::StCascadesApart() : mOuter(std::exchange(tlsOpen, nullptr)) {}

StCascadesApart::~StCascadesApart() { tlsOpen = mOuter; }

}  // namespace orx
