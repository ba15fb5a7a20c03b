/*
 * Keeps a stack of guards for each thread, linked through mOuter from the innermost outwards. The
 * constructor pushes a guard and the destructor pops it, so guards must end on their own thread in
 * the reverse order of their making. Refuse walks the stack and throws at the first guard that
 * holds the table.
 */
#include "tables/changes/changes_held_off.h"

#include <algorithm>
#include <utility>

#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"
#include "tables/i_table_ex.h"

namespace orx {

namespace {

thread_local StChangesHeldOff* tlsInnermostHold = nullptr;

}  // namespace

StChangesHeldOff::StChangesHeldOff(std::vector<I_TableEx const*> tables, String link, I_TableEx const* adds)
    : mTables(std::move(tables)), mLink(std::move(link)), mAdds(adds), mOuter(tlsInnermostHold) {
    tlsInnermostHold = this;
}

StChangesHeldOff::~StChangesHeldOff() { tlsInnermostHold = mOuter; }

void StChangesHeldOff::Refuse(I_TableEx const* table, bool adds) {
    for (StChangesHeldOff* hold = tlsInnermostHold; hold; hold = hold->mOuter)
        if (table && std::find(hold->mTables.begin(), hold->mTables.end(), table) != hold->mTables.end()) {
            if (adds && table == hold->mAdds) {
                hold->mAdded = true;
                // Goes on rather than returning: an outer guard may hold the same table without
                // taking inserts, and then it still refuses.
                continue;
            }
            // Not a refusal of a key: the statement's changes may not wait
            // for a later record, they all go back.
            throw xFeatureError(kErrFeatureNotSupported,
                                String("A change of table '")
                                    << table->get_Name() << "' by a trigger that the rule of link '" << hold->mLink
                                    << "' fires while a record of that table changes");
        }
}

}  // namespace orx
