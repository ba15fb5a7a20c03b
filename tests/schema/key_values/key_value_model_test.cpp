// Key-value stores against a std::map: random inserts, updates, upserts,
// deletes, mask deletes and walks on the stores of every owner (the
// database, a table, a link; persistent, temporary and in memory), each
// batch followed by the store's diagnose, and the persistent ones closed
// and reopened along the way.
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "links/i_link.h"
#include "schema/i_key_value_iterator.h"
#include "schema/key_value_fixture.h"
#include "schema/key_values/key_value_stores.h"
#include "support/open_storage.h"
#include "tables/i_table_ex.h"

namespace orx::test {
namespace {

// A binary link as its stores see it: the pairs it links and its database.
class LinkDouble : public OpenStorage<I_Link> {
    ORX_IMPLEMENT_REFCOUNT
public:
    LinkDouble(I_Database* db, std::int32_t id) : mDb(db), mID(id) {}
    // Only I_Link is answered. A request for another interface gets null, so store code that needs
    // one more of them will not work with this double until it is added here.
    void* QueryInterface(unsigned int iid) const override {
        return iid == I_Link::kIID ? const_cast<LinkDouble*>(this) : nullptr;
    }
    bool get_IsStatic() const override { return false; }
    String get_LinkName() const override { return String("L"); }
    std::int32_t get_ID() const override { return mID; }
    std::uint32_t get_Kind() const override { return kind; }
    smart_ptr<I_Unknown> get_Database() const override { return smart_ptr<I_Unknown>(mDb); }
    bool get_IsSystem() const override { return system; }
    // The pair is read as two RecIDs, left first, and must stand in linked in that same order:
    // with {2, 3} linked, {3, 2} is not.
    bool get_IsLinked(RecID const* pair) const override { return linked.count({pair[0], pair[1]}) != 0; }

    std::set<std::pair<RecID, RecID>> linked;
    std::uint32_t kind = 2;
    bool system = false;

private:
    // Held without a reference count, so the database must outlive the link; TearDown lets the
    // link go before the base class ends the database.
    I_Database* mDb;
    std::int32_t mID;
};

// The owner decides how the store is made, how its key texts look, what a mask is and how the
// store is found again after a reopen.
enum class Owner { Database, DatabaseStructured, Table, Link };

// Flags and persistent have to agree: persistent is false wherever flags holds 4 or 8 or the
// storage is RAM, because the test body chooses by it whether to expect the pairs or a missing
// store after a reopen.
struct ModelCase {
    char const* name;
    Owner owner;
    EStorageType storage;
    std::uint64_t flags;  // of the store: 2 compressed, 4 temporary, 8 in memory
    bool persistent;      // whether the pairs outlive a close
};

// The model's key: the owner's number (0, a RecID, or left * 1000 + right)
// and the text part; zero-padded texts keep both orders alike.
using ModelKey = std::pair<std::uint32_t, std::string>;

// Bytes keep their content in the same string as text does, so kind alone tells the two apart;
// Image turns it into a prefix.
struct ModelValue {
    enum Kind { Null, Text, Bytes } kind;
    std::string content;
};

// Each operation goes to the store and to model alike, and Compare then walks both side by side.
// The generator has a fixed seed and is used only through remainders, so a failing case draws the
// same operations when run again.
class KeyValueModel : public KeyValueTest, public ::testing::WithParamInterface<ModelCase> {
protected:
    void SetUp() override {
        KeyValueTest::SetUp();
        c = GetParam();
        // The storage of a table case is the table's.
        MakeDatabase(c.owner == Owner::Table ? kStorage_Default : c.storage);
        if (c.owner == Owner::Table) {
            // Flag 4 acts twice in a table case: it makes the table temporary here and goes along
            // to the store in MakeStore.
            table = db->CreateTable(String("T"), c.flags & 4 ? kTableKindTemporary : kTableKindUser, c.storage);
            table->CreateField(String("n"), kTypeLong, 0, nullptr);
            for (int i = 0; i < kOwners; ++i) {
                // Each owner is the RecID of a record really added, so the keys of a table's store
                // name records that exist.
                table->SetBlank(kValueAccessNew);
                owners.push_back(table->AddRecord());
            }
        } else if (c.owner == Owner::Link) {
            link = new LinkDouble(db.get(), c.flags & 4 ? -1 : 3);
            for (RecID l = 1; l <= 4; ++l)
                for (RecID r = 1; r <= 3; ++r) {
                    // All 12 pairs of left 1 to 4 and right 1 to 3 are linked before the store is
                    // made. Left 2 and right 3 give the owner number 2003, which KeyText splits
                    // again by 1000; the right side must therefore stay below 1000.
                    link->linked.insert({l, r});
                    owners.push_back(l * 1000 + r);
                }
        } else if (c.owner == Owner::DatabaseStructured) {
            // The numbers are 7, 14 up to 42. As text "14" would sort before "7", so the walk in
            // Compare matches the model only if the store orders this part as a number.
            for (int i = 1; i <= kOwners; ++i) owners.push_back(static_cast<std::uint32_t>(i * 7));
        } else {
            // A store with a plain text key has no owner part; the single 0 keeps ModelKey in one
            // form and does not appear in the key text.
            owners.push_back(0);
        }
        // This comes last because the store is made from the table or the link set up above.
        MakeStore();
    }
    void TearDown() override {
        // The store goes before the table or link it belongs to, and all three go before the base
        // class takes down the database.
        store = nullptr;
        table = nullptr;
        link = nullptr;
        KeyValueTest::TearDown();
    }

    static constexpr int kOwners = 6;

    void MakeStore() {
        String name("kv");
        switch (c.owner) {
            case Owner::Database: store = db->CreateKeyValue(name, c.flags); break;
            case Owner::DatabaseStructured:
                store = db->CreateKeyValueWithKey(name, String("ULong, VarChar"), c.flags);
                break;
            case Owner::Table: store = table->CreateKeyValue(name, c.flags); break;
            case Owner::Link: {
                // A link's store is made directly and not through the database, so its steps are
                // taken here one by one: the compression setting first, then Create.
                smart_ptr<I_KeyValueEx> s =
                    CreateKeyValue_ForLink(link.get(), c.flags & 4 ? -1 : 1, name, (c.flags & 8) != 0);
                if (c.flags & 2) s->put_Compressed(true);
                s->Create();
                store = smart_ptr<I_KeyValue>(s.get());
                break;
            }
        }
        // A fatal failure during SetUp keeps the test body from running, so the steps do not meet
        // a store that was not made.
        ASSERT_TRUE(store);
        kv = Ex(store.get());
    }

    // Finds the store again after the database (or, for a link, the store)
    // was closed and opened.
    void Reopen() {
        // The plain pointer is cleared first because the object behind it may go with the
        // references below. If an early return leaves it null, Compare stops on that instead of
        // using it.
        kv = nullptr;
        // The double is not part of the database's schema, so a lookup by name is no way back to
        // its store. The same object is closed and opened, and has to load its pairs again.
        if (c.owner == Owner::Link) {
            store->Close();
            store->Open();
            kv = Ex(store.get());
            return;
        }
        // Both references are dropped before the database is reopened, and the store is then
        // looked up by name in what the database loaded. The name is given as "KV" although it was
        // made as "kv", so the lookup must ignore letter case as well.
        store = nullptr;
        table = nullptr;
        KeyValueTest::Reopen();
        if (c.owner == Owner::Table) {
            table = db->get_Table(String("T"));
            // A temporary table does not come back. The store then stays null, which is what the
            // end of the test expects for such a case.
            if (!table) return;
            store = smart_ptr<I_KeyValue>(table->get_KeyValue(String("KV")));
        } else {
            store = db->get_KeyValue(String("KV"));
        }
        kv = Ex(store.get());
    }

    // For the text "k007", the owner 2003 of a link gives "2.3.k007", the owner 14 of a table or
    // structured store gives "14.k007", and a plain database store uses "k007" alone.
    String KeyText(ModelKey const& k) const {
        switch (c.owner) {
            case Owner::Database: return String::fromUtf8(k.second);
            case Owner::Link: return String::fromUtf8(std::to_string(k.first / 1000) + "." + std::to_string(k.first % 1000) + "." + k.second);
            default: return String::fromUtf8(std::to_string(k.first) + "." + k.second);
        }
    }
    // The mask of every pair of one owner.
    String MaskText(std::uint32_t owner) const {
        // The text part is left out, so the mask covers each text under the owner: 2003 becomes
        // "2.3". Plain database stores do not come here, since MaskDelete handles them by pattern.
        if (c.owner == Owner::Link) return String::fromUtf8(std::to_string(owner / 1000) + "." + std::to_string(owner % 1000));
        return String::fromUtf8(std::to_string(owner));
    }

    // There are only 40 texts for each owner, so a plain database store has 40 possible keys and a
    // link's store 480. Steps thus often meet a key that is already held, which the refusals and
    // overwrites need.
    ModelKey RandomKey() {
        std::uint32_t owner = owners[rng() % owners.size()];
        char text[16];
        std::snprintf(text, sizeof text, "k%03u", static_cast<unsigned>(rng() % 40));
        return {owner, text};
    }

    ModelValue RandomValue() {
        ModelValue v{ModelValue::Text, {}};
        // Of ten picks, 0 is a null, 1 to 5 give fewer than 200 characters, 6 and 7 give 1000 to
        // 3999, and 8 and 9 give 4000 to 8999.
        unsigned pick = rng() % 10;
        if (pick == 0) return {ModelValue::Null, {}};
        // Some values cross the inline limit, some compress well, some not.
        std::size_t length = pick < 6 ? rng() % 200 : pick < 8 ? 1000 + rng() % 3000 : 4000 + rng() % 5000;
        // Plain content repeats a letter 50 times before the next, which compresses well; the
        // other kind draws each letter at random.
        bool plain = rng() % 2;
        // Picks 3, 6 and 9 become bytes, one from each of the three length ranges, so text and
        // bytes both occur short and long.
        if (pick % 3 == 0) v.kind = ModelValue::Bytes;
        for (std::size_t i = 0; i < length; ++i)
            v.content += plain ? static_cast<char>('a' + (i / 50) % 3) : static_cast<char>('a' + rng() % 26);
        return v;
    }

    static smart_ptr<I_Value> ValueOf(ModelValue const& m) {
        switch (m.kind) {
            case ModelValue::Null: {
                // A null is sent as a text value marked null. Image gives "<null>" whatever the
                // type, so the type of a null is not compared.
                smart_ptr<I_Value> v = TextValue("");
                v->put_IsNull(true);
                return v;
            }
            case ModelValue::Text: return TextValue(m.content);
            case ModelValue::Bytes: {
                smart_ptr<I_Value> v = internal::CreateValue(kTypeVarBinary, internal::kValueNullable);
                v->put_Allocated(static_cast<std::uint32_t>(m.content.size()));
                static_cast<I_ValueBinary*>(v->QueryInterface(IID_I_ValueBinary))
                    ->put_Data(reinterpret_cast<std::uint8_t const*>(m.content.data()),
                               static_cast<std::uint32_t>(m.content.size()));
                return v;
            }
        }
        return nullptr;
    }

    // What the store holds for a model value, as one comparable text.
    static std::string Image(ModelValue const& m) {
        // The prefix makes a value that comes back with the right content but the wrong kind
        // differ: text "abc" is "T:abc", bytes are "B:abc".
        return m.kind == ModelValue::Null ? "<null>" : (m.kind == ModelValue::Text ? "T:" : "B:") + m.content;
    }
    static std::string Image(I_Value const* v) {
        // A null pointer stands for a missing pair and must stay distinct from a pair whose value
        // is null.
        if (!v) return "<none>";
        if (v->get_IsNull()) return "<null>";
        if (v->get_Type() == kTypeVarBinary) {
            auto* b = static_cast<I_ValueBinary const*>(v->QueryInterface(IID_I_ValueBinary));
            // The buffer exceeds the longest value RandomValue makes, 8999 bytes, and is then cut
            // to the length get_Data returns. Longer test values would need a larger buffer.
            std::string bytes(16384, '\0');
            bytes.resize(b->get_Data(reinterpret_cast<std::uint8_t*>(bytes.data()), 16384));
            return "B:" + bytes;
        }
        return "T:" + v->get_String().toUtf8();
    }

    // Of 100 draws, 30 insert, 15 update, 25 upsert, 22 delete one pair, 4 delete by mask and 4
    // read.
    void Step() {
        ModelKey key = RandomKey();
        String text = KeyText(key);
        // Looked up before the store is touched, this tells whether the operation should succeed.
        // The mask branch may erase the entry behind it, so held must not be used after that.
        auto held = model.find(key);
        unsigned op = rng() % 100;
        if (op < 30) {
            ModelValue v = RandomValue();
            std::uint32_t code = KvErrorOf([&] { kv->Insert(text, ValueOf(v)); });
            if (held != model.end()) {
                // The model is left alone after a refused insert, so the next Compare also shows
                // that the old value survived.
                EXPECT_EQ(code, 0x83504u) << text.toUtf8();
            } else {
                EXPECT_EQ(code, 0u) << text.toUtf8();
                model[key] = v;
            }
        } else if (op < 45) {
            ModelValue v = RandomValue();
            std::uint32_t code = KvErrorOf([&] { kv->Update(text, ValueOf(v)); });
            // An update must not add a pair: for a missing key it fails with its own code and the
            // model stays unchanged.
            EXPECT_EQ(code, held != model.end() ? 0u : 0x69508u) << text.toUtf8();
            if (held != model.end()) held->second = v;
        } else if (op < 70) {
            ModelValue v = RandomValue();
            kv->Upsert(text, ValueOf(v));
            model[key] = v;
        } else if (op < 92) {
            EXPECT_EQ(kv->Delete(text), held != model.end()) << text.toUtf8();
            if (held != model.end()) model.erase(held);
        } else if (op < 96) {
            MaskDelete(key.first);
        } else {
            smart_ptr<I_Value> got = kv->Get(text);
            EXPECT_EQ(Image(got.get()), held == model.end() ? "<none>" : Image(held->second)) << text.toUtf8();
        }
    }

    // The stores of the database with a VarChar key have no masks: a
    // pattern of their key texts stands in.
    void MaskDelete(std::uint32_t owner) {
        std::uint32_t expected = 0;
        if (c.owner == Owner::Database) {
            // The digit is 0 to 3, matching the texts k000 to k039. A digit of 2 gives "^k02",
            // which covers k020 to k029, at most ten pairs.
            char digit = static_cast<char>('0' + rng() % 4);
            std::string prefix = std::string("k0") + digit;
            for (auto it = model.begin(); it != model.end();)
                if (it->first.second.compare(0, 3, prefix) == 0) {
                    it = model.erase(it);
                    ++expected;
                } else {
                    ++it;
                }
            EXPECT_EQ(kv->DeleteRegEx(String::fromUtf8("^" + prefix)), expected);
            return;
        }
        // The model is reduced first and counts what it loses; the store must then report the same
        // number, which is zero for an owner without pairs.
        for (auto it = model.begin(); it != model.end();)
            if (it->first.first == owner) {
                it = model.erase(it);
                ++expected;
            } else {
                ++it;
            }
        EXPECT_EQ(kv->DeleteLike(MaskText(owner)), expected) << MaskText(owner).toUtf8();
    }

    // The store holds what the model holds, in the model's order.
    void Compare(char const* when) {
        SCOPED_TRACE(when);
        ASSERT_NE(kv, nullptr);
        EXPECT_EQ(kv->get_PairCount(), model.size());
        smart_ptr<I_KeyValueIterator> it = kv->MakeNewIterator();
        I_Value* key = nullptr;
        I_Value* value = nullptr;
        auto expected = model.begin();
        // The model's iterator advances together with the store's. The check at the top of the
        // body stops the walk before end is dereferenced if the store gives too many pairs, and
        // the check after the loop catches too few.
        for (bool more = it->First(key, value); more; more = it->Next(key, value), ++expected) {
            ASSERT_NE(expected, model.end()) << "the store holds more pairs than the model";
            EXPECT_EQ(kv->KeyToString(smart_ptr<I_Value const>(key)).toUtf8(), KeyText(expected->first).toUtf8());
            EXPECT_EQ(Image(value), Image(expected->second)) << KeyText(expected->first).toUtf8();
        }
        EXPECT_EQ(expected, model.end()) << "the store lacks pairs";
        EXPECT_TRUE(kv->Diagnose(smart_ptr<I_OStream>(), kVerbose_VeryHigh));
    }

    ModelCase c;
    std::mt19937 rng{2027};
    std::vector<std::uint32_t> owners;
    std::map<ModelKey, ModelValue> model;
    smart_ptr<I_TableEx> table;
    smart_ptr<LinkDouble> link;
    smart_ptr<I_KeyValue> store;
    // Not owned: it points into the object that store holds and must be set again whenever store
    // changes.
    I_KeyValueEx* kv = nullptr;
};

TEST_P(KeyValueModel, RandomOperationsMatchAStdMap) {
#ifdef ZK_SANITIZED
    int const batches = 4, steps = 60;
#else
    int const batches = 8, steps = 150;
#endif
    for (int b = 0; b < batches; ++b) {
        for (int s = 0; s < steps; ++s) Step();
        Compare("after a batch");
        // With 8 batches the reopens follow b = 2 and b = 5; with 4 batches there is one, after b
        // = 2. The later batches then work on a store loaded from its files.
        if (b % 3 == 2 && c.persistent) {
            Reopen();
            Compare("after closing and reopening");
        }
        // The coin is drawn only in the middle batch, b = 4 of 8 or b = 2 of 4. The batches after
        // it run under the new setting, so old and new values meet in one store.
        if (b == batches / 2 && rng() % 2) {
            // Switching compression rewrites the long values, never loses one.
            kv->put_Compressed(!kv->get_Compressed());
            Compare("after switching compression");
        }
    }
    // Links are left out because Reopen keeps their store object, so store would not become null.
    if (!c.persistent && c.owner != Owner::Link) {
        // Temporary and memory stores end with their database's open period.
        Reopen();
        EXPECT_FALSE(store);
    }
}

// The names become part of the test names, so each must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(
    Owners, KeyValueModel,
    ::testing::Values(ModelCase{"Database", Owner::Database, kStorage_Default, 0, true},
                      ModelCase{"DatabaseCompressed", Owner::Database, kStorage_Default, 2, true},
                      ModelCase{"DatabaseTemporary", Owner::Database, kStorage_Default, 4, false},
                      ModelCase{"DatabaseInMemory", Owner::Database, kStorage_Default, 8, false},
                      ModelCase{"DatabaseOfRam", Owner::Database, kStorage_RAM, 0, false},
                      ModelCase{"Structured", Owner::DatabaseStructured, kStorage_Default, 0, true},
                      ModelCase{"StructuredTemporary", Owner::DatabaseStructured, kStorage_Default, 4, false},
                      ModelCase{"Table", Owner::Table, kStorage_Default, 2, true},
                      ModelCase{"TableInMemory", Owner::Table, kStorage_Default, 8, false},
                      ModelCase{"TableTemporary", Owner::Table, kStorage_Default, 4, false},
                      ModelCase{"TableOfRam", Owner::Table, kStorage_RAM, 4, false},
                      ModelCase{"Link", Owner::Link, kStorage_Default, 0, true},
                      ModelCase{"LinkCompressed", Owner::Link, kStorage_Default, 2, true},
                      ModelCase{"LinkInMemory", Owner::Link, kStorage_Default, 8, false}),
    [](::testing::TestParamInfo<ModelCase> const& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orx::test
