/*
 * Three stacks for each thread hold what the scopes now standing have announced: single records,
 * whole sets, and records with the fields they are about to change. Constructors push and
 * destructors pop the last entry without looking whose it is, so scopes must end in reverse order
 * on the thread that made them. The queries scan the stacks and match tables by address; the key
 * questions ask first whether the record is going, then whether its update touches the key.
 */
#include "tables/changes/going_records.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "indexes/i_index.h"
#include "zshared/containers/bit_set.h"

namespace orx {

namespace {

// Inner last; few at a time (the depth of the cascades under way).
thread_local std::vector<std::pair<I_TableEx const*, RecID>> tlsGoing;
// Holds the caller's set by pointer, so the queries see the set as it is when they ask.
thread_local std::vector<std::pair<I_TableEx const*, BitSet const*>> tlsGoingSets;

struct Leaving {
    I_TableEx const* table;
    RecID id;
    std::vector<I_FieldEx const*> fields;
};
thread_local std::vector<Leaving> tlsLeaving;

}  // namespace

StGoingRecord::StGoingRecord(I_TableEx const& table, RecID id) { tlsGoing.emplace_back(&table, id); }

StGoingRecord::~StGoingRecord() { tlsGoing.pop_back(); }

StGoingRecords::StGoingRecords(I_TableEx const& table, BitSet const& records) {
    tlsGoingSets.emplace_back(&table, &records);
}

StGoingRecords::~StGoingRecords() { tlsGoingSets.pop_back(); }

StLeavingKeys::StLeavingKeys(I_TableEx const& table, RecID id, std::vector<I_FieldEx const*> fields) {
    tlsLeaving.push_back({&table, id, std::move(fields)});
}

StLeavingKeys::~StLeavingKeys() { tlsLeaving.pop_back(); }

bool StGoingRecord::get_IsGoing(I_TableEx const& table, RecID id) {
    // Table and id must both match, as a RecID alone does not tell tables apart.
    return std::find(tlsGoing.begin(), tlsGoing.end(), std::pair<I_TableEx const*, RecID>(&table, id)) != tlsGoing.end() ||
           std::any_of(tlsGoingSets.begin(), tlsGoingSets.end(),
                       [&](auto const& g) { return g.first == &table && g.second->Contains(id); });
}

bool StGoingRecord::get_AnyOf(I_TableEx const& table) {
    auto const of = [&](auto const& g) { return g.first == &table; };
    return std::any_of(tlsGoing.begin(), tlsGoing.end(), of) ||
           std::any_of(tlsGoingSets.begin(), tlsGoingSets.end(), of) ||
           std::any_of(tlsLeaving.begin(), tlsLeaving.end(), [&](Leaving const& l) { return l.table == &table; });
}

bool StGoingRecord::get_GivesUpKey(I_TableEx const& table, RecID id, std::span<I_FieldEx* const> fields) {
    if (get_IsGoing(table, id)) return true;
    // One shared field is enough: an update writing A gives up a key over (A, B), but not one over
    // B alone.
    return std::any_of(tlsLeaving.begin(), tlsLeaving.end(), [&](Leaving const& l) {
        return l.table == &table && l.id == id && std::any_of(fields.begin(), fields.end(), [&](I_FieldEx const* f) {
                   return std::find(l.fields.begin(), l.fields.end(), f) != l.fields.end();
               });
    });
}

bool StGoingRecord::get_GivesUpKey(I_TableEx const& table, RecID id, I_Index const& index) {
    if (get_IsGoing(table, id)) return true;
    // Spares building the field list when no update is leaving keys.
    if (tlsLeaving.empty()) return false;
    std::vector<I_FieldEx*> fields;
    for (std::uint32_t i = 1, n = index.get_FieldCount(); i <= n; ++i) fields.push_back(index.get_FieldEx(i));
    return get_GivesUpKey(table, id, fields);
}

bool StGoingRecord::get_AnyStays(I_TableEx const& table, BitSet const& records, std::span<I_FieldEx* const> fields) {
    RecID const first = records.FindFirst();
    if (first == 0) return false;
    // Mostly no record of the table is going: the first one answers.
    if (!get_AnyOf(table)) return true;
    // Stops at the first record that keeps its key: of records 3 and 5 with only 3 going, 5
    // answers true.
    for (RecID r = first; r != 0; r = records.FindNext(r))
        if (!get_GivesUpKey(table, r, fields)) return true;
    return false;
}

}  // namespace orx
