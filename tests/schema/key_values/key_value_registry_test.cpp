// The database's registry of its key-value stores: IDs from the persistent
// and temporary counters, lookups by position, name (letter case never
// counts) and ID, the refusals of create and drop, what a reopen keeps, and
// the files of dropped, emptied and lost stores.
#include <string>

#include "schema/key_value_fixture.h"
#include "storage/i_database_storage.h"
#include "storage/volume/i_volume.h"
#include "zshared/streams/i_file.h"

namespace orx::test {
namespace {

class KeyValueRegistry : public KeyValueTest {
protected:
    void SetUp() override {
        KeyValueTest::SetUp();
        MakeDatabase();
    }
    // Whether the embedded file `number` of the store is in the data volume.
    bool FileExists(KeyValue_OnIndex_imp const& store, std::uint32_t number) {
        smart_ptr<I_Volume> data = DbImp().get_Storage()->get_Volume(kSlotData, false);
        return data->MakeNewEmbeddedFile(store.EmbeddedFileName(number))->get_Exists();
    }
};

TEST_F(KeyValueRegistry, IdsLookupsAndRefusals) {
    smart_ptr<I_KeyValue> alpha = db->CreateKeyValue(String("Alpha"), 0);
    smart_ptr<I_KeyValue> beta = db->CreateKeyValue(String("beta"), kKeyValueFlag_Temporary);
    smart_ptr<I_KeyValue> gamma = db->CreateKeyValue(String("gamma"), kKeyValueFlag_InMemory);
    smart_ptr<I_KeyValue> delta = db->CreateKeyValueWithKey(String("delta"), String("ULong, VarChar"), 0);
    EXPECT_EQ(alpha->get_ID(), 1);
    EXPECT_EQ(beta->get_ID(), -1);
    // A store in memory takes a persistent ID but stays out of the schema.
    EXPECT_EQ(gamma->get_ID(), 2);
    EXPECT_TRUE(gamma->get_IsTemporary());
    EXPECT_EQ(delta->get_Kind(), kKeyValue_ForDatabase_WithKey);
    EXPECT_EQ(db->get_KeyValueCount(), 4u);
    EXPECT_EQ(db->get_KeyValue(1u), alpha);
    EXPECT_EQ(db->get_KeyValue(4u), delta);
    EXPECT_FALSE(db->get_KeyValue(5u));
    EXPECT_EQ(db->get_KeyValue(String("ALPHA")), alpha);
    EXPECT_EQ(db->get_KeyValue(String("Beta")), beta);
    EXPECT_EQ(db->GetKeyValueByID(-1), beta);
    EXPECT_FALSE(db->GetKeyValueByID(99));

    struct Refusal {
        std::function<void()> call;
        std::uint32_t code;
    };
    Refusal const refusals[] = {
        {[&] { db->CreateKeyValue(String("alpha"), kKeyValueFlag_Temporary); }, 0x69506},
        {[&] { db->CreateKeyValue(String("#local"), 0); }, 0x69501},
        {[&] { db->CreateKeyValue(String(""), 0); }, 0x69501},
        {[&] { db->CreateKeyValueWithKey(String("k"), smart_ptr<KeyStructure>(), 0); }, 0xA000},
        {[&] { db->CreateKeyValueWithKey(String("k"), String(""), 0); }, 0xA000},
        {[&] { db->CreateKeyValueWithKey(String("k"), String("Double"), 0); }, 0xA000},
    };
    for (Refusal const& r : refusals) EXPECT_EQ(KvErrorOf(r.call), r.code);
    EXPECT_EQ(db->get_KeyValueCount(), 4u);

    // Only the persistent stores come back; the counters go on after them.
    alpha = beta = gamma = delta = nullptr;
    Reopen();
    ASSERT_EQ(db->get_KeyValueCount(), 2u);
    EXPECT_TRUE(db->get_KeyValue(String("alpha")));
    EXPECT_TRUE(db->get_KeyValue(String("DELTA")));
    EXPECT_FALSE(db->get_KeyValue(String("gamma")));
    EXPECT_GE(db->CreateKeyValue(String("epsilon"), 0)->get_ID(), 4);
    EXPECT_LT(db->CreateKeyValue(String("zeta"), kKeyValueFlag_Temporary)->get_ID(), 0);
}

TEST_F(KeyValueRegistry, ADroppedStoreTakesItsFilesAlong) {
    smart_ptr<I_KeyValue> store = db->CreateKeyValue(String("a"), 0);
    Ex(store.get())->Insert(String("k"), TextValue(std::string(6000, 'x')));
    KeyValue_OnIndex_imp* imp = Imp(store.get());
    for (std::uint32_t n = 0; n <= 4; ++n) EXPECT_TRUE(FileExists(*imp, n)) << n;
    db->DropKeyValue(store);
    EXPECT_FALSE(db->get_KeyValue(String("a")));
    for (std::uint32_t n = 0; n <= 4; ++n) EXPECT_FALSE(FileExists(*imp, n)) << n;
    store = nullptr;
    // Another open of the file counts IDs from those in its schema: the
    // dropped store's ID comes again, and its new store starts empty.
    db->Close();
    db = CreateDatabase(kStorage_Default);
    db->put_Location(CreateDiskLocation(String::fromUtf8(Path())));
    db->Open();
    smart_ptr<I_KeyValue> again = db->CreateKeyValue(String("b"), 0);
    EXPECT_EQ(again->get_ID(), 1);
    EXPECT_EQ(Ex(again.get())->get_PairCount(), 0u);
    EXPECT_EQ(TextOf(Ex(again.get())->Get(String("k"))), "<none>");
    EXPECT_TRUE(Ex(again.get())->Diagnose(smart_ptr<I_OStream>(), kVerbose_VeryHigh));

    // A table's store is the table's to drop.
    smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
    smart_ptr<I_KeyValue> own = t->CreateKeyValue(String("own"), 0);
    std::string reason;
    EXPECT_EQ(KvErrorOf([&] { db->DropKeyValue(own); }, &reason), 0xA000u);
    EXPECT_EQ(reason, "Drop KeyValue_ForTable");
    EXPECT_EQ(t->get_KeyValueCount(), 1u);
}

TEST_F(KeyValueRegistry, DeleteAllGivesTheSpaceBack) {
    smart_ptr<I_KeyValue> store = db->CreateKeyValue(String("a"), 0);
    I_KeyValueEx* kv = Ex(store.get());
    std::uint64_t empty = kv->get_Size();
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 40; ++i) kv->Insert(String("k") << i, TextValue(std::string(5000, 'a' + round)));
        EXPECT_GT(kv->get_Size(), empty);
        EXPECT_EQ(kv->DeleteAll(), 40u);
        EXPECT_EQ(kv->get_Size(), empty) << round;
        EXPECT_EQ(kv->get_PairCount(), 0u);
    }
    kv->Insert(String("k"), TextValue("v"));
    EXPECT_EQ(kv->GetValueRecID(kv->KeyFromString(String("k"))), 1u);
    EXPECT_TRUE(kv->Diagnose(smart_ptr<I_OStream>(), kVerbose_VeryHigh));
}

TEST_F(KeyValueRegistry, AStoreWhoseFilesAreLostIsReportedNotMadeEmpty) {
    smart_ptr<I_KeyValue> store = db->CreateKeyValue(String("a"), 0);
    Ex(store.get())->Insert(String("k"), TextValue("v"));
    // The files go behind the schema's back.
    store->ThrowOut();
    store = nullptr;
    for (bool readOnly : {true, false}) {
        db->Close();
        db->put_IsReadOnly(readOnly);
        db->Open();
        smart_ptr<I_KeyValue> lost = db->get_KeyValue(String("a"));
        ASSERT_TRUE(lost) << "the schema item stays";
        I_KeyValueEx* kv = Ex(lost.get());
        EXPECT_FALSE(kv->Diagnose(smart_ptr<I_OStream>(), kVerbose_VeryHigh));
        EXPECT_EQ(KvErrorOf([&] { kv->Get(String("k")); }), 0x69509u);
        EXPECT_EQ(KvErrorOf([&] { kv->Insert(String("k"), TextValue("w")); }), 0x69509u);
        EXPECT_FALSE(lost->get_Exists()) << "nothing is made for it";
    }
    // Emptying it on purpose makes it new.
    smart_ptr<I_KeyValue> lost = db->get_KeyValue(String("a"));
    EXPECT_EQ(Ex(lost.get())->DeleteAll(), 0u);
    Ex(lost.get())->Insert(String("k"), TextValue("w"));
    EXPECT_EQ(TextOf(Ex(lost.get())->Get(String("k"))), "w");
}

}  // namespace
}  // namespace orx::test
