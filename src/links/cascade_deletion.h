// Cascading deletion: the records that a deletion rule deletes go through
// their table's own deletion (DeleteCascadedRecord: its row triggers,
// checks and link rules; its statement triggers once for the deletion that
// began the chain), so deletions chain through the links. The chain runs from a work list,
// not by recursion: the first cascade of a thread deletes its records at
// once, and the cascades their deletions start wait in the list until the
// first one's records are gone. A chain of any length thus needs a bounded
// stack. A record that is gone by the time its turn comes is passed over.
#pragma once

#include "zshared/containers/set.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_TableEx;

// Deletes every record of the set through the table's DeleteCascadedRecord, in the
// set's order (nothing for a null set). A failure ends the whole chain: the
// records deleted before it stay deleted, the waiting ones are dropped.
void DeleteRecords(smart_ptr<Set> set, I_TableEx* table);

// A trigger's body runs statements of their own: a deletion there, fired
// from a chain's record, runs its own chain to the end before it returns,
// while the chain that fired it waits; its cascades are none of that chain.
class StCascadeChainApart {
public:
    StCascadeChainApart();
    ~StCascadeChainApart();
    StCascadeChainApart(StCascadeChainApart const&) = delete;
    StCascadeChainApart& operator=(StCascadeChainApart const&) = delete;

private:
    void* mOuter;
};

}  // namespace orx
