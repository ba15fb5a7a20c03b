// Ordered binary links: a record's whole list at once in the caller's
// order, mirrored on the other side, checked before any change, and kept
// across reopening.
#include "links/binary_link_fixture.h"

namespace orx::test {
namespace {

// Replaces whole lists through LinkRecords2 and reads them back from both sides. The first
// argument is the record that owns the list: a left record for many-to-many and one-to-many, a
// right record for many-to-one. Items checks the order of a list, and PairsOf checks which pairs
// exist at all. A refused call must leave the earlier pairs untouched, so the failure cases
// compare the contents again afterwards.
class OrderedLink : public BinaryLinkTest {
protected:
    static smart_ptr<ArraySet> List(std::vector<RecID> const& ids) {
        smart_ptr<ArraySet> set(new ArraySet);
        // Duplicates are kept, because a test needs a list such as {3, 3} to reach LinkRecords2
        // unchanged.
        for (RecID id : ids) set->Append(id);
        return set;
    }
    static I_Link2_WithOrder* Ordered(I_Link* link) {
        return static_cast<I_Link2_WithOrder*>(link->QueryInterface(I_Link2_WithOrder::kIID));
    }
};

TEST_F(OrderedLink, ManyToManyTakesTheListInItsOrder) {
    MakeTables(10);
    smart_ptr<I_Link> link = MakeLink(AllKinds()[1]);
    I_Link2* two = Two(link.get());
    // 4 is linked before 3 so that the order of linking differs from the order of RecIDs.
    LinkPair(link.get(), 1, 4);
    LinkPair(link.get(), 1, 3);
    EXPECT_EQ(Items(two->FindLinkedFrom1ToMany(1)), "4,3");  // in the order linked
    // The new list replaces the old one: 3 stays but moves to second place, 4 is dropped, and 7
    // and 9 are added. The lookups from the right must show the same, so 4 has no left record any
    // more.
    Ordered(link.get())->LinkRecords2(1, List({7, 3, 9}));
    EXPECT_EQ(Items(two->FindLinkedFrom1ToMany(1)), "7,3,9");
    EXPECT_EQ(Items(two->FindLinkedFromManyTo1(3)), "1");
    EXPECT_EQ(Items(two->FindLinkedFromManyTo1(4)), "null");
    EXPECT_EQ(Items(two->FindLinkedFromManyTo1(7)), "1");
    EXPECT_EQ(link->get_Count(), 3u);
    Ordered(link.get())->LinkRecords2(2, List({5, 1}));
    EXPECT_EQ(Items(two->FindLinkedFrom1ToMany(2)), "5,1");
    EXPECT_TRUE(Sound(link.get()));
    Reopen();
    // The link has to be fetched again after Reopen, and its order interface asked for anew, since
    // the earlier pointers came from the database before reopening.
    link = db->get_Link(String("lk"));
    ASSERT_NE(Ordered(link.get()), nullptr);
    EXPECT_EQ(Items(Two(link.get())->FindLinkedFrom1ToMany(1)), "7,3,9");
    EXPECT_EQ(Items(Two(link.get())->FindLinkedFrom1ToMany(2)), "5,1");
    EXPECT_TRUE(Sound(link.get()));
}

TEST_F(OrderedLink, ManyToOneKeepsTheLeftRecordsOfARightRecord) {
    MakeTables(10);
    smart_ptr<I_Link> link = MakeLink(AllKinds()[3]);
    I_Link2* two = Two(link.get());
    // Here the list belongs to right record 9 and holds left records, each of which can have only
    // one right record.
    Ordered(link.get())->LinkRecords2(9, List({5, 2, 7}));
    EXPECT_EQ(Items(two->FindLinkedFromManyTo1(9)), "5,2,7");
    for (RecID l : {5, 2, 7}) EXPECT_EQ(Items(two->FindLinkedFrom1ToMany(l)), "9");
    // The same records in another order are taken.
    Ordered(link.get())->LinkRecords2(9, List({7, 5, 2}));
    EXPECT_EQ(Items(two->FindLinkedFromManyTo1(9)), "7,5,2");
    // A left record linked elsewhere stops the call before any change.
    LinkPair(link.get(), 3, 8);
    // Record 1 is free and comes first, but 3 is linked to 8. The call must refuse without linking
    // 1, and the error names 3.
    EXPECT_EQ(Failure([&] { Ordered(link.get())->LinkRecords2(9, List({1, 3})); }), "0x81519 lk 3");
    EXPECT_EQ(Items(two->FindLinkedFromManyTo1(9)), "7,5,2");
    // Those that leave the list are unlinked.
    Ordered(link.get())->LinkRecords2(9, List({5}));
    EXPECT_EQ(Items(two->FindLinkedFrom1ToMany(7)), "null");
    EXPECT_EQ(Items(two->FindLinkedFrom1ToMany(2)), "null");
    // Left record 5 stays with 9, and (3, 8) is untouched because it belongs to another right
    // record.
    EXPECT_EQ(PairsOf(link.get()), (Pairs{{5, 9}, {3, 8}}));
    EXPECT_TRUE(Sound(link.get()));
}

TEST_F(OrderedLink, OneToManyMirrorsTheListInItsColumn) {
    MakeTables(10);
    smart_ptr<I_Link> link = MakeLink(AllKinds()[5]);
    I_Link2* two = Two(link.get());
    LinkPair(link.get(), 1, 5);
    LinkPair(link.get(), 1, 6);
    EXPECT_EQ(Items(two->FindLinkedFrom1ToMany(1)), "5,6");
    // 5 and 6 change places and 8 is new, so this one call both reorders and adds.
    Ordered(link.get())->LinkRecords2(1, List({6, 5, 8}));
    EXPECT_EQ(Items(two->FindLinkedFrom1ToMany(1)), "6,5,8");
    EXPECT_EQ(Items(two->FindLinkedFromManyTo1(8)), "1");
    Ordered(link.get())->LinkRecords2(1, List({8}));
    EXPECT_EQ(PairsOf(link.get()), (Pairs{{1, 8}}));
    // A null list unlinks everything the record had.
    Ordered(link.get())->LinkRecords2(1, nullptr);
    EXPECT_EQ(link->get_Count(), 0u);
    EXPECT_TRUE(Sound(link.get()));
}

TEST_F(OrderedLink, EveryCheckComesBeforeAnyChange) {
    MakeTables(5);
    smart_ptr<I_Link> link = MakeLink(AllKinds()[5]);
    // This pair makes right record 2 taken for the last case below, and it is also the state that
    // must survive each refusal.
    LinkPair(link.get(), 1, 2);
    struct Case {
        RecID id;
        std::vector<RecID> list;
        char const* failure;
    };
    // In turn: a left record beyond the five, a missing right record after a valid one, a
    // duplicate in the list, and a right record that left record 1 already holds. In the second
    // and third cases a list written too early would lose (1,2).
    for (Case const& c : {Case{6, {1}, "0x70504 6 L"}, Case{1, {3, 9}, "0x70504 9 R"},
                          Case{1, {3, 3}, "0x81518 lk 1 3"}, Case{3, {2}, "0x81519 lk 2"}})
        EXPECT_EQ(Failure([&] { Ordered(link.get())->LinkRecords2(c.id, List(c.list)); }), c.failure) << c.failure;
    EXPECT_EQ(PairsOf(link.get()), (Pairs{{1, 2}}));
    db->Close();
    db = NewDatabase();
    // Read-only has to be set before Open, on a new database object.
    db->put_IsReadOnly(true);
    db->Open();
    link = db->get_Link(String("lk"));
    EXPECT_EQ(Failure([&] { Ordered(link.get())->LinkRecords2(1, List({3})); }), "0x51503");
    EXPECT_EQ(Failure([&] { LinkPair(link.get(), 1, 3); }), "0x51503");
    // The pair (1,2) exists, so this refusal comes from the read-only state and not from a missing
    // pair.
    EXPECT_EQ(Failure([&] { UnlinkPair(link.get(), 1, 2); }), "0x51503");
    EXPECT_EQ(PairsOf(link.get()), (Pairs{{1, 2}}));
}

}  // namespace
}  // namespace orx::test
