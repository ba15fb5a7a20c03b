// LIKE, ILIKE and REGEX searches of fields: which patterns become a prefix
// search, when the index is asked and when the values are scanned, and that
// every route gives the same records.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fields/field_fixture.h"
#include "fields/i_fld_string.h"
#include "fields/numeric/numeric_fields.h"
#include "fields/text/pattern_predicates.h"
#include "fields/text/pattern_searches.h"
#include "indexes/i_index.h"
#include "indexes/index_stub.h"
#include "kernel/text/like.h"
#include "kernel/locale/localizable.h"
#include "values/value_raw.h"
#include "zshared/values/value_string.h"

namespace orx::test {
namespace {

// A text value: bytes of UTF-8 that read back as text.
class TextValue : public Value_Raw_Null_T<unsigned char, kTypeFixedBinary> {
    using Base = Value_Raw_Null_T<unsigned char, kTypeFixedBinary>;

public:
    using Base::Base;
    TextValue(TextValue const& other) : Base(other) {}
    // Without copyData the clone has the same allocated size but is null, which is how the index
    // and the field get an empty value to read records into.
    smart_ptr<I_Value> Clone(bool copyData = true) const override {
        TextValue* copy = copyData ? new TextValue(*this) : new TextValue(get_Allocated());
        if (!copyData) copy->put_IsNull(true);
        return smart_ptr<I_Value>(copy);
    }
    // A null value reads as the empty text, just like a stored empty text, so a caller that must
    // tell them apart asks get_IsNull first. A maxChars other than 0 is not applied as a limit:
    // the whole text comes back.
    String get_String(int maxChars = -1) const override {
        if (get_IsNull() || maxChars == 0) return String();
        return String::fromUtf8(std::string(begin(), get_ByteLength()));
    }
};

// An index that answers LIKE and REGEX by testing the field's values, and
// counts the words of a text by its blanks.
class PatternIndex : public IndexStub {
public:
    explicit PatternIndex(I_FieldEx* field) : mField(field) {}

    // Counts the places where a run of non-blanks starts, so leading, trailing and doubled blanks
    // add nothing: "abc%" gives 1, "a b%" gives 2 and the empty text 0. Only the plain space
    // separates words.
    std::uint32_t WordCount(String const& text) const override {
        std::uint32_t words = 0;
        bool in = false;
        for (int i = 0; i < text.length(); ++i) {
            bool blank = text.c_str()[i] == u' ';
            if (!blank && !in) ++words;
            in = !blank;
        }
        return words;
    }
    // Serves LIKE and REGEX alike, since both arrive as a predicate on a value; likeCalls
    // therefore counts every pattern test that reached the index. The answer covers records 1 to
    // size and knows nothing of a selection, which the caller has to apply.
    smart_ptr<BitSet> FindLike(smart_ptr<Predicate_Field const> predicate, RecID size) override {
        ++likeCalls;
        smart_ptr<BitSet> out(new BitSet(size));
        // The records are read into a value of its own, so the field's current value stays as it
        // was.
        smart_ptr<I_Value> v = mField->get_Value()->Clone(false);
        for (RecID id = 1; id <= size; ++id) {
            mField->ReadValue(id, v.get());
            // Null is ruled out before the predicate runs; otherwise a null value would read as
            // the empty text and "%" would find record 10.
            if (!v->get_IsNull() && (*predicate)(*v)) out->Include(id);
        }
        // No match is reported as a null pointer, not as an empty set.
        return out->get_IsEmpty() ? nullptr : out;
    }

    int likeCalls = 0;

private:
    // A plain pointer back to the field: the field holds the storage and the storage holds this
    // index, so a counted reference here would close a ring.
    I_FieldEx* mField;
};

class PatternStorage : public FldStorage {
public:
    using FldStorage::FldStorage;
    // Builds the index only if the field is flagged as indexed and has none yet, so a repeated
    // call keeps the existing index and its call count.
    void MakeNewIndexFile(bool, int) override {
        if ((mFlags & kFieldIndexed) && !mIndex) mIndex = new PatternIndex(mField);
    }
    // The cast holds because MakeNewIndexFile above puts a PatternIndex into mIndex. The result is
    // null for a field without an index.
    PatternIndex* get_Pattern() const { return static_cast<PatternIndex*>(mIndex.get()); }
};

// A string-like field over texts kept in memory; its prefix search is a
// scan that notes what it was asked.
class TextField : public ZPlainField, public I_FldString {
public:
    TextField(String name, std::vector<std::optional<std::string>> texts, std::uint32_t maxLength, bool isString)
        : ZPlainField(std::move(name)), mTexts(std::move(texts)), mMaxLength(maxLength), mIsString(isString) {}

    // One class plays both kinds of field: with mIsString false the string interface is not
    // offered, and a search has to treat the field as one without prefix search. A null lang falls
    // through to the base class.
    void* QueryInterface(unsigned int iid) const override {
        if (iid == I_FldString::kIID && mIsString) return static_cast<I_FldString*>(const_cast<TextField*>(this));
        if (iid == IID_I_Localizable && lang) return lang;
        return ZPlainField::QueryInterface(iid);
    }
    std::uint32_t get_MaxLength() const override { return mMaxLength; }
    std::uint32_t ReadValue(RecID id, I_Value* value) const override {
        // Record ids start at 1 and the texts at 0. An id of 0 or beyond the last text throws from
        // at().
        auto const& t = mTexts.at(id - 1);
        if (t) {
            value->put_String(t->c_str());
        } else {
            value->put_IsNull(true);
        }
        return 0;
    }

    bool get_IndexByWords() const override { return CheckFlags(kFieldIndexByWords); }
    void put_IndexByWords(bool) override {}
    bool get_IsSingleByte() const override { return false; }
    // The requested search kind is only noted, and the values are scanned whatever it is. The
    // comparison is on UTF-8 bytes and ignores lang, so "abc" does not find "ABC" here even when
    // the caller came from ILIKE.
    smart_ptr<BitSet> FindStartsWith(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                     ESearch search) const override {
        ++startsWithCalls;
        startsWithKind = search;
        std::string prefix = value->get_String(-1).toUtf8();
        struct Prefix : Predicate_Field {
            std::string text;
            // Starting rfind at position 0 lets it try that position alone, which makes it a
            // prefix test that does not search the rest of the text.
            bool operator()(I_Value const& v) const override { return v.get_String(-1).toUtf8().rfind(text, 0) == 0; }
        };
        smart_ptr<Prefix> pred(new Prefix);
        pred->text = prefix;
        return Find_NotIndexed(selection, smart_ptr<Predicate_Field const>(pred.get()), true, nullptr);
    }
    smart_ptr<BitSet> FindEndsWith(smart_ptr<I_Value const>, smart_ptr<BitSet>, ESearch) const override {
        return nullptr;
    }
    smart_ptr<BitSet> FindContains(smart_ptr<I_Value const>, smart_ptr<BitSet>, ESearch) const override {
        return nullptr;
    }
    String SplitToWords(String const&) const override { return String(); }

    // Borrowed from the test, neither owned nor counted by the field.
    I_Localizable* lang = nullptr;
    mutable int startsWithCalls = 0;
    mutable ESearch startsWithKind = kSearchScan;

protected:
    // Both values are TextValue whatever type and size are asked for, with room for 200 bytes,
    // well above the longest text used here.
    void MakeValue(std::uint32_t, std::uint16_t, I_PropertyContainer const*) override {
        mpValue = new TextValue(200);
        mpPrevValue = mpValue->Clone(false);
    }
    // Putting in a PatternStorage is what makes the cast in IndexOf valid.
    void MakeNewStorage(std::uint16_t flags) override {
        if (!mpStorage) mpStorage = new PatternStorage(this, get_TableEx()->get_Storage().get(), flags);
    }

private:
    std::vector<std::optional<std::string>> mTexts;
    std::uint32_t mMaxLength;
    bool mIsString;
};

// Language settings of their own; secondary strength ignores case.
class Lang : public Localizable_Imp {
public:
    explicit Lang(UColAttributeValue strength = UCOL_SECONDARY) : Localizable_Imp(true, true) {
        put_CollationAttribute(UCOL_STRENGTH, strength);
    }
    ORX_IMPLEMENT_REFCOUNT
    void* QueryInterface(unsigned int iid) const override {
        return iid == IID_I_Localizable ? static_cast<I_Localizable*>(const_cast<Lang*>(this)) : nullptr;
    }
    bool get_NeedSwap() const override { return false; }
};

// A text's record id is its position plus one, and the expected sets below use these ids: "ABC" is
// 4, the empty text 8, "a b c" 9, NULL 10 and "aXbY" 11.
std::vector<std::optional<std::string>> const kTexts = {
    "abc", "abcd", "xabc", "ABC", "a_c", "abc%", "ab", "", "a b c", std::nullopt, "aXbY",
};

// Makes fields over kTexts whose counters show which route a search took: startsWithCalls for the
// prefix search, likeCalls for the index, and neither of them for a scan of the values.
class PatternSearch : public FieldTest {
protected:
    // The fixture's list keeps the field alive after the local pointer goes, so the returned plain
    // pointer stays good as long as the list holds it. The list's size also gives each field its
    // own name.
    TextField* Make(std::uint16_t flags, std::uint32_t maxLength = 40, bool isString = true) {
        smart_ptr<TextField> f(new TextField(String::fromUtf8("t" + std::to_string(fields.size())), kTexts, maxLength, isString));
        f->FinishCreate(table.get(), kTypeFixedBinary, flags, nullptr);
        // Flags the field class would refuse (a hash index) are set as a
        // stored field would carry them.
        f->get_FldStorage()->put_Flags(flags);
        // This has to follow put_Flags, because the storage reads its flags to decide whether to
        // create the index.
        f->get_FldStorage()->MakeNewIndexFile(false, 0);
        fields.push_back(smart_ptr<I_FieldEx>(static_cast<I_FieldEx*>(f.get())));
        return f.get();
    }
    // The texts live in the fields, not in the table; the added records only give the table an id
    // for each entry of kTexts.
    void SetUp() override {
        FieldTest::SetUp();
        while (table->get_PhysicalRecordCount() < kTexts.size()) table->AddRecord();
    }
    // Each search gets a fresh pattern, because a prefix search cuts the value it is given: a
    // reused "abc%" would arrive the second time as "abc".
    static smart_ptr<I_Value> Pattern(char const* text) {
        smart_ptr<I_Value> v(new TextValue(200));
        v->put_String(text);
        return v;
    }
    static PatternIndex* IndexOf(TextField* f) {
        return static_cast<PatternStorage*>(f->get_FldStorage())->get_Pattern();
    }
};

TEST_F(PatternSearch, LikeAndRegExCasesGiveTheSameRecordsOnEveryRoute) {
    enum Op { kLike, kILike, kRegEx };
    struct Case {
        Op op;
        char const* pattern;
        // The sets hold for ILIKE too, as these fields have no language settings and compare
        // exactly. "_" finds nothing because no text is exactly one character long, and the empty
        // one is too short.
        std::set<RecID> expected;
        bool prefix;  // answered as a prefix search on a string field
    } const cases[] = {
        {kLike, "abc%", {1, 2, 6}, true},
        {kILike, "abc%", {1, 2, 6}, true},
        {kLike, "%", {1, 2, 3, 4, 5, 6, 7, 8, 9, 11}, false},  // also the empty text, never NULL
        {kLike, "a%b%", {1, 2, 6, 7, 9, 11}, false},
        {kLike, "a_c%", {1, 2, 5, 6}, false},
        {kLike, "%abc", {1, 3}, false},
        {kLike, "abc\\%", {6}, false},  // an escaped "%" is literal
        {kLike, "a\\_c", {5}, false},
        {kLike, "_", {}, false},
        {kLike, "ABC", {4}, false},
        {kRegEx, "b.d", {2}, false},
        {kRegEx, "c$", {1, 3, 5, 9}, false},  // anywhere in the value, exact case
        {kRegEx, "^a", {1, 2, 5, 6, 7, 9, 11}, false},
        {kRegEx, "[", {}, false},  // does not compile: matches nothing
    };
    // The hashed route has an index that must stay unasked: its keys cannot serve a prefix or a
    // pattern, so both fall back to scanning.
    struct Route {
        std::uint16_t flags;
        bool isString;
        bool indexAnswers;
    } const routes[] = {
        {0, true, false},
        {kFieldIndexed, true, true},
        {kFieldIndexed | kFieldIndexHashed, true, false},
        {0, false, false},
        {kFieldIndexed, false, true},
    };
    for (auto const& r : routes) {
        for (auto const& c : cases) {
            // A new field for each pair of route and case starts both counters at 0, so the checks
            // below see one search only.
            TextField* f = Make(r.flags, 40, r.isString);
            SCOPED_TRACE(testing::Message() << c.pattern << " flags " << r.flags << " string " << r.isString);
            smart_ptr<I_Value> p = Pattern(c.pattern);
            smart_ptr<BitSet> got = c.op == kRegEx ? f->FindRegEx(p, nullptr)
                                    : c.op == kLike ? f->FindLike(p, u'\\', nullptr)
                                                    : f->FindILike(p, u'\\', nullptr);
            EXPECT_EQ(Records(got), c.expected);
            // Records gives an empty set for a null answer, so the comparison above could not tell
            // null from an empty set; no match has to be null.
            if (c.expected.empty()) {
                EXPECT_EQ(got, nullptr);
            }
            // Three things must meet for the prefix search: the pattern's shape, the string
            // interface and an index that is not hashed, or none. On the indexed field without the
            // interface, "abc%" goes to the index as an ordinary pattern, giving 0 prefix searches
            // and 1 index call.
            bool prefix = c.prefix && r.isString && !(r.flags & kFieldIndexHashed);
            EXPECT_EQ(f->startsWithCalls, prefix ? 1 : 0);
            if (PatternIndex* index = IndexOf(f)) {
                EXPECT_EQ(index->likeCalls, r.indexAnswers && !prefix ? 1 : 0);
            }
        }
    }
}

TEST_F(PatternSearch, APrefixPatternIsCutAndSearchedWithTheIndexWhateverTheCallerAsked) {
    TextField* f = Make(kFieldIndexed);
    smart_ptr<I_Value> p = Pattern("abc%");
    EXPECT_EQ(Records(f->FindLike(p, u'\\', nullptr, kSearchScan)), (std::set<RecID>{1, 2, 6}));
    EXPECT_EQ(f->startsWithCalls, 1);
    // The caller asked for a scan, yet the prefix search is told to use the index.
    EXPECT_EQ(f->startsWithKind, kSearchUseIndex);
    EXPECT_EQ(p->get_String(-1).toUtf8(), "abc");

    struct Case {
        char const* pattern;
        // Only literal text followed by a single closing "%" is cut. "%" has no text before it,
        // "ab%%" has a second wildcard, and "abc" has none, so it is an exact match and not a
        // prefix.
        bool cut;
        char const* after;
    } const cases[] = {
        {"abc%", true, "abc"}, {"%", false, "%"},        {"a%b%", false, "a%b%"}, {"a_c%", false, "a_c%"},
        {"%abc", false, "%abc"}, {"abc", false, "abc"}, {"ab%%", false, "ab%%"},  {"", false, ""},
    };
    for (auto const& c : cases) {
        smart_ptr<I_Value> v = Pattern(c.pattern);
        EXPECT_EQ(CanBe_Optimized_To_StartWith(v, nullptr), c.cut) << c.pattern;
        // A pattern that is not cut must come back unchanged, since it is then matched as a whole.
        EXPECT_EQ(v->get_String(-1).toUtf8(), c.after) << c.pattern;
    }
    // A text pattern takes the language settings its prefix is compared by.
    smart_ptr<Lang> lang(new Lang);
    smart_ptr<Value_string> text(new Value_string(kTypeString, 40, nullptr, false));
    text->put_String(String("ab%"));
    // The temporary pointer refers to the same value object, so the cut and the language settings
    // are visible through text afterwards.
    EXPECT_TRUE(CanBe_Optimized_To_StartWith(smart_ptr<I_Value>(text.get()), lang.get()));
    EXPECT_EQ(text->get_Localizable(), lang.get());
    EXPECT_EQ(text->get_String(-1).toUtf8(), "ab");
}

// Each case changes one condition against a plain index on short values. No case may end as a
// prefix search: "abc%" appears only with an index by words, where it counts as one word and goes
// to the index as a pattern.
TEST_F(PatternSearch, TheIndexIsAskedOnlyWhenItCanAnswer) {
    struct Case {
        char const* what;
        std::uint16_t flags;
        std::uint32_t maxLength;
        bool regex;
        char const* pattern;
        ESearch kind;
        bool asked;
    } const cases[] = {
        {"plain index", kFieldIndexed, 40, false, "%abc", kSearchUseIndex, true},
        {"scan asked", kFieldIndexed, 40, false, "%abc", kSearchScan, false},
        {"long values", kFieldIndexed, 128, false, "%abc", kSearchUseIndex, false},
        {"words, one word", kFieldIndexed | kFieldIndexByWords, 40, false, "abc%", kSearchUseIndex, true},
        {"words, two words", kFieldIndexed | kFieldIndexByWords, 40, false, "a b%", kSearchUseIndex, false},
        {"regex, plain index", kFieldIndexed, 40, true, "b.d", kSearchUseIndex, true},
        {"regex, long values", kFieldIndexed, 200, true, "b.d", kSearchUseIndex, false},
        {"regex, words", kFieldIndexed | kFieldIndexByWords, 40, true, "b.d", kSearchUseIndex, false},
        {"regex, hash", kFieldIndexed | kFieldIndexHashed, 40, true, "b.d", kSearchUseIndex, false},
    };
    for (auto const& c : cases) {
        TextField* f = Make(c.flags, c.maxLength);
        smart_ptr<I_Value> p = Pattern(c.pattern);
        smart_ptr<BitSet> got = c.regex ? f->FindRegEx(p, nullptr, c.kind) : f->FindLike(p, u'\\', nullptr, c.kind);
        // Without this check, a count of 0 could mean that no index exists rather than that it was
        // passed over, and the next line would dereference null.
        ASSERT_NE(IndexOf(f), nullptr) << c.what;
        EXPECT_EQ(IndexOf(f)->likeCalls, c.asked ? 1 : 0) << c.what;
        EXPECT_EQ(f->startsWithCalls, 0) << c.what;
    }
}

// The index answers for all records and the result is then intersected: "%abc" gives 1 and 3, and
// the selection of 3 and 4 leaves 3. "%abcd" gives only 2, so nothing is left and the answer is
// null again.
TEST_F(PatternSearch, AnIndexAnswerIsCutToTheSelection) {
    TextField* f = Make(kFieldIndexed);
    smart_ptr<BitSet> selection(new BitSet(static_cast<RecID>(kTexts.size())));
    selection->Include(3);
    selection->Include(4);
    EXPECT_EQ(Records(f->FindLike(Pattern("%abc"), u'\\', selection)), (std::set<RecID>{3}));
    EXPECT_EQ(f->FindLike(Pattern("%abcd"), u'\\', selection), nullptr);
    EXPECT_EQ(Records(f->FindRegEx(Pattern("abc"), selection)), (std::set<RecID>{3}));
    // All three searches went to the index, the REGEX one included; a selection does not turn them
    // into scans.
    EXPECT_EQ(IndexOf(f)->likeCalls, 3);
}

// None of the patterns has the prefix form, since this field's own prefix search compares bytes
// and would hide the effect of the collation. At secondary strength "%X%" also finds "xabc",
// record 3.
TEST_F(PatternSearch, ILikeComparesThroughTheFieldsCollation) {
    smart_ptr<Lang> lang(new Lang);
    for (std::uint16_t flags : {std::uint16_t(0), std::uint16_t(kFieldIndexed)}) {
        TextField* f = Make(flags);
        f->lang = lang.get();
        struct Case {
            char const* pattern;
            std::set<RecID> like, ilike;
        } const cases[] = {
            {"%abc", {1, 3}, {1, 3, 4}},
            {"ABC", {4}, {1, 4}},
            {"%X%", {11}, {3, 11}},
            {"a%B%", {}, {1, 2, 4, 6, 7, 9, 11}},
        };
        for (auto const& c : cases) {
            EXPECT_EQ(Records(f->FindLike(Pattern(c.pattern), u'\\', nullptr)), c.like) << c.pattern << flags;
            EXPECT_EQ(Records(f->FindILike(Pattern(c.pattern), u'\\', nullptr)), c.ilike) << c.pattern << flags;
        }
    }
}

// An index keeps one key for texts its collation takes as equal ("é" and
// "e" + U+0301 at every strength), so a pattern test goes to it only when
// it compares code units; an index by words answers with its words.
TEST_F(PatternSearch, APatternTestAsksTheIndexOnlyWhereItsKeysAreTheTexts) {
    struct Case {
        // UCOL_DEFAULT serves as a marker here and is never passed to Lang.
        UColAttributeValue strength;  // UCOL_DEFAULT: no language settings
        bool regex, caseInsensitive, asked;
    } const cases[] = {
        {UCOL_SECONDARY, false, false, false}, {UCOL_SECONDARY, false, true, false},
        {UCOL_SECONDARY, true, false, false},  {UCOL_TERTIARY, false, false, false},
        {UCOL_TERTIARY, true, false, false},   {UCOL_IDENTICAL, false, false, false},
        {UCOL_IDENTICAL, true, false, false},  {UCOL_PRIMARY, false, true, false},
        {UCOL_DEFAULT, false, false, true},    {UCOL_DEFAULT, false, true, true},
        {UCOL_DEFAULT, true, false, true},
    };
    for (auto const& c : cases) {
        smart_ptr<Lang> lang(c.strength == UCOL_DEFAULT ? nullptr : new Lang(c.strength));
        TextField* f = Make(kFieldIndexed);
        f->lang = lang.get();
        // Neither pattern can be cut to a prefix, and the field is short with a plain index, so
        // the language settings alone decide whether the index is asked.
        smart_ptr<I_Value> p = Pattern(c.regex ? "abc$" : "%abc");
        if (c.regex)
            f->FindRegEx(p, nullptr);
        else if (c.caseInsensitive)
            f->FindILike(p, u'\\', nullptr);
        else
            f->FindLike(p, u'\\', nullptr);
        EXPECT_EQ(IndexOf(f)->likeCalls, c.asked ? 1 : 0) << c.strength << c.regex << c.caseInsensitive;
        // The settings are released at the end of this pass while the fixture still holds the
        // field, so the borrowed pointer is cleared first.
        f->lang = nullptr;
    }
}

TEST_F(PatternSearch, ANumberFieldMatchesTheTextOfItsValues) {
    for (std::uint16_t flags : {std::uint16_t(0), std::uint16_t(kFieldIndexed)}) {
        auto* field = static_cast<Field_Imp*>(NewField(flags ? "indexed" : "plain", kTypeLong, flags));
        for (RecID r = 1; r <= kTexts.size(); ++r) {
            // The values are 5 times the record id, so the sets follow from their digits: "1%"
            // finds 10 and 15 in records 2 and 3, "%5" the odd records, and "^[24]" finds 20, 25,
            // 40 and 45 in records 4, 5, 8 and 9.
            field->get_Value(kValueAccessNew)->put_Long(static_cast<int>(r * 5));  // 5, 10, ... 55
            field->WriteValue(r);
            field->AddToIndex(r);
            field->put_IsDirty(false);
        }
        ASSERT_EQ(field->get_Storage()->get_IndexFile(true) != nullptr, flags != 0);
        // Taken before the searches, so that only their own scans count in the difference below.
        std::uint64_t scans = field->get_Statistics().Get(Field_Statistics::kScans);
        smart_ptr<I_Value> p = Pattern("1%");
        EXPECT_EQ(Records(field->FindLike(p, u'\\', nullptr)), (std::set<RecID>{2, 3}));
        EXPECT_EQ(p->get_String(-1).toUtf8(), "1%");  // no prefix search for a number
        EXPECT_EQ(Records(field->FindILike(Pattern("%5"), u'\\', nullptr)), (std::set<RecID>{1, 3, 5, 7, 9, 11}));
        EXPECT_EQ(Records(field->FindRegEx(Pattern("^[24]"), nullptr)), (std::set<RecID>{4, 5, 8, 9}));
        // The index of numbers answers through the text of its keys.
        EXPECT_EQ(field->get_Statistics().Get(Field_Statistics::kScans) - scans, flags ? 0u : 3u);
    }
}

// The literal shapes ("abc", "abc%", "%abc", "%abc%") are compared without
// the general matcher; every pattern answers as the matcher does.
TEST(LikePredicates, EveryShapeAnswersAsTheMatcher) {
    // A fixed seed repeats the same patterns and texts on each run of a build, so a failure can be
    // reproduced.
    std::mt19937 rng(5);
    char16_t const alphabet[] = u"ab%_\\";
    // Lengths run from 0 to maxLength, so empty patterns and empty texts occur. The remainder by 5
    // leaves out the terminating zero that the alphabet array also holds.
    auto random = [&](std::size_t maxLength) {
        std::u16string s;
        for (std::size_t i = 0, n = rng() % (maxLength + 1); i < n; ++i) s += alphabet[rng() % 5];
        return s;
    };
    Value_string text(kTypeString, 20, nullptr, false), pattern(kTypeString, 20, nullptr, false);
    for (int round = 0; round < 3000; ++round) {
        std::u16string p = random(5);
        // Half the patterns are of the literal shapes.
        if (round % 2) {
            // The literal has 1 to 3 letters drawn from the first two entries, "a" and "b", so it
            // contains no wildcard or escape. Each "%" is then added or not on its own draw, which
            // yields all four shapes.
            std::u16string lit;
            for (std::size_t i = 0, n = 1 + rng() % 3; i < n; ++i) lit += alphabet[rng() % 2];
            p = (rng() % 2 ? u"%" : u"") + lit + (rng() % 2 ? u"%" : u"");
        }
        pattern.put_String(p.data(), p.data() + p.size());
        // Both predicates are built after the pattern is set and then serve eight texts, so a
        // result that depended on an earlier text would show up as a mismatch.
        Predicate_Field_Like_Value_String inPlace(pattern, u'\\', nullptr);
        Predicate_Field_Like_Value byString(pattern, u'\\', nullptr);
        for (int k = 0; k < 8; ++k) {
            std::u16string t = random(7);
            text.put_String(t.data(), t.data() + t.size());
            // The general matcher sets the expected answer. Only a result of 1 is a match;
            // anything else it returns, for instance on a pattern ending in a lone escape, counts
            // as no match for the predicates too.
            bool want = Like(t.data(), static_cast<unsigned>(t.size()), p.data(), static_cast<unsigned>(p.size()), u'\\') == 1;
            ASSERT_EQ(inPlace(text), want) << String(p.data(), static_cast<int>(p.size())).toUtf8() << " on "
                                           << String(t.data(), static_cast<int>(t.size())).toUtf8();
            ASSERT_EQ(byString(text), want);
        }
    }
}

}  // namespace
}  // namespace orx::test
