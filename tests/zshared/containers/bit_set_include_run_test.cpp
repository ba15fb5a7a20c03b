// A run of ids included at once (an index's range search hands its record
// ids to its result so) must leave the set exactly as the same ids
// included one by one: the members, their count, the lowest member found
// from the hint, and, for a sparse set, no byte of a block it never
// cleared. The cases cross what changes the set's state within a run: a
// sparse set's short list of few members running out, ids 0 and past the
// capacity, ids already members, runs out of order, a set whose raw bits
// were written just before, members below the lowest so far.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "zshared/containers/bit_set.h"

namespace orx {
namespace {

enum class Start { kPlain, kSparse, kRawWritten };

struct RunCase {
    char const* name;
    Start start;
    RecID maxValue;
    std::vector<RecID> before;  // included one by one first
    std::vector<RecID> run;
};

// The allocator hands the same bytes back soon after: fill them first, so
// a sparse set that reads a block it never cleared sees ones.
smart_ptr<BitSet> Made(Start start, RecID maxValue) {
    if (start == Start::kSparse) {
        std::size_t const words = (static_cast<std::size_t>(maxValue) + 63) / 64;
        auto* junk = new std::uint64_t[words + 1];
        std::memset(junk, 0xFF, (words + 1) * sizeof(std::uint64_t));
        delete[] junk;
        return BitSet::MakeSparse(maxValue);
    }
    smart_ptr<BitSet> s(new BitSet(maxValue));
    if (start == Start::kRawWritten) {
        // Two members written straight into the bits; the count is the
        // set's to find again.
        unsigned char* bits = s->get_BitsArray();
        bits[0] |= 0x01;                            // id 1
        bits[(maxValue - 1) / 8] |= static_cast<unsigned char>(1u << ((maxValue - 1) % 8));  // id maxValue
    }
    return s;
}

std::vector<RecID> Members(BitSet const& s) {
    std::vector<RecID> v;
    s.ForEach([&](RecID id) { v.push_back(id); });
    return v;
}

void ExpectSame(BitSet const& got, BitSet const& want, std::string const& what) {
    EXPECT_EQ(got.get_Count(), want.get_Count()) << what;
    EXPECT_EQ(got.FindFirst(), want.FindFirst()) << what;
    EXPECT_EQ(got.FindLast(), want.FindLast()) << what;
    EXPECT_EQ(Members(got), Members(want)) << what;
    for (RecID id : Members(want)) EXPECT_TRUE(got.Contains(id)) << what << " id " << id;
}

std::vector<RunCase> const& Cases() {
    static std::vector<RunCase> const cases = {
        {"PlainAscending", Start::kPlain, 10000, {}, {5, 6, 7, 64, 65, 9999, 10000}},
        {"PlainDescending", Start::kPlain, 10000, {}, {10000, 4097, 513, 2, 1}},
        {"ZerosAndPastTheEnd", Start::kPlain, 1000, {}, {0, 1, 0, 1000, 1001, 4000000000u, 0}},
        {"AlreadyMembers", Start::kPlain, 1000, {10, 20, 30}, {10, 11, 20, 21, 30, 10}},
        {"BelowTheLowestMember", Start::kPlain, 100000, {50000, 60000}, {70000, 3, 49999}},
        {"EmptyRun", Start::kPlain, 100, {4}, {}},
        {"OnlyZeros", Start::kSparse, 100, {}, {0, 0, 0}},
        // A block is 8 words, 512 ids; the short list holds 8 members.
        {"SparseFewStayFew", Start::kSparse, 1000000, {}, {700000, 3, 999999}},
        {"SparseListRunsOutInTheRun", Start::kSparse, 1000000, {5},
         {700000, 3, 999999, 1, 64, 65, 512, 513, 2, 4095, 4096, 4097}},
        {"SparseWordsBeforeTheRun", Start::kSparse, 1000000, {1, 2, 3, 4, 5, 6, 7, 8, 9},
         {511, 512, 513, 1024, 1025, 999488, 1000000, 0, 1000001}},
        {"SparseBlockEdgesOutOfOrder", Start::kSparse, 3 * 512 + 70, {1536},
         {1606, 1537, 512, 513, 1, 1024, 1025, 1606}},
        {"RawWrittenThenRun", Start::kRawWritten, 5000, {}, {1, 2, 4999, 5000, 77}},
    };
    return cases;
}

TEST(BitSetIncludeRun, LeavesTheSetAsIncludesOneByOne) {
    for (RunCase const& c : Cases()) {
        SCOPED_TRACE(c.name);
        smart_ptr<BitSet> got = Made(c.start, c.maxValue);
        smart_ptr<BitSet> want = Made(c.start, c.maxValue);
        for (RecID id : c.before) {
            got->Include(id);
            want->Include(id);
        }
        got->IncludeRun(c.run.data(), c.run.size());
        for (RecID id : c.run) want->Include(id);
        ExpectSame(*got, *want, c.name);
        // A set grown by the run goes on as one grown by Include.
        got->Include(c.maxValue / 2 + 1);
        want->Include(c.maxValue / 2 + 1);
        EXPECT_EQ(got->Exclude(c.maxValue / 2 + 1), want->Exclude(c.maxValue / 2 + 1));
        ExpectSame(*got, *want, std::string(c.name) + " after more changes");
    }
}

// Runs of random ids, some repeated, some out of range, into sets of each
// start, a run of a search's length at a time, beside the same ids one by
// one: the members agree after every run.
TEST(BitSetIncludeRun, RandomRunsAgreeWithIncludes) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        Start const start = static_cast<Start>(seed % 3);
        RecID const maxValue = 1 + rng() % (seed % 2 ? 3000 : 300000);
        smart_ptr<BitSet> got = Made(start, maxValue);
        smart_ptr<BitSet> want = Made(start, maxValue);
        for (int round = 0; round < 12; ++round) {
            std::vector<RecID> run(rng() % 70);
            for (RecID& id : run) id = rng() % 16 == 0 ? 0 : static_cast<RecID>(rng() % (maxValue + 5));
            got->IncludeRun(run.data(), run.size());
            for (RecID id : run) want->Include(id);
            ExpectSame(*got, *want, "seed " + std::to_string(seed) + " round " + std::to_string(round));
        }
    }
}

}  // namespace
}  // namespace orx
