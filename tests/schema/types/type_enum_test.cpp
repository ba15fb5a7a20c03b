// Enumeration types in memory: identifier lists per locale, their limits and
// checks, and the stored text of every list.
#include <gtest/gtest.h>

#include <deque>

#include "schema/expect_error.h"
#include "schema/schema_doubles.h"
#include "schema/types/type_enum.h"

namespace orx::test {
namespace {

// The texts live as long as the arrays that point at them.
class Idents {
public:
    Idents(std::initializer_list<char const*> texts) {
        for (char const* t : texts) Add(t);
    }
    Idents& Add(char const* text) {
        mTexts.emplace_back(text ? String::fromUtf8(text) : String());
        // A null text becomes a null item in the list, which lets a test pass a missing
        // identifier. The string stored for it is only a filler.
        mList->AddItem(text ? &mTexts.back() : nullptr);
        return *this;
    }
    // The caller shares the list but not the texts, so the Idents must outlive each use of the
    // list. A temporary in a call lasts until the end of that statement, which is enough for the
    // call itself.
    operator smart_ptr<StringPtrList>() const { return mList; }

private:
    // A deque does not move its elements when it grows at the end, so the pointers already in
    // mList stay valid. A vector could reallocate and leave them dangling.
    std::deque<String> mTexts;
    // The list must not delete its items, since they are elements of mTexts.
    smart_ptr<StringPtrList> mList{new StringPtrList(10, kNotOwnItems)};
};

smart_ptr<Type_Enum> NewEnum(std::initializer_list<char const*> idents = {}) {
    smart_ptr<Type_Enum> t(new Type_Enum(10, nullptr));
    // The name turns up as "colour" in the error arguments of the tests below.
    t->put_TypeName(String("colour"));
    t->AddIdents(Idents(idents));
    return t;
}

// The text holds one section per locale, the name between colons and then each identifier followed
// by a comma. This is why a colon or a comma inside a name is refused.
std::string Text(Type_Enum const& t) { return t.BuildIdentsText().toUtf8(); }

TEST(TypeEnum, ANewTypeHasNothing) {
    smart_ptr<Type_Enum> t = NewEnum();
    EXPECT_EQ(t->get_Category(), tcEnumeratedType);
    EXPECT_EQ(t->get_IdentCount(), 0u);
    EXPECT_EQ(t->get_MaxIdentCount(), 255u);
    EXPECT_TRUE(t->get_IdentAsString(1).isEmpty());
    // Zero means that the identifier is not there, which works because positions start at 1.
    EXPECT_EQ(t->get_IdentAsLong(String("red")), 0u);
    EXPECT_EQ(t->get_LocaleList(), nullptr);
    EXPECT_EQ(t->get_MaxChars(), 0u);
    EXPECT_EQ(Text(*t), ":en:");
    EXPECT_EQ(t->get_ObjectKind(), kObjectKind_Type);
    EXPECT_EQ(t->DescribeSelf(), String("type 'colour'"));
    for (unsigned iid : {IID_I_Type, IID_I_Type_Enumerated, I_Goods::kIID, I_SchemaStorable::kIID, IID_I_ForeignPlugin})
        EXPECT_NE(t->QueryInterface(iid), nullptr) << iid;
}

TEST(TypeEnum, IdentifiersAreNumberedFromOne) {
    smart_ptr<Type_Enum> t = NewEnum({"red", "green"});
    t->AddIdent(String("blue"));
    EXPECT_EQ(t->get_IdentCount(), 3u);
    EXPECT_EQ(t->get_IdentAsString(3), String("blue"));
    // Positions outside 1 to 3 give an empty string rather than an error.
    EXPECT_TRUE(t->get_IdentAsString(0).isEmpty());
    EXPECT_TRUE(t->get_IdentAsString(4).isEmpty());
    EXPECT_EQ(t->get_IdentAsLong(String("green")), 2u);
    EXPECT_EQ(t->get_MaxChars(), 5u);
    EXPECT_EQ(Text(*t), ":en:red,green,blue,");
}

TEST(TypeEnum, LocalesFollowTheDefaultList) {
    smart_ptr<Type_Enum> t = NewEnum({"a", "b"});
    t->AddLocale(String("fr"), Idents{"x", "y"});
    t->AddLocale(String("de"), Idents{"a", "q"});  // a translation may repeat another list
    // The default list comes first and the others follow by name, so "de" stands before "fr"
    // although it was added later.
    EXPECT_EQ(Text(*t), ":en:a,b,:de:a,q,:fr:x,y,");
    smart_ptr<StringList> locales = t->get_LocaleList();
    ASSERT_NE(locales, nullptr);
    ASSERT_EQ(locales->get_Count(), 2u);
    EXPECT_EQ(locales->get_ItemAt(1), String("de"));
    t->AddIdent(String("c"));
    // A new identifier is appended to the list of each locale as well, so all lists keep the same
    // length. Position 3 in "fr" reads "c" until it is translated.
    EXPECT_EQ(t->get_LocaleIdentAsString(String("fr"), 3), String("c"));
    EXPECT_EQ(t->get_LocaleIdentAsLong(String("fr"), String("y")), 2u);
    // A locale without a list of its own reads the default one.
    EXPECT_EQ(t->get_LocaleIdentAsString(String("it"), 2), String("b"));
    // "en" is the default list itself, not a copy made for that locale.
    EXPECT_EQ(t->get_LocaleIdentList(String("en")), t->get_IdentList());
    t->DropLocale(String("de"));
    EXPECT_EQ(Text(*t), ":en:a,b,c,:fr:x,y,c,");
}

TEST(TypeEnum, ChangesKeepPositionsAndTheLongestLength) {
    smart_ptr<Type_Enum> t = NewEnum({"red", "green"});
    t->AddLocale(String("de"), Idents{"rot", "gruen"});
    t->ChangeIdent(String("red"), String("crimson"));
    EXPECT_EQ(t->get_IdentAsLong(String("crimson")), 1u);
    // Only the default list changed; the translation at the same position stays as it was.
    EXPECT_EQ(t->get_LocaleIdentAsString(String("de"), 1), String("rot"));
    t->ChangeLocaleIdent(String("de"), String("rot"), String("rosso"));
    EXPECT_EQ(t->get_LocaleIdentAsString(String("de"), 1), String("rosso"));
    EXPECT_EQ(t->get_MaxChars(), 7u);
    t->ChangeIdent(String("crimson"), String("r"));
    // The longest identifier is now five characters, yet the length stays at the 7 of "crimson":
    // it grows with changes but does not shrink.
    EXPECT_EQ(t->get_MaxChars(), 7u);
}

TEST(TypeEnum, RefusedChangesLeaveTheListsAsTheyWere) {
    smart_ptr<Type_Enum> t = NewEnum({"red", "green"});
    t->AddLocale(String("de"), Idents{"rot", "gruen"});
    // One snapshot serves all the refusals below, so a call that changed something before it
    // failed would show up in the last comparison.
    std::string before = Text(*t);
    EXPECT_RAISES(t->AddIdent(String("a:b")), 0x62509, "a:b", "colour");
    EXPECT_RAISES(t->AddIdent(String("a,b")), 0x62509, "a,b", "colour");
    EXPECT_RAISES(t->AddIdent(String("red")), 0x51508, "red");
    // "rot" is new to the default list but already stands in "de", where it would be appended too
    // and then appear twice.
    EXPECT_RAISES(t->AddIdent(String("rot")), 0x51508, "rot");
    // "x" and "y" are fine until the second "x" is met, and even so neither may remain.
    EXPECT_RAISES(t->AddIdents(Idents{"x", "y", "x"}), 0x51508, "x");
    EXPECT_RAISES(t->AddIdents(Idents{"x"}.Add(nullptr)), 0x62509, "NULL", "colour");
    EXPECT_RAISES(t->AddIdents(Idents{"x", "gruen"}), 0x51508, "gruen");
    EXPECT_RAISES(t->AddLocale(String("en"), Idents{"a", "b"}), 0x96513, "en", "colour");
    EXPECT_RAISES(t->AddLocale(String("de"), Idents{"a", "b"}), 0x96513, "de", "colour");
    // A locale needs one identifier for each in the default list, here 2. A null list fails the
    // same way.
    EXPECT_RAISES(t->AddLocale(String("fr"), Idents{"a"}), 0x96514, "colour", "fr", "2");
    EXPECT_RAISES(t->AddLocale(String("fr"), nullptr), 0x96514, "colour", "fr", "2");
    EXPECT_RAISES(t->AddLocale(String("fr"), Idents{"a", "a"}), 0x51508, "a");
    EXPECT_RAISES(t->AddLocale(String("f:r"), Idents{"a", "b"}), 0x62509, "f:r", "colour");
    EXPECT_RAISES(t->DropLocale(String("en")), 0x96515, "en", "colour");
    EXPECT_RAISES(t->ChangeIdent(String("blue"), String("navy")), 0x51500, "blue");
    EXPECT_RAISES(t->ChangeIdent(String("red"), String("")), 0x62509, "", "colour");
    EXPECT_RAISES(t->ChangeIdent(String("red"), String("green")), 0x51508, "green");
    // A locale without its own list can be read through the default one, but not changed.
    EXPECT_RAISES(t->ChangeLocaleIdent(String("fr"), String("red"), String("rouge")), 0x96515, "fr", "colour");
    EXPECT_EQ(Text(*t), before);
}

TEST(TypeEnum, AnEightBitTypeHoldsAtMost255) {
    smart_ptr<Type_Enum> t = NewEnum();
    Idents many{};
    std::vector<std::string> names;
    for (int i = 1; i <= 255; ++i) names.push_back("v" + std::to_string(i));
    for (auto const& n : names) many.Add(n.c_str());
    t->AddIdents(many);
    EXPECT_RAISES(t->AddIdent(String("more")), 0x96512, "colour", "255", "256");
    // The last argument is the count that would have resulted, 255 + 2 = 257.
    EXPECT_RAISES(t->AddIdents(Idents{"p", "q"}), 0x96512, "colour", "255", "257");
    // Only 255 and 65535 are accepted as limits.
    EXPECT_RAISES(t->put_MaxIdentCount(1000), 0xA000, "Not enum8 or enum16");
    t->put_MaxIdentCount(65535);
    t->AddIdent(String("more"));
    EXPECT_EQ(t->get_IdentCount(), 256u);
    // The type holds 256 identifiers by now, one too many for the smaller limit. The error gives
    // the old and the new limit, not the count.
    EXPECT_RAISES(t->put_MaxIdentCount(255), 0x96512, "colour", "65535", "255");
}

TEST(TypeEnum, ASixteenBitTypeHoldsAtMost65535) {
    smart_ptr<Type_Enum> t = NewEnum();
    t->put_MaxIdentCount(65535);
    std::vector<std::string> names;
    for (int i = 1; i <= 65535; ++i) names.push_back("v" + std::to_string(i));
    Idents all{};
    for (auto const& n : names) all.Add(n.c_str());
    t->AddIdents(all);
    EXPECT_EQ(t->get_IdentCount(), 65535u);
    // Looks up the last of the names, to show that the top position still fits the number
    // returned.
    EXPECT_EQ(t->get_IdentAsLong(String("v65535")), 65535u);
    EXPECT_RAISES(t->AddIdent(String("more")), 0x96512, "colour", "65535", "65536");
}

TEST(TypeEnum, TheWidthCannotChangeWhileTheTypeIsUsed) {
    smart_ptr<Type_Enum> t = NewEnum({"a"});
    smart_ptr<ConsumerDouble> field(new ConsumerDouble(kObjectKind_Field, "field 'T.f'"));
    field->AddGoods(t.get());
    // The error names the consumer that stands in the way, taken from its description.
    EXPECT_RAISES(t->put_MaxIdentCount(65535), 0x96509, "colour", "field 'T.f'");
    EXPECT_RAISES(t->put_IsFinal(true), 0x96509, "colour", "field 'T.f'");
    // Identifiers keep their positions, so they may still be added.
    t->AddIdent(String("b"));
    t->put_DefaultValue(String("b"));
    EXPECT_EQ(t->get_DefaultValue(), String("b"));
    // A consumer that reports a change is let go.
    field->NotifyAllGoods();
    EXPECT_EQ(t->get_ConsumerCount(), 0u);
    EXPECT_EQ(field->get_GoodsCount(), 0u);
    // The same call that was refused above succeeds now that no consumer is left.
    t->put_MaxIdentCount(65535);
}

TEST(TypeEnum, TheDefaultValueIsOneOfTheIdentifiers) {
    smart_ptr<Type_Enum> t = NewEnum({"red", "green"});
    // No identifier is called "2", so the text is read as a position and the default becomes
    // "green".
    t->put_DefaultValue(String("2"));
    EXPECT_EQ(t->get_DefaultValue(), String("green"));
    t->put_DefaultValue(String(""));
    EXPECT_TRUE(t->get_DefaultValue().isEmpty());
    EXPECT_RAISES(t->put_DefaultValue(String("blue")), 0x62509, "blue", "colour");
}

}  // namespace
}  // namespace orx::test
