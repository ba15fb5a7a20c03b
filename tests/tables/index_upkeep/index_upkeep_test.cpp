// Indexes follow record changes: an update touches only the indexes over
// its changed fields; with index changes off only unique indexes are kept;
// a failing index never stops a change and is logged in its fixed form; a
// damaged index is set aside and rebuilt; a failed update leaves the indexes
// agreeing with what is stored.
#include "fields/i_field_ex.h"
#include "fields/numeric/numeric_fields.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/logs/logs.h"
#include "storage/fields/i_fld_storage.h"
#include "tables/constraint_fixture.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value_compound.h"
#include "zshared/containers/st_value_changer.h"

namespace orx::test {
namespace {

// A long field that fails on demand where the table's upkeep calls it.
class FailingField : public ZField_Numeric_imp {
public:
    using ZField_Numeric_imp::ZField_Numeric_imp;
    // Throws before the base class is called, so the record is stored without an entry in this
    // field's index. RecIDs start at 1, so 0 in failAddAt turns the failure off.
    void AddToIndex(RecID id) override {
        if (id == failAddAt) throw xIndexError(failCode, "probe");
        ZField_Numeric_imp::AddToIndex(id);
    }
    // Fails before the base class writes, so the stored value of this field stays the old one.
    std::uint32_t WriteValue(RecID id) override {
        if (failWrites) throw xOSFileError(0x59505);
        return ZField_Numeric_imp::WriteValue(id);
    }
    // Throws the code of a damaged index while the old value is being fetched, which an update
    // needs to find the old key.
    smart_ptr<I_Value> LoadOldValue(RecID id) override {
        if (failOldValues) throw xIndexError(0x83500, "probe");
        return ZField_Numeric_imp::LoadOldValue(id);
    }
    RecID failAddAt = 0;
    // With 0x83504 the error is only logged and the index stays; with 0x83500 the table takes the
    // index for damaged.
    std::uint32_t failCode = 0x83504;
    bool failWrites = false;
    bool failOldValues = false;
};

class IndexUpkeep : public TableTest {
protected:
    // Takes the log of StartWarnings out of the options first, so that a later test does not start
    // with it.
    void TearDown() override {
        InitQueryOptions(nullptr, nullptr, nullptr);
        TableTest::TearDown();
    }
    // Passing false asks for the index as it is, without building one. The tests rely on the null
    // this gives while an index is dropped or thrown away.
    I_Index* IndexOf(I_FieldEx* f) { return f->get_Storage()->get_IndexFile(false).get(); }
    // The counters only make sense as differences: adding the first record has already raised
    // them, so read them before and after the change under test.
    std::uint64_t Adds(I_Index* i) { return i->get_Statistics().counters[Index_Statistics::kAddPair]; }
    std::uint64_t Deletes(I_Index* i) { return i->get_Statistics().counters[Index_Statistics::kDeletePair]; }
    I_Index* Compound(Table& t, char const* name, std::vector<I_FieldEx*> over) {
        smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields = new ArrayOfPtrs<I_FieldEx*>(2, kNotOwnItems);
        for (I_FieldEx* f : over) fields->AddItem(f);
        return t.CreateCompoundIndex(String(name), fields, false).get();
    }
    // Only for long fields; a field left out of the list keeps the blank that SetBlank gave it.
    RecID Add(Table& t, std::vector<std::pair<I_FieldEx*, int>> values) {
        t.SetBlank(kValueAccessNew);
        for (auto [f, v] : values) f->get_Value(kValueAccessNew)->put_Long(v);
        return t.AddRecord();
    }
    // Cloning the field's own value gives a search value of the right type and leaves the field's
    // current value untouched.
    static smart_ptr<I_Value const> Long(I_FieldEx* f, int v) {
        smart_ptr<I_Value> x = f->get_Value()->Clone(false);
        x->put_Long(v);
        return smart_ptr<I_Value const>(x.get());
    }
    // Does by hand what CreateField would do, as that would not make a FailingField. The field is
    // tied to the table, then its storage is made, and only then does Refresh let the table take
    // it in.
    FailingField* NewFailing(Table& t, char const* name, std::uint16_t flags) {
        smart_ptr<FailingField> f = new FailingField(String(name));
        f->FinishCreate(&t, kTypeLong, flags, nullptr);
        f->get_Storage()->Create();
        t.Refresh();
        failing.push_back(f);
        return f.get();
    }
    LogArrayPtr StartWarnings() {
        LogArrayPtr w(new LogArray(0, kNotOwnItems));
        InitQueryOptions(w, nullptr, nullptr);
        return w;
    }
    // Keeps a reference to each field that NewFailing returned as a bare pointer. They are let go
    // with the fixture object, after TearDown has run.
    std::vector<smart_ptr<FailingField>> failing;
};

TEST_F(IndexUpkeep, AnUpdateTouchesOnlyTheIndexesOverItsChangedFields) {
    smart_ptr<Table> t = MakeTable("T");
    I_FieldEx* a = t->CreateField(String("a"), kTypeLong, kFieldIndexed, nullptr).get();
    I_FieldEx* b = t->CreateField(String("b"), kTypeLong, kFieldIndexed, nullptr).get();
    I_FieldEx* c = t->CreateField(String("c"), kTypeLong, kFieldIndexed, nullptr).get();
    I_Index* ab = Compound(*t, "ab", {a, b});
    I_Index* ca = Compound(*t, "ca", {c, a});
    RecID r = Add(*t, {{a, 1}, {b, 2}, {c, 3}});
    std::vector<I_Index*> all{IndexOf(a), IndexOf(b), IndexOf(c), ab, ca};
    std::vector<std::uint64_t> adds, deletes;
    // Read after the record was added, so that only the update counts in the differences below.
    for (I_Index* i : all) {
        adds.push_back(Adds(i));
        deletes.push_back(Deletes(i));
    }
    t->put_RecID(r);
    b->get_Value(kValueAccessUpdate)->put_Long(20);
    t->UpdateRecord(r);
    // In the order of all: a, b, c, ab, ca. Only b goes from 2 to 20, so its own index and ab each
    // lose one key and gain one, while ca, over c and a, must not be touched.
    std::vector<int> touched{0, 1, 0, 1, 0};
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(Adds(all[i]) - adds[i], static_cast<std::uint64_t>(touched[i])) << i;
        EXPECT_EQ(Deletes(all[i]) - deletes[i], static_cast<std::uint64_t>(touched[i])) << i;
    }
    EXPECT_EQ(b->FindSingleValue(Long(b, 20), nullptr), r);
    EXPECT_FALSE(b->ValueExists(Long(b, 2), nullptr, nullptr));
}

TEST_F(IndexUpkeep, WithIndexChangesOffOnlyUniqueIndexesFollow) {
    smart_ptr<Table> t = MakeTable("T");
    I_FieldEx* plain = t->CreateField(String("plain"), kTypeLong, kFieldIndexed, nullptr).get();
    I_FieldEx* unique = t->CreateField(String("unique"), kTypeLong, kFieldUnique, nullptr).get();
    Add(*t, {{plain, 1}, {unique, 1}});
    t->put_IndexChanges(false);
    EXPECT_EQ(IndexOf(plain), nullptr);  // dropped until the changes are on again
    ASSERT_NE(IndexOf(unique), nullptr);
    for (int i = 2; i <= 5; ++i) Add(*t, {{plain, i}, {unique, i}});
    EXPECT_EQ(IndexOf(plain), nullptr);
    EXPECT_EQ(IndexOf(unique)->get_RecordCount(), 5u);
    // The value 3 is already held by record 3, so the unique index still refuses it while index
    // changes are off.
    EXPECT_EQ(ErrorOf([&] { Add(*t, {{plain, 9}, {unique, 3}}); }), 0x23503u);
    t->put_IndexChanges(true);
    ASSERT_NE(IndexOf(plain), nullptr);
    // Built from the stored records: the one from before the switch and the four added while it
    // was off. The refused record must not be among them.
    EXPECT_EQ(IndexOf(plain)->get_RecordCount(), 5u);
    EXPECT_EQ(plain->FindSingleValue(Long(plain, 4), nullptr), 4u);
}

TEST_F(IndexUpkeep, EatenErrorsAreLoggedInTheirFixedForm) {
    smart_ptr<Table> t = MakeTable("T");
    FailingField* f = NewFailing(*t, "Name", kFieldIndexed);
    // Fifteen records make 16 the next RecID, which is the one failAddAt waits for.
    for (int i = 1; i < 16; ++i) Add(*t, {{f, i}});
    LogArrayPtr w = StartWarnings();
    {
        // With the warnings off nothing is written ...
        StValueChanger2 off(gWarningsMode, static_cast<unsigned short>(0));
        f->failAddAt = 16;
        EXPECT_EQ(Add(*t, {{f, 16}}), 16u);
        EXPECT_EQ(w->get_Count(), 0u);
    }
    StValueChanger2 on(gWarningsMode, static_cast<unsigned short>(kLogModeToFile));
    f->failAddAt = 17;
    EXPECT_EQ(Add(*t, {{f, 17}}), 17u);  // the change goes on
    ASSERT_EQ(w->get_Count(), 1u);
    // Made with the same code and text as the error that FailingField throws, so its message is
    // the tail the log line should have.
    xIndexError probe(0x83504, "probe");
    EXPECT_EQ(w->get_ItemAt(1).toUtf8(),
              "Eat throw from AddRecordToIndex() : .Name. RecID: 17. Msg: " + probe.get_ErrorString().toUtf8());

    // ... except for a damaged index, which is also thrown away.
    f->failAddAt = 18;
    // The same failure now carries the code of a damaged index. It must be logged although the
    // warnings are off again, so the count goes from 1 to 2.
    f->failCode = 0x83500;
    StValueChanger2 off(gWarningsMode, static_cast<unsigned short>(0));
    EXPECT_EQ(Add(*t, {{f, 18}}), 18u);
    ASSERT_EQ(w->get_Count(), 2u);
    // rfind from position 0 can match only at the very start, so this tests the beginning of the
    // line and leaves the message after it open.
    EXPECT_EQ(w->get_ItemAt(2).toUtf8().rfind(
                  "Catched ERR_INDEX_CORRUPTED. Throwing the index file for future rebuild. : .Name. RecID: 18. Msg: ", 0),
              0u);
    // The index stays away after the change has ended; it comes back only when a search needs it.
    EXPECT_EQ(IndexOf(f), nullptr);
    // The next search builds it from the stored values, those it missed too.
    f->failAddAt = 0;
    EXPECT_EQ(f->FindSingleValue(Long(f, 17), nullptr), 17u);
    EXPECT_EQ(f->FindSingleValue(Long(f, 18), nullptr), 18u);
}

TEST_F(IndexUpkeep, AFailedUpdateLeavesTheIndexesWithTheStoredValues) {
    smart_ptr<Table> t = MakeTable("T");
    FailingField* f = NewFailing(*t, "f", kFieldIndexed);
    I_FieldEx* g = t->CreateField(String("g"), kTypeLong, kFieldIndexed, nullptr).get();
    Compound(*t, "fg", {f, g});
    RecID r = Add(*t, {{f, 1}, {g, 1}});
    t->put_RecID(r);
    f->get_Value(kValueAccessUpdate)->put_Long(2);
    g->get_Value(kValueAccessUpdate)->put_Long(2);
    // Set only after the first record has been stored, so that just the update fails.
    f->failWrites = true;
    EXPECT_EQ(ErrorOf([&] { t->UpdateRecord(r); }), 0x59505u);
    f->failWrites = false;
    // g was written before f failed: every index follows what is stored.
    t->put_RecID(r);
    // The test does not lay down which values survive; it reads them back and holds the indexes to
    // them. If 1 and 2 are stored, f must be found under 1 and g under 2.
    std::string stored = Get(f) + "," + Get(g);
    EXPECT_EQ(f->FindSingleValue(Long(f, std::stoi(Get(f))), nullptr), r) << stored;
    EXPECT_EQ(g->FindSingleValue(Long(g, std::stoi(Get(g))), nullptr), r) << stored;
    // A count of 1 shows that no second key was left: with both the old and the new one there it
    // would be 2.
    EXPECT_EQ(IndexOf(f)->get_RecordCount(), 1u);
    EXPECT_EQ(IndexOf(g)->get_RecordCount(), 1u);
    I_Index* fg = t->get_CompoundIndex(1u);
    EXPECT_EQ(fg->get_RecordCount(), 1u);
    // A key for the compound index is a clone of its base value, with the parts numbered from 1 in
    // the order of the fields. They take the fields' current values, which put_RecID has just
    // loaded again.
    smart_ptr<I_Value> key = fg->get_BaseValue()->Clone(false);
    auto* parts = static_cast<I_ValueCompound*>(key->QueryInterface(IID_I_ValueCompound));
    parts->get_Part(1)->Assign(*f->get_Value());
    parts->get_Part(2)->Assign(*g->get_Value());
    smart_ptr<ArraySet> found = fg->FindAsArraySet(*key, 5);
    EXPECT_TRUE(found && found->Contains(r)) << stored;
}

TEST_F(IndexUpkeep, ADamagedCompoundIndexIsSetAsideAndRebuilt) {
    smart_ptr<Table> t = MakeTable("T");
    // Neither field has an index of its own, so the only index that can fail is fg.
    FailingField* f = NewFailing(*t, "f", 0);
    I_FieldEx* g = t->CreateField(String("g"), kTypeLong, 0, nullptr).get();
    // This pointer is used again after the rebuild, so the test counts on the index object staying
    // the same.
    I_Index* fg = Compound(*t, "fg", {f, g});
    for (int i = 1; i <= 5; ++i) Add(*t, {{f, i}, {g, i}});
    LogArrayPtr w = StartWarnings();
    StValueChanger2 off(gWarningsMode, static_cast<unsigned short>(0));
    // Without the old value, the old key (3, 3) cannot be worked out and removed. The update must
    // still go through without throwing.
    f->failOldValues = true;
    t->put_RecID(3);
    f->get_Value(kValueAccessUpdate)->put_Long(30);
    t->UpdateRecord(3);
    f->failOldValues = false;
    ASSERT_EQ(w->get_Count(), 1u);  // logged whatever the warnings mode
    // The line names the compound index, not the field whose old value failed to load.
    EXPECT_EQ(w->get_ItemAt(1).toUtf8().rfind("Catched ERR_INDEX_CORRUPTED. : .fg. RecID: 3. Msg: ", 0), 0u);
    // Rebuilt at the end of the change: the old key is gone, the new one there.
    EXPECT_EQ(fg->get_RecordCount(), 5u);
    smart_ptr<I_Value> key = fg->get_BaseValue()->Clone(false);
    auto* parts = static_cast<I_ValueCompound*>(key->QueryInterface(IID_I_ValueCompound));
    parts->get_Part(1)->put_Long(30);
    parts->get_Part(2)->put_Long(3);
    smart_ptr<ArraySet> found = fg->FindAsArraySet(*key, 5);
    EXPECT_TRUE(found && found->Contains(3));
    // Back to the old key (3, 3). Either no set or an empty one will do as "not found".
    parts->get_Part(1)->put_Long(3);
    found = fg->FindAsArraySet(*key, 5);
    EXPECT_FALSE(found && found->get_Count() != 0);
}

}  // namespace
}  // namespace orx::test
