// The random generator and the MurmurHash3 of zshared.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "zshared/codecs/murmur_hash.h"
#include "zshared/codecs/random.h"

namespace orx {
namespace {

// Checks the hash against known sums, whole and in pieces, then the generator for repeatable
// seeds, range and spread. A hasher collects bytes through Add until Calculate returns the sum and
// resets it. A generator is seeded either by Init or, when made without it, from a shared source
// that SeedRandomSource can restart.
TEST(MurMurHash, GivesTheReferenceValuesInAnyPieces) {
    struct Case {
        char const* text;
        std::uint32_t hash;
    } const cases[] = {
        {"", 0u},
        {"hello", 0x248bfa47u},
        {"The quick brown fox jumps over the lazy dog", 0x2e4ff723u},
    };
    for (Case const& c : cases) {
        std::size_t n = std::strlen(c.text);
        EXPECT_EQ(MurmurHash3_32(c.text, n), c.hash) << c.text;
        // Fed in pieces of every size, the hash is the same.
        for (std::size_t piece = 1; piece <= 5; ++piece) {
            MurMurHash h;
            // The last piece may be shorter: "hello" in twos goes in as 2, 2 and 1 bytes. The hash
            // mixes 4-byte blocks, so leftover bytes must carry over between calls.
            for (std::size_t at = 0; at < n; at += piece) h.Add(c.text + at, std::min(piece, n - at));
            EXPECT_EQ(h.Calculate(), c.hash) << c.text << " in pieces of " << piece;
        }
    }
    // Calculate starts a new run.
    MurMurHash h;
    h.Add("hello", 5);
    EXPECT_EQ(h.Calculate(), 0x248bfa47u);
    h.Add("hello", 5);
    EXPECT_EQ(h.Calculate(), 0x248bfa47u);
}

TEST(Random, FixedSeedsRepeatAndValuesStayBelowOne) {
    Random a, b;
    a.Init(7, 9);
    b.Init(7, 9);
    double sum = 0;
    for (int i = 0; i < 10000; ++i) {
        double v = a.Value();
        EXPECT_EQ(v, b.Value());
        ASSERT_GE(v, 0.0);
        ASSERT_LT(v, 1.0);
        sum += v;
    }
    // The mean of 10000 even draws strays by about 0.003, so 0.02 leaves wide room.
    EXPECT_NEAR(sum / 10000, 0.5, 0.02);
    Random c;
    c.Init(7, 10);
    // Seeded again because the loop has moved it on; first draws are compared.
    a.Init(7, 9);
    EXPECT_NE(a.Value(), c.Value());
}

TEST(Random, GeneratorsMadeTogetherDifferAndTheSourceCanRepeat) {
    std::set<double> firsts;
    for (int i = 0; i < 1000; ++i) firsts.insert(Random().Value());
    EXPECT_EQ(firsts.size(), 1000u);

    SeedRandomSource(42);
    double x = Random().Value();
    double y = Random().Value();
    // Restarting the source replays its seeds in order, so the first generator made matches x and
    // the second y.
    SeedRandomSource(42);
    EXPECT_EQ(Random().Value(), x);
    EXPECT_EQ(Random().Value(), y);
}

}  // namespace
}  // namespace orx
