// A column's new name written into a stored condition text: the words and
// delimited names of the column change, qualifiers, function names, typed
// literals, string literals and comments stay.
#include <gtest/gtest.h>

#include "sql/definition/column_rename_in_text.h"

namespace orx::zsql::test {
namespace {

TEST(ColumnRenameInText, OnlyTheColumnsReferencesChange) {
    struct Case {
        char const* text;
        bool caseSensitive;
        char const* expected;
    } const cases[] = {
        {"a > 0", false, "\"n\" > 0"},
        {"A > 0 AND a < 9", false, "\"n\" > 0 AND \"n\" < 9"},
        {"A > 0 AND a < 9", true, "A > 0 AND \"n\" < 9"},
        {"\"a\" <> 'a'", false, "\"n\" <> 'a'"},
        {"`a` = 1", false, "\"n\" = 1"},
        {"t.a = 1", false, "t.\"n\" = 1"},
        {"a.b = 1", false, "a.b = 1"},
        {"a(b) > ab", false, "a(b) > ab"},
        {"abs(a) < 5 -- a comment naming a\n", false, "abs(\"n\") < 5 -- a comment naming a\n"},
        {"/* a */ a IS NULL OR a > 0", false, "/* a */ \"n\" IS NULL OR \"n\" > 0"},
        {"b > 0", false, "b > 0"},
        {"'it''s a' = a", false, "'it''s a' = \"n\""},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(RenameColumnInText(String::fromUtf8(c.text), String("a"), String("n"), c.caseSensitive).toUtf8(),
                  c.expected)
            << c.text;
    }
    // The table's name where it qualifies a column, and nowhere else.
    EXPECT_EQ(RenameQualifierInText(String("t.a > 0 AND t > 1 AND x.t.a = 2 AND T.b = \"t\".c"), String("t"),
                                    String("t2"), false)
                  .toUtf8(),
              "\"t2\".a > 0 AND t > 1 AND x.t.a = 2 AND \"t2\".b = \"t2\".c");
    // A column named as a keyword that begins a typed literal: the literal stays.
    EXPECT_EQ(RenameColumnInText(String("date > DATE '2024-01-01'"), String("date"), String("d"), false).toUtf8(),
              "\"d\" > DATE '2024-01-01'");
}

}  // namespace
}  // namespace orx::zsql::test
