/*
 * Keeps a list of raw link pointers and puts each question or change about a key record to the
 * links in the order they registered. The checks are separate calls from the methods that change
 * linked records, so the caller must run a check before the matching change. The first link that
 * throws ends the walk, and later links are not reached.
 */
#include "schema/dependable_from_link.h"

#include <algorithm>

#include "kernel/errors/exceptions.h"
#include "links/i_link.h"
#include "tables/i_table_ex.h"

namespace orx {

namespace {

// Without a table the error carries an empty name instead of reading through null.
String NameOf(I_TableEx const* table) { return table ? table->get_Name() : String(); }

}  // namespace

void DependableFromLink::AddForeignKey(I_Link* link) {
    if (link) mLinks.push_back(link);
}

void DependableFromLink::RemoveForeignKey(I_Link* link) {
    // A link that is not listed is ignored.
    auto at = std::find(mLinks.begin(), mLinks.end(), link);
    if (at != mLinks.end()) mLinks.erase(at);
}

bool DependableFromLink::get_HasForeignKey(I_Link const* link) const {
    return std::find(mLinks.begin(), mLinks.end(), link) != mLinks.end();
}

void DependableFromLink::Check_OnUpdateForeignKeys(RecID id) {
    // The list may change under a check (a trigger dropping a key): a copy.
    std::vector<I_Link*> links = mLinks;
    for (I_Link* link : links)
        if (!link->IsUpdateAllowedFor(mTable, id, kFromParentToChild))
            throw xConstraintError(0x23502, NameOf(mTable), link->get_LinkName());
}

void DependableFromLink::Check_OnDeleteForeignKeys(RecID id) {
    if (id == 0 && mTable) id = mTable->get_RecID();
    std::vector<I_Link*> links = mLinks;
    for (I_Link* link : links)
        if (!link->IsDeletionAllowedFor(mTable, id, kFromParentToChild))
            throw xConstraintError(0x23502, NameOf(mTable), link->get_LinkName());
}

void DependableFromLink::UpdateLinkedRecords(RecID id) {
    // A link registered or removed while the rules run leaves this copy, and so the loop, intact.
    std::vector<I_Link*> links = mLinks;
    for (I_Link* link : links) link->UpdateLinkedRecords(id, mTable, true, kFromParentToChild);
}

void DependableFromLink::DeleteLinkedRecord(RecID id) {
    // Resolved once before the walk, so that every link gets the same record even if the table's
    // current record moves meanwhile.
    if (id == 0 && mTable) id = mTable->get_RecID();
    std::vector<I_Link*> links = mLinks;
    for (I_Link* link : links) link->DeleteLinkedRecords(id, mTable, true, kFromParentToChild);
}

void DependableFromLink::Check_OnDrop(String const& name) const {
    if (mLinks.empty()) return;
    String links;
    for (std::size_t i = 0; i < mLinks.size(); ++i) {
        // The separator precedes every name but the first: links A and B give "A, B".
        if (i) links << ", ";
        links << mLinks[i]->get_LinkName();
    }
    throw xConstraintError(0x2350F, name, NameOf(mTable), links);
}

}  // namespace orx
