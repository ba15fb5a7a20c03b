// The table of powers of ten.
#include <gtest/gtest.h>

#include "functions/log10.h"

namespace orx {
namespace {

TEST(Log10Table, HoldsExactPowersOfTen) {
    init_log10();
    EXPECT_EQ(Log10[0], 1.0);
    EXPECT_EQ(Log10[1], 10.0);
    EXPECT_EQ(Log10[15], 1e15);
    EXPECT_DOUBLE_EQ(Log10[31], 1e31);
}

}  // namespace
}  // namespace orx
