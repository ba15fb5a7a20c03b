// Searches over the hierarchy of a table linked to itself: descendants,
// ancestors and brothers on a level or up to it, as sets and as join
// arrays, a cycle with no level limit, and a big tree walked level by
// level on a small stack.
#include <thread>

#include "links/binary_link_fixture.h"
#include "links/recursive_search.h"
#include "support/thread_stack.h"

namespace orx::test {
namespace {

enum Search { kDescendants, kAncestors, kBrothers };

struct HierarchyCase {
    Search search;
    RecID start;
    std::uint32_t level;
    bool onLevel;
    bool withStart;
    char const* found;
};

// The tree A -> {B, C}, B -> {D, E}, C -> {F} as records 1 to 6.
class Hierarchy : public BinaryLinkTest {
protected:
    smart_ptr<I_Link> MakeTree(KindCase const& kind = AllKinds()[4]) {
        MakeTables(6);
        smart_ptr<I_Link> tree = MakeLink(kind, kOnDelete_SetNull, "tree", "L", "L");
        for (auto [parent, child] : std::vector<std::pair<RecID, RecID>>{{1, 2}, {1, 3}, {2, 4}, {2, 5}, {3, 6}})
            LinkPair(tree.get(), parent, child);
        return tree;
    }
    static Link2Ex_Imp& Ex(I_Link* link) { return *dynamic_cast<Link2Ex_Imp*>(link); }
    static smart_ptr<ArraySet> Find(Link2Ex_Imp& link, HierarchyCase const& c) {
        switch (c.search) {
            case kDescendants: return link.FindDescendants(c.start, c.level, c.onLevel, c.withStart);
            case kAncestors: return link.FindAncestors(c.start, c.level, c.onLevel, c.withStart);
            default: return link.FindBrothers(c.start, c.level, c.onLevel, c.withStart);
        }
    }
    // "start-found" per pair, and the levels.
    static std::string Joined(smart_ptr<ArraySet> const& join, ArraySet const& levels) {
        if (!join) return "null";
        std::string out;
        for (RecID i = 1; i + 1 <= join->get_Count(); i += 2)
            out += (i > 1 ? "," : "") + std::to_string(join->get_ItemAt(i)) + "-" +
                   std::to_string(join->get_ItemAt(i + 1));
        out += " /";
        for (RecID i = 1; i <= levels.get_Count(); ++i) out += " " + std::to_string(levels.get_ItemAt(i));
        return out;
    }
};

class TreeAnswers : public Hierarchy, public ::testing::WithParamInterface<HierarchyCase> {};

TEST_P(TreeAnswers, AsRecordSets) {
    smart_ptr<I_Link> tree = MakeTree();
    EXPECT_EQ(Items(Find(Ex(tree.get()), GetParam())), GetParam().found);
}

constexpr std::uint32_t kAll = kUnlimitedLevel;

std::string SearchName(::testing::TestParamInfo<HierarchyCase> const& i) {
    char const* const searches[] = {"Descendants", "Ancestors", "Brothers"};
    HierarchyCase const& c = i.param;
    return std::string(searches[c.search]) + "Of" + std::to_string(c.start) + (c.onLevel ? "OnLevel" : "ToLevel") +
           (c.level == kAll ? std::string("All") : std::to_string(c.level)) + (c.withStart ? "WithStart" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Tree, TreeAnswers,
    ::testing::Values(HierarchyCase{kDescendants, 1, 2, true, false, "4,5,6"},
                      HierarchyCase{kDescendants, 1, 2, false, false, "2,3,4,5,6"},
                      HierarchyCase{kDescendants, 1, 3, true, false, "null"},
                      HierarchyCase{kDescendants, 1, 3, false, false, "2,3,4,5,6"},
                      HierarchyCase{kDescendants, 1, kAll, true, false, "4,5,6"},
                      HierarchyCase{kDescendants, 1, kAll, false, false, "2,3,4,5,6"},
                      HierarchyCase{kDescendants, 1, 0, true, true, "1"},
                      HierarchyCase{kDescendants, 1, 0, true, false, "null"},
                      HierarchyCase{kDescendants, 2, 1, true, true, "4,5,2"},
                      HierarchyCase{kAncestors, 4, 2, false, false, "2,1"},
                      HierarchyCase{kAncestors, 4, 1, true, false, "2"},
                      HierarchyCase{kAncestors, 4, kAll, true, false, "1"},
                      HierarchyCase{kAncestors, 1, kAll, false, false, "null"},
                      HierarchyCase{kBrothers, 4, 1, true, false, "5"},
                      HierarchyCase{kBrothers, 4, 1, true, true, "4,5"},
                      HierarchyCase{kBrothers, 4, 2, true, false, "6"},
                      HierarchyCase{kBrothers, 4, 2, false, false, "5,6"},
                      HierarchyCase{kBrothers, 1, 1, true, false, "null"},
                      HierarchyCase{kBrothers, 1, 1, true, true, "1"}),
    SearchName);

TEST_F(Hierarchy, JoinArraysCarryTheLevels) {
    smart_ptr<I_Link> tree = MakeTree();
    Link2Ex_Imp& link = Ex(tree.get());
    struct Case {
        Search search;
        RecID start;
        std::uint32_t level;
        bool onLevel, withStart;
        char const* joined;
    };
    for (Case const& c : {Case{kDescendants, 1, 2, false, false, "1-2,1-3,1-4,1-5,1-6 / 1 1 2 2 2"},
                          Case{kDescendants, 1, 2, false, true, "1-2,1-3,1-4,1-5,1-6,1-1 / 1 1 2 2 2 0"},
                          Case{kDescendants, 1, kAll, true, false, "1-4,1-5,1-6 / 2 2 2"},
                          Case{kAncestors, 4, 2, false, false, "4-2,4-1 / 1 2"},
                          Case{kBrothers, 4, 2, true, false, "4-6 / 2"},
                          Case{kBrothers, 4, 2, false, false, "4-5,4-6 / 1 2"},
                          Case{kBrothers, 1, 1, true, false, "null"}}) {
        smart_ptr<ArraySet> levels(new ArraySet);
        smart_ptr<ArraySet> join =
            c.search == kDescendants ? link.FindDescendants_Alg_As_JoinArray(c.start, c.level, c.onLevel,
                                                                             c.withStart, levels.get())
            : c.search == kAncestors ? link.FindAncestors_Alg_As_JoinArray(c.start, c.level, c.onLevel, c.withStart,
                                                                           levels.get())
                                     : link.FindBrothers_Alg_As_JoinArray(c.start, c.level, c.onLevel, c.withStart,
                                                                          levels.get());
        std::string got = Joined(join, *levels);
        EXPECT_EQ(got == "null /" ? "null" : got, c.joined) << c.search << " " << c.start << " " << c.level;
    }
}

TEST_F(Hierarchy, SetsTablesAndLinksThatAreNoHierarchy) {
    smart_ptr<I_Link> tree = MakeTree();
    Link2Ex_Imp& link = Ex(tree.get());
    smart_ptr<ArraySet> set(new ArraySet);
    set->Append(3);
    set->Append(2);
    EXPECT_EQ(Items(link.FindDescendants(smart_ptr<Set>(set.get()), 1, true, false)), "4,5,6");
    EXPECT_EQ(Items(link.FindDescendants(smart_ptr<Set>(new ArraySet), 1, true, false)), "null");
    EXPECT_EQ(Items(tree->FindAncestors(6, Table("L").get(), 1, true, false)), "3");
    EXPECT_EQ(Failure([&] { tree->FindAncestors(6, Table("R").get(), 1, true, false); }), "0x81539 tree");
    smart_ptr<I_Link> between = MakeLink(AllKinds()[4]);
    EXPECT_EQ(Failure([&] { Ex(between.get()).FindDescendants(1, 1, true, false); }), "0x81539 lk");
}

// Records 1 -> 2 -> 3 -> 1 and 3 -> 4: every search without a limit ends.
TEST_F(Hierarchy, ACycleWithoutLimitEnds) {
    MakeTables(4);
    smart_ptr<I_Link> cycle = MakeLink(AllKinds()[0], kOnDelete_SetNull, "cycle", "L", "L");
    for (auto [parent, child] : std::vector<std::pair<RecID, RecID>>{{1, 2}, {2, 3}, {3, 1}, {3, 4}})
        LinkPair(cycle.get(), parent, child);
    Link2Ex_Imp& link = Ex(cycle.get());
    EXPECT_EQ(Items(link.FindDescendants(1, kAll, false, false)), "1,2,3,4");
    EXPECT_NE(link.FindDescendants(1, kAll, true, false), nullptr);
    EXPECT_EQ(Items(link.FindAncestors(4, kAll, false, false)), "3,2,1");
    EXPECT_NE(link.FindAncestors(4, kAll, true, false), nullptr);
    EXPECT_NE(link.FindBrothers(4, kAll, false, false), nullptr);
    // Above 3 the cycle is the whole generation: no other branch is left.
    EXPECT_EQ(Items(link.FindBrothers(4, kAll, true, false)), "null");
    smart_ptr<ArraySet> levels(new ArraySet);
    EXPECT_NE(link.FindDescendants_Alg_As_JoinArray(1, kAll, false, false, levels.get()), nullptr);
    EXPECT_NE(link.FindBrothers_Alg_As_JoinArray(4, kAll, false, false, levels.get()), nullptr);
    EXPECT_NE(link.FindAncestors_Alg_As_JoinArray(4, kAll, true, false, levels.get()), nullptr);
    // A given level walks exactly that many levels around the cycle.
    EXPECT_EQ(Items(link.FindDescendants(1, 4, true, false)), "2");
}

// A tree half deep (a chain) and half wide (a root with every other record
// as a child) walked on a thread with a small stack.
TEST_F(Hierarchy, ABigTreeNeedsNoDeepStack) {
#ifdef ZK_SANITIZED
    constexpr RecID kNodes = 10000;
#else
    constexpr RecID kNodes = 50000;
#endif
    // In memory: the table and the link.
    smart_ptr<I_TableEx> t = db->CreateTable(String("L"), kTableKindUser, kStorage_RAM);
    for (RecID i = 0; i < kNodes; ++i) t->AddRecord();
    smart_ptr<I_Link> tree = MakeLink(AllKinds()[4], kOnDelete_SetNull, "tree", "L", "L", true, kStorage_RAM);
    RecID half = kNodes / 2;
    for (RecID r = 2; r <= half; ++r) LinkPair(tree.get(), r - 1, r);        // the chain 1 -> 2 -> ... -> half
    for (RecID r = half + 1; r <= kNodes; ++r) LinkPair(tree.get(), 1, r);  // 1's wide children
    Link2Ex_Imp& link = Ex(tree.get());
    RecID descendants = 0, ancestors = 0;
    auto walk = [&] {
        smart_ptr<ArraySet> down = link.FindDescendants(1, kAll, false, false);
        descendants = down ? down->get_Count() : 0;
        smart_ptr<ArraySet> up = link.FindAncestors(half, kAll, false, false);
        ancestors = up ? up->get_Count() : 0;
    };
    RunOnStackOf(256 * 1024, walk);
    EXPECT_EQ(descendants, kNodes - 1);
    EXPECT_EQ(ancestors, half - 1);
}

}  // namespace
}  // namespace orx::test
