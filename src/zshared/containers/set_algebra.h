// Set algebra that makes new sets, and conversions between the kinds.
// The in-place forms are members of Set; these leave their operands alone.
#pragma once

#include "zshared/containers/array_set.h"
#include "zshared/containers/bit_set.h"
#include "zshared/containers/set.h"

namespace orx {

// A new set of a's kind (and a's maximum value for a BitSet).
smart_ptr<Set> Union(Set const& a, Set const& b);
smart_ptr<Set> Intersection(Set const& a, Set const& b);
smart_ptr<Set> Difference(Set const& a, Set const& b);

// Bit sets in one pass over the words; the result has a's maximum value.
smart_ptr<BitSet> Union(BitSet const& a, BitSet const& b);
smart_ptr<BitSet> Intersection(BitSet const& a, BitSet const& b);
smart_ptr<BitSet> Difference(BitSet const& a, BitSet const& b);

// Array sets by linear merge. Union is ascending without repeats;
// Intersection and Difference keep a's order.
smart_ptr<ArraySet> Union(ArraySet const& a, ArraySet const& b);
smart_ptr<ArraySet> Intersection(ArraySet const& a, ArraySet const& b);
smart_ptr<ArraySet> Difference(ArraySet const& a, ArraySet const& b);

// The ids of 1..maxValue that are not members of s.
smart_ptr<BitSet> Invert(Set const& s, RecID maxValue);

// Conversions: a BitSet of maxValue bits with the members of s in range;
// an ArraySet of at most maxCount ids (ascending from a BitSet).
smart_ptr<BitSet> ToBitSet(Set const& s, RecID maxValue);
smart_ptr<ArraySet> ToArraySet(Set const& s, RecID maxCount = kMaxRecID);

}  // namespace orx
