// A table's key-value stores, trigger registry and per-client data.
#include "kernel/process/client_context.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/i_trigger.h"
#include "support/open_storage.h"
#include "support/param_name.h"
#include "tables/table_fixture.h"
#include "tables/table_hooks.h"

namespace orx::test {
namespace {

// A key-value store without data, which keeps the arguments it was made with so that a test can
// read back what the table decided. Its members are public and writable because some tests change
// the kind afterwards to provoke a refusal.
class TestKeyValue : public OpenStorage<I_KeyValue> {
    ORX_IMPLEMENT_REFCOUNT
public:
    TestKeyValue(std::int32_t id, String name, bool inMemory) : id(id), name(std::move(name)), inMemory(inMemory) {}
    void* QueryInterface(unsigned int) const override { return nullptr; }
    std::int32_t get_ID() const override { return id; }
    String get_Name() const override { return name; }
    EKeyValueKind get_Kind() const override { return kind; }
    bool get_IsTemporary() const override { return id < 0; }
    void put_Compressed(bool c) override { compressed = c; }
    void Create() override {
        // Fails after the object has been built, at the point where a real store could run into an
        // error of its storage.
        if (failCreate) throw xKeyValueError(0x69509, name, String("disk full"));
    }
    std::int32_t id;
    String name;
    bool inMemory, compressed = false;
    EKeyValueKind kind = kKeyValue_ForTable;
    // Shared by all objects of the class, because the table builds the store and calls Create on
    // it before a test could reach that one object.
    static inline bool failCreate = false;
};

// Swaps the hook through which a table makes its stores, so that CreateKeyValue yields
// TestKeyValue objects. This is what allows the tests to cast the stores they get back.
class KeyValues : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        // Taken before the hook is overwritten; TearDown has nothing else to restore it from.
        mRealHook = pCreateKeyValue_ForTable;
        pCreateKeyValue_ForTable = [](I_TableEx*, std::int32_t id, String const& name, bool inMemory) {
            return smart_ptr<I_KeyValue>(new TestKeyValue(id, name, inMemory));
        };
    }
    void TearDown() override {
        pCreateKeyValue_ForTable = mRealHook;
        // A static flag outlives the test that set it. Clearing it here covers a test that stops
        // early as well.
        TestKeyValue::failCreate = false;
        TableTest::TearDown();
    }
    CreateKeyValueForTableFn mRealHook = nullptr;
};

// One attempt to create a store. id and inMemory count only when error is 0, since the test
// returns before looking at them otherwise.
struct StoreCase {
    char const* what;
    std::uint32_t kind;
    std::uint64_t flags;
    EStorageType storage;
    std::uint32_t error;
    std::int32_t id;
    bool inMemory;
};

class StoreRules : public KeyValues, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(StoreRules, ByKindOfTableAndFlags) {
    StoreCase c = GetParam();
    bool tmp = c.kind == kTable_Temporary;
    // The table's own id follows the same rule as its kind: negative for a temporary table,
    // positive for the others.
    smart_ptr<Table> t = MakeTable("T", tmp ? -1 : 1, c.kind, 1, true, c.storage);
    smart_ptr<I_KeyValue> made;
    EXPECT_EQ(ErrorOf([&] { made = t->CreateKeyValue(String("kv"), c.flags); }), c.error) << c.what;
    EXPECT_EQ(t->get_KeyValueCount(), c.error ? 0u : 1u) << c.what;
    // After a refusal made is still null, so the cast below must not be reached.
    if (c.error) return;
    auto* kv = static_cast<TestKeyValue*>(made.get());
    EXPECT_EQ(kv->id, c.id) << c.what;
    EXPECT_EQ(kv->inMemory, c.inMemory) << c.what;
    // In the flags, 2 asks for compression, 4 for a temporary store and 8 for one in memory.
    EXPECT_EQ(kv->compressed, (c.flags & 2) != 0) << c.what;
}

// A store has to be as lasting as its table: flag 4 is refused on a permanent table and required
// on a temporary one, where the id then counts down from -1. A table kept in RAM gets a store in
// memory even without flag 8. A system table takes no store at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreRules,
    ::testing::Values(StoreCase{"persistent", kTable_Usual, 0, kStorage_Disk, 0, 1, false},
                      StoreCase{"compressed", kTable_Usual, 2, kStorage_Disk, 0, 1, false},
                      StoreCase{"in memory", kTable_Usual, 8, kStorage_Disk, 0, 1, true},
                      StoreCase{"on a memory table", kTable_Usual, 0, kStorage_RAM, 0, 1, true},
                      StoreCase{"tmp on persistent", kTable_Usual, 4, kStorage_Disk, 0xA000, 0, false},
                      StoreCase{"temporary", kTable_Temporary, 4, kStorage_Disk, 0, -1, false},
                      StoreCase{"persistent on tmp", kTable_Temporary, 0, kStorage_Disk, 0xA000, 0, false},
                      StoreCase{"system", kTable_System, 0, kStorage_Disk, 0xA000, 0, false}),
    [](auto const& i) { return orx::test::ParamName(i.param.what); });

TEST_F(KeyValues, NamesIdsLookupsAndDrops) {
    smart_ptr<Table> t = MakeTable("T");
    EXPECT_EQ(ErrorOf([&] { t->CreateKeyValue(String("1bad"), 0); }), 0x69501u);
    I_KeyValue* a = t->CreateKeyValue(String("Alpha"), 0).get();
    I_KeyValue* b = t->CreateKeyValue(String("beta"), 0).get();
    // Store names clash without regard to case, just as the lookup of "alpha" below finds Alpha.
    EXPECT_EQ(ErrorOf([&] { t->CreateKeyValue(String("ALPHA"), 0); }), 0x69506u);
    EXPECT_EQ(t->get_KeyValue(String("alpha")), a);
    // By position, counting from 1; past the end the answer is null. GetKeyValueByID searches by
    // id, and the two agree here only because nothing has been dropped yet.
    EXPECT_EQ(t->get_KeyValue(2u), b);
    EXPECT_EQ(t->get_KeyValue(3u), nullptr);
    // beta has id 2, so the refused name "1bad" used up no id: the name is checked before an id is
    // drawn.
    EXPECT_EQ(t->GetKeyValueByID(2), b);
    EXPECT_EQ(t->GetKeyValueByID(7), nullptr);

    static_cast<TestKeyValue*>(b)->kind = kKeyValue_ForLink;
    // A store that belongs to a link cannot be dropped through the table. The kind is set back
    // afterwards so that it does not affect the later steps.
    EXPECT_EQ(ErrorOf([&] { t->DropKeyValue(b); }), 0xA000u);
    static_cast<TestKeyValue*>(b)->kind = kKeyValue_ForTable;
    db->readOnly = true;
    // A read-only database refuses dropping as well as creating, and the store has to survive: the
    // drop further down still finds it.
    EXPECT_EQ(ErrorOf([&] { t->DropKeyValue(a); }), 0x51503u);
    EXPECT_EQ(ErrorOf([&] { t->CreateKeyValue(String("gamma"), 0); }), 0x51503u);
    db->readOnly = false;
    t->DropKeyValue(a);
    EXPECT_EQ(t->get_KeyValueCount(), 1u);
    t->RemoveAllKeyValues();
    EXPECT_EQ(t->get_KeyValueCount(), 0u);
}

TEST_F(KeyValues, AStoreThatFailsToCreateIsNotKept) {
    smart_ptr<Table> t = MakeTable("T");
    TestKeyValue::failCreate = true;
    // The error of the store itself passes through unchanged. By then the store had been built, so
    // the table has to make sure that neither its count nor its name lookup still shows it.
    EXPECT_EQ(ErrorOf([&] { t->CreateKeyValue(String("kv"), 0); }), 0x69509u);
    EXPECT_EQ(t->get_KeyValueCount(), 0u);
    EXPECT_EQ(t->get_KeyValue(String("kv")), nullptr);
}

TEST_F(KeyValues, IdsRunOutWithARefusal) {
    smart_ptr<Table> t = MakeTable("T");
    // Temporary ids have a counter of their own that runs downwards, so these two calls do not
    // shift the positive ids drawn next.
    EXPECT_EQ(t->GetNextKeyValueID(true), -1);
    EXPECT_EQ(t->GetNextKeyValueID(true), -2);
    // The loop draws 1 to 65533, which leaves 65534 as the last valid id. After that the answer is
    // 0, and it stays 0 without wrapping round to ids already in use.
    for (int i = 1; i < 65534; ++i) t->GetNextKeyValueID(false);
    EXPECT_EQ(t->GetNextKeyValueID(false), 65534);
    EXPECT_EQ(t->GetNextKeyValueID(false), 0);
    EXPECT_EQ(t->GetNextKeyValueID(false), 0);
    // CreateKeyValue has to treat the id 0 as a failure, or it would register a store under an id
    // that means "none".
    EXPECT_EQ(ErrorOf([&] { t->CreateKeyValue(String("late"), 0); }), 0x69509u);
}

TEST_F(TableTest, KeyValueStoresNeedTheirLayer) {
    smart_ptr<Table> t = MakeTable("T");
    // This test does not use the KeyValues fixture, so it saves and restores the hook itself. Left
    // at null, it would make later tests fail to create stores.
    CreateKeyValueForTableFn real = pCreateKeyValue_ForTable;
    pCreateKeyValue_ForTable = nullptr;
    EXPECT_EQ(ErrorOf([&] { t->CreateKeyValue(String("kv"), 0); }), 0xA000u);
    pCreateKeyValue_ForTable = real;
}

// ---- triggers -----------------------------------------------------------------

class TestTrigger : public I_Trigger {
    ORX_IMPLEMENT_REFCOUNT
public:
    TestTrigger(char const* name, std::uint16_t events, ETriggerActionTime time, bool row)
        : name(name), events(events), time(time), row(row) {}
    void* QueryInterface(unsigned int) const override { return nullptr; }
    String get_Name() const override { return String(name); }
    std::uint16_t get_TriggerEvents() const override { return events; }
    ETriggerActionTime get_TriggerTime() const override { return time; }
    bool get_ForEachRow() const override { return row; }
    // Only notes the call, so a test can see whether the table passed its switch on to the
    // trigger.
    void put_CurrentSession_Enabled(bool e) override { enabled = e; }
    void Prepare() override {}
    void Execute(RecID) override {}
    // Not copied, so the text has to outlive the trigger; the tests pass literals.
    char const* name;
    std::uint16_t events;
    ETriggerActionTime time;
    bool row, enabled = true;
};

// One trigger offered to a table that already has two. For an accepted trigger error is 0 and text
// is empty.
struct TriggerCase {
    std::uint16_t events;
    ETriggerActionTime time;
    bool row;
    std::uint32_t error;
    char const* text;  // the second argument of the error
};

class TriggerSlots : public TableTest, public ::testing::WithParamInterface<TriggerCase> {
protected:
    void SetUp() override {
        TableTest::SetUp();
        t = MakeTable("Orders");
        // Present before every case: after-insert per row, before-delete per statement.
        t->RegisterTrigger(&afterInsert);
        t->RegisterTrigger(&beforeDelete);
    }
    smart_ptr<Table> t;
    TestTrigger afterInsert{"ai", kTriggerInsert, kTriggerAfter, true};
    TestTrigger beforeDelete{"bd", kTriggerDelete, kTriggerBefore, false};
};

TEST_P(TriggerSlots, CheckRefusesWithTheRightText) {
    TriggerCase c = GetParam();
    TestTrigger trig("tr", c.events, c.time, c.row);
    // Both keep these starting values when nothing is thrown, which is what the accepted cases
    // expect.
    std::uint32_t code = 0;
    std::string text;
    try {
        t->CheckTrigger(&trig);
    } catch (xException const& e) {
        code = e.get_ErrorCode();
        text = String(e.get_Arg(1)).toUtf8();
        EXPECT_EQ(String(e.get_Arg(0)).toUtf8(), "tr");
        // Only the error for an occupied slot carries the table's name as a third argument.
        if (code == 0x91506) {
            EXPECT_EQ(String(e.get_Arg(2)).toUtf8(), "Orders");
        }
    }
    EXPECT_EQ(code, c.error);
    EXPECT_EQ(text, c.text);
}

// A slot is one event at one time, per row or per statement. After insert is taken per row but
// free per statement, and before delete is the reverse. A trigger for update and insert is refused
// because one of its two slots is taken. Events that do not belong to a table give 0x91505; with
// two of them, drop and grant, only the first is named, and the space after it is part of the
// text.
INSTANTIATE_TEST_SUITE_P(
    Cases, TriggerSlots,
    ::testing::Values(TriggerCase{kTriggerInsert, kTriggerAfter, true, 0x91506, "After insert"},
                      TriggerCase{kTriggerInsert, kTriggerAfter, false, 0, ""},
                      TriggerCase{kTriggerInsert, kTriggerBefore, true, 0, ""},
                      TriggerCase{kTriggerUpdate | kTriggerInsert, kTriggerAfter, true, 0x91506, "After insert"},
                      TriggerCase{kTriggerDelete, kTriggerBefore, false, 0x91506, "Before delete"},
                      TriggerCase{kTriggerDelete, kTriggerBefore, true, 0, ""},
                      TriggerCase{kTriggerUpdate, kTriggerTimeNone, true, 0x91504, "Unknown"},
                      TriggerCase{kTriggerUpdate, kTriggerInsteadOf, true, 0x91504, "Instead of"},
                      TriggerCase{kTriggerUpdate, static_cast<ETriggerActionTime>(4), true, 0, ""},
                      TriggerCase{kTriggerUpdate | kTriggerDB_Logon, kTriggerAfter, true, 0x91505, "DB_Logon "},
                      TriggerCase{kTriggerDDL_Drop | kTriggerDDL_Grant, kTriggerBefore, true, 0x91505,
                                  "DDL_Drop "}),
    [](auto const& i) { return orx::test::ParamName(i.param.text, i.index); });

TEST_F(TableTest, TriggersFillTheSlotsTheyCover) {
    smart_ptr<Table> t = MakeTable("T");
    TestTrigger both("both", kTriggerInsert | kTriggerDelete, kTriggerBefore, true);
    TestTrigger stmt("stmt", kTriggerUpdate, kTriggerAfter, false);
    t->RegisterTrigger(&both);
    t->RegisterTrigger(&stmt);
    // Filled slots are counted, not triggers: both takes one for insert and one for delete, stmt
    // takes one.
    EXPECT_EQ(t->get_TriggerCount(), 3u);
    EXPECT_EQ(t->get_Trigger(kTriggerInsert, kTriggerBefore, true), &both);
    EXPECT_EQ(t->get_Trigger(kTriggerDelete, kTriggerBefore, true), &both);
    // The slot per statement is separate from the one per row and stays empty.
    EXPECT_EQ(t->get_Trigger(kTriggerInsert, kTriggerBefore, false), nullptr);
    EXPECT_EQ(t->get_Trigger(kTriggerUpdate, kTriggerAfter, false), &stmt);
    // A time or an event for which a table has no slot gives null, not an error.
    EXPECT_EQ(t->get_Trigger(kTriggerUpdate, kTriggerInsteadOf, false), nullptr);
    EXPECT_EQ(t->get_Trigger(kTriggerDB_Logon, kTriggerAfter, false), nullptr);
    t->put_CurrentSession_TriggersEnabled(false);
    EXPECT_FALSE(both.enabled);
    EXPECT_FALSE(stmt.enabled);
    t->UnRegisterTrigger(&both);
    // Removing both empties its two slots, 3 - 2 = 1. That it was disabled before makes no
    // difference.
    EXPECT_EQ(t->get_TriggerCount(), 1u);
    EXPECT_EQ(t->get_Trigger(kTriggerInsert, kTriggerBefore, true), nullptr);
}

// ---- client data --------------------------------------------------------------

TEST_F(TableTest, LastInsertedRecIDIsKeptPerClient) {
    smart_ptr<Table> t = MakeTable("T");
    ClientContext* cc = GetClientContext();
    // Key 0 stands for no client.
    cc->mClientKey = 0;
    RecID first = t->AddRecord();  // no client: the table-wide value
    EXPECT_EQ(t->get_LastInserted_RecID(), first);
    cc->mClientKey = 11;
    // A client that has not inserted anything gets 0; the table-wide value is not used as a
    // substitute.
    EXPECT_EQ(t->get_LastInserted_RecID(), 0u);
    RecID a = t->AddRecord();
    cc->mClientKey = 22;
    RecID b = t->AddRecord();
    EXPECT_EQ(t->get_LastInserted_RecID(), b);
    cc->mClientKey = 11;
    // This read also makes client 11 the one served last. Without it the check below would see b,
    // since client 22 made the latest insert.
    EXPECT_EQ(t->get_LastInserted_RecID(), a);
    cc->mClientKey = 0;  // no client: the value of the client served last
    EXPECT_EQ(t->get_LastInserted_RecID(), a);
    t->OnClientDestroy(11);
    cc->mClientKey = 11;
    // The data of client 11 is gone, so the same key now starts afresh like a new client.
    EXPECT_EQ(t->get_LastInserted_RecID(), 0u);
    // Back to no client, so that whatever runs next on this context does not act as client 11.
    cc->mClientKey = 0;
}

}  // namespace
}  // namespace orx::test
