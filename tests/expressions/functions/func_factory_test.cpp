// The built-in function registry.
#include <gtest/gtest.h>

#include "expressions/functions/func_factory.h"

namespace orx {
namespace {

ENode_Func* MakeNothing() { return nullptr; }

TEST(FuncFactory, RegisterLowerCasesAndRefusesADuplicate) {
    FuncFactoryMap map;
    EXPECT_TRUE(RegisterFunc(String("ABS"), &MakeNothing, map));
    // The second name collides only once lower-cased. Its null maker would surface in the mMaker
    // check below if a refused registration still overwrote the first entry.
    EXPECT_FALSE(RegisterFunc(String("abs"), nullptr, map));
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.begin()->first.toUtf8(), "abs");
    EXPECT_EQ(map.begin()->second.mMaker, &MakeNothing);
    EXPECT_EQ(map.begin()->second.mArrayResultType, 0u);
}

}  // namespace
}  // namespace orx
