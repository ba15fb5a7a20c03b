#include "tables/changes/statement_pointers.h"

#include <set>
#include <tuple>
#include <utility>

#include "links/i_link.h"
#include "tables/i_table_ex.h"

namespace orx {

namespace {

thread_local StStatementPointers* tlsKeeper = nullptr;
thread_local int tlsBodies = 0;
thread_local bool tlsJudging = false;
thread_local int tlsRowsWait = 0;

}  // namespace

bool StatementPointers::get_MayWait() { return tlsKeeper && tlsBodies > tlsKeeper->mBodies; }

bool StatementPointers::get_Keeps() { return tlsKeeper != nullptr; }

bool StatementPointers::get_RowsWait() { return tlsKeeper && tlsRowsWait > 0; }

void StatementPointers::Keep(I_Link& link, I_TableEx& table, RecID id) {
    if (!tlsKeeper || id == 0) return;
    tlsKeeper->mLeft.push_back({smart_ptr<I_Link>(&link), smart_ptr<I_TableEx>(&table), id});
}

bool StatementPointers::get_Judging() { return tlsJudging; }

StTriggerBody::StTriggerBody() { ++tlsBodies; }
StTriggerBody::~StTriggerBody() { --tlsBodies; }

StStatementRowsWait::StStatementRowsWait() { ++tlsRowsWait; }
StStatementRowsWait::~StStatementRowsWait() { --tlsRowsWait; }

StStatementPointers::StStatementPointers(bool undoable) {
    if (!undoable || tlsKeeper) return;
    mKeeps = true;
    mBodies = tlsBodies;
    tlsKeeper = this;
}

StStatementPointers::~StStatementPointers() {
    if (mKeeps) tlsKeeper = nullptr;
}

void StStatementPointers::Judge() {
    if (!mKeeps || mLeft.empty()) return;
    // Nothing is kept from here on: a refusal leaves through the undo.
    tlsKeeper = nullptr;
    mKeeps = false;
    std::vector<Left> const left = std::exchange(mLeft, {});
    struct StJudging {
        StJudging() { tlsJudging = true; }
        ~StJudging() { tlsJudging = false; }
    } judging;
    // A record kept more than once (a key its rules met at the check and
    // at the change) is judged once, in the order first kept.
    std::set<std::tuple<I_Link const*, I_TableEx const*, RecID>> judged;
    for (Left const& l : left)
        if (judged.emplace(l.link.get(), l.table.get(), l.id).second) l.table->JudgeLeftPointersOf(*l.link, {l.id});
}

}  // namespace orx
