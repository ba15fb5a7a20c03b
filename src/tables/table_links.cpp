// Table: its links. Every link that joins the table registers itself here;
// the table finds them by position and by name, asks each of them (from the
// last to the first) whether a deletion or a new value of a record is
// allowed, and lets each apply its rule to the linked records.
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "database/i_database_ex.h"
#include "fields/i_field_ex.h"
#include "fields/i_fld_object_ptr.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "tables/changes/change_log.h"
#include "tables/changes/going_records.h"
#include "tables/changes/statement_pointers.h"
#include "tables/table.h"

namespace orx {

smart_ptr<I_Link> Table::get_Link(std::uint16_t position) const {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    if (position == 0 || position > mLinks.size()) return nullptr;
    return mLinks[position - 1];
}

smart_ptr<I_Link> Table::get_Link(String const& name) const {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    auto* link = static_cast<I_Link*>(mLinkNames.Find(name));
    return smart_ptr<I_Link>(link);
}

void Table::AddLink(smart_ptr<I_Link> link) {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    if (!link) return;
    if (link->get_Table(1) != this && link->get_Table(2) != this)
        throw xLinkError(0x81505, mName, link->get_LinkName());
    if (std::find(mLinks.begin(), mLinks.end(), link) == mLinks.end()) mLinks.push_back(link);
    String name = link->get_LinkName();
    if (mLinkNames.Find(name) != link.get()) mLinkNames.Add(name, link.get());
}

void Table::RemoveLink(I_Link* link) {
    StDatabaseSerial serial(mSerial);
    if (!link) return;
    smart_ptr<I_Link> keep(link);
    // The foreign key that rests on a link on values goes with it.
    if (link->get_Kind() == 3) {
        for (std::size_t i = 0; i < mConstraints.size(); ++i)
            if (mConstraints[i]->get_DependOnLink(link)) {
                DropConstraint_Light(static_cast<std::uint16_t>(i + 1), mConstraints[i]);
                break;
            }
    }
    for (auto it = mLinks.begin(); it != mLinks.end(); ++it) {
        if (it->get() != link) continue;
        mLinkNames.Remove(link->get_LinkName(), link);
        mLinks.erase(it);
        return;
    }
}

void Table::RemoveAllLinks() {
    StDatabaseSerial serial(mSerial);
    std::vector<smart_ptr<I_Link>> links = mLinks;
    for (std::size_t i = links.size(); i-- > 0;) {
        smart_ptr<I_Link> link = links[i];
        switch (link->get_Kind()) {
            case 0: {
                auto* field = static_cast<I_FldObjectPtr*>(link->QueryInterface(I_FldObjectPtr::kIID));
                // Only pointed at by another table's field: that field points
                // nowhere now. Otherwise the field is this table's own.
                if (field && field->get_Target() == this && link->get_Table(2) != this) {
                    field->put_Target(nullptr);
                    RemoveLink(link.get());
                } else if (mDatabase) {
                    mDatabase->DropLink(link);
                }
                break;
            }
            case 2:
            case 3:
                if (mDatabase) mDatabase->DropLink(link);
                break;
            default: break;
        }
    }
}

void Table::ChangeNameHashOf(I_Link* link, String const& newName) {
    StDatabaseSerial serial(mSerial);
    if (!mLinkNames.Change(link->get_LinkName(), newName, link)) mLinkNames.Add(newName, link);
}

// ---- the rules ------------------------------------------------------------------------------

void Table::Check_LinksAllowDeletionEx(RecID id) {
    if (id == 0) id = get_RecID();
    for (std::size_t i = mLinks.size(); i-- > 0;) {
        I_Link* link = mLinks[i].get();
        if (id == 0 || !link->IsDeletionAllowedFor(this, id, kFromParentToChild))
            throw xLinkError(0x81521, link->get_LinkName());
    }
}

void Table::Check_LinksAllowUpdateEx(RecID id) {
    for (std::size_t i = mLinks.size(); i-- > 0;) {
        I_Link* link = mLinks[i].get();
        if (!link->IsUpdateAllowedFor(this, id, kFromParentToChild)) throw xLinkError(0x81521, link->get_LinkName());
    }
}

bool Table::LeaveAdditionsForEnd(bool on) {
    StDatabaseSerial serial(mSerial);
    if (!on) {
        if (std::exchange(mLeavesAdditions, false))
            for (auto const& link : mLinks) link->LeaveAdditionsForEnd(this, false);
        mAdditionsLeft.clear();
        mRowUpdateLeft = 0;
        return false;
    }
    mGone.Check();
    // A refused statement's records leave through its undo.
    if (mLeavesAdditions || mLeavesUpdates || mLinks.empty() || !OpenChangeLogOf(*this)) return false;
    for (auto const& link : mLinks) mLeavesAdditions = link->LeaveAdditionsForEnd(this, true) || mLeavesAdditions;
    return mLeavesAdditions;
}

void Table::JudgeLeftAdditions() {
    StDatabaseSerial serial(mSerial);
    std::vector<RecID> left;
    left.swap(mAdditionsLeft);
    RecID const current = get_RecID();
    for (RecID id : left) {
        if (!put_RecID(id)) continue;
        for (std::size_t i = mLinks.size(); i-- > 0;)
            if (!mLinks[i]->CurrentPointerNamesAKey()) RefuseLeftPointer(*mLinks[i]);
    }
    if (current != 0 && current != get_RecID()) put_RecID(current);
    // The records other tables' links let in while this INSERT added keys.
    for (auto const& link : mLinks) {
        std::vector<RecID> const pointers = link->TakePointersLeftForKeys();
        I_TableEx* const table = pointers.empty() ? nullptr : link->get_Table(2);
        if (table) table->JudgeLeftPointersOf(*link, pointers);
    }
}

void Table::JudgeLeftPointersOf(I_Link& link, std::vector<RecID> const& ids, I_TableEx const* keys) {
    StDatabaseSerial serial(mSerial);
    RecID const current = get_RecID();
    for (RecID id : ids)
        if (put_RecID(id) && !link.CurrentPointerNamesAKey()) RefuseLeftPointer(link, keys);
    if (current != 0 && current != get_RecID()) put_RecID(current);
}

RecID Table::LeaveRowUpdateForEnd(RecID id) {
    StDatabaseSerial serial(mSerial);
    if (!mLeavesAdditions) return 0;
    RecID const before = std::exchange(mRowUpdateLeft, id);
    for (auto const& link : mLinks) link->LeaveRowUpdateForEnd(id);
    return before;
}

void Table::KeepWaitingAddition(RecID r) {
    for (auto const& link : mLinks) link->KeepPointerLeftForKeys(r);
    if (!mLeavesAdditions) return;
    bool waits = false;
    for (auto const& link : mLinks) waits = link->TakeWaitingAddition() || waits;
    if (waits) mAdditionsLeft.push_back(r);
}

void Table::RefuseLeftPointer(I_Link& link, I_TableEx const* keys) const {
    // The key that went or changed refuses by its table's name where a key
    // constraint of it rules the link, as at the row (DependableFromLink).
    if (keys) RefuseChangeOfNamedKey(*keys, link);
    // A foreign key refuses by its own name, as at the change.
    for (std::size_t c = 0; c < mConstraints.size(); ++c)
        if (mConstraints[c]->get_DependOnLink(&link))
            throw xConstraintError(0x23502, get_Name(), mConstraints[c]->get_Name());
    throw xLinkError(0x81521, link.get_LinkName());
}

bool Table::LeaveUpdatesForEnd(BitSet const* records, BitSet const* fields) {
    StDatabaseSerial serial(mSerial);
    if (!records) {
        if (std::exchange(mLeavesUpdates, false))
            for (auto const& link : mLinks) link->LeaveUpdatesForEnd(this, nullptr, nullptr);
        return false;
    }
    mGone.Check();
    // A refused statement's changes leave through its undo.
    if (mLeavesUpdates || mLeavesAdditions || mLinks.empty() || !OpenChangeLogOf(*this)) return false;
    for (auto const& link : mLinks)
        mLeavesUpdates = link->LeaveUpdatesForEnd(this, records, fields) || mLeavesUpdates;
    return mLeavesUpdates;
}

void Table::JudgeLeftUpdates() {
    StDatabaseSerial serial(mSerial);
    RecID const current = get_RecID();
    for (std::size_t i = mLinks.size(); i-- > 0;) {
        I_Link& link = *mLinks[i];
        for (RecID id : link.TakeLeftUpdates())
            if (put_RecID(id) && !link.CurrentPointerNamesAKey()) RefuseLeftPointer(link);
    }
    if (current != 0 && current != get_RecID()) put_RecID(current);
}

bool Table::LeaveDefaultsForEnd(bool on) {
    if (!on) {
        if (std::exchange(mLeavesDefaults, false))
            for (auto const& link : mLinks) link->LeaveDefaultsForEnd(this, false);
        return false;
    }
    // A refused change's writes leave through its undo.
    if (mLeavesDefaults || mLinks.empty() || !OpenChangeLogOf(*this)) return false;
    for (auto const& link : mLinks) mLeavesDefaults = link->LeaveDefaultsForEnd(this, true) || mLeavesDefaults;
    return mLeavesDefaults;
}

void Table::JudgeLeftDefaults() {
    for (std::size_t i = mLinks.size(); i-- > 0;) mLinks[i]->JudgeLeftDefaults();
}

void Table::DeleteLinkedRecords(RecID id) {
    for (std::size_t i = mLinks.size(); i-- > 0;) {
        // A rule may drop links of the table meanwhile.
        if (i >= mLinks.size()) continue;
        smart_ptr<I_Link> link = mLinks[i];
        link->DeleteLinkedRecords(id, this, true, kFromParentToChild);
        // A cascade may have moved the buffer.
        if (get_RecID() != id) put_RecID(id);
    }
}

void Table::CheckUpdateRules(RecID id) const {
    for (std::size_t i = mLinks.size(); i-- > 0;) mLinks[i]->CheckUpdateRule(id, this);
}

std::vector<I_FieldEx const*> Table::KeysRewritten(RecID id, BitSet const& written) const {
    std::vector<I_FieldEx const*> out;
    written.ForEach([&](RecID i) {
        I_FieldEx* f = PublicField(static_cast<std::uint16_t>(i));
        if (!f || f->get_IsMethod()) return;
        // Only a unique key is given up for another row to take.
        bool const key = f->get_Unique() || std::any_of(mCompound.begin(), mCompound.end(), [&](CompoundEntry const& e) {
                             return e.index->get_IsUnique() && e.index->get_DependOn(f);
                         });
        if (!key) return;
        smart_ptr<I_Value> now = f->get_Value();
        if (!now) return;
        smart_ptr<I_Value> stored = now->Clone(false);
        f->ReadValue(id, stored.get());
        if (now->get_IsNull() != stored->get_IsNull() || (!now->get_IsNull() && now->Compare(*stored) != 0))
            out.push_back(f);
    });
    return out;
}

void Table::ApplyUpdateRules(RecID id, BitSet const* deps, BitSet const* written) {
    // The record is written once its rules end, as if it held its new keys
    // while they run: a row their triggers add may take an old one.
    std::optional<StLeavingKeys> leaving;
    if (written && (deps || !mLinks.empty()))
        if (std::vector<I_FieldEx const*> keys = KeysRewritten(id, *written); !keys.empty())
            leaving.emplace(*this, id, std::move(keys));
    if (deps) UpdateConstraints(id, *deps, mConstraints);
    UpdateLinkedRecords(id, deps);
}

bool Table::RuledByKey(I_Link const& link, BitSet const& keys) const {
    bool ruled = false;
    keys.ForEach([&](RecID p) {
        if (p < 1 || p > mConstraints.size()) return;
        ruled = ruled || (mConstraints[p - 1] && mConstraints[p - 1]->get_RulesLink(&link));
    });
    return ruled;
}

void Table::UpdateLinkedRecords(RecID id, BitSet const* ruled) {
    for (std::size_t i = mLinks.size(); i-- > 0;) {
        if (i >= mLinks.size()) continue;
        smart_ptr<I_Link> link = mLinks[i];
        // A key's rule ran once: run again, it would take for its own the
        // rows its triggers added naming the old key since.
        if (ruled && RuledByKey(*link, *ruled)) continue;
        link->UpdateLinkedRecords(id, this, true, kFromParentToChild);
    }
}

}  // namespace orx
