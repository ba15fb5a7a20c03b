// Binary links of every kind: linking, unlinking, counting and finding
// pairs in both directions with their refusals, the link power of "one"
// sides, ordered lists, and the files read back at open.
#include "links/binary_link_fixture.h"

namespace orx::test {
namespace {

class EveryKind : public BinaryLinkTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(EveryKind, LinksCountsAndFindsPairsBothWays) {
    MakeTables();
    smart_ptr<I_Link> link = MakeLink(GetParam());
    ASSERT_TRUE(link);
    I_Link2* two = Two(link.get());
    EXPECT_EQ(link->get_Kind(), 2u);
    EXPECT_EQ(two->get_LeftType(), GetParam().leftType);
    EXPECT_EQ(two->get_RightType(), GetParam().rightType);
    LinkPair(link.get(), 3, 5);
    LinkPair(link.get(), 4, 6);
    EXPECT_EQ(link->get_Count(), 2u);
    RecID pair[2] = {3, 5};
    EXPECT_TRUE(link->get_IsLinked(pair));
    pair[1] = 6;
    EXPECT_FALSE(link->get_IsLinked(pair));
    EXPECT_EQ(two->CountLinkedFrom1ToMany(3), 1u);
    EXPECT_EQ(two->CountLinkedFromManyTo1(6), 1u);
    EXPECT_EQ(two->CountLinkedFromManyTo1(7), 0u);
    EXPECT_EQ(Items(two->FindLinkedFrom1ToMany(4)), "6");
    EXPECT_EQ(Items(two->FindLinkedFromManyTo1(5)), "3");
    EXPECT_EQ(Items(two->FindLinkedFrom1ToMany(5)), "null");
    EXPECT_EQ(Items(two->FindAllLinkedInManyTable()), "5,6");
    EXPECT_EQ(Items(two->FindAllLinkedIn1Table()), "3,4");
    I_TableEx* l = Table("L").get();
    I_TableEx* r = Table("R").get();
    EXPECT_EQ(Items(link->FindLinked(3, l, r, kFromParentToChild)), "5");
    EXPECT_EQ(Items(link->FindLinked(6, r, l, kFromParentToChild)), "4");
    EXPECT_EQ(link->CountLinked(6, r, l, kFromParentToChild), 1u);

    // Refusals change nothing.
    EXPECT_EQ(Failure([&] { LinkPair(link.get(), 3, 5); }), "0x81518 lk 3 5");
    EXPECT_EQ(Failure([&] { LinkPair(link.get(), 11, 5); }), "0x70504 11 L");
    EXPECT_EQ(Failure([&] { LinkPair(link.get(), 1, 11); }), "0x70504 11 R");
    EXPECT_EQ(Failure([&] { UnlinkPair(link.get(), 3, 6); }), "0x81517 lk 3 6");
    EXPECT_EQ(Failure([&] { link->UnlinkRecords(1, nullptr, kFromParentToChild); }).substr(0, 7), "0x99513");
    EXPECT_EQ(PairsOf(link.get()), (Pairs{{3, 5}, {4, 6}}));

    UnlinkPair(link.get(), 3, 5);
    EXPECT_EQ(link->get_Count(), 1u);
    EXPECT_TRUE(Sound(link.get()));

    LinkPair(link.get(), 9, 1);
    Reopen();
    link = db->get_Link(String("lk"));
    ASSERT_TRUE(link);
    EXPECT_EQ(Two(link.get())->get_LeftType(), GetParam().leftType);
    EXPECT_EQ(PairsOf(link.get()), (Pairs{{4, 6}, {9, 1}}));
    EXPECT_EQ(link->get_Count(), 2u);
    EXPECT_TRUE(Sound(link.get()));
    EXPECT_EQ(link->QueryInterface(I_Link2_WithOrder::kIID) != nullptr, GetParam().ordered);
}

TEST_P(EveryKind, UnlinkingARecordTakesAllItsPairs) {
    MakeTables();
    smart_ptr<I_Link> link = MakeLink(GetParam());
    bool manyLeft = GetParam().leftType == 0, manyRight = GetParam().rightType == 0;
    LinkPair(link.get(), 1, 1);
    if (manyRight) LinkPair(link.get(), 1, 2);
    if (manyLeft) LinkPair(link.get(), 2, 1);
    LinkPair(link.get(), 3, 3);
    link->UnlinkRecords(1, Table("L").get(), kFromParentToChild);
    Pairs left = manyLeft ? Pairs{{2, 1}, {3, 3}} : Pairs{{3, 3}};
    EXPECT_EQ(PairsOf(link.get()), left);
    link->UnlinkRecords(3, Table("R").get(), kFromParentToChild);
    left.erase({3, 3});
    EXPECT_EQ(PairsOf(link.get()), left);
    EXPECT_EQ(Failure([&] { link->UnlinkRecords(1, Table("K").get(), kFromParentToChild); }).substr(0, 7),
              "0x99513");
    EXPECT_TRUE(Sound(link.get()));
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryKind, ::testing::ValuesIn(AllKinds()),
                         [](auto const& info) { return std::string(info.param.name); });

// A "one" side takes one linked record per record.
struct PowerCase {
    KindCase kind;
    std::vector<std::pair<RecID, RecID>> before;
    std::pair<RecID, RecID> pair;
    char const* failure;
};

class LinkPower : public BinaryLinkTest, public ::testing::WithParamInterface<PowerCase> {};

TEST_P(LinkPower, OneSidesTakeOneRecord) {
    MakeTables();
    smart_ptr<I_Link> link = MakeLink(GetParam().kind);
    Pairs expected;
    for (auto [l, r] : GetParam().before) {
        LinkPair(link.get(), l, r);
        expected.insert({l, r});
    }
    EXPECT_EQ(Failure([&] { LinkPair(link.get(), GetParam().pair.first, GetParam().pair.second); }),
              GetParam().failure);
    if (std::string(GetParam().failure) == "0") expected.insert(GetParam().pair);
    EXPECT_EQ(PairsOf(link.get()), expected);
    EXPECT_TRUE(Sound(link.get()));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LinkPower,
    ::testing::Values(PowerCase{AllKinds()[0], {{3, 5}, {4, 5}}, {3, 6}, "0"},
                      PowerCase{AllKinds()[2], {{4, 9}}, {4, 10}, "0x81519 lk 4"},
                      PowerCase{AllKinds()[2], {{4, 9}}, {5, 9}, "0"},
                      PowerCase{AllKinds()[3], {{4, 9}}, {4, 10}, "0x81519 lk 4"},
                      PowerCase{AllKinds()[4], {{3, 7}}, {4, 7}, "0x81519 lk 7"},
                      PowerCase{AllKinds()[4], {{3, 7}}, {3, 8}, "0"},
                      PowerCase{AllKinds()[5], {{3, 7}}, {4, 7}, "0x81519 lk 7"},
                      PowerCase{AllKinds()[6], {{3, 7}}, {3, 8}, "0x81519 lk 3"},
                      PowerCase{AllKinds()[6], {{3, 7}}, {4, 7}, "0x81519 lk 7"},
                      PowerCase{AllKinds()[6], {{3, 7}}, {4, 8}, "0"}),
    [](auto const& info) { return std::string(info.param.kind.name) + "_" + std::to_string(info.index); });

}  // namespace
}  // namespace orx::test

namespace orx::test {
namespace {

TEST_F(BinaryLinkTest, DroppingALinkOrATableTakesTheLinkWithItsFiles) {
    MakeTables(3);
    smart_ptr<I_Link> kept = MakeLink(AllKinds()[4], kOnDelete_SetNull, "kept");
    smart_ptr<I_Link> dropped = MakeLink(AllKinds()[0], kOnDelete_SetNull, "dropped");
    LinkPair(kept.get(), 1, 1);
    LinkPair(dropped.get(), 1, 1);
    Binary(dropped.get())->CreateKeyValue(String("s"), 0);
    std::uint32_t before = db->get_LinkCount();
    db->DropLink(dropped);
    EXPECT_FALSE(dropped->get_Exists());
    EXPECT_EQ(dropped->get_KeyValueCount(), 0u);
    EXPECT_EQ(db->get_LinkCount(), before - 1);
    EXPECT_EQ(Table("L")->get_Link(String("dropped")), nullptr);
    Reopen();
    EXPECT_EQ(db->get_Link(String("dropped")), nullptr);
    ASSERT_NE(db->get_Link(String("kept")), nullptr);
    db->DropTable(Table("R"));
    EXPECT_EQ(db->get_Link(String("kept")), nullptr);
    Reopen();
    EXPECT_EQ(db->get_Link(String("kept")), nullptr);
    EXPECT_EQ(Table("L")->get_LinkCount(), 0u);
}

}  // namespace
}  // namespace orx::test
