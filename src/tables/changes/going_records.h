// The records whose deletion runs its links' rules on this thread now. A
// record stays in its table while its rules (its cascades, the triggers
// they fire) run, and leaves once they end: a deletion that reaches it
// meanwhile (a cascade back into it, a trigger's body) leaves it to go
// there, once, and a pointer written meanwhile may not name it, as it
// names no record once the rules end. A row written meanwhile may take a
// unique key such a record holds: the record's entry makes way in that
// key's index, and the record then leaves only the entries still its own.
#pragma once

#include "zshared/values/types.h"

namespace orx {

class BitSet;
class I_TableEx;

class StGoingRecord {
public:
    StGoingRecord(I_TableEx const& table, RecID id);
    ~StGoingRecord();
    StGoingRecord(StGoingRecord const&) = delete;
    StGoingRecord& operator=(StGoingRecord const&) = delete;

    static bool get_IsGoing(I_TableEx const& table, RecID id);
    // Whether a record of the table is going (a cheap first test).
    static bool get_AnyOf(I_TableEx const& table);
    // Whether one of the records of the table is no going one.
    static bool get_AnyStays(I_TableEx const& table, BitSet const& records);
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

}  // namespace orx
