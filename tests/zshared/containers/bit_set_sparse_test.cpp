// Sparse bit sets clear their words a block at a time as members come. The
// cases put members at the edges of blocks and words, check what a sparse
// set answers without clearing the rest (count, tests, forward walks, a
// member out and in again), then turn it into an ordinary set by each
// operation that reads all its words and check that the members are still
// exactly the ones put in: no byte the allocator left behind may show.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "zshared/containers/array_set.h"
#include "zshared/containers/bit_set.h"

namespace orx {
namespace {

using Model = std::set<RecID>;

// The allocator hands the same bytes back soon after: fill them first, so
// a set that reads a block it never cleared sees ones.
smart_ptr<BitSet> DirtySparse(RecID maxValue) {
    std::size_t words = (static_cast<std::size_t>(maxValue) + 63) / 64;
    if (words) {
        auto* junk = new std::uint64_t[words];
        std::memset(junk, 0xFF, words * sizeof(std::uint64_t));
        delete[] junk;
    }
    return BitSet::MakeSparse(maxValue);
}

std::vector<RecID> Forward(BitSet const& s) {
    std::vector<RecID> v;
    for (RecID id = s.FindFirst(); id != 0 && v.size() <= s.get_MaxValue(); id = s.FindNext(id)) v.push_back(id);
    return v;
}

struct Shape {
    char const* name;
    RecID maxValue;
    std::vector<RecID> ids;
};

// A block is 8 words: 512 ids.
std::vector<Shape> const& Shapes() {
    static std::vector<Shape> const shapes = {
        {"Empty", 1000000, {}},
        {"BlockEdges", 1000000, {1, 512, 513, 1024, 4096, 4097, 8192, 500000, 999999, 1000000}},
        {"WholeBlocks", 3 * 512, {512, 513, 1024, 1025, 1536}},
        {"OnePartBlock", 100, {1, 63, 64, 65, 100}},
        {"LastBlockShort", 512 + 70, {512, 513, 576, 582}},
        {"ManyBlocks", 3 * 4096, {4096, 4097, 8192, 8193, 12288}},
        // A set of a few members keeps them as a list; at and past its
        // length it takes words, the members arriving out of order.
        {"FewAtTheListLength", 1000000, {700000, 3, 999999, 1, 64, 65, 512, 513}},
        {"FewPastTheListLength", 1000000, {700000, 3, 999999, 1, 64, 65, 512, 513, 2}},
    };
    return shapes;
}

void ExpectMembers(BitSet const& s, Model const& m, std::string const& where) {
    EXPECT_EQ(s.get_Count(), m.size()) << where;
    EXPECT_EQ(Forward(s), std::vector<RecID>(m.begin(), m.end())) << where;
    EXPECT_EQ(s.FindLast(), m.empty() ? 0 : *m.rbegin()) << where;
    for (RecID id : m) EXPECT_TRUE(s.Contains(id)) << where << " " << id;
}

TEST(SparseBitSet, AnswersWithoutClearingTheRest) {
    for (Shape const& shape : Shapes()) {
        SCOPED_TRACE(shape.name);
        smart_ptr<BitSet> s = DirtySparse(shape.maxValue);
        Model m(shape.ids.begin(), shape.ids.end());
        for (RecID id : shape.ids) EXPECT_TRUE(s->Include(id));
        for (RecID id : shape.ids) EXPECT_FALSE(s->Include(id));
        EXPECT_FALSE(s->Include(0));
        EXPECT_FALSE(s->Include(shape.maxValue + 1));
        EXPECT_EQ(s->get_Count(), m.size());
        EXPECT_EQ(s->get_IsEmpty(), m.empty());
        EXPECT_EQ(Forward(*s), std::vector<RecID>(m.begin(), m.end()));
        smart_ptr<SetIterator> it = s->MakeNewIterator();
        std::vector<RecID> walked;
        for (RecID id = it->First(); id != 0; id = it->Next()) walked.push_back(id);
        EXPECT_EQ(walked, std::vector<RecID>(m.begin(), m.end()));
        for (RecID id = 0; id <= shape.maxValue + 1; id += (id < 9000 ? 1 : 997))
            EXPECT_EQ(s->Contains(id), m.count(id) == 1) << id;
        // Ids that are no members, in cleared blocks and in others, stay out.
        for (RecID id = 2; id <= shape.maxValue; id += 2053) {
            if (!m.count(id)) {
                EXPECT_FALSE(s->Exclude(id)) << id;
            }
        }
        EXPECT_EQ(s->get_Count(), m.size());
        if (!m.empty()) {
            RecID first = *m.begin();
            EXPECT_TRUE(s->Exclude(first));
            EXPECT_FALSE(s->Contains(first));
            EXPECT_EQ(s->get_Count(), m.size() - 1);
            EXPECT_TRUE(s->Include(first));
        }
        std::vector<RecID> each;
        s->ForEach([&](RecID id) { each.push_back(id); });
        EXPECT_EQ(each, std::vector<RecID>(m.begin(), m.end()));
        EXPECT_TRUE(s->get_IsSparse());
        // Walking backward reads only the cleared blocks too.
        ExpectMembers(*s, m, "after FindLast");
        std::vector<RecID> back;
        for (RecID id = s->FindLast(); id != 0 && back.size() <= m.size(); id = s->FindPrev(id)) back.push_back(id);
        EXPECT_EQ(back, std::vector<RecID>(m.rbegin(), m.rend()));
        for (RecID before : {RecID{0}, RecID{1}, RecID{2}, RecID{513}, RecID{4097}, shape.maxValue, shape.maxValue + 1,
                             kMaxRecID}) {
            auto below = m.lower_bound(before);
            RecID const want = before == 0 || below == m.begin() ? 0 : *std::prev(below);
            EXPECT_EQ(s->FindPrev(before), want) << "before " << before;
        }
        EXPECT_TRUE(s->get_IsSparse());
    }
}

struct Turn {
    char const* name;
    // Reads all the words; returns the members the result must hold.
    std::function<Model(BitSet&, Model const&)> apply;
};

std::vector<Turn> const& Turns() {
    static std::vector<Turn> const turns = {
        {"ForEach",
         [](BitSet& s, Model const&) {
             Model got;
             s.ForEach([&](RecID id) { got.insert(id); });
             return got;
         }},
        {"Words",
         [](BitSet& s, Model const&) {
             Model got;
             std::uint64_t const* w = s.get_Words();
             for (std::size_t i = 0; i < s.get_WordCount(); ++i)
                 for (int b = 0; b < 64; ++b)
                     if ((w[i] >> b) & 1u) got.insert(static_cast<RecID>(i * 64 + b + 1));
             return got;
         }},
        {"RawBytes",
         [](BitSet& s, Model const&) {
             Model got;
             BitSet const& c = s;
             unsigned char const* bytes = c.get_BitsArray();
             for (std::size_t i = 0; i < c.get_ByteSize(); ++i)
                 for (int b = 0; b < 8; ++b)
                     if ((bytes[i] >> b) & 1u) got.insert(static_cast<RecID>(i * 8 + b + 1));
             return got;
         }},
        {"RawWriteAndRecount",
         [](BitSet& s, Model const& m) {
             unsigned char* bytes = s.get_BitsArray();
             bytes[0] |= 1u;
             s.RecountItems();
             Model want = m;
             if (s.get_MaxValue() >= 1) want.insert(1);
             return want;
         }},
        {"Clone", [](BitSet& s, Model const&) {
             smart_ptr<Set> c = s.Clone();
             Model got;
             static_cast<BitSet&>(*c).ForEach([&](RecID id) { got.insert(id); });
             return got;
         }},
        {"UnionWithOrdinary",
         [](BitSet& s, Model const& m) {
             BitSet other(s.get_MaxValue());
             other.Include(2);
             s.Union(other);
             Model want = m;
             if (s.get_MaxValue() >= 2) want.insert(2);
             return want;
         }},
        {"AsUnionArgument",
         [](BitSet& s, Model const& m) {
             BitSet other(s.get_MaxValue());
             other.Union(s);
             Model got;
             other.ForEach([&](RecID id) { got.insert(id); });
             EXPECT_EQ(got, m);
             return m;
         }},
        {"IntersectionWithAll",
         [](BitSet& s, Model const& m) {
             BitSet all(s.get_MaxValue());
             all.IncludeAll();
             s.Intersection(all);
             return m;
         }},
        {"CombineDifference",
         [](BitSet& s, Model const& m) {
             BitSet none(s.get_MaxValue());
             smart_ptr<BitSet> r = BitSet::Combine(s, none, BitSet::EOp::kDifference);
             Model got;
             r->ForEach([&](RecID id) { got.insert(id); });
             EXPECT_EQ(got, m);
             return m;
         }},
        {"InvertTwice",
         [](BitSet& s, Model const& m) {
             s.Invert();
             EXPECT_EQ(s.get_Count(), s.get_MaxValue() - m.size());
             s.Invert();
             return m;
         }},
        {"IncludeRange",
         [](BitSet& s, Model const& m) {
             s.IncludeRange(5000, 5003);
             Model want = m;
             for (RecID id = 5000; id <= 5003 && id <= s.get_MaxValue(); ++id) want.insert(id);
             return want;
         }},
        {"GrowCapacity",
         [](BitSet& s, Model const& m) {
             s.put_MaxValue(s.get_MaxValue() + 5000);
             return m;
         }},
        {"ClearAndRefill",
         [](BitSet& s, Model const&) {
             s.Clear();
             EXPECT_EQ(s.get_Count(), 0u);
             EXPECT_EQ(s.FindFirst(), 0u);
             s.Include(s.get_MaxValue());
             return Model{s.get_MaxValue()};
         }},
        {"Assign",
         [](BitSet& s, Model const& m) {
             BitSet copy;
             copy = s;
             Model got;
             copy.ForEach([&](RecID id) { got.insert(id); });
             EXPECT_EQ(got, m);
             return m;
         }},
    };
    return turns;
}

TEST(SparseBitSet, EveryFullReadSeesOnlyTheMembers) {
    for (Shape const& shape : Shapes()) {
        for (Turn const& turn : Turns()) {
            SCOPED_TRACE(std::string(shape.name) + " / " + turn.name);
            smart_ptr<BitSet> s = DirtySparse(shape.maxValue);
            for (RecID id : shape.ids) s->Include(id);
            Model m(shape.ids.begin(), shape.ids.end());
            Model want = turn.apply(*s, m);
            ExpectMembers(*s, want, turn.name);
        }
    }
}

// Readers of one result on several threads: some walk it as it is, some
// read all its words and so clear its remaining blocks while the others walk.
TEST(SparseBitSetThreads, ReadersMeetingAtTheFirstFullRead) {
    Shape const& shape = Shapes()[1];
    std::vector<RecID> want(shape.ids.begin(), shape.ids.end());
    for (int round = 0; round < 20; ++round) {
        smart_ptr<BitSet> s = DirtySparse(shape.maxValue);
        for (RecID id : shape.ids) s->Include(id);
        BitSet const& c = *s;
        std::vector<std::vector<RecID>> seen(6);
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t) {
            threads.emplace_back([&c, &seen, t] {
                if (t % 3 == 0) {
                    seen[t] = Forward(c);
                } else if (t % 3 == 1) {
                    c.ForEach([&](RecID id) { seen[t].push_back(id); });
                } else {
                    std::uint64_t const* w = c.get_Words();
                    for (std::size_t i = 0; i < c.get_WordCount(); ++i)
                        for (int b = 0; b < 64; ++b)
                            if ((w[i] >> b) & 1u) seen[t].push_back(static_cast<RecID>(i * 64 + b + 1));
                }
            });
        }
        for (auto& th : threads) th.join();
        for (auto const& v : seen) EXPECT_EQ(v, want);
        EXPECT_FALSE(c.get_IsSparse());
    }
}

}  // namespace
}  // namespace orx
