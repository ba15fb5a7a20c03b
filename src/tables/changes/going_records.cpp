#include "tables/changes/going_records.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "zshared/containers/bit_set.h"

namespace orx {

namespace {

// Inner last; few at a time (the depth of the cascades under way).
thread_local std::vector<std::pair<I_TableEx const*, RecID>> tlsGoing;
thread_local std::vector<std::pair<I_TableEx const*, BitSet const*>> tlsGoingSets;

}  // namespace

StGoingRecord::StGoingRecord(I_TableEx const& table, RecID id) { tlsGoing.emplace_back(&table, id); }

StGoingRecord::~StGoingRecord() { tlsGoing.pop_back(); }

StGoingRecords::StGoingRecords(I_TableEx const& table, BitSet const& records) {
    tlsGoingSets.emplace_back(&table, &records);
}

StGoingRecords::~StGoingRecords() { tlsGoingSets.pop_back(); }

bool StGoingRecord::get_IsGoing(I_TableEx const& table, RecID id) {
    return std::find(tlsGoing.begin(), tlsGoing.end(), std::pair<I_TableEx const*, RecID>(&table, id)) != tlsGoing.end() ||
           std::any_of(tlsGoingSets.begin(), tlsGoingSets.end(),
                       [&](auto const& g) { return g.first == &table && g.second->Contains(id); });
}

bool StGoingRecord::get_AnyOf(I_TableEx const& table) {
    auto const of = [&](auto const& g) { return g.first == &table; };
    return std::any_of(tlsGoing.begin(), tlsGoing.end(), of) || std::any_of(tlsGoingSets.begin(), tlsGoingSets.end(), of);
}

bool StGoingRecord::get_AnyStays(I_TableEx const& table, BitSet const& records) {
    RecID const first = records.FindFirst();
    if (first == 0) return false;
    // Mostly no record of the table is going: the first one answers.
    if (!get_AnyOf(table)) return true;
    for (RecID r = first; r != 0; r = records.FindNext(r))
        if (!get_IsGoing(table, r)) return true;
    return false;
}

}  // namespace orx
