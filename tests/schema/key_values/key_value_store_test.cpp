// The key-value store with a VarChar key: slots and their reuse, the value
// records (inline, segment references, compressed), the refusals of keys and
// writes, deleting by pattern and all at once, iteration, file names and
// header, and values that survive closing and reopening.
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "schema/key_value_fixture.h"
#include "storage/fields/fld_storage_binary_ex.h"
#include "storage/i_database_storage.h"
#include "storage/volume/i_volume.h"

namespace orx::test {
namespace {

// Each test starts with an empty, uncompressed store. The reference in store keeps the object
// alive; kv and imp are two plain views of it, one for the public calls and one for slots, records
// and segments.
class KeyValueStore : public KeyValueTest {
protected:
    void SetUp() override {
        KeyValueTest::SetUp();
        MakeDatabase();
        store = db->CreateKeyValue(String("kv"), 0);
        kv = Ex(store.get());
        imp = Imp(store.get());
        ASSERT_NE(kv, nullptr);
    }
    void TearDown() override {
        store = nullptr;
        KeyValueTest::TearDown();
    }

    // The number returned is the record's place in the value file, and RecordLength and
    // ReadFirstSegmentNumber both take it. It can change once the pair is deleted and inserted
    // again, so tests ask for it anew.
    std::uint32_t Slot(char const* key) { return kv->GetValueRecID(kv->KeyFromString(String(key))); }
    // The length of slot's record in the value file.
    std::uint32_t RecordLength(std::uint32_t slot) {
        std::vector<char> buffer(8192);
        // The bytes are thrown away; the length tells an inline value from a short reference to
        // segments.
        return imp->get_ValueFile()->ReadRecord(slot, buffer.data(), 8192);
    }
    // An upsert works for new and held keys alike, so tests can use this to set up pairs or to
    // overwrite them.
    void Put(char const* key, std::string const& text) { kv->Upsert(String(key), TextValue(text)); }

    smart_ptr<I_KeyValue> store;
    I_KeyValueEx* kv = nullptr;
    KeyValue_OnIndex_imp* imp = nullptr;
};

TEST_F(KeyValueStore, SlotsAreReusedAndTrailingOnesCut) {
    Put("a", "1");
    Put("b", "2");
    Put("c", "3");
    EXPECT_EQ(Slot("a"), 1u);
    EXPECT_EQ(Slot("b"), 2u);
    EXPECT_EQ(Slot("c"), 3u);
    // Slot 2 becomes free between two used ones, so it cannot be cut; the next insert takes it and
    // the count stays at 3.
    EXPECT_TRUE(kv->Delete(String("b")));
    Put("d", "4");
    EXPECT_EQ(Slot("d"), 2u);
    EXPECT_EQ(imp->get_PhysicalSlotCount(), 3u);
    // Slot 3 is the last one, so deleting its pair shortens both the slot map and the value file
    // to 2.
    EXPECT_TRUE(kv->Delete(String("c")));
    EXPECT_EQ(imp->get_PhysicalSlotCount(), 2u);
    EXPECT_EQ(imp->get_ValueFile()->get_RecordCount(), 2u);
    // Deleting a frees slot 1 below the used slot 2. Deleting d then frees the last slot, and the
    // cut must run on through the free one beneath it, down to 0.
    EXPECT_TRUE(kv->Delete(String("a")));
    EXPECT_TRUE(kv->Delete(String("d")));
    EXPECT_EQ(imp->get_PhysicalSlotCount(), 0u);
    EXPECT_EQ(imp->get_ValueFile()->get_RecordCount(), 0u);
    EXPECT_EQ(kv->get_PairCount(), 0u);
    Put("e", "5");
    EXPECT_EQ(Slot("e"), 1u);
    // Deleting a key that is not held is no error; it answers false.
    EXPECT_FALSE(kv->Delete(String("zz")));
    EXPECT_TRUE(kv->Diagnose(smart_ptr<I_OStream>(), kVerbose_VeryHigh));
}

TEST_F(KeyValueStore, LongValuesGoToSegmentsAndBack) {
    // The record is the variant's image: one type byte and the bytes.
    std::uint32_t inline_ = KeyValue_OnIndex_imp::kMaxInlineValue - 1;
    // With the type byte added, this value fills the inline limit exactly and stays in its record.
    // The next one is a single byte longer and has to move to segments.
    kv->Insert(String("edge"), BytesValue(kTypeVarBinary, inline_));
    kv->Insert(String("over"), BytesValue(kTypeVarBinary, inline_ + 1));
    EXPECT_EQ(RecordLength(Slot("edge")), KeyValue_OnIndex_imp::kMaxInlineValue);
    // A first segment number of 0 means that the value lies inline, which is why real segments
    // cannot have that number.
    EXPECT_EQ(imp->ReadFirstSegmentNumber(Slot("edge")), 0u);
    std::uint32_t first = imp->ReadFirstSegmentNumber(Slot("over"));
    EXPECT_NE(first, 0u);
    // The record length of 2 checked next belongs to a segment number this small, so the range is
    // checked first.
    EXPECT_LT(first, 0x80u);
    EXPECT_EQ(RecordLength(Slot("over")), 2u);
    EXPECT_EQ(kv->Get(String("over"))->Compare(*BytesValue(kTypeVarBinary, inline_ + 1)), 0);

    // Long over short, short over long: the chain comes and goes.
    kv->Update(String("over"), TextValue("short"));
    // The value at edge is still inline, so once over is short again no chain may be left and the
    // segment file must be empty.
    EXPECT_EQ(imp->ReadFirstSegmentNumber(Slot("over")), 0u);
    EXPECT_TRUE(imp->get_SegmentFile()->get_IsEmpty());
    // Now the inline value grows past the limit in place; the other pair must still read back
    // unchanged.
    kv->Update(String("edge"), BytesValue(kTypeVarBinary, 10000));
    EXPECT_NE(imp->ReadFirstSegmentNumber(Slot("edge")), 0u);
    EXPECT_EQ(TextOf(kv->Get(String("over"))), "short");
    EXPECT_EQ(kv->Get(String("edge"))->get_Length(), 10000u);
    EXPECT_TRUE(kv->Delete(String("edge")));
    EXPECT_TRUE(imp->get_SegmentFile()->get_IsEmpty());
    EXPECT_TRUE(kv->Diagnose(smart_ptr<I_OStream>(), kVerbose_VeryHigh));
}

TEST_F(KeyValueStore, CompressedLongValuesRoundTripExceptPictures) {
    std::string text(5000, 'x');
    // Every seventh character varies, beginning with 'a' at 0 and 'h' at 7. The text still
    // compresses well, but pieces put back in the wrong place would show.
    for (std::size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>('a' + i % 26);
    kv->put_Compressed(true);
    kv->Insert(String("text"), TextValue(text));
    // The picture is as long as the text and stored under the same setting, so its plain record
    // comes from its type and not from its size.
    kv->Insert(String("picture"), BytesValue(kTypePicture, 5000));
    kv->Insert(String("small"), TextValue(std::string(100, 'y')));
    SegmentFile* segments = imp->get_SegmentFile();
    std::uint32_t t = imp->ReadFirstSegmentNumber(Slot("text"));
    std::uint32_t p = imp->ReadFirstSegmentNumber(Slot("picture"));
    // 0 is no segment, so the test stops here before such a number is passed to the segment file.
    ASSERT_NE(t, 0u);
    ASSERT_NE(p, 0u);
    EXPECT_TRUE(segments->get_IsCompressed(t));
    EXPECT_LT(segments->get_RecordSize(t), 5000u);
    EXPECT_FALSE(segments->get_IsCompressed(p));
    EXPECT_EQ(imp->ReadFirstSegmentNumber(Slot("small")), 0u);
    EXPECT_EQ(TextOf(kv->Get(String("text"))), text);
    EXPECT_EQ(kv->Get(String("picture"))->Compare(*BytesValue(kTypePicture, 5000)), 0);
    EXPECT_TRUE(kv->Diagnose(smart_ptr<I_OStream>(), kVerbose_VeryHigh));

    // Off rewrites the compressed records plain; on again compresses them.
    kv->put_Compressed(false);
    // The number is read again because rewriting the record may give it another chain.
    t = imp->ReadFirstSegmentNumber(Slot("text"));
    EXPECT_FALSE(segments->get_IsCompressed(t));
    EXPECT_EQ(TextOf(kv->Get(String("text"))), text);
    kv->put_Compressed(true);
    EXPECT_TRUE(segments->get_IsCompressed(imp->ReadFirstSegmentNumber(Slot("text"))));
    EXPECT_FALSE(segments->get_IsCompressed(imp->ReadFirstSegmentNumber(Slot("picture"))));
    // The setting must come back with the store, or the reopened store would report no
    // compression; the text must also be readable from its compressed record.
    Reopen();
    smart_ptr<I_KeyValue> again = db->get_KeyValue(String("KV"));
    ASSERT_TRUE(again);
    EXPECT_TRUE(Ex(again.get())->get_Compressed());
    EXPECT_EQ(TextOf(Ex(again.get())->Get(String("text"))), text);
    EXPECT_TRUE(Ex(again.get())->Diagnose(smart_ptr<I_OStream>(), kVerbose_VeryHigh));
    store = nullptr;
}

// A record that cannot be read stops a switch of compression either way:
// the records already rewritten are put back, the store keeps its setting.
class KeyValueCompressionSwitch : public KeyValueStore, public testing::WithParamInterface<bool> {};

TEST_P(KeyValueCompressionSwitch, AFailurePutsEveryRecordBack) {
    bool on = GetParam();
    std::vector<std::string> texts;
    // Records start in the opposite state to the one tried: to test switching off, they have to be
    // written compressed first.
    if (!on) kv->put_Compressed(true);
    for (int i = 0; i < 6; ++i) {
        // Each text has its own letter and its own length, 3000 to 3500, so records swapped or cut
        // by the way back would be noticed.
        texts.push_back(std::string(3000 + 100 * i, static_cast<char>('a' + i)));
        Put(("k" + std::to_string(i)).c_str(), texts.back());
    }
    SegmentFile* segments = imp->get_SegmentFile();
    // The chain of k3, in the middle of the key order, is damaged.
    std::uint32_t first = imp->ReadFirstSegmentNumber(Slot("k3"));
    // The damage below is computed from first - 1, which has no meaning if the value is inline, so
    // the test stops here in that case.
    ASSERT_NE(first, 0u);
    // Segments are numbered from 1, so segment 4 begins three segment sizes after kDataStart. The
    // write goes 12 bytes into k3's first segment and leaves the other chains alone.
    segments->Write_ulong(SegmentFile::kDataStart + std::uint64_t(first - 1) * segments->get_SegmentSize() + 12, 99);
    // Only a failure is required here, not a particular code.
    EXPECT_NE(KvErrorOf([&] { kv->put_Compressed(on); }), 0u);
    EXPECT_EQ(kv->get_Compressed(), !on);
    for (int i = 0; i < 6; ++i) {
        // The damaged record itself is not read. The others must have their old form whether they
        // come before k3, and were already rewritten, or after it, where the switch did not
        // arrive.
        if (i == 3) continue;
        std::string key = "k" + std::to_string(i);
        SCOPED_TRACE(key);
        EXPECT_EQ(segments->get_IsCompressed(imp->ReadFirstSegmentNumber(Slot(key.c_str()))), !on);
        EXPECT_EQ(TextOf(kv->Get(String(key.c_str()))), texts[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(OnAndOff, KeyValueCompressionSwitch, testing::Bool(),
                         [](auto const& info) { return info.param ? "On" : "Off"; });

TEST_F(KeyValueStore, RefusalsLeaveTheStoreAsItWas) {
    Put("a", "1");
    std::string reason;
    // A refused insert must also give back what it took: the value, the pair count and the slot
    // count below are all as before.
    EXPECT_EQ(KvErrorOf([&] { kv->Insert(String("a"), TextValue("2")); }), 0x83504u);
    EXPECT_EQ(TextOf(kv->Get(String("a"))), "1");
    EXPECT_EQ(kv->get_PairCount(), 1u);
    EXPECT_EQ(imp->get_PhysicalSlotCount(), 1u);
    kv->Upsert(String("a"), TextValue("3"));
    EXPECT_EQ(TextOf(kv->Get(String("a"))), "3");

    struct Case {
        std::function<void()> call;
        std::uint32_t code;
        char const* reason;
    };
    // Making a key value of 128 characters succeeds; the limit is checked only when the key is to
    // be stored.
    smart_ptr<I_Value> longKey = kv->KeyFromString(String(std::string(128, 'k').c_str()));
    // Each row gives a call with both its code and its exact text. Several rows share a code, so
    // the text shows that the refusal came for the right reason; for the update it is just the
    // missing key.
    Case const cases[] = {
        {[&] { kv->Insert(smart_ptr<I_Value const>(), TextValue("x")); }, 0x69507, "Key must not be NULL."},
        {[&] { kv->Insert(String(""), TextValue("x")); }, 0x69507, "Key must not be empty."},
        {[&] { kv->Insert(smart_ptr<I_Value const>(LongValue(5).get()), TextValue("x")); }, 0x69507,
         "Key must be a varchar value."},
        {[&] { kv->Insert(smart_ptr<I_Value const>(longKey.get()), TextValue("x")); }, 0x69507,
         "Key is longer than the store's index holds."},
        {[&] { kv->Insert_Raw(smart_ptr<I_Value const>(), nullptr); }, 0xA000, "NULL as key"},
        {[&] { kv->Update(String("missing"), TextValue("x")); }, 0x69508, "missing"},
        {[&] { kv->DeleteLike(String("a")); }, 0xA000, "Delete set of keyValues"},
        {[&] { kv->GetLike_Matrix(String("a"), 1, 0); }, 0xA000, "Get set of keyValues"},
        {[&] { kv->InitWithKey(new KeyStructure(1, kOwnItems)); }, 0xA000,
         "Default KeyValue cannot be inited by Key with structure. Use KeyValue WithKey."},
        {[&] { kv->put_IsReadOnly(false); }, 0xA000, "Read-only access for particular KeyVaule"},
    };
    for (Case const& c : cases) {
        // Without this, a call that fails to refuse could be compared with the text of the row
        // before.
        reason.clear();
        EXPECT_EQ(KvErrorOf(c.call, &reason), c.code) << c.reason;
        EXPECT_EQ(reason, c.reason);
    }
    EXPECT_EQ(kv->get_PairCount(), 1u);
    // Reading with the overlong key is no error: such a key cannot be held, so the answer is the
    // same as for a missing one.
    EXPECT_FALSE(kv->Get(smart_ptr<I_Value const>(longKey.get())));
    EXPECT_TRUE(kv->Diagnose(smart_ptr<I_OStream>(), kVerbose_VeryHigh));
}

// Callers have to tell two answers apart: a null pointer for a key that is not held, and a value
// object marked null for a pair stored with a null.
TEST_F(KeyValueStore, GetAnswersNoneForMissingAndNullForANullValue) {
    EXPECT_FALSE(kv->Get(String("nothing")));
    smart_ptr<I_Value> nothing = internal::CreateValue(kTypeLong, internal::kValueNullable);
    kv->Insert(String("null"), nothing);
    smart_ptr<I_Value> v = kv->Get(String("null"));
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->get_IsNull());
    // A null takes an empty record, without even the type byte.
    EXPECT_EQ(RecordLength(Slot("null")), 0u);
    kv->Insert(String("long"), LongValue(-42));
    EXPECT_EQ(kv->Get(String("long"))->get_LLong(), -42);
    EXPECT_EQ(kv->Get(String("long"))->get_Type(), kTypeLLong);
}

TEST_F(KeyValueStore, DeleteByPatternAndAll) {
    for (char const* k : {"apple", "apricot", "banana", "cherry"}) Put(k, k);
    // A pattern that matches nothing deletes nothing and answers 0, while "^ap" takes apple and
    // apricot and leaves the other two.
    EXPECT_EQ(kv->DeleteRegEx(String("^zz")), 0u);
    EXPECT_EQ(kv->DeleteRegEx(String("^ap")), 2u);
    EXPECT_FALSE(kv->Get(String("apple")));
    EXPECT_EQ(TextOf(kv->Get(String("banana"))), "banana");
    EXPECT_EQ(kv->DeleteRegEx(String(".*")), 2u);
    EXPECT_EQ(kv->get_PairCount(), 0u);
    EXPECT_EQ(kv->DeleteAll(), 0u);
    for (char const* k : {"x", "y", "z"}) Put(k, k);
    // One value long enough for segments is added, so that emptying the store has to clear those
    // as well as the short records.
    kv->Insert(String("long"), BytesValue(kTypeVarBinary, 9000));
    // Taken while the four pairs are held. After DeleteAll and one small insert the database must
    // not be larger than this.
    std::uint64_t before = db->get_Size();
    EXPECT_EQ(kv->DeleteAll(), 4u);
    EXPECT_EQ(kv->get_PairCount(), 0u);
    EXPECT_FALSE(kv->Get(String("x")));
    Put("after", "1");
    // Slots begin at 1 again, so nothing of the old numbering is left in the emptied store.
    EXPECT_EQ(Slot("after"), 1u);
    EXPECT_TRUE(kv->Diagnose(smart_ptr<I_OStream>(), kVerbose_VeryHigh));
    EXPECT_LE(db->get_Size(), before);
    Reopen();
    smart_ptr<I_KeyValue> again = db->get_KeyValue(String("kv"));
    EXPECT_EQ(Ex(again.get())->get_PairCount(), 1u);
    EXPECT_EQ(TextOf(Ex(again.get())->Get(String("after"))), "1");
    store = nullptr;
}

TEST_F(KeyValueStore, IteratorWalksInKeyOrderOnly) {
    smart_ptr<I_KeyValueIterator> empty = kv->MakeNewIterator();
    I_Value* key = nullptr;
    I_Value* value = nullptr;
    // An empty store gives no first pair, and key and value must not be used after that answer.
    EXPECT_FALSE(empty->First(key, value));
    for (char const* k : {"m", "c", "x", "a"}) Put(k, std::string("v") + k);
    smart_ptr<I_KeyValueIterator> it = kv->MakeNewIterator();
    // Walking from the end is refused with false even though four pairs are held; a walk has to
    // begin with First.
    EXPECT_FALSE(it->Last(key, value));
    Value_Variant* raw = nullptr;
    EXPECT_FALSE(it->Last_RawValue(key, raw));
    std::string walked;
    for (bool more = it->First(key, value); more; more = it->Next(key, value))
        walked += key->get_String().toUtf8() + "=" + value->get_String().toUtf8() + " ";
    EXPECT_EQ(walked, "a=va c=vc m=vm x=vx ");
    ASSERT_TRUE(it->First_RawValue(key, raw));
    EXPECT_EQ(raw->get_String().toUtf8(), "va");
    // This form of Next only moves, from a to c; the pair is then fetched by GetCurrentValues.
    ASSERT_TRUE(it->Next());
    it->GetCurrentValues(key, raw);
    EXPECT_EQ(key->get_String().toUtf8(), "c");
    EXPECT_EQ(raw->get_String().toUtf8(), "vc");
}

// A store orders its keys by its database's text rule: by UTF-16 units in
// a database never given a locale, by the locale's collation in one given
// it before the store was made; the same after reopens. A locale is refused
// while the database has stores, whose order it would change.
struct StoreRuleCase {
    char const* name;
    // Null means that no locale is ever given to the database, which is not the same as giving it
    // a default one.
    char const* databaseLocale;
    char const* order;
};

class KeyValueTextRule : public KeyValueTest, public ::testing::WithParamInterface<StoreRuleCase> {
protected:
    // The store is looked up in the current db on each call, so the walk also works after db has
    // been replaced. The local reference keeps the store alive while its iterator runs.
    std::string Walk(char const* name) {
        smart_ptr<I_KeyValue> s = db->get_KeyValue(String(name));
        smart_ptr<I_KeyValueIterator> it = Ex(s.get())->MakeNewIterator();
        I_Value* key = nullptr;
        I_Value* value = nullptr;
        std::string walked;
        for (bool more = it->First(key, value); more; more = it->Next(key, value))
            walked += key->get_String().toUtf8() + " ";
        return walked;
    }
    static I_Localizable* RuleOf(I_Database* d) {
        return static_cast<I_Localizable*>(d->QueryInterface(IID_I_Localizable));
    }
};

TEST_P(KeyValueTextRule, KeysKeepTheirOrderAcrossReopen) {
    db = CreateDatabase(kStorage_Default);
    db->put_Location(CreateDiskLocation(String::fromUtf8(Path("db"))));
    // The locale has to be given before the first store exists, since it is refused afterwards.
    if (GetParam().databaseLocale) RuleOf(db.get())->put_LocaleName(GetParam().databaseLocale);
    db->Create();
    {
        smart_ptr<I_KeyValue> s = db->CreateKeyValue(String("kv"), 0);
        // These keys separate the two rules: by UTF-16 units both capitals come before all small
        // letters, while the collation puts a next to A and b next to B.
        for (char const* k : {"b", "B", "a", "A", "ab"}) Ex(s.get())->Upsert(String(k), TextValue(k));
    }
    EXPECT_EQ(Walk("kv"), GetParam().order);
    // Kept to show that the refused change below leaves the old locale, or its absence, in force
    // both now and after reopening.
    std::string const locale = RuleOf(db.get())->get_LocaleName().toUtf8();
    EXPECT_EQ(KvErrorOf([&] { RuleOf(db.get())->put_LocaleName("sv_SE"); }), 0xA000u);
    EXPECT_EQ(RuleOf(db.get())->get_LocaleName().toUtf8(), locale) << "a refused locale was kept";
    // A new database object is made each time, so the rule can come only from the file. The second
    // round shows that the first open and close did not lose it.
    for (int reopen = 0; reopen < 2; ++reopen) {
        db->Close();
        db = CreateDatabase(kStorage_Default);
        db->put_Location(CreateDiskLocation(String::fromUtf8(Path("db"))));
        db->Open();
        EXPECT_EQ(Walk("kv"), GetParam().order) << "reopen " << reopen;
        EXPECT_EQ(RuleOf(db.get())->get_LocaleName().toUtf8(), locale) << "reopen " << reopen;
        // Although the collation puts a and A side by side, they are still two keys, and the
        // lookup must find the right one.
        EXPECT_EQ(TextOf(Ex(db->get_KeyValue(String("kv")).get())->Get(String("A"))), "A");
    }
}

StoreRuleCase const kStoreRuleCases[] = {
    {"WithoutLocale", nullptr, "A B a ab b "},
    {"WithLocale", "en_US", "a A ab b B "},
};

INSTANTIATE_TEST_SUITE_P(Stores, KeyValueTextRule, ::testing::ValuesIn(kStoreRuleCases),
                         [](auto const& info) { return std::string(info.param.name); });

// Between the steps of a walk other pairs come and go, enough to split
// and merge the index's pages under it: the walk goes on from the key it
// stood on, so it gives keys in strictly ascending order (descending for
// Prev), each with the value it holds then, and every key that was there
// all along exactly once.
TEST_F(KeyValueStore, AWalkGoesOnByKeyWhileTheStoreChangesUnderIt) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        // The rounds share one store, so each begins by emptying it; model starts empty with the
        // round.
        kv->DeleteAll();
        std::mt19937 rng(seed);
        std::map<std::string, std::string> model;
        // The number is padded to five digits, so text order is number order; the tail of 0 to 22
        // letters varies the key length. For example 25 gives "key-00025-xx". The longest key has
        // 32 characters and fits the buffer.
        auto key = [&](unsigned n) {
            char text[40];
            std::snprintf(text, sizeof text, "key-%05u-%s", n, std::string(n % 23, 'x').c_str());
            return std::string(text);
        };
        auto upsert = [&](std::string const& k) {
            std::string v = std::to_string(rng() % 100000);
            kv->Upsert(String::fromUtf8(k), TextValue(v));
            model[k] = v;
        };
        // The start is 600 even keys below 1200. Later changes draw from 0 to 2399, so they hit
        // old keys, fill the gaps and add keys beyond the old end.
        for (unsigned n = 0; n < 1200; n += 2) upsert(key(n));
        std::map<std::string, std::string> start = model;
        std::set<std::string> touched, seen;
        smart_ptr<I_KeyValueIterator> it = kv->MakeNewIterator();
        I_Value* k = nullptr;
        I_Value* v = nullptr;
        std::string last;
        int steps = 0;
        for (bool on = it->First(k, v); on; ++steps) {
            std::string here = k->get_String().toUtf8();
            if (steps) {
                ASSERT_LT(last, here) << "step " << steps;
            }
            // A pair deleted before the walk reached it must not appear. This check also has to
            // come before model[here], which would otherwise add the missing key to the model.
            ASSERT_TRUE(model.count(here)) << here;
            // The comparison is with the model as it is now, since a pair ahead of the walk may
            // have been overwritten after the walk began.
            EXPECT_EQ(v->get_String().toUtf8(), model[here]) << here;
            seen.insert(here);
            last = here;
            // Others change the store: new keys on both sides, old ones go.
            for (int i = 0, n = static_cast<int>(rng() % 12); i < n; ++i) {
                std::string other = key(static_cast<unsigned>(rng() % 2400));
                // The pair the walk stands on is left alone; the steps back and forth below have
                // to land on it again.
                if (other == here) continue;
                // Noted even if the delete finds nothing, because a touched key may rightly be
                // missed or met by the walk.
                touched.insert(other);
                if (rng() % 3 == 0) {
                    kv->Delete(String::fromUtf8(other));
                    model.erase(other);
                } else {
                    upsert(other);
                }
            }
            // This happens at steps 50, 147, 244 and so on, after the changes of that step, so
            // going back also crosses pairs that were just added or removed.
            if (steps % 97 == 50) {
                // A few steps back and as many on: the walk stands where it was.
                int back = 0;
                for (std::string b = here; back < 3; ++back) {
                    ASSERT_TRUE(it->Prev(k, v));
                    ASSERT_LT(k->get_String().toUtf8(), b);
                    b = k->get_String().toUtf8();
                }
                // Nothing changes between these moves, so as many steps forward must retrace the
                // same keys and end at here.
                for (int i = 0; i < back; ++i) ASSERT_TRUE(it->Next(k, v));
                ASSERT_EQ(k->get_String().toUtf8(), here);
            }
            // The move comes after the changes, so the iterator has to find its place by key in
            // pages that may have been split or merged since.
            on = it->Next(k, v);
        }
        // Only keys left untouched for the whole walk are certain to be met. That none comes twice
        // already follows from the strictly rising order.
        for (auto const& [kept, value] : start) {
            if (!touched.count(kept)) {
                EXPECT_TRUE(seen.count(kept)) << kept;
            }
        }
        EXPECT_EQ(kv->get_PairCount(), model.size());
        EXPECT_TRUE(kv->Diagnose(smart_ptr<I_OStream>(), kVerbose_VeryHigh));
    }
}

TEST_F(KeyValueStore, FilesCarryTheStoresIDAndOwnerAndTheHeaderItsCounts) {
    DbImp();
    // This store is constructed directly instead of through the database's registry, so that the
    // test can choose its ID.
    smart_ptr<KeyValue_OnIndex> seven(new KeyValue_OnIndex(smart_ptr<I_DatabaseEx>(&DbImp()), 7, String("seven"), false));
    seven->Create();
    smart_ptr<I_Volume> data = DbImp().get_Storage()->get_Volume(kSlotData, false);
    for (std::uint64_t n = 0; n <= 4; ++n) {
        // The ID fills the low 32 bits, 0x12 stands from bit 32 and the file number from bit 48:
        // file 1 of store 7 is 0x0001001200000007.
        std::uint64_t name = 7 | (0x12ull << 32) | (n << 48);
        EXPECT_EQ(seven->EmbeddedFileName(static_cast<std::uint32_t>(n)), name);
        EXPECT_TRUE(data->MakeNewEmbeddedFile(name)->get_Exists()) << n;
    }
    smart_ptr<KeyValue_OnIndex> temporary(new KeyValue_OnIndex(smart_ptr<I_DatabaseEx>(&DbImp()), -3, String("t"), false));
    // A negative ID takes its 32-bit two's complement form, so -3 becomes 0xFFFFFFFD and must not
    // spill into the bits above.
    EXPECT_EQ(temporary->EmbeddedFileName(1) & 0xFFFFFFFFull, 0xFFFFFFFDull);
    // Constructing a store makes no files and opens nothing; that is left to Create or Open.
    EXPECT_FALSE(temporary->get_Exists());
    EXPECT_FALSE(temporary->get_IsOpen());
    EXPECT_EQ(seven->get_SlotMap()->Read_ulong(0), 0u);
    EXPECT_EQ(seven->get_SlotMap()->Read_ulong(4), 0u);
    seven->Insert(String("a"), TextValue("1"));
    seven->Insert(String("b"), TextValue("2"));
    seven->Delete(String("a"));
    // The counts are read from the file only after a flush. Position 0 then holds 1 pair and
    // position 4 holds 2 slots, because the free slot 1 lies below b's slot 2 and cannot be cut.
    seven->Flush();
    EXPECT_EQ(seven->get_SlotMap()->Read_ulong(0), 1u);
    EXPECT_EQ(seven->get_SlotMap()->Read_ulong(4), 2u);
    seven->Close();
    EXPECT_FALSE(seven->get_IsOpen());
    seven->Open();
    EXPECT_EQ(seven->get_PairCount(), 1u);
    EXPECT_EQ(TextOf(seven->Get(String("b"))), "2");
    // The same object can be made again after its files are gone, and must then start with no
    // pairs and with slot 1, not with counts kept in memory.
    seven->ThrowOut();
    seven->Create();
    EXPECT_EQ(seven->get_PairCount(), 0u);
    seven->Insert(String("c"), TextValue("3"));
    EXPECT_EQ(seven->GetValueRecID(seven->KeyFromString(String("c"))), 1u);
    // The store is not in the registry, so the test removes its files itself.
    seven->ThrowOut();
}

TEST_F(KeyValueStore, AReadOnlyDatabaseKeepsItsStoresAsTheyAre) {
    Put("a", "1");
    Reopen(true);
    smart_ptr<I_KeyValue> again = db->get_KeyValue(String("kv"));
    I_KeyValueEx* ro = Ex(again.get());
    EXPECT_TRUE(ro->get_IsReadOnly());
    EXPECT_EQ(TextOf(ro->Get(String("a"))), "1");
    // Each kind of change must fail with the same code, including a temporary store that would add
    // nothing lasting to the database.
    EXPECT_EQ(KvErrorOf([&] { ro->Upsert(String("a"), TextValue("2")); }), 0x51503u);
    EXPECT_EQ(KvErrorOf([&] { ro->Delete(String("a")); }), 0x51503u);
    EXPECT_EQ(KvErrorOf([&] { ro->put_Compressed(true); }), 0x51503u);
    EXPECT_EQ(KvErrorOf([&] { db->CreateKeyValue(String("other"), kKeyValueFlag_Temporary); }), 0x51503u);
    EXPECT_EQ(KvErrorOf([&] { db->DropKeyValue(again); }), 0x51503u);
    store = nullptr;
}

}  // namespace
}  // namespace orx::test
