// TableScope: the first entry that goes by a name, through its index, as a
// walk of the entries finds it, while entries come and go at the end (as
// the joins of a statement add them), in the middle, and all at once.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "storage/tables/table_scope.h"

namespace orx {
namespace {

// The walk the index stands in for.
std::uint32_t FirstByWalk(TableScope const& scope, String const& name, bool caseSensitive) {
    for (std::uint32_t i = 1; i <= scope.get_Count(); ++i) {
        String const visible = scope.get_ItemAt(i)->get_VisibleName();
        if (caseSensitive ? visible == name : visible.caseCompare(name) == 0) return i;
    }
    return 0;
}

smart_ptr<TableOrAlias> Named(String const& alias) { return smart_ptr<TableOrAlias>(new TableOrAlias(nullptr, alias)); }

TEST(TableScope, FindsTheFirstEntryOfANameAsAWalkDoes) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 rng(seed);
        TableScope scope(10, kOwnItems);
        // Few names, in two cases, so that names repeat; "biad" and "duzu"
        // share a hash.
        auto name = [&](std::uint32_t r) {
            if (r % 13 == 0) return String(r % 2 ? u"biad" : u"duzu");
            std::string text = "t" + std::to_string(r % 40);
            if (r % 3 == 0) text[0] = 'T';
            return String::fromUtf8(text);
        };
        for (int step = 0; step < 3000; ++step) {
            std::uint32_t const r = rng();
            std::uint32_t const count = scope.get_Count();
            switch (r % 20) {
                case 0:
                    if (count) scope.RemoveItemAt(1 + rng() % count, false);
                    break;
                case 1:
                    scope.InsertAfterAt(Named(name(rng())), rng() % (count + 1));
                    break;
                case 2:
                    scope.SetItemsCount(count / 2);
                    break;
                case 3:
                    if (r % 7 == 0) scope.DisposeItems();
                    break;
                case 4:
                case 5:
                case 6:
                case 7:
                    if (count) scope.RemoveItemAt(count, false);
                    break;
                default:
                    scope.AddItem(Named(name(rng())));
            }
            String const probe = name(rng());
            for (bool caseSensitive : {false, true})
                ASSERT_EQ(scope.FindByName(probe, caseSensitive), FirstByWalk(scope, probe, caseSensitive))
                    << "seed " << seed << ", step " << step << ": " << probe.toUtf8()
                    << (caseSensitive ? " (exact)" : "");
        }
    }
}

TEST(TableScope, AnEmptyNameOrScopeFindsNothing) {
    TableScope scope(10, kOwnItems);
    EXPECT_EQ(scope.FindByName(String(u"a"), false), 0u);
    scope.AddItem(Named(String()));
    scope.AddItem(Named(String(u"a")));
    EXPECT_EQ(scope.FindByName(String(), false), 0u);
    EXPECT_EQ(scope.FindByName(String(u"A"), false), 2u);
    EXPECT_EQ(scope.FindByName(String(u"A"), true), 0u);
}

}  // namespace
}  // namespace orx
