// xException: the code and up to four arguments, in either text width,
// survive copying; the message comes from the installed hook.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "zshared/errors/exception.h"

namespace orx {
namespace {

// Gives an absent argument a visible text, so that it can be told from an empty one and no string
// is built from a null pointer.
std::u16string Arg(xException const& e, int i) {
    char16_t const* p = e.get_Arg(i);
    return p ? std::u16string(p) : std::u16string(u"<null>");
}

TEST(Exception, CarriesCodeAndArguments) {
    xException none(0x23503);
    EXPECT_EQ(none.get_ErrorCode(), 0x23503u);
    EXPECT_EQ(none.get_ArgCount(), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(none.get_Arg(i), nullptr);

    xException wide(0x51501, u"one", u"two", nullptr, u"four");
    // The null third argument still counts, because a later one follows; the fourth keeps its
    // position.
    EXPECT_EQ(wide.get_ArgCount(), 4);
    EXPECT_EQ(Arg(wide, 0), u"one");
    EXPECT_EQ(Arg(wide, 2), u"<null>");
    EXPECT_EQ(Arg(wide, 3), u"four");
    EXPECT_EQ(wide.get_Arg(4), nullptr);
    EXPECT_EQ(wide.get_Arg(-1), nullptr);

    xException narrow(0x0A000, "caf\xC3\xA9", "b");
    // Narrow texts are read as UTF-8: the two bytes C3 A9 become the single unit 00E9.
    EXPECT_EQ(Arg(narrow, 0), u"caf\u00E9");
    EXPECT_EQ(narrow.get_ArgCount(), 2);

    xException strings(0x62509, String(u"v"), String(u"t"), String(), String(u"x"));
    EXPECT_EQ(Arg(strings, 1), u"t");
    EXPECT_EQ(Arg(strings, 2), u"");  // an empty string is an argument, not an absent one
}

TEST(Exception, CopyAndAssignmentCarryEverything) {
    xException a(0x59501, u"path", u"reason");
    xException b(a);
    EXPECT_EQ(b.get_ErrorCode(), 0x59501u);
    EXPECT_EQ(Arg(b, 1), u"reason");
    EXPECT_NE(a.get_Arg(0), b.get_Arg(0));  // own copies of the texts
    xException c;
    c = a;
    EXPECT_EQ(c.get_ErrorCode(), 0x59501u);
    EXPECT_EQ(Arg(c, 0), u"path");
}

TEST(Exception, CaughtThroughTheStandardBase) {
    try {
        throw zsql::xZSQLException(0x42000, "near", "x");
    } catch (std::exception const& e) {
        EXPECT_NE(std::strstr(e.what(), "0x42000"), nullptr);
        EXPECT_NE(std::strstr(e.what(), "near"), nullptr);
    }
}

String FormatForTest(xException const& e) {
    String s(u"message ");
    s << e.get_Arg(0);
    return s;
}

TEST(Exception, MessageComesFromTheHook) {
    xException e(0x23503, u"arg");
    // This holds only while no hook is installed: without one the message is empty.
    EXPECT_TRUE(e.get_ErrorString().isEmpty());
    gpFormatErrorMessage = &FormatForTest;
    EXPECT_EQ(e.get_ErrorString().toUtf8(), "message arg");
    EXPECT_NE(std::strstr(e.what(), "message arg"), nullptr);
    // The hook is global and would otherwise go on shaping the messages of exceptions in later
    // tests. The checks above do not end the test on failure, so this line is still reached.
    gpFormatErrorMessage = nullptr;
}

}  // namespace
}  // namespace orx
