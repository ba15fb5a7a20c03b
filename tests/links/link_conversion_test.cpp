// Moving link data between links: a link into a link of another kind, two
// links concatenated over a shared table, a link split over a middle table,
// and the texts and directions that describe a link.
#include "links/binary_link_fixture.h"
#include "links/link_conversion.h"
#include "links/link_texts.h"

namespace orx::test {
namespace {

// Moves link data between links and reads the result back as record pairs, pointer columns or
// texts. A conversion comes in two steps: a checks function refuses links that do not fit
// together, then a data function copies the pairs and leaves the source as it was. Conversion
// supplies the tables K and P for one source and one target; Concatenation supplies A, B and C,
// where C is the shared middle table. Failures are compared as text, the error code followed by
// the names of the links. Of the kinds used here, AllKinds()[0] is many-to-many, [4] one-to-many
// and [6] one-to-one.
class Conversion : public BinaryLinkTest {
protected:
    // K(id unique, name) with keys 100, 200, 300 and P(ptr, note) of four
    // records, all pointers NULL; a one-to-many binary link K -> P holds
    // (1,1), (1,2), (3,3).
    smart_ptr<I_Link> MakeSource() {
        MakeKeyAndPointer();
        // The ids differ from the RecIDs 1 to 3, so a test can tell which of the two a conversion
        // wrote.
        for (char const* id : {"100", "200", "300"}) Add(Table("K").get(), {{"id", id}});
        for (int i = 0; i < 4; ++i) Add(Table("P").get(), {{"note", "n"}});
        smart_ptr<I_Link> source = MakeLink(AllKinds()[4], kOnDelete_SetNull, "src", "K", "P");
        // Record 2 of K and record 4 of P stay without a partner, which gives the tests an empty
        // result and a null pointer. The pair (1,1) goes in before (1,2).
        for (auto [l, r] : std::vector<std::pair<RecID, RecID>>{{1, 1}, {1, 2}, {3, 3}}) LinkPair(source.get(), l, r);
        return source;
    }
    smart_ptr<I_Link> BinaryBetween(KindCase const& kind, char const* name, char const* left, char const* right) {
        return MakeLink(kind, kOnDelete_SetNull, name, left, right);
    }
};

TEST_F(Conversion, OneToManyIntoALinkOnValuesWritesKeysAndPointers) {
    smart_ptr<I_Link> source = MakeSource();
    I_TableEx* k = Table("K").get();
    I_TableEx* p = Table("P").get();
    smart_ptr<I_Link> target = LinkOnValues("onv", k->get_Field(String("id")), p->get_Field(String("ptr")), 1, 1);
    ASSERT_TRUE(target);
    ConvertLink_Checks(source, target);
    ConvertLinkData(source, target);
    // The conversion replaces the keys by the RecIDs of their records: 100, 200 and 300 become 1,
    // 2 and 3, also for record 2, which has no pair.
    EXPECT_EQ(Column(k, "id"), "1:1 2:2 3:3");
    // Each pointer takes the new key of its left partner: the pairs (1,1) and (1,2) put 1 into
    // records 1 and 2, (3,3) puts 3 into record 3, and record 4 stays null.
    EXPECT_EQ(Column(p, "ptr"), "1:1 2:1 3:3 4:<null>");
    // Key 2 has no partners, so the two links must agree on an empty result as well.
    for (RecID key : {1, 2, 3})
        EXPECT_EQ(Items(target->FindLinked(key, k, p, kFromParentToChild)),
                  Items(source->FindLinked(key, k, p, kFromParentToChild)));
    EXPECT_EQ(PairsOf(source.get()), (Pairs{{1, 1}, {1, 2}, {3, 3}}));  // the source keeps its pairs
}

TEST_F(Conversion, OneToManyIntoOneToOneStopsAtTheSecondRightRecord) {
    smart_ptr<I_Link> source = MakeSource();
    smart_ptr<I_Link> target = BinaryBetween(AllKinds()[6], "one", "K", "P");
    // The checks let a one-to-one target pass; whether the pairs fit it shows only while they are
    // copied.
    ConvertLink_Checks(source, target);
    EXPECT_EQ(Failure([&] { ConvertLinkData(source, target); }), "0x81519 one 1");
    // The pair copied before the failure stays in the target: (1,1) is there, and (1,2) was
    // refused because left record 1 was already taken.
    EXPECT_EQ(PairsOf(target.get()), (Pairs{{1, 1}}));
}

TEST_F(Conversion, IntoAnObjectPtrField) {
    smart_ptr<I_Link> source = MakeSource();
    smart_ptr<PropertyContainer> props = Props({{"Target", Table("K").get()}}, {{"OnDeletion", 1}});
    I_FieldEx* ref = AddField(Table("P").get(), "ref", kTypeObjectPtr, kFieldNullable | kFieldIndexed,
                              smart_ptr<I_PropertyContainer>(props.get()));
    // The field itself is the link, so it is asked for I_Link; no CreateLink call is involved.
    smart_ptr<I_Link> target(static_cast<I_Link*>(ref->QueryInterface(I_Link::kIID)));
    ConvertLink_Checks(source, target);
    ConvertLinkData(source, target);
    // An ObjectPtr holds RecIDs, so the pairs (1,1), (1,2) and (3,3) become the pointers 1, 1 and
    // 3.
    EXPECT_EQ(Column(Table("P").get(), "ref"), "1:1 2:1 3:3 4:<null>");
}

TEST_F(Conversion, PointersOfATargetKeyedByRecIDNameTheKeyRecords) {
    MakeKeyAndPointer();
    I_TableEx* k = Table("K").get();
    I_TableEx* p = Table("P").get();
    for (char const* id : {"100", "200", "300"}) Add(k, {{"id", id}});
    for (char const* ptr : {"100", "300", "<null>", "100"}) Add(p, {{"ptr", ptr}});
    AddField(p, "ptr2", kTypeULong, kFieldNullable | kFieldIndexed);
    smart_ptr<I_Link> source = LinkOnValues("byKey", k->get_Field(String("id")), p->get_Field(String("ptr")), 1, 1);
    // Temporary: the checks of a permanent link do not take RecID as a key.
    smart_ptr<I_Link> target =
        LinkOnValues("byRecID", k->get_Field(String("RecID")), p->get_Field(String("ptr2")), 1, 1, true);
    ASSERT_TRUE(source && target);
    ConvertLink_Checks(source, target);
    ConvertLinkData(source, target);
    // The source pointers are translated, not copied: 100 is the id of key record 1 and 300 that
    // of record 3, so 100, 300, null, 100 become 1, 3, null, 1.
    EXPECT_EQ(Column(p, "ptr2"), "1:1 2:3 3:<null> 4:1");
    EXPECT_EQ(Items(target->FindLinked(1, k, p, kFromParentToChild)), "1,4");
}

TEST_F(Conversion, ChecksComeInTheirOrder) {
    smart_ptr<I_Link> source = MakeSource();
    smart_ptr<I_Link> manyToMany = BinaryBetween(AllKinds()[0], "mm", "K", "P");
    smart_ptr<I_Link> reversed = BinaryBetween(AllKinds()[4], "rev", "P", "K");
    smart_ptr<I_Link> full = BinaryBetween(AllKinds()[4], "full", "K", "P");
    // One pair is enough to make this target count as filled.
    LinkPair(full.get(), 2, 4);
    smart_ptr<I_Link> empty = BinaryBetween(AllKinds()[0], "empty", "K", "P");
    struct Case {
        I_Link* source;
        I_Link* target;
        char const* failure;
    };
    // Several cases break more than one rule, and the code shows which check comes first: mm into
    // itself is reported as the same link, not as a many-to-many source. The last case passes, so
    // a one-to-many source may go into an empty many-to-many target.
    for (Case const& c : {Case{source.get(), source.get(), "0x81525 src src"},
                          Case{manyToMany.get(), manyToMany.get(), "0x81525 mm mm"},
                          Case{manyToMany.get(), empty.get(), "0x81527 mm empty"},
                          Case{source.get(), reversed.get(), "0x81528 src rev"},
                          Case{source.get(), full.get(), "0x81529 src full"},
                          Case{source.get(), empty.get(), "0"}})
        EXPECT_EQ(Failure([&] { ConvertLink_Checks(smart_ptr<I_Link>(c.source), smart_ptr<I_Link>(c.target)); }),
                  c.failure);
}

// Two one-to-many links from A and B into C, and their many-to-many target.
class Concatenation : public BinaryLinkTest {
protected:
    void SetUp() override {
        BinaryLinkTest::SetUp();
        for (char const* name : {"A", "B", "C"}) {
            AddField(db->CreateTable(String(name)).get(), "n", kTypeLong, kFieldNullable);
            // Three records per table take the RecIDs 1 to 3, so the next record added to any of
            // them gets 4.
            AddRecords(name, 3);
        }
        ac = MakeLink(AllKinds()[4], kOnDelete_SetNull, "ac", "A", "C");
        bc = MakeLink(AllKinds()[4], kOnDelete_SetNull, "bc", "B", "C");
        // The target is many-to-many because one A record can reach several B records through
        // different C records, and the reverse.
        ab = MakeLink(AllKinds()[0], kOnDelete_SetNull, "ab", "A", "B");
    }
    smart_ptr<I_Link> ac, bc, ab;
};

TEST_F(Concatenation, OuterRecordsSharingAMiddleRecordAreLinked) {
    LinkPair(ac.get(), 1, 1);
    LinkPair(ac.get(), 1, 2);
    LinkPair(bc.get(), 1, 1);
    LinkPair(bc.get(), 2, 2);
    ConvertLinks_To_MM_Checks(ac, bc, ab);
    Convert_LinksData_To_MM(ac, bc, ab);
    // C1 joins A1 with B1, and C2 joins A1 with B2.
    EXPECT_EQ(PairsOf(ab.get()), (Pairs{{1, 1}, {1, 2}}));
}

TEST_F(Concatenation, TwoPathsBetweenOnePairGiveOnePair) {
    LinkPair(ac.get(), 1, 1);
    LinkPair(ac.get(), 1, 2);
    LinkPair(bc.get(), 1, 1);
    LinkPair(bc.get(), 1, 2);
    LinkPair(bc.get(), 3, 3);
    // SetUp made only three records in A; the fourth has to exist before it can be linked.
    AddRecords("A", 1);
    LinkPair(ac.get(), 4, 3);
    Convert_LinksData_To_MM(ac, bc, ab);
    // C1 and C2 both lead from A1 to B1, yet the target gets that pair once and no duplicate error
    // stops the conversion. C3 adds A4 with B3.
    EXPECT_EQ(PairsOf(ab.get()), (Pairs{{1, 1}, {4, 3}}));
}

TEST_F(Concatenation, ChecksComeInTheirOrder) {
    smart_ptr<I_Link> oneToMany = MakeLink(AllKinds()[4], kOnDelete_SetNull, "om", "A", "B");
    smart_ptr<I_Link> cb = MakeLink(AllKinds()[0], kOnDelete_SetNull, "cb", "C", "B");
    smart_ptr<I_Link> ca = MakeLink(AllKinds()[4], kOnDelete_SetNull, "ca", "C", "A");
    smart_ptr<I_Link> aa = MakeLink(AllKinds()[0], kOnDelete_SetNull, "aa", "A", "C");
    struct Case {
        I_Link *first, *second, *target;
        char const* failure;
    };
    // The pair makes this target wrong in two ways, by its kind and by not being empty; the first
    // case expects the kind to be reported.
    LinkPair(oneToMany.get(), 1, 1);
    // In the order of the cases: a target that is not many-to-many, one source given twice, a
    // source that is also the target, a many-to-many source, sources whose right tables differ (C
    // and A), and a target between A and C instead of A and B. The third case also has a
    // many-to-many source, but the repeated link is found first.
    for (Case const& c : {Case{ac.get(), bc.get(), oneToMany.get(), "0x81532 ac, bc om"},
                          Case{ac.get(), ac.get(), ab.get(), "0x81525 ac, ac ab"},
                          Case{ab.get(), bc.get(), ab.get(), "0x81525 ab, bc ab"},
                          Case{cb.get(), bc.get(), ab.get(), "0x81527 cb, bc ab"},
                          Case{ac.get(), ca.get(), ab.get(), "0x81535 ac, ca ab"},
                          Case{ac.get(), bc.get(), aa.get(), "0x81528 ac, bc aa"}})
        EXPECT_EQ(Failure([&] {
                      ConvertLinks_To_MM_Checks(smart_ptr<I_Link>(c.first), smart_ptr<I_Link>(c.second),
                                                smart_ptr<I_Link>(c.target));
                  }),
                  c.failure);
    // ab is filled only now, so that the cases above met it empty.
    LinkPair(ab.get(), 2, 2);
    EXPECT_EQ(Failure([&] { ConvertLinks_To_MM_Checks(ac, bc, ab); }), "0x81529 ac, bc ab");
}

TEST_F(Concatenation, SplittingAddsAMiddleRecordPerPair) {
    // A -> B with three pairs, split over C.
    smart_ptr<I_Link> source = MakeLink(AllKinds()[0], kOnDelete_SetNull, "s", "A", "B");
    for (auto [l, r] : std::vector<std::pair<RecID, RecID>>{{1, 1}, {1, 2}, {3, 2}}) LinkPair(source.get(), l, r);
    RecID before = Table("C")->get_RecordCount();
    ConvertLink_Split_Checks(source, ac, bc);
    Convert_LinksData_Split_From_SingleLink(source, ac, bc);
    EXPECT_EQ(Table("C")->get_RecordCount(), before + 3);
    // Each source pair gets a middle record of its own, appended after C1 to C3: (1,1) goes
    // through C4, (1,2) through C5 and (3,2) through C6. Pair (1,2) thus becomes (1,5) in ac and
    // (2,5) in bc.
    EXPECT_EQ(PairsOf(ac.get()), (Pairs{{1, 4}, {1, 5}, {3, 6}}));
    EXPECT_EQ(PairsOf(bc.get()), (Pairs{{1, 4}, {2, 5}, {2, 6}}));
    EXPECT_EQ(PairsOf(source.get()), (Pairs{{1, 1}, {1, 2}, {3, 2}}));

    // The split has filled ac and bc, so the checks below need a fresh, empty link from A to C.
    smart_ptr<I_Link> ac2 = MakeLink(AllKinds()[4], kOnDelete_SetNull, "ac2", "A", "C");
    smart_ptr<I_Link> ab2 = MakeLink(AllKinds()[4], kOnDelete_SetNull, "ab2", "A", "B");
    struct Case {
        I_Link *first, *second;
        char const* failure;
    };
    // In order: the source used as a target, one target given twice, targets that do not meet in
    // one middle table (C and B), targets that both start at A while the source ends in B, and a
    // target that already holds pairs. In the fourth case ac holds pairs too, but its tables are
    // reported first.
    for (Case const& c : {Case{source.get(), bc.get(), "0x81525 s s, bc"}, Case{ac2.get(), ac2.get(), "0x81525 s ac2, ac2"},
                          Case{ac2.get(), ab2.get(), "0x81534 s ac2, ab2"},
                          Case{ac2.get(), ac.get(), "0x81528 s ac2, ac"},
                          Case{ac2.get(), bc.get(), "0x81529 s ac2, bc"}})
        EXPECT_EQ(Failure([&] {
                      ConvertLink_Split_Checks(source, smart_ptr<I_Link>(c.first), smart_ptr<I_Link>(c.second));
                  }),
                  c.failure);
}

TEST_F(Concatenation, BinaryLinksFillThemselves) {
    LinkPair(ac.get(), 1, 1);
    LinkPair(bc.get(), 2, 1);
    // C1 joins A1 with B2, which gives the pair (1,2).
    Binary(ab.get())->CopyLinksFrom(Two(ac.get()), Two(bc.get()));
    EXPECT_EQ(PairsOf(ab.get()), (Pairs{{1, 2}}));
    smart_ptr<I_Link> copy = MakeLink(AllKinds()[4], kOnDelete_SetNull, "copy", "A", "C");
    Binary(copy.get())->CopyLinksFrom(Two(ac.get()));
    EXPECT_EQ(PairsOf(copy.get()), (Pairs{{1, 1}}));
    // The second copy meets the pair left by the first. CopyLinksFrom refuses a filled target
    // itself, with no separate call of the checks.
    EXPECT_EQ(Failure([&] { Binary(copy.get())->CopyLinksFrom(Two(ac.get())); }), "0x81529 ac copy");
    smart_ptr<I_Link> ac2 = MakeLink(AllKinds()[4], kOnDelete_SetNull, "ac2", "A", "C");
    smart_ptr<I_Link> bc2 = MakeLink(AllKinds()[4], kOnDelete_SetNull, "bc2", "B", "C");
    Binary(ab.get())->CopyLinksTo(Two(ac2.get()), Two(bc2.get()));
    // The single pair (1,2) is split through a new C record with RecID 4, so ac2 gets (1,4) and
    // bc2 gets (2,4).
    EXPECT_EQ(PairsOf(ac2.get()), (Pairs{{1, 4}}));
    EXPECT_EQ(PairsOf(bc2.get()), (Pairs{{2, 4}}));
}

// ---- texts and directions ----------------------------------------------------------------

TEST_F(Conversion, TextsOfEveryKindOfLink) {
    MakeKeyAndPointer();
    MakeTables(1);
    I_TableEx* k = Table("K").get();
    I_TableEx* p = Table("P").get();
    smart_ptr<I_Link> onValues = LinkOnValues("onv", k->get_Field(String("id")), p->get_Field(String("ptr")), 1, 1);
    smart_ptr<I_Link> binary = MakeLink(AllKinds()[4]);
    smart_ptr<PropertyContainer> props = Props({{"Target", k}}, {{"OnDeletion", 1}});
    I_FieldEx* ref = AddField(p, "ref", kTypeObjectPtr, kFieldNullable | kFieldIndexed,
                              smart_ptr<I_PropertyContainer>(props.get()));
    auto* objectPtr = static_cast<I_Link*>(ref->QueryInterface(I_Link::kIID));
    struct Case {
        I_Link* link;
        char const *keys, *ptrs, *tables;
        bool described;
    };
    // A link on values ends each field name with a space, an ObjectPtr gives RecID and its own
    // field name without one, and a binary link has no fields to name, so its two texts are empty.
    for (Case const& c : {Case{onValues.get(), "id ", "ptr ", "K P ", true}, Case{binary.get(), "", "", "L R ", false},
                          Case{objectPtr, "RecID", "ref", "K P ", true}}) {
        EXPECT_EQ(LinkKeys2String(c.link).toUtf8(), c.keys);
        EXPECT_EQ(LinkPtrs2String(c.link).toUtf8(), c.ptrs);
        EXPECT_EQ(LinkTables2String(c.link).toUtf8(), c.tables);
        // Both texts start non-empty, so that a link without fields can be seen to leave them
        // alone when the call returns false.
        String keys("x "), ptrs("y ");
        EXPECT_EQ(LinkKeysPtrs2String(c.link, keys, ptrs), c.described);
        if (!c.described) {
            EXPECT_EQ(keys.toUtf8() + ptrs.toUtf8(), "x y ");
        }
    }
    // A link on values appends to what the texts hold.
    String keys("x "), ptrs;
    LinkKeysPtrs2String(onValues.get(), keys, ptrs);
    EXPECT_EQ(keys.toUtf8(), "x id ");
}

TEST_F(BinaryLinkTest, DirectionsAndRules) {
    MakeTables(1);
    I_TableEx* l = Table("L").get();
    I_TableEx* r = Table("R").get();
    smart_ptr<I_Link> between = MakeLink(AllKinds()[4]);
    smart_ptr<I_Link> self = MakeLink(AllKinds()[4], kOnDelete_SetNull, "self", "L", "L");
    struct Case {
        I_Link* link;
        I_TableEx *a, *b;
        ELinkDirection direction;
    };
    // For a link between two tables the order of the arguments decides, and a pair that is not its
    // two tables gives None. For the link of L to itself the second table decides: (R, L) counts
    // as Recursive, (L, R) as None.
    for (Case const& c : {Case{between.get(), l, r, kLinkDirection_FirstToSecond},
                          Case{between.get(), r, l, kLinkDirection_SecondToFirst},
                          Case{between.get(), l, l, kLinkDirection_None},
                          Case{self.get(), r, l, kLinkDirection_Recursive},
                          Case{self.get(), l, l, kLinkDirection_Recursive},
                          Case{self.get(), l, r, kLinkDirection_None}})
        EXPECT_EQ(DetectLinkDirection_(c.link, c.a, c.b), c.direction);
    // 0 and 5 are the nearest values outside the valid range at either end.
    for (std::uint32_t rule = 0; rule <= 5; ++rule) {
        EXPECT_EQ(IsItOnDelete(rule), rule >= 1 && rule <= 4) << rule;
        EXPECT_EQ(IsItOnUpdate(rule), rule >= 1 && rule <= 4) << rule;
    }
}

}  // namespace
}  // namespace orx::test
