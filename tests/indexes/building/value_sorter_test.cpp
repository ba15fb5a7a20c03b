// Value sorters: items reach the index by value and then record id, one run
// per full buffer when the memory budget is small; the string sorters pack
// keys and gather words as a by-words index stores them; the factory picks
// the sorter by value type and its switches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "indexes/index_style.h"
#include "indexes/building/value_sorter.h"
#include "indexes/building/value_sorter_str.h"
#include "kernel/text/break_iterator_icu.h"
#include "kernel/errors/exceptions.h"
#include "tasks/task_manager.h"
#include "values/value_numeric.h"
#include "values/value_numeric_nullable.h"
#include "zshared/threads/thread_count.h"
#include "zshared/values/field_types.h"
#include "support/open_storage.h"

namespace orx {
namespace {

// A string value: index form [u8 units][units], at most 100 units; index
// forms compare by code units.
struct TextHolder {
    // A virtual member makes the type polymorphic, which the dynamic_cast in
    // RecordingIndex::Record needs.
    virtual ~TextHolder() = default;
    std::u16string text;
    bool isNull = false;
};

// The type code is a parameter so that one class can pose as a string, a text or a date-time
// before the factory; the string behaviour is the same for all three.
template <std::uint32_t kType>
class TestStr : public Value_Numeric<kType, vcStringType, policy_of<long long>>, public TextHolder {
    using Base = Value_Numeric<kType, vcStringType, policy_of<long long>>;

public:
    using Base::get_String;
    using Base::put_String;
    // With copy false the clone starts with an empty text.
    smart_ptr<I_Value> Clone(bool copy = true) const override {
        auto* v = new TestStr;
        if (copy) v->text = text;
        return v;
    }
    // The largest index form, 201 bytes: one count byte and 100 units of two bytes. The string
    // budget further down is reckoned with the same 201.
    std::uint32_t get_Allocated() const override { return 1 + 2 * 100; }
    // The length in use, not the largest one: a three-letter text takes 1 + 6 = 7 bytes. The gap
    // between the two is what dense packing gains.
    std::uint32_t get_ByteLengthForIndex() const override { return 1 + 2 * static_cast<std::uint32_t>(text.size()); }
    bool get_IsNull() const override { return isNull; }
    std::uint32_t CopyToIndex(void* out, bool) const override {
        auto* p = static_cast<unsigned char*>(out);
        // The count has to fit in one byte. The longest text these tests build is 25 units, five
        // words of three letters with a comma and a space after each.
        p[0] = static_cast<unsigned char>(text.size());
        std::memcpy(p + 1, text.data(), 2 * text.size());
        return get_ByteLengthForIndex();
    }
    void CopyFromIndex(void const* in, bool) override {
        auto const* p = static_cast<unsigned char const*>(in);
        // The text is sized first, so that the copy below has room for p[0] units.
        text.resize(p[0]);
        std::memcpy(text.data(), p + 1, 2 * text.size());  // index forms sit at any address
    }
    int CompareIndexValues(void const* a, void const* b, bool) const override {
        auto const* pa = static_cast<unsigned char const*>(a);
        auto const* pb = static_cast<unsigned char const*>(b);
        // Only the units both texts have are compared here. They are copied out by memcpy because
        // the form starts with one byte, so a unit may lie at an odd address.
        for (unsigned i = 0; i < pa[0] && i < pb[0]; ++i) {
            char16_t x, y;
            std::memcpy(&x, pa + 1 + 2 * i, 2);
            std::memcpy(&y, pb + 1 + 2 * i, 2);
            if (x != y) return x < y ? -1 : 1;
        }
        // With an equal common part the shorter text comes first: "ab" sorts before "abc", and the
        // empty text before all others.
        return pa[0] == pb[0] ? 0 : (pa[0] < pb[0] ? -1 : 1);
    }
    String get_String(int = -1) const override { return String(text.data(), static_cast<int>(text.size())); }
    void put_String(char16_t const* begin, char16_t const* end) override {
        // A null end means that the text runs up to its terminating zero.
        text.assign(begin, end ? end : begin + std::char_traits<char16_t>::length(begin));
    }
};

// Orders ASCII letters without case, for words that differ only by case.
class CaselessCollator : public I_Collator {
public:
    UColAttributeValue getAttribute(UColAttribute, int&) const override { return UCOL_DEFAULT; }
    void setAttribute(UColAttribute, UColAttributeValue, int&) override {}
    int compare(char16_t const* a, int na, char16_t const* b, int nb, int&) const override {
        // Both units are lowered before they are compared, so "Apple" and "apple" give 0, while
        // "app" against "Apple" falls through to the length test and gives -1.
        for (int i = 0; i < na && i < nb; ++i) {
            char16_t x = Lower(a[i]), y = Lower(b[i]);
            if (x != y) return x < y ? -1 : 1;
        }
        return na == nb ? 0 : (na < nb ? -1 : 1);
    }
    char16_t const* strstr(char16_t const*, int, char16_t const*, int, int&) const override { return nullptr; }
    // The collator has no state to compare, so equality is identity.
    bool get_IsEqual(I_Collator* other) override { return other == this; }
    UCollator* get_Imp() const override { return nullptr; }

private:
    // Upper and lower case ASCII letters lie 32 apart, as 'A' is 65 and 'a' is 97; other units
    // pass unchanged.
    static char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }
};

// One stored entry. A string entry leaves number at 0 and a numeric one leaves text empty, so the
// same comparisons serve both kinds of index.
struct Pair {
    std::u16string text;
    long long number = 0;
    RecID recID = 0;
    bool operator==(Pair const& o) const { return text == o.text && number == o.number && recID == o.recID; }
    // Text compares by code unit, as TestStr::CompareIndexValues does, then number, then record
    // id. Sorting the input with this operator thus gives the order expected of a sorter.
    bool operator<(Pair const& o) const {
        if (text != o.text) return text < o.text;
        if (number != o.number) return number < o.number;
        return recID < o.recID;
    }
};

// Records the pairs it is given, in order; counts NULLs; can fail on demand.
class RecordingIndex : public test::OpenStorage<I_Index>, public I_IndexByWords {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit RecordingIndex(I_Value* base) : base(base) {}
    // The by-words interface is handed out only while rules is set, so one class plays both a
    // plain and a by-words index. The cast to I_IndexByWords* must come before the conversion to
    // void*, since that base may lie at another address than the object itself.
    void* QueryInterface(unsigned int iid) const override {
        if (iid == I_IndexByWords::kIID && rules) return static_cast<I_IndexByWords*>(const_cast<RecordingIndex*>(this));
        return nullptr;
    }
    std::uint32_t get_ID() const override { return 1; }
    String get_Name() const override { return String("i"); }
    bool get_IsUnique() const override { return false; }
    void OpenIndex2(I_FieldEx*) override {}
    void ThrowOutIndex2(I_FieldEx*) override {}
    I_Value* get_BaseValue() const override { return base.get(); }

    void AddPair(I_Value const* value, RecID recID) override {
        // A NULL is counted before failAt is looked at, so it neither fails nor moves the place of
        // the failure.
        if (value->get_IsNull()) {
            ++nulls;
            return;
        }
        // failAt counts stored pairs from 1: with 3, two pairs are kept and the third call throws
        // before it records anything. Zero switches failing off.
        if (failAt && pairs.size() + 1 == failAt) throw xIndexError(0x83500);
        Record(value, recID);
    }
    bool AddPair_on_locked(I_Value const* value, RecID recID) override {
        // A failed expectation is reported and the pair is still recorded, so the later checks on
        // pairs keep their meaning.
        EXPECT_TRUE(locked) << "by-words pairs are stored under the index's mutex";
        if (failAt && pairs.size() + 1 == failAt) throw xIndexError(0x83500);
        Record(value, recID);
        return true;
    }
    // A plain flag that blocks nobody. It lets the tests see a pair stored outside the lock, and a
    // lock still held after a flush or an exception.
    void LockMutex() override { locked = true; }
    void UnlockMutex() override { locked = false; }

    bool get_IndexByWords() const override { return rules != nullptr; }
    IndexWordRules const* get_WordRules() const override { return rules; }

    // The pairs split into ascending runs.
    std::size_t Runs() const {
        std::size_t runs = pairs.empty() ? 0 : 1;
        // A new run starts wherever a pair is smaller than the one before it: numbers 1, 3, 2, 5,
        // 4 make three runs. Two flushes count as one run when the second happens to start no
        // lower than the first ended, so the result is a lower bound for the number of flushes.
        for (std::size_t i = 1; i < pairs.size(); ++i)
            if (pairs[i] < pairs[i - 1]) ++runs;
        return runs;
    }

    smart_ptr<I_Value> base;
    std::vector<Pair> pairs;
    std::size_t failAt = 0;
    int nulls = 0;
    bool locked = false;
    // Not owned: the rules live in the calling test and must outlast the use of the index.
    IndexWordRules const* rules = nullptr;

private:
    void Record(I_Value const* value, RecID recID) {
        Pair p;
        p.recID = recID;
        // I_Value does not derive from TextHolder, so this is a cast across the object and
        // succeeds just for values that have both bases, as TestStr does. For the numeric values
        // it gives null, and the number is read instead.
        if (auto const* holder = dynamic_cast<TextHolder const*>(value))
            p.text = holder->text;
        else
            p.number = value->get_LLong();
        pairs.push_back(p);
    }
};

class ValueSorterTest : public ::testing::Test {
protected:
    // The budget and the switches are globals. Resetting them here also covers a test that an
    // ASSERT ended early, which would otherwise pass its settings on to the next one.
    void TearDown() override {
        gValueSorter_MemoryLimit = 0;
        gIndex_Opt3_Allowed = true;
        gIndex_Opt4_Allowed = true;
    }

    // n numbers in [-50, 50] (many ties), record ids 1..n in a shuffled order.
    static std::vector<Pair> Numbers(std::size_t n, std::uint32_t seed) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<long long> key(-50, 50);
        std::vector<Pair> in(n);
        for (std::size_t i = 0; i < n; ++i) in[i] = Pair{{}, key(rng), static_cast<RecID>(i + 1)};
        // Ids are handed out in ascending order and then shuffled. Equal keys so arrive with their
        // ids mixed, and ascending ids in the result have to come from the sorter.
        std::shuffle(in.begin(), in.end(), rng);
        return in;
    }

    static void Feed(I_ValueSorter& sorter, std::vector<Pair> const& in) {
        // One value object serves all items, so the sorter has to take over the key during Add; a
        // kept pointer would show the last number for every item.
        Value_llong v;
        // Init comes before the first Add, and the final flush hands over whatever the last buffer
        // still holds.
        sorter.Init(in.size());
        for (Pair const& p : in) {
            v.put_LLong(p.number);
            sorter.Add(&v, p.recID);
        }
        sorter.FinalFlushToIndex();
    }
};

TEST_F(ValueSorterTest, AllItemsInOneBufferReachTheIndexInOneSortedRun) {
    std::vector<Pair> in = Numbers(3000, 1);
    std::vector<Pair> expected = in;
    std::sort(expected.begin(), expected.end());
    // The first pass takes the sorter the factory picks, the second builds the in-place one
    // directly. Both must give the same order.
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace);
        smart_ptr<RecordingIndex> index(new RecordingIndex(new Value_llong));
        smart_ptr<I_ValueSorter> sorter;
        if (inPlace)
            sorter = new ValueSorter_InPlace(index.get(), 0, false);
        else
            sorter = CreateValueSorter(index.get(), 0);
        ASSERT_TRUE(sorter);
        Feed(*sorter, in);
        EXPECT_EQ(index->pairs, expected) << "by value, equal values by ascending record id";
        EXPECT_FALSE(sorter->get_ByWords());
    }
}

TEST_F(ValueSorterTest, ASmallBudgetGivesOneSortedRunPerFullBuffer) {
    std::vector<Pair> in = Numbers(1000, 2);
    // The 12 is a 4-byte record id with an 8-byte number, the 8 is the pointer, so the budget is
    // 2000 bytes.
    gValueSorter_MemoryLimit = 100 * (12 + 8);  // 100 items with their pointers
    smart_ptr<RecordingIndex> index(new RecordingIndex(new Value_llong));
    smart_ptr<ValueSorter_InPlace> sorter(new ValueSorter_Indirect(index.get(), 0, false));
    // An empty round first: Init with zero items and a flush must leave the sorter fit for another
    // Init.
    Feed(*sorter, {});
    sorter->Init(in.size());
    // The budget sets the capacity, 2000 / 20 = 100, although Init announced 1000 items.
    EXPECT_EQ(sorter->get_Capacity(), 100u);
    EXPECT_TRUE(sorter->Invariant());
    Value_llong v;
    for (Pair const& p : in) {
        v.put_LLong(p.number);
        sorter->Add(&v, p.recID);
    }
    sorter->FinalFlushToIndex();
    ASSERT_EQ(index->pairs.size(), in.size());
    // Run n holds the inputs from n * 100 to n * 100 + 99, sorted among themselves only. A smaller
    // key that arrives later stays in its own run, so no order across runs is expected.
    for (std::size_t run = 0; run < 10; ++run) {
        std::vector<Pair> expected(in.begin() + run * 100, in.begin() + run * 100 + 100);
        std::sort(expected.begin(), expected.end());
        std::vector<Pair> got(index->pairs.begin() + run * 100, index->pairs.begin() + run * 100 + 100);
        EXPECT_EQ(got, expected) << "run " << run;
    }
}

TEST_F(ValueSorterTest, ABudgetBelowOneItemStillTakesEveryPair) {
    // Five bytes are less than the 20 of one item, so the sorter has to make room for at least
    // one. The order is left open here and only the number of pairs is checked.
    gValueSorter_MemoryLimit = 5;
    std::vector<Pair> in = Numbers(50, 3);
    smart_ptr<RecordingIndex> index(new RecordingIndex(new Value_llong));
    smart_ptr<I_ValueSorter> sorter = CreateValueSorter(index.get(), 0);
    Feed(*sorter, in);
    EXPECT_EQ(index->pairs.size(), in.size());
}

TEST_F(ValueSorterTest, EmptyFlushAndAFailingIndexLeaveTheSorterReusable) {
    smart_ptr<RecordingIndex> index(new RecordingIndex(new Value_llong));
    smart_ptr<ValueSorter_InPlace> sorter(new ValueSorter_Indirect(index.get(), 0, false));
    sorter->Init(10);
    // A flush right after Init, with no items added, must not reach the index.
    sorter->FinalFlushToIndex();
    EXPECT_TRUE(index->pairs.empty());

    Value_llong v;
    for (RecID r = 1; r <= 5; ++r) {
        // The keys are 9, 8, 7, 6, 5 for ids 1 to 5, so the sorted order is the reverse of the
        // order of arrival.
        v.put_LLong(10 - r);
        sorter->Add(&v, r);
    }
    // Records 5 and 4 are stored, then the third pair throws.
    index->failAt = 3;
    EXPECT_THROW(sorter->FinalFlushToIndex(), xIndexError);
    // The items go even though the flush failed. Were they kept, the next flush would store
    // records 5 and 4 a second time.
    EXPECT_EQ(sorter->get_Count(), 0u);
    EXPECT_EQ(index->pairs.size(), 2u);

    index->failAt = 0;
    // failAt is measured against the size of pairs, and the check below wants record 9 alone, so
    // the two stored pairs are cleared.
    index->pairs.clear();
    v.put_LLong(7);
    sorter->Add(&v, 9);
    sorter->FinalFlushToIndex();
    // Exactly one pair shows that nothing of the failed round was left behind.
    ASSERT_EQ(index->pairs.size(), 1u);
    EXPECT_EQ(index->pairs[0].recID, 9u);
}

TEST_F(ValueSorterTest, TheFactoryChoosesByTypeAndSwitches) {
    struct Case {
        I_Value* base;
        bool sorter;
    };
    for (Case c : {Case{new Value_llong, true}, Case{new Value_ullong, true}, Case{new Value_long, false},
                   Case{new Value_bool, false}, Case{new TestStr<kTypeString>, true},
                   Case{new TestStr<kTypeText>, true}, Case{new TestStr<kTypeDateTime>, false}}) {
        // The index takes the base value into its smart pointer, so the raw pointer in Case is
        // good only while this index lives.
        smart_ptr<RecordingIndex> index(new RecordingIndex(c.base));
        SCOPED_TRACE(c.base->get_Type());
        // A null result means that there is no sorter for the type, as for kTypeLong, kTypeBool
        // and kTypeDateTime values here.
        EXPECT_EQ(static_cast<bool>(CreateValueSorter(index.get(), 0)), c.sorter);
        gIndex_Opt3_Allowed = false;
        // With this switch off no type gets a sorter, not even those that had one a moment ago.
        EXPECT_FALSE(CreateValueSorter(index.get(), 0));
        gIndex_Opt3_Allowed = true;
    }
    smart_ptr<RecordingIndex> words(new RecordingIndex(new TestStr<kTypeString>));
    IndexWordRules rules(nullptr, nullptr, 0, String());
    // From here on the index reports itself as by words, and the factory must answer with a
    // by-words sorter.
    words->rules = &rules;
    smart_ptr<I_ValueSorter> s = CreateValueSorter(words.get(), 0);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->get_ByWords());
    // The first switch is on again at this point, so the null result is due to this one alone.
    gIndex_Opt4_Allowed = false;
    EXPECT_FALSE(CreateValueSorter(words.get(), 0));
    EXPECT_FALSE(CreateValueSorter(nullptr, 0));
}

TEST_F(ValueSorterTest, NullValuesAreHandedOverToBeCounted) {
    smart_ptr<RecordingIndex> index(new RecordingIndex(new TestStr<kTypeString>));
    smart_ptr<I_ValueSorter> sorter = CreateValueSorter(index.get(), 0);
    sorter->Init(3);
    TestStr<kTypeString> v;
    v.isNull = true;
    // A NULL has no key to sort, yet it must still reach AddPair, where it is counted and no pair
    // is made. The check comes after the flush, so it leaves open when the sorter passes it on.
    sorter->Add(&v, 1);
    sorter->FinalFlushToIndex();
    EXPECT_EQ(index->nulls, 1);
    EXPECT_TRUE(index->pairs.empty());
}

TEST_F(ValueSorterTest, StringsArePackedAndFlushedRunByRun) {
    std::mt19937 rng(4);
    std::vector<Pair> in;
    for (RecID r = 1; r <= 400; ++r) {
        // Lengths run from 0 to 11 over three letters, so empty and repeated strings occur and
        // ties by record id are tested too.
        std::u16string s(rng() % 12, u'a');
        for (auto& ch : s) ch = static_cast<char16_t>(u'a' + rng() % 3);
        in.push_back(Pair{s, 0, r});
    }
    // Budget 0 is the default and puts all 400 strings into one run. The other is 20 * 215 = 4300
    // bytes, reckoned with the largest index form of 201 bytes.
    for (std::uint64_t budget : {std::uint64_t(0), std::uint64_t(20 * (201 + 4 + 10))}) {
        SCOPED_TRACE(budget);
        gValueSorter_MemoryLimit = budget;
        smart_ptr<RecordingIndex> index(new RecordingIndex(new TestStr<kTypeString>));
        smart_ptr<I_ValueSorter> sorter = CreateValueSorter(index.get(), 0);
        ASSERT_TRUE(sorter);
        sorter->Init(in.size());
        TestStr<kTypeString> v;
        for (Pair const& p : in) {
            v.text = p.text;
            sorter->Add(&v, p.recID);
        }
        sorter->FinalFlushToIndex();
        std::vector<Pair> got = index->pairs;
        std::vector<Pair> expected = in;
        std::sort(expected.begin(), expected.end());
        if (budget == 0) {
            EXPECT_EQ(got, expected);
        } else {
            // Short strings pack densely: far more than 20 a buffer, yet several runs.
            EXPECT_GT(index->Runs(), 1u);
            // At 20 strings a buffer, 400 strings would need 20 buffers. Staying under 12 runs
            // takes well over 30 strings a buffer, which only storing them at their real length
            // allows.
            EXPECT_LT(index->Runs(), 12u);
            // Order holds within a run only, so both sides are sorted before they are compared; a
            // lost or doubled pair still shows.
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, expected);
        }
    }
}

class ByWordsTest : public ValueSorterTest {
protected:
    std::vector<Pair> Build(IndexWordRules const& rules, std::vector<std::u16string> const& texts) {
        smart_ptr<RecordingIndex> index(new RecordingIndex(new TestStr<kTypeText>));
        // Set before the factory is called, as it must find a by-words index.
        index->rules = &rules;
        smart_ptr<I_ValueSorter> sorter = CreateValueSorter(index.get(), 0);
        // An EXPECT, since the ASSERT macros return without a value and cannot stand in a function
        // that returns one.
        EXPECT_TRUE(sorter && sorter->get_ByWords());
        sorter->Init(texts.size());
        TestStr<kTypeText> v;
        RecID r = 0;
        for (auto const& t : texts) {
            v.text = t;
            // Record ids follow the position in texts, the first text being record 1.
            sorter->Add(&v, ++r);
        }
        sorter->FinalFlushToIndex();
        EXPECT_FALSE(index->locked);
        return index->pairs;
    }
    static Pair P(std::u16string w, RecID r) { return Pair{std::move(w), 0, r}; }
};

TEST_F(ByWordsTest, EachWordOnceWithItsRecordsInOrder) {
    IndexWordRules rules(CreateBreakIterator(nullptr), nullptr, 0, String());
    std::vector<Pair> got = Build(rules, {u"red fox", u"the red red hen", u"--"});
    // "red" stands twice in record 2 but gives one entry for it. A text without letters or digits,
    // "--", is kept as a word, and sorts first because '-' is below the letters.
    std::vector<Pair> expected{P(u"--", 3), P(u"fox", 1), P(u"hen", 2), P(u"red", 1), P(u"red", 2), P(u"the", 2)};
    EXPECT_EQ(got, expected);
}

TEST_F(ByWordsTest, IgnoredWordsAndShortWordsAreLeftOut) {
    // The length 2 drops words of up to two units, here "an" and "of"; the list drops "the", which
    // is too long for that rule.
    IndexWordRules rules(CreateBreakIterator(nullptr), nullptr, 2, String(u"the"));
    std::vector<Pair> got = Build(rules, {u"an end of the road", u"of an", u""});
    // A record whose words are all skipped keeps the empty word; an empty text is itself.
    std::vector<Pair> expected{P(u"", 2), P(u"", 3), P(u"end", 1), P(u"road", 1)};
    EXPECT_EQ(got, expected);
}

TEST_F(ByWordsTest, AStyleGivesTheIgnoreRules) {
    smart_ptr<IndexStyle> style(new IndexStyle(nullptr, String("s"), true, 1));
    style->Add(new Prop_IgnoreLength(2));
    style->Add(new Prop_IgnoreWords(String("road, the")));
    IndexWordRules rules = IndexWordRules::FromStyle(style.get(), nullptr);
    // "an" and "of" fall to the length, "the" and "road" to the list, which is split at its comma;
    // "end" is left.
    std::vector<Pair> got = Build(rules, {u"an end of the road"});
    EXPECT_EQ(got, std::vector<Pair>{P(u"end", 1)});
    IndexWordRules plain = IndexWordRules::FromStyle(nullptr, nullptr);
    // Without a style nothing is ignored, so two-letter words stay. They come out in word order,
    // "it" before "of", not in text order.
    EXPECT_EQ(Build(plain, {u"of it"}), (std::vector<Pair>{P(u"it", 1), P(u"of", 1)}));
}

TEST_F(ByWordsTest, AFailingIndexIsUnlockedAndTheWordsAreDropped) {
    IndexWordRules rules(nullptr, nullptr, 0, String());
    smart_ptr<RecordingIndex> index(new RecordingIndex(new TestStr<kTypeText>));
    index->rules = &rules;
    smart_ptr<ValueSorter_Indirect_StrByWords> sorter(new ValueSorter_Indirect_StrByWords(index.get(), 0, false));
    sorter->Init(2);
    TestStr<kTypeText> v;
    v.text = u"one two three";
    sorter->Add(&v, 1);
    // The words sort as "one", "three", "two", so "one" is stored and "three" throws while the
    // index is locked.
    index->failAt = 2;
    EXPECT_THROW(sorter->FinalFlushToIndex(), xIndexError);
    // The lock has to be released on the way out of the exception too, or the next flush could not
    // rely on it.
    EXPECT_FALSE(index->locked);
    EXPECT_EQ(sorter->get_WordCount(), 0u);

    index->failAt = 0;
    index->pairs.clear();
    v.text = u"four";
    sorter->Add(&v, 2);
    sorter->FinalFlushToIndex();
    // Only the word of record 2 may appear; "three" or "two" here would mean that the failed round
    // had survived.
    EXPECT_EQ(index->pairs, std::vector<Pair>{P(u"four", 2)});
}

TEST_F(ByWordsTest, WordsDifferingByCaseShareAnEntryUnderACaselessCollator) {
    CaselessCollator collator;
    // The rules get the collator by pointer. It is declared first and therefore destroyed after
    // them.
    IndexWordRules rules(CreateBreakIterator(nullptr), &collator, 0, String());
    std::vector<Pair> got = Build(rules, {u"Apple pie", u"apple APPLE"});
    // The two spellings in record 2 fall together, so there is one apple entry for each record and
    // one pie.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].recID, 1u);
    EXPECT_EQ(got[1].recID, 2u);
    // Which spelling represents the word is left open, so the texts are compared through the rules
    // and not unit by unit.
    EXPECT_TRUE(rules.Compare(got[0].text, u"apple") == 0 && rules.Compare(got[1].text, u"apple") == 0);
    EXPECT_EQ(got[2], P(u"pie", 1));
}

TEST_F(ByWordsTest, SameWordsAsRecordByRecordAlsoWhenTheBudgetFlushesEarly) {
    IndexWordRules rules(CreateBreakIterator(nullptr), nullptr, 1, String(u"and"));
    std::mt19937 rng(5);
    std::vector<std::u16string> vocabulary{u"a", u"and", u"cat", u"dog", u"emu", u"fig", u"gnu", u"hat", u"42"};
    std::vector<std::u16string> texts;
    for (int i = 0; i < 300; ++i) {
        std::u16string t;
        // Zero to five words, with repeats. Zero gives an empty text, which has an entry of its
        // own, the empty word.
        for (int w = static_cast<int>(rng() % 6); w > 0; --w) t += vocabulary[rng() % vocabulary.size()] + u", ";
        texts.push_back(t);
    }
    std::vector<Pair> expected;
    std::vector<std::u16string> words;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The vector is not cleared between texts, so the expected pairs are right only because
        // Split replaces its content.
        rules.Split(texts[i].data(), texts[i].data() + texts[i].size(), words);
        for (auto const& w : words) expected.push_back(P(w, static_cast<RecID>(i + 1)));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Build(rules, texts), expected);

    // A budget this small makes the sorter flush before the last text. The order is then no longer
    // global, and sorting first compares just which pairs were stored and how often.
    gValueSorter_MemoryLimit = 2000;
    std::vector<Pair> got = Build(rules, texts);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
}

TEST_F(ValueSorterTest, SortingOnWorkerTasksGivesTheSameOrder) {
    SetOptimalThreadCountOverride(8);
    gTaskManager = new Task_Manager;
    std::vector<Pair> in = Numbers(4096, 6);
    std::vector<Pair> expected = in;
    std::sort(expected.begin(), expected.end());
    // From the threshold on the pointers go to worker tasks; one fewer stays.
    for (std::uint64_t threshold : {std::uint64_t(4096), std::uint64_t(4097)}) {
        SCOPED_TRACE(threshold);
        gQSort_ItemsToUseThreads = threshold;
        smart_ptr<RecordingIndex> index(new RecordingIndex(new Value_llong));
        smart_ptr<I_ValueSorter> sorter = CreateValueSorter(index.get(), 0);
        Feed(*sorter, in);
        EXPECT_EQ(index->pairs, expected);
    }
    // TearDown does not touch these three globals, so the test puts them back itself.
    gTaskManager = nullptr;
    SetOptimalThreadCountOverride(0);
    gQSort_ItemsToUseThreads = 65536;
}

// A million values through a small budget: every buffer reaches the index
// as one sorted run, nothing is lost, NULLs are only counted.
class MillionValuesTest : public ValueSorterTest {
protected:
#if defined(NDEBUG) && !defined(ZK_SANITIZED)
    static constexpr RecID kRecords = 1000000;
#else
    // Checked and sanitized builds run a tenth, as the full run takes them many seconds.
    static constexpr RecID kRecords = 100000;
#endif

    // Checks that pairs [run * capacity, ...) are each sorted and that all
    // of them are the non-null input.
    static void ExpectRuns(std::vector<Pair>& got, std::vector<Pair> expected, std::size_t capacity) {
        // A failed ASSERT leaves only this function, not the test that called it.
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t start = 0; start < got.size(); start += capacity) {
            // The last run may be shorter than the capacity, so its end is cut to the number of
            // pairs.
            auto end = got.begin() + static_cast<std::ptrdiff_t>(std::min(got.size(), start + capacity));
            ASSERT_TRUE(std::is_sorted(got.begin() + static_cast<std::ptrdiff_t>(start), end)) << "run at " << start;
        }
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        // Comparing inside EXPECT_TRUE keeps a failure from printing both vectors, as EXPECT_EQ
        // would try to.
        EXPECT_TRUE(got == expected);
    }
};

TEST_F(MillionValuesTest, Numbers) {
    gValueSorter_MemoryLimit = kRecords;  // about a twentieth of the items at once
    smart_ptr<RecordingIndex> index(new RecordingIndex(new Value_llong_null));
    smart_ptr<ValueSorter_InPlace> sorter(new ValueSorter_Indirect(index.get(), 0, false));
    sorter->Init(kRecords);
    // With a million records this is 1000000 / 20 = 50000 items a buffer.
    ASSERT_EQ(sorter->get_Capacity(), kRecords / (12 + 8));
    index->pairs.reserve(kRecords);
    std::mt19937_64 rng(7);
    std::vector<Pair> expected;
    expected.reserve(kRecords);
    Value_llong_null v;
    for (RecID r = 1; r <= kRecords; ++r) {
        if (r % 10 == 0) {
            // The same value object goes on to the next record, so put_LLong has to lift the NULL
            // again; otherwise more than a tenth would be counted as NULL.
            v.put_IsNull(true);
        } else {
            v.put_LLong(static_cast<long long>(rng() % 100000) - 50000);
            expected.push_back(Pair{{}, v.get_LLong(), r});
        }
        sorter->Add(&v, r);
    }
    sorter->FinalFlushToIndex();
    EXPECT_EQ(index->nulls, static_cast<int>(kRecords / 10));
    // Runs are looked for at multiples of the capacity. That fits only if a NULL takes up no place
    // in a buffer: the 900000 numbers of a million records make 18 full runs.
    ExpectRuns(index->pairs, std::move(expected), sorter->get_Capacity());
}

// A quarter of the million keeps the suite quick; bench_value_sorter runs
// the whole million.
TEST_F(MillionValuesTest, StringsAndWords) {
    // Hides the constant of the fixture. The qualified name is needed because the bare one would
    // already mean the constant being declared.
    constexpr RecID kRecords = MillionValuesTest::kRecords / 4;
    gValueSorter_MemoryLimit = kRecords;
    std::mt19937 rng(8);
    std::vector<std::u16string> texts(kRecords);
    for (auto& t : texts) {
        t.assign(1 + rng() % 6, u'a');
        for (auto& ch : t) ch = static_cast<char16_t>(u'a' + rng() % 26);
        // About half of the texts get a second word from their own first letters, "abcd" becoming
        // "abcd ab". A one-letter text gives "a a", the same word twice.
        if (rng() % 2) t += u" " + t.substr(0, 2);
    }
    {
        smart_ptr<RecordingIndex> index(new RecordingIndex(new TestStr<kTypeString>));
        smart_ptr<I_ValueSorter> sorter = CreateValueSorter(index.get(), 0);
        sorter->Init(kRecords);
        TestStr<kTypeString> v;
        for (RecID r = 1; r <= kRecords; ++r) {
            v.text = texts[r - 1];
            sorter->Add(&v, r);
        }
        sorter->FinalFlushToIndex();
        std::vector<Pair> got = index->pairs;
        ASSERT_EQ(got.size(), std::size_t(kRecords));
        EXPECT_GT(index->Runs(), 1u);
        std::sort(got.begin(), got.end());
        // A sample of every 9973rd record, 26 lookups for 250000 records. The binary search relies
        // on the sort just above.
        for (RecID r = 1; r <= kRecords; r += 9973)
            EXPECT_TRUE(std::binary_search(got.begin(), got.end(), Pair{texts[r - 1], 0, r}));
    }
    {
        // Words by letters and digits alone, so that the million stays quick.
        IndexWordRules rules(nullptr, nullptr, 1, String());
        smart_ptr<RecordingIndex> index(new RecordingIndex(new TestStr<kTypeText>));
        index->rules = &rules;
        smart_ptr<I_ValueSorter> sorter = CreateValueSorter(index.get(), 0);
        ASSERT_TRUE(sorter->get_ByWords());
        sorter->Init(kRecords);
        TestStr<kTypeText> v;
        std::vector<Pair> expected;
        std::vector<std::u16string> words;
        for (RecID r = 1; r <= kRecords; ++r) {
            v.text = texts[r - 1];
            sorter->Add(&v, r);
            // The expected words come from the same rules the index holds, so the test checks that
            // the sorter loses or doubles none, not how a text is split.
            rules.Split(v.text.data(), v.text.data() + v.text.size(), words);
            for (auto& w : words) expected.push_back(Pair{w, 0, r});
        }
        sorter->FinalFlushToIndex();
        EXPECT_GT(index->Runs(), 1u) << "the budget flushes words early";
        // The index is not read again, so its pairs are moved out and not copied.
        std::vector<Pair> got = std::move(index->pairs);
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_TRUE(got == expected);
    }
}

}  // namespace
}  // namespace orx
