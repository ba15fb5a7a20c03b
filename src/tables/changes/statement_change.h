// The data change a statement is making on this thread, innermost first:
// its table and, for an UPDATE, the fields its SET list names; a foreign
// key's rule that rewrites pointers is such an update of their table too.
// A trigger of UPDATE OF columns asks it whether the update that fires it
// sets one of its columns (a trigger body's own statements are inner
// changes).
#pragma once

#include <vector>

namespace orx {

class I_FieldEx;
class I_TableEx;

class StStatementChange {
public:
    // `set`: the fields an UPDATE sets; null for any other change. A table
    // held off its changes (StChangesHeldOff) refuses it, but a plain
    // INSERT (`adds`) into one that takes it.
    StStatementChange(I_TableEx const* table, std::vector<I_FieldEx*> const* set, bool adds = false);
    ~StStatementChange();
    StStatementChange(StStatementChange const&) = delete;
    StStatementChange& operator=(StStatementChange const&) = delete;

    // The fields the innermost change sets when it is an UPDATE of the
    // table; null for any other change, and when no statement runs one
    // (the host changing records itself).
    static std::vector<I_FieldEx*> const* FieldsSetIn(I_TableEx const* table);
    // Whether the innermost change is one of the table other than an
    // UPDATE (an INSERT, whose upsert's updates are its rows too).
    static bool AddsTo(I_TableEx const* table);

private:
    I_TableEx const* mTable;
    std::vector<I_FieldEx*> const* mSet;
    StStatementChange* mOuter;
};

}  // namespace orx
