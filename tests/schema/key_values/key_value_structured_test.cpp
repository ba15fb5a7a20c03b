// Stores with a structured key: keys checked against the structure, their
// texts both ways, masks that read and delete the pairs under leading parts,
// the order of compound keys, the key texts of structures, and the store
// factories by kind.
#include <string>
#include <vector>

#include "schema/constraints/key_texts.h"
#include "schema/key_value_fixture.h"

namespace orx::test {
namespace {

smart_ptr<KeyStructure> Structure(std::vector<std::uint32_t> codes) {
    smart_ptr<KeyStructure> s = new KeyStructure(10, kOwnItems);
    for (std::uint32_t c : codes) s->AddItem(c);
    return s;
}

class StructuredKey : public KeyValueTest {
protected:
    void SetUp() override {
        KeyValueTest::SetUp();
        MakeDatabase();
    }
    void TearDown() override {
        store = nullptr;
        KeyValueTest::TearDown();
    }
    I_KeyValueEx* Make(std::vector<std::uint32_t> codes, char const* name = "s") {
        store = db->CreateKeyValueWithKey(String(name), Structure(std::move(codes)), 0);
        return Ex(store.get());
    }
    // A key of the store's structure with the parts given as text.
    smart_ptr<I_Value> Key(I_KeyValueEx* kv, char const* text) { return kv->KeyFromString(String(text)); }

    smart_ptr<I_KeyValue> store;
};

TEST_F(StructuredKey, KeysAreCheckedAgainstTheStructure) {
    I_KeyValueEx* kv = Make({kTypeLLong, kTypeVarChar});
    kv->Insert(String("7.abc"), TextValue("x"));
    EXPECT_EQ(TextOf(kv->Get(String("7.abc"))), "x");

    smart_ptr<I_ValueCompound> swapped = CreateCompoundValue(Structure({kTypeVarChar, kTypeLLong}), nullptr, false);
    swapped->get_Part(1)->put_String(String("abc"));
    swapped->get_Part(2)->put_LLong(7);
    smart_ptr<I_Value> swappedKey(static_cast<I_Value*>(swapped->QueryInterface(IID_I_Value)));
    smart_ptr<I_ValueCompound> empty = CreateCompoundValue(Structure({kTypeLLong, kTypeVarChar}), nullptr, false);
    empty->get_Part(1)->put_LLong(7);
    empty->get_Part(2)->put_String(String(""));
    smart_ptr<I_Value> emptyKey(static_cast<I_Value*>(empty->QueryInterface(IID_I_Value)));

    struct Case {
        smart_ptr<I_Value> key;
        char const* reason;
    };
    Case const cases[] = {{nullptr, "Key must not be NULL."},
                          {LongValue(7), "Key must be a compound value."},
                          {swappedKey, "Key must be corresponded to KeyStructure."},
                          {emptyKey, "Key must not be empty."}};
    for (Case const& c : cases) {
        std::string reason;
        EXPECT_EQ(KvErrorOf([&] { kv->Insert(smart_ptr<I_Value const>(c.key.get()), TextValue("y")); }, &reason),
                  0x69507u);
        EXPECT_EQ(reason, c.reason);
    }
    EXPECT_EQ(kv->get_PairCount(), 1u);

    I_KeyValueEx* numbers = Make({kTypeLLong, kTypeLLong}, "numbers");
    numbers->Insert(String("0.0"), TextValue("zero"));
    EXPECT_EQ(TextOf(numbers->Get(String("0.0"))), "zero");
}

TEST_F(StructuredKey, KeyTextsNeedEveryPartAndUseTheDelimiter) {
    I_KeyValueEx* kv = Make({kTypeULong, kTypeULong, kTypeVarChar});
    EXPECT_FALSE(Key(kv, "1.2"));
    smart_ptr<I_Value> key = Key(kv, "1.2.three");
    ASSERT_TRUE(key);
    EXPECT_EQ(kv->KeyToString(smart_ptr<I_Value const>(key.get())).toUtf8(), "1.2.three");
    // Numbers are numbers of their part's type: no two texts name one key.
    std::string reason;
    EXPECT_EQ(KvErrorOf([&] { Key(kv, "-1.2.x"); }, &reason), 0x69507u);
    EXPECT_EQ(reason, "Key part 1 must be a number of its type.");
    EXPECT_EQ(KvErrorOf([&] { Key(kv, "4294967296.2.x"); }), 0x69507u);
    EXPECT_EQ(KvErrorOf([&] { Key(kv, "1a.2.x"); }), 0x69507u);
    EXPECT_TRUE(Key(kv, " 4294967295 . 2 . x "));
}

TEST_F(StructuredKey, CompoundKeysOrderPartByPart) {
    I_KeyValueEx* kv = Make({kTypeLLong, kTypeVarChar});
    for (char const* k : {"10.a", "2.b", "-3.z", "2.a"}) kv->Insert(String(k), TextValue(k));
    smart_ptr<I_KeyValueIterator> it = kv->MakeNewIterator();
    I_Value* key = nullptr;
    I_Value* value = nullptr;
    std::string order;
    for (bool more = it->First(key, value); more; more = it->Next(key, value))
        order += kv->KeyToString(smart_ptr<I_Value const>(key)).toUtf8() + " ";
    EXPECT_EQ(order, "-3.z 2.a 2.b 10.a ");
}

TEST_F(StructuredKey, MasksReadAPageOfMatches) {
    I_KeyValueEx* kv = Make({kTypeULong, kTypeVarChar});
    for (int owner = 1; owner <= 3; ++owner)
        for (char c = 'a'; c <= 'e'; ++c) {
            std::string k = std::to_string(owner) + "." + c;
            kv->Insert(String(k.c_str()), TextValue(k));
        }
    struct Case {
        std::uint32_t limit, offset;
        char const* rows;
    };
    Case const cases[] = {{0xFFFFFFFF, 0, "2.a 2.b 2.c 2.d 2.e "},
                          {2, 1, "2.b 2.c "},
                          {10, 0, "2.a 2.b 2.c 2.d 2.e "},
                          {3, 4, "2.e "},
                          {2, 5, ""},
                          {0, 0, ""}};
    for (Case const& c : cases) {
        smart_ptr<KeyValueMatrix> rows = kv->GetLike_Matrix(String("2"), c.limit, c.offset);
        ASSERT_TRUE(rows);
        std::string got;
        for (std::uint32_t i = 1; i <= rows->get_Count(); ++i) {
            smart_ptr<KeyValueRow> row = rows->get_ItemAt(i);
            got += row->get_ItemAt(2)->get_String().toUtf8() + " ";
            EXPECT_EQ(kv->KeyToString(smart_ptr<I_Value const>(row->get_ItemAt(1).get())),
                      row->get_ItemAt(2)->get_String());
        }
        EXPECT_EQ(got, c.rows) << c.limit << " " << c.offset;
    }
    smart_ptr<I_Value> mask = kv->MakeNewKeyByStructure();
    auto* m = static_cast<I_ValueCompound*>(mask->QueryInterface(IID_I_ValueCompound));
    m->get_Part(1)->put_ULong(3);
    smart_ptr<KeyValueVariants> values = kv->GetLike_Raw(smart_ptr<I_ValueCompound>(m));
    ASSERT_TRUE(values);
    EXPECT_EQ(values->get_Count(), 5u);
    EXPECT_EQ(values->get_ItemAt(1)->get_String().toUtf8(), "3.a");
    m->get_Part(1)->put_ULong(9);
    EXPECT_FALSE(kv->GetLike_Raw(smart_ptr<I_ValueCompound>(m)));
    EXPECT_EQ(kv->GetLike_Matrix(String("9"), 0xFFFFFFFF, 0)->get_Count(), 0u);

    std::string reason;
    m->get_Part(1)->put_IsNull(true);
    m->get_Part(2)->put_Allocated(4);
    m->get_Part(2)->put_String(String("a"));
    EXPECT_EQ(KvErrorOf([&] { kv->GetLike_Raw(smart_ptr<I_ValueCompound>(m)); }, &reason), 0xA000u);
    EXPECT_EQ(reason, "Key mask: \".a\"");
    EXPECT_EQ(KvErrorOf([&] { kv->GetLike_Matrix(String("2."), 1, 0); }, &reason), 0x69507u);
    EXPECT_EQ(reason, "Key pattern must not be ended with key delimiter.");
    EXPECT_EQ(KvErrorOf([&] { kv->GetLike_Matrix(String(""), 1, 0); }, &reason), 0x69507u);
    EXPECT_EQ(reason, "Key pattern must not be empty.");
}

TEST_F(StructuredKey, DeleteLikeTakesOnlyTheMaskedPairs) {
    I_KeyValueEx* kv = Make({kTypeULong, kTypeVarChar});
    for (int owner = 1; owner <= 4; ++owner)
        for (char c = 'a'; c <= 'c'; ++c) {
            std::string k = std::to_string(owner) + "." + c;
            kv->Insert(String(k.c_str()), BytesValue(kTypeVarBinary, owner == 2 ? 6000 : 10));
        }
    ASSERT_EQ(kv->get_PairCount(), 12u);
    EXPECT_EQ(kv->DeleteLike(String("2")), 3u);
    EXPECT_EQ(kv->get_PairCount(), 9u);
    EXPECT_FALSE(kv->Get(String("2.b")));
    EXPECT_TRUE(kv->Get(String("3.b")));
    EXPECT_TRUE(Imp(store.get())->get_SegmentFile()->get_IsEmpty());
    // A text that is no mask deletes nothing.
    EXPECT_EQ(KvErrorOf([&] { kv->DeleteLike(String("x")); }), 0x69507u);
    EXPECT_EQ(kv->get_PairCount(), 9u);
    EXPECT_TRUE(kv->Diagnose(smart_ptr<I_OStream>(), kVerbose_VeryHigh));
    EXPECT_EQ(kv->DeleteLike(smart_ptr<I_ValueCompound>()), 9u);
    EXPECT_EQ(kv->get_PairCount(), 0u);
    kv->Insert(String("5.a"), TextValue("again"));
    EXPECT_EQ(TextOf(kv->Get(String("5.a"))), "again");
}

TEST_F(StructuredKey, AStructureWithoutPartsTakesNoMask) {
    I_KeyValueEx* kv = Make({});
    EXPECT_EQ(kv->get_Kind(), kKeyValue_ForDatabase_WithKey);
    EXPECT_EQ(KvErrorOf([&] { kv->GetLike_Raw(CreateCompoundValue(Structure({}), nullptr, false)); }), 0xA000u);
}

TEST_F(StructuredKey, StructureAndKindSurviveReopen) {
    I_KeyValueEx* kv = Make({kTypeULong, kTypeVarBinary, kTypeShort});
    kv->Insert(String("1.bytes.-2"), TextValue("v"));
    store = nullptr;
    Reopen();
    smart_ptr<I_KeyValue> again = db->get_KeyValue(String("s"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->get_Kind(), kKeyValue_ForDatabase_WithKey);
    EXPECT_EQ(KeyStructureToList(*Ex(again.get())->get_KeyStructure(), false).toUtf8(), "9,22,4");
    EXPECT_EQ(TextOf(Ex(again.get())->Get(String("1.bytes.-2"))), "v");
}

TEST_F(StructuredKey, FactoriesByKind) {
    smart_ptr<I_DatabaseEx> ex(&DbImp());
    struct Case {
        EKeyValueKind kind;
        std::uint32_t code;
    };
    Case const cases[] = {{kKeyValue_Invalid, 0x69000}, {kKeyValue_ForTable, 0xA000}, {kKeyValue_ForLink, 0xA000}};
    for (Case const& c : cases) EXPECT_EQ(KvErrorOf([&] { CreateKeyValue_ForDatabase2(ex, 1, String("x"), c.kind); }), c.code);
    EXPECT_FALSE(CreateKeyValue_ForDatabase2(ex, 1, String("x"), static_cast<EKeyValueKind>(6)));
    EXPECT_EQ(CreateKeyValue_ForDatabase2(ex, 1, String("x"), kKeyValue_ForDatabase)->get_Kind(), kKeyValue_ForDatabase);
    EXPECT_EQ(CreateKeyValue_ForDatabase2(ex, 1, String("x"), kKeyValue_ForTables)->get_Kind(), kKeyValue_ForTables);

    // The store over tables has its own key and takes no other.
    smart_ptr<I_KeyValueEx> tables = CreateKeyValue_ForDatabase2(ex, 40, String("tables"), kKeyValue_ForTables);
    EXPECT_EQ(KvErrorOf([&] { tables->InitWithKey(Structure({})); }), 0xA000u);
    tables->InitWithKey(nullptr);
    EXPECT_EQ(KeyStructureToList(*tables->get_KeyStructure(), false).toUtf8(), "9,9,20");
    tables->Create();
    tables->Insert(String("1.2.x"), TextValue("t"));
    EXPECT_EQ(TextOf(tables->Get(String("1.2.x"))), "t");
    tables->ThrowOut();
}

// ---- key texts of structures and keys -------------------------------------------------------------

TEST(KeyTexts, StructureListsBothWays) {
    EXPECT_EQ(KeyStructureToList(*Structure({9, 20}), false).toUtf8(), "9,20");
    EXPECT_EQ(KeyStructureToList(*Structure({9, 20}), true).toUtf8(), "ULong,VarChar");
    EXPECT_EQ(KeyStructureToList(*Structure({}), false).toUtf8(), "");
    EXPECT_FALSE(KeyStructureFromList(String(""), false, false));
    smart_ptr<KeyStructure> s = KeyStructureFromList(String("9, 20"), false, false);
    ASSERT_TRUE(s);
    EXPECT_EQ(KeyStructureToList(*s, false).toUtf8(), "9,20");
    EXPECT_EQ(KeyStructureToList(*KeyStructureFromList(String("ulong , VARCHAR"), true, true), false).toUtf8(), "9,20");
    EXPECT_EQ(KeyStructureToList(*KeyStructureFromList(String("9,19"), false, false), false).toUtf8(), "9,19");
    std::string reason;
    EXPECT_EQ(KvErrorOf([] { KeyStructureFromList(String("9,19"), false, true); }, &reason), 0xA000u);
    EXPECT_EQ(reason, "Type 19 as a KEY");
    EXPECT_EQ(KvErrorOf([] { KeyStructureFromList(String("9,"), false, true); }, &reason), 0xA000u);
    EXPECT_EQ(reason, "Type 0 as a KEY");
    EXPECT_EQ(KvErrorOf([] { CreateCompoundValue(Structure({9, 19}), nullptr, false); }, &reason), 0xA000u);
    EXPECT_EQ(reason, "This type as KEY");
    EXPECT_EQ(KvErrorOf([] { ThrowIfNotNull(Structure({}), "given"); }, &reason), 0xA000u);
    EXPECT_EQ(reason, "given");
}

TEST(KeyTexts, KeysFromAndToText) {
    smart_ptr<I_ValueCompound> key = CreateCompoundValue(Structure({kTypeULong, kTypeVarChar}), nullptr, true);
    EXPECT_EQ(KeyToCompoundValue(String(""), *key, u'.'), 0);
    EXPECT_TRUE(key->get_Part(1)->get_IsNull());
    EXPECT_EQ(KeyToCompoundValue(String("12"), *key, u'.'), 1);
    EXPECT_EQ(key->get_Part(1)->get_ULong(), 12u);
    EXPECT_TRUE(key->get_Part(2)->get_IsNull());
    EXPECT_EQ(KeyToCompoundValue(String("12.abc"), *key, u'.'), 2);
    EXPECT_EQ(key->get_Part(2)->get_String().toUtf8(), "abc");
    EXPECT_EQ(KeyToCompoundValue(String("1.b.extra"), *key, u'.'), 3);
    EXPECT_EQ(CompoundValueToKey(key.get(), u'/').toUtf8(), "1/b");
    EXPECT_EQ(CompoundValueToKey(nullptr, u'.').toUtf8(), "");
    EXPECT_EQ(CompoundValueToKey(CreateCompoundValue(Structure({}), nullptr, false).get(), u'.').toUtf8(), "");

    // Each number part takes the numbers of its type, and only those.
    struct Case {
        std::uint32_t type;
        char const* text;
        bool ok;
    };
    Case const cases[] = {{kTypeByte, "255", true},        {kTypeByte, "256", false},
                          {kTypeByte, "-1", false},        {kTypeShort, "-32768", true},
                          {kTypeShort, "32768", false},    {kTypeUShort, "65535", true},
                          {kTypeLong, "-2147483648", true}, {kTypeLong, "2147483648", false},
                          {kTypeULong, "4294967295", true}, {kTypeLLong, "-9223372036854775808", true},
                          {kTypeLLong, "9223372036854775808", false}, {kTypeULLong, "18446744073709551615", true},
                          {kTypeULLong, "18446744073709551616", false}, {kTypeULong, "", true},
                          {kTypeULong, "+1", false},      {kTypeLong, "-", false}};
    for (Case const& c : cases) {
        smart_ptr<I_ValueCompound> k = CreateCompoundValue(Structure({c.type}), nullptr, false);
        std::uint32_t code = KvErrorOf([&] { KeyToCompoundValue(String(c.text), *k, u'.'); });
        EXPECT_EQ(code, c.ok ? 0u : 0x69507u) << c.type << " " << c.text;
        if (c.ok && *c.text) {
            EXPECT_EQ(k->get_Part(1)->get_String().toUtf8(), c.text);
        }
    }
}

}  // namespace
}  // namespace orx::test
