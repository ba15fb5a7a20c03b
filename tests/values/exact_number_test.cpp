// ExactNumber: integers and reals ordered by exact value, at the edges a
// double cannot hold: 2^53 + 1, 2^63 - 1 against 2^63, the unsigned top
// half, fractions beside integers, -0.0, the infinities and NaN.
#include "values/exact_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orx {
namespace {

// These are the result codes expected from CompareExact, which is compared with them directly.
// kNone is separate from kEq because a NaN has no order against a number, nor against another NaN.
constexpr std::uint32_t kEq = 0, kGt = 1, kLt = 2, kNone = 4;

TEST(ExactNumber, OrdersIntegersAndRealsByExactValue) {
    using N = ExactNumber;
    // Near 2^53 doubles lie two apart, so converting two53 + 1 to double would round it to two53
    // and lose the difference the first row expects. Near 2^63 the literal 9223372036854775807.0
    // itself rounds up to 2^63, which is why max - 1 must still come out below it.
    long long const two53 = 9007199254740992LL, max = std::numeric_limits<long long>::max(),
                    min = std::numeric_limits<long long>::min();
    double const inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    struct Case {
        N a, b;
        std::uint32_t order;
    } const cases[] = {
        {N::Signed(two53 + 1), N::Real(9007199254740992.0), kGt},
        {N::Signed(two53), N::Real(9007199254740992.0), kEq},
        {N::Signed(two53 - 1), N::Real(9007199254740992.0), kLt},
        {N::Signed(max), N::Real(9223372036854775808.0), kLt},
        {N::Signed(max - 1), N::Real(9223372036854775807.0), kLt},
        {N::Signed(min), N::Real(-9223372036854775808.0), kEq},
        {N::Signed(min + 1), N::Real(-9223372036854775808.0), kGt},
        {N::Signed(min), N::Real(-1e19), kGt},
        {N::Signed(0), N::Real(0.5), kLt},
        {N::Signed(1), N::Real(0.5), kGt},
        {N::Signed(-1), N::Real(-0.5), kLt},
        {N::Signed(0), N::Real(-0.5), kGt},
        {N::Signed(0), N::Real(-0.0), kEq},
        {N::Signed(max), N::Real(inf), kLt},
        {N::Signed(min), N::Real(-inf), kGt},
        {N::Signed(1), N::Real(nan), kNone},
        {N::Real(nan), N::Real(nan), kNone},
        {N::Unsigned(18446744073709551615ULL), N::Real(18446744073709551616.0), kLt},
        {N::Unsigned(9223372036854775808ULL), N::Real(9223372036854775808.0), kEq},
        {N::Unsigned(9223372036854775808ULL), N::Signed(max), kGt},
        {N::Unsigned(9223372036854775809ULL), N::Unsigned(9223372036854775808ULL), kGt},
        {N::Unsigned(9223372036854775808ULL), N::Real(0.5), kGt},
        {N::Unsigned(5), N::Signed(5), kEq},
        {N::Real(1e19), N::Unsigned(18446744073709551615ULL), kLt},
        {N::Real(2.5), N::Real(2.25), kGt},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a.get_Real() << " against " << c.b.get_Real());
        EXPECT_EQ(CompareExact(c.a, c.b), c.order);
        // Swapping the operands swaps kGt and kLt but leaves kEq and kNone as they are. The first
        // row gives kGt for 2^53 + 1 against 2^53, so the second call must give kLt.
        std::uint32_t const reversed = c.order == kGt ? kLt : c.order == kLt ? kGt : c.order;
        EXPECT_EQ(CompareExact(c.b, c.a), reversed);
    }
    // Equal values have one form, as set operations hash them.
    EXPECT_EQ(N::Real(9007199254740992.0).kind, N::kSigned);
    // 2^63 is one more than the largest signed value, so this whole number takes the unsigned
    // form.
    EXPECT_EQ(N::Real(9223372036854775808.0).kind, N::kUnsigned);
    // The form follows the value and not the factory used: 7 fits the signed range, so Unsigned(7)
    // has the same kind as Signed(7).
    EXPECT_EQ(N::Unsigned(7).kind, N::kSigned);
    EXPECT_EQ(N::Real(0.5).kind, N::kReal);
    // As a double, -0.0 has its sign bit set, so copying its bits would make it differ from
    // integer zero.
    EXPECT_EQ(N::Real(-0.0).bits, N::Signed(0).bits);
}

}  // namespace
}  // namespace orx
