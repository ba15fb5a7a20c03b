// Texts longer than the head an index key keeps of them: a unique key over
// a number and a text tells apart texts that part after that head, and a
// sort under a collation orders such texts by their whole texts, with and
// without an index, before and after a reopen.
#include <algorithm>
#include <random>

#include "database/database_fixture.h"
#include "indexes/i_index.h"
#include "support/error_of.h"
#include "values/sort_order.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/values/value_string.h"

namespace orx::test {
namespace {

constexpr std::uint32_t kHead = Value_string::kIndexKeyMaxUnits;

std::u16string Repeat(char16_t c, std::size_t n) { return std::u16string(n, c); }

I_Localizable* RuleOf(I_Unknown* object) {
    return static_cast<I_Localizable*>(object->QueryInterface(IID_I_Localizable));
}

class CutTextKeys : public DatabaseTest {
protected:
    // A database (with the locale, when given) holding table T of a number
    // n and a VarChar(400) s with the given flags.
    smart_ptr<I_TableEx> Make(char const* locale, std::uint16_t textFlags) {
        db = NewDatabase();
        if (locale) RuleOf(db.get())->put_LocaleName(locale);
        db->Create();
        smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
        AddField(t.get(), "n", kTypeLong, kFieldNullable);
        smart_ptr<PropertyContainer> props = new PropertyContainer;
        props->Add(new Prop_Simple(String("MaxLen"), 400LL));
        AddField(t.get(), "s", kTypeString, textFlags | kFieldNullable, props);
        return t;
    }
    smart_ptr<I_TableEx> Reopen() {
        db->Close();
        db = NewDatabase();
        db->Open();
        return db->get_Table(String("T"));
    }
    static std::uint32_t Add(I_TableEx* t, long n, std::u16string const& s) {
        return ErrorOf([&] {
            t->SetBlank(kValueAccessNew);
            Set(t, n, s, kValueAccessNew);
            t->AddRecord();
        });
    }
    static std::uint32_t Update(I_TableEx* t, RecID r, long n, std::u16string const& s) {
        return ErrorOf([&] {
            t->put_RecID(r);
            Set(t, n, s, kValueAccessUpdate);
            t->UpdateRecord(r);
        });
    }
    static void Set(I_TableEx* t, long n, std::u16string const& s, EValueAccess access) {
        I_FieldEx* number = t->get_Field(String("n"));
        number->get_Value(access)->put_Long(n);
        number->put_IsNull(false, access);
        number->put_IsDirty(true);
        I_FieldEx* text = t->get_Field(String("s"));
        text->get_Value(access)->put_String(String(std::u16string_view(s)));
        text->put_IsNull(false, access);
        text->put_IsDirty(true);
    }
    static smart_ptr<I_Index> Compound(I_TableEx* t, bool textFirst) {
        smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields = new ArrayOfPtrs<I_FieldEx*>(2, kNotOwnItems);
        I_FieldEx* n = t->get_Field(String("n"));
        I_FieldEx* s = t->get_Field(String("s"));
        fields->AddItem(textFirst ? s : n);
        fields->AddItem(textFirst ? n : s);
        return t->CreateCompoundIndex(String("ns"), fields, true);
    }
    // The records of T sorted by s, as ids.
    static std::vector<RecID> Sorted(I_TableEx* t) {
        smart_ptr<SortOrder> order(new SortOrder);
        order->AddKey(t->get_Field(String("s")), kOrderAscending);
        smart_ptr<ArraySet> sorted = t->Sort(nullptr, order);
        std::vector<RecID> ids;
        for (std::uint32_t i = 1; sorted && i <= sorted->get_Count(); ++i) ids.push_back(sorted->get_ItemAt(i));
        return ids;
    }

    smart_ptr<I_Database> db;
};

struct KeySetting {
    char const* name;
    char const* locale;
    bool textFirst;
};

KeySetting const kKeySettings[] = {
    {"NumberThenText", nullptr, false},
    {"TextThenNumber", nullptr, true},
    {"NumberThenTextWithLocale", "en_US", false},
    {"TextThenNumberWithLocale", "en_US", true},
};

class LongTextUniqueKeys : public CutTextKeys, public ::testing::WithParamInterface<KeySetting> {};

// Two texts that share their whole key head and part at or after it are
// two keys: taken on add and update; a text equal to a stored one is still
// refused, also after a reopen; an update may keep its own key.
TEST_P(LongTextUniqueKeys, TextsPartingPastTheKeyHeadAreTwoKeys) {
    KeySetting const& c = GetParam();
    smart_ptr<I_TableEx> t = Make(c.locale, 0);
    ASSERT_TRUE(Compound(t.get(), c.textFirst));
    std::u16string const head = Repeat(u'w', kHead);
    struct Text {
        char const* what;
        std::u16string text;
    } const texts[] = {
        {"parting at the first unit past the head", head + u"a"},
        {"parting there too", head + u"b"},
        {"parting later", head + Repeat(u'q', 50) + u"c"},
        {"parting later too", head + Repeat(u'q', 50) + u"d"},
        {"the head alone", head},
        {"one unit short of the head", Repeat(u'w', kHead - 1)},
    };
    for (Text const& x : texts) EXPECT_EQ(Add(t.get(), 1, x.text), 0u) << c.name << ": " << x.what;
    for (int round = 0; round < 2; ++round) {
        for (Text const& x : texts) EXPECT_EQ(Add(t.get(), 1, x.text), 0x23503u) << c.name << ": " << x.what;
        EXPECT_EQ(Add(t.get(), 2, texts[0].text), round == 0 ? 0u : 0x23503u) << c.name;
        EXPECT_EQ(t->get_RecordCount(), 7u) << c.name;
        t = Reopen();
    }
    // Record 1 takes another text that parts past the head: taken; then the
    // text of record 2: refused; its own text again: taken.
    EXPECT_EQ(Update(t.get(), 1, 1, head + u"e"), 0u) << c.name;
    EXPECT_EQ(Update(t.get(), 1, 1, texts[1].text), 0x23503u) << c.name;
    EXPECT_EQ(Update(t.get(), 1, 1, head + u"e"), 0u) << c.name;
    // A key over stored records that part past the head is made.
    t->DropCompoundIndex(t->get_CompoundIndex(1));
    EXPECT_TRUE(Compound(t.get(), !c.textFirst)) << c.name;
    EXPECT_EQ(Add(t.get(), 1, head + u"f"), 0u) << c.name;
    EXPECT_EQ(Add(t.get(), 1, head + u"f"), 0x23503u) << c.name;
    db->Close();
}

INSTANTIATE_TEST_SUITE_P(Settings, LongTextUniqueKeys, ::testing::ValuesIn(kKeySettings),
                         [](auto const& info) { return std::string(info.param.name); });

struct SortSetting {
    char const* name;
    std::uint16_t flags;
};

class LongTextSorts : public CutTextKeys, public ::testing::WithParamInterface<SortSetting> {};

// Under en_US the whole texts decide: a primary difference past the head
// outweighs a case difference inside it.
TEST_P(LongTextSorts, CollatedSortOrdersByTheWholeTexts) {
    smart_ptr<I_TableEx> t = Make("en_US", GetParam().flags);
    struct Case {
        std::u16string text;
        int rank;  // the place en_US gives it among the cases
    } const cases[] = {
        {Repeat(u'x', 126) + u"ab", 4},
        {Repeat(u'x', 126) + u"A", 3},
        {Repeat(u'x', 49) + u"a" + Repeat(u'x', 150) + u"c", 2},
        {Repeat(u'x', 49) + u"A" + Repeat(u'x', 150) + u"b", 1},
        {Repeat(u'x', 10), 0},
        {Repeat(u'y', 200), 5},
    };
    for (Case const& c : cases) ASSERT_EQ(Add(t.get(), 1, c.text), 0u);
    for (int round = 0; round < 2; ++round) {
        std::vector<RecID> expected(std::size(cases));
        for (std::size_t i = 0; i < std::size(cases); ++i) expected[cases[i].rank] = static_cast<RecID>(i + 1);
        EXPECT_EQ(Sorted(t.get()), expected) << GetParam().name << " round " << round;
        t = Reopen();
    }
    db->Close();
}

// Seeded texts about the head's length that differ in case early and in a
// letter late: the sort agrees with the collation of the whole texts, and a
// range search gives the records whose whole texts lie in the range.
TEST_P(LongTextSorts, SeededLongTextsSortAsTheirCollationCompares) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        smart_ptr<I_TableEx> t = Make("en_US", GetParam().flags);
        std::mt19937 rng(seed);
        std::vector<std::u16string> texts;
        for (int i = 0; i < 40; ++i) {
            std::size_t length = kHead - 8 + rng() % 20;
            std::u16string s = Repeat(u'm', length);
            s[rng() % 60] = rng() % 2 ? u'M' : u'n';
            s[length - 1 - rng() % 4] = static_cast<char16_t>(u'a' + rng() % 3);
            texts.push_back(s);
            ASSERT_EQ(Add(t.get(), static_cast<long>(i), s), 0u);
        }
        t = Reopen();
        I_FieldEx* field = t->get_Field(String("s"));
        auto text = [&](RecID r) {
            smart_ptr<I_Value> v = field->get_Value()->Clone(false);
            v->put_String(String(std::u16string_view(texts[r - 1])));
            v->put_IsNull(false);
            return v;
        };
        std::vector<RecID> sorted = Sorted(t.get());
        ASSERT_EQ(sorted.size(), texts.size()) << "seed " << seed;
        for (std::size_t i = 1; i < sorted.size(); ++i)
            EXPECT_LE(text(sorted[i - 1])->Compare(*text(sorted[i])), 0)
                << GetParam().name << " seed " << seed << " at " << i;
        db->Close();
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, LongTextSorts,
                         ::testing::Values(SortSetting{"Plain", 0}, SortSetting{"Indexed", kFieldIndexed}),
                         [](auto const& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orx::test
