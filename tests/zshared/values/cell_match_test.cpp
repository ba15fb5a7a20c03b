// The vector forms of the cell equality loop answer as the plain loop does,
// for every cell width, on keys whose bytes have the high bit set (where a
// signed pack or a sign-extended key would go wrong), with selections and
// NULL words that cover only part of the cells.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "zshared/values/cell_match.h"

namespace orx {
namespace {

using cellmatch::Form;

struct MatchCase {
    unsigned width;
    std::uint64_t key;
};

class CellMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(CellMatch, EveryFormAgreesWithThePlainLoop) {
    MatchCase const c = GetParam();
    constexpr std::size_t kWords = 37;
    std::mt19937_64 rng(c.width * 1000 + c.key % 977);
    std::vector<char> cells(kWords * 64 * c.width + 1);
    char const* base = cells.data() + 1;  // unaligned on purpose
    for (std::size_t i = 0; i < kWords * 64; ++i) {
        // A third of the cells hold the key, the rest differ from it in one byte.
        std::uint64_t v = c.key;
        if (rng() % 3 != 0) v ^= std::uint64_t(1 + rng() % 255) << (8 * (rng() % c.width));
        std::memcpy(cells.data() + 1 + i * c.width, &v, c.width);
    }
    std::vector<std::uint64_t> sel(kWords), nulls(kWords / 2);
    for (auto& w : sel) w = rng() % 5 == 0 ? 0 : rng() | rng();
    sel[3] = ~std::uint64_t(0);
    for (auto& w : nulls) w = rng() & rng();
    std::vector<std::uint64_t> want(kWords, 0x10);  // or-ed into, never cleared
    std::uint64_t wantCount =
        cellmatch::MatchEqualAs(Form::kPlain, base, c.width, c.key, kWords, sel.data(), nulls.data(), nulls.size(),
                                want.data());
    EXPECT_GT(wantCount, 0u);
    for (Form form : {Form::kSse2, Form::kAvx2}) {
        if (!cellmatch::HasForm(form)) continue;
        std::vector<std::uint64_t> got(kWords, 0x10);
        std::uint64_t count = cellmatch::MatchEqualAs(form, base, c.width, c.key, kWords, sel.data(), nulls.data(),
                                                      nulls.size(), got.data());
        EXPECT_EQ(count, wantCount) << "form " << int(form);
        EXPECT_EQ(got, want) << "form " << int(form);
    }
    std::vector<std::uint64_t> best(kWords, 0x10);
    EXPECT_EQ(cellmatch::MatchEqual(base, c.width, c.key, kWords, sel.data(), nulls.data(), nulls.size(), best.data()),
              wantCount);
    EXPECT_EQ(best, want);
}

INSTANTIATE_TEST_SUITE_P(Widths, CellMatch,
                         ::testing::Values(MatchCase{1, 0}, MatchCase{1, 0x7F}, MatchCase{1, 0x80}, MatchCase{1, 0xFF},
                                           MatchCase{2, 0}, MatchCase{2, 0x8001}, MatchCase{2, 0xFFFF},
                                           MatchCase{4, 0}, MatchCase{4, 0x80000000u}, MatchCase{4, 0xFFFFFFFEu},
                                           MatchCase{4, 12345}, MatchCase{8, 0},
                                           MatchCase{8, 0x8000000000000001ull}, MatchCase{8, ~std::uint64_t(0)}));

TEST(CellMatch, NothingSelectedTouchesNothing) {
    std::vector<char> cells(64 * 4, 0);
    std::uint64_t sel = 0, out = 0;
    EXPECT_EQ(cellmatch::MatchEqual(cells.data(), 4, 0, 1, &sel, nullptr, 0, &out), 0u);
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(cellmatch::MatchEqual(cells.data(), 3, 0, 1, &sel, nullptr, 0, &out), 0u);  // no such width
}

}  // namespace
}  // namespace orx
