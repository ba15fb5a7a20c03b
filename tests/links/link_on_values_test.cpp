// Links on a key field and a pointer field: the rule matrix (rule × the
// deletion or the key change of a key record → the pointers afterwards, or
// the refusal), linking and unlinking pairs, the counts and searches, the
// pointer checks of the pointer table, a table linked to itself, and the
// link read back at open.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "links/link_fixture.h"
#include "support/thread_stack.h"
#include "tables/recording_trigger.h"

namespace orx::test {
namespace {

enum Action { kDelete, kChangeKey, kKeyToNull };

struct RuleCase {
    char const* name;
    long long rule;  // the deletion rule for kDelete, the update rule otherwise
    Action action;
    std::uint32_t error;   // 0: allowed
    char const* pointers;  // P.ptr afterwards
    char const* keys;      // K.id afterwards
};

// K: 1:1, 2:2, 3:<null>. P: 1 and 2 point to key 1, 3 to key 2, 4 to none.
// The key record with id 1 is deleted, or its key becomes 10 or NULL.
RuleCase const kRules[] = {
    {"DeleteSetNull", 1, kDelete, 0, "1:<null> 2:<null> 3:2 4:<null>", "2:2 3:<null>"},
    {"DeleteCascade", 2, kDelete, 0, "3:2 4:<null>", "2:2 3:<null>"},
    {"DeleteRestrict", 3, kDelete, 0x81521, "1:1 2:1 3:2 4:<null>", "1:1 2:2 3:<null>"},
    // The pointer has no default: as on a key change, its NULL, where the
    // pointers were left naming the key gone.
    {"DeleteSetDefault", 4, kDelete, 0, "1:<null> 2:<null> 3:2 4:<null>", "2:2 3:<null>"},
    {"ChangeSetNull", 1, kChangeKey, 0, "1:<null> 2:<null> 3:2 4:<null>", "1:10 2:2 3:<null>"},
    {"ChangeCascade", 2, kChangeKey, 0, "1:10 2:10 3:2 4:<null>", "1:10 2:2 3:<null>"},
    {"ChangeRestrict", 3, kChangeKey, 0x81521, "1:1 2:1 3:2 4:<null>", "1:1 2:2 3:<null>"},
    {"ChangeSetDefaultWithoutDefault", 4, kChangeKey, 0, "1:<null> 2:<null> 3:2 4:<null>", "1:10 2:2 3:<null>"},
    // A NULL key passes the update check and is then refused by the rule.
    {"NullKeyRestrict", 3, kKeyToNull, 0x23506, "1:1 2:1 3:2 4:<null>", "1:1 2:2 3:<null>"},
    // A new NULL key carries its NULL into the pointers, which would else
    // name a key no record holds.
    {"NullKeyCascade", 2, kKeyToNull, 0, "1:<null> 2:<null> 3:2 4:<null>", "1:<null> 2:2 3:<null>"},
    {"NullKeySetNull", 1, kKeyToNull, 0, "1:<null> 2:<null> 3:2 4:<null>", "1:<null> 2:2 3:<null>"},
};

class LinkRules : public LinkTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(LinkRules, KeyRecordDeletionAndKeyChange) {
    RuleCase const& c = GetParam();
    MakeKeyAndPointer();
    I_TableEx* k = Table("K").get();
    I_TableEx* p = Table("P").get();
    long long onDelete = c.action == kDelete ? c.rule : 3;
    long long onUpdate = c.action == kDelete ? 3 : c.rule;
    ASSERT_NE(LinkOnValues("KP", k->get_Field(String("id")), p->get_Field(String("ptr")), onDelete, onUpdate),
              nullptr);
    Add(k, {{"id", "1"}});
    Add(k, {{"id", "2"}});
    Add(k, {{"id", "<null>"}});
    Add(p, {{"ptr", "1"}});
    Add(p, {{"ptr", "1"}});
    Add(p, {{"ptr", "2"}});
    Add(p, {{"ptr", "<null>"}});
    std::uint32_t error = ErrorOf([&] {
        if (c.action == kDelete)
            k->DeleteRecord(1);
        else
            Update(k, 1, {{"id", c.action == kChangeKey ? "10" : "<null>"}});
    });
    EXPECT_EQ(error, c.error) << std::hex << error;
    EXPECT_EQ(Column(p, "ptr"), c.pointers);
    EXPECT_EQ(Column(k, "id"), c.keys);
    // The pointer index agrees with the cells.
    smart_ptr<I_Value> one = p->get_Field(String("ptr"))->get_Value()->Clone(false);
    one->put_Long(1);
    smart_ptr<BitSet> found = p->get_Field(String("ptr"))->FindValue(smart_ptr<I_Value const>(one), nullptr);
    std::istringstream cells(c.pointers);
    std::size_t expected = 0;
    for (std::string cell; cells >> cell;) expected += cell.substr(cell.find(':')) == ":1";
    EXPECT_EQ(found ? found->get_Count() : 0u, expected);
}

INSTANTIATE_TEST_SUITE_P(All, LinkRules, ::testing::ValuesIn(kRules),
                         [](auto const& info) { return std::string(info.param.name); });

TEST_F(LinkTest, PairsAreLinkedAndUnlinkedWithTheirRefusals) {
    MakeKeyAndPointer(false);
    I_TableEx* k = Table("K").get();
    I_TableEx* p = Table("P").get();
    smart_ptr<I_Link> link = LinkOnValues("KP", k->get_Field(String("id")), p->get_Field(String("ptr")), 3, 3);
    ASSERT_NE(link, nullptr);
    Add(k, {{"id", "5"}});
    Add(k, {{"id", "<null>"}});
    Add(k, {{"id", "7"}});
    Add(k, {{"id", "0"}});
    Add(p, {{"ptr", "0"}});
    Add(p, {{"ptr", "0"}});
    auto pair = [](RecID a, RecID b) { return std::vector<RecID>{a, b}; };
    struct Case {
        char const* what;
        std::vector<RecID> pair;
        bool link;
        std::uint32_t error;
    } cases[] = {
        {"link 1-1", pair(1, 1), true, 0},
        {"again", pair(1, 1), true, 0x81518},
        {"missing key record", pair(9, 1), true, 0x70504},
        {"missing pointer record", pair(1, 9), true, 0x70504},
        {"NULL key", pair(2, 2), true, 0x81520},
        {"not linked", pair(3, 2), false, 0x81517},
        {"NOT NULL pointer", pair(1, 1), false, 0x23501},
        // A pointer record moves to its second key: one pointer field.
        {"link 3-1", pair(3, 1), true, 0},
    };
    for (auto const& c : cases) {
        std::uint32_t error =
            ErrorOf([&] { c.link ? link->LinkRecords(c.pair.data()) : link->UnlinkRecords(c.pair.data()); });
        EXPECT_EQ(error, c.error) << c.what << std::hex << " " << error;
    }
    EXPECT_EQ(Column(p, "ptr"), "1:7 2:0");
    RecID linked31[2] = {3, 1}, linked11[2] = {1, 1};
    EXPECT_TRUE(link->get_IsLinked(linked31));
    EXPECT_FALSE(link->get_IsLinked(linked11));
    // Linking with key record 0 takes the key buffer's value.
    k->put_RecID(1);
    RecID fromBuffer[2] = {0, 2};
    link->LinkRecords(fromBuffer);
    EXPECT_EQ(Column(p, "ptr"), "1:7 2:5");
}

TEST_F(LinkTest, CountsAndSearchesFollowTheValues) {
    MakeKeyAndPointer();
    I_TableEx* k = Table("K").get();
    I_TableEx* p = Table("P").get();
    smart_ptr<I_Link> link = LinkOnValues("KP", k->get_Field(String("id")), p->get_Field(String("ptr")), 3, 3);
    I_Link2* two = Two(link.get());
    ASSERT_NE(two, nullptr);
    Add(k, {{"id", "1"}});
    Add(k, {{"id", "2"}});
    Add(k, {{"id", "3"}});
    Add(p, {{"ptr", "1"}});
    Add(p, {{"ptr", "3"}});
    Add(p, {{"ptr", "1"}});
    Add(p, {{"ptr", "<null>"}});
    EXPECT_EQ(link->get_Count(), 3u);
    EXPECT_EQ(link->CountLinked(1, k, p, kFromParentToChild), 2u);
    // The tables in the reverse order count the other way.
    EXPECT_EQ(link->CountLinked(3, p, k, kFromParentToChild), 1u);
    EXPECT_EQ(link->CountLinked(4, p, k, kFromParentToChild), 0u);
    smart_ptr<ArraySet> children = link->FindLinked(1, k, p, kFromParentToChild);
    ASSERT_NE(children, nullptr);
    EXPECT_EQ(children->get_Count(), 2u);
    EXPECT_EQ(link->FindLinked(2, k, p, kFromParentToChild), nullptr);
    smart_ptr<BitSet> keys = link->FindAllLinked(p, k, kFromParentToChild);
    ASSERT_NE(keys, nullptr);
    EXPECT_TRUE(keys->Contains(1) && !keys->Contains(2) && keys->Contains(3));
    smart_ptr<BitSet> pointers = link->FindAllLinked(k, p, kFromParentToChild);
    ASSERT_NE(pointers, nullptr);
    EXPECT_EQ(pointers->get_Count(), 3u);
    EXPECT_EQ(two->DetectLinkDirection(k, p), kLinkDirection_FirstToSecond);
    EXPECT_EQ(two->DetectLinkDirection(p, k), kLinkDirection_SecondToFirst);
    EXPECT_EQ(two->DetectLinkDirection(k, k), kLinkDirection_None);
    EXPECT_EQ(two->get_OppositeTable(k), p);
    EXPECT_EQ(two->get_OppositeTable(nullptr), nullptr);
    EXPECT_EQ(two->get_LeftType(), kLinkSide_One);
    EXPECT_EQ(two->get_RightType(), kLinkSide_Many);
    EXPECT_FALSE(two->get_IsRecursive());
    // Searching linked records of a set.
    smart_ptr<BitSet> some = k->SelectNoneRecords();
    some->Include(1);
    some->Include(3);
    smart_ptr<BitSet> linkedToSome = link->FindLinkedAsBitSet(some, k, p, kFromParentToChild);
    ASSERT_NE(linkedToSome, nullptr);
    EXPECT_EQ(linkedToSome->get_Count(), 3u);
    EXPECT_EQ(ErrorOf([&] { link->CountLinked(1, nullptr, p, kFromParentToChild); }), 0x99513u);
}

TEST_F(LinkTest, PointerRecordsMustNameAKey) {
    MakeKeyAndPointer();
    I_TableEx* k = Table("K").get();
    I_TableEx* p = Table("P").get();
    LinkOnValues("KP", k->get_Field(String("id")), p->get_Field(String("ptr")), 3, 3);
    Add(k, {{"id", "1"}});
    struct Case {
        char const* ptr;
        std::uint32_t error;
    } cases[] = {{"1", 0}, {"<null>", 0}, {"2", 0x81521}};
    for (auto const& c : cases) {
        EXPECT_EQ(ErrorOf([&] { Add(p, {{"ptr", c.ptr}}); }), c.error) << "add " << c.ptr;
        EXPECT_EQ(ErrorOf([&] { Update(p, 1, {{"ptr", c.ptr}}); }), c.error) << "update " << c.ptr;
    }
    EXPECT_EQ(Column(p, "ptr"), "1:<null> 2:<null>");
}

TEST_F(LinkTest, TableLinkedToItself) {
    smart_ptr<I_TableEx> t = db->CreateTable(String("Tree"));
    I_FieldEx* id = AddField(t.get(), "id", kTypeLong, kFieldIndexed | kFieldUnique | kFieldNullable);
    I_FieldEx* parent = AddField(t.get(), "parent", kTypeLong, kFieldIndexed | kFieldNullable);
    smart_ptr<I_Link> link = LinkOnValues("Up", id, parent, 3, 3);
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(Two(link.get())->get_IsRecursive());
    Add(t.get(), {{"id", "1"}, {"parent", "1"}});  // points to itself
    Add(t.get(), {{"id", "2"}, {"parent", "1"}});
    // A record that points only to itself may go; one with children not.
    EXPECT_EQ(ErrorOf([&] { t->DeleteRecord(1); }), 0x81521u);
    Update(t.get(), 2, {{"parent", "2"}});
    EXPECT_EQ(ErrorOf([&] { t->DeleteRecord(1); }), 0u);
    EXPECT_EQ(ErrorOf([&] { t->DeleteRecord(2); }), 0u);
    EXPECT_EQ(t->get_RecordCount(), 0u);
}

TEST_F(LinkTest, CascadeThroughASelfLinkedChain) {
    smart_ptr<I_TableEx> t = db->CreateTable(String("Chain"));
    I_FieldEx* id = AddField(t.get(), "id", kTypeLong, kFieldIndexed | kFieldUnique | kFieldNullable);
    I_FieldEx* parent = AddField(t.get(), "parent", kTypeLong, kFieldIndexed | kFieldNullable);
    LinkOnValues("Up", id, parent, 2, 3);
    Add(t.get(), {{"id", "100"}, {"parent", "<null>"}});
    Add(t.get(), {{"id", "5"}, {"parent", "<null>"}});
    for (int i = 1; i <= 40; ++i)
        Add(t.get(), {{"id", std::to_string(100 + i)}, {"parent", std::to_string(100 + i - 1)}});
    t->DeleteRecord(1);
    EXPECT_EQ(Column(t.get(), "id"), "2:5");
}

// Runs the call on a thread with a small stack: a cascade that recursed
// once per record would overflow it long before the chain ends.
void RunOnSmallStack(std::function<void()> call) {
#ifdef ZK_SANITIZED
    std::size_t const stack = 4u << 20;
#else
    std::size_t const stack = 512u << 10;
#endif
    RunOnStackOf(stack, call);
}

TEST_F(LinkTest, ALongCascadeChainNeedsNoDeepStack) {
#ifdef ZK_SANITIZED
    int const n = 3000;
#else
    int const n = 30000;
#endif
    smart_ptr<I_TableEx> t = db->CreateTable(String("Chain"));
    I_FieldEx* id = AddField(t.get(), "id", kTypeLong, kFieldIndexed | kFieldUnique | kFieldNullable);
    I_FieldEx* parent = AddField(t.get(), "parent", kTypeLong, kFieldIndexed | kFieldNullable);
    LinkOnValues("Up", id, parent, 2, 3);
    for (int i = 1; i <= n; ++i)
        Add(t.get(), {{"id", std::to_string(i)}, {"parent", i > 1 ? std::to_string(i - 1) : "<null>"}});
    std::uint32_t error = 1;
    RunOnSmallStack([&] { error = ErrorOf([&] { t->DeleteRecord(1); }); });
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(t->get_RecordCount(), 0u);
}

TEST_F(LinkTest, LinksOnValuesAreReadBackAtOpen) {
    MakeKeyAndPointer();
    {
        I_TableEx* k = Table("K").get();
        I_TableEx* p = Table("P").get();
        LinkOnValues("KP", k->get_Field(String("id")), p->get_Field(String("ptr")), 2, 1);
        Add(k, {{"id", "1"}});
        Add(p, {{"ptr", "1"}});
    }
    Reopen();
    smart_ptr<I_Link> link = db->get_Link(String("kp"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->get_Kind(), 3u);
    EXPECT_EQ(link->get_OnDelete(), kOnDelete_Cascade);
    EXPECT_EQ(link->get_OnUpdate(), kOnUpdate_SetNull);
    I_TableEx* k = Table("K").get();
    I_TableEx* p = Table("P").get();
    EXPECT_EQ(k->get_LinkCount(), 1u);
    EXPECT_EQ(p->get_Link(String("KP")), link);
    k->DeleteRecord(1);
    EXPECT_EQ(p->get_RecordCount(), 0u);
}

// The host's updates of a key record, of every field or of the one field
// (its checks on or off), under ON UPDATE CASCADE: each rule runs once, its
// rewritten rows' trigger firing once for each, and a row that trigger adds
// naming the old key refuses the update as a row naming no key. Were the
// rule run again, it would rewrite that row too, firing the trigger again.
TEST_F(LinkTest, AHostUpdateOfAKeyRunsEachRuleOnce) {
    enum Way { kEveryField, kOneField, kOneFieldUnchecked };
    for (Way const way : {kEveryField, kOneField, kOneFieldUnchecked})
        for (bool const addsOldKey : {false, true}) {
            char const* const how = way == kEveryField ? "UpdateRecord" : way == kOneField ? "one field" : "one field, unchecked";
            SCOPED_TRACE(std::string(how) + (addsOldKey ? ", the trigger adding a row naming the old key" : ""));
            MakeTwoKeysThreePointers(kOnDelete_Restrict, kOnUpdate_Cascade);
            if (HasFatalFailure()) return;
            I_TableEx* k = Table("K").get();
            I_TableEx* p = Table("P").get();
            std::vector<std::string> log;
            smart_ptr<RecordingTrigger> after(new RecordingTrigger(kTriggerUpdate, kTriggerAfter, true, log));
            bool added = false;
            after->action = [&](RecID) {
                if (!addsOldKey || std::exchange(added, true)) return;
                Add(p, {{"ptr", "1"}, {"note", "late"}});
            };
            p->RegisterTrigger(after.get());
            k->put_RecID(1);
            Put(k, "id", "10");
            std::uint32_t const error = ErrorOf([&] {
                if (way == kEveryField)
                    k->UpdateRecord(1);
                else
                    k->UpdateRecord_SingleField_WithOut_OnEachStatement_Triggers_ex(k->get_Field(String("id")),
                                                                                      way == kOneFieldUnchecked, false, false);
            });
            p->UnRegisterTrigger(after.get());
            if (addsOldKey) {
                EXPECT_EQ(error, 0x81521u) << std::hex << error;
                EXPECT_EQ(log.size(), 1u);
                EXPECT_EQ(Column(k, "id"), "1:1 2:2");
            } else {
                EXPECT_EQ(error, 0u) << std::hex << error;
                EXPECT_EQ(log.size(), 2u);
                EXPECT_EQ(Column(p, "ptr"), "1:10 2:10 3:2");
                EXPECT_EQ(Column(k, "id"), "1:10 2:2");
            }
        }
}

}  // namespace
}  // namespace orx::test
