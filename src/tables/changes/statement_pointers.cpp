#include "tables/changes/statement_pointers.h"

#include <set>
#include <tuple>
#include <utility>

#include "kernel/errors/exceptions.h"
#include "links/i_link.h"
#include "schema/i_constraint.h"
#include "tables/constraints/i_constrainable.h"
#include "tables/i_table_ex.h"

namespace orx {

namespace {

thread_local StStatementPointers* tlsKeeper = nullptr;
thread_local int tlsBodies = 0;
thread_local bool tlsJudging = false;
thread_local int tlsRowsWait = 0;
thread_local int tlsKeysWait = 0;
thread_local int tlsKeysAdded = 0;

}  // namespace

bool StatementPointers::get_MayWait() { return tlsKeeper && tlsBodies > tlsKeeper->mBodies; }

bool StatementPointers::get_Keeps() { return tlsKeeper != nullptr; }

bool StatementPointers::get_RowsWait() { return tlsKeeper && tlsRowsWait > 0; }

bool StatementPointers::get_KeysWait() {
    // A statement a trigger's body runs beneath the keeper judges its own
    // keys at once: what it refuses, and how, stays as the body meets it.
    return tlsKeeper && (tlsRowsWait > 0 || (tlsKeysWait > 0 && tlsBodies == tlsKeeper->mBodies));
}

bool StatementPointers::get_KeysMayReturn() { return get_RowsWait() || (get_KeysWait() && tlsKeysAdded > 0); }

void StatementPointers::Keep(I_Link& link, I_TableEx& table, RecID id) {
    if (!tlsKeeper || id == 0) return;
    tlsKeeper->mLeft.push_back({smart_ptr<I_Link>(&link), smart_ptr<I_TableEx>(&table), id, nullptr, nullptr});
}

void StatementPointers::KeepNamed(I_Link& link, I_TableEx& keys, I_TableEx& table, RecID id,
                                  std::function<bool()> unmoved) {
    if (!tlsKeeper || id == 0) return;
    tlsKeeper->mLeft.push_back(
        {smart_ptr<I_Link>(&link), smart_ptr<I_TableEx>(&table), id, smart_ptr<I_TableEx>(&keys), std::move(unmoved)});
}

void RefuseChangeOfNamedKey(I_TableEx const& keys, I_Link const& link) {
    if (auto* owner = static_cast<I_Constrainable*>(keys.QueryInterface(I_Constrainable::kIID)))
        for (std::uint16_t i = 1; i <= owner->get_ConstraintCount(); ++i)
            if (smart_ptr<I_Constraint> const c = owner->get_Constraint(i); c && c->get_RulesLink(&link))
                throw xConstraintError(0x23502, keys.get_Name(), link.get_LinkName());
    throw xLinkError(0x81521, link.get_LinkName());
}

bool StatementPointers::get_Judging() { return tlsJudging; }

StTriggerBody::StTriggerBody() { ++tlsBodies; }
StTriggerBody::~StTriggerBody() { --tlsBodies; }

StStatementRowsWait::StStatementRowsWait() { ++tlsRowsWait; }
StStatementRowsWait::~StStatementRowsWait() { --tlsRowsWait; }

StStatementKeysWait::StStatementKeysWait(bool addsKeys) : mAddsKeys(addsKeys) {
    ++tlsKeysWait;
    if (mAddsKeys) ++tlsKeysAdded;
}
StStatementKeysWait::~StStatementKeysWait() {
    --tlsKeysWait;
    if (mAddsKeys) --tlsKeysAdded;
}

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
    // A record left as a key's change found it refuses at each keeping,
    // whatever record holds that key now.
    std::set<std::tuple<I_Link const*, I_TableEx const*, RecID>> judged;
    for (Left const& l : left) {
        if (l.unmoved && l.table->get_RecordExists(l.id) && l.unmoved()) RefuseChangeOfNamedKey(*l.keys, *l.link);
        if (judged.emplace(l.link.get(), l.table.get(), l.id).second)
            l.table->JudgeLeftPointersOf(*l.link, {l.id}, l.keys.get());
    }
}

}  // namespace orx
