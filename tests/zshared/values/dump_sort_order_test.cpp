// The text form of the dump sort order: each order's text reads back as that
// order, and a text that names no order is refused.
#include "zshared/values/dump_sort_order.h"

#include <gtest/gtest.h>

#include "zshared/errors/exception.h"

namespace orx {
namespace {

TEST(DumpSortOrderText, RoundTripsAndRefusesOtherTexts) {
    for (EDumpSortOrder order : {kDumpSortOrder_Creation, kDumpSortOrder_Name})
        EXPECT_EQ(String2DumpSortOrder(DumpSortOrder2String(order)), order);
    EXPECT_EQ(DumpSortOrder2String(kDumpSortOrder_Name).toUtf8(), "Name");
    EXPECT_EQ(String2DumpSortOrder(String("name")), kDumpSortOrder_Name);
    EXPECT_EQ(String2DumpSortOrder(String("CREATION")), kDumpSortOrder_Creation);
    EXPECT_EQ(String2DumpSortOrder(String("1")), kDumpSortOrder_Name);
    EXPECT_EQ(String2DumpSortOrder(String("0")), kDumpSortOrder_Creation);
    EXPECT_TRUE(DumpSortOrder2String(static_cast<EDumpSortOrder>(7)).isEmpty());
    for (char const* bad : {"", "Names", "2", "by name"}) {
        SCOPED_TRACE(bad);
        try {
            String2DumpSortOrder(String(bad));
            ADD_FAILURE() << "accepted";
        } catch (xException const& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x22023u);
        }
    }
}

}  // namespace
}  // namespace orx
