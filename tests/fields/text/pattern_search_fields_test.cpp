// LIKE, ILIKE and REGEX on real string fields, indexed and not: every case
// gives the same records on both, and the field's collation decides ILIKE
// and the prefix form of LIKE.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fields/text/string_fixture.h"

namespace orx::test {
namespace {

std::vector<std::optional<std::u16string>> const kTexts = {
    u"abc", u"abcd", u"xabc", u"ABC", u"a_c", u"abc%", u"ab", u"", u"a b c", std::nullopt, u"aXbY",
};

// The string-like field kinds whose pattern searches are checked.
std::uint32_t const kTypes[] = {kTypeString, kTypeVarChar};

enum Op { kLike, kILike, kRegEx };

struct Case {
    Op op;
    char16_t const* pattern;
    std::set<RecID> exact;      // case and accents count
    std::set<RecID> caseless;   // secondary strength: case does not count
};

// The records of each pattern where case counts and where it does not. The prefix form of LIKE
// ("abc%") compares through the collation, so at secondary strength it
// finds "ABC" as well; the other LIKE patterns compare units exactly.
Case const kCases[] = {
    {kLike, u"abc%", {1, 2, 6}, {1, 2, 4, 6}},
    {kILike, u"abc%", {1, 2, 6}, {1, 2, 4, 6}},
    {kLike, u"%", {1, 2, 3, 4, 5, 6, 7, 8, 9, 11}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11}},
    {kLike, u"a%b%", {1, 2, 6, 7, 9, 11}, {1, 2, 6, 7, 9, 11}},
    {kILike, u"a%B%", {}, {1, 2, 4, 6, 7, 9, 11}},
    {kLike, u"a_c%", {1, 2, 5, 6}, {1, 2, 5, 6}},
    {kLike, u"%abc", {1, 3}, {1, 3}},
    {kILike, u"%abc", {1, 3}, {1, 3, 4}},
    {kLike, u"abc\\%", {6}, {6}},
    {kLike, u"_", {}, {}},
    {kRegEx, u"b.d", {2}, {2}},
    {kRegEx, u"c$", {1, 3, 5, 9}, {1, 3, 5, 9}},
    {kRegEx, u"[", {}, {}},
};

class PatternSearchOnFields : public StringFieldTest {
protected:
    // Fields of one table holding the texts in records 1 to 11; the indexed
    // ones get their pairs as the table adds them for a new record.
    std::vector<ZString*> Filled(std::uint32_t type, std::vector<std::uint16_t> const& flagsOfEach) {
        std::vector<ZString*> out;
        for (std::uint16_t flags : flagsOfEach) {
            std::string name = "f" + std::to_string(out.size());
            out.push_back(NewString(name.c_str(), type, kFieldNullable | flags, 12));
        }
        for (auto const& t : kTexts) {
            RecID r = table->AddRecord();
            for (ZString* f : out) {
                if (t)
                    f->get_Value(kValueAccessNew)->put_String(t->data(), t->data() + t->size());
                else
                    f->put_IsNull(true, kValueAccessNew);
                f->WriteValue(r);
                f->AddToIndex(r);
                f->put_IsDirty(false);
            }
        }
        return out;
    }
    smart_ptr<BitSet> Run(ZString* f, Case const& c) {
        smart_ptr<I_Value> p = Probe(f, c.pattern);
        switch (c.op) {
            case kLike: return f->FindLike(p, u'\\', nullptr);
            case kILike: return f->FindILike(p, u'\\', nullptr);
            case kRegEx: break;
        }
        return f->FindRegEx(p, nullptr);
    }
};

TEST_F(PatternSearchOnFields, IndexedAndPlainFieldsAgreeWhereCaseCountsAndWhereItDoesNot) {
    for (std::uint32_t type : kTypes) {
        for (UColAttributeValue strength : {UCOL_IDENTICAL, UCOL_TERTIARY, UCOL_SECONDARY}) {
            NewTable(7);
            Table()->put_CollationAttribute(UCOL_STRENGTH, strength);
            std::vector<ZString*> both = Filled(type, {0, kFieldIndexed});
            ASSERT_TRUE(both[0] && both[1]) << type;
            ZString* plain = both[0];
            ZString* indexed = both[1];
            ASSERT_TRUE(indexed->get_Storage()->get_IndexFile(true));
            for (Case const& c : kCases) {
                SCOPED_TRACE(testing::Message() << String(c.pattern).toUtf8() << " strength " << strength << " type "
                                                << type);
                std::set<RecID> const& want = strength == UCOL_SECONDARY ? c.caseless : c.exact;
                smart_ptr<BitSet> a = Run(plain, c);
                std::uint64_t scans = indexed->get_Statistics().Get(Field_Statistics::kScans);
                smart_ptr<BitSet> b = Run(indexed, c);
                // One key stands for every text the collation takes as equal,
                // at any strength: a pattern test reads the values themselves,
                // and only the prefix form asks the index.
                bool scanned = indexed->get_Statistics().Get(Field_Statistics::kScans) != scans;
                EXPECT_EQ(scanned, std::u16string_view(c.pattern) != u"abc%");
                EXPECT_EQ(Records(a), want);
                EXPECT_EQ(Records(b), want);
                if (want.empty()) {
                    EXPECT_FALSE(a);
                    EXPECT_FALSE(b);
                }
            }
        }
    }
}

// Texts a collation takes as equal but whose units differ: "é" (U+00E9) and
// "e" U+0301 are equal at every strength, "ab" and "a" U+0001 "b" below the
// identical one. An index keeps one key for each pair; the patterns test the
// units of each text, so the indexed field answers as the plain one.
TEST_F(PatternSearchOnFields, TextsEqualUnderTheCollationAnswerAsTheirOwnUnits) {
    std::vector<std::u16string> const texts = {u"\u00E9", u"e\u0301", u"ab", u"a\u0001b"};
    struct Pattern {
        Op op;
        char16_t const* text;
        std::set<RecID> found;
    } const patterns[] = {
        {kLike, u"e_", {2}},        {kLike, u"_", {1}},          {kLike, u"a_b", {4}},
        {kILike, u"e_", {2}},       {kRegEx, u"\u0301", {2}},   {kRegEx, u"^\u00E9$", {1}},
        {kRegEx, u"\u0001", {4}},  {kLike, u"ab%", {3}},        {kLike, u"a\u0001%", {3, 4}},
    };
    for (std::uint32_t type : kTypes) {
        for (UColAttributeValue strength : {UCOL_IDENTICAL, UCOL_TERTIARY, UCOL_SECONDARY, UCOL_PRIMARY}) {
            NewTable(7);
            Table()->put_CollationAttribute(UCOL_STRENGTH, strength);
            std::vector<ZString*> both;
            for (std::uint16_t flags : {std::uint16_t(0), std::uint16_t(kFieldIndexed)}) {
                std::string name = "f" + std::to_string(both.size());
                both.push_back(NewString(name.c_str(), type, kFieldNullable | flags, 12));
            }
            for (auto const& t : texts) {
                RecID r = table->AddRecord();
                for (ZString* f : both) {
                    f->get_Value(kValueAccessNew)->put_String(t.data(), t.data() + t.size());
                    f->WriteValue(r);
                    f->AddToIndex(r);
                    f->put_IsDirty(false);
                }
            }
            ASSERT_TRUE(both[1]->get_Storage()->get_IndexFile(true));
            for (Pattern const& p : patterns) {
                SCOPED_TRACE(testing::Message() << String(p.text).toUtf8() << " strength " << strength << " type "
                                                << type);
                Case c{p.op, p.text, {}, {}};
                std::set<RecID> plain = Records(Run(both[0], c));
                EXPECT_EQ(Records(Run(both[1], c)), plain);
                // A prefix compares through the collation: "ab%" finds what
                // the collation says starts with "ab".
                if (std::u16string_view(p.text).find(u'%') == std::u16string_view::npos) {
                    EXPECT_EQ(plain, p.found);
                }
            }
        }
    }
}

TEST_F(PatternSearchOnFields, APrefixPatternReadsAsThePrefixAfterwards) {
    for (std::uint32_t type : kTypes) {
        NewTable(7);
        ZString* f = Filled(type, {kFieldIndexed})[0];
        smart_ptr<I_Value> p = Probe(f, u"abc%");
        EXPECT_EQ(Records(f->FindLike(p, u'\\', nullptr, kSearchScan)), (std::set<RecID>{1, 2, 6})) << type;
        EXPECT_EQ(p->get_String(-1).toUtf8(), "abc") << type;
        smart_ptr<I_Value> escaped = Probe(f, u"abc\\%");
        f->FindLike(escaped, u'\\', nullptr);
        EXPECT_EQ(escaped->get_String(-1).toUtf8(), "abc\\%") << type;
    }
}

// An index by words keeps each word as a key: it answers a pattern of one
// word (any record with a matching word), and a pattern of several words is
// tested on the whole texts.
TEST_F(PatternSearchOnFields, AnIndexByWordsAnswersOneWordPatternsOnly) {
    for (std::uint32_t type : kTypes) {
        NewTable(7);
        Table()->put_CollationAttribute(UCOL_STRENGTH, UCOL_IDENTICAL);
        ZString* f = Filled(type, {kFieldIndexed})[0];
        Str(f)->put_IndexByWords(true);  // the index is built again from the stored texts
        ASSERT_TRUE(f->get_Storage()->get_IndexFile(true));
        struct Case {
            char16_t const* pattern;
            bool scanned;
            std::set<RecID> found;
        } const cases[] = {
            {u"b%", false, {9}},  // the word "b" of "a b c"
            {u"a b%", true, {9}},
        };
        for (auto const& c : cases) {
            std::uint64_t scans = f->get_Statistics().Get(Field_Statistics::kScans);
            EXPECT_EQ(Records(f->FindLike(Probe(f, c.pattern), u'\\', nullptr)), c.found) << type;
            EXPECT_EQ(f->get_Statistics().Get(Field_Statistics::kScans) != scans, c.scanned) << type;
        }
    }
}

TEST_F(PatternSearchOnFields, ANullPatternMatchesNoValueNotEvenTheEmptyText) {
    for (std::uint32_t type : kTypes) {
        for (std::uint16_t flags : {std::uint16_t(0), std::uint16_t(kFieldIndexed)}) {
            NewTable(7);
            ZString* f = Filled(type, {flags})[0];
            smart_ptr<I_Value> null = f->get_Value()->Clone(false);
            null->put_IsNull(true);
            ASSERT_TRUE(null->get_IsNull());
            EXPECT_FALSE(f->FindLike(null, u'\\', nullptr)) << type << " " << flags;
            EXPECT_FALSE(f->FindILike(null, u'\\', nullptr)) << type << " " << flags;
            EXPECT_FALSE(f->FindRegEx(null, nullptr)) << type << " " << flags;
        }
    }
}

}  // namespace
}  // namespace orx::test
