// Record-id sets: the common base of BitSet and ArraySet, and the iterator
// base. Searches, selections and joins hand these sets to each other, so
// every operation here accepts a set of either kind.
//
// A set is used by one thread at a time (or under the caller's lock); the
// reference count is the only part that is safe to touch from many threads.
#pragma once

#include <cstdint>

#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/values/types.h"

namespace orx {

class SetIterator;

// The concrete kinds. Binary operations look at the other operand's kind to
// pick a word-at-a-time or a merge loop instead of walking member by member.
enum class ESetKind : std::uint8_t { kBitSet = 1, kArraySet = 2 };

// The largest record id; also "no limit" where a count is asked for.
inline constexpr RecID kMaxRecID = 0xFFFFFFFFu;

class Set : public I_Unknown {
public:
    virtual ESetKind get_Kind() const = 0;

    // Number of members; for an ArraySet, the number of items (repeats count).
    virtual RecID get_Count() const = 0;
    virtual bool get_IsEmpty() const = 0;

    virtual bool Contains(RecID id) const = 0;
    // Include adds id when it is absent and answers whether it was added.
    // Exclude removes every occurrence and answers whether one was there.
    virtual bool Include(RecID id) = 0;
    virtual bool Exclude(RecID id) = 0;
    // Hands a run of ids to the set; `sorted` says the run ascends, which
    // lets an ArraySet keep knowing it is sorted.
    virtual void AppendItems(RecID const* ids, RecID count, bool sorted) = 0;
    virtual void Clear() = 0;

    // In-place algebra with a set of either kind. A BitSet keeps its maximum
    // value: members of `other` above it are not taken. An ArraySet keeps the
    // order of its own items for Intersection and Difference; Union leaves it
    // sorted ascending without repeats.
    virtual void Union(Set const& other) = 0;
    virtual void Intersection(Set const& other) = 0;
    virtual void Difference(Set const& other) = 0;

    // A copy, a new empty set of the same kind (same maximum for a BitSet),
    // and an iterator over this set that keeps it alive (a set that no
    // smart pointer holds, such as one on the stack, is only borrowed).
    virtual smart_ptr<Set> Clone() const = 0;
    virtual smart_ptr<Set> MakeNewEmpty() const = 0;
    virtual smart_ptr<SetIterator> MakeNewIterator() const = 0;

    // Same members, whatever the kinds and the order of the items.
    bool IsEqual(Set const& other) const;

    void* QueryInterface(unsigned int) const override { return nullptr; }

protected:
    Set() = default;
    Set(Set const&) {}
    Set& operator=(Set const&) { return *this; }
};

// Walks a set. `First`/`Next` go up (a BitSet in ascending order, an
// ArraySet in item order), `Last`/`Prev` go down; each answers the id it
// lands on, or 0 past either end. `Next` before `First` starts at the first
// member; `Prev` after the end starts at the last.
class SetIterator : public I_Unknown {
public:
    virtual RecID First() = 0;
    virtual RecID Next() = 0;
    virtual RecID Last() = 0;
    virtual RecID Prev() = 0;
    virtual RecID get_Current() const = 0;

    void* QueryInterface(unsigned int) const override { return nullptr; }
};

}  // namespace orx
