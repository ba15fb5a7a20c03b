// The searches over the hierarchy of a link of a table with itself: the
// records linked to r from the link's first side are r's children, those
// linked to r from its second side r's parents. Ancestors, descendants and
// brothers of a record, exactly on a level or up to it, as a record set or
// as a join array (start, found, start, found, ...) with a level per pair.
//
// Level 0xFFFFFFFF asks for no limit. A walk without limit ends where the
// hierarchy ends, or, when the links form a cycle, before the first level
// whose records are those of an earlier level (from there the levels go
// round); the answer is then taken as at the last level before it. A walk
// to a given level on one level jumps round such a cycle instead of walking
// it. Sets are walked level by level, never by recursion, so a deep
// hierarchy needs no stack.
#pragma once

#include <cstdint>
#include <vector>

#include "links/i_link2.h"
#include "zshared/containers/array_set.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

inline constexpr std::uint32_t kUnlimitedLevel = 0xFFFFFFFFu;

class RecursiveSearch {
public:
    // `size` bounds the record ids (the table's physical record count).
    RecursiveSearch(I_Link2 const& link, RecID size) : mLink(link), mSize(size) {}

    smart_ptr<ArraySet> FindAncestors(RecID start, std::uint32_t level, bool onLevel, bool withStart) const;
    smart_ptr<ArraySet> FindDescendants(RecID start, std::uint32_t level, bool onLevel, bool withStart) const;
    smart_ptr<ArraySet> FindBrothers(RecID start, std::uint32_t level, bool onLevel, bool withStart) const;

    // Join arrays; `levels` (when given) receives one level per pair.
    smart_ptr<ArraySet> FindAncestorsAsJoinArray(RecID start, std::uint32_t level, bool onLevel, bool withStart,
                                                 ArraySet* levels) const;
    smart_ptr<ArraySet> FindDescendantsAsJoinArray(RecID start, std::uint32_t level, bool onLevel, bool withStart,
                                                   ArraySet* levels) const;
    smart_ptr<ArraySet> FindBrothersAsJoinArray(RecID start, std::uint32_t level, bool onLevel, bool withStart,
                                                ArraySet* levels) const;

    using Records = std::vector<RecID>;
    // One level up or down from a set: with repeats in the set's order, or
    // sorted without repeats.
    Records Parents(Records const& set, bool keepRepeats) const;
    Records Children(Records const& set, bool keepRepeats) const;
    // The generation of `set` under its ancestors `level` levels up.
    Records Siblings(Records const& set, std::uint32_t level, bool onLevel) const;

private:
    Records Step(Records const& set, bool up, bool keepRepeats) const;
    // The records exactly `level` steps away (the last level reached with
    // no limit, and its number in `reached`).
    Records OnLevel(RecID start, std::uint32_t level, bool up, std::uint32_t* reached) const;
    // Every record 1 to `level` steps away, sorted, each once.
    Records UpToLevelUnique(RecID start, std::uint32_t level, bool up) const;
    // Per level, nearest first, each level sorted and without repeats.
    std::vector<Records> Levels(RecID start, std::uint32_t level, bool up, bool keepRepeats) const;
    smart_ptr<ArraySet> JoinArray(RecID start, std::uint32_t level, bool onLevel, bool withStart, bool up,
                                  ArraySet* levels) const;
    std::uint32_t Limit(std::uint32_t level) const;

    I_Link2 const& mLink;
    RecID mSize;
};

// Appends (start, record) for every record found, and the level per pair.
void BuildPairs(RecID start, std::vector<RecID> const& found, std::uint32_t level, smart_ptr<ArraySet>& join,
                ArraySet* levels);

}  // namespace orx
