// The string index beyond the model: text searches under a collator,
// by-words indexing under the style's rules, words of a text, the factory
// kinds, the by-words sorter flushing into it, and damaged pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "indexes/index_factory.h"
#include "indexes/pages/index_string_page.h"
#include "indexes/kinds/index_string.h"
#include "indexes/index_style.h"
#include "indexes/building/value_sorter.h"
#include "kernel/text/converter_icu.h"
#include "kernel/errors/exceptions.h"
#include "kernel/text/like.h"
#include "kernel/locale/standalone_localizable.h"
#include "kernel/text/regex.h"
#include "storage/volume/cache_fixture.h"
#include "values/value_raw.h"
#include "zshared/streams/string_stream.h"
#include "zshared/values/value_string.h"

namespace orx {
namespace {

// Runs the string index through hand-made cases whose answers depend on collation strength, index
// style or converter. The fixture's Make builds a locale, an empty file, a base value and an index
// in one go, and Text clones that base so that keys and search texts compare under the same
// collator as the index. Tests with a table call Make again for each row, because the strength or
// style is fixed when the index is made. Many end with the index's own diagnosis, which looks at
// the pages rather than at the answers.
smart_ptr<IndexStyle> ByWordsStyle(std::uint32_t ignoreLength, char16_t const* ignoreWords) {
    smart_ptr<IndexStyle> style(new IndexStyle(nullptr, String("s"), true, 1));
    style->Add(new Prop_Simple(String("bywords"), 1LL));
    // A zero length or a null list adds no property, so the style then has no such rule.
    if (ignoreLength) style->Add(new Prop_IgnoreLength(ignoreLength));
    if (ignoreWords) style->Add(new Prop_IgnoreWords(String(ignoreWords)));
    return style;
}

// 0 means that no xException was thrown, so a test that expects a refusal fails when the call is
// accepted.
std::uint32_t CodeOf(std::function<void()> const& f) {
    try {
        f();
    } catch (xException const& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

// One string index over an in-memory file with a page cache.
class StringIndexTest : public ::testing::Test {
protected:
    // With a kind the index comes from the general factory and unique is not used, since the kind
    // itself says which it is; without one the string index is made directly and unique decides.
    // Each call starts from an empty file.
    void Make(UColAttributeValue strength, IndexStyle* style = nullptr, bool unique = false,
              std::uint32_t kind = 0, I_Converter* converter = nullptr) {
        // The old index is closed before its locale and file are replaced.
        if (index && index->get_IsOpen()) index->Close();
        locale = new StandaloneLocalizable("en_US", strength);
        file = new test::TestFile();
        test::Attach(file, cache);
        // Carries the locale and the maximum length of 2044; Text clones it for each key, and the
        // index is made from it.
        base = internal::CreateValue_String(0, 2044, locale.get(), false);
        if (kind)
            index = CreateIndex(kind, nullptr, base, smart_ptr<I_File>(file.get()), 1, String(u"idx"),
                                smart_ptr<I_IndexStyle>(style), converter);
        else
            index = CreateIndex_NotUnique_String(base, nullptr, smart_ptr<I_File>(file.get()), 1, String(u"idx"),
                                                 style, unique, converter);
        index->Create();
    }
    void TearDown() override {
        if (index && index->get_IsOpen()) index->Close();
    }
    smart_ptr<I_Value> Text(std::u16string const& s) {
        smart_ptr<I_Value> v = base->Clone(false);
        v->put_String(s.data(), s.data() + s.size());
        return v;
    }
    void Add(std::u16string const& s, RecID r) { index->AddPair(Text(s).get(), r); }
    void Delete(std::u16string const& s, RecID r) { index->DeletePair(Text(s).get(), r); }
    // Record ids start at 1; the index refuses 0. A null set gives an empty list, so tests that
    // care about null check it apart.
    static std::vector<RecID> Ids(smart_ptr<BitSet> const& set) {
        std::vector<RecID> ids;
        if (!set) return ids;
        for (RecID r = 1; r <= set->get_MaxValue(); ++r)
            if (set->Contains(r)) ids.push_back(r);
        return ids;
    }
    // The ids are sorted here, so a test can list its expected records in ascending order whatever
    // order the index gives.
    std::vector<RecID> Find(std::u16string const& s) {
        ArraySet found;
        std::uint32_t limit = 0xFFFFFFFF;
        index->FindValue(*Text(s), found, limit);
        std::vector<RecID> ids(found.begin(), found.end());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // The report goes to a stream that is dropped; only the verdict is used.
    bool DiagnoseOK() {
        smart_ptr<String_Stream> out = new String_Stream();
        return index->Diagnose(smart_ptr<I_OStream>(out.get()), 3);
    }

    // Declared first and so destroyed last, after the index and the file attached to it.
    Cache cache{64 * 4096, 4096, Cache::kMain};
    smart_ptr<StandaloneLocalizable> locale;
    smart_ptr<test::TestFile> file;
    smart_ptr<I_Value> base;
    smart_ptr<I_Index> index;
};

enum Search { kStarts, kEnds, kContains };

struct SearchCase {
    UColAttributeValue strength;
    Search search;
    std::u16string text;
    std::vector<RecID> expected;
    bool null;  // the answer is no set at all
};

TEST_F(StringIndexTest, TextSearchesFollowTheCollator) {
    // 1 abc, 2 Abc, 3 abd, 4 xab, 5 b, 6 (empty), 7 élan, 8 elephant
    std::vector<std::u16string> keys = {u"abc", u"Abc", u"abd", u"xab", u"b", u"", u"\u00e9lan", u"elephant"};
    std::vector<SearchCase> cases = {
        {UCOL_TERTIARY, kStarts, u"ab", {1, 3}, false},  // Abc lies in the range but fails the test
        {UCOL_SECONDARY, kStarts, u"ab", {1, 2, 3}, false},
        {UCOL_PRIMARY, kStarts, u"el", {7, 8}, false},
        {UCOL_TERTIARY, kStarts, u"el", {8}, false},
        {UCOL_TERTIARY, kStarts, u"", {6}, false},  // the empty prefix compares whole keys
        {UCOL_TERTIARY, kStarts, u"zz", {}, true},
        {UCOL_TERTIARY, kStarts, u"ABD", {}, false},  // abd is in the primary range, fails the test
        {UCOL_TERTIARY, kEnds, u"bc", {1, 2}, false},
        {UCOL_TERTIARY, kEnds, u"BC", {}, true},
        {UCOL_SECONDARY, kEnds, u"BC", {1, 2}, false},
        {UCOL_TERTIARY, kContains, u"ab", {1, 3, 4}, false},
        {UCOL_SECONDARY, kContains, u"AB", {1, 2, 3, 4}, false},
        {UCOL_TERTIARY, kContains, u"eph", {8}, false},
        {UCOL_TERTIARY, kContains, u"q", {}, true},
    };
    for (auto const& c : cases) {
        Make(c.strength);
        // Record ids are positions in the list plus one, which the expected lists rely on.
        for (std::size_t i = 0; i < keys.size(); ++i) Add(keys[i], static_cast<RecID>(i + 1));
        smart_ptr<I_Value> v = Text(c.text);
        smart_ptr<BitSet> got = c.search == kStarts ? index->FindStartsWith(*v, 10)
                                : c.search == kEnds ? index->FindEndsWith(*v, 10)
                                                    : index->FindContains(*v, 10);
        std::string what = String(c.text).toUtf8() + " search " + std::to_string(c.search) + " strength " +
                           std::to_string(c.strength);
        // The null check is needed beside the next one, because Ids turns null and an empty set
        // into the same list.
        EXPECT_EQ(got == nullptr, c.null) << what;
        EXPECT_EQ(Ids(got), c.expected) << what;
    }
}

TEST_F(StringIndexTest, SearchesOfAnIndexWithoutPagesAnswerNothing) {
    Make(UCOL_TERTIARY);
    smart_ptr<I_Value> v = Text(u"a");
    EXPECT_EQ(index->FindStartsWith(*v, 10), nullptr);
    EXPECT_EQ(index->FindEndsWith(*v, 10), nullptr);
    EXPECT_EQ(index->FindContains(*v, 10), nullptr);
}

TEST_F(StringIndexTest, StartsWithWalksManyPagesAndLeavesTheStrengthAsItWas) {
    Make(UCOL_TERTIARY);
    std::vector<RecID> expected;
    for (RecID r = 1; r <= 3000; ++r) {
        // The key is a prefix, 40 equal letters and the record number: r = 27 gives pre, forty
        // times b, then 27. The letters make the keys long enough to fill many pages, and the
        // number keeps them all different.
        std::u16string key = (r % 3 == 0 ? u"pre" : u"pro") + std::u16string(40, u'a' + r % 26) +
                             std::u16string(String(std::to_string(r).c_str()).c_str());
        Add(key, r);
        if (r % 3 == 0) expected.push_back(r);
    }
    // Without this many pages the search would not show that it moves from page to page.
    ASSERT_GT(index->get_DataPageCount(), 10u);
    EXPECT_EQ(Ids(index->FindStartsWith(*Text(u"pre"), 4000)), expected);
    int err = 0;
    // The collator is shared with the locale, and a prefix search works with a primary range, so
    // the tertiary strength must be in place again afterwards or later comparisons would change.
    EXPECT_EQ(locale->get_Collator()->getAttribute(UCOL_STRENGTH, err), UCOL_TERTIARY);
    EXPECT_TRUE(DiagnoseOK());
}

TEST_F(StringIndexTest, TextSearchesLoadEveryRecordOfAKeyThatFillsPages) {
    Make(UCOL_TERTIARY);
    std::vector<RecID> hot;
    for (RecID r = 1; r <= 2600; ++r) {
        // Every fifth record gets a key of its own: 520 cold keys against 2,080 records of hot. At
        // four bytes an id, those take 8,320 bytes, more than two pages of 4096, so a search must
        // go on through pages that repeat the same key.
        if (r % 5 == 0) {
            Add(u"cold" + std::u16string(String(std::to_string(r).c_str()).c_str()), r);
        } else {
            Add(u"hot", r);
            hot.push_back(r);
        }
    }
    ASSERT_GT(index->get_DataPageCount(), 2u);
    EXPECT_EQ(Ids(index->FindStartsWith(*Text(u"ho"), 3000)), hot);
    EXPECT_EQ(Ids(index->FindEndsWith(*Text(u"ot"), 3000)), hot);
    // Both cold and hot contain an o, so every record matches; the h of the next search is in hot
    // alone.
    EXPECT_EQ(Ids(index->FindContains(*Text(u"o"), 3000)).size(), 2600u);
    EXPECT_EQ(Ids(index->FindContains(*Text(u"h"), 3000)), hot);
}

// After insertions and deletions all over the pages, every data page walks
// from its header to its record ids in whole entries, its counts add up,
// and the bytes between the entries and the record ids are zero.
TEST_F(StringIndexTest, PagesKeepWholeEntriesAndZeroFreeSpace) {
    Make(UCOL_TERTIARY);
    std::mt19937 rng(5);
    std::map<RecID, std::u16string> live;
    for (RecID r = 1; r <= 4000; ++r) {
        if (!live.empty() && rng() % 3 == 0) {
            // Picks a random id and takes the first live record at or after it, going round to the
            // first one when there is none.
            auto it = live.lower_bound(static_cast<RecID>(rng() % r + 1));
            if (it == live.end()) it = live.begin();
            Delete(it->second, it->first);
            live.erase(it);
            // A step that deletes adds nothing, so its r is never used and the ids have gaps.
            continue;
        }
        // One letter repeated 0 to 119 times; together with the keys cleared below, many records
        // share the empty key.
        std::u16string key(rng() % 120, static_cast<char16_t>(u'a' + rng() % 26));
        if (rng() % 4 == 0) key.clear();
        Add(key, r);
        live[r] = key;
    }
    auto* imp = static_cast<Index_Imp*>(index.get());
    Index_Page_imp* page = imp->get_DataPage();
    std::uint64_t records = 0;
    // Data pages start right after the catalog pages and run to the last logical page.
    for (std::uint32_t L = imp->CatalogPages() + 1; L <= imp->get_LogicalPageCount(); ++L) {
        ASSERT_TRUE(page->GoToLogicalPage(L, false));
        char const* d = page->get_Data();
        // A data page starts with two 16-bit counts, entries and then records. The entries follow
        // from offset 4, each a key and a 32-bit count of its records, and the record ids fill the
        // end of the page at four bytes each.
        std::uint32_t vc = index_bytes::Load16(d), rc = index_bytes::Load16(d + 2), off = 4, sum = 0;
        // Must hold before end is computed: with more ids than fit, the unsigned subtraction would
        // wrap to a huge value. Ten records give end = 4056.
        ASSERT_LE(4 + 4 * rc, 4096u) << L;
        std::uint32_t end = 4096 - 4 * rc;
        for (std::uint32_t i = 0; i < vc; ++i) {
            std::uint32_t size = Index_String_Page::KeyBytes(d + off, Index_String_Page::KeyPrefix::kByte, false, end - off);
            // The 4 is the entry's record count, which must also lie before the ids; the next line
            // reads it.
            ASSERT_LE(off + size + 4, end) << L << " " << i;
            sum += index_bytes::Load32(d + off + size);
            off += size + 4;
        }
        EXPECT_EQ(sum, rc) << L;
        for (std::uint32_t k = off; k < end; ++k) ASSERT_EQ(d[k], 0) << L << " at " << k;
        records += rc;
    }
    // Each live record is stored once, so the pages' record counts add up to the size of the
    // model.
    EXPECT_EQ(records, live.size());
    EXPECT_TRUE(DiagnoseOK());
}

TEST_F(StringIndexTest, ABinaryKeyThatCannotFitAPageIsRefused) {
    // Set up by hand, because Make builds text indexes only.
    file = new test::TestFile();
    test::Attach(file, cache);
    smart_ptr<I_Value> big = new Value_fixedbinary(5000);
    index = CreateIndex_NotUnique_String(big, nullptr, smart_ptr<I_File>(file.get()), 1, String(u"b"), nullptr, false,
                                         nullptr);
    index->Create();
    smart_ptr<I_Value> v = big->Clone(false);
    // 4090 bytes of key, 4 of page header, 4 of entry count and 4 for one id come to 4102, more
    // than a page of 4096 holds.
    std::string bytes(4090, 'x');
    v->put_String(bytes.data(), bytes.data() + bytes.size());
    EXPECT_EQ(CodeOf([&] { index->AddPair(v.get(), 1); }), 0x83500u);
    // The refusal comes without counting the record, and the index still takes the shorter key
    // that follows.
    EXPECT_EQ(index->get_RecordCount(), 0u);
    bytes.resize(2000);
    v->put_String(bytes.data(), bytes.data() + bytes.size());
    index->AddPair(v.get(), 1);
    EXPECT_EQ(index->get_RecordCount(), 1u);
}

// With a converter keys are the bytes of its encoding: a code page keeps a
// character in one byte, so longer texts stay apart, and every key reads
// back as text into any text value.
TEST_F(StringIndexTest, KeysOfAConverterAreItsBytesAndReadBackAsText) {
    Converter_ICU latin1("ISO-8859-1");
    smart_ptr<IndexStyle> style = ByWordsStyle(0, nullptr);
    // Both rounds expect the same keys, since each text here is a single word or empty and the
    // style skips nothing.
    for (IndexStyle* s : {static_cast<IndexStyle*>(nullptr), style.get()}) {
        Make(UCOL_TERTIARY, s, false, kIndexKindString, &latin1);
        std::u16string longA(200, u'x'), longB(200, u'x');
        longA += u"a";
        longB += u"b";
        Add(u"caf\u00e9", 1);
        Add(longA, 2);
        Add(longB, 3);
        Add(u"", 4);
        EXPECT_EQ(Find(u"caf\u00e9"), (std::vector<RecID>{1}));
        EXPECT_EQ(Find(longA), (std::vector<RecID>{2}));  // 201 characters still tell them apart
        EXPECT_EQ(Find(longB), (std::vector<RecID>{3}));
        EXPECT_EQ(Ids(index->FindStartsWith(*Text(u"ca"), 10)), (std::vector<RecID>{1}));
        EXPECT_EQ(Ids(index->FindEndsWith(*Text(u"\u00e9"), 10)), (std::vector<RecID>{1}));
        smart_ptr<I_IndexIterator> it = index->MakeNewIndexIterator();
        // A value without a locale and of another length than the base: the iterator has to turn
        // the stored bytes back into text for it. 300 characters are enough for the longest key of
        // 201.
        smart_ptr<I_Value> plain = internal::CreateValue_String(0, 300, nullptr, false);
        std::vector<std::string> keys;
        for (RecID r = it->FirstPair(); r != 0; r = it->NextPair()) {
            it->get_Value(*plain);
            keys.push_back(plain->get_String().toUtf8().substr(0, 6));
        }
        EXPECT_EQ(keys, (std::vector<std::string>{"", "caf\xC3\xA9", "xxxxxx", "xxxxxx"}));
        EXPECT_TRUE(DiagnoseOK());
        smart_ptr<I_ValueSorter> sorter = CreateValueSorter(index, 2);
        ASSERT_NE(sorter, nullptr);
        sorter->Init(2);
        sorter->Add(Text(u"na\u00efve").get(), 5);
        sorter->Add(Text(u"caf\u00e9").get(), 6);
        // The sorter's records are searched for only after this flush has put them into the index.
        sorter->FinalFlushToIndex();
        EXPECT_EQ(Find(u"na\u00efve"), (std::vector<RecID>{5}));
        // Record 6 joins the key that record 1 already has, so a flush merges into existing
        // entries.
        EXPECT_EQ(Find(u"caf\u00e9"), (std::vector<RecID>{1, 6}));
        EXPECT_TRUE(DiagnoseOK());
    }
}

struct WordsCase {
    std::uint32_t ignoreLength;
    char16_t const* ignoreWords;
    UColAttributeValue strength;
    std::u16string text;
    std::vector<std::u16string> stored;  // the keys in order
};

TEST_F(StringIndexTest, ByWordsStoresTheWordsTheStyleLeaves) {
    // A length of 3 skips words of up to three letters, so big goes too. Repeated words are stored
    // once, in the spelling met first when only the case differs, and the keys come out in
    // collation order rather than text order.
    std::vector<WordsCase> cases = {
        {3, nullptr, UCOL_TERTIARY, u"a big elephant", {u"elephant"}},
        {0, nullptr, UCOL_SECONDARY, u"The the THE", {u"The"}},
        {0, u"the", UCOL_TERTIARY, u"thx the", {u"thx"}},        // the list matches exactly
        {0, u"the", UCOL_SECONDARY, u"The the", {u"The"}},       // by code units, not the collator
        {0, nullptr, UCOL_TERTIARY, u"...", {u"..."}},            // no word: the whole text
        {3, nullptr, UCOL_TERTIARY, u"a an", {u""}},              // every word skipped: the empty word
        {0, nullptr, UCOL_TERTIARY, u"b a b", {u"a", u"b"}},
    };
    for (auto const& c : cases) {
        smart_ptr<IndexStyle> style = ByWordsStyle(c.ignoreLength, c.ignoreWords);
        Make(c.strength, style.get());
        Add(c.text, 7);
        std::string what = String(c.text).toUtf8();
        std::vector<std::u16string> keys;
        smart_ptr<I_IndexIterator> it = index->MakeNewIndexIterator();
        smart_ptr<I_Value> key = base->Clone(false);
        // FirstPair and NextPair return 0 at the end, which is no valid record id.
        for (RecID r = it->FirstPair(); r != 0; r = it->NextPair()) {
            EXPECT_EQ(r, 7u) << what;
            it->get_Value(*key);
            String s = key->get_String();
            keys.emplace_back(s.c_str(), s.c_str() + s.length());
        }
        EXPECT_EQ(keys, c.stored) << what;
        // Records are counted, not words: b a b makes two keys but one record.
        EXPECT_EQ(index->get_RecordCount(), 1u) << what;
        // The delete gets the whole text again and must arrive at the same words; any it missed
        // would show in the distinct count below.
        Delete(c.text, 7);
        EXPECT_EQ(index->get_DistinctValuesCount(), 0u) << what;
        EXPECT_EQ(index->get_RecordCount(), 0u) << what;
        EXPECT_TRUE(DiagnoseOK()) << what;
    }
}

TEST_F(StringIndexTest, ByWordsSearchesFindRecordsByAnyWord) {
    smart_ptr<IndexStyle> style = ByWordsStyle(0, nullptr);
    Make(UCOL_SECONDARY, style.get());
    Add(u"the red fox", 1);
    Add(u"a big elephant", 2);
    Add(u"Red wine", 3);
    // At secondary strength red and Red are one key, so both records are found.
    EXPECT_EQ(Find(u"red"), (std::vector<RecID>{1, 3}));
    EXPECT_EQ(Find(u"elephant"), (std::vector<RecID>{2}));
    EXPECT_EQ(Ids(index->FindStartsWith(*Text(u"ele"), 10)), (std::vector<RecID>{2}));
    EXPECT_EQ(Ids(index->FindEndsWith(*Text(u"ne"), 10)), (std::vector<RecID>{3}));
    // Takes record 1 out from under each of its words: fox is left without records, while red
    // still has record 3.
    Delete(u"the red fox", 1);
    EXPECT_EQ(Find(u"red"), (std::vector<RecID>{3}));
    EXPECT_EQ(Find(u"fox"), (std::vector<RecID>{}));
    auto* words = static_cast<I_IndexByWords*>(index->QueryInterface(I_IndexByWords::kIID));
    ASSERT_NE(words, nullptr);
    EXPECT_TRUE(words->get_IndexByWords());
}

// Random records of a few words each, added and deleted: every word finds
// exactly the records whose text holds it in any letter case, and the
// counts follow.
TEST_F(StringIndexTest, ByWordsIndexFollowsRandomRecordsAgainstAModel) {
    smart_ptr<IndexStyle> style = ByWordsStyle(2, u"and");
    Make(UCOL_SECONDARY, style.get());
    // Mixes pairs that differ only in case, words the length rule skips (an, a) and the one on the
    // style's list (and).
    std::vector<std::u16string> vocabulary = {u"red", u"Red", u"fox", u"FOX", u"and", u"an", u"hen", u"oak", u"pine",
                                              u"river", u"stone", u"a"};
    // Lowercases A to Z, which stands in for the collator in the model: at secondary strength
    // these words differ by nothing but case.
    auto canonical = [](std::u16string w) {
        for (auto& c : w)
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
        return w;
    };
    std::mt19937 rng(11);
    std::map<RecID, std::u16string> texts;
    std::map<std::u16string, std::set<RecID>> model;
    // Splits at single spaces as the test joins them and gathers the words in a set, so a repeated
    // word counts once.
    auto wordsOf = [&](std::u16string const& text) {
        std::set<std::u16string> words;
        std::size_t i = 0;
        while (i < text.size()) {
            std::size_t j = text.find(u' ', i);
            if (j == std::u16string::npos) j = text.size();
            std::u16string w = text.substr(i, j - i);
            // The style skips words of 2 letters or fewer and "and" exactly.
            if (w.size() > 2 && w != u"and") words.insert(canonical(w));
            i = j + 1;
        }
        // A text such as a an and has every word skipped; the index then stores the empty word,
        // and the model must as well.
        if (words.empty()) words.insert(u"");
        return words;
    };
    for (RecID r = 1; r <= 600; ++r) {
        if (!texts.empty() && rng() % 3 == 0) {
            auto it = texts.lower_bound(static_cast<RecID>(rng() % r + 1));
            if (it == texts.end()) it = texts.begin();
            Delete(it->second, it->first);
            // Takes the record out of its words but leaves the words in the model, possibly with
            // no records.
            for (auto const& w : wordsOf(it->second)) model[w].erase(it->first);
            texts.erase(it);
            continue;
        }
        std::u16string text;
        // One to five words, drawn with repeats.
        for (int n = 1 + rng() % 5; n > 0; --n) text += (text.empty() ? u"" : u" ") + vocabulary[rng() % vocabulary.size()];
        Add(text, r);
        texts[r] = text;
        for (auto const& w : wordsOf(text)) model[w].insert(r);
    }
    std::uint32_t distinct = 0;
    for (auto const& [word, ids] : model) {
        // Words whose records are all deleted don't count as distinct values, though Find is still
        // asked for them and must return nothing.
        if (!ids.empty()) ++distinct;
        EXPECT_EQ(Find(word), std::vector<RecID>(ids.begin(), ids.end())) << String(std::u16string_view(word)).toUtf8();
    }
    EXPECT_EQ(Find(u"and"), std::vector<RecID>{});
    EXPECT_EQ(index->get_RecordCount(), texts.size());
    EXPECT_EQ(index->get_DistinctValuesCount(), distinct);
    EXPECT_TRUE(DiagnoseOK());
}

TEST_F(StringIndexTest, AUniqueByWordsIndexRefusesARecordWithAWordTakenAndStoresNoneOfIt) {
    smart_ptr<IndexStyle> style = ByWordsStyle(0, nullptr);
    Make(UCOL_TERTIARY, style.get(), true);
    Add(u"red apple", 1);
    // apple belongs to record 1, so the whole record is refused. green was free, and finding
    // nothing under it shows that the words are not stored one by one until one fails.
    EXPECT_EQ(CodeOf([&] { Add(u"green apple", 2); }), 0x83504u);
    EXPECT_EQ(Find(u"green"), (std::vector<RecID>{}));
    EXPECT_EQ(index->get_RecordCount(), 1u);
    // Still red and apple only.
    EXPECT_EQ(index->get_DistinctValuesCount(), 2u);
    // Neither the refused id nor its free word stays blocked.
    Add(u"green pear", 2);
    EXPECT_EQ(Find(u"green"), (std::vector<RecID>{2}));
}

TEST_F(StringIndexTest, WordsOfAText) {
    Make(UCOL_TERTIARY);
    struct Case {
        std::u16string text, split;
        std::uint32_t count;
    };
    // The split lists each word once in collation order, while the count includes repeats: b a b
    // gives a b but 3. Zeta comes after alpha, where plain code units would put the capital first.
    // A text of dots alone has no words here, although a by-words index stores it whole.
    std::vector<Case> cases = {
        {u"b a b", u"a b", 3}, {u"", u"", 0}, {u"...", u"", 0}, {u"a, b", u"a b", 2}, {u"Zeta alpha", u"alpha Zeta", 2},
    };
    for (auto const& c : cases) {
        String text(std::u16string_view(c.text));
        String split = index->SplitToWords(text);
        EXPECT_EQ(std::u16string(split.c_str(), split.c_str() + split.length()), c.split) << text.toUtf8();
        EXPECT_EQ(index->WordCount(text), c.count) << text.toUtf8();
    }
}

TEST_F(StringIndexTest, TheFactoryMakesKindsFourAndFive) {
    Make(UCOL_TERTIARY, nullptr, false, kIndexKindString);
    EXPECT_FALSE(index->get_IsUnique());
    Add(u"x", 1);
    Add(u"x", 2);
    EXPECT_EQ(Find(u"x"), (std::vector<RecID>{1, 2}));
    Make(UCOL_TERTIARY, nullptr, false, kIndexKindStringUnique);
    EXPECT_TRUE(index->get_IsUnique());
    Add(u"x", 1);
    EXPECT_EQ(CodeOf([&] { Add(u"x", 2); }), 0x83504u);
    // Record id 0 is refused with a code of its own, even though the value y is free.
    EXPECT_EQ(CodeOf([&] { Add(u"y", 0); }), 0x83000u);
}

TEST_F(StringIndexTest, TheByWordsSorterFlushesWordsIntoTheIndex) {
    smart_ptr<IndexStyle> style = ByWordsStyle(0, nullptr);
    Make(UCOL_SECONDARY, style.get());
    smart_ptr<I_ValueSorter> sorter = CreateValueSorter(index, 3);
    ASSERT_NE(sorter, nullptr);
    ASSERT_TRUE(sorter->get_ByWords());
    // Given the number of texts added here, as in the other sorter tests.
    sorter->Init(3);
    std::vector<std::u16string> texts = {u"red fox", u"the red hen", u"Fox"};
    for (std::size_t i = 0; i < texts.size(); ++i) sorter->Add(Text(texts[i]).get(), static_cast<RecID>(i + 1));
    sorter->FinalFlushToIndex();
    EXPECT_EQ(Find(u"fox"), (std::vector<RecID>{1, 3}));
    EXPECT_EQ(Find(u"red"), (std::vector<RecID>{1, 2}));
    // red, fox, the and hen; Fox counts as fox at secondary strength.
    EXPECT_EQ(index->get_DistinctValuesCount(), 4u);
    EXPECT_TRUE(DiagnoseOK());
}

TEST_F(StringIndexTest, TheWholeValueSorterFlushesTextsIntoTheIndex) {
    Make(UCOL_TERTIARY);
    smart_ptr<I_ValueSorter> sorter = CreateValueSorter(index, 4);
    ASSERT_NE(sorter, nullptr);
    ASSERT_FALSE(sorter->get_ByWords());
    sorter->Init(4);
    // Out of order, with a repeat and an empty text, so the flush has to sort, join the two
    // records of pear and keep the empty key.
    std::vector<std::u16string> texts = {u"pear", u"apple", u"", u"pear"};
    for (std::size_t i = 0; i < texts.size(); ++i) sorter->Add(Text(texts[i]).get(), static_cast<RecID>(i + 1));
    sorter->FinalFlushToIndex();
    EXPECT_EQ(Find(u"pear"), (std::vector<RecID>{1, 4}));
    EXPECT_EQ(Find(u""), (std::vector<RecID>{3}));
    EXPECT_TRUE(DiagnoseOK());
}

// The key tests of LIKE and of regular expressions, as the fields make them.
class LikeTest : public Predicate_Field {
public:
    // The pattern is owned, the collator only pointed to, so it must outlive the predicate.
    LikeTest(std::u16string pattern, I_Collator* collator) : mPattern(std::move(pattern)), mCollator(collator) {}
    bool operator()(I_Value const& v) const override {
        String t = v.get_String();
        // Only a result of 1 is a match; any other value counts as none. The lengths are in UTF-16
        // units.
        return Like_Collator(t.c_str(), static_cast<unsigned>(t.length()), mPattern.data(),
                             static_cast<unsigned>(mPattern.size()), u'\\', mCollator) == 1;
    }

private:
    std::u16string mPattern;
    I_Collator* mCollator;
};

class RegExTest : public Predicate_Field {
public:
    explicit RegExTest(char16_t const* pattern) { mRegEx.put_Pattern(String(pattern)); }
    bool operator()(I_Value const& v) const override { return mRegEx.Is_Match(v.get_String()); }

private:
    // Mutable so that the const test can match with it; the pattern is set once, in the
    // constructor.
    mutable RegEx mRegEx;
};

TEST_F(StringIndexTest, LikeAndRegularExpressionsTestEachKeyOnce) {
    struct Case {
        UColAttributeValue strength;
        bool regex;
        std::u16string pattern;
        std::vector<RecID> expected;
    };
    // apple is given to records 1 and 5, so one matching key must bring both. Apricot joins ap%
    // only where case is ignored, and the empty pattern matches none of these keys.
    std::vector<Case> cases = {
        {UCOL_TERTIARY, false, u"ap%", {1, 5}},     {UCOL_SECONDARY, false, u"ap%", {1, 2, 5}},
        {UCOL_TERTIARY, false, u"%an%", {3}},       {UCOL_TERTIARY, false, u"_rape", {4}},
        {UCOL_TERTIARY, true, u"^gr", {4}},         {UCOL_TERTIARY, true, u"zz", {}},
        {UCOL_TERTIARY, false, u"", {}},
    };
    for (auto const& c : cases) {
        Make(c.strength);
        std::vector<std::u16string> keys = {u"apple", u"Apricot", u"banana", u"grape", u"apple"};
        for (std::size_t i = 0; i < keys.size(); ++i) Add(keys[i], static_cast<RecID>(i + 1));
        smart_ptr<BitSet> got;
        if (c.regex)
            got = index->FindRegEx(new RegExTest(c.pattern.c_str()), 10);
        else
            got = index->FindLike(new LikeTest(c.pattern, locale->get_Collator()), 10);
        std::string what = String(std::u16string_view(c.pattern)).toUtf8();
        // Unlike a prefix search, these give null whenever no key matches.
        EXPECT_EQ(got == nullptr, c.expected.empty()) << what;
        EXPECT_EQ(Ids(got), c.expected) << what;
    }
}

// Damaged pages read back from the file give coded errors, never a read
// past the page: a count of entries that runs off the page, and a key
// whose length prefix runs into the record ids.
TEST_F(StringIndexTest, DamagedPagesAreReportedAndNeverReadPastThePage) {
    struct Damage {
        char const* what;
        int at;  // offset from the marked key's length byte; -1: the page's entry count
        unsigned char byte;
    };
    std::vector<Damage> damages = {{"entry count", -1, 0x7F}, {"key length", 0, 0xFE}};
    for (auto const& d : damages) {
        Make(UCOL_TERTIARY);
        for (RecID r = 1; r <= 20; ++r) Add(u"key" + std::u16string(1, u'a' + r), r);
        Add(u"QQQQ", 30);
        // Closed so that the bytes can be read and changed in the file itself, with no index open
        // over it.
        index->Close();
        file->Open();
        std::vector<char> bytes(file->get_Length());
        file->Read(bytes.data(), 0, static_cast<std::uint32_t>(bytes.size()));
        std::u16string mark = u"QQQQ";
        // Looks for the raw bytes of the text as it lies in memory, eight for four units. No other
        // key contains them, so the hit is this key's entry.
        auto hit = std::search(bytes.begin(), bytes.end(), reinterpret_cast<char const*>(mark.data()),
                               reinterpret_cast<char const*>(mark.data() + mark.size()));
        ASSERT_NE(hit, bytes.end()) << d.what;
        // One byte back from the text is the key's length prefix.
        std::size_t key = static_cast<std::size_t>(hit - bytes.begin()) - 1;
        // Integer division rounds down to the start of the page and + 1 takes the second byte of
        // its entry count: a key at 8292 gives 8192 + 1 = 8193.
        std::size_t pos = d.at < 0 ? key / 4096 * 4096 + 1 : key + d.at;
        char b = static_cast<char>(d.byte);
        file->Write(&b, pos, 1);
        file->Close();
        // A new index object reads the changed pages from the file; base is reused, so the locale
        // is the same.
        index = CreateIndex_NotUnique_String(base, nullptr, smart_ptr<I_File>(file.get()), 1, String(u"idx"), nullptr,
                                             false, nullptr);
        index->Open();
        EXPECT_FALSE(DiagnoseOK()) << d.what;
        std::uint32_t code = CodeOf([&] { Find(u"QQQQ"); });
        // A search for one key may or may not depend on the damaged bytes, so both a clean return
        // and the damage code are accepted, but no other code.
        EXPECT_TRUE(code == 0x83502u || code == 0) << d.what << " " << std::hex << code;
        // A search for a part has to test every key, so it can't get round the damage and must
        // report it.
        EXPECT_EQ(CodeOf([&] { index->FindContains(*Text(u"Q"), 40); }), 0x83502u) << d.what;
    }
}

}  // namespace
}  // namespace orx
