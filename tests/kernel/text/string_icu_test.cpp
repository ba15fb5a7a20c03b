// The ICU string body: buffer rules, the replace step, comparison quirks,
// editing, case mapping, searching and escaping.
#include <gtest/gtest.h>

#include <unicode/ustring.h>

#include <cstring>
#include <string>

#include "kernel/text/converter_icu.h"
#include "kernel/text/string_icu.h"
#include "zshared/errors/exception.h"
#include "zshared/strings/string.h"

namespace orx {
namespace {

// A new body holding `text`, with its first reference taken.
smart_ptr<I_String> Make(char16_t const* text, int n = -1) {
    // n of -1 means the text runs up to its zero. The factory returns a body with a count of 0, so
    // the smart_ptr takes the first reference and frees the body when it goes.
    return smart_ptr<I_String>(GetStringFactoryICU()->CreateString(text, n));
}

// `capacity` leaves out the closing zero, so get_Capacity answers one more; `count` says how many
// units are filled.
smart_ptr<I_String> MakeFilled(int capacity, char16_t fill, int count) {
    return smart_ptr<I_String>(GetStringFactoryICU()->CreateString(capacity, fill, count));
}

// A body without a buffer reads as empty text here, so tests that care about the difference check
// GetBufferU themselves.
std::u16string Text(I_String const* s) {
    char16_t const* p = s->GetBufferU();
    return p ? std::u16string(p, static_cast<size_t>(s->get_Length())) : std::u16string();
}

// The invariant every operation keeps: zero at length, length below capacity.
void ExpectSound(I_String const* s) {
    // Having no buffer at all is a valid state, with length and capacity both 0.
    if (s->GetBufferU() == nullptr) {
        EXPECT_EQ(s->get_Length(), 0);
        EXPECT_EQ(s->get_Capacity(), 0);
        return;
    }
    // The length must be strictly below the capacity, since the closing zero takes one unit.
    EXPECT_LT(s->get_Length(), s->get_Capacity());
    EXPECT_EQ(s->GetBufferU()[s->get_Length()], 0);
}

// Most comparisons here promise only a sign, so the tests reduce the answer to -1, 0 or 1.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST(StringICU, FactoryIsOneObjectAndSurvivesItsLastRelease) {
    I_StringFactory* f = GetStringFactoryICU();
    EXPECT_EQ(f, GetStringFactoryICU());
    EXPECT_EQ(f->QueryInterface(IID_I_StringFactory), static_cast<void*>(f));
    EXPECT_EQ(f->QueryInterface(IID_I_String), nullptr);
    { smart_ptr<I_StringFactory> held(f); }
    // The count is back at 0 after `held` went away, and the factory must still work. A body that
    // deleted itself at 0 would make this call and the CreateString below use freed memory.
    EXPECT_EQ(f->AddRef(), 1u);
    EXPECT_EQ(f->Release(), 0u);
    smart_ptr<I_String> s(f->CreateString(u"alive"));
    EXPECT_EQ(Text(s.get()), u"alive");
}

TEST(StringICU, CreateStringOverloads) {
    I_StringFactory* f = GetStringFactoryICU();
    // A null text makes a body without a buffer, not one holding an empty buffer.
    smart_ptr<I_String> nullText(f->CreateString(static_cast<char16_t const*>(nullptr)));
    EXPECT_EQ(nullText->GetBufferU(), nullptr);
    char16_t const range[] = u"abcdef";
    // The range leaves out its end: units 1 and 2 of "abcdef" are "bc".
    EXPECT_EQ(Text(smart_ptr<I_String>(f->CreateString(range + 1, range + 3)).get()), u"bc");
    EXPECT_EQ(Text(smart_ptr<I_String>(f->CreateString(range, 4)).get()), u"abcd");
    // Without an encoding name the bytes are read as UTF-8, so C3 A9 becomes one unit. With
    // ISO-8859-1 below, the single byte E9 gives the same letter.
    EXPECT_EQ(Text(smart_ptr<I_String>(f->CreateString("x\xC3\xA9", -1, static_cast<char const*>(nullptr))).get()),
              u"x\u00E9");
    EXPECT_EQ(Text(smart_ptr<I_String>(f->CreateString("\xE9t\xE9", 3, "ISO-8859-1")).get()), u"\u00E9t\u00E9");
    EXPECT_EQ(Text(smart_ptr<I_String>(f->CreateString("conv", -1, static_cast<I_Converter*>(nullptr))).get()),
              u"conv");
    // A count of -1 fills all the room asked for, and a count above the room, as in the last case,
    // is cut to it.
    smart_ptr<I_String> x(f->CreateString(10, 'x', -1));
    EXPECT_EQ(Text(x.get()), u"xxxxxxxxxx");
    EXPECT_EQ(x->get_Capacity(), 11);
    ExpectSound(x.get());
    smart_ptr<I_String> some(f->CreateString(4, u'-', 2));
    EXPECT_EQ(Text(some.get()), u"--");
    EXPECT_EQ(Text(smart_ptr<I_String>(f->CreateString(3, u'q', 9)).get()), u"qqq");
}

TEST(StringICU, CreateStringThroughAConverter) {
    I_StringFactory* f = GetStringFactoryICU();
    Converter_ICU latin("ISO-8859-1");
    // With -1 the text is measured first: 4 units and the zero give a capacity of exactly 5.
    smart_ptr<I_String> measured(f->CreateString("caf\xE9", -1, &latin));
    EXPECT_EQ(Text(measured.get()), u"caf\u00E9");
    EXPECT_EQ(measured->get_Capacity(), 5);
    // The count of 4 bytes leaves the '!' out.
    smart_ptr<I_String> counted(f->CreateString("caf\xE9!", 4, &latin));
    EXPECT_EQ(Text(counted.get()), u"caf\u00E9");
    ExpectSound(counted.get());
    // Room is what n says: a text that converts to more units is cut, not overrun.
    Converter_ICU utf8("UTF-8");
    smart_ptr<I_String> cut(f->CreateString("\xF0\x9F\x98\x80", 1, &utf8));
    EXPECT_LE(cut->get_Length(), 1);
    ExpectSound(cut.get());
    smart_ptr<I_String> none(f->CreateString(static_cast<char const*>(nullptr), -1, &latin));
    EXPECT_EQ(none->GetBufferU(), nullptr);
}

TEST(StringICU, UnknownEncodingIsACodedError) {
    EXPECT_THROW(String("abc", -1, "no-such-encoding"), xException);
}

TEST(StringICU, RefCountAndInterface) {
    // Held as a raw pointer so that the counts are exact; a new body starts at 0.
    I_String* raw = GetStringFactoryICU()->CreateString(u"r");
    EXPECT_EQ(raw->AddRef(), 1u);
    EXPECT_EQ(raw->QueryInterface(IID_I_String), static_cast<void*>(raw));
    EXPECT_EQ(raw->QueryInterface(IID_I_StringFactory), nullptr);
    // The count goes from 1 to 2, which shows that the QueryInterface calls above added no
    // reference. Whoever keeps such a pointer has to call AddRef.
    EXPECT_EQ(raw->AddRef(), 2u);
    EXPECT_EQ(raw->Release(), 1u);
    EXPECT_EQ(raw->Release(), 0u);
}

TEST(StringICU, AppendingSingleUnitsGrowsOnlyAtCapacity) {
    smart_ptr<I_String> s = Make(nullptr);
    int reallocations = 0;
    // Null at first, so the first append counts as one of the reallocations.
    char16_t const* last = s->GetBufferU();
    for (int i = 0; i < 100; ++i) {
        int capacityBefore = s->get_Capacity();
        s->Append(static_cast<char16_t>(u'a' + i % 26));
        if (s->GetBufferU() != last) {
            ++reallocations;
            // i is the length before the append, and i + 1 units plus the zero must no longer fit.
            // With capacity 18, the append at i = 17 is the first that has to grow.
            EXPECT_GE(i + 1, capacityBefore) << "grew before the buffer was full, at " << i;
            last = s->GetBufferU();
        }
        ASSERT_EQ(s->get_Length(), i + 1);
        ExpectSound(s.get());
    }
    // Capacities 18, 23, 29, 37, 47, 59, 74, 93, 117: a quarter more each time.
    EXPECT_EQ(reallocations, 9);
}

TEST(StringICU, ReplaceStepGrowthAndClamping) {
    smart_ptr<I_String> s = Make(u"abc");
    // Make leaves no spare room, so the next append has to reallocate.
    EXPECT_EQ(s->get_Capacity(), 4);
    s->Append(u"d", 1);  // 4 units: 4 + 16 + 1
    EXPECT_EQ(s->get_Capacity(), 21);
    EXPECT_EQ(Text(s.get()), u"abcd");
    std::u16string longer(40, u'z');
    s->Append(longer.c_str(), -1);  // 44 units: 44 + 11 + 1
    EXPECT_EQ(s->get_Capacity(), 56);
    ExpectSound(s.get());

    // Out-of-range positions are clamped, not refused. Start -5 becomes 0, start 99 becomes the
    // length 6, count 100 from position 4 becomes 2, and count -3 becomes 0, which makes the call
    // a plain insertion.
    struct Case {
        int start, count;
        char16_t const* with;
        char16_t const* result;
    } const cases[] = {
        {1, 1, u"XY", u"aXYcdef"}, {-5, 2, u"_", u"_cdef"}, {4, 100, u"", u"abcd"},
        {99, 0, u"!", u"abcdef!"}, {2, -3, u"+", u"ab+cdef"}, {0, 6, u"", u""},
    };
    for (auto const& c : cases) {
        smart_ptr<I_String> t = Make(u"abcdef");
        smart_ptr<I_String> with = Make(c.with);
        t->Replace(c.start, c.count, with.get());
        EXPECT_EQ(Text(t.get()), c.result) << c.start << "," << c.count;
        ExpectSound(t.get());
    }
}

TEST(StringICU, AppendingAndInsertingItself) {
    smart_ptr<I_String> s = Make(u"abc");
    s->Append(s.get());
    EXPECT_EQ(Text(s.get()), u"abcabc");
    // "abcabc" goes in after its own first unit: "a", then "abcabc", then "bcabc". The source has
    // to be taken as it was before the tail moves.
    s->Insert(1, s.get());
    EXPECT_EQ(Text(s.get()), u"aabcabcbcabc");
    smart_ptr<I_String> t = Make(u"0123456789");
    // The 11 units of room cannot hold 15 units and a zero, so the buffer is replaced while the
    // argument still points into the old one.
    t->Append(t->GetBufferU() + 5, -1);  // a source inside the buffer, read before the change
    EXPECT_EQ(Text(t.get()), u"012345678956789");
    ExpectSound(t.get());
}

TEST(StringICU, SetToReusesTheBufferWhenItFits) {
    smart_ptr<I_String> s = Make(u"a long enough text");
    char16_t const* buffer = s->GetBufferU();
    s->SetTo(u"short", -1);
    EXPECT_EQ(s->GetBufferU(), buffer);
    EXPECT_EQ(Text(s.get()), u"short");
    s->SetTo(u"this one is longer than the buffer", -1);
    // 34 units and the zero: SetTo sizes the buffer exactly, unlike Append, which leaves spare
    // room.
    EXPECT_EQ(s->get_Capacity(), 35);
    // A null text empties the string whatever count comes with it.
    s->SetTo(static_cast<char16_t const*>(nullptr), 3);
    EXPECT_TRUE(s->get_IsEmpty());
    s->SetTo("eight-bit", -1);
    EXPECT_EQ(Text(s.get()), u"eight-bit");
    smart_ptr<I_String> other = Make(u"other");
    s->SetTo(other.get());
    EXPECT_EQ(Text(s.get()), u"other");
    // Setting a string to itself must not clear it before reading.
    s->SetTo(s.get());
    EXPECT_EQ(Text(s.get()), u"other");
    // Source and target overlap in the same buffer, so the units have to be moved in a way that
    // allows overlap.
    s->SetTo(s->GetBufferU() + 2, -1);
    EXPECT_EQ(Text(s.get()), u"her");
}

TEST(StringICU, CompareQuirks) {
    // One body has no buffer and the other an empty text; they must compare as equal.
    smart_ptr<I_String> empty = Make(nullptr), empty2 = Make(u""), abc = Make(u"abc");
    EXPECT_EQ(empty->Compare(empty2.get()), 0);
    EXPECT_EQ(empty->Compare(abc.get()), -1);
    EXPECT_EQ(abc->Compare(empty.get()), 1);
    EXPECT_EQ(Sign(abc->Compare(u"abd", -1)), -1);
    // The count limits the argument, so "abcd" with 3 is compared as "abc".
    EXPECT_EQ(Sign(abc->Compare(u"abcd", 3)), 0);
    EXPECT_EQ(Sign(empty->Compare(u"x", -1)), -1);
    EXPECT_EQ(Sign(abc->Compare("abc", -1)), 0);
    // A null argument of length 0 counts as empty, so "abc" is greater.
    EXPECT_EQ(Sign(abc->Compare(static_cast<char16_t const*>(nullptr), 0)), 1);
}

TEST(StringICU, CaseCompareQuirks) {
    smart_ptr<I_String> empty = Make(nullptr), abc = Make(u"abc");
    struct Case {
        I_String* s;
        char16_t const* text;
        int n;
        int sign;
    } const cases[] = {
        {empty.get(), u"", -1, 0},  // empty equals empty, also zero-terminated
        {empty.get(), u"", 0, 0},     {empty.get(), u"a", -1, -1}, {abc.get(), u"", 0, 1},
        {abc.get(), u"", -1, 1},      {abc.get(), u"ABC", -1, 0},  {abc.get(), u"ABD", 3, -1},
        {abc.get(), u"ABCD", 3, 0},
    };
    for (auto const& c : cases)
        EXPECT_EQ(Sign(c.s->CaseCompare(c.text, c.n, 0)), c.sign) << String(c.text).toUtf8() << " n=" << c.n;
    EXPECT_EQ(abc->CaseCompare("AbC", -1, 0), 0);
    smart_ptr<I_String> upper = Make(u"ABC");
    EXPECT_EQ(abc->CaseCompare(upper.get(), 0), 0);
    smart_ptr<I_String> sharp = Make(u"stra\u00DFe");
    // The sharp s folds to "ss", so texts of 6 and 7 units are equal. A shortcut that compared
    // lengths first would give the wrong answer.
    EXPECT_EQ(sharp->CaseCompare(u"STRASSE", -1, 0), 0);  // full case folding
}

TEST(StringICU, StartsWithAndEndsWithNeedAStrictlyShorterText) {
    // The other text has to be shorter than this one: "prefix" neither starts nor ends with
    // itself, while the empty text does both. For the same reason an empty string does not start
    // with itself.
    smart_ptr<I_String> s = Make(u"prefix");
    struct Case {
        char16_t const* other;
        bool starts, ends;
    } const cases[] = {
        {u"prefix", false, false}, {u"", true, true},   {u"pre", true, false},
        {u"fix", false, true},     {u"prefixes", false, false}, {u"PRE", false, false},
    };
    for (auto const& c : cases) {
        smart_ptr<I_String> o = Make(c.other);
        EXPECT_EQ(s->StartsWith(o.get()), c.starts) << String(c.other).toUtf8();
        EXPECT_EQ(s->EndsWith(o.get()), c.ends) << String(c.other).toUtf8();
    }
    smart_ptr<I_String> empty = Make(nullptr);
    EXPECT_FALSE(empty->StartsWith(empty.get()));
}

TEST(StringICU, CharAtClampsWritesAndFlagsReads) {
    smart_ptr<I_String> s = Make(u"abc");
    EXPECT_EQ(s->get_CharAt(0), u'a');
    // Index 3 is where the closing zero stands, but it is outside the text, so the read gives the
    // marker 0xFFFF and not 0.
    EXPECT_EQ(s->get_CharAt(3), 0xFFFF);
    EXPECT_EQ(s->get_CharAt(-1), 0xFFFF);
    // Writes are clamped to the nearest unit instead: index 10 becomes 2, and index -4 below
    // becomes 0.
    s->put_CharAt(10, u'Z');
    EXPECT_EQ(Text(s.get()), u"abZ");
    s->put_CharAt(-4, u'A');
    EXPECT_EQ(Text(s.get()), u"AbZ");
    s->put_CharAt(1, 'q');  // the 8-bit form stores nothing
    EXPECT_EQ(Text(s.get()), u"AbZ");
    smart_ptr<I_String> empty = Make(nullptr);
    // An empty string has no nearest unit, so the write is dropped.
    empty->put_CharAt(0, u'x');
    EXPECT_TRUE(empty->get_IsEmpty());
}

TEST(StringICU, Trim) {
    // The space inside "a b" stays. In a text of nothing but white space the two ends meet, and
    // the result has to be the empty text, not a negative length.
    struct Case {
        char16_t const* in;
        char16_t const* out;
    } const cases[] = {
        {u"  a b  ", u"a b"},
        {u"     ", u""},
        {u"a\u00A0", u"a\u00A0"},           // a no-break space stays
        {u"\t\n x \r\u2003", u"x"},          // ICU white space, an em space too
        {u"\U0001F600 ", u"\U0001F600"},     // a pair at the end is one code point
        {u"", u""},
    };
    for (auto const& c : cases) {
        smart_ptr<I_String> s = Make(c.in);
        s->Trim();
        EXPECT_EQ(Text(s.get()), c.out) << String(c.in).toUtf8();
        ExpectSound(s.get());
    }
}

// U+1F600 is the unit pair D83D DE00. Reversing unit by unit would put DE00 first, which is no
// longer a valid character.
TEST(StringICU, ReverseKeepsSurrogatePairsWhole) {
    struct Case {
        char16_t const* in;
        char16_t const* out;
    } const cases[] = {
        {u"abc", u"cba"},
        {u"a\U0001F600b", u"b\U0001F600a"},
        {u"\U0001F600\U0001F601", u"\U0001F601\U0001F600"},
        {u"x", u"x"},
        {u"", u""},
    };
    for (auto const& c : cases) {
        smart_ptr<I_String> s = Make(c.in);
        s->Reverse();
        EXPECT_EQ(Text(s.get()), c.out) << String(c.in).toUtf8();
    }
}

TEST(StringICU, CaseMappingGrowsWithinBounds) {
    // Exactly the units of the text plus its zero: the upper form is longer
    // than the old capacity allows.
    smart_ptr<I_String> s = MakeFilled(6, u' ', 0);
    s->SetTo(u"stra\u00DFe", -1);
    ASSERT_EQ(s->get_Capacity(), 7);
    s->ToUpper();
    // "STRASSE" needs 7 units and a zero, 8 in all, one more than the old capacity.
    EXPECT_EQ(Text(s.get()), u"STRASSE");
    EXPECT_EQ(s->get_Length(), 7);
    ExpectSound(s.get());

    smart_ptr<I_String> tight = Make(u"stra\u00DFe");  // capacity 7 as well
    tight->ToUpper();
    EXPECT_EQ(Text(tight.get()), u"STRASSE");
    ExpectSound(tight.get());

    smart_ptr<I_String> dotted = Make(u"\u0130");
    dotted->ToLower();
    EXPECT_EQ(dotted->get_Length(), 2);
    EXPECT_EQ(Text(dotted.get()), u"i\u0307");
    ExpectSound(dotted.get());

    smart_ptr<I_String> roomy = Make(u"MiXeD");
    roomy->Append(u"", 0);  // leaves spare room
    int capacity = roomy->get_Capacity();
    roomy->ToLower();
    EXPECT_EQ(Text(roomy.get()), u"mixed");
    // The mapped text fits, so the capacity must not change.
    EXPECT_EQ(roomy->get_Capacity(), capacity);
    smart_ptr<I_String> empty = Make(nullptr);
    empty->ToUpper();
    EXPECT_EQ(empty->GetBufferU(), nullptr);
}

TEST(StringICU, JsonEncoding) {
    struct Case {
        char16_t const* in;
        char16_t const* out;
    } const cases[] = {
        {u"\t", u"\\u0009"},       {u"a/b", u"a\\/b"},        {u"\u00E9", u"\u00E9"},
        {u"say \"hi\"", u"say \\\"hi\\\""}, {u"back\\slash", u"back\\\\slash"},
        {u"\n\x1F", u"\\u000a\\u001f"}, {u"\x7F", u"\x7F"},     {u"", u""},
    };
    for (auto const& c : cases) {
        smart_ptr<I_String> s = Make(c.in);
        s->AddJsonEncoding();
        EXPECT_EQ(Text(s.get()), c.out) << String(c.in).toUtf8();
        ExpectSound(s.get());
    }
}

TEST(StringICU, XmlEncodingRoundTrips) {
    // The apostrophe is left alone when encoding, though decoding below accepts "&apos;". Control
    // units such as 0x01, 0x7F and 0x9F become upper-case hex references; U+00A0, just past that
    // range, is kept.
    struct Case {
        char16_t const* in;
        char16_t const* out;
    } const cases[] = {
        {u"it's", u"it's"},
        {u"a<b>&\"c\"", u"a&lt;b&gt;&amp;&quot;c&quot;"},
        {u"\x01|\x7F|\x9F", u"&#x01;|&#x7F;|&#x9F;"},
        {u"\u00E9\u00A0", u"\u00E9\u00A0"},
    };
    for (auto const& c : cases) {
        smart_ptr<I_String> s = Make(c.in);
        s->AddXmlEncoding();
        EXPECT_EQ(Text(s.get()), c.out) << String(c.in).toUtf8();
        ExpectSound(s.get());
        s->RemoveXmlEncoding();
        EXPECT_EQ(Text(s.get()), c.in);
        ExpectSound(s.get());
    }
    smart_ptr<I_String> plain = Make(u"no entities");
    char16_t const* buffer = plain->GetBufferU();
    plain->RemoveXmlEncoding();
    // Nothing to decode, so the text stays in the same buffer.
    EXPECT_EQ(plain->GetBufferU(), buffer);
    // Decimal 65 is 'A' and hex 42 is 'B'. An unknown name, a reference to the lone surrogate D800
    // and a bare '&' are kept as written.
    smart_ptr<I_String> mixed = Make(u"&apos;&#65;&#x42;&bogus;&#xD800;&");
    mixed->RemoveXmlEncoding();
    EXPECT_EQ(Text(mixed.get()), u"'AB&bogus;&#xD800;&");
    // A reference above U+FFFF decodes to a surrogate pair, so one reference yields two units.
    smart_ptr<I_String> astral = Make(u"&#x1F600;");
    astral->RemoveXmlEncoding();
    EXPECT_EQ(Text(astral.get()), u"\U0001F600");
}

TEST(StringICU, EscapePutsABackslashBeforeEachUnit) {
    struct Case {
        char16_t const* in;
        char16_t const* out;
    } const cases[] = {
        {u"it's", u"it\\'s"},
        {u"plain", u"plain"},
        {u"''", u"\\'\\'"},
        {u"a\\'", u"a\\\\'"},  // an existing backslash is not doubled
    };
    for (auto const& c : cases) {
        smart_ptr<I_String> s = Make(c.in);
        s->Escape(u'\'');
        EXPECT_EQ(Text(s.get()), c.out) << String(c.in).toUtf8();
        ExpectSound(s.get());
    }
    smart_ptr<I_String> s = Make(u"it's");
    s->Escape(u'\'');
    // Four units, one added backslash and the zero: the new buffer is sized exactly.
    EXPECT_EQ(s->get_Capacity(), 6);
}

TEST(StringICU, NumberTexts) {
    smart_ptr<I_String> s = Make(nullptr);
    // The setters run one after another on the same string, so each also shows that a conversion
    // replaces the text before it. Hex texts carry no leading zeros, and a negative number appears
    // as its two's complement at the width of its type.
    struct Case {
        void (*set)(I_String*);
        char16_t const* text;
    } const cases[] = {
        {[](I_String* t) { t->ConvertInt_16(-1); }, u"0xFFFFFFFF"},
        {[](I_String* t) { t->ConvertInt_16(0); }, u"0x0"},
        {[](I_String* t) { t->ConvertLLong_16(255); }, u"0xFF"},
        {[](I_String* t) { t->ConvertLLong_16(-1); }, u"0xFFFFFFFFFFFFFFFF"},
        {[](I_String* t) { t->ConvertInt_10(-2147483647 - 1); }, u"-2147483648"},
        {[](I_String* t) { t->ConvertUInt_10(4294967295u); }, u"4294967295"},
        {[](I_String* t) { t->ConvertLLong_10(-9223372036854775807LL - 1); }, u"-9223372036854775808"},
        {[](I_String* t) { t->ConvertULLong_10(18446744073709551615ULL); }, u"18446744073709551615"},
        {[](I_String* t) { t->ConvertDouble(0.1); }, u"0.1"},
        {[](I_String* t) { t->ConvertDouble(-2.0); }, u"-2"},
    };
    for (auto const& c : cases) {
        c.set(s.get());
        EXPECT_EQ(Text(s.get()), c.text);
    }
    // The appending forms keep what is there: "n=", then -5, 6, 7, 8 and 0.5 run together without
    // separators.
    s->SetTo(u"n=", -1);
    s->ConvertAndAppendInt_10(-5);
    s->ConvertAndAppendUInt_10(6);
    s->ConvertAndAppendLLong_10(7);
    s->ConvertAndAppendULLong_10(8);
    s->ConvertAndAppendDouble(0.5);
    EXPECT_EQ(Text(s.get()), u"n=-56780.5");

    // Parsing skips leading white space and stops at the first unit that is no digit. Read as
    // unsigned, -12 wraps to 4294967296 - 12 = 4294967284.
    s->SetTo(u"  -12x", -1);
    EXPECT_EQ(s->ParseInt(), -12);
    EXPECT_EQ(s->ParseLLong(), -12);
    EXPECT_EQ(s->ParseUInt(), 4294967284u);
    // This is 2 to the 32nd, whose low 32 bits are all zero.
    s->SetTo(u"4294967296", -1);
    EXPECT_EQ(s->ParseInt(), 0);  // low bits, no range check
    EXPECT_EQ(s->ParseULLong(), 4294967296ULL);
    s->SetTo(u"1e-3", -1);
    EXPECT_DOUBLE_EQ(s->ParseDouble(), 0.001);
    smart_ptr<I_String> none = Make(nullptr);
    EXPECT_EQ(none->ParseInt(), 0);
    EXPECT_EQ(none->ParseDouble(), 0.0);
}

TEST(StringICU, Searching) {
    // The commas stand at 1 and 3 and 'c' at 4. Searches begin at the given index, so Find from 2
    // passes over the first comma. A negative start counts as 0, and a start past the end finds
    // nothing.
    smart_ptr<I_String> s = Make(u"a,b,c");
    EXPECT_EQ(s->FindOneOf(u",", 3), 3);
    EXPECT_EQ(s->FindOneOf(u",", 6), -1);
    // Any unit of the set will do: 'x' is absent, 'c' is at 4.
    EXPECT_EQ(s->FindOneOf(u"xc", 0), 4);
    EXPECT_EQ(s->FindOneOf(",", 2), 3);
    EXPECT_EQ(s->FindOneOf(static_cast<char16_t const*>(nullptr), 0), -1);
    EXPECT_EQ(s->FindOneOf(u"", 0), -1);
    EXPECT_EQ(s->Find(u',', 0), 1);
    EXPECT_EQ(s->Find(u',', 2), 3);
    EXPECT_EQ(s->Find(u',', -3), 1);
    EXPECT_EQ(s->Find(u',', 99), -1);
    EXPECT_EQ(s->ReverseFind(u','), 3);
    EXPECT_EQ(s->ReverseFind(u'z'), -1);
    EXPECT_EQ(s->Find(u"b,c", 0), 2);
    EXPECT_EQ(s->Find(u"b,c", 3), -1);
    // An empty search text is never found, unlike with std::u16string::find, which would answer 0.
    EXPECT_EQ(s->Find(u"", 0), -1);
    EXPECT_EQ(s->Find(static_cast<char16_t const*>(nullptr), 0), -1);
    smart_ptr<I_String> needle = Make(u"c");
    EXPECT_EQ(s->IndexOf(needle.get()), 4);
    smart_ptr<I_String> empty = Make(nullptr);
    EXPECT_EQ(empty->Find(u'a', 0), -1);
    EXPECT_EQ(empty->ReverseFind(u'a'), -1);
    EXPECT_EQ(empty->FindOneOf(u"a", 0), -1);
    EXPECT_EQ(empty->IndexOf(needle.get()), -1);
}

TEST(StringICU, SubstringsAndRemoval) {
    smart_ptr<I_String> s = Make(u"abcdef");
    EXPECT_EQ(Text(s->Mid(2, 2).get()), u"cd");
    // A count of -1 means up to the end, here and in Remove below; a count that is too large is
    // cut to what is left.
    EXPECT_EQ(Text(s->Mid(2, -1).get()), u"cdef");
    EXPECT_EQ(Text(s->Mid(4, 10).get()), u"ef");
    EXPECT_TRUE(s->Mid(6, 1)->get_IsEmpty());
    EXPECT_EQ(Text(s->Left(2).get()), u"ab");
    EXPECT_EQ(Text(s->Left(20).get()), u"abcdef");
    EXPECT_EQ(Text(s->Right(2).get()), u"ef");
    EXPECT_EQ(Text(s->Right(20).get()), u"abcdef");
    EXPECT_TRUE(s->Right(0)->get_IsEmpty());

    s->Remove(2, 2);
    EXPECT_EQ(Text(s.get()), u"abef");
    s->Remove(1, -1);
    EXPECT_EQ(Text(s.get()), u"a");
    char16_t const* buffer = s->GetBufferU();
    s->Remove();
    EXPECT_TRUE(s->get_IsEmpty());
    EXPECT_EQ(s->GetBufferU(), buffer);  // the buffer is kept
    ExpectSound(s.get());

    smart_ptr<I_String> t = Make(u"truncate");
    // True is returned only when the text gets shorter. A second cut to the same length and a
    // negative length both answer false and change nothing.
    EXPECT_TRUE(t->Truncate(5));
    EXPECT_EQ(Text(t.get()), u"trunc");
    EXPECT_FALSE(t->Truncate(5));
    EXPECT_FALSE(t->Truncate(-1));
    ExpectSound(t.get());
}

TEST(StringICU, BuffersForWriting) {
    smart_ptr<I_String> s = Make(u"keep");
    // Room for 3 units and a zero fits into the capacity of 5, so both buffer and text stay.
    char16_t* kept = s->GetBufferU(3);
    EXPECT_EQ(Text(s.get()), u"keep");
    EXPECT_EQ(kept, s->GetBufferU());
    // Five units and a zero need 6, so a new buffer is made and the old text is dropped, not
    // copied. A caller that needs the text has to save it first.
    s->GetBufferU(5);
    EXPECT_TRUE(s->get_IsEmpty());
    EXPECT_EQ(s->get_Capacity(), 6);
    char16_t* p = s->GetBufferU(5);
    u_strcpy(p, u"hello");
    // After direct writing, the length has to be set again: -1 measures up to the zero, and a
    // count sets it directly.
    s->ReleaseBufferU(-1);
    EXPECT_EQ(Text(s.get()), u"hello");
    s->ReleaseBufferU(2);
    EXPECT_EQ(Text(s.get()), u"he");
    s->ReleaseBufferU(1000);  // held inside the buffer
    ExpectSound(s.get());

    char* a = s->GetBufferA(8);
    std::strcpy(a, "eight");
    // The text written to the 8-bit buffer becomes the string's content at this call, not before.
    s->ReleaseBufferA(-1);
    EXPECT_EQ(Text(s.get()), u"eight");
    EXPECT_STREQ(s->GetBufferA(static_cast<char const*>(nullptr)), "eight");
    // The 8-bit buffer now belongs to the caller, who frees it with delete[]. The UTF-16 text is
    // separate and remains.
    char* owned = s->GetBufferOwnershipA();
    EXPECT_STREQ(owned, "eight");
    delete[] owned;
    s->ReleaseBufferA(3);  // no 8-bit buffer: nothing happens
    EXPECT_EQ(Text(s.get()), u"eight");

    // Handing over the UTF-16 buffer leaves the string without one, with capacity 0, so the caller
    // has to free it here as well.
    char16_t* units = s->GetBufferOwnershipU();
    EXPECT_EQ(std::u16string(units), u"eight");
    delete[] units;
    EXPECT_EQ(s->GetBufferU(), nullptr);
    EXPECT_EQ(s->get_Capacity(), 0);
    EXPECT_FALSE(s->get_IsSingleByte());
    smart_ptr<I_String> empty = Make(nullptr);
    // Even without a buffer the 8-bit form is a valid empty text and not null.
    EXPECT_STREQ(empty->GetBufferA(static_cast<char const*>(nullptr)), "");
}

TEST(StringICU, CloneCopiesTheTextExactly) {
    smart_ptr<I_String> s = Make(u"clone me");
    // This append leaves spare room in the source. The clone does not copy that room: 9 units and
    // the zero make 10.
    s->Append(u'!');
    smart_ptr<I_String> c = s->Clone();
    EXPECT_EQ(Text(c.get()), u"clone me!");
    EXPECT_EQ(c->get_Capacity(), 10);
    EXPECT_NE(c->GetBufferU(), s->GetBufferU());
    // A body without a buffer gives a clone without one.
    EXPECT_EQ(Make(nullptr)->Clone()->GetBufferU(), nullptr);
}

}  // namespace
}  // namespace orx
