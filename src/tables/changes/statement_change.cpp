/*
 * Scopes form a linked list through mOuter, its head kept for each thread; a scope's end puts the
 * outer one back, so scopes must end innermost first.
 */
#include "tables/changes/statement_change.h"

#include "tables/changes/changes_held_off.h"

namespace orx {

namespace {

thread_local StStatementChange* tlsInnermost = nullptr;

}  // namespace

StStatementChange::StStatementChange(I_TableEx const* table, std::vector<I_FieldEx*> const* set, bool adds)
    : mTable(table), mSet(set), mOuter(tlsInnermost) {
    // Before it stands: a refused change leaves the stack as it was.
    StChangesHeldOff::Refuse(table, adds);
    tlsInnermost = this;
}

StStatementChange::~StStatementChange() { tlsInnermost = mOuter; }

std::vector<I_FieldEx*> const* StStatementChange::FieldsSetIn(I_TableEx const* table) {
    // Only the head is asked: while a trigger body changes another table, the outer update is
    // hidden and the answer is null.
    StStatementChange const* change = tlsInnermost;
    if (!change || !change->mSet || change->mTable != table) return nullptr;
    return change->mSet;
}

bool StStatementChange::AddsTo(I_TableEx const* table) {
    StStatementChange const* change = tlsInnermost;
    return change && !change->mSet && change->mTable == table;
}

}  // namespace orx
