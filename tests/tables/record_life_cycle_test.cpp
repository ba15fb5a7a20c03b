// One record added, changed and deleted: the order and the RecIDs of the
// statement and row triggers (seen through a recording trigger in every
// slot), the head checks that refuse before any trigger fires, the indexes
// after a change, and the record buffer after a deletion.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/database_fixture.h"
#include "kernel/encryption/encryptable_imp.h"
#include "schema/i_key_value_ex.h"
#include "kernel/objects/i_trigger.h"
#include "tables/recording_trigger.h"
#include "support/error_of.h"

namespace orx::test {
namespace {

class RecordLifeCycle : public DatabaseTest {
public:
    void SetUp() override {
        DatabaseTest::SetUp();
        db = NewDatabase();
        db->Create();
        t = db->CreateTable(String("T"));
        AddField(t.get(), "a", kTypeLong, kFieldIndexed | kFieldNullable);
    }
    void TearDown() override {
        for (auto const& trigger : triggers) t->UnRegisterTrigger(trigger.get());
        t = nullptr;
        if (db->get_IsOpen()) db->Close();
        db = nullptr;
        DatabaseTest::TearDown();
    }
    void Arm() {
        for (std::uint16_t event : {kTriggerInsert, kTriggerUpdate, kTriggerDelete})
            for (ETriggerActionTime time : {kTriggerBefore, kTriggerAfter})
                for (bool row : {false, true}) {
                    triggers.push_back(smart_ptr<I_Trigger>(new RecordingTrigger(event, time, row, log)));
                    t->RegisterTrigger(triggers.back().get());
                }
    }
    static void Set(I_TableEx* table, char const* field, char const* text) { Put(table, field, text); }
    RecID Add(char const* a) {
        t->SetBlank(kValueAccessNew);
        Put(t.get(), "a", a);
        return t->AddRecord();
    }
    std::string Log() const {
        std::string text;
        for (auto const& entry : log) text += (text.empty() ? "" : " ") + entry;
        return text;
    }
    std::size_t Found(char const* a) const {
        I_FieldEx* f = t->get_Field(String("a"));
        smart_ptr<I_Value> v = f->get_Value()->Clone(false);
        v->put_String(String(a));
        smart_ptr<BitSet> found = f->FindValue(smart_ptr<I_Value const>(v), nullptr);
        return found ? found->get_Count() : 0;
    }

    smart_ptr<I_Database> db;
    smart_ptr<I_TableEx> t;
    std::vector<smart_ptr<I_Trigger>> triggers;
    std::vector<std::string> log;
};

struct LifeCycleCase {
    char const* name;
    std::vector<RecID> deleteFirst;  // records deleted before the triggers are armed
    std::function<void(RecordLifeCycle&, I_TableEx&)> change;
    char const* log;
    RecID current;  // the buffer's RecID afterwards
};

// Records 1, 2 and 3 hold a = 10, 20, 30.
std::vector<LifeCycleCase> const kCases = {
    {"Add", {}, [](auto& f, I_TableEx&) { f.Add("40"); }, "IBS0 IBR0 IAR4 IAS0", 4},
    {"UpdateChanged", {},
     [](auto&, I_TableEx& t) {
         t.put_RecID(2);
         RecordLifeCycle::Set(&t, "a", "21");
         t.UpdateRecord(2);
     },
     "UBS0 UBR2 UAR2 UAS0", 2},
    {"UpdateCurrentByZero", {},
     [](auto&, I_TableEx& t) {
         t.put_RecID(3);
         RecordLifeCycle::Set(&t, "a", "31");
         t.UpdateRecord(0);
     },
     "UBS0 UBR3 UAR3 UAS0", 3},
    // Nothing differs from the stored value: the record was still updated,
    // so its row trigger fires after as well (as SQL's UPDATE wants).
    {"UpdateUnchanged", {},
     [](auto&, I_TableEx& t) {
         t.put_RecID(2);
         RecordLifeCycle::Set(&t, "a", "20");
         t.UpdateRecord(2);
     },
     "UBS0 UBR2 UAR2 UAS0", 2},
    // A RecID that names no record is refused after the statement trigger,
    // as a deletion with no current record is.
    {"UpdateMissing", {2},
     [](auto&, I_TableEx& t) {
         t.put_RecID(1);
         RecordLifeCycle::Set(&t, "a", "99");
         EXPECT_EQ(ErrorOf([&] { t.UpdateRecord(2); }), 0x70504u);
     },
     "UBS0", 1},
    // The row trigger after a deletion gets the RecID made current.
    {"DeleteExisting", {}, [](auto&, I_TableEx& t) { t.DeleteRecord(2); }, "DBS0 DBR2 DAR3 DAS0", 3},
    {"DeleteCurrentByZero", {},
     [](auto&, I_TableEx& t) {
         t.put_RecID(1);
         t.DeleteRecord(0);
     },
     "DBS0 DBR1 DAR2 DAS0", 2},
    {"DeleteMissing", {2},
     [](auto&, I_TableEx& t) {
         t.put_RecID(1);
         EXPECT_EQ(ErrorOf([&] { t.DeleteRecord(2); }), 0x70504u);
     },
     "DBS0", 1},
    {"DeleteLast", {{1, 2}}, [](auto&, I_TableEx& t) { t.DeleteRecord(3); }, "DBS0 DBR3 DAR0 DAS0", 0},
};

class LifeCycleOrder : public RecordLifeCycle, public ::testing::WithParamInterface<LifeCycleCase> {};

TEST_P(LifeCycleOrder, TriggersFireInTheirOrderWithTheirRecIDs) {
    LifeCycleCase const& c = GetParam();
    Add("10");
    Add("20");
    Add("30");
    for (RecID r : c.deleteFirst) t->DeleteRecord(r);
    Arm();
    c.change(*this, *t);
    EXPECT_EQ(Log(), c.log);
    EXPECT_EQ(t->get_RecID(), c.current);
}

INSTANTIATE_TEST_SUITE_P(All, LifeCycleOrder, ::testing::ValuesIn(kCases),
                         [](auto const& info) { return std::string(info.param.name); });

TEST_F(RecordLifeCycle, HeadChecksRefuseBeforeAnyTrigger) {
    Add("10");
    Arm();
    struct Case {
        char const* what;
        std::function<void()> prepare;
        std::function<void()> undo;
        std::uint32_t error;
    } cases[] = {
        {"key missing", [&] { dynamic_cast<Encryptable_Imp&>(*t).put_RequiresEncryptionKey(true); },
         [&] { dynamic_cast<Encryptable_Imp&>(*t).put_RequiresEncryptionKey(false); }, 0x61502},
        {"database closed", [&] { db->Close(); }, [] {}, 0x59505},
    };
    for (auto const& c : cases) {
        c.prepare();
        for (auto const& change : std::vector<std::function<void()>>{
                 [&] { t->AddRecord(); }, [&] { t->UpdateRecord(1); }, [&] { t->DeleteRecord(1); }}) {
            EXPECT_EQ(ErrorOf(change), c.error) << c.what;
        }
        EXPECT_EQ(Log(), "") << c.what;
        c.undo();
    }
}

TEST_F(RecordLifeCycle, ReadOnlyStorageRefusesBeforeAnyTrigger) {
    Add("10");
    db->put_IsReadOnly(true);
    Arm();
    EXPECT_EQ(ErrorOf([&] { t->AddRecord(); }), 0x51503u);
    EXPECT_EQ(ErrorOf([&] { t->UpdateRecord(1); }), 0x51503u);
    EXPECT_EQ(ErrorOf([&] { t->DeleteRecord(1); }), 0x51503u);
    EXPECT_EQ(ErrorOf([&] { t->AddRecord_WithOut_OnEachStatement_Triggers_ex(); }), 0x51503u);
    EXPECT_EQ(Log(), "");
}

TEST_F(RecordLifeCycle, IndexesFollowUpdatesAndDeletions) {
    Add("10");
    Add("20");
    t->put_RecID(1);
    Put(t.get(), "a", "11");
    t->UpdateRecord(1);
    EXPECT_EQ(Found("10"), 0u);
    EXPECT_EQ(Found("11"), 1u);
    t->DeleteRecord(2);
    EXPECT_EQ(Found("20"), 0u);
    // The slot a new record takes starts from no index entry.
    RecID again = Add("20");
    EXPECT_EQ(Found("20"), 1u);
    EXPECT_EQ(t->get_LastInserted_RecID(), again);
    db->Close();
    db = NewDatabase();
    db->Open();
    t = db->get_Table(String("T"));
    EXPECT_EQ(Found("11"), 1u);
    EXPECT_EQ(Found("20"), 1u);
    EXPECT_EQ(Found("10"), 0u);
}

TEST_F(RecordLifeCycle, DeletionTakesTheRecordsKeyValuePairs) {
    Add("10");
    Add("20");
    smart_ptr<I_KeyValue> store = t->CreateKeyValue(String("kv"), 0);
    auto* kv = static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID));
    ASSERT_NE(kv, nullptr);
    smart_ptr<I_Value> v = t->get_Field(String("a"))->get_Value()->Clone(false);
    v->put_Long(5);
    for (char const* key : {"1.a", "2.a", "2.b"}) kv->Insert(String(key), smart_ptr<I_Value const>(v));
    t->DeleteRecord(2);
    EXPECT_EQ(kv->get_PairCount(), 1u);
    EXPECT_NE(kv->Get(String("1.a")), nullptr);
    EXPECT_EQ(kv->Get(String("2.b")), nullptr);
}

TEST_F(RecordLifeCycle, ABeforeTriggerThatThrowsPreventsTheChange) {
    struct Refusing : RecordingTrigger {
        using RecordingTrigger::RecordingTrigger;
        void Execute(RecID) override { throw xTriggerError(0x91501, String("no")); }
    };
    Add("10");
    smart_ptr<I_Trigger> refuse(new Refusing(kTriggerDelete, kTriggerBefore, true, log));
    t->RegisterTrigger(refuse.get());
    EXPECT_EQ(ErrorOf([&] { t->DeleteRecord(1); }), 0x91501u);
    EXPECT_TRUE(t->get_RecordExists(1));
    t->UnRegisterTrigger(refuse.get());
}

}  // namespace
// The host's update of one field writes that field alone: another the
// buffer holds a new value of keeps its stored value, its index entry
// under it and its mark for a later write, where its index took the new
// value its cell never held (a search for the stored value found nothing).
TEST_F(RecordLifeCycle, AnUpdateOfOneFieldLeavesTheOthersAndTheirIndexesAsStored) {
    AddField(t.get(), "b", kTypeLong, kFieldIndexed | kFieldNullable);
    for (bool const unchecked : {false, true}) {
        SCOPED_TRACE(unchecked ? "checks off" : "checks on");
        t->SetBlank(kValueAccessNew);
        Put(t.get(), "a", unchecked ? "11" : "1");
        Put(t.get(), "b", unchecked ? "11" : "1");
        RecID const r = t->AddRecord();
        t->put_RecID(r);
        Put(t.get(), "a", unchecked ? "12" : "2");
        Put(t.get(), "b", "5");
        I_FieldEx* b = t->get_Field(String("b"));
        t->UpdateRecord_SingleField_WithOut_OnEachStatement_Triggers_ex(t->get_Field(String("a")), unchecked, false,
                                                                          false);
        EXPECT_TRUE(b->get_IsDirty());
        t->put_RecID(r);
        EXPECT_EQ(Get(t.get(), "a"), unchecked ? "12" : "2");
        EXPECT_EQ(Get(t.get(), "b"), unchecked ? "11" : "1");
        EXPECT_EQ(Found(unchecked ? "12" : "2"), 1u);
        for (auto const& [value, count] : {std::pair{unchecked ? "11" : "1", 1u}, std::pair{"5", 0u}}) {
            smart_ptr<I_Value> v = b->get_Value()->Clone(false);
            v->put_String(String(value));
            smart_ptr<BitSet> found = b->FindValue(smart_ptr<I_Value const>(v), nullptr);
            EXPECT_EQ(found ? found->get_Count() : 0u, count) << "b = " << value;
        }
    }
}

}  // namespace orx::test
