#include "links/rewritten_key_rules.h"

#include <algorithm>

#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "links/i_link.h"
#include "links/i_link_on_values.h"
#include "tables/i_table_ex.h"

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

template <class F>
void EachRecord(Set const& records, F&& f) {
    smart_ptr<SetIterator> it = records.MakeNewIterator();
    for (RecID r = it->First(); r != 0; r = it->Next()) f(r);
}

}  // namespace

void ApplyRulesOfRewrittenKeys(I_Link const& by, I_TableEx const* keyTable, I_TableEx* table,
                               std::vector<I_FieldEx*> const& fields, std::vector<I_Value const*> const& values, Set const& records) {
    if (!table || records.get_IsEmpty()) return;
    std::vector<smart_ptr<I_Link>> const links = LinksKeyedOn(by, *table, fields);
    if (links.empty()) return;
    if (table == keyTable) {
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
    auto load = [&](RecID r) {
        table->put_RecID(r);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            fields[i]->put_Value(*values[i]);
            fields[i]->put_IsDirty(true);
        }
    };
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
    EachRecord(records, [&](RecID r) {
        load(r);
        for (auto const& link : links) {
            if (!link->IsUpdateAllowedFor(table, r, kFromParentToChild))
                throw xLinkError(0x81521, link->get_LinkName());
            link->CheckUpdateRule(r, table);
        }
    });
    EachRecord(records, [&](RecID r) {
        load(r);
        for (auto const& link : links) link->UpdateLinkedRecords(r, table, true, kFromParentToChild);
    });
}

}  // namespace orx
