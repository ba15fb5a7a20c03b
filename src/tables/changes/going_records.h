// The records whose deletion runs its links' rules on this thread now. A
// record stays in its table while its rules (its cascades, the triggers
// they fire) run, and leaves once they end: a deletion that reaches it
// meanwhile (a cascade back into it, a trigger's body) leaves it to go
// there, once, and a pointer written meanwhile may not name it, as it
// names no record once the rules end. A row written meanwhile may take a
// unique key such a record holds: the record's entry makes way in that
// key's index, and the record then leaves only the entries still its own.
// A record whose update gives some fields new values while its links'
// rules run (written once they end, StLeavingKeys) gives up, meanwhile,
// the keys it holds in those fields alone, as a going record gives up all.
#pragma once

#include <span>
#include <vector>

#include "zshared/values/types.h"

namespace orx {

class BitSet;
class I_FieldEx;
class I_Index;
class I_TableEx;

class StGoingRecord {
public:
    StGoingRecord(I_TableEx const& table, RecID id);
    ~StGoingRecord();
    StGoingRecord(StGoingRecord const&) = delete;
    StGoingRecord& operator=(StGoingRecord const&) = delete;

    static bool get_IsGoing(I_TableEx const& table, RecID id);
    // Whether a record of the table is going or leaving keys (a cheap first
    // test).
    static bool get_AnyOf(I_TableEx const& table);
    // Whether the record gives up the key it holds over `fields` (one
    // field, or the parts of a key over several): it goes, or its update
    // under way writes one of them.
    static bool get_GivesUpKey(I_TableEx const& table, RecID id, std::span<I_FieldEx* const> fields);
    // The same over the fields of a compound index.
    static bool get_GivesUpKey(I_TableEx const& table, RecID id, I_Index const& index);
    // Whether one of the records of the table keeps its key over `fields`.
    static bool get_AnyStays(I_TableEx const& table, BitSet const& records, std::span<I_FieldEx* const> fields);
};

// A set of records going at once (a deletion of every record of a table,
// whose links' rules run for the whole set before any record goes); the
// set outlives the scope.
class StGoingRecords {
public:
    StGoingRecords(I_TableEx const& table, BitSet const& records);
    ~StGoingRecords();
    StGoingRecords(StGoingRecords const&) = delete;
    StGoingRecords& operator=(StGoingRecords const&) = delete;
};

// A record whose update writes `fields` once its links' rules end: the
// keys it holds in them now are given up while the rules (and the
// triggers they fire) run, as the record holds the new ones when the
// statement that writes it ends. A row a trigger adds may take such a key
// (its entry makes way, and the update then takes out only entries still
// its own); a pointer written meanwhile may not name it.
class StLeavingKeys {
public:
    StLeavingKeys(I_TableEx const& table, RecID id, std::vector<I_FieldEx const*> fields);
    ~StLeavingKeys();
    StLeavingKeys(StLeavingKeys const&) = delete;
    StLeavingKeys& operator=(StLeavingKeys const&) = delete;
};

}  // namespace orx
