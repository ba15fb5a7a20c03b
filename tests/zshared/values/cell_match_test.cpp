// The vector forms of the cell equality and range loops answer as the plain
// loops do, for every cell width, on keys whose bytes have the high bit set
// (where a signed pack or a sign-extended key would go wrong), with
// selections and NULL words that cover only part of the cells; the plain
// range loop answers as its one-cell test does.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "zshared/values/cell_match.h"

namespace orx {
namespace {

using cellmatch::Form;

// Compares the cell matching loops with a reference on pseudo-random cells. Cells come in words of
// 64, with one selection bit per cell and NULL words that may cover only the leading part. The
// equality tests take the plain loop as reference; the range tests build theirs cell by cell with
// RangePasses, so the plain loop is tested there too. Every run must agree on both the count and
// the output bits, and the entry points that take no form must give the same answer.
struct MatchCase {
    unsigned width;
    std::uint64_t key;
};

class CellMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(CellMatch, EveryFormAgreesWithThePlainLoop) {
    MatchCase const c = GetParam();
    constexpr std::size_t kWords = 37;
    // The seed depends only on the case, so a failing case repeats with the same cells.
    std::mt19937_64 rng(c.width * 1000 + c.key % 977);
    std::vector<char> cells(kWords * 64 * c.width + 1);
    char const* base = cells.data() + 1;  // unaligned on purpose
    for (std::size_t i = 0; i < kWords * 64; ++i) {
        // A third of the cells hold the key, the rest differ from it in one byte.
        std::uint64_t v = c.key;
        // The xor value is 1 to 255, never 0, and lands on a byte inside the width, so the changed
        // cell is sure to differ from the key. For width 2 the shift is 0 or 8.
        if (rng() % 3 != 0) v ^= std::uint64_t(1 + rng() % 255) << (8 * (rng() % c.width));
        std::memcpy(cells.data() + 1 + i * c.width, &v, c.width);
    }
    // There are 18 NULL words for 37 cell words; cells past the last NULL word count as not NULL.
    std::vector<std::uint64_t> sel(kWords), nulls(kWords / 2);
    // About one selection word in five is empty, and the or of two draws sets about three quarters
    // of the bits in the others. The and used for the NULL words sets about a quarter.
    for (auto& w : sel) w = rng() % 5 == 0 ? 0 : rng() | rng();
    sel[3] = ~std::uint64_t(0);
    for (auto& w : nulls) w = rng() & rng();
    // Bit 4 is set in each word beforehand, so a form that assigns its result instead of or-ing it
    // in shows up. The matches are therefore counted by the return value, not by the bits in the
    // output.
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
    // The call without a form must match the reference too, whichever loop it runs.
    EXPECT_EQ(cellmatch::MatchEqual(base, c.width, c.key, kWords, sel.data(), nulls.data(), nulls.size(), best.data()),
              wantCount);
    EXPECT_EQ(best, want);
}

// The generated names hold width and key, which must stay a unique pair because gtest refuses
// duplicate test names.
INSTANTIATE_TEST_SUITE_P(Widths, CellMatch,
                         ::testing::Values(MatchCase{1, 0}, MatchCase{1, 0x7F}, MatchCase{1, 0x80}, MatchCase{1, 0xFF},
                                           MatchCase{2, 0}, MatchCase{2, 0x8001}, MatchCase{2, 0xFFFF},
                                           MatchCase{4, 0}, MatchCase{4, 0x80000000u}, MatchCase{4, 0xFFFFFFFEu},
                                           MatchCase{4, 12345}, MatchCase{8, 0},
                                           MatchCase{8, 0x8000000000000001ull}, MatchCase{8, ~std::uint64_t(0)}),
    [](auto const& i) { return "Width" + std::to_string(i.param.width) + "Key" + std::to_string(i.param.key); });

struct RangeCase {
    unsigned width;
    std::uint64_t low, high;
    bool isSigned, outside;
};

class CellRangeMatch : public ::testing::TestWithParam<RangeCase> {};

TEST_P(CellRangeMatch, EveryFormAgreesWithTheOneCellTest) {
    RangeCase const c = GetParam();
    cellmatch::CellRange range{c.low, c.high, c.isSigned, c.outside};
    constexpr std::size_t kWords = 29;
    std::mt19937_64 rng(c.width * 7919 + c.low % 991 + c.high % 997 + c.outside);
    std::vector<char> cells(kWords * 64 * c.width + 3);
    char const* base = cells.data() + 3;  // unaligned on purpose
    // Bounds, their neighbours and the sign limits are where a wrong comparison shows. For width 1
    // the last two are 0x80 and 0x7F. A low of 0 makes low - 1 wrap to all ones, and the copy
    // below keeps just the cell's own bytes.
    std::uint64_t const interesting[] = {c.low, c.high, c.low - 1, c.high + 1, 0, ~std::uint64_t(0),
                                         std::uint64_t(1) << (8 * c.width - 1), (std::uint64_t(1) << (8 * c.width - 1)) - 1};
    for (std::size_t i = 0; i < kWords * 64; ++i) {
        // About half the cells take one of the eight edge values; purely random wide cells would
        // hardly ever hit a bound.
        std::uint64_t v = rng() % 2 ? interesting[rng() % 8] : rng();
        std::memcpy(cells.data() + 3 + i * c.width, &v, c.width);
    }
    std::vector<std::uint64_t> sel(kWords), nulls(kWords / 3);
    for (auto& w : sel) w = rng() % 5 == 0 ? 0 : rng() | rng();
    sel[2] = ~std::uint64_t(0);
    for (auto& w : nulls) w = rng() & rng();
    std::vector<std::uint64_t> want(kWords, 0x4);
    std::uint64_t wantCount = 0;
    for (std::size_t w = 0; w < kWords; ++w)
        for (unsigned j = 0; j < 64; ++j) {
            // Cleared first because the copy fills only width bytes. The cell reaches RangePasses
            // zero-extended even when the range is signed: 0xF0 is passed as 0xF0, not as a
            // negative number.
            std::uint64_t cell = 0;
            std::memcpy(&cell, base + (w * 64 + j) * c.width, c.width);
            // The size check comes first, since the NULL words end before the cell words do.
            bool selected = (sel[w] >> j & 1) && !(w < nulls.size() && (nulls[w] >> j & 1));
            if (selected && cellmatch::RangePasses(range, c.width, cell)) {
                ++wantCount;
                want[w] |= std::uint64_t(1) << j;
            }
        }
    for (Form form : {Form::kPlain, Form::kSse2, Form::kAvx2}) {
        if (!cellmatch::HasForm(form)) continue;
        std::vector<std::uint64_t> got(kWords, 0x4);
        std::uint64_t count = cellmatch::MatchRangeAs(form, base, c.width, range, kWords, sel.data(), nulls.data(),
                                                      nulls.size(), got.data());
        EXPECT_EQ(count, wantCount) << "form " << int(form);
        EXPECT_EQ(got, want) << "form " << int(form);
    }
    std::vector<std::uint64_t> best(kWords, 0x4);
    cellmatch::MatchRange(base, c.width, range, kWords, sel.data(), nulls.data(), nulls.size(), best.data());
    EXPECT_EQ(best, want);
    // Each range case must let some cell pass, or agreement between the forms would prove little.
    EXPECT_GT(wantCount, 0u);
}

constexpr std::uint64_t kAll = ~std::uint64_t(0);

// Bounds are raw cell bits, read by the signed flag: for width 1, signed 0xF0 to 0x10 means -16 to
// 16, and for width 8, kAll - 5 is -6. The unsigned case 0x90 to 0x10 is an empty range, so with
// outside set every cell passes.
INSTANTIATE_TEST_SUITE_P(
    Widths, CellRangeMatch,
    ::testing::Values(RangeCase{1, 0, 0x7F, false, false}, RangeCase{1, 0x80, 0x7F, true, false},
                      RangeCase{1, 0xF0, 0x10, true, false}, RangeCase{1, 0x10, 0xF0, false, true},
                      RangeCase{1, 0x42, 0x42, false, true}, RangeCase{1, 0x90, 0x10, false, true},
                      RangeCase{2, 0x8000, 0x7FFF, true, false}, RangeCase{2, 0xFFF0, 0x0005, true, false},
                      RangeCase{2, 5, 0xFFFF, false, false}, RangeCase{2, 0, 0, true, true},
                      RangeCase{4, 0x80000000u, 0xFFFFFFFFu, true, false}, RangeCase{4, 1, 0x7FFFFFFFu, true, true},
                      RangeCase{4, 0, 499, false, false}, RangeCase{4, 500, 0xFFFFFFFFu, false, false},
                      RangeCase{4, 7, 7, false, true}, RangeCase{8, kAll - 5, 5, true, false},
                      RangeCase{8, 0, kAll >> 1, false, false}, RangeCase{8, std::uint64_t(1) << 63, kAll, true, true},
                      RangeCase{8, 12345, 12345, false, true}),
    [](auto const& i) {
        RangeCase const& c = i.param;
        // Signedness and side are part of the name, so cases with equal bounds can still differ in
        // name.
        return "Width" + std::to_string(c.width) + (c.isSigned ? "Signed" : "Unsigned") + (c.outside ? "Outside" : "Inside") +
               std::to_string(c.low) + "To" + std::to_string(c.high);
    });

TEST(CellMatch, AnEmptyRangePassesNothingAndItsOutsideEverything) {
    std::vector<char> cells(64 * 4);
    for (unsigned i = 0; i < 64; ++i) {
        // The factor puts i in both the top six bits and the low bits, so cells from i = 32 on
        // have the sign bit set and both signed halves are covered.
        std::uint32_t v = i * 0x04000001u;
        std::memcpy(cells.data() + 4 * i, &v, 4);
    }
    std::uint64_t sel = ~std::uint64_t(0), out = 0;
    for (bool isSigned : {false, true}) {
        // low above high in the cells' order: for signed cells 5 > -3.
        cellmatch::CellRange empty{5, isSigned ? std::uint64_t(-3) & 0xFFFFFFFFu : 3, isSigned, false};
        out = 0;
        EXPECT_EQ(cellmatch::MatchRange(cells.data(), 4, empty, 1, &sel, nullptr, 0, &out), 0u);
        EXPECT_EQ(out, 0u);
        empty.outside = true;
        // Inverting an empty range passes all 64 selected cells; the null pointer goes with a
        // count of 0 NULL words.
        EXPECT_EQ(cellmatch::MatchRange(cells.data(), 4, empty, 1, &sel, nullptr, 0, &out), 64u);
        EXPECT_EQ(out, ~std::uint64_t(0));
    }
}

TEST(CellMatch, NothingSelectedTouchesNothing) {
    std::vector<char> cells(64 * 4, 0);
    // Every cell is zero and so is the key, so only the empty selection keeps the cells from
    // matching.
    std::uint64_t sel = 0, out = 0;
    EXPECT_EQ(cellmatch::MatchEqual(cells.data(), 4, 0, 1, &sel, nullptr, 0, &out), 0u);
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(cellmatch::MatchEqual(cells.data(), 3, 0, 1, &sel, nullptr, 0, &out), 0u);  // no such width
}

}  // namespace
}  // namespace orx
