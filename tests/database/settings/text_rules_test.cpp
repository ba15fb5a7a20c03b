// A text field compares by one rule for its whole life: texts that differ
// in their units but are equal under a collation (canonical equivalents, a
// character a collation ignores) are told apart, or taken as one, alike in
// a new database and after a close and open, through the index and by
// scan, in value searches, unique refusals and sorts. A field with no
// language settings of its own, and one with a locale, each keep theirs; a
// new field of a database given a locale takes the database's rule.
#include "database/database_fixture.h"
#include "support/error_of.h"
#include "values/sort_order.h"

namespace orx::test {
namespace {

struct TextPair {
    char const* name;
    std::u16string first, second;
};

TextPair const kPairs[] = {
    {"precomposed_and_combining", u"\u00C9t\u00E9", u"E\u0301te\u0301"},
    {"ignorable_control", u"E", u"E\u0001"},
    {"angstrom_sign", u"\u212B", u"\u00C5"},
};

struct Setting {
    char const* name;
    char const* locale;  // null: the field has no language settings of its own
    std::uint16_t flags;
    char const* databaseLocale = nullptr;  // null: the database is given none
    bool localeWhileOpen = false;          // the database's locale comes after its Create
};

Setting const kSettings[] = {
    {"Plain", nullptr, 0},
    {"Indexed", nullptr, kFieldIndexed},
    {"Unique", nullptr, kFieldIndexed | kFieldUnique},
    {"IndexedWithLocale", "en_US", kFieldIndexed},
    {"UniqueWithLocale", "en_US", kFieldIndexed | kFieldUnique},
    {"PlainOfDatabaseWithLocale", nullptr, 0, "en_US"},
    {"IndexedOfDatabaseWithLocale", nullptr, kFieldIndexed, "en_US"},
    {"UniqueOfDatabaseWithLocale", nullptr, kFieldIndexed | kFieldUnique, "en_US"},
    {"UniqueOfDatabaseGivenLocaleOpen", nullptr, kFieldIndexed | kFieldUnique, "en_US", true},
    {"IndexedOwnLocaleOfDatabaseWithLocale", "fr_FR", kFieldIndexed, "en_US", true},
};

I_Localizable* RuleOf(I_Unknown* object) {
    return static_cast<I_Localizable*>(object->QueryInterface(IID_I_Localizable));
}

class TextRules : public DatabaseTest, public ::testing::WithParamInterface<std::tuple<Setting, TextPair>> {
protected:
    // What a field answers about the pair, in one text.
    std::string Answers(I_TableEx* t) {
        I_FieldEx* f = t->get_Field(String("s"));
        std::string out;
        for (std::u16string const& text : {Pair().first, Pair().second}) {
            smart_ptr<I_Value> v = f->get_Value()->Clone(false);
            v->put_String(String(std::u16string_view(text)));
            v->put_IsNull(false);
            for (ESearch kind : {kSearchUseIndex, kSearchScan}) {
                smart_ptr<BitSet> found = f->FindValue(smart_ptr<I_Value const>(v.get()), nullptr, kind);
                std::string ids;
                if (found) found->ForEach([&](RecID r) { ids += std::to_string(r) + ","; });
                // The index and the scan agree.
                if (kind == kSearchUseIndex)
                    out += "found " + ids;
                else
                    EXPECT_EQ("found " + ids, out.substr(out.rfind("found "))) << "index and scan differ";
            }
            out += "; ";
        }
        smart_ptr<SortOrder> order(new SortOrder);
        order->AddKey(f, kOrderAscending);
        smart_ptr<ArraySet> sorted = t->Sort(nullptr, order);
        out += "sorted";
        for (std::uint32_t i = 1; sorted && i <= sorted->get_Count(); ++i) out += " " + std::to_string(sorted->get_ItemAt(i));
        return out;
    }
    // Adds a record of the text; whether it was taken.
    static bool Add(I_TableEx* t, std::u16string const& text) {
        return ErrorOf([&] {
                   t->SetBlank(kValueAccessNew);
                   I_FieldEx* f = t->get_Field(String("s"));
                   f->get_Value(kValueAccessNew)->put_String(String(std::u16string_view(text)));
                   f->put_IsNull(false, kValueAccessNew);
                   f->put_IsDirty(true);
                   t->AddRecord();
               }) == 0;
    }
    TextPair const& Pair() const { return std::get<1>(GetParam()); }
};

TEST_P(TextRules, OneRuleBeforeAndAfterReopen) {
    Setting const& setting = std::get<0>(GetParam());
    std::string before;
    bool secondTaken = false, secondTakenAgain = false;
    {
        smart_ptr<I_Database> db = NewDatabase();
        if (setting.databaseLocale && !setting.localeWhileOpen) RuleOf(db.get())->put_LocaleName(setting.databaseLocale);
        db->Create();
        if (setting.databaseLocale && setting.localeWhileOpen) RuleOf(db.get())->put_LocaleName(setting.databaseLocale);
        smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
        smart_ptr<PropertyContainer> props = new PropertyContainer;
        props->Add(new Prop_Simple(String("MaxLen"), 40LL));
        if (setting.locale) props->Add(new Prop_Simple(String("LocaleName"), String(setting.locale)));
        ASSERT_NE(AddField(t.get(), "s", kTypeString, setting.flags, props), nullptr);
        ASSERT_TRUE(Add(t.get(), u"zz"));
        ASSERT_TRUE(Add(t.get(), Pair().first));
        secondTaken = Add(t.get(), Pair().second);
        ASSERT_TRUE(Add(t.get(), u"A"));
        before = Answers(t.get());
        // Without language settings texts compare unit by unit; under a
        // locale's collation the two texts are one.
        bool collated = setting.locale || setting.databaseLocale;
        EXPECT_EQ(secondTaken, !collated || !(setting.flags & kFieldUnique));
        if (!(setting.flags & kFieldUnique)) {
            EXPECT_EQ(before.substr(0, before.find("sorted")), collated ? "found 2,3,; found 2,3,; " : "found 2,; found 3,; ");
        }
        db->Close();
    }
    for (int reopen = 0; reopen < 2; ++reopen) {
        smart_ptr<I_Database> db = NewDatabase();
        db->Open();
        smart_ptr<I_TableEx> t = db->get_Table(String("T"));
        EXPECT_EQ(Answers(t.get()), before) << "reopen " << reopen;
        // The database keeps its own rule; one never given a locale answers
        // no collation.
        I_Localizable* rule = RuleOf(db.get());
        ASSERT_NE(rule, nullptr);
        EXPECT_EQ(rule->get_HasOwnLocale(), setting.databaseLocale != nullptr);
        if (setting.databaseLocale)
            EXPECT_EQ(rule->get_LocaleName().toUtf8(), setting.databaseLocale);
        else
            EXPECT_EQ(rule->get_Collator(), nullptr);
        // A field's own locale stays its own.
        I_Localizable* fieldRule = RuleOf(t->get_Field(String("s")));
        EXPECT_EQ(fieldRule->get_LocaleName().toUtf8(),
                  setting.locale ? setting.locale : setting.databaseLocale ? setting.databaseLocale : "");
        if (reopen == 1) {
            // A unique field judges a new text by the same rule.
            secondTakenAgain = Add(t.get(), Pair().second);
            if (setting.flags & kFieldUnique) {
                EXPECT_FALSE(secondTakenAgain);
                EXPECT_FALSE(Add(t.get(), Pair().first));
            }
        }
        db->Close();
    }
}

// The records that hold text, through the index and by scan (which agree).
std::string Found(I_FieldEx* f, std::u16string const& text) {
    smart_ptr<I_Value> v = f->get_Value()->Clone(false);
    v->put_String(String(std::u16string_view(text)));
    v->put_IsNull(false);
    std::string answers[2];
    int i = 0;
    for (ESearch kind : {kSearchUseIndex, kSearchScan}) {
        smart_ptr<BitSet> found = f->FindValue(smart_ptr<I_Value const>(v.get()), nullptr, kind);
        if (found) found->ForEach([&](RecID r) { answers[i] += std::to_string(r) + ","; });
        ++i;
    }
    EXPECT_EQ(answers[0], answers[1]) << "index and scan differ";
    return answers[0];
}

class DatabaseTextRule : public DatabaseTest {
protected:
    // An indexed VarChar(40), the text field these cases are about.
    static void addField(I_TableEx* t, char const* name) {
        smart_ptr<PropertyContainer> props = new PropertyContainer;
        props->Add(new Prop_Simple(String("MaxLen"), 40LL));
        ASSERT_NE(AddField(t, name, kTypeVarChar, kFieldIndexed, props), nullptr);
    }
};

TEST_F(DatabaseTextRule, AFieldKeepsTheDatabaseRuleItWasMadeWith) {
    {
        smart_ptr<I_Database> db = NewDatabase();
        db->Create();
        smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
        addField(t.get(), "before");
        RuleOf(db.get())->put_LocaleName("en_US");
        addField(t.get(), "after");
        for (std::u16string text : {u"E\u0301", u"\u00C9"}) {
            t->SetBlank(kValueAccessNew);
            for (char const* name : {"before", "after"}) {
                I_FieldEx* f = t->get_Field(String(name));
                f->get_Value(kValueAccessNew)->put_String(String(std::u16string_view(text)));
                f->put_IsNull(false, kValueAccessNew);
                f->put_IsDirty(true);
            }
            t->AddRecord();
        }
        EXPECT_EQ(Found(t->get_Field(String("before")), u"\u00C9"), "2,") << "before the close";
        EXPECT_EQ(Found(t->get_Field(String("after")), u"\u00C9"), "1,2,") << "before the close";
        db->Close();
    }
    for (int reopen = 0; reopen < 2; ++reopen) {
        smart_ptr<I_Database> db = NewDatabase();
        db->Open();
        smart_ptr<I_TableEx> t = db->get_Table(String("T"));
        // Made without a rule: units; made after the database's locale: its collation.
        EXPECT_EQ(Found(t->get_Field(String("before")), u"\u00C9"), "2,") << "reopen " << reopen;
        EXPECT_EQ(Found(t->get_Field(String("after")), u"\u00C9"), "1,2,") << "reopen " << reopen;
        EXPECT_EQ(RuleOf(t->get_Field(String("before")))->get_Collator(), nullptr);
        db->Close();
    }
}

// Without a locale there is no collator to take a collation attribute: the
// setting is refused (it used to be dropped with success) on the database
// and on its text fields, and nothing of it stays, also after a
// reopen; once the database has a locale the same setting takes effect.
TEST_F(DatabaseTextRule, ACollationAttributeWithoutALocaleIsRefused) {
    {
        smart_ptr<I_Database> db = NewDatabase();
        db->Create();
        smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
        addField(t.get(), "s");
        for (std::u16string text : {u"abc", u"ABC"}) {
            t->SetBlank(kValueAccessNew);
            I_FieldEx* f = t->get_Field(String("s"));
            f->get_Value(kValueAccessNew)->put_String(String(std::u16string_view(text)));
            f->put_IsNull(false, kValueAccessNew);
            f->put_IsDirty(true);
            t->AddRecord();
        }
        struct Case {
            char const* what;
            I_Unknown* object;
        } const cases[] = {{"database", db.get()}, {"field", t->get_Field(String("s"))}};
        for (Case const& c : cases) {
            I_Localizable* rule = RuleOf(c.object);
            ASSERT_NE(rule, nullptr) << c.what;
            EXPECT_EQ(ErrorOf([&] { rule->put_CollationAttribute(UCOL_STRENGTH, UCOL_PRIMARY); }), 0xA000u) << c.what;
            EXPECT_FALSE(rule->get_HasOwnCollationAttributes()) << c.what;
            EXPECT_EQ(rule->get_Collator(), nullptr) << c.what;
        }
        EXPECT_EQ(Found(t->get_Field(String("s")), u"abc"), "1,");
        db->Close();
    }
    smart_ptr<I_Database> db = NewDatabase();
    db->Open();
    smart_ptr<I_TableEx> t = db->get_Table(String("T"));
    EXPECT_FALSE(RuleOf(db.get())->get_HasOwnCollationAttributes());
    EXPECT_EQ(Found(t->get_Field(String("s")), u"abc"), "1,");
    // With a locale the strength is set and a new field compares by it.
    RuleOf(db.get())->put_LocaleName("en_US");
    EXPECT_EQ(ErrorOf([&] { RuleOf(db.get())->put_CollationAttribute(UCOL_STRENGTH, UCOL_PRIMARY); }), 0u);
    EXPECT_EQ(RuleOf(db.get())->get_CollationAttribute(UCOL_STRENGTH), UCOL_PRIMARY);
    db->Close();
}

INSTANTIATE_TEST_SUITE_P(Fields, TextRules, ::testing::Combine(::testing::ValuesIn(kSettings), ::testing::ValuesIn(kPairs)),
                         [](auto const& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace orx::test
