// StStatementScope: the changes of one statement the host runs, from its
// preparation to the end of its run, once it calls a routine that may
// write (a procedure of a derived table, a stored function): a statement
// refused past such a call leaves none of what the call wrote. Statements that call nothing
// open no scope of the change log.
#pragma once

#include <optional>

#include "tables/changes/change_log.h"

namespace orx {
class I_DatabaseEx;
}

namespace orx::zsql {

class StStatementScope {
public:
    explicit StStatementScope(I_DatabaseEx* db);
    ~StStatementScope();
    StStatementScope(StStatementScope const&) = delete;
    StStatementScope& operator=(StStatementScope const&) = delete;
    // The statement succeeded: what its calls wrote stays.
    void Keep();
    // A routine of the statement open on the thread is about to run over
    // `db`: the statement's scope opens, unless one is open, a scope
    // opened since the statement began (a data change's own, which holds
    // the call's changes with its own), or the call is made inside a
    // routine the statement called (a procedure's body: its statements
    // are kept or refused one by one).
    static void NoteCall(I_DatabaseEx* db);

private:
    std::optional<StChangeScope> mScope;
    ChangeLog* mLog = nullptr;
    std::uint32_t mStartDepth = 0;  // the log's, when the statement began
    int mCallDepth = 0;             // the routine calls running then
    StStatementScope* mEnclosing = nullptr;
    inline static thread_local StStatementScope* tOpen = nullptr;
};

}  // namespace orx::zsql
