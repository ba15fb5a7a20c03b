#include "indexes/kinds/index_string.h"

#include <unicode/ucol.h>
#include <unicode/uiter.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "fields/text/string_predicates.h"
#include "indexes/kinds/index_hash.h"
#include "indexes/kinds/index_not_unique_iterator.h"
#include "indexes/pages/index_string_page.h"
#include "indexes/serialised_index.h"
#include "kernel/text/break_iterator_icu.h"
#include "kernel/errors/exceptions.h"
#include "zshared/threads/diagnose_lock.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/codecs/varint.h"

namespace orx {

namespace {

constexpr std::uint32_t kErrRecID = 0x83000;
constexpr std::uint32_t kErrDuplicate = 0x83504;

// Primary strength on a collator for the time of a scope; never throws.
class StSwitchStrength {
public:
    explicit StSwitchStrength(I_Collator* collator) : mCollator(collator) {
        if (!mCollator) return;
        int err = 0;
        mSaved = mCollator->getAttribute(UCOL_STRENGTH, err);
        if (err <= 0 && mSaved > UCOL_PRIMARY) {
            mCollator->setAttribute(UCOL_STRENGTH, UCOL_PRIMARY, err);
            mSwitched = err <= 0;
        }
    }
    ~StSwitchStrength() {
        if (!mSwitched) return;
        int err = 0;
        mCollator->setAttribute(UCOL_STRENGTH, mSaved, err);
    }
    StSwitchStrength(StSwitchStrength const&) = delete;
    StSwitchStrength& operator=(StSwitchStrength const&) = delete;

private:
    I_Collator* mCollator;
    UColAttributeValue mSaved = UCOL_DEFAULT;
    bool mSwitched = false;
};

// A primary-strength copy of a collator, so that a walk can test the end
// of a prefix range without changing the shared collator for each key.
class PrimaryCollator {
public:
    explicit PrimaryCollator(I_Collator* collator) {
        if (!collator || !collator->get_Imp()) return;
        UErrorCode status = U_ZERO_ERROR;
        mColl = ucol_clone(collator->get_Imp(), &status);
        if (U_FAILURE(status)) {
            if (mColl) ucol_close(mColl);
            mColl = nullptr;
            return;
        }
        ucol_setStrength(mColl, UCOL_PRIMARY);
    }
    ~PrimaryCollator() {
        if (mColl) ucol_close(mColl);
    }
    PrimaryCollator(PrimaryCollator const&) = delete;
    PrimaryCollator& operator=(PrimaryCollator const&) = delete;
    UCollator* get() const { return mColl; }

private:
    UCollator* mColl = nullptr;
};

int CompareUnits(char16_t const* a, std::uint32_t na, char16_t const* b, std::uint32_t nb) {
    std::uint32_t n = na < nb ? na : nb;
    for (std::uint32_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

int CollateOrUnits(I_Collator* collator, char16_t const* a, std::uint32_t na, char16_t const* b, std::uint32_t nb) {
    if (!collator) return CompareUnits(a, na, b, nb);
    int err = 0;
    int r = collator->compare(a, static_cast<int>(na), b, static_cast<int>(nb), err);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// The text of a key read back from the index; no copy for a text value.
std::u16string_view TextOf(I_Value const& v, String& holder) {
    if (auto* s = static_cast<Value_string const*>(v.QueryInterface(IID_Value_string)))
        return {s->get_Text(), s->get_Length()};
    holder = v.get_String();
    return {holder.c_str(), static_cast<std::size_t>(holder.length())};
}

bool ContainsText(I_Collator* collator, std::u16string_view key, std::u16string_view part) {
    if (part.empty()) return true;
    if (!collator) return key.find(part) != std::u16string_view::npos;
    int err = 0;
    return collator->strstr(key.data(), static_cast<int>(key.size()), part.data(), static_cast<int>(part.size()),
                            err) != nullptr;
}

// The most bytes a key takes: what the key points keep of a page's first
// key. A string's index form is cut short; a binary one carries its length.
std::uint32_t LongestKey(I_Value const& value) {
    if (value.QueryInterface(IID_Value_string)) return 1 + 2 * Value_string::kIndexKeyMaxUnits;
    std::uint32_t n = value.get_Allocated() + kMaxVarIntBytes;
    return std::min<std::uint32_t>(n, Index_Imp::kIndexPageSize - 16);
}

// With a converter keys are bytes of its encoding: the iterator reads them
// into a value of the index's own, which decodes them, and hands the text
// on, so a caller's value of any text class receives the text.
class Index_String_Iterator : public Index_NotUnique_Iterator {
public:
    explicit Index_String_Iterator(Index_NotUnique* index)
        : Index_NotUnique_Iterator(index), mConverted(index->get_BaseValue()->Clone(false)) {}

    void get_Value(I_Value& value) override {
        if (get_RecID() == 0) {
            value.put_IsNull(false);
            return;
        }
        Index_NotUnique_Iterator::get_Value(*mConverted);
        value.Assign(*mConverted);
    }
    std::uint32_t get_PairsLeftOnPage(I_Value& lastKey) override {
        std::uint32_t n = Index_NotUnique_Iterator::get_PairsLeftOnPage(*mConverted);
        if (n != 0) lastKey.Assign(*mConverted);
        return n;
    }
    smart_ptr<I_IndexIterator> Clone() const override { return new Index_String_Iterator(*this); }

private:
    Index_String_Iterator(Index_String_Iterator const& o)
        : Index_NotUnique_Iterator(o), mConverted(o.mConverted->Clone(false)) {}

    smart_ptr<I_Value> mConverted;
};

}  // namespace

Index_String::Index_String(smart_ptr<I_Value> baseValue, smart_ptr<I_File> file, std::int32_t id, String name,
                           I_IndexStyle const* style, bool unique, I_Converter* converter)
    : Index_NotUnique(baseValue, file, id, std::move(name), baseValue ? LongestKey(*baseValue) : 0),
      mIsUnique(unique),
      mConverter(converter) {
    // Keys of varying length.
    mNotesLastPlaces = false;
    mStringValue = static_cast<Value_string*>(mBaseValue->QueryInterface(IID_Value_string));
    mLocalizable = mStringValue ? mStringValue->get_Localizable() : nullptr;
    if (mStringValue && converter) mStringValue->put_IndexConverter(converter);
    ProceedStyle(style);
    ChooseKeyForm();
    RefreshPageSwapFn();
}

void* Index_String::QueryInterface(unsigned int iid) const {
    if (iid == I_IndexByWords::kIID) return const_cast<I_IndexByWords*>(static_cast<I_IndexByWords const*>(this));
    return Index_NotUnique::QueryInterface(iid);
}

void Index_String::ProceedStyle(I_IndexStyle const* style) {
    if (!style || !mStringValue) return;
    if (smart_ptr<I_Property> p = style->get_Property(String("bywords"))) mByWords = p->get_LongValue() != 0;
    if (mByWords) mRules = std::make_unique<IndexWordRules>(IndexWordRules::FromStyle(style, mLocalizable));
}

smart_ptr<Index_Page_imp> Index_String::MakeNewDataPage() {
    auto* page = new Index_String_Page(this);
    if (get_HasConverter()) page->put_KeyForm(mBaseValue->Clone(false));
    mTypedPage = page;
    return page;
}

Index_Imp::PageSwapFn Index_String::get_PageSwapFn() const {
    return mBaseValue->get_Category() == vcBinaryType ? &Index_String_Page::SwapBinaryPage
                                                      : &Index_String_Page::SwapTextPage;
}

Index_String::~Index_String() {
    // An index let go of while its file is open still owes its pairs to
    // the pages, which the next commit writes.
    try {
        if ((!mPending.empty() || !mPendingDeletes.empty()) && get_IsOpen()) ApplyPendingAdds();
    } catch (...) {
    }
    LeavePendingIndexAdds(this);
}

smart_ptr<I_IndexIterator> Index_String::MakeNewIndexIterator() {
    ApplyPendingAdds();
    if (!get_HasConverter()) return Index_NotUnique::MakeNewIndexIterator();
    EnsureHeader();
    return new Index_String_Iterator(this);
}

int Index_String::CompareValueToKey(I_Value const& value, I_Value const& key) const {
    if (!mStringValue || value.get_IsNull() || key.get_IsNull()) return value.Compare(key);
    // Both are cut as stored keys are.
    String a = value.get_String(), b = key.get_String();
    auto cut = [this](String const& s) {
        return mStringValue->KeyUnits(s.c_str(), static_cast<std::uint32_t>(s.length()));
    };
    return mStringValue->CompareTexts(a.c_str(), cut(a), b.c_str(), cut(b));
}

// ---- pairs -------------------------------------------------------------------------------

namespace {
// Two numbers from the first 18 units of a stored text key that order as
// the keys do where they differ: seven bits a unit, the end 0, a unit
// below 0x7E one above itself; any greater unit is 0x7F and ends both, so
// such keys tie and their bytes decide.
void UnitWords(unsigned char const* key, bool swap, std::uint64_t& word, std::uint64_t& word2) {
    std::uint32_t n = std::min<std::uint32_t>(key[0] / 2, Value_string::kIndexKeyMaxUnits);
    std::uint64_t words[2] = {0, 0};
    bool ended = false;
    for (std::uint32_t i = 0; i < 18; ++i) {
        std::uint64_t code = 0;
        if (!ended && i < n) {
            std::uint16_t u;
            std::memcpy(&u, key + 1 + 2 * i, 2);
            if (swap) u = __builtin_bswap16(u);
            code = u < 0x7E ? u + 1u : 0x7Fu;
            ended = code == 0x7F;
        }
        words[i / 9] = words[i / 9] << 7 | code;
    }
    word = words[0];
    word2 = words[1];
}
}  // namespace

void Index_String::WordsOf(I_Value const& value, std::vector<std::u16string>& words) const {
    String text = value.get_String();
    mRules->Split(text.c_str(), text.c_str() + text.length(), words);
}

bool Index_String::MayHoldBack(I_Value const* value) const {
    if (mByWords || mIsUnique || mExactKeys || !mStringValue || mIndex2 || get_HasConverter() || get_HasLiveIterators())
        return false;
    if (!value || value->get_IsNull() || !value->QueryInterface(IID_Value_string)) return false;
    if (!mStringValue->get_OrdersStoredUnits() || mKeySize + 12 > kIndexPageSize) return false;
    return !mGone.get_IsGone() && get_IsOpen() && !get_IsReadOnly();
}

std::uint32_t Index_String::HeldKey(I_Value const& value, char* key, std::uint64_t& word, std::uint64_t& word2) const {
    std::uint32_t kb = value.get_ByteLengthForIndex();
    if (kb > PendingKeyAdds::kMaxKeyBytes || kb + 12 > kIndexPageSize) return 0;
    bool swap = get_NeedByteSwap();
    value.CopyToIndex(key, swap);
    UnitWords(reinterpret_cast<unsigned char const*>(key), swap, word, word2);
    return kb;
}

void Index_String::AddPair(I_Value const* value, RecID recID) {
    if (recID != 0 && MayHoldBack(value)) {
        char key[PendingKeyAdds::kMaxKeyBytes];
        std::uint64_t word = 0, word2 = 0;
        std::uint32_t kb = HeldKey(*value, key, word, word2);
        if (kb == 0) throw xIndexError(0x83500, "the key is too long for an index page");
        if (mPending.empty() && mPendingDeletes.empty()) EnlistPendingIndexAdds(this);
        mPending.Add(key, kb, word, word2, recID);
        if (mPendingAddRecsKnown) mPendingAddRecs.insert(recID);
        // Counted once here and once as it is placed, as an add at once is.
        mStatistics.Increment(Index_Statistics::kAddPair);
        if (PendingKeyAdds::get_TotalBytes() > PendingKeyAdds::kMaxBytes) ApplyAllPendingIndexAdds();
        return;
    }
    ApplyPendingAdds();
    if (mExactKeys) {
        AddPair_Exact(value, recID);
    } else if (!mByWords) {
        Index_NotUnique::AddPair(value, recID);
    } else {
        if (recID == 0) throw xIndexError(kErrRecID);
        EnsureHeader();
        StDiagnoseMTLock lock;
        if (AddPairByWords(value, recID)) {
            ++mRecordCount;
            put_HeaderChanged(true);
        }
    }
    mStatistics.Increment(Index_Statistics::kAddPair);
}

RecID Index_String::AddPairUnlessHeld(I_Value const* value, RecID recID) {
    // Exact keys decide a unique refusal by their collation and words by
    // every word: those search first.
    if (!mIsUnique || mExactKeys || mByWords) return I_Index::AddPairUnlessHeld(value, recID);
    ApplyPendingAdds();
    TIndexContext ctx;
    ctx.FindHeld = true;
    if (!AddPairInOneSearch(ctx, value, recID)) return ctx.HeldRecID;
    mStatistics.Increment(Index_Statistics::kAddPair);
    return 0;
}

bool Index_String::AddPairUnlessPairHeld(I_Value const* value, RecID recID) {
    // Adds that may be held back, exact keys and words go their own ways.
    return I_Index::AddPairUnlessPairHeld(value, recID);
}

void Index_String::ApplyPendingAdds() {
    // The placing itself goes through the operations that place first.
    if ((mPending.empty() && mPendingDeletes.empty()) || mApplying) return;
    if (mGone.get_IsGone() || !get_IsOpen()) {
        // An index that left its owner or closed keeps nothing to place.
        DropPendingAdds();
        return;
    }
    bool swap = get_NeedByteSwap();
    mApplying = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{mApplying};
    PlacePendingDeletes();
    if (mPending.empty()) {
        DropPendingAdds();
        return;
    }
    mPending.Sort([this](char const* a, char const* b) { return CompareKeys(a, b); });
    std::uint32_t n = mPending.size();
    // Into an empty index the pairs go as one load of full pages.
    bool loaded = false;
    try {
        loaded = LoadSortedPairs(n, nullptr, [this](std::uint32_t i, RecID& rec) {
            rec = mPending[i].rec;
            return mPending.KeyOf(mPending[i]);
        }, swap);
    } catch (...) {
        DropPendingAdds();
        throw;
    }
    if (loaded) {
        for (std::uint32_t i = 0; i < n; ++i) mStatistics.Increment(Index_Statistics::kAddPair);
        DropPendingAdds();
        return;
    }
    smart_ptr<I_Value> key = mBaseValue->Clone(false);
    std::uint32_t placed = 0;
    try {
        for (; placed < n; ++placed) {
            PendingKeyAdds::Pair const& pair = mPending[placed];
            key->CopyFromIndex(mPending.KeyOf(pair), swap);
            Index_NotUnique::AddPair(key.get(), pair.rec);
        }
    } catch (...) {
        // The pairs placed go from the list; the rest wait for the next try.
        mPending.DropFirst(placed);
        throw;
    }
    DropPendingAdds();
}

void Index_String::DropPendingAdds() {
    mPendingAddRecs.clear();
    mPendingAddRecsKnown = false;
    mPendingDeleteRecs.clear();
    if (mPending.empty() && mPendingDeletes.empty()) return;
    mPending.Clear();
    mPendingDeletes.Clear();
    LeavePendingIndexAdds(this);
}

bool Index_String::HoldBackDelete(I_Value const* value, RecID recID) {
    if (recID == 0 || !MayHoldBack(value)) return false;
    EnsureHeader();
    // A delete from an index that would be empty takes the way that refuses it.
    if (std::uint64_t(mRecordCount) + mPending.size() <= mPendingDeletes.size()) return false;
    if (mPendingDeleteRecs.count(recID) != 0) return false;
    if (!mPending.empty()) {
        // A pair added and deleted before it is placed: everything is placed
        // and the delete goes at once.
        if (!mPendingAddRecsKnown) {
            mPendingAddRecs.clear();
            for (std::uint32_t i = 0; i < mPending.size(); ++i) mPendingAddRecs.insert(mPending[i].rec);
            mPendingAddRecsKnown = true;
        }
        if (mPendingAddRecs.count(recID) != 0) return false;
    }
    char key[PendingKeyAdds::kMaxKeyBytes];
    std::uint64_t word = 0, word2 = 0;
    std::uint32_t kb = HeldKey(*value, key, word, word2);
    if (kb == 0) return false;
    if (mPending.empty() && mPendingDeletes.empty()) EnlistPendingIndexAdds(this);
    mPendingDeletes.Add(key, kb, word, word2, recID);
    mPendingDeleteRecs.insert(recID);
    // Counted once here and once as it is placed, as a delete at once is.
    mStatistics.Increment(Index_Statistics::kDeletePair);
    if (PendingKeyAdds::get_TotalBytes() > PendingKeyAdds::kMaxBytes) ApplyAllPendingIndexAdds();
    return true;
}

void Index_String::PlacePendingDeletes() {
    if (mPendingDeletes.empty()) return;
    bool swap = get_NeedByteSwap();
    mPendingDeletes.Sort([this](char const* a, char const* b) { return CompareKeys(a, b); });
    smart_ptr<I_Value> key = mBaseValue->Clone(false);
    std::uint32_t n = mPendingDeletes.size(), placed = 0;
    try {
        for (; placed < n; ++placed) {
            PendingKeyAdds::Pair const& pair = mPendingDeletes[placed];
            key->CopyFromIndex(mPendingDeletes.KeyOf(pair), swap);
            try {
                Index_NotUnique::DeletePair(key.get(), pair.rec);
            } catch (xException const& e) {
                // A record id the key no longer lists: a delete at once
                // meets it too and lets it pass.
                if (e.get_ErrorCode() != Index_NotUnique_Page::kErrRecIDMissing) throw;
            }
        }
    } catch (...) {
        // The deletes placed go from the list; the rest wait for the next try.
        for (std::uint32_t i = 0; i < placed; ++i) mPendingDeleteRecs.erase(mPendingDeletes[i].rec);
        mPendingDeletes.DropFirst(placed);
        throw;
    }
    mPendingDeletes.Clear();
    mPendingDeleteRecs.clear();
}

void Index_String::DeletePair(I_Value const* value, RecID recID) {
    // Deletes in random key order visit a random page each: held back,
    // they are placed in key order as the adds are.
    if (!mApplying && HoldBackDelete(value, recID)) return;
    ApplyPendingAdds();
    if (mExactKeys) {
        DeletePair_Exact(value, recID);
    } else if (!mByWords) {
        Index_NotUnique::DeletePair(value, recID);
    } else {
        EnsureHeader();
        if (recID == 0 || mRecordCount == 0) throw xIndexError(kErrRecID);
        StDiagnoseMTLock lock;
        if (value && !value->get_IsNull()) DeletePairByWords(value, recID);
        --mRecordCount;
        put_HeaderChanged(true);
    }
    mStatistics.Increment(Index_Statistics::kDeletePair);
}

bool Index_String::AddPairByWords(I_Value const* value, RecID recID) {
    if (!value || value->get_IsNull()) return true;
    std::vector<std::u16string> words;
    WordsOf(*value, words);
    std::vector<smart_ptr<I_Value>> keys;
    keys.reserve(words.size());
    for (auto const& w : words) {
        smart_ptr<I_Value> key = mBaseValue->Clone(false);
        key->put_String(String(std::u16string_view(w)));
        // A unique index refuses the record before any of its words is stored.
        if (mIsUnique && ValueExists_(*key, nullptr)) throw xIndexError(kErrDuplicate, mName);
        keys.push_back(std::move(key));
    }
    std::size_t stored = 0;
    try {
        for (; stored < keys.size(); ++stored) AddPair_on_locked(keys[stored].get(), recID);
    } catch (...) {
        // The words stored so far go again, so a failed add leaves no trace.
        for (std::size_t i = 0; i < stored; ++i) {
            try {
                DeletePair_on_locked(keys[i].get(), recID);
            } catch (...) {
            }
        }
        throw;
    }
    return true;
}

bool Index_String::DeletePairByWords(I_Value const* value, RecID recID) {
    std::vector<std::u16string> words;
    WordsOf(*value, words);
    smart_ptr<I_Value> key = mBaseValue->Clone(false);
    for (auto const& w : words) {
        key->put_String(String(std::u16string_view(w)));
        DeletePair_on_locked(key.get(), recID);
    }
    return true;
}

// ---- one-pass load -----------------------------------------------------------------------

void Index_String::Create() {
    Index_NotUnique::Create();
    ChooseKeyForm();
    mReserved1 = Index_Hash::HashFingerprint(mLocalizable ? mLocalizable->get_Collator() : nullptr);
    mReserved2 = KeyFormMark();
    put_HeaderChanged(true);
}

bool Index_String::get_IsGood() {
    EnsureHeader();
    ChooseKeyForm();
    return mReserved2 == KeyFormMark() &&
           mReserved1 == Index_Hash::HashFingerprint(mLocalizable ? mLocalizable->get_Collator() : nullptr);
}

bool Index_String::RefusesSecondRecordOf(I_Value const* key) const {
    if (!get_IsUniqueInternally()) return false;
    return !(key && mStringValue && mStringValue->KeyStandsForLongerTexts(*key));
}

bool Index_String::LoadSortedPairs(std::uint32_t n, SortedPairFn const& pairAt, SortedFormFn const& formAt,
                                   bool formSwap) {
    EnsureHeader();
    if (n == 0 || mByWords || !mStringValue || mRecordCount != 0 || get_LogicalPageCount() > CatalogPages())
        return false;
    // Keys are cut short, so none is too long for a page; checked once here.
    if (mKeySize + 12 > kIndexPageSize) return false;
    smart_ptr<I_Value> value = mBaseValue->Clone(false);
    smart_ptr<I_Value> form = get_HasConverter() ? mBaseValue->Clone(false) : smart_ptr<I_Value>();
    bool swap = get_NeedByteSwap();
    Value_string const* text = static_cast<Value_string const*>(value->QueryInterface(IID_Value_string));
    bool copyForms = formAt && !form && text && !text->get_IndexConverter();
    // Keys equal unit for unit are equal bytes; under a collator they go
    // to the key comparison.
    bool bytesCompare = copyForms && text->get_OrdersStoredUnits();
    // The key bytes of pair i, as a page writes them.
    auto keyOf = [&](std::uint32_t i, std::vector<char>& at, RecID& rec) {
        if (copyForms) return text->RecodeIndexForm(formAt(i, rec), formSwap, at.data(), swap);
        rec = pairAt(i, *value);
        I_Value* v = value.get();
        if (form) {
            form->Assign(*value);
            v = form.get();
        }
        std::uint32_t kb = v->get_ByteLengthForIndex();
        if (kb + 12 > kIndexPageSize) throw xIndexError(0x83500, "the key is too long for an index page");
        v->CopyToIndex(at.data(), swap);
        return kb;
    };
    std::vector<char> key(kIndexPageSize), next(kIndexPageSize);
    auto sameKey = [&](std::uint32_t kb, std::uint32_t nb) {
        if (bytesCompare) return kb == nb && std::memcmp(key.data(), next.data(), kb) == 0;
        return CompareKeys(key.data(), next.data()) == 0;
    };
    RecID rec = 0;
    if (mIsUnique) {
        // A repeated key is found before anything is written.
        std::uint32_t kb = keyOf(0, key, rec);
        for (std::uint32_t i = 1; i < n; ++i) {
            std::uint32_t nb = keyOf(i, next, rec);
            bool same = sameKey(kb, nb) || (mExactKeys && SameUnderCollation(key.data(), next.data()));
            if (same && !(mStringValue && mStringValue->StoredKeyStandsForLongerTexts(key.data(), swap)))
                return false;
            key.swap(next);
            kb = nb;
        }
    }
    StDiagnoseMTLock lock;
    std::vector<RecID> recs;
    std::uint32_t kb = 0, distinct = 0;
    AppendCursor at;
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t nb = keyOf(i, next, rec);
        if (!recs.empty() && sameKey(kb, nb)) {
            recs.push_back(rec);
            continue;
        }
        // Exact keys the collation takes as equal are one distinct value.
        bool twin = !recs.empty() && mExactKeys && SameUnderCollation(key.data(), next.data());
        if (!recs.empty()) AppendKeyRun(key.data(), kb, recs.data(), static_cast<std::uint32_t>(recs.size()), at);
        key.swap(next);
        kb = nb;
        recs.assign(1, rec);
        if (!twin) ++distinct;
    }
    AppendKeyRun(key.data(), kb, recs.data(), static_cast<std::uint32_t>(recs.size()), at);
    mRecordCount = n;
    mDistinctValuesCount = distinct;
    put_HeaderChanged(true);
    mCurrentPageValid = false;
    return true;
}

bool Index_String::LoadSortedWordLists(std::uint32_t n, SortedListFn const& listAt) {
    EnsureHeader();
    if (n == 0 || !mByWords || mIsUnique || !mStringValue || mIndex2 || mRecordCount != 0 ||
        get_LogicalPageCount() > CatalogPages())
        return false;
    if (mKeySize + 12 > kIndexPageSize) return false;
    smart_ptr<I_Value> value = mBaseValue->Clone(false);
    smart_ptr<I_Value> form = get_HasConverter() ? mBaseValue->Clone(false) : smart_ptr<I_Value>();
    bool swap = get_NeedByteSwap();
    // Every key as the pages write it, checked in order before anything is
    // written: words cut to their key, or converted, may meet or cross.
    std::vector<char> keys;
    std::vector<std::size_t> starts(n + 1, 0);
    RecID const* recs = nullptr;
    std::uint32_t count = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        listAt(i, *value, recs, count);
        if (count == 0 || !recs) return false;
        I_Value* v = value.get();
        if (form) {
            form->Assign(*value);
            v = form.get();
        }
        std::uint32_t kb = v->get_ByteLengthForIndex();
        if (kb + 12 > kIndexPageSize) return false;
        std::size_t at = keys.size();
        keys.resize(at + kb);
        v->CopyToIndex(keys.data() + at, swap);
        if (i > 0 && CompareKeys(keys.data() + starts[i - 1], keys.data() + at) >= 0) return false;
        starts[i] = at;
        starts[i + 1] = keys.size();
    }
    StDiagnoseMTLock lock;
    AppendCursor at;
    for (std::uint32_t i = 0; i < n; ++i) {
        listAt(i, *value, recs, count);
        AppendKeyRun(keys.data() + starts[i], static_cast<std::uint32_t>(starts[i + 1] - starts[i]), recs, count, at);
    }
    mDistinctValuesCount = n;
    put_HeaderChanged(true);
    mCurrentPageValid = false;
    return true;
}

// ---- words -------------------------------------------------------------------------------

std::uint32_t Index_String::WordCount(String const& text) const {
    if (mRules) return mRules->CountWords(text.c_str(), text.c_str() + text.length());
    IndexWordRules rules(CreateBreakIterator(mLocalizable), mLocalizable ? mLocalizable->get_Collator() : nullptr, 0,
                         String());
    return rules.CountWords(text.c_str(), text.c_str() + text.length());
}

String Index_String::SplitToWords(String const& text) const {
    std::unique_ptr<IndexWordRules> own;
    IndexWordRules const* rules = mRules.get();
    if (!rules) {
        own = std::make_unique<IndexWordRules>(CreateBreakIterator(mLocalizable),
                                               mLocalizable ? mLocalizable->get_Collator() : nullptr, 0, String());
        rules = own.get();
    }
    char16_t const* begin = text.c_str();
    char16_t const* end = begin + text.length();
    if (rules->CountWords(begin, end) == 0) return String();
    std::vector<std::u16string> words;
    rules->Split(begin, end, words);
    std::u16string joined;
    for (auto const& w : words) {
        if (w.empty()) continue;
        if (!joined.empty()) joined += u' ';
        joined += w;
    }
    return String(std::u16string_view(joined));
}

// ---- searches ----------------------------------------------------------------------------

// Page by page, entry by entry: each key is read once, straight from its
// page; a key of a big group is tested on each page of the group, which
// holds only that key.
smart_ptr<BitSet> Index_String::ScanKeys(RecID maxRecID, std::function<bool(I_Value const&)> const& test) {
    if (get_DataPageCount() == 0) return nullptr;
    Index_NotUnique_Page* page = mTypedPage;
    smart_ptr<I_Value> key = mBaseValue->Clone(false);
    smart_ptr<BitSet> set(new BitSet(maxRecID));
    bool any = false, swap = get_NeedByteSwap();
    for (std::uint32_t L = CatalogPages() + 1, last = get_LogicalPageCount(); L <= last; ++L) {
        if (!page->GoToLogicalPage(L, false)) ThrowDamagedPage();
        page->Check();
        std::uint32_t vc = page->VC(), list = 0;
        for (std::uint32_t i = 0; i < vc; ++i) {
            std::uint32_t count = page->Count(i);
            if (count == 0 || list + count > page->RC()) ThrowDamagedPage();
            key->CopyFromIndex(page->Key(i), swap);
            if (test(*key)) {
                for (std::uint32_t t = 0; t < count; ++t) AddToSet(*set, page->RecAt(list, t));
                any = true;
            }
            list += count;
        }
    }
    mStatistics.Increment(Index_Statistics::kFindValue);
    return any ? set : nullptr;
}

smart_ptr<BitSet> Index_String::FindEndsWith(I_Value const& value, RecID maxRecID) {
    String part = value.get_String();
    I_Collator* collator = mLocalizable ? mLocalizable->get_Collator() : nullptr;
    std::uint32_t n = static_cast<std::uint32_t>(part.length());
    String holder;
    return ScanKeys(maxRecID, [&](I_Value const& key) {
        std::u16string_view text = TextOf(key, holder);
        std::uint32_t m = static_cast<std::uint32_t>(text.size());
        if (m < n) return false;
        return CollateOrUnits(collator, text.data() + (m - n), n, part.c_str(), n) == 0;
    });
}

smart_ptr<BitSet> Index_String::FindContains(I_Value const& value, RecID maxRecID) {
    String part = value.get_String();
    I_Collator* collator = mLocalizable ? mLocalizable->get_Collator() : nullptr;
    std::u16string_view p(part.c_str(), static_cast<std::size_t>(part.length()));
    String holder;
    return ScanKeys(maxRecID, [&](I_Value const& key) { return ContainsText(collator, TextOf(key, holder), p);
    });
}

smart_ptr<BitSet> Index_String::FindStartsWith(I_Value const& value, RecID maxRecID) {
    if (get_DataPageCount() == 0 || !mStringValue) return nullptr;
    String prefix = value.get_String();
    // The prefix as a key sees it: cut as a stored key is.
    std::uint32_t n = mStringValue->KeyUnits(prefix.c_str(), static_cast<std::uint32_t>(prefix.length()));
    I_Collator* collator = mLocalizable ? mLocalizable->get_Collator() : nullptr;
    // A key stands for every text its collation takes as equal, and what
    // one of them starts with another need not: the stored texts decide.
    if (mField && !mByWords && n != 0 && collator && collator->get_Imp())
        return FindStartsWith_Rechecked(prefix, n, maxRecID, *collator);
    smart_ptr<I_Value> probe = mBaseValue->Clone(false);
    probe->put_String(prefix.c_str(), prefix.c_str() + n);
    smart_ptr<I_IndexIterator> it = MakeNewIndexIterator();
    bool positioned;
    {
        // Under primary strength every key that starts with the prefix
        // (in any case or accent) lies at or after the probe.
        StSwitchStrength primary(collator);
        positioned = PositionAt(*it, *probe, true);
    }
    if (!positioned) return nullptr;
    PrimaryCollator primary(collator);
    smart_ptr<I_Value> key = mBaseValue->Clone(false);
    // Few records of many start with most prefixes: the set clears only the
    // blocks they fall in.
    smart_ptr<BitSet> set = BitSet::MakeSparse(maxRecID);
    bool inRange = false;
    char16_t const* p = prefix.c_str();
    String holder;
    RecID r = it->get_RecID();
    while (r != 0) {
        it->get_Value(*key);
        std::u16string_view text = TextOf(*key, holder);
        // An empty prefix compares whole keys, as a prefix length of 0 does
        // everywhere in the index: only the empty key is found.
        std::uint32_t m = static_cast<std::uint32_t>(text.size());
        if (n != 0) m = std::min(m, n);
        int end;
        if (primary.get()) {
            end = ucol_strcoll(primary.get(), text.data(), static_cast<std::int32_t>(m), p, static_cast<std::int32_t>(n));
        } else {
            end = CollateOrUnits(collator, text.data(), m, p, n);
        }
        if (end > 0) break;
        if (end == 0) inRange = true;
        if (end != 0 || CollateOrUnits(collator, text.data(), m, p, n) != 0) {
            r = it->NextDistinctValue();
            continue;
        }
        bool newKey = false;
        do {
            AddToSet(*set, r);
            r = it->NextPair(&newKey);
        } while (r != 0 && !newKey);
    }
    mStatistics.Increment(Index_Statistics::kFindValue);
    return inRange ? set : nullptr;
}

namespace {

// The primary weights of a text: the bytes of its partial sort key before
// the first level separator. Empty when it has none or ICU fails.
std::vector<std::uint8_t> PrimaryWeightsOf(UCollator const* coll, char16_t const* text, std::uint32_t n) {
    std::vector<std::uint8_t> primary;
    UCharIterator it;
    uiter_setString(&it, text, static_cast<std::int32_t>(n));
    std::uint32_t state[2] = {0, 0};
    std::uint8_t part[32];
    for (;;) {
        UErrorCode status = U_ZERO_ERROR;
        std::int32_t got = ucol_nextSortKeyPart(coll, &it, state, part, sizeof part, &status);
        if (U_FAILURE(status) || got < 0) return {};
        for (std::int32_t i = 0; i < got; ++i) {
            if (part[i] == 0x01) return primary;
            primary.push_back(part[i]);
        }
        if (got < static_cast<std::int32_t>(sizeof part)) return primary;
    }
}

// Where a text's sort key lies beside the range of those whose primary
// weights start with `primary` (not empty): below it (-1), in it (0) or
// above it (1), from the first bytes of its partial sort key alone. In it
// too when ICU fails: the texts then decide.
int SideOfPrimaryRange(UCollator const* coll, char16_t const* text, std::uint32_t n,
                       std::vector<std::uint8_t> const& primary, std::vector<std::uint8_t>& part) {
    part.resize(primary.size());
    UCharIterator it;
    uiter_setString(&it, text, static_cast<std::int32_t>(n));
    std::uint32_t state[2] = {0, 0};
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t got = ucol_nextSortKeyPart(coll, &it, state, part.data(), static_cast<std::int32_t>(part.size()),
                                            &status);
    if (U_FAILURE(status) || got < 0) return 0;
    std::size_t m = std::min(static_cast<std::size_t>(got), primary.size());
    int c = m ? std::memcmp(part.data(), primary.data(), m) : 0;
    if (c != 0) return c < 0 ? -1 : 1;
    // A key that ends first orders before the range.
    return m < primary.size() ? -1 : 0;
}

// The stored text tested last and its answer: the records of one key mostly
// hold the same text, whose answer is then known.
struct SeenText {
    bool known = false;
    bool answer = false;
    std::u16string text;
};

bool StartsWithSeen(I_Value const& stored, Predicate_Field const& startsWith, SeenText& seen) {
    auto* s = stored.get_IsNull() ? nullptr : static_cast<Value_string const*>(stored.QueryInterface(IID_Value_string));
    if (!s) return startsWith(stored);
    std::u16string_view text(s->get_Text(), s->get_Length());
    if (seen.known && text == seen.text) return seen.answer;
    seen.answer = startsWith(stored);
    seen.text.assign(text);
    seen.known = true;
    return seen.answer;
}

}  // namespace

smart_ptr<BitSet> Index_String::FindStartsWith_Rechecked(String const& prefix, std::uint32_t n, RecID maxRecID,
                                                         I_Collator& collator) {
    UCollator const* coll = collator.get_Imp();
    // Texts with a prefix that collates equal to the prefix have sort keys
    // that begin with its primary weights, and so have their keys: they lie
    // in that range, from the first key not below the prefix at primary
    // strength on. The first bytes of a key's partial sort key tell where
    // it lies.
    std::vector<std::uint8_t> const primary = PrimaryWeightsOf(coll, prefix.c_str(), n);
    // A prefix of ignorable characters alone has no primary weights: every
    // text may start with it.
    bool everyKey = primary.empty();
    smart_ptr<I_Value> probe = mBaseValue->Clone(false);
    probe->put_String(prefix.c_str(), prefix.c_str() + n);
    smart_ptr<I_IndexIterator> it = MakeNewIndexIterator();
    bool positioned;
    if (everyKey) {
        positioned = it->FirstPair() != 0;
    } else {
        StSwitchStrength primary(&collator);
        positioned = PositionAt(*it, *probe, true);
    }
    mStatistics.Increment(Index_Statistics::kFindValue);
    if (!positioned) return nullptr;
    // The stored texts are tested as a scan tests them, under the field's
    // collation.
    smart_ptr<I_Value> search = mBaseValue->Clone(false);
    auto* text = static_cast<Value_string*>(search->QueryInterface(IID_Value_string));
    if (!text) return nullptr;
    text->put_Localizable(mLocalizable);
    text->Resize(static_cast<std::uint32_t>(prefix.length()));
    text->put_String(prefix);
    Predicate_Field_StartsWith_Value startsWith(*search);
    smart_ptr<I_Value> stored = mField->get_Value() ? mField->get_Value()->Clone(false) : nullptr;
    if (!stored) return nullptr;
    smart_ptr<I_Value> keyValue = mBaseValue->Clone(false);
    // A prefix's records are mostly few beside the table's: the set clears
    // only the blocks they fall in.
    smart_ptr<BitSet> set = BitSet::MakeSparse(maxRecID);
    bool any = false;
    String holder;
    SeenText seen;
    std::vector<std::uint8_t> k;
    RecID r = it->get_RecID();
    while (r != 0) {
        if (!everyKey || mExactKeys) it->get_Value(*keyValue);
        // An exact key is the text of each of its records: tested once, and
        // a key that starts with the prefix lies within the bounds.
        bool whole = mExactKeys && KeyIsWholeText(*keyValue);
        bool newKey = false;
        if (whole && startsWith(*keyValue)) {
            do {
                if (r <= maxRecID) {
                    AddToSet(*set, r);
                    any = true;
                }
                r = it->NextPair(&newKey);
            } while (r != 0 && !newKey);
            continue;
        }
        if (!everyKey) {
            std::u16string_view keyText = TextOf(*keyValue, holder);
            int side = SideOfPrimaryRange(coll, keyText.data(), static_cast<std::uint32_t>(keyText.size()), primary, k);
            if (side > 0) break;
            if (side < 0) whole = true;
        }
        if (whole) {
            r = it->NextDistinctValue();
            continue;
        }
        do {
            if (r <= maxRecID) {
                mField->ReadValue(r, stored.get());
                if (StartsWithSeen(*stored, startsWith, seen)) {
                    AddToSet(*set, r);
                    any = true;
                }
            }
            r = it->NextPair(&newKey);
        } while (r != 0 && !newKey);
    }
    return any ? set : nullptr;
}

smart_ptr<I_Index> CreateIndex_NotUnique_String(smart_ptr<I_Value> value, I_FieldEx* field, smart_ptr<I_File> file,
                                                std::int32_t id, String name, I_IndexStyle const* style,
                                                bool unique, I_Converter* converter) {
    auto* index = new SerialisedIndex<Index_String>(std::move(value), std::move(file), id, std::move(name), style,
                                                    unique, converter);
    smart_ptr<I_Index> result(index);
    // The field's stored texts settle a prefix search where one key stands
    // for several texts.
    index->put_FieldEx(field);
    return result;
}

}  // namespace orx
