// Index_String: the index of text (and binary) fields. A not-unique index
// (optionally refusing a second record of a key) whose keys have variable
// length and live on string pages. In by-words mode every distinct word of
// a value is a key of its own for the record, under the rules of the index
// style (IgnoreLength, IgnoreWords). It adds prefix, suffix and substring
// searches.
//
// Not thread-safe: callers hold LockMutex around calls, as for every index.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include "indexes/kinds/index_not_unique.h"
#include "indexes/building/pending_key_adds.h"
#include "indexes/building/value_sorter_str.h"
#include "zshared/strings/i_converter.h"
#include "zshared/system/i_index_style.h"
#include "zshared/values/value_string.h"

namespace orx {

// Whether collated indexes of whole texts are made with exact keys (on;
// off makes them as they were before, which only tests of the upgrade
// need).
extern std::atomic<bool> gIndex_ExactTextKeys;

class Index_String : public Index_NotUnique, public I_IndexByWords {
public:
    // style may be null. converter (the field's storage converter, not
    // owned, may be null) gives the byte form of text keys.
    Index_String(smart_ptr<I_Value> baseValue, smart_ptr<I_File> file, std::int32_t id, String name,
                 I_IndexStyle const* style, bool unique, I_Converter* converter);

    std::uint32_t AddRef() const override { return Index_NotUnique::AddRef(); }
    std::uint32_t Release() const override { return Index_NotUnique::Release(); }
    void* QueryInterface(unsigned int iid) const override;

    bool get_IsUnique() const override { return mIsUnique; }
    // The header records the collation the keys were ordered by; an index
    // ordered by another one (or made before the header kept it) is not
    // good and its owner builds it again.
    void Create() override;
    bool get_IsGood() override;
    static constexpr std::uint32_t kTextRulesMark = 0x54585231;  // "TXR1"
    // Keys of a collated index of whole texts are exact: texts the
    // collation takes as equal are keys of their own, next to each other,
    // ordered by their units.
    static constexpr std::uint32_t kExactTextMark = 0x54585232;  // "TXR2"
    bool get_HasExactKeys() const noexcept { return mExactKeys; }
    // A full key is the key of several texts: a unique index takes each of
    // their records under it, and the key's field keeps the texts apart.
    bool RefusesSecondRecordOf(I_Value const* key) const override;
    // By words a record has a pair for each of its words.
    bool get_PairsAreRecords() const override { return !mByWords; }
    ~Index_String() override;

    smart_ptr<I_IndexIterator> MakeNewIndexIterator() override;
    // Adds of whole texts ordered by their units are held back and placed
    // in key order (indexes/building/pending_key_adds.h) when nothing stands in the
    // way: a unique index must refuse a key at once, a sort map or a walk
    // on the index must see each pair as it comes.
    void AddPair(I_Value const* value, RecID recID) override;
    // A unique index of whole texts tells a held key from the add's own
    // search.
    RecID AddPairUnlessHeld(I_Value const* value, RecID recID) override;
    bool AddPairUnlessPairHeld(I_Value const* value, RecID recID) override;
    void DeletePair(I_Value const* value, RecID recID) override;
    void ApplyPendingAdds() override;
    void DropPendingAdds() override;

    // With exact keys a value finds the records of every key its collation
    // takes as equal to it.
    void FindValue(I_Value const& value, Set& out, std::uint32_t& limit) override;
    bool ValueExists(I_Value const& value, std::uint32_t* count) const override;
    // Exact keys the collation takes as equal are one value.
    std::uint64_t ValuesOfKeys(std::uint64_t keys) override;

    smart_ptr<BitSet> FindStartsWith(I_Value const& value, RecID maxRecID) override;
    smart_ptr<BitSet> FindEndsWith(I_Value const& value, RecID maxRecID) override;
    smart_ptr<BitSet> FindContains(I_Value const& value, RecID maxRecID) override;
    String SplitToWords(String const& text) const override;
    std::uint32_t WordCount(String const& text) const override;

    // I_IndexByWords
    bool get_IndexByWords() const override { return mByWords; }
    IndexWordRules const* get_WordRules() const override { return mRules.get(); }

    // Pair i of a load sorted by key, then by record id: its value written
    // into `value`, its record id returned.
    using SortedPairFn = std::function<RecID(std::uint32_t i, I_Value& value)>;
    // Pair i's key as an index form in the byte order the load names, and
    // its record id.
    using SortedFormFn = std::function<char const*(std::uint32_t i, RecID& rec)>;
    // Fills an empty index of whole texts from n sorted pairs in one pass.
    // False, with nothing changed, when the index is not empty or by words,
    // or is unique and meets a repeated key: the pairs then go one by one.
    // With formAt, keys kept as UTF-16 units are copied from the given
    // forms (in the formSwap byte order) as a value would write them,
    // without being read into one.
    bool LoadSortedPairs(std::uint32_t n, SortedPairFn const& pairAt, SortedFormFn const& formAt = nullptr,
                         bool formSwap = false);

    // Key i of a by-words load written into `value`, with its records
    // (ascending, each once).
    using SortedListFn = std::function<void(std::uint32_t i, I_Value& value, RecID const*& recs, std::uint32_t& count)>;
    // Fills an empty not-unique by-words index from n keys and their
    // records in one pass; the record count is left to the caller, as for
    // words added one by one. False, with nothing changed, when the index
    // is not empty or not of that kind, or a key is not above the one
    // before it in the index's order: the words then go pair by pair.
    bool LoadSortedWordLists(std::uint32_t n, SortedListFn const& listAt);

    std::uint32_t get_MaxPairsOnPage() const noexcept override { return (kIndexPageSize - 4 - 4) / 4; }
    I_Localizable* get_Localizable() const noexcept { return mLocalizable; }
    // Keys are kept in the converter's encoding.
    bool get_HasConverter() const noexcept { return mStringValue && mStringValue->get_IndexConverter(); }

protected:
    smart_ptr<Index_Page_imp> MakeNewDataPage() override;
    int CompareValueToKey(I_Value const& value, I_Value const& key) const override;
    PageSwapFn get_PageSwapFn() const override;
    // With exact keys the iterator stands on the first (or past the last)
    // of the keys the collation takes as equal to value.
    bool PositionAt(I_IndexIterator& it, I_Value const& value, bool included) override;

private:
    // ---- exact keys (index_string_exact.cpp) ----
    void ChooseKeyForm();
    std::uint32_t KeyFormMark() const noexcept { return mExactKeys ? kExactTextMark : kTextRulesMark; }
    // How many keys (up to atMost) the collation takes as equal to value;
    // with recs, their records too, key by key.
    std::uint32_t EqualKeys(I_Value const& value, std::uint32_t atMost, std::vector<RecID>* recs = nullptr);
    // The place on the current page of the one key the collation takes as
    // equal to value, when the page shows it is the only one.
    static constexpr int kKeysUnknown = -1, kNoKey = -2;
    int OnlyEqualKey(I_Value const& value);
    // Whether two stored keys are equal under the collation alone.
    bool SameUnderCollation(char const* a, char const* b) const;
    // The unique refusal and the distinct count around one exact add or
    // delete of a whole text.
    bool AddPair_Exact(I_Value const* value, RecID recID);
    bool DeletePair_Exact(I_Value const* value, RecID recID);
    // Whether a key of a prefix search is tested by its own text.
    bool KeyIsWholeText(I_Value const& key) const;

    void ProceedStyle(I_IndexStyle const* style);
    // The words a by-words index stores for the text.
    void WordsOf(I_Value const& value, std::vector<std::u16string>& words) const;
    bool AddPairByWords(I_Value const* value, RecID recID);
    // Whether an add of value may be held back.
    bool MayHoldBack(I_Value const* value) const;
    bool DeletePairByWords(I_Value const* value, RecID recID);
    // Every key that passes the test, with all its records; counted.
    smart_ptr<BitSet> ScanKeys(RecID maxRecID, std::function<bool(I_Value const&)> const& test);
    // Prefix search under a collator: every key whose primary weights begin
    // with the prefix's is a candidate, and each record's stored text is
    // tested as a scan tests it.
    smart_ptr<BitSet> FindStartsWith_Rechecked(String const& prefix, std::uint32_t n, RecID maxRecID,
                                               I_Collator& collator);

    bool mIsUnique;
    bool mByWords = false;
    bool mExactKeys = false;
    I_Converter* mConverter;
    Value_string* mStringValue = nullptr;
    I_Localizable* mLocalizable = nullptr;
    std::unique_ptr<IndexWordRules> mRules;
    PendingKeyAdds mPending;
    // Deletes held back, of pairs on the pages when each was taken; they
    // are placed before the adds, so an add of a pair deleted before it
    // (a record id used again) ends with the pair on the pages.
    PendingKeyAdds mPendingDeletes;
    // Record ids of the adds held back, once a delete has had to ask; a
    // delete of one of them places everything first.
    std::unordered_set<RecID> mPendingAddRecs;
    bool mPendingAddRecsKnown = false;
    // Record ids of the deletes held back: a second delete of one goes at
    // once, and fails there as it would have.
    std::unordered_set<RecID> mPendingDeleteRecs;
    bool mApplying = false;
    // The key bytes and words of value as held back.
    std::uint32_t HeldKey(I_Value const& value, char* key, std::uint64_t& word, std::uint64_t& word2) const;
    bool HoldBackDelete(I_Value const* value, RecID recID);
    void PlacePendingDeletes();
};

// Kinds 4 (not unique) and 5 (unique) of the index factory.
smart_ptr<I_Index> CreateIndex_NotUnique_String(smart_ptr<I_Value> value, I_FieldEx* field, smart_ptr<I_File> file,
                                                std::int32_t id, String name, I_IndexStyle const* style,
                                                bool unique, I_Converter* converter);

}  // namespace orx
