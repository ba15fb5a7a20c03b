// Deleting and updating sets of records: the way taken for each trigger
// and calculated-field setting (seen through recording triggers and index
// probes), checks before the first change, sets that name deleted records,
// truncating, failures part way, and sorting.
#include <numeric>

#include "indexes/i_index.h"
#include "indexes/sorting/record_sorter.h"
#include "storage/fields/i_fld_storage.h"
#include "support/failing_allocations.h"
#include "kernel/objects/i_trigger.h"
#include "tables/compound_index_check.h"
#include "tables/recording_trigger.h"
#include "tables/result_fixture.h"
#include "zshared/system/property_container.h"

namespace orx::test {
namespace {

class BulkChangesTest : public ResultTest {
protected:
    void TearDown() override {
        for (auto const& trigger : triggers) t->UnRegisterTrigger(trigger.get());
        triggers.clear();
        ResultTest::TearDown();
    }
    RecordingTrigger* Arm(std::uint16_t event, ETriggerActionTime time, bool row) {
        triggers.push_back(new RecordingTrigger(event, time, row, log));
        t->RegisterTrigger(triggers.back().get());
        return triggers.back().get();
    }
    std::string Log() const {
        std::string text;
        for (auto const& entry : log) text += (text.empty() ? "" : " ") + entry;
        return text;
    }
    static smart_ptr<Set> Of(std::vector<RecID> const& ids) {
        smart_ptr<ArraySet> set(new ArraySet);
        for (RecID id : ids) set->Append(id);
        return smart_ptr<Set>(set.get());
    }
    std::vector<RecID> Existing() const { return Ids(t->SelectAllRecords().get()); }
    // Every record is in a's index under its stored value, and the index
    // holds nothing else.
    void ExpectIndexAgrees(I_FieldEx* field, char const* when) {
        smart_ptr<I_Index> index = field->get_Storage()->get_IndexFile(false);
        ASSERT_TRUE(index) << when;
        EXPECT_EQ(index->get_RecordCount(), t->get_RecordCount()) << when;
        smart_ptr<I_Value> v = field->get_Value()->Clone(false);
        for (RecID r : Existing()) {
            field->ReadValue(r, v.get());
            std::vector<RecID> found = Found(field, v->get_LLong());
            EXPECT_NE(std::find(found.begin(), found.end(), r), found.end()) << when << " r" << r;
        }
    }

    std::vector<smart_ptr<RecordingTrigger>> triggers;
    std::vector<std::string> log;
};

struct WayCase {
    char const* name;
    std::vector<std::pair<ETriggerActionTime, bool>> armed;  // time, row
    char const* log;
};

void PrintTo(WayCase const& c, std::ostream* os) { *os << c.name; }

class DeleteWays : public BulkChangesTest, public ::testing::WithParamInterface<WayCase> {};

TEST_P(DeleteWays, FollowTheTriggers) {
    Fill(t.get(), {1, 2, 3, 4});
    for (auto [time, row] : GetParam().armed) Arm(kTriggerDelete, time, row);
    t->DeleteAllRecords(Of({2, 3}));
    EXPECT_EQ(Log(), GetParam().log);
    EXPECT_EQ(Existing(), (std::vector<RecID>{1, 4}));
    EXPECT_EQ(t->get_RecID(), 0u);
    ExpectIndexAgrees(a, GetParam().name);
    // Statement triggers fire once also for an empty set.
    log.clear();
    t->DeleteAllRecords(Of({}));
    bool statements = std::string(GetParam().log).find("DBS0") != std::string::npos;
    EXPECT_EQ(Log(), statements ? "DBS0 DAS0" : "");
}

INSTANTIATE_TEST_SUITE_P(
    BulkChanges, DeleteWays,
    ::testing::Values(WayCase{"None", {}, ""},
                      WayCase{"Statement", {{kTriggerBefore, false}, {kTriggerAfter, false}}, "DBS0 DAS0"},
                      // One by one from the highest RecID down, each after its own check.
                      WayCase{"Row",
                              {{kTriggerBefore, false}, {kTriggerAfter, false}, {kTriggerBefore, true},
                               {kTriggerAfter, true}},
                              "DBS0 DBR3 DAR4 DBR2 DAR4 DAS0"}),
    [](auto const& info) { return std::string(info.param.name); });

class UpdateWays : public BulkChangesTest, public ::testing::WithParamInterface<WayCase> {};

TEST_P(UpdateWays, FollowTheTriggers) {
    Fill(t.get(), {1, 2, 3, 4});
    for (auto [time, row] : GetParam().armed) Arm(kTriggerUpdate, time, row);
    Put(t.get(), "a", "7");
    Put(t.get(), "b", "8");
    t->UpdateAllRecords(Of({2, 3}));
    EXPECT_EQ(Log(), GetParam().log);
    EXPECT_EQ(Found(a, 7), (std::vector<RecID>{2, 3}));
    EXPECT_EQ(Found(a, 1), (std::vector<RecID>{1}));
    ASSERT_TRUE(t->put_RecID(3));
    EXPECT_EQ(Get(t.get(), "b"), "8");
    ASSERT_TRUE(t->put_RecID(4));
    EXPECT_EQ(Get(t.get(), "b"), "40");
    ExpectIndexAgrees(a, GetParam().name);
    for (std::uint16_t i = 1; i <= t->get_FieldCount(); ++i) EXPECT_FALSE(t->get_FieldEx(i)->get_IsDirty());
}

INSTANTIATE_TEST_SUITE_P(
    BulkChanges, UpdateWays,
    ::testing::Values(WayCase{"None", {}, ""},
                      WayCase{"Statement", {{kTriggerBefore, false}, {kTriggerAfter, false}}, "UBS0 UAS0"},
                      WayCase{"Row",
                              {{kTriggerBefore, false}, {kTriggerAfter, false}, {kTriggerBefore, true},
                               {kTriggerAfter, true}},
                              "UBS0 UBR2 UAR2 UBR3 UAR3 UAS0"}),
    [](auto const& info) { return std::string(info.param.name); });

TEST_F(BulkChangesTest, AnIndexedCalculatedFieldOverAChangedFieldGoesRecordByRecord) {
    Fill(t.get(), {1, 2, 3});
    smart_ptr<PropertyContainer> props(new PropertyContainer);
    smart_ptr<FieldNode> node(new FieldNode(a, FieldNode::kPlus, 100));
    props->Add(new Prop_Simple(String("METHOD_TREE"), smart_ptr<I_Unknown>(static_cast<I_Unknown*>(node.get()))));
    I_FieldEx* m = AddField(t.get(), "m", kTypeLLong, kFieldNullable | kFieldIndexed,
                            smart_ptr<I_PropertyContainer>(props.get()));
    ASSERT_TRUE(m->get_IsMethod());
    EXPECT_EQ(Found(m, 102), (std::vector<RecID>{2}));
    Put(t.get(), "a", "5");
    t->UpdateAllRecords(nullptr);
    EXPECT_EQ(Found(m, 105), (std::vector<RecID>{1, 2, 3}));
    EXPECT_TRUE(Found(m, 102).empty());
    EXPECT_EQ(Found(a, 5), (std::vector<RecID>{1, 2, 3}));
}

TEST_F(BulkChangesTest, ASubsetIsCheckedWholeBeforeAnyRecordGoes) {
    Fill(t.get(), {1, 2, 3, 4});
    smart_ptr<I_TableEx> o = db->CreateTable(String("O"));
    smart_ptr<PropertyContainer> props(new PropertyContainer);
    props->Add(new Prop_Simple(String("Target"), smart_ptr<I_Unknown>(t.get())));
    props->Add(new Prop_Simple(String("OnDeletion"), 3LL));  // restrict
    I_FieldEx* ref = AddField(o.get(), "ref", kTypeObjectPtr, kFieldNullable, smart_ptr<I_PropertyContainer>(props.get()));
    o->SetBlank(kValueAccessNew);
    ref->get_Value(kValueAccessNew)->put_ULong(2);
    ref->put_IsDirty(true);
    o->AddRecord();
    // Record 3 would go first; record 2 is held by the link: none goes.
    EXPECT_EQ(ErrorOf([&] { t->DeleteAllRecords(Of({2, 3})); }), 0x81521u);
    EXPECT_EQ(Existing(), (std::vector<RecID>{1, 2, 3, 4}));
    // Truncate refuses while the link holds a pair.
    EXPECT_EQ(FailureOf([&] { t->Truncate(); }).second, "Truncate with not-empty links");
    EXPECT_EQ(t->get_RecordCount(), 4u);
}

TEST_F(BulkChangesTest, ASetNamingDeletedRecordsIsNoWholeTable) {
    Fill(t.get(), {1, 2, 3, 4, 5});
    smart_ptr<Set> stale = Of({1, 2, 3, 5});
    t->DeleteRecord(5);
    // Four members and four records, but record 4 is not in the set.
    t->DeleteAllRecords(stale);
    EXPECT_EQ(Existing(), (std::vector<RecID>{4}));
    ExpectIndexAgrees(a, "after");
    // An update of a set naming a deleted record leaves that slot alone.
    Put(t.get(), "a", "9");
    t->UpdateAllRecords(Of({4, 5}));
    EXPECT_EQ(Found(a, 9), (std::vector<RecID>{4}));
}

TEST_F(BulkChangesTest, AFewRecordsNamedByAnArrayTakeNoSetOfTheTablesSize) {
    // Two records of 100,000 named by an array went through a set the
    // table's size (12,500 bytes), cleared whole; no block asked may come
    // near one now, and the two go with their index keys.
    std::vector<int> values(100000);
    std::iota(values.begin(), values.end(), 1);
    Fill(t.get(), values);
    orx::test::WatchLargestAllocation();
    t->DeleteAllRecords(Of({50000, 70001}));
    std::size_t const largest = orx::test::StopWatchingLargestAllocation();
    EXPECT_LT(largest, std::size_t{100000 / 8 / 2});
    EXPECT_EQ(t->get_RecordCount(), 99998u);
    EXPECT_TRUE(Found(a, 50000).empty());
    EXPECT_TRUE(Found(a, 70001).empty());
    EXPECT_EQ(Found(a, 70002), (std::vector<RecID>{70002}));
}

TEST_F(BulkChangesTest, DeletingEveryRecordEmptiesTheIndexes) {
    Fill(t.get(), {1, 2, 3});
    smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields = new ArrayOfPtrs<I_FieldEx*>(2, kNotOwnItems);
    fields->AddItem(a);
    fields->AddItem(b);
    I_Index* ab = t->CreateCompoundIndex(String("ab"), fields, true).get();
    ASSERT_NE(ab, nullptr);
    ASSERT_TRUE(t->put_RecID(2));
    t->DeleteAllRecords(nullptr);
    EXPECT_EQ(t->get_RecordCount(), 0u);
    EXPECT_EQ(t->get_RecID(), 0u);
    EXPECT_EQ(ab->get_RecordCount(), 0u);
    EXPECT_EQ(a->get_Storage()->get_IndexFile(false)->get_RecordCount(), 0u);
    EXPECT_TRUE(Found(a, 1).empty());
    Fill(t.get(), {1});
    ExpectEveryRecordUnderItsKey(*t, *ab, "refilled");
}

TEST_F(BulkChangesTest, TruncateEmptiesEverythingOrRefuses) {
    Fill(t.get(), {1, 2, 3});
    smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields = new ArrayOfPtrs<I_FieldEx*>(2, kNotOwnItems);
    fields->AddItem(a);
    fields->AddItem(b);
    I_Index* ab = t->CreateCompoundIndex(String("ab"), fields, true).get();
    ASSERT_EQ(t->LockRecord(3, kLockExclusive, 1), nullptr);
    t->Truncate();
    EXPECT_EQ(t->get_RecordCount(), 0u);
    EXPECT_EQ(ab->get_RecordCount(), 0u);
    EXPECT_EQ(t->get_RecID(), 0u);
    // The same values come back: no stale key refuses them, no lock holds them.
    Fill(t.get(), {1, 2, 3});
    ExpectEveryRecordUnderItsKey(*t, *ab, "refilled");
    EXPECT_EQ(t->get_LockType(3), kLockNone);
    EXPECT_EQ(t->LockRecord(3, kLockExclusive, 2), nullptr);

    // Any delete trigger refuses it, also on an empty table, and none fires.
    t->Truncate();
    Arm(kTriggerDelete, kTriggerAfter, true);
    EXPECT_EQ(FailureOf([&] { t->Truncate(); }).second, "Truncate with OnDelete triggers");
    EXPECT_EQ(Log(), "");
}

TEST_F(BulkChangesTest, AFailurePartWayLeavesTheIndexesAgreeingWithTheData) {
    Fill(t.get(), {1, 2, 3, 4});
    smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields = new ArrayOfPtrs<I_FieldEx*>(2, kNotOwnItems);
    fields->AddItem(a);
    fields->AddItem(b);
    I_Index* ab = t->CreateCompoundIndex(String("ab"), fields, false).get();
    RecordingTrigger* before = Arm(kTriggerUpdate, kTriggerBefore, true);
    before->action = [](RecID id) {
        if (id == 3) throw xTableError(0x70504, String("3"), String("T"));
    };
    Put(t.get(), "a", "7");
    EXPECT_EQ(ErrorOf([&] { t->UpdateAllRecords(nullptr); }), 0x70504u);
    // Records 1 and 2 had taken the value: the refused update puts them
    // back, as a refused statement's, and every record keeps its own.
    EXPECT_EQ(Found(a, 7), (std::vector<RecID>{}));
    for (int v : {1, 2, 3, 4}) EXPECT_EQ(Found(a, v), (std::vector<RecID>{static_cast<RecID>(v)})) << v;
    ExpectIndexAgrees(a, "after the failure");
    ExpectEveryRecordUnderItsKey(*t, *ab, "after the failure");
}

TEST_F(BulkChangesTest, SortOrdersEveryRecordByTheField) {
    Fill(t.get(), {3, 1, 2});
    auto* table = dynamic_cast<Table*>(t.get());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(Ids(table->Sort(nullptr, a, true).get()), (std::vector<RecID>{2, 3, 1}));
    EXPECT_EQ(Ids(table->Sort(Of({1, 3}), a, false).get()), (std::vector<RecID>{1, 3}));
    t->Flush();
}

// Numeric keys are ordered by their values: the same order as the sort
// maps give, NULLs, ties by RecID, negative and zero reals included, for a
// few records or all of them, whole or cut to the first rows.
TEST_F(BulkChangesTest, SortingByValuesOrdersAsTheSortMapsDo) {
    I_FieldEx* d = AddField(t.get(), "d", kTypeDouble, kFieldNullable);
    std::vector<int> values;
    for (int i = 0; i < 40; ++i) values.push_back((i * 7) % 5);
    Fill(t.get(), values);
    double const reals[] = {-2.5, 0.0, -0.0, 3.25, -1e300, 1e-300, 2.0};
    for (RecID r = 1; r <= 40; ++r) {
        ASSERT_TRUE(t->put_RecID(r));
        if (r == 3 || r == 9 || r == 10) Put(t.get(), "a", "<null>");
        if (r % 8 == 1)
            Put(t.get(), "d", "<null>");
        else
            d->get_Value(kValueAccessUpdate)->put_Double(reals[r % 7]);
        t->UpdateRecord(r);
    }
    auto* table = dynamic_cast<Table*>(t.get());
    struct Keys {
        std::vector<std::pair<I_FieldEx*, EOrder>> keys;
    };
    std::vector<Keys> const orders = {
        {{{a, kOrderAscending}}},
        {{{a, kOrderDescending}}},
        {{{d, kOrderAscending}}},
        {{{d, kOrderDescending}}},
        {{{a, kOrderAscending}, {d, kOrderDescending}}},
        {{{a, kOrderDescending}, {d, kOrderAscending}}},
        {{{b, kOrderDescending}, {a, kOrderAscending}}},
    };
    std::vector<smart_ptr<Set>> const sets = {Of({12, 3, 5, 9, 7, 10, 2, 17, 25}), nullptr};
    for (std::size_t o = 0; o < orders.size(); ++o)
        for (std::size_t k = 0; k < sets.size(); ++k)
            for (std::uint64_t keep : {I_TableEx::kSortAll, std::uint64_t{4}, std::uint64_t{0}}) {
                smart_ptr<SortOrder> order(new SortOrder);
                for (auto [field, direction] : orders[o].keys) order->AddKey(field, direction);
                smart_ptr<Set> all(t->SelectAllRecords().get());
                smart_ptr<I_TableSorter> sorter = CreateSorter_OnTable(t, sets[k] ? sets[k] : all, order, false);
                sorter->Sort();
                std::vector<RecID> expected = Ids(sorter->MakeResult().get());
                if (keep < expected.size()) expected.resize(keep);
                EXPECT_EQ(Ids(table->SortTop(sets[k], order, keep).get()), expected)
                    << "order " << o << " set " << k << " keep " << keep;
            }
}

struct RebuildCase {
    char const* name;
    std::uint32_t type;
    std::uint16_t flags;
    std::vector<RecID> going;  // of records 1..40
    bool rebuilt;              // the indexes are built again
};

void PrintTo(RebuildCase const& c, std::ostream* os) { *os << c.name; }

class SubsetDeletes : public BulkChangesTest, public ::testing::WithParamInterface<RebuildCase> {};

// However the indexes are kept (each record taken out, or the indexes built
// again from the records left), every index ends agreeing with the data.
TEST_P(SubsetDeletes, LeaveEveryIndexAgreeing) {
    RebuildCase const& c = GetParam();
    I_FieldEx* u = AddField(t.get(), "u", kTypeULong, kFieldIndexed | kFieldUnique | kFieldNullable);
    I_FieldEx* x = AddField(t.get(), "x", c.type, c.flags);
    for (int v = 1; v <= 40; ++v) {
        t->SetBlank(kValueAccessNew);
        Put(t.get(), "a", std::to_string(v % 4));
        Put(t.get(), "b", std::to_string(v));
        Put(t.get(), "u", std::to_string(100 + v));
        Put(t.get(), "x", std::to_string(v % 3));
        t->AddRecord();
    }
    // Held, so that a new index cannot take the old one's address.
    smart_ptr<I_Index> before = a->get_Storage()->get_IndexFile(false);
    t->DeleteAllRecords(Of(c.going));
    EXPECT_EQ(a->get_Storage()->get_IndexFile(false) != before, c.rebuilt) << c.name;
    std::vector<RecID> left;
    for (RecID r = 1; r <= 40; ++r)
        if (std::find(c.going.begin(), c.going.end(), r) == c.going.end()) left.push_back(r);
    ASSERT_EQ(Existing(), left);
    ExpectIndexAgrees(a, c.name);
    ExpectIndexAgrees(u, c.name);
    for (int v = 1; v <= 40; ++v) {
        bool kept = std::find(left.begin(), left.end(), static_cast<RecID>(v)) != left.end();
        EXPECT_EQ(Found(u, 100 + v), kept ? std::vector<RecID>{static_cast<RecID>(v)} : std::vector<RecID>{})
            << c.name << " u" << v;
    }
    if (x->get_Indexed()) {
        smart_ptr<I_Value> probe = x->get_Value()->Clone(false);
        probe->put_String(String("1"));
        std::vector<RecID> ones;
        for (RecID r : left)
            if (r % 3 == 1) ones.push_back(r);
        EXPECT_EQ(Ids(x->FindValue(smart_ptr<I_Value const>(probe), nullptr).get()), ones) << c.name;
    }
    // The unique index refuses what is left and takes back what went.
    t->SetBlank(kValueAccessNew);
    Put(t.get(), "u", std::to_string(100 + left.front()));
    EXPECT_NE(ErrorOf([&] { t->AddRecord(); }), 0u) << c.name;
    t->SetBlank(kValueAccessNew);
    Put(t.get(), "u", std::to_string(100 + c.going.front()));
    EXPECT_NE(t->AddRecord(), 0u) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    BulkChanges, SubsetDeletes,
    ::testing::Values(RebuildCase{"FewGoIndexesKeptRecordByRecord", kTypeLong, kFieldNullable, {5}, false},
                      // Integer keys of 32 bits leave their indexes a page at a
                      // time while the set is no larger than the records left;
                      // past that the indexes are built again.
                      RebuildCase{"ManyGoIndexesTakeTheSetSorted", kTypeLong, kFieldIndexed | kFieldNullable,
                                  {2, 3, 5, 8, 11, 12, 30, 40}, false},
                      RebuildCase{"MostGoIndexesBuiltAgain", kTypeLong, kFieldIndexed | kFieldNullable,
                                  {1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18, 20, 21, 23, 24, 26, 27, 29, 30, 32, 35, 38, 40},
                                  true},
                      RebuildCase{"ManyGoWithATextIndex", kTypeVarChar, kFieldIndexed | kFieldNullable,
                                  {2, 3, 5, 8, 11, 12, 30, 40}, false}),
    [](auto const& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orx::test
