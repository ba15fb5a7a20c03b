// The deletion rules of binary links: per record and for a whole table,
// across owners and rules, on a table linked to itself, and a model-based
// walk of random changes for every kind with the link's own check after
// each batch.
#include <random>

#include "links/binary_link_fixture.h"

namespace orx::test {
namespace {

// Checks what deleting records does to a link under each deletion rule and owner. The tables of
// cases fix the outcome for one deleted record and for a whole emptied table, with separate tests
// for refused settings and for a table linked to itself. The last test makes random changes and
// predicts each result from plain sets of pairs and RecIDs. It then compares contents after every
// batch, before and after reopening. In all of them, a refused deletion must leave records and
// pairs as they were.
enum Owner { kNoOwner, kLeftOwner, kRightOwner };

// Rules are the numbers of the deletion setting: 1 set null, 2 cascade, 3 restrict, 4 set default.
// A failure of "0" means that the deletion goes through; with any other text the remaining fields
// describe the unchanged state.
struct RuleCase {
    Owner owner;
    long long rule;
    bool deleteLeft;  // record 1 of L, else record 1 of R
    char const* failure;
    char const* left;   // records of L afterwards
    char const* right;  // records of R afterwards
    Pairs pairs;
};

class RuleTest : public BinaryLinkTest {
protected:
    void SetOwner(I_Link* link, Owner owner) {
        // Null leaves the link without an owner, which makes cascade and restrict refuse deletions
        // between two tables.
        link->put_Owner(owner == kNoOwner ? nullptr : Table(owner == kLeftOwner ? "L" : "R").get());
    }
    std::string RecordsOf(char const* table) { return Items(Table(table)->SelectAllRecords()); }
};

class DeletionRules : public RuleTest, public ::testing::WithParamInterface<RuleCase> {};

// One-to-many L -> R with the pairs (1,1), (1,2), (2,3).
TEST_P(DeletionRules, OneRecordGoes) {
    RuleCase const& c = GetParam();
    MakeTables(3);
    smart_ptr<I_Link> link = MakeLink(AllKinds()[4], c.rule);
    SetOwner(link.get(), c.owner);
    // Left record 1 has two right records, and right record 3 hangs on left record 2, so a cascade
    // shows both how far it reaches and where it stops.
    LinkPair(link.get(), 1, 1);
    LinkPair(link.get(), 1, 2);
    LinkPair(link.get(), 2, 3);
    // The checks that follow run for refused deletions too, which is how an incomplete change
    // would show.
    EXPECT_EQ(Failure([&] { Table(c.deleteLeft ? "L" : "R")->DeleteRecord(1); }), c.failure);
    EXPECT_EQ(RecordsOf("L"), c.left);
    EXPECT_EQ(RecordsOf("R"), c.right);
    EXPECT_EQ(PairsOf(link.get()), c.pairs);
    EXPECT_TRUE(Sound(link.get()));
}

// Deleting left record 1 removes two of these pairs, deleting right record 1 only (1,1).
Pairs const kAll{{1, 1}, {1, 2}, {2, 3}};
Pairs const kWithoutLeft1{{2, 3}};
Pairs const kWithoutRight1{{1, 2}, {2, 3}};

// Test names must be unique and free of punctuation, so they are built from words and numbers, as
// in "LeftOwnerRule2DeletesLeft". The names are indexed by Owner and must keep its order.
std::string RuleName(::testing::TestParamInfo<RuleCase> const& i) {
    char const* const owners[] = {"NoOwner", "LeftOwner", "RightOwner"};
    return std::string(owners[i.param.owner]) + "Rule" + std::to_string(i.param.rule) +
           (i.param.deleteLeft ? "DeletesLeft" : "DeletesRight");
}

// Cascade with a right owner is the least obvious: deleting right record 1 also deletes left
// record 1, which removes the pair (1,2) as well. Right record 2 itself stays, now without a link,
// because the cascade does not run back from the left side. With a left owner, deleting left
// record 1 takes right records 1 and 2 and leaves only 3.
INSTANTIATE_TEST_SUITE_P(
    OwnersAndRules, DeletionRules,
    ::testing::Values(
        // set null and set default only unlink, whoever owns the link
        RuleCase{kNoOwner, 1, true, "0", "2,3", "1,2,3", kWithoutLeft1},
        RuleCase{kLeftOwner, 1, false, "0", "1,2,3", "2,3", kWithoutRight1},
        RuleCase{kRightOwner, 4, true, "0", "2,3", "1,2,3", kWithoutLeft1},
        RuleCase{kNoOwner, 4, false, "0", "1,2,3", "2,3", kWithoutRight1},
        // cascade: the owner's records take the other side's with them
        RuleCase{kNoOwner, 2, true, "0x81506 no table lk", "1,2,3", "1,2,3", kAll},
        RuleCase{kNoOwner, 2, false, "0x81506 no table lk", "1,2,3", "1,2,3", kAll},
        RuleCase{kLeftOwner, 2, true, "0", "2,3", "3", kWithoutLeft1},
        RuleCase{kLeftOwner, 2, false, "0", "1,2,3", "2,3", kWithoutRight1},
        RuleCase{kRightOwner, 2, true, "0", "2,3", "1,2,3", kWithoutLeft1},
        RuleCase{kRightOwner, 2, false, "0", "2,3", "2,3", kWithoutLeft1},
        // restrict: the owner's linked records stay
        RuleCase{kNoOwner, 3, true, "0x81521 lk", "1,2,3", "1,2,3", kAll},
        RuleCase{kNoOwner, 3, false, "0x81521 lk", "1,2,3", "1,2,3", kAll},
        RuleCase{kLeftOwner, 3, true, "0x81521 lk", "1,2,3", "1,2,3", kAll},
        RuleCase{kLeftOwner, 3, false, "0", "1,2,3", "2,3", kWithoutRight1},
        RuleCase{kRightOwner, 3, true, "0", "2,3", "1,2,3", kWithoutLeft1},
        RuleCase{kRightOwner, 3, false, "0x81521 lk", "1,2,3", "1,2,3", kAll}),
    RuleName);

TEST_F(BinaryLinkTest, RulesOutsideOneToFourAndCascadeBetweenManySidesAreRefused) {
    MakeTables(3);
    smart_ptr<I_Link> link = MakeLink(AllKinds()[4], 1);
    EXPECT_EQ(Failure([&] { link->put_OnDelete(static_cast<EOnDeletion>(7)); }), "0x81522 lk");
    EXPECT_EQ(Failure([&] { MakeLink(AllKinds()[0], 2, "mm"); }), "0x81522 mm");
    // The refused creation must leave no link behind, and the next step uses the same name again.
    EXPECT_EQ(db->get_Link(String("mm")), nullptr);
    // Restrict is accepted between two "many" sides; only the later change to cascade is refused.
    smart_ptr<I_Link> mm = MakeLink(AllKinds()[0], 3, "mm");
    EXPECT_EQ(Failure([&] { mm->put_OnDelete(kOnDelete_Cascade); }), "0x81522 mm");
    EXPECT_EQ(Failure([&] { link->put_Owner(Table("K").get()); }), "0");  // none is the owner then
    EXPECT_EQ(link->get_Owner(), nullptr);
    // An existing table that is neither side of the link is refused as owner, and the error gives
    // the table before the link.
    smart_ptr<I_TableEx> other = db->CreateTable(String("O"));
    EXPECT_EQ(Failure([&] { link->put_Owner(other.get()); }), "0x81506 O lk");
}

// A whole table goes (DeleteAllLinkedRecords): the same owner test as for
// one record.
struct BulkCase {
    Owner owner;
    long long rule;
    bool emptyLeft;
    char const* failure;
    char const* otherRecords;
};

class BulkDeletion : public RuleTest, public ::testing::WithParamInterface<BulkCase> {};

TEST_P(BulkDeletion, EveryRecordOfATableGoes) {
    BulkCase const& c = GetParam();
    MakeTables(3);
    smart_ptr<I_Link> link = MakeLink(AllKinds()[4], c.rule);
    SetOwner(link.get(), c.owner);
    // Left records 2 and 3 and right record 3 stay unlinked. A cascade from L therefore leaves "3"
    // in R, and one from R leaves "2,3" in L.
    LinkPair(link.get(), 1, 1);
    LinkPair(link.get(), 1, 2);
    I_TableEx* emptied = Table(c.emptyLeft ? "L" : "R").get();
    EXPECT_EQ(Failure([&] { link->DeleteAllLinkedRecords(emptied, true, kFromParentToChild); }), c.failure);
    EXPECT_EQ(RecordsOf(c.emptyLeft ? "R" : "L"), c.otherRecords);
    // Success removes both pairs, even where the other table keeps all its records; a refusal
    // keeps both.
    EXPECT_EQ(link->get_Count(), std::string(c.failure) == "0" ? 0u : 2u);
    EXPECT_TRUE(Sound(link.get()));
}

std::string BulkName(::testing::TestParamInfo<BulkCase> const& i) {
    char const* const owners[] = {"NoOwner", "LeftOwner", "RightOwner"};
    return std::string(owners[i.param.owner]) + "Rule" + std::to_string(i.param.rule) +
           (i.param.emptyLeft ? "EmptiesLeft" : "EmptiesRight");
}

// Compare the right owner with cascade when L is emptied: right records 1 and 2 go, whereas
// deleting left record 1 by itself only unlinks them. Restrict does follow the owner here:
// emptying L is refused for a left owner and passes for a right owner, which only unlinks.
INSTANTIATE_TEST_SUITE_P(OwnersAndRules, BulkDeletion,
                         ::testing::Values(BulkCase{kNoOwner, 1, true, "0", "1,2,3"},
                                           BulkCase{kLeftOwner, 2, true, "0", "3"},
                                           // emptying a table takes the other side's linked
                                           // records with it whoever owns the link
                                           BulkCase{kRightOwner, 2, true, "0", "3"},
                                           BulkCase{kLeftOwner, 2, false, "0", "2,3"},
                                           BulkCase{kRightOwner, 2, false, "0", "2,3"},
                                           // ... but a right record, deleted one by one, refuses
                                           // a cascade without an owner
                                           BulkCase{kNoOwner, 2, true, "0x81506 no table lk", "1,2,3"},
                                           BulkCase{kLeftOwner, 3, true, "0x81521 lk", "1,2,3"},
                                           BulkCase{kRightOwner, 3, true, "0", "1,2,3"},
                                           BulkCase{kNoOwner, 3, false, "0x81521 lk", "1,2,3"}),
    BulkName);

// A table linked to itself: a record that goes leaves no pair behind, as a
// parent or as a child.
TEST_F(BinaryLinkTest, ARecordOfASelfLinkedTableTakesBothRolesOfItsPairs) {
    MakeTables(5);
    // Both sides are L, so each RecID can be a parent on the left and a child on the right.
    smart_ptr<I_Link> tree = MakeLink(AllKinds()[4], kOnDelete_SetNull, "tree", "L", "L");
    LinkPair(tree.get(), 1, 2);
    LinkPair(tree.get(), 2, 3);
    LinkPair(tree.get(), 2, 4);
    // Record 2 is the child in (1,2) and the parent in (2,3) and (2,4), so this one deletion must
    // remove all three pairs.
    Table("L")->DeleteRecord(2);
    EXPECT_EQ(PairsOf(tree.get()), Pairs{});
    // If the new record gets RecID 2, a pair left over on either side would now appear as its own.
    AddRecords("L", 1);  // may take RecID 2 again
    EXPECT_EQ(PairsOf(tree.get()), Pairs{});
    EXPECT_TRUE(Sound(tree.get()));

    // Cascade down the tree; restrict keeps a parent but lets a leaf go.
    LinkPair(tree.get(), 1, 3);
    LinkPair(tree.get(), 3, 4);
    // No owner is set in this test. Between two tables restrict would then refuse every record,
    // but here parent 3 is refused while leaf 4 may go.
    tree->put_OnDelete(kOnDelete_Restrict);
    EXPECT_EQ(Failure([&] { Table("L")->DeleteRecord(3); }), "0x81521 tree");
    Table("L")->DeleteRecord(4);
    EXPECT_EQ(PairsOf(tree.get()), (Pairs{{1, 3}}));
    tree->put_OnDelete(kOnDelete_Cascade);
    Table("L")->DeleteRecord(1);
    // The cascade from 1 takes 3, and 4 was already deleted. The 2 is the record added above, so
    // this result relies on its RecID being used again.
    EXPECT_EQ(Items(Table("L")->SelectAllRecords()), "2,5");
    EXPECT_EQ(tree->get_Count(), 0u);
}

// ---- random changes against a model ----------------------------------------------------------------

struct ModelCase {
    KindCase kind;
    long long rule;
    Owner owner;
};

class AgainstModel : public BinaryLinkTest, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(AgainstModel, RandomChangesKeepBothSidesInStep) {
    ModelCase const& c = GetParam();
#ifdef ZK_SANITIZED
    // A sanitized build runs 160 steps per case instead of 640.
    constexpr int kBatches = 4, kSteps = 40;
#else
    constexpr int kBatches = 8, kSteps = 80;
#endif
    constexpr RecID kRecords = 30;
    MakeTables(kRecords);
    smart_ptr<I_Link> link = MakeLink(c.kind, c.rule);
    link->put_Owner(c.owner == kNoOwner ? nullptr : Table(c.owner == kLeftOwner ? "L" : "R").get());
    // The seed depends only on the case, so a failure can be repeated. The ordered flag is not
    // part of it, so an ordered kind and its plain counterpart share a seed.
    std::mt19937 random(static_cast<unsigned>(c.rule * 7 + c.owner * 31 + c.kind.leftType * 3 + c.kind.rightType));
    Pairs model;
    std::set<RecID> leftRecords, rightRecords;
    for (RecID i = 1; i <= kRecords; ++i) leftRecords.insert(i), rightRecords.insert(i);
    auto taken = [&](RecID id, bool left) {
        for (auto [l, r] : model)
            if ((left ? l : r) == id) return true;
        return false;
    };
    auto expectedLink = [&](RecID l, RecID r) -> std::string {
        // The order of these checks matters. In a one-to-one link, linking an existing pair again
        // also finds both records taken, but the expected code is the one for a duplicate pair,
        // 0x81518.
        if (!leftRecords.count(l)) return "0x70504";
        if (!rightRecords.count(r)) return "0x70504";
        if (model.count({l, r})) return "0x81518";
        // A "one" on the right means that a left record has at most one partner; the next check is
        // the same for right records.
        if (c.kind.rightType == 1 && taken(l, true)) return "0x81519";
        if (c.kind.leftType == 1 && taken(r, false)) return "0x81519";
        return "0";
    };
    // The model of a deletion: the rule per record, cascades included.
    std::function<std::string(RecID, bool)> expectedDelete = [&](RecID id, bool left) -> std::string {
        // The enclosing variable is a std::function because the body calls itself by name for
        // cascades.
        std::set<RecID>& records = left ? leftRecords : rightRecords;
        // The partners are collected first, because the model loses these pairs before the cascade
        // needs them.
        std::vector<RecID> linked;
        for (auto [l, r] : model)
            if ((left ? l : r) == id) linked.push_back(left ? r : l);
        bool ownerHere = c.owner == (left ? kLeftOwner : kRightOwner);
        // A RecID that names no record reaches no rule.
        if (!records.count(id)) return "0x70504";
        // Without an owner these rules refuse any record.
        if (c.rule == 3 && (c.owner == kNoOwner || (ownerHere && !linked.empty()))) return "0x81521";
        if (c.rule == 2 && c.owner == kNoOwner) return "0x81506";
        records.erase(id);
        // The pairs go before the partners are deleted. In a many-to-one link with a left owner
        // and the pairs (1,9) and (2,9), deleting left 1 erases its pair and then deletes right 9,
        // which erases (2,9). Left 2 stays, because the owner is not on the side of 9 and the
        // recursion ends there.
        for (RecID other : linked) model.erase(left ? std::make_pair(id, other) : std::make_pair(other, id));
        if (c.rule == 2 && ownerHere)
            for (RecID other : linked) expectedDelete(other, !left);
        return "0";
    };
    // Only the code is compared, without its arguments. "0" has no space, so find returns npos and
    // the whole text is kept.
    auto code = [](std::string const& failure) { return failure.substr(0, failure.find(' ')); };
    // The range runs to 31, one beyond the records created at the start, so missing RecIDs are
    // drawn too.
    std::uniform_int_distribution<RecID> pick(1, kRecords + 1);
    for (int batch = 0; batch < kBatches; ++batch) {
        for (int step = 0; step < kSteps; ++step) {
            RecID l = pick(random), r = pick(random);
            // Of six outcomes, three link, one unlinks and two delete, so pairs build up between
            // deletions.
            switch (random() % 6) {
                case 0:
                case 1:
                case 2: {
                    std::string want = expectedLink(l, r);
                    ASSERT_EQ(code(Failure([&] { LinkPair(link.get(), l, r); })), want) << l << "," << r;
                    // The model changes only if success was expected, and the assertion before it
                    // has confirmed that the link agrees.
                    if (want == "0") model.insert({l, r});
                    break;
                }
                case 3: {
                    // With 31 times 31 possible pairs a random one is seldom linked, so about half
                    // of the unlinks take an existing pair when there is one.
                    if (!model.empty() && random() % 2) {
                        auto at = model.begin();
                        std::advance(at, random() % model.size());
                        l = at->first, r = at->second;
                    }
                    std::string want = model.count({l, r}) ? "0" : "0x81517";
                    ASSERT_EQ(code(Failure([&] { UnlinkPair(link.get(), l, r); })), want) << l << "," << r;
                    model.erase({l, r});
                    break;
                }
                default: {
                    bool left = random() % 2;
                    // expectedDelete changes the model while it works out the answer, so copies
                    // are kept to put back when a refusal is expected.
                    Pairs before = model;
                    auto leftBefore = leftRecords, rightBefore = rightRecords;
                    std::string want = expectedDelete(l, left);
                    if (want != "0") model = before, leftRecords = leftBefore, rightRecords = rightBefore;
                    std::string got = code(Failure([&] { Table(left ? "L" : "R")->DeleteRecord(l); }));
                    ASSERT_EQ(got, want) << (left ? "L" : "R") << l;
                    break;
                }
            }
        }
        // Single steps compare only error codes; the full contents are compared here, once per
        // batch.
        ASSERT_EQ(PairsOf(link.get()), model) << "batch " << batch;
        ASSERT_EQ(link->get_Count(), model.size());
        std::ostringstream records;
        // tellp is zero until something is written, so a comma goes only between RecIDs. This
        // matches the text that Items gives, including "null" for a table without records.
        for (RecID id : leftRecords) records << (records.tellp() ? "," : "") << id;
        ASSERT_EQ(Items(Table("L")->SelectAllRecords()), leftRecords.empty() ? "null" : records.str());
        ASSERT_TRUE(Sound(link.get())) << "batch " << batch;
        Reopen();
        // The link must be fetched from the reopened database before it is used again.
        link = db->get_Link(String("lk"));
        ASSERT_TRUE(link);
        ASSERT_EQ(PairsOf(link.get()), model) << "after reopen, batch " << batch;
        // Deleted records come back as new ones.
        for (char const* t : {"L", "R"}) {
            // Each table is filled up to 25 records, so that deletions do not empty it over the
            // batches. The RecID that Add returns goes into the model, whether it is new or used
            // again. The model gets no pairs for it, so an old pair under that RecID would fail a
            // later comparison.
            std::set<RecID>& records = t[0] == 'L' ? leftRecords : rightRecords;
            while (Table(t)->get_RecordCount() < kRecords - 5) records.insert(Add(Table(t).get(), {{"n", "0"}}));
        }
    }
}

std::vector<ModelCase> ModelCases() {
    std::vector<ModelCase> cases;
    for (KindCase const& kind : AllKinds())
        for (long long rule : {1, 2, 3})
            for (Owner owner : {kNoOwner, kLeftOwner, kRightOwner}) {
                // Cascade between two "many" sides is refused when the link is created, so those
                // cases could not start. Seven kinds, three rules and three owners make 63 cases,
                // and leaving out six gives 57.
                if (rule == 2 && kind.leftType == 0 && kind.rightType == 0) continue;
                cases.push_back({kind, rule, owner});
            }
    return cases;
}

std::string ModelCaseName(::testing::TestParamInfo<ModelCase> const& info) {
    // The order must follow Owner, whose value is the index.
    static char const* const kOwners[] = {"NoOwner", "LeftOwner", "RightOwner"};
    return std::string(info.param.kind.name) + "_Rule" + std::to_string(info.param.rule) + "_" +
           kOwners[info.param.owner];
}

INSTANTIATE_TEST_SUITE_P(KindsRulesOwners, AgainstModel, ::testing::ValuesIn(ModelCases()), ModelCaseName);

}  // namespace
}  // namespace orx::test
