#include "tables/changes/cascaded_statement_triggers.h"

#include <algorithm>
#include <utility>

#include "kernel/objects/i_trigger.h"
#include "tables/i_table_ex.h"

namespace orx {

namespace {

// The scope of the outermost deletion running on this thread; null while
// none runs, and inside a trigger's body.
thread_local void* tlsOpen = nullptr;

}  // namespace

StCascadedStatementTriggers::StCascadedStatementTriggers(I_TableEx& table)
    : mScope{&table, {}, false}, mOpened(tlsOpen == nullptr) {
    if (mOpened) tlsOpen = &mScope;
}

StCascadedStatementTriggers::~StCascadedStatementTriggers() {
    if (mOpened) tlsOpen = nullptr;
}

void StCascadedStatementTriggers::Fire(Scope& scope) {
    if (std::exchange(scope.fired, true)) return;
    // A body may delete from another table: that deletion is its own.
    std::vector<smart_ptr<I_TableEx>> const reached = scope.reached;
    for (smart_ptr<I_TableEx> const& table : reached) table->FireTrigger(kTriggerDelete, kTriggerAfter, false, 0);
}

void StCascadedStatementTriggers::FireAfter() {
    if (mOpened) Fire(mScope);
}

void StCascadedStatementTriggers::FireAfterBefore(I_TableEx const& table) {
    auto* scope = static_cast<Scope*>(tlsOpen);
    if (scope && scope->owner == &table) Fire(*scope);
}

bool StCascadedStatementTriggers::TakesStatementTriggersOf(I_TableEx& table) {
    auto* scope = static_cast<Scope*>(tlsOpen);
    if (!scope) return false;
    if (scope->owner == &table) return true;
    auto const same = [&](smart_ptr<I_TableEx> const& t) { return t.get() == &table; };
    if (std::find_if(scope->reached.begin(), scope->reached.end(), same) != scope->reached.end()) return true;
    scope->reached.emplace_back(&table);
    table.FireTrigger(kTriggerDelete, kTriggerBefore, false, 0);
    return true;
}

StCascadesApart::StCascadesApart() : mOuter(std::exchange(tlsOpen, nullptr)) {}

StCascadesApart::~StCascadesApart() { tlsOpen = mOuter; }

}  // namespace orx
