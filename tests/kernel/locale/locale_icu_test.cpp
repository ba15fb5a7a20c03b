// Locales, collators, converters, the system locale name and the encoding
// list, on ICU.
#include "kernel/locale/locale_icu.h"
#include "kernel/logs/log_modes.h"
#include "kernel/logs/logs.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/usearch.h>

#include <memory>
#include <string>
#include <vector>

#include "kernel/text/collator_icu.h"
#include "kernel/text/converter_icu.h"
#include "kernel/locale/locale_factories.h"
#include "kernel/locale/system_locale_name.h"
#include "zshared/strings/language_factories.h"
#include "zshared/strings/string.h"

namespace orx {
namespace {

// Checks the locale, collator, converter and encoding-list classes against fixed results and,
// where behaviour is intricate, against plain ICU objects given the same input. A locale creates
// collators and CreateConverter creates converters; both hand out raw pointers that the tests put
// into unique_ptr at once. Error codes follow ICU: above zero is a failure, zero or below is
// success or a warning, which is why many checks ask for at most 0 rather than exactly 0. The
// warning test works through the shared log gWarnings, which it installs and clears itself.
std::u16string U(String const& s) {
    return std::u16string(s.c_str(), static_cast<size_t>(s.length()));
}

TEST(SystemLocaleName, ComesFromTheFirstEnvironmentValueThatNamesALocale) {
    struct Case {
        char const* lcAll;
        char const* lcMessages;
        char const* lang;
        char const* expected;
    };
    // Values are tried in the order of the three columns. An empty value, C, POSIX and C.UTF-8
    // name no locale and give way to the next one; en_US remains when nothing is left. The
    // encoding after a point and the modifier after @ are cut off, so sr_RS@latin becomes sr_RS.
    Case const cases[] = {
        {nullptr, nullptr, nullptr, "en_US"},
        {nullptr, nullptr, "de_CH.UTF-8", "de_CH"},
        {nullptr, nullptr, "fr_CA.UTF-8", "fr_CA"},
        {"it_IT", "fr_CA", "de_CH", "it_IT"},
        {"", "fr_CA", "de_CH", "fr_CA"},
        {nullptr, nullptr, "sr_RS@latin", "sr_RS"},
        {"C", nullptr, "POSIX", "en_US"},
        {"C.UTF-8", nullptr, "pt_BR", "pt_BR"},
        // A value without a country keeps the default country.
        {nullptr, nullptr, "fr", "fr_US"},
        // Values that are no locale name are passed over.
        {"../../etc", nullptr, "nl_NL", "nl_NL"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(ComputeSystemLocaleName(c.lcAll, c.lcMessages, c.lang), c.expected);
    }
}

TEST(Locale_ICU, NamesAndCaseMapping) {
    std::unique_ptr<I_Locale> sys(CreateLocale(nullptr));
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(std::string(sys->getName()), GetSystemLocaleName());

    Locale_ICU de("de_DE");
    EXPECT_STREQ(de.getName(), "de_DE");
    char16_t out[16];
    int err = 0;
    // The sharp s has no single capital here and becomes SS, so six units grow to seven; a caller
    // can't size the output by the input. The length -1 means that the text ends at its
    // terminator.
    int n = de.strToUpper(out, 16, u"stra\u00DFe", -1, &err);
    EXPECT_LE(err, 0);
    EXPECT_EQ(std::u16string(out, static_cast<size_t>(n)), u"STRASSE");

    // Too small a buffer reports the needed length.
    err = 0;
    n = de.strToUpper(out, 3, u"stra\u00DFe", -1, &err);
    EXPECT_EQ(n, 7);
    EXPECT_GT(err, 0);

    Locale_ICU tr("tr_TR");
    err = 0;
    n = tr.strToLower(out, 16, u"I", -1, &err);
    EXPECT_EQ(std::u16string(out, static_cast<size_t>(n)), u"\u0131");
}

TEST(Collator_ICU, ComparesAndSearchesByTheLocaleRules) {
    Locale_ICU en("en_US");
    std::unique_ptr<I_Collator> coll(en.CreateCollator());
    int err = 0;
    // Collation puts a before B, unlike code unit order.
    EXPECT_EQ(coll->compare(u"a", -1, u"B", -1, err), -1);
    EXPECT_EQ(coll->compare(u"B", 1, u"a", 1, err), 1);
    // Terminated text and text with a given length can be mixed in one call and still compare as
    // equal.
    EXPECT_EQ(coll->compare(u"abc", -1, u"abc", 3, err), 0);

    char16_t const text[] = u"my r\u00E9sum\u00E9";
    // At the default (tertiary) strength the accents count.
    EXPECT_EQ(coll->strstr(text, -1, u"Resume", -1, err), nullptr);
    // Primary strength looks at base letters only, so both the accents and the capital R stop
    // counting.
    coll->setAttribute(UCOL_STRENGTH, UCOL_PRIMARY, err);
    EXPECT_LE(err, 0);
    EXPECT_EQ(coll->getAttribute(UCOL_STRENGTH, err), UCOL_PRIMARY);
    // The result points into the searched text itself: the match begins after the three units of
    // "my ".
    EXPECT_EQ(coll->strstr(text, -1, u"Resume", -1, err), text + 3);
    EXPECT_EQ(coll->strstr(text, -1, u"xyz", -1, err), nullptr);
    EXPECT_EQ(coll->compare(u"resume", -1, u"R\u00E9sum\u00E9", -1, err), 0);
}

TEST(Collator_ICU, IsEqualComparesAttributesAndRules) {
    Locale_ICU en("en_US");
    std::unique_ptr<I_Collator> a(en.CreateCollator());
    std::unique_ptr<I_Collator> b(en.CreateCollator());
    EXPECT_TRUE(a->get_IsEqual(a.get()));
    EXPECT_FALSE(a->get_IsEqual(nullptr));
    // Two separately created collators are equal while their settings match; being the same object
    // is not required.
    EXPECT_TRUE(a->get_IsEqual(b.get()));

    int err = 0;
    // Changing one collator must not show in the other, although both came from the same locale;
    // equality returns only after the same change is made to a.
    b->setAttribute(UCOL_STRENGTH, UCOL_PRIMARY, err);
    EXPECT_FALSE(a->get_IsEqual(b.get()));
    a->setAttribute(UCOL_STRENGTH, UCOL_PRIMARY, err);
    EXPECT_TRUE(a->get_IsEqual(b.get()));

    // Same attributes, other tailoring rules.
    Locale_ICU sv("sv_SE");
    std::unique_ptr<I_Collator> c(sv.CreateCollator());
    c->setAttribute(UCOL_STRENGTH, UCOL_PRIMARY, err);
    EXPECT_FALSE(a->get_IsEqual(c.get()));
}

// Strength changes swap in a copy kept at the other strength: after every
// change of a sequence the collator orders and searches as a plain ICU
// collator given the same changes.
TEST(Collator_ICU, AttributeChangesOrderAsAPlainCollatorGivenThem) {
    struct Change {
        UColAttribute attr;
        UColAttributeValue value;
    };
    // Most sequences return to a strength used before, because that is when a kept copy comes back
    // into use and could have missed a change made in between. The last one also sets the default
    // strength, repeats a strength already in force and turns on the case level while primary is
    // active.
    std::vector<std::vector<Change>> const sequences = {
        {{UCOL_STRENGTH, UCOL_PRIMARY}, {UCOL_STRENGTH, UCOL_TERTIARY}, {UCOL_STRENGTH, UCOL_PRIMARY},
         {UCOL_STRENGTH, UCOL_TERTIARY}},
        {{UCOL_STRENGTH, UCOL_PRIMARY}, {UCOL_STRENGTH, UCOL_SECONDARY}, {UCOL_STRENGTH, UCOL_IDENTICAL},
         {UCOL_STRENGTH, UCOL_PRIMARY}},
        // Another attribute between the switches reaches both strengths.
        {{UCOL_STRENGTH, UCOL_PRIMARY}, {UCOL_STRENGTH, UCOL_TERTIARY}, {UCOL_CASE_FIRST, UCOL_UPPER_FIRST},
         {UCOL_STRENGTH, UCOL_PRIMARY}, {UCOL_STRENGTH, UCOL_TERTIARY}},
        {{UCOL_STRENGTH, UCOL_PRIMARY}, {UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED}, {UCOL_STRENGTH, UCOL_TERTIARY},
         {UCOL_STRENGTH, UCOL_QUATERNARY}, {UCOL_STRENGTH, UCOL_PRIMARY}},
        {{UCOL_STRENGTH, UCOL_PRIMARY}, {UCOL_STRENGTH, UCOL_DEFAULT}, {UCOL_STRENGTH, UCOL_PRIMARY},
         {UCOL_STRENGTH, UCOL_PRIMARY}, {UCOL_CASE_LEVEL, UCOL_ON}, {UCOL_STRENGTH, UCOL_TERTIARY}},
    };
    // Chosen so that pairs differ in just one respect, such as accent, case, hyphen, blank or
    // ligature, and so react to different attributes. Every text meets every other and itself in
    // both orders, 17 x 17 pairs, the empty one included.
    std::vector<std::u16string> const texts = {u"a",      u"A",      u"\u00E1",  u"b",     u"ab",     u"a-b",
                                               u"a b",    u"resume", u"R\u00E9sum\u00E9", u"RESUME", u"r\u00E9sume",
                                               u"",       u"co-op",  u"coop",   u"COOP",   u"\u00E6",  u"ae"};
    for (std::size_t s = 0; s < sequences.size(); ++s) {
        // Each sequence starts with a new collator, so that copies kept during one sequence can't
        // affect the next.
        Locale_ICU en("en_US");
        std::unique_ptr<I_Collator> coll(en.CreateCollator());
        UErrorCode status = U_ZERO_ERROR;
        UCollator* plain = ucol_open("en_US", &status);
        ASSERT_TRUE(U_SUCCESS(status));
        for (std::size_t c = 0; c < sequences[s].size(); ++c) {
            Change const& change = sequences[s][c];
            int err = 0;
            coll->setAttribute(change.attr, change.value, err);
            EXPECT_LE(err, 0);
            // Cleared before each ICU call that matters, since a failure left in the code would
            // make the call do nothing and the comparison meaningless.
            status = U_ZERO_ERROR;
            ucol_setAttribute(plain, change.attr, change.value, &status);
            // Reads back every attribute, not just the changed one, to notice a swap that loses an
            // earlier setting.
            for (int a = UCOL_FRENCH_COLLATION; a < UCOL_ATTRIBUTE_COUNT; ++a) {
                status = U_ZERO_ERROR;
                auto attr = static_cast<UColAttribute>(a);
                EXPECT_EQ(coll->getAttribute(attr, err), ucol_getAttribute(plain, attr, &status))
                    << "sequence " << s << " change " << c << " attribute " << a;
            }
            for (auto const& x : texts) {
                for (auto const& y : texts) {
                    // ucol_strcoll yields -1, 0 or 1, the same values compare returns, so the two
                    // can be compared without translation.
                    int want = ucol_strcoll(plain, x.data(), static_cast<int>(x.size()), y.data(),
                                            static_cast<int>(y.size()));
                    EXPECT_EQ(coll->compare(x.data(), static_cast<int>(x.size()), y.data(),
                                            static_cast<int>(y.size()), err),
                              want)
                        << "sequence " << s << " change " << c;
                    // The sort keys of the collator's own ICU object agree.
                    std::uint8_t kx[256], ky[256];
                    // get_Imp is asked again after each change and not held in a variable, because
                    // a strength change may put another ICU object in place. Sort keys end in a
                    // zero byte and contain none before it, so they can be compared as C strings.
                    ucol_getSortKey(coll->get_Imp(), x.data(), static_cast<int>(x.size()), kx, sizeof kx);
                    ucol_getSortKey(plain, x.data(), static_cast<int>(x.size()), ky, sizeof ky);
                    EXPECT_STREQ(reinterpret_cast<char*>(kx), reinterpret_cast<char*>(ky));
                }
            }
            char16_t const text[] = u"my r\u00E9sum\u00E9";
            char16_t const* found = coll->strstr(text, -1, u"Resume", -1, err);
            status = U_ZERO_ERROR;
            // The search borrows the plain collator without owning it, so it is closed first and
            // the collator only after the whole sequence.
            UStringSearch* search = usearch_openFromCollator(u"Resume", -1, text, -1, plain, nullptr, &status);
            ASSERT_TRUE(U_SUCCESS(status));
            int at = usearch_first(search, &status);
            usearch_close(search);
            // ICU reports an offset or USEARCH_DONE; these are turned into the pointer or null
            // that strstr returns.
            EXPECT_EQ(found, at == USEARCH_DONE ? nullptr : text + at) << "sequence " << s << " change " << c;
        }
        ucol_close(plain);
    }
}

TEST(Converter_ICU, KindsOfEncodings) {
    struct Case {
        char const* name;
        int type;  // -2: any known type
        bool singleByte;
        int maxCharSize;  // 0: not checked unless the encoding is unknown
    };
    // The single-byte flag does not mean one byte per character: UTF-8 and UTF-32 have it too, and
    // only the UTF-16 kinds here lack it. The maximum size counts bytes per UTF-16 unit, which is
    // why UTF-8 has 3: a four-byte character takes two units. An unknown name still yields an
    // object, with type -1, size 0 and an empty encoding name.
    Case const cases[] = {
        {"no-such-encoding", -1, true, 0},
        {"UTF-16LE", UCNV_UTF16_LittleEndian, false, 2},
        {"UTF-16BE", UCNV_UTF16_BigEndian, false, 2},
        {"UTF-16", UCNV_UTF16, false, 0},
        {"UTF-8", UCNV_UTF8, true, 3},
        {"UTF-32", UCNV_UTF32, true, 0},
        {"ISO-8859-1", UCNV_LATIN_1, true, 1},
        {"windows-1251", UCNV_SBCS, true, 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<I_Converter> conv(CreateConverter(c.name));
        ASSERT_NE(conv, nullptr);
        EXPECT_EQ(conv->getType(), c.type);
        EXPECT_EQ(conv->get_IsSingleByte(), c.singleByte);
        if (c.type == -1 || c.maxCharSize != 0) {
            EXPECT_EQ(conv->getMaxCharSize(), c.maxCharSize);
        }
        EXPECT_EQ(conv->get_Encoding().isEmpty(), c.type == -1);
    }
}

TEST(Converter_ICU, ConvertsBothWaysAndReportsTheNeededLength) {
    std::unique_ptr<I_Converter> latin(CreateConverter("ISO-8859-1"));
    char bytes[8];
    int err = 0;
    int n = latin->fromUChars(bytes, 8, u"caf\u00E9", -1, &err);
    // Asserted because the next line reads four bytes from the buffer, which are set only if the
    // conversion wrote them.
    ASSERT_EQ(n, 4);
    EXPECT_EQ(std::string(bytes, 4), "caf\xE9");

    char16_t units[8];
    err = 0;
    n = latin->toUChars(units, 8, "caf\xE9", 4, &err);
    EXPECT_EQ(std::u16string(units, static_cast<size_t>(n)), u"caf\u00E9");

    err = 0;
    // The return value is the length needed, 4, not the 2 bytes that fit, so a caller can allocate
    // and try again.
    EXPECT_EQ(latin->fromUChars(bytes, 2, u"caf\u00E9", -1, &err), 4);
    EXPECT_EQ(err, U_BUFFER_OVERFLOW_ERROR);

    // Streaming: the pointers are advanced past what was read and written.
    std::unique_ptr<I_Converter> utf8(CreateConverter("UTF-8"));
    // Six bytes for five units: the accented letter takes two bytes in UTF-8. After the call s
    // must stand at the end of the input, and t five units into the output.
    char const src[] = "h\xC3\xA9llo";
    char const* s = src;
    char16_t* t = units;
    err = 0;
    utf8->toUChars(&t, units + 8, &s, src + 6, true, &err);
    EXPECT_LE(err, 0);
    EXPECT_EQ(s, src + 6);
    EXPECT_EQ(std::u16string(units, static_cast<size_t>(t - units)), u"h\u00E9llo");

    // No ICU converter: an error code, never a crash.
    std::unique_ptr<I_Converter> none(CreateConverter("no-such-encoding"));
    err = 0;
    EXPECT_EQ(none->fromUChars(bytes, 8, u"x", -1, &err), 0);
    EXPECT_GT(err, 0);
}

TEST(Converter_ICU, AnAmbiguousAliasIsLoggedAsAWarning) {
    gWarningsMode.set_global_value(0);
    // A new log is installed before any converter is made, so that the counts below include only
    // what this test causes. UTF-8 goes first to show that an unambiguous name adds nothing.
    gWarnings = LogArrayPtr(new LogArray(0, kNotOwnItems));
    std::unique_ptr<I_Converter> plain(CreateConverter("UTF-8"));
    EXPECT_EQ(gWarnings->get_Count(), 0u);
    std::unique_ptr<I_Converter> sjis(CreateConverter("Shift_JIS"));
    EXPECT_NE(sjis->getType(), -1);
    // Asserted because the next line reads the entry; items in the log are numbered from 1.
    ASSERT_EQ(gWarnings->get_Count(), 1u);
    std::string line = gWarnings->get_ItemAt(1).toUtf8();
    EXPECT_NE(line.find("ICU ambiguous alias warning for encoding: "), std::string::npos) << line;
    EXPECT_NE(line.find("Shift_JIS"), std::string::npos) << line;
    // Drops the log so that later tests don't write into this one.
    gWarnings = nullptr;
}

TEST(Converter_ICU, NullOrEmptyNameIsTheDefaultCodePage) {
    std::unique_ptr<I_Converter> a(CreateConverter());
    std::unique_ptr<I_Converter> b(CreateConverter(""));
    std::unique_ptr<I_Converter> c(CreateConverter(nullptr));
    // The default-constructed converter is the yardstick, so the test holds whatever the default
    // code page of the machine is.
    Converter_ICU reference;
    for (I_Converter* conv : {a.get(), b.get(), c.get()}) {
        ASSERT_NE(conv, nullptr);
        EXPECT_EQ(conv->getType(), reference.getType());
        // U copies both names into std::u16string so that their contents are compared.
        EXPECT_EQ(U(conv->get_Encoding()), U(reference.get_Encoding()));
    }
}

TEST(GetAvailableEncodings, ListsTheNamesUnderAStandard) {
    smart_ptr<ArrayOfPtrs<String*>> mime = GetAvailableEncodings("MIME");
    ASSERT_NE(mime, nullptr);
    bool hasUtf8 = false;
    // The array counts from 1, so the last valid index is the count itself.
    for (std::uint32_t i = 1; i <= mime->get_Count(); ++i) {
        String* name = mime->get_ItemAt(i);
        ASSERT_NE(name, nullptr);
        EXPECT_FALSE(name->isEmpty());
        if (name->toUtf8() == "UTF-8") hasUtf8 = true;
    }
    EXPECT_TRUE(hasUtf8);
    // Converters without a MIME name are left out.
    EXPECT_LT(mime->get_Count(), static_cast<std::uint32_t>(ucnv_countAvailable()));
    // The caller disposes of the strings.
    for (std::uint32_t i = 1; i <= mime->get_Count(); ++i) delete mime->get_ItemAt(i);

    smart_ptr<ArrayOfPtrs<String*>> none = GetAvailableEncodings("no-such-standard");
    // An unknown standard gives an empty array, not null, so callers can loop over the result
    // without a check.
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->get_Count(), 0u);
}

}  // namespace
}  // namespace orx
