#include "links/rewritten_key_rules.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/i_trigger.h"
#include "links/i_link.h"
#include "links/i_link_on_values.h"
#include "schema/i_constraint.h"
#include "tables/constraints/i_constrainable.h"
#include "tables/changes/cascaded_statement_triggers.h"
#include "tables/changes/changes_held_off.h"
#include "tables/changes/deletion_plan.h"
#include "tables/changes/going_records.h"
#include "tables/changes/statement_change.h"
#include "tables/i_table_ex.h"
#include "tables/kept_record_buffer.h"
#include "zshared/containers/bit_set.h"

namespace orx {

namespace {

// The tables whose buffers hold a change under way on this thread, outer
// first.
thread_local std::vector<I_TableEx const*> tlsChanging;

struct StChanging {
    std::size_t const depth = tlsChanging.size();
    StChanging(I_TableEx const* keyTable, I_TableEx const* table) {
        if (std::find(tlsChanging.begin(), tlsChanging.end(), keyTable) == tlsChanging.end())
            tlsChanging.push_back(keyTable);
        tlsChanging.push_back(table);
    }
    ~StChanging() { tlsChanging.resize(depth); }
    StChanging(StChanging const&) = delete;
    StChanging& operator=(StChanging const&) = delete;
};

std::vector<smart_ptr<I_Link>> LinksKeyedOn(I_Link const& by, I_TableEx& table,
                                            std::vector<I_FieldEx*> const& fields) {
    std::vector<smart_ptr<I_Link>> out;
    for (std::uint16_t i = 1, n = table.get_LinkCount(); i <= n; ++i) {
        smart_ptr<I_Link> link = table.get_Link(i);
        if (!link || link.get() == &by) continue;
        auto* onValues = static_cast<I_LinkOnValues*>(link->QueryInterface(I_LinkOnValues::kIID));
        if (!onValues) continue;
        bool keyed = false;
        for (std::uint16_t k = 1; k <= onValues->get_FieldCount() && !keyed; ++k) {
            I_FieldEx* key = onValues->get_PrimaryKeyField(k);
            keyed = key && key->get_TableEx() == &table && std::find(fields.begin(), fields.end(), key) != fields.end();
        }
        if (keyed) out.push_back(link);
    }
    return out;
}

I_TableEx* OtherTable(I_Link const& link, I_TableEx const& table) {
    return link.get_Table(1) == &table ? link.get_Table(2) : link.get_Table(1);
}

// Whether the link's RESTRICT (NO ACTION) over the rewritten key of
// `table` waits for the end of the deletion under way: the rows naming the
// old key may be gone by then (a cascade, a trigger), or name a key again,
// as SQL's immediate foreign keys count where the statement ends. Not in a
// table linked to itself, whose rows the rewrite may be writing.
bool WaitsForDeletionEnd(I_Link const& link, I_TableEx const& table) {
    return link.get_OnUpdate() == kOnUpdate_Restrict && DefaultsToJudge::get_TakesLeft() &&
           OtherTable(link, table) != &table;
}

// The rows that name record r's key now, left for the deletion's end: each
// still there must then name a key or hold a NULL part.
void LeaveNamingRowsForEnd(smart_ptr<I_Link> const& link, I_TableEx* table, RecID r) {
    I_TableEx* other = OtherTable(*link, *table);
    smart_ptr<ArraySet> named = link->FindLinked(r, table, other, kFromParentToChild);
    if (!other || !named || named->get_Count() == 0) return;
    DefaultsToJudge::LeaveForEnd([link, table, other, named] {
        auto* onValues = static_cast<I_LinkOnValues*>(link->QueryInterface(I_LinkOnValues::kIID));
        StKeptRecordBuffer kept(*other);
        for (std::uint32_t i = 1; i <= named->get_Count(); ++i) {
            RecID const id = named->get_ItemAt(i);
            if (!other->get_RecordExists(id) || link->CountLinked(id, other, table, kFromParentToChild) != 0) continue;
            other->put_RecID(id);
            bool null = false;
            for (std::uint16_t k = 1; onValues && k <= onValues->get_FieldCount(); ++k)
                if (I_FieldEx* f = onValues->get_ForeignKeyField(k)) null = null || f->get_IsNull();
            if (!null) RefuseChangeOfLinked(link->get_LinkName());
        }
    });
}

template <class F>
void EachRecord(Set const& records, F&& f) {
    smart_ptr<SetIterator> it = records.MakeNewIterator();
    for (RecID r = it->First(); r != 0; r = it->Next()) f(r);
}

// The previous value of each stored field, as OLD reads it.
std::vector<std::pair<I_FieldEx*, smart_ptr<I_Value>>> OldRow(I_TableEx const& table) {
    std::vector<std::pair<I_FieldEx*, smart_ptr<I_Value>>> out;
    for (std::uint16_t i = 1, n = table.get_FieldCount(); i <= n; ++i)
        if (I_FieldEx* f = table.get_FieldEx(i); f && !f->get_IsMethod())
            if (smart_ptr<I_Value> prev = f->LoadOldValue(0)) out.emplace_back(f, prev->Clone(true));
    return out;
}

// The buffer on record r, each field holding its value of the rewrite.
void LoadRewrite(I_TableEx& table, std::vector<I_FieldEx*> const& fields, std::vector<I_Value const*> const& values,
                 RecID r) {
    table.put_RecID(r);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        fields[i]->put_Value(*values[i]);
        fields[i]->put_IsDirty(true);
    }
}


// Asks (`ask`) and applies (`apply`) the rules of the keys over the
// rewritten fields for the records.
void RulesOfRewrittenKeys(I_Link const& by, I_TableEx const* keyTable, I_TableEx* table,
                          std::vector<I_FieldEx*> const& fields, std::vector<I_Value const*> const& values,
                          Set const& records, bool ask, bool apply) {
    if (!table || records.get_IsEmpty()) return;
    std::vector<smart_ptr<I_Link>> const links = LinksKeyedOn(by, *table, fields);
    if (links.empty()) return;
    if (table == keyTable) {
        if (!ask) return;
        // The table's buffer holds the change `by` passes on, so the rules
        // cannot be run here; a record some row still names by its old key
        // refuses the change rather than leave that row naming no key.
        EachRecord(records, [&](RecID r) {
            for (auto const& link : links) {
                I_TableEx const* other = link->get_Table(1) == table ? link->get_Table(2) : link->get_Table(1);
                if (link->CountLinked(r, table, other, kFromParentToChild) != 0)
                    throw xLinkError(0x81521, link->get_LinkName());
            }
        });
        return;
    }
    if (std::find(tlsChanging.begin(), tlsChanging.end(), table) != tlsChanging.end())
        throw xLinkError(0x81521, by.get_LinkName());
    StChanging changing(keyTable, table);
    // The rules read the new key from the buffer and the old one from the
    // record.
    RecID const was = table->get_RecID();
    auto load = [&](RecID r) { LoadRewrite(*table, fields, values, r); };
    struct StRestore {
        I_TableEx* table;
        std::vector<I_FieldEx*> const& fields;
        RecID was;
        ~StRestore() {
            for (I_FieldEx* f : fields) f->put_IsDirty(false);
            // The buffer as it was (a failed read leaves it empty).
            try {
                table->put_RecID(was);
            } catch (...) {
            }
        }
    } restore{table, fields, was};
    // Every rule is asked for every record before the first of them
    // changes one.
    if (ask)
        EachRecord(records, [&](RecID r) {
            load(r);
            for (auto const& link : links) {
                if (WaitsForDeletionEnd(*link, *table)) {
                    LeaveNamingRowsForEnd(link, table, r);
                    continue;
                }
                if (!link->IsUpdateAllowedFor(table, r, kFromParentToChild))
                    throw xLinkError(0x81521, link->get_LinkName());
                link->CheckUpdateRule(r, table);
            }
        });
    // The record is written once its rules end: meanwhile it gives up the
    // keys it holds in the fields, as an updated record does, so that a row
    // their triggers add naming an old key is judged as naming none.
    std::vector<I_FieldEx const*> const leaving(fields.begin(), fields.end());
    if (apply)
        EachRecord(records, [&](RecID r) {
            load(r);
            StLeavingKeys leaves(*table, r, leaving);
            for (auto const& link : links)
                if (!WaitsForDeletionEnd(*link, *table)) link->UpdateLinkedRecords(r, table, true, kFromParentToChild);
        });
}

}  // namespace

void RefuseChangeOfLinked(String const& linkName) {
    throw xConstraintError(0x23506, String("the update rule of link '")
                                        << linkName << "' does not allow changing linked records");
}

void ApplyRulesOfRewrittenKeys(I_Link const& by, I_TableEx const* keyTable, I_TableEx* table,
                               std::vector<I_FieldEx*> const& fields, std::vector<I_Value const*> const& values, Set const& records) {
    RulesOfRewrittenKeys(by, keyTable, table, fields, values, records, true, true);
}

namespace {

// The tables a rewrite's triggers leave alone: under an update of the key's
// record, that record's change (and each outer one a cascade came through)
// is still to be written when they run. The rule of a deletion from the
// key's table itself holds no new values there.
std::vector<I_TableEx const*> HeldOffForTriggers(I_TableEx const* keyTable) {
    std::vector<I_TableEx const*> held = tlsChanging;
    if (!held.empty() || StStatementChange::FieldsSetIn(keyTable))
        if (std::find(held.begin(), held.end(), keyTable) == held.end()) held.push_back(keyTable);
    return held;
}

// The key's table as the rule's link holds it (its buffer is kept round
// the triggers); null for a table linked to itself, whose buffer holds the
// rewrite when they run, and which takes no change there.
I_TableEx* KeyTableTakingAdditions(I_Link const& by, I_TableEx const* keyTable, I_TableEx const* table) {
    if (keyTable == table) return nullptr;
    for (std::uint32_t branch : {1u, 2u})
        if (by.get_Table(branch) == keyTable) return by.get_Table(branch);
    return nullptr;
}

// The key record's new keys judged against the records a trigger's body
// added to the key's table meanwhile, as its change judged them against
// the records there before: one added with such a key refuses the change.
void JudgeNewKeysAgainstAdded(I_TableEx& key) {
    auto* owner = static_cast<I_Constrainable*>(key.QueryInterface(I_Constrainable::kIID));
    if (!owner) return;
    RecID const id = key.get_RecID();
    for (std::uint16_t i = 1, n = owner->get_ConstraintCount(); i <= n; ++i) {
        smart_ptr<I_Constraint> const c = owner->get_Constraint(i);
        if (!c || !c->get_Enabled() || (c->get_Kind() != kConstraint_PrimaryKey && c->get_Kind() != kConstraint_Unique))
            continue;
        bool written = false;
        for (std::uint16_t f = 1; f <= c->get_FieldCount() && !written; ++f)
            if (I_FieldEx* field = c->get_FieldEx(f)) written = field->get_IsDirty();
        if (written) c->Check_OnUpdateRecord(id);
    }
}

// Fires `fire`, triggers of the rewritten table, with the tables of the
// change under way (`held`) held off; the key's table takes a plain INSERT
// there, its buffer (the key record's change) kept round the triggers.
template <class F>
void FireHeldOff(I_Link const& by, I_TableEx const* keyTable, I_TableEx const* table,
                 std::vector<I_TableEx const*> const& held, F&& fire) {
    I_TableEx* const key = std::find(held.begin(), held.end(), keyTable) != held.end()
                               ? KeyTableTakingAdditions(by, keyTable, table)
                               : nullptr;
    bool added = false;
    {
        std::optional<StKeptRecordBuffer> kept;
        if (key) kept.emplace(*key);
        StChangesHeldOff hold(held, by.get_LinkName(), key);
        fire();
        added = hold.get_Added();
    }
    if (added) JudgeNewKeysAgainstAdded(*key);
}

}  // namespace

void RewriteByRule(I_Link const& by, I_TableEx const* keyTable, I_TableEx* table, std::vector<I_FieldEx*> const& fields,
                   std::vector<I_Value const*> const& values, smart_ptr<Set> const& records,
                   std::function<void(smart_ptr<Set> const&)> const& write) {
    if (!table || !records || records->get_IsEmpty()) return;
    std::vector<I_TableEx const*> const held = HeldOffForTriggers(keyTable);
    // The rewrite is an update of the table: its statement triggers fire
    // once for the change whose rules rewrite it (the open scope's), or
    // round this rewrite where no change opened one.
    bool ownStatementTriggers = false;
    FireHeldOff(by, keyTable, table, held, [&] {
        StKeptRecordBuffer kept(*table);
        ownStatementTriggers = !StCascadedStatementTriggers::TakesStatementTriggersOf(*table, kTriggerUpdate);
        if (ownStatementTriggers) table->FireTrigger(kTriggerUpdate, kTriggerBefore, false, 0);
    });
    auto const after = [&] {
        if (!ownStatementTriggers) return;
        FireHeldOff(by, keyTable, table, held, [&] {
            StKeptRecordBuffer kept(*table);
            table->FireTrigger(kTriggerUpdate, kTriggerAfter, false, 0);
        });
    };
    bool const fires = table->HasTrigger(kTriggerUpdate, kTriggerBefore, true) ||
                       table->HasTrigger(kTriggerUpdate, kTriggerAfter, true);
    if (!fires) {
        ApplyRulesOfRewrittenKeys(by, keyTable, table, fields, values, *records);
        write(records);
        after();
        return;
    }
    RulesOfRewrittenKeys(by, keyTable, table, fields, values, *records, true, false);
    // The rewrite is an update of the table that sets the fields, for the
    // triggers of UPDATE OF columns.
    StStatementChange change(table, &fields);
    StKeptRecordBuffer kept(*table);
    RecID const count = table->get_PhysicalRecordCount();
    EachRecord(*records, [&](RecID r) {
        smart_ptr<BitSet> one(new BitSet(count));
        one->Include(r);
        // OLD is the record as stored, NEW the record with the rule's values.
        table->ReadOldRowForTriggers(r);
        std::vector<std::pair<I_FieldEx*, smart_ptr<I_Value>>> const old = OldRow(*table);
        LoadRewrite(*table, fields, values, r);
        FireHeldOff(by, keyTable, table, held, [&] { table->FireTrigger(kTriggerUpdate, kTriggerBefore, true, r); });
        RulesOfRewrittenKeys(by, keyTable, table, fields, values, *one, false, true);
        write(smart_ptr<Set>(one));
        // The record's reads since took the previous values over.
        LoadRewrite(*table, fields, values, r);
        for (auto const& [field, value] : old)
            if (smart_ptr<I_Value> prev = field->LoadOldValue(0)) prev->Assign(*value);
        FireHeldOff(by, keyTable, table, held, [&] { table->FireTrigger(kTriggerUpdate, kTriggerAfter, true, r); });
        for (I_FieldEx* f : fields) f->put_IsDirty(false);
    });
    after();
}

}  // namespace orx
