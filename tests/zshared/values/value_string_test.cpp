// The text value: its index form (length byte, units in the file's order,
// cut to a bounded number of units), comparisons of values and of index
// forms (whole and by leading characters), and its text and number forms.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/text/converter_icu.h"
#include "kernel/locale/standalone_localizable.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_factory.h"
#include "zshared/values/value_string.h"

namespace orx {
namespace {

smart_ptr<I_Value> Text(std::u16string const& s, std::uint32_t max = 2044) {
    smart_ptr<I_Value> v = internal::CreateValue_String(0, max, nullptr, false);
    v->put_String(s.data(), s.data() + s.size());
    return v;
}

std::vector<unsigned char> IndexForm(I_Value const& v, bool swap) {
    std::vector<unsigned char> bytes(v.get_ByteLengthForIndex() + 8, 0xEE);
    std::uint32_t n = v.CopyToIndex(bytes.data(), swap);
    EXPECT_EQ(n, v.get_ByteLengthForIndex());
    bytes.resize(n);
    return bytes;
}

TEST(ValueString, IndexFormIsALengthByteAndUnitsInTheFileOrder) {
    smart_ptr<I_Value> v = Text(u"Ab");
    EXPECT_EQ(IndexForm(*v, false), (std::vector<unsigned char>{4, 'A', 0, 'b', 0}));
    EXPECT_EQ(IndexForm(*v, true), (std::vector<unsigned char>{4, 0, 'A', 0, 'b'}));
    EXPECT_EQ(IndexForm(*Text(u""), false), (std::vector<unsigned char>{0}));
    for (bool swap : {false, true}) {
        smart_ptr<I_Value> back = v->Clone(false);
        std::vector<unsigned char> form = IndexForm(*v, swap);
        back->CopyFromIndex(form.data(), swap);
        EXPECT_EQ(back->get_String().toUtf8(), "Ab");
        EXPECT_FALSE(back->get_IsNull());
    }
}

TEST(ValueString, LongTextsAreCutInTheirIndexForm) {
    std::u16string longText(300, u'x');
    longText[200] = u'y';
    smart_ptr<I_Value> v = Text(longText);
    EXPECT_EQ(v->get_ByteLengthForIndex(), 1 + 2 * Value_string::kIndexKeyMaxUnits);
    std::vector<unsigned char> form = IndexForm(*v, false);
    // Texts that share the kept units are one key; one that differs within them is not.
    EXPECT_EQ(v->CompareToIndexValue(*Text(std::u16string(250, u'x')), form.data(), 0, false), 0);
    EXPECT_LT(v->CompareToIndexValue(*Text(std::u16string(100, u'x')), form.data(), 0, false), 0);
    smart_ptr<I_Value> back = v->Clone(false);
    back->CopyFromIndex(form.data(), false);
    EXPECT_EQ(back->get_Length(), Value_string::kIndexKeyMaxUnits);
    // A damaged length byte never reads past the units a key can hold.
    std::vector<unsigned char> damaged(1 + 2 * Value_string::kIndexKeyMaxUnits, 'z');
    damaged[0] = 255;
    back->CopyFromIndex(damaged.data(), false);
    EXPECT_EQ(back->get_Length(), Value_string::kIndexKeyMaxUnits);
}

// An index build copies sorted keys into pages without reading them into a
// value: the copy must be exactly what reading the key into a value and
// writing it again gives, in every pair of byte orders, for a value that
// keeps fewer characters than the key holds and for damaged length bytes.
TEST(ValueString, RecodedIndexFormIsTheFormReadAndWrittenAgain) {
    std::vector<std::vector<unsigned char>> forms;
    for (std::u16string const& t : {std::u16string(), std::u16string(u"Ab\u00e9\uffff"), std::u16string(300, u'x')})
        for (bool swap : {false, true}) forms.push_back(IndexForm(*Text(t), swap));
    for (unsigned char length : {255, 5, 1}) {  // more units than a key keeps, odd lengths
        std::vector<unsigned char> damaged(1 + 2 * Value_string::kIndexKeyMaxUnits, 'z');
        damaged[0] = length;
        forms.push_back(damaged);
    }
    for (std::uint32_t max : {2044u, 3u, 0u}) {
        smart_ptr<I_Value> v = Text(u"", max);
        auto const* text = static_cast<Value_string const*>(v->QueryInterface(IID_Value_string));
        ASSERT_NE(text, nullptr);
        for (auto const& form : forms) {
            for (bool inSwap : {false, true}) {
                for (bool outSwap : {false, true}) {
                    smart_ptr<I_Value> read = v->Clone(false);
                    read->CopyFromIndex(form.data(), inSwap);
                    std::vector<unsigned char> expected = IndexForm(*read, outSwap);
                    std::vector<unsigned char> got(1 + 2 * Value_string::kIndexKeyMaxUnits, 0xEE);
                    std::uint32_t n = text->RecodeIndexForm(form.data(), inSwap, got.data(), outSwap);
                    got.resize(n);
                    EXPECT_EQ(got, expected) << "max " << max << " length " << int(form[0]) << " swaps " << inSwap
                                             << outSwap;
                }
            }
        }
    }
}

TEST(ValueString, ComparisonsOfValuesAndIndexForms) {
    struct Case {
        std::u16string a, b;
        std::uint32_t length;  // leading characters compared; 0 whole
        int expected;
    };
    std::vector<Case> cases = {
        {u"abc", u"abd", 0, -1}, {u"abd", u"abc", 0, 1},  {u"ab", u"abc", 0, -1}, {u"", u"", 0, 0},
        {u"ab", u"abc", 2, 0},   {u"abx", u"aby", 2, 0},  {u"b", u"abc", 2, 1},   {u"", u"a", 0, -1},
        {u"a", u"a", 5, 0},
    };
    for (auto const& c : cases) {
        smart_ptr<I_Value> a = Text(c.a), b = Text(c.b);
        for (bool swap : {false, true}) {
            std::vector<unsigned char> fa = IndexForm(*a, swap), fb = IndexForm(*b, swap);
            std::string what = String(std::u16string_view(c.a)).toUtf8() + " ? " + String(std::u16string_view(c.b)).toUtf8();
            EXPECT_EQ(a->CompareToIndexValue(*a, fb.data(), c.length, swap), c.expected) << what;
            if (c.length == 0) {
                EXPECT_EQ(a->Compare(*b), c.expected) << what;
                EXPECT_EQ(a->CompareIndexValues(fa.data(), fb.data(), swap), c.expected) << what;
            }
        }
    }
}

TEST(ValueString, NullSortsFirstAndTextsKeepTheirMaximum) {
    smart_ptr<I_Value> n = internal::CreateValue_String(internal::kValueNullable, 5, nullptr, false);
    EXPECT_TRUE(n->get_IsNull());
    EXPECT_LT(n->Compare(*Text(u"")), 0);
    n->put_String(u"abcdefgh", nullptr);
    EXPECT_FALSE(n->get_IsNull());
    EXPECT_EQ(n->get_String().toUtf8(), "abcde");
    smart_ptr<I_Value> copy = n->Clone(true);
    EXPECT_EQ(copy->Compare(*n), 0);
    n->put_IsNull(true);
    EXPECT_TRUE(n->get_IsNull());
    EXPECT_EQ(copy->get_String().toUtf8(), "abcde");
    // An embedded zero ends the text.
    char16_t withZero[] = {u'a', u'\0', u'b'};
    copy->put_String(withZero, withZero + 3);
    EXPECT_EQ(copy->get_Length(), 1u);
}

TEST(ValueString, TextAndNumberForms) {
    smart_ptr<I_Value> v = Text(u"");
    v->put_String("na\xC3\xAFve", nullptr);  // UTF-8
    EXPECT_EQ(v->get_Length(), 5u);
    char buf[16];
    char* end = v->get_String(buf, 3);
    EXPECT_EQ(std::string(buf), "na\xC3");
    EXPECT_EQ(end, buf + 3);
    v->put_LLong(-42);
    EXPECT_EQ(v->get_String().toUtf8(), "-42");
    EXPECT_EQ(v->get_LLong(), -42);
    v->put_Double(2.5);
    EXPECT_DOUBLE_EQ(v->get_Double(), 2.5);
    EXPECT_EQ(v->get_Category(), vcStringType);
    EXPECT_EQ(v->get_Allocated(), 2u * (2044 + 1));
}

}  // namespace
}  // namespace orx

namespace orx {
namespace {

// With an index converter the index form is the encoding's bytes of as
// many whole characters as fit 254 bytes; a surrogate pair is never cut.
TEST(ValueString, ConvertedIndexFormsKeepWholeCharacters) {
    Converter_ICU utf8("UTF-8");
    struct Case {
        std::u16string text;
        std::uint32_t keptUnits;
    };
    std::u16string cjk(200, u'\u4e2d');                    // 3 bytes each
    std::u16string pairs;                                  // 4 bytes each pair
    for (int i = 0; i < 100; ++i) pairs += u"\U0001F600";
    std::vector<Case> cases = {{u"abc", 3}, {cjk, 84}, {pairs, 2 * 63}, {std::u16string(300, u'a'), 254}, {u"", 0}};
    for (auto const& c : cases) {
        smart_ptr<I_Value> v = Text(c.text);
        auto* s = static_cast<Value_string*>(v->QueryInterface(IID_Value_string));
        s->put_IndexConverter(&utf8);
        EXPECT_EQ(s->KeyUnits(c.text.data(), static_cast<std::uint32_t>(c.text.size())), c.keptUnits);
        std::vector<unsigned char> form = IndexForm(*v, false);
        EXPECT_LE(form.size(), 255u);
        smart_ptr<I_Value> back = v->Clone(false);
        back->CopyFromIndex(form.data(), false);
        EXPECT_EQ(back->get_Length(), c.keptUnits);
        EXPECT_EQ(v->CompareToIndexValue(*v, form.data(), 0, false), 0);
        EXPECT_EQ(v->CompareIndexValues(form.data(), form.data(), false), 0);
    }
}

// Leading words of text keys, without a collator (units) and under en_US
// at two strengths (sort key bytes): wherever a test's word and a stored
// key's differ, they order as the index comparison does. Texts that tie in
// their first units or collate alike, accents composed and not, ignorable
// controls, a surrogate pair, and texts past the kept units; a number as
// the test goes through its text. Both byte orders.
TEST(ValueString, LeadingWordsOrderAsTheIndexComparisonWhereTheyDiffer) {
    std::u16string const longText(200, u'q');
    std::vector<std::u16string> const texts = {
        u"", u"a", u"A", u"ab", u"abc", u"abcd", u"abcde", u"abcdf", u"Abcd", u"abcD", u"\u00e9", u"e\u0301",
        u"e", u"f", u"\u0001a", u"zz", u"\U0001F600", u"r\u00e9sum\u00e9", u"resume", u"RESUME", u"\u00df", u"ss",
        u"42", longText, longText + u"r", u"\uffff",
        // Past the first nine units, and units at and past where a word ends.
        u"name 1234a", u"name 1234b", u"name 12", u"abcdefghi", u"abcdefghij", u"abcdefgh\u00e9", u"abcdefgh~",
        u"abcdefgh}", u"abcdefgh\u007f", u"~", u"}", u"\u007f", u"\u007e\u0001", u"\u0000", u"\u0000a"};
    smart_ptr<StandaloneLocalizable> tertiary = new StandaloneLocalizable("en_US", UCOL_TERTIARY);
    smart_ptr<StandaloneLocalizable> secondary = new StandaloneLocalizable("en_US", UCOL_SECONDARY);
    for (I_Localizable* locale : {static_cast<I_Localizable*>(nullptr), static_cast<I_Localizable*>(tertiary.get()),
                                  static_cast<I_Localizable*>(secondary.get())}) {
        smart_ptr<I_Value> baseValue = internal::CreateValue_String(0, 2044, locale, false);
        auto const* base = static_cast<Value_string const*>(baseValue->QueryInterface(IID_Value_string));
        ASSERT_TRUE(base);
        std::vector<smart_ptr<I_Value>> tests;
        for (auto const& t : texts) {
            smart_ptr<I_Value> v = baseValue->Clone(false);
            v->put_String(t.data(), t.data() + t.size());
            tests.push_back(v);
        }
        smart_ptr<I_Value> number = internal::CreateValue(kTypeLong, 0);
        number->put_Long(42);
        tests.push_back(number);
        for (bool swap : {false, true}) {
            std::size_t decided = 0, pairs = 0;
            for (auto const& t : tests) {
                std::uint64_t wt = 0;
                ASSERT_TRUE(base->LeadingWordOfTest(*t, wt));
                for (std::size_t s = 0; s < texts.size(); ++s) {
                    std::vector<unsigned char> stored = IndexForm(*tests[s], swap);
                    std::uint64_t ws = 0;
                    ASSERT_TRUE(base->LeadingWordOfStored(stored.data(), swap, ws));
                    ++pairs;
                    if (wt == ws) continue;
                    ++decided;
                    int order = base->CompareToIndexValue(*t, stored.data(), 0, swap);
                    EXPECT_EQ(order, wt < ws ? -1 : 1) << t->get_String().toUtf8() << " ? "
                                                       << tests[s]->get_String().toUtf8() << " swap " << swap
                                                       << (locale ? " collated" : "");
                }
            }
            // Most pairs are told apart by their words alone.
            EXPECT_GT(decided, pairs / 2);
        }
    }
}

}  // namespace
}  // namespace orx
