// VarChar texts of every length a field takes, around each length where an
// index key stops holding the whole text (127 and 128 units, 254 to 257
// bytes of units, a page's share, the field's maximum), in a unique indexed
// field and a plain indexed one. Seeded random adds, updates (NULL
// included) and deletes go to our table and to an SQLite table; after
// every batch, and after a close and open, both hold the same rows, refused
// the same changes, and answer value, prefix, LIKE and range searches
// (through the index and by scan) and sorts alike. Many texts share their
// first few hundred units, so keys that are cut meet.
#include <random>

#include "database/database_fixture.h"
#include "fields/i_fld_string.h"
#include "support/error_of.h"
#include "support/sqlite_peer.h"
#include "zshared/strings/i_localizable.h"
#include "values/sort_order.h"
#include "zshared/containers/range.h"

namespace orx::test {
namespace {

constexpr int kMaxLength = 2044;
// Lengths where a text stops fitting a key, and their neighbours.
constexpr int kLengths[] = {0, 1, 2, 125, 126, 127, 128, 129, 200, 253, 254, 255, 256, 257, 511, 1000, 2040, 2043, 2044};

// Keys of UTF-16 units keep 127 units; keys in a one-byte encoding keep
// 254 characters, in UTF-8 up to 254 bytes.
struct KeyForm {
    char const* name;
    char const* encoding;  // the fields' storage encoding; null for UTF-16
};

class LongTextKeys : public DatabaseTest, public ::testing::WithParamInterface<std::tuple<KeyForm, unsigned>> {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        random.seed(std::get<1>(GetParam()));
        // Two stems that share their first 300 units: texts cut from them
        // share long heads, and differ past the cut of a key or before it.
        std::string head;
        for (int i = 0; i < 300; ++i) head += "ab"[random() % 2];
        for (std::string& stem : stems) {
            stem = head;
            while (stem.size() < kMaxLength) stem += "ab"[random() % 2];
        }
        peer = std::make_unique<SqlitePeer>(Path("peer.sqlite"));
        peer->Exec("PRAGMA synchronous = OFF");
        peer->Exec("CREATE TABLE T(id INTEGER PRIMARY KEY, u TEXT UNIQUE, s TEXT)");
        db = NewDatabase();
        db->Create();
        smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
        smart_ptr<PropertyContainer> len = new PropertyContainer;
        len->Add(new Prop_Simple(String("MaxLen"), static_cast<long long>(kMaxLength)));
        AddField(t.get(), "id", kTypeLong, kFieldIndexed);
        for (I_FieldEx* f : {AddField(t.get(), "u", kTypeVarChar, kFieldNullable | kFieldIndexed | kFieldUnique, len),
                             AddField(t.get(), "s", kTypeVarChar, kFieldNullable | kFieldIndexed, len)})
            if (char const* encoding = std::get<0>(GetParam()).encoding)
                static_cast<I_Localizable*>(f->QueryInterface(IID_I_Localizable))->put_StorageEncoding(encoding);
    }
    void TearDown() override {
        if (db && db->get_IsOpen()) db->Close();
        db = nullptr;
        peer.reset();
        DatabaseTest::TearDown();
    }

    I_TableEx* Table() const { return db->get_Table(String("T")).get(); }

    // A text at or near one of the boundary lengths, from one of the stems,
    // now and then with a last unit of its own.
    std::string Text() {
        int length = kLengths[random() % std::size(kLengths)];
        std::string text = stems[random() % 2].substr(0, length);
        if (!text.empty() && random() % 3 == 0) text.back() = "abc"[random() % 3];
        return text;
    }
    std::string TextOrNull() { return random() % 8 == 0 ? std::string("<null>") : Text(); }

    // Where two lists of texts part, each text shown by its length and head.
    static std::string FirstDifference(std::vector<std::string> const& ours, std::vector<std::string> const& theirs) {
        auto show = [](std::vector<std::string> const& list, std::size_t i) {
            if (i >= list.size()) return std::string("(end)");
            return std::to_string(list[i].size()) + " units \"" + list[i].substr(0, 40) + "...\"";
        };
        std::size_t i = 0;
        while (i < ours.size() && i < theirs.size() && ours[i] == theirs[i]) ++i;
        return "at " + std::to_string(i) + " of " + std::to_string(ours.size()) + "/" + std::to_string(theirs.size()) +
               ": ours " + show(ours, i) + ", SQLite " + show(theirs, i);
    }

    static std::string Sql(std::string const& text) { return text == "<null>" ? "NULL" : "'" + text + "'"; }

    RecID Find(int id) {
        I_FieldEx* f = Table()->get_Field(String("id"));
        smart_ptr<I_Value> v = f->get_Value()->Clone(false);
        v->put_Long(id);
        smart_ptr<BitSet> found = f->FindValue(smart_ptr<I_Value const>(v.get()), nullptr);
        return found && !found->get_IsEmpty() ? found->FindFirst() : 0;
    }

    // One random change on both sides; both take it or both refuse it.
    void Step() {
        I_TableEx* t = Table();
        int what = static_cast<int>(random() % 10);
        if (what < 5 || nextId < 4) {
            int id = nextId++;
            std::string u = TextOrNull(), s = TextOrNull();
            bool ours = ErrorOf([&] {
                            t->SetBlank(kValueAccessNew);
                            Put(t, "id", std::to_string(id));
                            Put(t, "u", u);
                            Put(t, "s", s);
                            t->AddRecord();
                        }) == 0;
            bool theirs = peer->Exec("INSERT INTO T VALUES(" + std::to_string(id) + ", " + Sql(u) + ", " + Sql(s) + ")");
            ASSERT_EQ(ours, theirs) << "add " << id << " u " << u.size() << " s " << s.size();
            return;
        }
        int id = 1 + static_cast<int>(random() % static_cast<unsigned>(nextId - 1));
        RecID r = Find(id);
        if (!r) return;
        if (what == 9) {
            ASSERT_EQ(ErrorOf([&] { t->DeleteRecord(r); }), 0u);
            ASSERT_TRUE(peer->Exec("DELETE FROM T WHERE id = " + std::to_string(id)));
            return;
        }
        char const* field = what < 8 ? "u" : "s";
        std::string text = TextOrNull();
        bool ours = ErrorOf([&] {
                        t->put_RecID(r);
                        Put(t, field, text);
                        t->UpdateRecord(r);
                    }) == 0;
        bool theirs =
            peer->Exec("UPDATE T SET " + std::string(field) + " = " + Sql(text) + " WHERE id = " + std::to_string(id));
        ASSERT_EQ(ours, theirs) << "update " << id << " " << field << " " << text.size();
    }

    // The ids of a set of our records, sorted, as SQLite lists them.
    std::vector<std::string> Ids(smart_ptr<BitSet> const& found) {
        std::vector<std::string> ids;
        I_TableEx* t = Table();
        if (found)
            found->ForEach([&](RecID r) {
                t->put_RecID(r);
                ids.push_back(Get(t, "id"));
            });
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    smart_ptr<I_Value> Of(I_FieldEx* f, std::string const& text) {
        smart_ptr<I_Value> v = f->get_Value()->Clone(false);
        v->put_String(String::fromUtf8(text));
        v->put_IsNull(false);
        return v;
    }

    void Compare(std::string const& when) {
        SCOPED_TRACE(when);
        I_TableEx* t = Table();
        std::vector<std::string> rows;
        if (smart_ptr<BitSet> all = t->SelectAllRecords())
            all->ForEach([&](RecID r) {
                t->put_RecID(r);
                rows.push_back(Get(t, "id") + "|" + Get(t, "u") + "|" + Get(t, "s"));
            });
        std::sort(rows.begin(), rows.end());
        std::vector<std::string> theirRows = peer->Select("SELECT id, ifnull(u, '<null>'), ifnull(s, '<null>') FROM T");
        ASSERT_TRUE(rows == theirRows) << FirstDifference(rows, theirRows);
        for (char const* name : {"u", "s"}) {
            SCOPED_TRACE(name);
            I_FieldEx* f = t->get_Field(String(name));
            auto* text = static_cast<I_FldString*>(f->QueryInterface(I_FldString::kIID));
            std::string column(name);
            for (int probe = 0; probe < 6; ++probe) {
                std::string value = Text(), low = Text(), high = Text();
                if (high < low) std::swap(low, high);
                int cut = kLengths[random() % std::size(kLengths)];
                std::string prefix = stems[random() % 2].substr(0, cut);
                for (ESearch kind : {kSearchUseIndex, kSearchScan}) {
                    SCOPED_TRACE(kind == kSearchScan ? "scan" : "index");
                    EXPECT_EQ(Ids(f->FindValue(smart_ptr<I_Value const>(Of(f, value).get()), nullptr, kind)),
                              peer->Select("SELECT id FROM T WHERE " + column + " = '" + value + "'"))
                        << "value of " << value.size();
                    EXPECT_EQ(Ids(text->FindStartsWith(smart_ptr<I_Value const>(Of(f, prefix).get()), nullptr, kind)),
                              peer->Select("SELECT id FROM T WHERE substr(" + column + ", 1, " +
                                           std::to_string(prefix.size()) + ") = '" + prefix + "'" +
                                           (prefix.empty() ? " AND " + column + " = ''" : "")))
                        << "prefix of " << prefix.size();
                    EXPECT_EQ(Ids(f->FindLike(Of(f, prefix + "%"), u'\\', nullptr, kind)),
                              peer->Select("SELECT id FROM T WHERE " + column + " GLOB '" + prefix + "*'"))
                        << "like prefix of " << prefix.size();
                    smart_ptr<Range> range(new Range(true, smart_ptr<I_Value const>(Of(f, low).get()),
                                                     smart_ptr<I_Value const>(Of(f, high).get()), false));
                    EXPECT_EQ(Ids(f->FindRange(smart_ptr<Range const>(range.get()), nullptr, kind)),
                              peer->Select("SELECT id FROM T WHERE " + column + " >= '" + low + "' AND " + column +
                                           " < '" + high + "'"))
                        << "range of " << low.size() << " to " << high.size();
                }
            }
            // A sort lists NULLs first, then the texts in order.
            smart_ptr<SortOrder> order(new SortOrder);
            order->AddKey(f, kOrderAscending);
            smart_ptr<ArraySet> sorted = t->Sort(nullptr, order);
            std::vector<std::string> ours;
            for (std::uint32_t i = 1; sorted && i <= sorted->get_Count(); ++i) {
                t->put_RecID(sorted->get_ItemAt(i));
                ours.push_back(Get(t, name));
            }
            std::vector<std::string> theirs =
                peer->Select("SELECT CASE WHEN " + column + " IS NULL THEN '' ELSE '~' || " + column + " END FROM T");
            for (std::string& v : theirs) v = v.empty() ? "<null>" : v.substr(1);
            // SQLite lists the sorted rows by their text (NULL first); ours
            // must come in that order.
            std::vector<std::string> sortedTheirs = theirs;
            std::sort(sortedTheirs.begin(), sortedTheirs.end(), [](std::string const& a, std::string const& b) {
                bool na = a == "<null>", nb = b == "<null>";
                return na != nb ? na : (!na && a < b);
            });
            EXPECT_TRUE(ours == sortedTheirs) << "sort: " << FirstDifference(ours, sortedTheirs);
            // Descending, the same texts come the other way round.
            smart_ptr<SortOrder> down(new SortOrder);
            down->AddKey(f, kOrderDescending);
            smart_ptr<ArraySet> downward = t->Sort(nullptr, down);
            std::vector<std::string> oursDown;
            for (std::uint32_t i = 1; downward && i <= downward->get_Count(); ++i) {
                t->put_RecID(downward->get_ItemAt(i));
                oursDown.push_back(Get(t, name));
            }
            std::reverse(oursDown.begin(), oursDown.end());
            EXPECT_TRUE(oursDown == sortedTheirs) << "descending sort: " << FirstDifference(oursDown, sortedTheirs);
            // One record for each distinct text.
            smart_ptr<BitSet> distinct = f->FindDistinct(f->FindNotNulls(nullptr));
            std::vector<std::string> count = peer->Select("SELECT count(DISTINCT " + column + ") FROM T");
            EXPECT_EQ(std::to_string(distinct ? distinct->get_Count() : 0), count.at(0)) << "distinct";
        }
    }

    std::mt19937 random;
    std::string stems[2];
    std::unique_ptr<SqlitePeer> peer;
    smart_ptr<I_Database> db;
    int nextId = 1;
};

TEST_P(LongTextKeys, IndexesSearchesAndSortsAgreeWithSqlite) {
    for (int batch = 0; batch < 6; ++batch) {
        for (int step = 0; step < 40; ++step) {
            Step();
            if (HasFatalFailure()) return;
        }
        Compare("batch " + std::to_string(batch));
        if (HasFatalFailure()) return;
        if (batch % 2 == 1) {
            db->Close();
            db = NewDatabase();
            db->Open();
            Compare("reopened after batch " + std::to_string(batch));
            if (HasFatalFailure()) return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, LongTextKeys,
                         ::testing::Combine(::testing::Values(KeyForm{"Utf16", nullptr}, KeyForm{"Latin1", "ISO-8859-1"},
                                                              KeyForm{"Utf8", "UTF-8"}),
                                            ::testing::Range(1u, 9u)),
                         [](auto const& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

// A field made unique over stored texts: two records of one text refuse it,
// texts that differ only past the head a key keeps do not; after a reopen
// the key refuses the repeat of a stored text and takes a new one.
TEST_F(DatabaseTest, AFieldMadeUniqueJudgesWholeTexts) {
    struct Case {
        int length;
        int differsAt;  // -1: the two texts are one
        bool refused;
    };
    Case const cases[] = {{126, -1, true}, {127, -1, true},  {128, -1, true},  {2044, -1, true},
                          {127, 126, false}, {128, 127, false}, {200, 199, false}, {2044, 2043, false},
                          {255, 130, false}, {256, 0, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.length) + " differs at " + std::to_string(c.differsAt));
        std::string first(static_cast<std::size_t>(c.length), 'a'), second = first;
        if (c.differsAt >= 0) second[static_cast<std::size_t>(c.differsAt)] = 'b';
        std::string const name = "db" + std::to_string(c.length) + "_" + std::to_string(c.differsAt);
        {
            smart_ptr<I_Database> db = NewDatabase(name.c_str());
            db->Create();
            smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
            smart_ptr<PropertyContainer> len = new PropertyContainer;
            len->Add(new Prop_Simple(String("MaxLen"), static_cast<long long>(kMaxLength)));
            I_FieldEx* f = AddField(t.get(), "s", kTypeVarChar, kFieldNullable | kFieldIndexed, len);
            for (std::string const& text : {first, second}) {
                t->SetBlank(kValueAccessNew);
                Put(t.get(), "s", text);
                t->AddRecord();
            }
            EXPECT_EQ(ErrorOf([&] { f->put_Unique(true); }) != 0, c.refused);
            EXPECT_EQ(f->get_Unique(), !c.refused);
            db->Close();
        }
        if (c.refused) continue;
        smart_ptr<I_Database> db = NewDatabase(name.c_str());
        db->Open();
        smart_ptr<I_TableEx> t = db->get_Table(String("T"));
        ASSERT_TRUE(t->get_Field(String("s"))->get_Unique());
        std::string third = second;
        third.back() = 'c';
        for (auto const& [text, refused] : {std::pair{second, true}, std::pair{first, true}, std::pair{third, false}}) {
            std::uint32_t error = ErrorOf([&] {
                t->SetBlank(kValueAccessNew);
                Put(t.get(), "s", text);
                t->AddRecord();
            });
            EXPECT_EQ(error != 0, refused) << text.size();
        }
        EXPECT_EQ(t->get_RecordCount(), 3u);
        db->Close();
    }
}

}  // namespace
}  // namespace orx::test
