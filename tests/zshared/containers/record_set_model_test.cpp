// Record-id sets against a plain model: random operations on BitSets and
// ArraySets (mixed kinds, sizes around word boundaries), checked after
// every step. Seeded and bounded, so every run does the same work.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "zshared/containers/array_set.h"
#include "zshared/containers/bit_set.h"
#include "zshared/containers/set_algebra.h"

namespace orx {
namespace {

using Model = std::set<RecID>;
using Seq = std::vector<RecID>;

// Walks through the generic iterator. Array items may be 0, so an array
// walk stops on the position, a bit walk on the id.
Seq Walk(Set const& s, bool forward) {
    Seq v;
    smart_ptr<SetIterator> it = s.MakeNewIterator();
    bool bits = s.get_Kind() == ESetKind::kBitSet;
    auto on = [&](RecID id) {
        return bits ? id != 0 : static_cast<ArraySetIterator&>(*it).get_Position() != 0;
    };
    for (RecID id = forward ? it->First() : it->Last(); on(id); id = forward ? it->Next() : it->Prev()) {
        v.push_back(id);
        if (v.size() > s.get_Count()) break;  // a broken iterator must not hang the test
    }
    return v;
}

Seq Forward(Set const& s) {
    return Walk(s, true);
}

Seq Backward(Set const& s) {
    return Walk(s, false);
}

Seq Items(ArraySet const& a) {
    return Seq(a.begin(), a.end());
}

Model Members(Set const& s) {
    Seq f = Forward(s);
    return Model(f.begin(), f.end());
}

bool StrictlyAscending(Seq const& v) {
    return std::adjacent_find(v.begin(), v.end(), [](RecID x, RecID y) { return x >= y; }) == v.end();
}

// One set under test with its model: a set of ids for a BitSet (all within
// 1..max), an item sequence for an ArraySet.
struct Subject {
    smart_ptr<Set> set;
    Model bits;  // BitSet model
    Seq items;   // ArraySet model
    RecID max = 0;

    bool IsBits() const { return set->get_Kind() == ESetKind::kBitSet; }
    Model Expected() const { return IsBits() ? bits : Model(items.begin(), items.end()); }
};

class Runner {
public:
    explicit Runner(unsigned seed) : mRng(seed) {}

    RecID PickMax() {
        static const RecID kMaxes[] = {1, 2, 63, 64, 65, 127, 128, 129, 200, 1000};
        return kMaxes[Uniform(0, std::size(kMaxes) - 1)];
    }
    // Ids around the edges of a set of max bits, and a little outside.
    RecID PickId(RecID max) {
        switch (Uniform(0, 5)) {
            case 0: {
                static const RecID kEdges[] = {0, 1, 2, 63, 64, 65, 127, 128, 129};
                return kEdges[Uniform(0, std::size(kEdges) - 1)];
            }
            case 1: return max;
            case 2: return max + 1;
            default: return static_cast<RecID>(Uniform(1, max));
        }
    }
    std::size_t Uniform(std::size_t lo, std::size_t hi) {
        return std::uniform_int_distribution<std::size_t>(lo, hi)(mRng);
    }

    Subject MakeSubject(RecID max) {
        Subject s;
        s.max = max;
        std::size_t n = Uniform(0, std::min<std::size_t>(max, 80));
        Model m;
        for (std::size_t k = 0; k < n; ++k) m.insert(static_cast<RecID>(Uniform(1, max)));
        if (Uniform(0, 1) == 0) {
            auto b = smart_ptr<BitSet>(new BitSet(max));
            for (RecID id : m) b->Include(id);
            s.set = b;
            s.bits = m;
        } else {
            Seq v(m.begin(), m.end());
            // Half the arrays come unsorted, some with repeats.
            if (Uniform(0, 1) == 0) {
                std::shuffle(v.begin(), v.end(), mRng);
                if (!v.empty() && Uniform(0, 2) == 0) v.push_back(v[Uniform(0, v.size() - 1)]);
            }
            s.set = smart_ptr<Set>(new ArraySet(v.data(), static_cast<RecID>(v.size())));
            s.items = v;
        }
        return s;
    }

    void Check(Subject const& s) {
        Model expect = s.Expected();
        ASSERT_EQ(Members(*s.set), expect);
        if (s.IsBits()) {
            ASSERT_EQ(s.set->get_Count(), expect.size());
            ASSERT_EQ(Forward(*s.set), Seq(expect.begin(), expect.end()));
            ASSERT_EQ(Backward(*s.set), Seq(expect.rbegin(), expect.rend()));
            auto const& b = static_cast<BitSet const&>(*s.set);
            ASSERT_EQ(b.FindFirst(), expect.empty() ? 0 : *expect.begin());
            ASSERT_EQ(b.FindLast(), expect.empty() ? 0 : *expect.rbegin());
        } else {
            auto const& a = static_cast<ArraySet const&>(*s.set);
            ASSERT_EQ(Items(a), s.items);
            ASSERT_EQ(Forward(a), s.items);
            ASSERT_EQ(Backward(a), Seq(s.items.rbegin(), s.items.rend()));
            ASSERT_EQ(a.get_Count(), s.items.size());
            if (a.get_IsSorted()) {
                ASSERT_TRUE(StrictlyAscending(s.items));
            }
        }
        ASSERT_EQ(s.set->get_IsEmpty(), expect.empty());
    }

    // Applies one random operation to s (and sometimes a second subject).
    void Step(Subject& s) {
        RecID id = PickId(s.max);
        switch (Uniform(0, 11)) {
            case 0: Include(s, id); break;
            case 1: Exclude(s, id); break;
            case 2: ASSERT_EQ(s.set->Contains(id), s.Expected().count(id) == 1) << id; break;
            case 3: case 4: case 5: InPlace(s); break;
            case 6: NewSet(s); break;
            case 7: Ranges(s); break;
            case 8: Invert(s); break;
            case 9: Conversions(s); break;
            case 10: CloneAndCompare(s); break;
            case 11: if (s.IsBits()) Resize(s); break;
        }
    }

private:
    void Include(Subject& s, RecID id) {
        if (s.IsBits()) {
            bool fresh = id >= 1 && id <= s.max && s.bits.insert(id).second;
            ASSERT_EQ(s.set->Include(id), fresh) << id;
            return;
        }
        auto& a = static_cast<ArraySet&>(*s.set);
        bool present = std::find(s.items.begin(), s.items.end(), id) != s.items.end();
        if (!present) {
            if (a.get_IsSorted()) {
                s.items.insert(std::lower_bound(s.items.begin(), s.items.end(), id), id);
            } else {
                s.items.push_back(id);
            }
        }
        ASSERT_EQ(a.Include(id), !present) << id;
    }

    void Exclude(Subject& s, RecID id) {
        bool present;
        if (s.IsBits()) {
            present = s.bits.erase(id) == 1;
        } else {
            auto e = std::remove(s.items.begin(), s.items.end(), id);
            present = e != s.items.end();
            s.items.erase(e, s.items.end());
        }
        ASSERT_EQ(s.set->Exclude(id), present) << id;
    }

    enum class Op { kUnion, kIntersection, kDifference };

    // The expected result of s op other for the receiver's kind and order.
    void Apply(Subject& s, Model const& other, Op op) {
        if (s.IsBits()) {
            Model r;
            for (RecID id = 1; id <= s.max; ++id) {
                bool in = s.bits.count(id), on = other.count(id);
                if (op == Op::kUnion ? (in || on) : op == Op::kIntersection ? (in && on) : (in && !on)) r.insert(id);
            }
            s.bits = r;
            return;
        }
        if (op == Op::kUnion) {
            Model u(s.items.begin(), s.items.end());
            u.insert(other.begin(), other.end());
            s.items.assign(u.begin(), u.end());
            return;
        }
        bool keep = op == Op::kIntersection;
        Seq r;
        for (RecID v : s.items) {
            if ((other.count(v) == 1) == keep) r.push_back(v);
        }
        s.items = r;
    }

    void InPlace(Subject& s) {
        Subject o = MakeSubject(Uniform(0, 3) == 0 ? PickMax() : s.max);
        auto op = static_cast<Op>(Uniform(0, 2));
        Apply(s, o.Expected(), op);
        if (op == Op::kUnion) s.set->Union(*o.set);
        if (op == Op::kIntersection) s.set->Intersection(*o.set);
        if (op == Op::kDifference) s.set->Difference(*o.set);
        Check(o);  // the operand is left alone
    }

    void NewSet(Subject& s) {
        Subject o = MakeSubject(Uniform(0, 3) == 0 ? PickMax() : s.max);
        auto op = static_cast<Op>(Uniform(0, 2));
        Subject before = s;
        before.set = s.set->Clone();
        smart_ptr<Set> r;
        bool typed = s.set->get_Kind() == o.set->get_Kind();
        if (typed && s.IsBits()) {
            auto& a = static_cast<BitSet const&>(*s.set);
            auto& b = static_cast<BitSet const&>(*o.set);
            r = op == Op::kUnion ? Union(a, b) : op == Op::kIntersection ? Intersection(a, b) : Difference(a, b);
        } else if (typed) {
            auto& a = static_cast<ArraySet const&>(*s.set);
            auto& b = static_cast<ArraySet const&>(*o.set);
            r = op == Op::kUnion ? Union(a, b) : op == Op::kIntersection ? Intersection(a, b) : Difference(a, b);
        } else {
            Set const& a = *s.set;
            Set const& b = *o.set;
            r = op == Op::kUnion ? Union(a, b) : op == Op::kIntersection ? Intersection(a, b) : Difference(a, b);
        }
        Check(s);  // operands untouched
        Check(o);
        Subject result = before;
        result.set = r;
        Apply(result, o.Expected(), op);
        Check(result);
    }

    void Ranges(Subject& s) {
        RecID from = PickId(s.max), to = PickId(s.max);
        if (Uniform(0, 3) == 0) std::swap(from, to);
        bool include = Uniform(0, 1) == 0;
        if (s.IsBits()) {
            auto& b = static_cast<BitSet&>(*s.set);
            for (RecID id = std::max<RecID>(from, 1); id <= std::min(to, s.max) && from <= to; ++id) {
                if (include) s.bits.insert(id); else s.bits.erase(id);
            }
            if (include) b.IncludeRange(from, to); else b.ExcludeRange(from, to);
            return;
        }
        auto& a = static_cast<ArraySet&>(*s.set);
        s.items.erase(std::remove_if(s.items.begin(), s.items.end(), [&](RecID v) { return v >= from && v <= to; }),
                      s.items.end());
        a.ExcludeRange(from, to);
    }

    void Invert(Subject& s) {
        smart_ptr<BitSet> r = orx::Invert(*s.set, s.max);
        Model expect;
        Model in = s.Expected();
        for (RecID id = 1; id <= s.max; ++id) if (!in.count(id)) expect.insert(id);
        ASSERT_EQ(Members(*r), expect);
        ASSERT_EQ(r->get_Count(), expect.size());
        if (s.IsBits()) {
            static_cast<BitSet&>(*s.set).Invert();
            s.bits = expect;
        }
    }

    void Conversions(Subject& s) {
        Model in = s.Expected();
        RecID max = PickMax();
        smart_ptr<BitSet> b = ToBitSet(*s.set, max);
        Model clipped;
        for (RecID id : in) if (id >= 1 && id <= max) clipped.insert(id);
        ASSERT_EQ(Members(*b), clipped);
        ASSERT_EQ(b->get_MaxValue(), max);
        RecID limit = static_cast<RecID>(Uniform(0, in.size() + 2));
        smart_ptr<ArraySet> a = ToArraySet(*s.set, limit);
        Seq order = s.IsBits() ? Seq(in.begin(), in.end()) : s.items;
        order.resize(std::min<std::size_t>(order.size(), limit));
        ASSERT_EQ(Items(*a), order);
    }

    void CloneAndCompare(Subject& s) {
        smart_ptr<Set> c = s.set->Clone();
        ASSERT_TRUE(c->IsEqual(*s.set));
        ASSERT_TRUE(s.set->IsEqual(*c));
        // The other kind with the same members is equal too.
        Model in = s.Expected();
        Seq v(in.rbegin(), in.rend());
        ArraySet other(v.data(), static_cast<RecID>(v.size()));
        ASSERT_TRUE(s.set->IsEqual(other));
        ASSERT_TRUE(other.IsEqual(*s.set));
        // A copy is independent of the original.
        RecID extra = static_cast<RecID>(Uniform(1, s.max));
        bool had = in.count(extra);
        if (had) c->Exclude(extra); else c->Include(extra);
        ASSERT_EQ(s.set->Contains(extra), had);
        ASSERT_FALSE(c->IsEqual(*s.set));
        smart_ptr<Set> empty = s.set->MakeNewEmpty();
        ASSERT_TRUE(empty->get_IsEmpty());
        ASSERT_EQ(empty->get_Kind(), s.set->get_Kind());
    }

    void Resize(Subject& s) {
        RecID max = PickMax();
        static_cast<BitSet&>(*s.set).put_MaxValue(max);
        s.max = max;
        s.bits.erase(s.bits.upper_bound(max), s.bits.end());
    }

    std::mt19937 mRng;
};

TEST(RecordSetModel, RandomOperationsMatchModel) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        Runner r(seed);
        Subject s = r.MakeSubject(r.PickMax());
        for (int step = 0; step < 150; ++step) {
            SCOPED_TRACE(step);
            r.Step(s);
            if (::testing::Test::HasFatalFailure()) return;
            r.Check(s);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

}  // namespace
}  // namespace orx
