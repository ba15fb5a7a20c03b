// New-set algebra, conversions, and the equality of sets of any kinds.
#include "zshared/containers/set_algebra.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "zshared/containers/bit_words.h"

namespace orx {
namespace {

// The members of s, ascending and without repeats.
std::vector<RecID> SortedMembers(Set const& s) {
    std::vector<RecID> v;
    v.reserve(s.get_Count());
    if (s.get_Kind() == ESetKind::kBitSet) {
        static_cast<BitSet const&>(s).ForEach([&](RecID id) { v.push_back(id); });
        return v;
    }
    auto const& a = static_cast<ArraySet const&>(s);
    v.assign(a.begin(), a.end());
    // std::unique drops only equal neighbours, so the sort has to come first: items 5, 2, 5 become
    // 2, 5, 5 and then 2, 5. Both steps work on the copy, which keeps the set's own item order.
    if (!a.get_IsSorted()) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    }
    return v;
}

// The count test is more than a shortcut. The memcmp covers just the words both sets have, so when
// {3} meets {3, 150} and the first set's words end before 150, only the counts, 1 and 2, tell them
// apart.
bool WordsEqual(BitSet const& a, BitSet const& b) {
    if (a.get_Count() != b.get_Count()) return false;
    std::size_t n = std::min(a.get_WordCount(), b.get_WordCount());
    if (n && std::memcmp(a.get_Words(), b.get_Words(), n * sizeof(std::uint64_t)) != 0) return false;
    // Equal counts and equal common words leave nothing in the longer tail.
    return true;
}

}  // namespace

bool Set::IsEqual(Set const& other) const {
    if (&other == this) return true;
    if (get_Kind() == ESetKind::kBitSet && other.get_Kind() == ESetKind::kBitSet) {
        return WordsEqual(static_cast<BitSet const&>(*this), static_cast<BitSet const&>(other));
    }
    return SortedMembers(*this) == SortedMembers(other);
}

// Cloning first leaves a untouched and lets the same set be passed twice, since the member then
// changes a different object from the one it reads. Static types pick the overload, so a BitSet
// with an ArraySet lands here.
smart_ptr<Set> Union(Set const& a, Set const& b) {
    smart_ptr<Set> r = a.Clone();
    r->Union(b);
    return r;
}

smart_ptr<Set> Intersection(Set const& a, Set const& b) {
    smart_ptr<Set> r = a.Clone();
    r->Intersection(b);
    return r;
}

smart_ptr<Set> Difference(Set const& a, Set const& b) {
    smart_ptr<Set> r = a.Clone();
    r->Difference(b);
    return r;
}

smart_ptr<BitSet> Union(BitSet const& a, BitSet const& b) {
    return BitSet::Combine(a, b, BitSet::EOp::kUnion);
}

smart_ptr<BitSet> Intersection(BitSet const& a, BitSet const& b) {
    return BitSet::Combine(a, b, BitSet::EOp::kIntersection);
}

smart_ptr<BitSet> Difference(BitSet const& a, BitSet const& b) {
    return BitSet::Combine(a, b, BitSet::EOp::kDifference);
}

// Copies through the constructor because Clone returns a smart_ptr<Set>; r owns the copy and
// releases it if the merge throws.
smart_ptr<ArraySet> Union(ArraySet const& a, ArraySet const& b) {
    smart_ptr<ArraySet> r(new ArraySet(a));
    r->Union(b);
    return r;
}

smart_ptr<ArraySet> Intersection(ArraySet const& a, ArraySet const& b) {
    smart_ptr<ArraySet> r(new ArraySet(a));
    r->Intersection(b);
    return r;
}

smart_ptr<ArraySet> Difference(ArraySet const& a, ArraySet const& b) {
    smart_ptr<ArraySet> r(new ArraySet(a));
    r->Difference(b);
    return r;
}

// Ids above maxValue are dropped before the flip: {2, 9} with maxValue 4 becomes {2} and then {1,
// 3, 4}.
smart_ptr<BitSet> Invert(Set const& s, RecID maxValue) {
    smart_ptr<BitSet> r(new BitSet(maxValue, s));
    r->Invert();
    return r;
}

smart_ptr<BitSet> ToBitSet(Set const& s, RecID maxValue) {
    return smart_ptr<BitSet>(new BitSet(maxValue, s));
}

smart_ptr<ArraySet> ToArraySet(Set const& s, RecID maxCount) {
    return smart_ptr<ArraySet>(new ArraySet(s, maxCount));
}

}  // namespace orx
