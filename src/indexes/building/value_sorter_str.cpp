#include "indexes/building/value_sorter_str.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "indexes/compare_values.h"
#include "indexes/kinds/index_string.h"
#include "kernel/text/break_iterator_icu.h"
#include "zshared/strings/string.h"
#include "zshared/values/value_string.h"

namespace orx {

// ---- IndexWordRules -----------------------------------------------------------

namespace {

bool HasLetterOrDigit(char16_t const* begin, char16_t const* end) {
    std::int32_t n = static_cast<std::int32_t>(end - begin);
    for (std::int32_t i = 0; i < n;) {
        UChar32 c;
        U16_NEXT(begin, i, n, c);
        if (u_isalnum(c)) return true;
    }
    return false;
}

std::uint32_t CodePoints(std::u16string const& word) {
    std::int32_t n = static_cast<std::int32_t>(word.size());
    return static_cast<std::uint32_t>(u_countChar32(word.data(), n));
}

}  // namespace

IndexWordRules::IndexWordRules(smart_ptr<I_BreakIterator> iterator, I_Collator* collator, std::uint32_t ignoreLength,
                               String const& ignoreWords)
    : mIterator(std::move(iterator)), mCollator(collator), mIgnoreLength(ignoreLength) {
    char16_t const* text = ignoreWords.c_str();
    Runs_(text, text + ignoreWords.length(), mIgnoreWords);
}

void IndexWordRules::Runs_(char16_t const* begin, char16_t const* end, std::vector<std::u16string>& runs) const {
    if (begin == end) return;
    if (mIterator) {
        mIterator->SetText(begin, end);
        int start = mIterator->First();
        for (int b = mIterator->Next(); b != -1; start = b, b = mIterator->Next()) {
            if (start < 0 || b <= start || b > end - begin) break;  // a confused iterator ends the walk
            if (HasLetterOrDigit(begin + start, begin + b)) runs.emplace_back(begin + start, begin + b);
        }
        return;
    }
    // Without an iterator a word is a run of letters and digits.
    char16_t const* p = begin;
    while (p < end) {
        while (p < end && !HasLetterOrDigit(p, p + 1)) ++p;
        char16_t const* q = p;
        while (q < end && HasLetterOrDigit(q, q + 1)) ++q;
        if (q > p) runs.emplace_back(p, q);
        p = q;
    }
}

IndexWordRules IndexWordRules::FromStyle(I_IndexStyle const* style, I_Localizable* localizable) {
    std::uint32_t ignoreLength = 0;
    String ignoreWords;
    if (style) {
        if (smart_ptr<I_Property> p = style->get_Property(String("ignorelength"))) {
            long long n = p->get_LongValue();
            ignoreLength = n < 0 ? 0 : static_cast<std::uint32_t>(std::min<long long>(n, 0xFFFFFFFFLL));
        }
        if (smart_ptr<I_Property> p = style->get_Property(String("ignorewords"))) ignoreWords = p->get_StringValue();
    }
    I_Collator* collator = localizable ? localizable->get_Collator() : nullptr;
    return IndexWordRules(CreateBreakIterator(localizable), collator, ignoreLength, ignoreWords);
}

int IndexWordRules::Compare(std::u16string const& a, std::u16string const& b) const {
    if (mCollator) {
        int err = 0;
        int r = mCollator->compare(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), err);
        if (err <= 0) return r;
    }
    return a.compare(b);
}

// The ignore list matches words exactly, unit for unit: "The" is indexed
// when only "the" is ignored, whatever the collator equates.
bool IndexWordRules::IsIgnored_(std::u16string const& word) const {
    return std::find(mIgnoreWords.begin(), mIgnoreWords.end(), word) != mIgnoreWords.end();
}

std::uint32_t IndexWordRules::CountWords(char16_t const* begin, char16_t const* end) const {
    std::vector<std::u16string> runs;
    Runs_(begin, end, runs);
    return static_cast<std::uint32_t>(runs.size());
}

void IndexWordRules::Split(char16_t const* begin, char16_t const* end, std::vector<std::u16string>& words) const {
    words.clear();
    std::vector<std::u16string> runs;
    Runs_(begin, end, runs);
    if (runs.empty()) {
        words.emplace_back(begin, end);
        return;
    }
    for (auto& run : runs)
        if (CodePoints(run) > mIgnoreLength && !IsIgnored_(run)) words.push_back(std::move(run));
    if (words.empty()) {
        words.emplace_back();
        return;
    }
    auto less = [this](std::u16string const& a, std::u16string const& b) { return Compare(a, b) < 0; };
    auto same = [this](std::u16string const& a, std::u16string const& b) { return Compare(a, b) == 0; };
    std::stable_sort(words.begin(), words.end(), less);
    words.erase(std::unique(words.begin(), words.end(), same), words.end());
}

// ---- ValueSorter_Indirect_Str -------------------------------------------------

namespace {
constexpr std::uint32_t kLengthBytes = 2;
// The length, the record id and a one-byte index form.
constexpr std::uint64_t kShortestItem = kLengthBytes + 4 + 1;
}

ValueSorter_Indirect_Str::ValueSorter_Indirect_Str(smart_ptr<I_Index> index, std::uint64_t bufferSize, bool swap)
    : ValueSorter_Indirect(std::move(index), bufferSize, swap) {
    mExtraPerItem = 8 + kLengthBytes;
    if (mIndex) mStringIndex = static_cast<I_IndexByWords*>(mIndex->QueryInterface(I_IndexByWords::kIID));
    auto* text = mWorkValue ? static_cast<Value_string*>(mWorkValue->QueryInterface(IID_Value_string)) : nullptr;
    mKeysConverted = text && text->get_IndexConverter();
}

// Keys are as long as they are, not as long as they may be: the buffer takes
// as many as fit, and the pointers made for the sort count against the
// budget by the shortest key.
void ValueSorter_Indirect_Str::Init(std::uint64_t count) {
    std::uint64_t budget = ValueSorterMemoryBudget();
    std::uint64_t longest = std::uint64_t(mItemSize) + kLengthBytes;
    std::uint64_t capacity = std::min<std::uint64_t>(count, budget / (kShortestItem + 8));
    capacity = std::clamp<std::uint64_t>(capacity, 1, std::numeric_limits<std::uint32_t>::max() / 2);
    std::uint64_t pointers = capacity * 8;
    std::uint64_t bytes = budget > pointers ? budget - pointers : 0;
    bytes = std::clamp<std::uint64_t>(std::min(bytes, longest * count), kShortestItem, longest * capacity);
    mCapacity = static_cast<std::uint32_t>(capacity);
    mBufferSize = bytes;
    mBuffer.reset(new char[mBufferSize]);
    mBufferEnd = mBuffer.get() + mBufferSize;
    mWritePos = mBuffer.get();
    mCount = 0;
}

// Items hold the index form the index's own value writes (a text index with
// a converter keeps the bytes of its encoding), so that the flush reads
// them back with that value.
I_Value const* ValueSorter_Indirect_Str::KeyForm_(I_Value const* value) const {
    if (!mKeysConverted || !mWorkValue || value == mWorkValue.get()) return value;
    mWorkValue->Assign(*value);
    return mWorkValue.get();
}

bool ValueSorter_Indirect_Str::EnoughSpaceFor(I_Value const* value) const {
    if (!mBuffer || mCount >= mCapacity) return false;
    std::uint64_t length = KeyForm_(value)->get_ByteLengthForIndex();
    if (length > 0xFFFF) return false;
    return kLengthBytes + 4 + length <= BytesLeft_();
}

void ValueSorter_Indirect_Str::AddImp(I_Value const* value, RecID recID) {
    char* item = mWritePos;
    std::memcpy(item + kLengthBytes, &recID, 4);
    std::uint32_t length = KeyForm_(value)->CopyToIndex(item + kLengthBytes + 4, mSwap);
    auto stored = static_cast<std::uint16_t>(length);
    std::memcpy(item, &stored, kLengthBytes);
    mWritePos = item + kLengthBytes + 4 + length;
    ++mCount;
}

void ValueSorter_Indirect_Str::ArrayOfPointers_Prepare() {
    mPointers.resize(mCount);
    char* p = mBuffer.get();
    for (std::uint32_t i = 0; i < mCount; ++i) {
        std::uint16_t length;
        std::memcpy(&length, p, kLengthBytes);
        mPointers[i] = p + kLengthBytes;
        p += kLengthBytes + 4 + length;
    }
}

bool ValueSorter_Indirect_Str::LoadSortedIntoIndex() {
    auto* target = dynamic_cast<Index_String*>(mIndex.get());
    if (!target) return false;
    // The sorted items lie in record order in the buffer: each is asked for
    // a few steps ahead of its turn.
    constexpr std::uint32_t kAhead = 8;
    return target->LoadSortedPairs(
        mCount,
        [this](std::uint32_t i, I_Value& value) {
            char const* p = mPointers[i];
            value.CopyFromIndex(p + 4, mSwap);
            return CompareValues::RecIdOf(p);
        },
        [this](std::uint32_t i, RecID& rec) {
            if (i + kAhead < mCount) __builtin_prefetch(mPointers[i + kAhead]);
            char const* p = mPointers[i];
            rec = CompareValues::RecIdOf(p);
            return p + 4;
        },
        mSwap);
}

namespace {

// An item with the first eight units of its key in two numbers, which
// order as the units do (a key that ends counts as zeros after its end, and
// a tie is settled by the whole comparison): most comparisons of a big sort
// end on the numbers, without reading the key where it lies.
struct PrefixedItem {
    std::uint64_t prefix;  // units 1 to 4
    std::uint64_t next;    // units 5 to 8
    char* item;
};

// Units from..from+3 of the item's key as one number.
std::uint64_t UnitPrefix(char const* item, std::uint32_t from) {
    auto const* key = reinterpret_cast<unsigned char const*>(item + 4);
    std::uint32_t n = std::min<std::uint32_t>(key[0] / 2, Value_string::kIndexKeyMaxUnits);
    std::uint64_t prefix = 0;
    for (std::uint32_t i = from; i < from + 4; ++i) {
        std::uint16_t unit = 0;
        if (i < n) std::memcpy(&unit, key + 1 + 2 * i, 2);
        prefix = (prefix << 16) | unit;
    }
    return prefix;
}

class ComparePrefixed {
public:
    explicit ComparePrefixed(CompareValues whole) : mWhole(whole) {}
    bool operator()(PrefixedItem const& a, PrefixedItem const& b) const {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        if (a.next != b.next) return a.next < b.next;
        return mWhole(a.item, b.item);
    }

private:
    CompareValues mWhole;
};

}  // namespace

void ValueSorter_Indirect_Str::QSort() {
    auto const* text = mWorkValue ? static_cast<Value_string const*>(mWorkValue->QueryInterface(IID_Value_string))
                                  : nullptr;
    // The same test as the value's own comparison of stored keys (which the
    // items are compared by, in the machine's order).
    bool unitOrder = text && text->get_OrdersStoredUnits();
    // The numbers take 24 bytes an item while the sort runs: only within
    // the sorter's memory budget.
    std::uint64_t held = mBufferSize + std::uint64_t(mPointers.capacity()) * sizeof(char*);
    std::uint64_t extra = std::uint64_t(mCount) * sizeof(PrefixedItem);
    if (!unitOrder || mCount < 2 || held + extra > ValueSorterMemoryBudget()) {
        ValueSorter_Indirect::QSort();
        return;
    }
    std::vector<PrefixedItem> items(mCount);
    for (std::uint32_t i = 0; i < mCount; ++i)
        items[i] = {UnitPrefix(mPointers[i], 0), UnitPrefix(mPointers[i], 4), mPointers[i]};
    qsort_threaded_mt(items.data(), items.data() + mCount, ComparePrefixed(CompareValues(mWorkValue.get())));
    for (std::uint32_t i = 0; i < mCount; ++i) mPointers[i] = items[i].item;
}

void ValueSorter_Indirect_Str::ArrayOfPointers_Cleanup() {
    mPointers.clear();
    mPointers.shrink_to_fit();
}

// ---- ValueSorter_Indirect_StrByWords -------------------------------------------

bool ValueSorter_Indirect_StrByWords::WordComparator::operator()(std::u16string const& a,
                                                                 std::u16string const& b) const {
    return rules ? rules->Compare(a, b) < 0 : a < b;
}

ValueSorter_Indirect_StrByWords::ValueSorter_Indirect_StrByWords(smart_ptr<I_Index> index, std::uint64_t bufferSize,
                                                                 bool swap)
    : ValueSorter_Indirect_Str(std::move(index), bufferSize, swap),
      mRules(mStringIndex ? mStringIndex->get_WordRules() : nullptr),
      mHashed(!mRules || !mRules->get_Collator()),
      mWords(WordComparator{mRules}) {}

ValueSorter_Indirect_StrByWords::~ValueSorter_Indirect_StrByWords() = default;

void ValueSorter_Indirect_StrByWords::Init(std::uint64_t /*count*/) { mBudget = ValueSorterMemoryBudget(); }

void ValueSorter_Indirect_StrByWords::Add(I_Value* value, RecID recID) {
    if (!value || !mWorkValue) return;
    if (value->get_IsNull()) {
        mIndex->AddPair(value, recID);
        return;
    }
    String text = value->get_String();
    char16_t const* begin = text.c_str();
    char16_t const* end = begin + text.length();
    if (mRules)
        mRules->Split(begin, end, mScratchWords);
    else
        mScratchWords.assign(1, std::u16string(begin, end));
    for (auto& word : mScratchWords) {
        if (mHashed) {
            auto [it, made] = mHashedWords.try_emplace(std::move(word));
            AddRecordTo(it->second, recID);
            if (made) mBytes += 2 * it->first.size() + 96;
            continue;
        }
        auto it = mWords.find(word);
        if (it == mWords.end()) {
            mBytes += 2 * word.size() + 96;  // the word and the map node
            it = mWords.emplace(std::move(word), std::vector<RecID>()).first;
        }
        AddRecordTo(it->second, recID);
    }
    // The words of many records may outgrow the budget: hand them over and
    // gather again. The index then receives several runs in word order.
    if (mBudget && mBytes > mBudget) FinalFlushToIndex();
}

void ValueSorter_Indirect_StrByWords::AddRecordTo(std::vector<RecID>& records, RecID recID) {
    if (records.empty()) {
        records.reserve(10);
        mBytes += 10 * sizeof(RecID);
    } else if (records.back() == recID) {
        return;
    } else if (records.size() == records.capacity()) {
        mBytes += records.capacity() * sizeof(RecID);
    }
    records.push_back(recID);
}

std::vector<ValueSorter_Indirect_StrByWords::WordEntry const*> ValueSorter_Indirect_StrByWords::SortedWords() const {
    std::vector<WordEntry const*> words;
    words.reserve(mWords.size() + mHashedWords.size());
    for (auto const& entry : mWords) words.push_back(&entry);
    if (!mHashedWords.empty()) {
        for (auto const& entry : mHashedWords) words.push_back(&entry);
        WordComparator less{mRules};
        std::sort(words.begin(), words.end(),
                  [&less](WordEntry const* a, WordEntry const* b) { return less(a->first, b->first); });
    }
    return words;
}

void ValueSorter_Indirect_StrByWords::FinalFlushToIndex() {
    if (mWords.empty() && mHashedWords.empty()) return;
    mIndex->LockMutex();
    struct Done {
        ValueSorter_Indirect_StrByWords* self;
        ~Done() {
            self->mIndex->UnlockMutex();
            self->mWords.clear();
            self->mHashedWords.clear();
            self->mBytes = 0;
        }
    } done{this};
    std::vector<WordEntry const*> const words = SortedWords();
    // An empty index takes the words, already in its order, in one pass.
    if (auto* target = dynamic_cast<Index_String*>(mIndex.get())) {
        bool loaded = target->LoadSortedWordLists(
            static_cast<std::uint32_t>(words.size()),
            [&words](std::uint32_t i, I_Value& value, RecID const*& recs, std::uint32_t& count) {
                std::u16string const& word = words[i]->first;
                value.put_String(word.data(), word.data() + word.size());
                recs = words[i]->second.data();
                count = static_cast<std::uint32_t>(words[i]->second.size());
            });
        if (loaded) return;
    }
    for (WordEntry const* entry : words) {
        std::u16string const& word = entry->first;
        mWorkValue->put_String(word.data(), word.data() + word.size());
        for (RecID recID : entry->second) mIndex->AddPair_on_locked(mWorkValue.get(), recID);
    }
}

}  // namespace orx
