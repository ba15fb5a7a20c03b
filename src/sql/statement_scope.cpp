/*
 * Scopes on one thread form a stack through tOpen and mEnclosing, so they must be destroyed in the
 * reverse order of their construction; NoteCall looks only at the innermost one.
 */
#include "sql/statement_scope.h"

#include "database/i_database_ex.h"
#include "sql/procedural/node_procedure.h"

namespace orx::zsql {

StStatementScope::StStatementScope(I_DatabaseEx* db)
    : mLog(db ? db->get_ChangeLog() : nullptr),
      mStartDepth(mLog ? mLog->get_Depth() : 0),
      mCallDepth(StCallDepth::Current()),
      mEnclosing(tOpen) {
    tOpen = this;
}

StStatementScope::~StStatementScope() {
    // This runs before the member mScope is destroyed, so the enclosing statement is already the
    // open one while changes are undone.
    tOpen = mEnclosing;
    // Without Keep the scope undoes the calls' changes as it goes.
}

void StStatementScope::Keep() {
    if (mScope) mScope->Keep();
}

void StStatementScope::NoteCall(I_DatabaseEx* db) {
    StStatementScope* open = tOpen;
    if (!open || open->mScope || !open->mLog || !db || db->get_ChangeLog() != open->mLog) return;
    if (open->mLog->get_Depth() != open->mStartDepth || StCallDepth::Current() != open->mCallDepth) return;
    open->mScope.emplace(db);
}

}  // namespace orx::zsql
