// The value sorters of string indexes: whole strings packed densely in the
// buffer with their pointers made only for the sort, and the by-words
// sorter that gathers each distinct word with its records in collation
// order. IndexWordRules is how a by-words index splits a text into words.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "indexes/building/value_sorter.h"
#include "kernel/text/i_break_iterator.h"
#include "zshared/strings/i_collator.h"
#include "zshared/system/i_index_style.h"
#include "zshared/strings/i_localizable.h"

namespace orx {

// Which words of a text a by-words index stores: the runs a word-break
// iterator finds that hold a letter or digit, longer than IgnoreLength and
// not in the ignore list, each once under the collator; the whole text when
// it has no word; the empty word when every word was skipped.
class IndexWordRules {
public:
    // `iterator` is used for every split (one thread at a time); `collator`
    // (null: code-unit order) equates and orders words.
    IndexWordRules(smart_ptr<I_BreakIterator> iterator, I_Collator* collator, std::uint32_t ignoreLength,
                   String const& ignoreWords);

    // The rules a style gives ("IgnoreLength", "IgnoreWords"; none without
    // a style) with the word breaks and collator of `localizable` (null:
    // the default locale's breaks and code-unit order).
    static IndexWordRules FromStyle(I_IndexStyle const* style, I_Localizable* localizable);

    void Split(char16_t const* begin, char16_t const* end, std::vector<std::u16string>& words) const;
    // The runs with a letter or digit, repeated and skipped ones included.
    std::uint32_t CountWords(char16_t const* begin, char16_t const* end) const;
    // Negative, zero or positive.
    int Compare(std::u16string const& a, std::u16string const& b) const;
    I_Collator* get_Collator() const { return mCollator; }

private:
    // The runs with a letter or digit, in text order.
    void Runs_(char16_t const* begin, char16_t const* end, std::vector<std::u16string>& runs) const;
    bool IsIgnored_(std::u16string const& word) const;

    smart_ptr<I_BreakIterator> mIterator;
    I_Collator* mCollator;
    std::uint32_t mIgnoreLength;
    std::vector<std::u16string> mIgnoreWords;
};

// What the sorters ask of a string index beyond I_Index.
class I_IndexByWords : public I_Unknown {
public:
    // An id of our own: 952 (0x3B8) is I_Index's.
    static constexpr unsigned int kIID = 0x7FFF0201;

    virtual bool get_IndexByWords() const = 0;
    // The rules the index splits its texts by; null when not by words.
    virtual IndexWordRules const* get_WordRules() const = 0;
};

// Items are [u16 length][record id][index form]; pointers point at the
// record id, so items compare as those of the indirect sorter.
class ValueSorter_Indirect_Str : public ValueSorter_Indirect {
public:
    ValueSorter_Indirect_Str(smart_ptr<I_Index> index, std::uint64_t bufferSize, bool swap);

    void Init(std::uint64_t count) override;
    bool EnoughSpaceFor(I_Value const* value) const override;
    void AddImp(I_Value const* value, RecID recID) override;
    void ArrayOfPointers_Prepare() override;
    void ArrayOfPointers_Cleanup() override;
    bool LoadSortedIntoIndex() override;
    // Keys ordered unit by unit are sorted by their first eight units first.
    void QSort() override;

protected:
    I_Value const* KeyForm_(I_Value const* value) const;

    I_IndexByWords* mStringIndex = nullptr;
    bool mKeysConverted = false;
};

class ValueSorter_Indirect_StrByWords : public ValueSorter_Indirect_Str {
public:
    ValueSorter_Indirect_StrByWords(smart_ptr<I_Index> index, std::uint64_t bufferSize, bool swap);
    ~ValueSorter_Indirect_StrByWords() override;

    void Init(std::uint64_t count) override;
    void Add(I_Value* value, RecID recID) override;
    void FinalFlushToIndex() override;
    bool get_ByWords() const override { return true; }

    std::size_t get_WordCount() const { return mWords.size() + mHashedWords.size(); }

private:
    struct WordComparator {
        IndexWordRules const* rules;
        bool operator()(std::u16string const& a, std::u16string const& b) const;
    };
    using WordMap = std::map<std::u16string, std::vector<RecID>, WordComparator>;
    using WordEntry = std::pair<std::u16string const, std::vector<RecID>>;

    // The records of a word, gathered in record order.
    void AddRecordTo(std::vector<RecID>& records, RecID recID);
    // Every word gathered, in the comparator's order.
    std::vector<WordEntry const*> SortedWords() const;

    IndexWordRules const* mRules = nullptr;
    // Words equal only when their units are: gathered by hash and put in
    // order once, at the flush; under a collator, in an ordered map.
    bool mHashed = false;
    WordMap mWords;
    std::unordered_map<std::u16string, std::vector<RecID>> mHashedWords;
    // Bytes the map holds, roughly; over the budget the words are flushed
    // early and gathering starts again.
    std::uint64_t mBytes = 0;
    std::uint64_t mBudget = 0;
    std::vector<std::u16string> mScratchWords;
};

}  // namespace orx
