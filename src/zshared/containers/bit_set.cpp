// BitSet and BitSetIterator.
#include "zshared/containers/bit_set.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "zshared/containers/array_set.h"
#include "zshared/containers/bit_words.h"

static_assert(std::endian::native == std::endian::little,
              "the raw bit array is the words' bytes: id i must be bit (i-1)%8 of byte (i-1)/8");

namespace orx {
namespace {

std::unique_ptr<std::uint64_t[]> ZeroWords(std::size_t n) {
    // make_unique for an array clears the words, unlike the plain new used where they are
    // overwritten or cleared later.
    return n ? std::make_unique<std::uint64_t[]>(n) : nullptr;
}

// The mask of the valid bits of the last word of a set of maxValue bits.
std::uint64_t TailMask(RecID maxValue) {
    // A maxValue of 70 leaves 6 valid bits in the last word, mask 0x3F. A multiple of 64 gives r =
    // 0 and must keep the whole word, hence the separate case.
    unsigned r = maxValue & 63u;
    return r == 0 ? ~std::uint64_t{0} : (std::uint64_t{1} << r) - 1;
}

}  // namespace

BitSet::BitSet(RecID maxValue)
    : mWords(ZeroWords(WordsFor(maxValue))), mWordCount(WordsFor(maxValue)), mMaxValue(maxValue) {}

// A set made here can pass through three forms. First it is the short list mFew, with both flags
// set. Then it has words of which only the blocks marked in mCleared may be read, with mSparse
// alone set. Last it is an ordinary set with every word valid and neither flag set. Code that
// touches mWords directly must first know which form it has.
smart_ptr<BitSet> BitSet::MakeSparse(RecID maxValue) {
    smart_ptr<BitSet> s(new BitSet());
    std::size_t words = WordsFor(maxValue);
    s->mMaxValue = maxValue;
    s->mWordCount = words;
    if (words == 0) return s;
    // No words until more than a few members come (LeaveFew).
    s->mFewOnly.store(true, std::memory_order_release);
    s->mSparse.store(true, std::memory_order_release);
    return s;
}

// Turns the list into words, either for a sparse set or, with wholeSet, for an ordinary one. It is
// const because readers reach it through ClearTheRest.
void BitSet::LeaveFew(bool wholeSet) const {
    auto* self = const_cast<BitSet*>(this);
    std::size_t blocks = (mWordCount + kBlockWords - 1) / kBlockWords;
    // Left as the allocator gives them, unless the set becomes an ordinary
    // one: a block's words are cleared when its first member comes.
    self->mWords = wholeSet ? ZeroWords(mWordCount) : std::unique_ptr<std::uint64_t[]>(new std::uint64_t[mWordCount]);
    self->mCleared.assign((blocks + 63) / 64, wholeSet ? ~std::uint64_t{0} : 0);
    for (std::uint32_t k = 0; k < mFewCount; ++k) {
        RecID const i = mFew[k] - 1;
        // The block must be cleared before the bit is set, as fresh words hold arbitrary values.
        if (!wholeSet) self->ClearBlockOf(i >> 6);
        self->mWords[i >> 6] |= std::uint64_t{1} << (i & 63);
    }
    // Dropped last, with release order, so that a thread which sees the flag down also sees the
    // words and the marks.
    mFewOnly.store(false, std::memory_order_release);
}

// Must run before the first read or write of a word in an unused block. A marked block returns at
// once, so its members are not wiped.
void BitSet::ClearBlockOf(std::size_t word) {
    std::size_t b = word / kBlockWords;
    std::uint64_t bit = std::uint64_t{1} << (b & 63);
    if (mCleared[b >> 6] & bit) return;
    // The last block may be shorter than kBlockWords.
    std::size_t first = b * kBlockWords, n = std::min(kBlockWords, mWordCount - first);
    std::memset(mWords.get() + first, 0, n * sizeof(std::uint64_t));
    mCleared[b >> 6] |= bit;
}

// The first block in use at or after b, or the number of blocks when there is none.
std::size_t BitSet::NextClearedBlock(std::size_t b) const {
    std::size_t blocks = (mWordCount + kBlockWords - 1) / kBlockWords;
    if (b >= blocks) return blocks;
    std::size_t k = b >> 6;
    std::uint64_t bits = mCleared[k] & (~std::uint64_t{0} << (b & 63));
    while (bits == 0) {
        if (++k == mCleared.size()) return blocks;
        bits = mCleared[k];
    }
    // When LeaveFew marks the whole set it also sets bits beyond the last block, so the result is
    // clipped.
    return std::min(blocks, (k << 6) + std::countr_zero(bits));
}

// The last block in use strictly before b; b itself is not looked at, unlike in NextClearedBlock.
// "None" is the number of blocks, since 0 is a real block.
std::size_t BitSet::PrevClearedBlock(std::size_t b) const {
    std::size_t const blocks = (mWordCount + kBlockWords - 1) / kBlockWords;
    if (b == 0) return blocks;
    std::size_t k = (b - 1) >> 6;
    std::uint64_t bits = mCleared[k] & (~std::uint64_t{0} >> (63 - ((b - 1) & 63)));
    while (bits == 0) {
        if (k == 0) return blocks;
        bits = mCleared[--k];
    }
    return (k << 6) + (63 - static_cast<std::size_t>(std::countl_zero(bits)));
}

// Makes a sparse set ordinary by filling in the blocks never used. Even const calls get here, so
// two readers may arrive at once, and one mutex shared by all sets lets a single thread do the
// work.
void BitSet::ClearTheRest() const {
    static std::mutex gate;
    std::lock_guard<std::mutex> hold(gate);
    // Asked again under the lock, because another thread may have finished while this one waited.
    if (!mSparse.load(std::memory_order_acquire)) return;
    if (get_IsFew()) {
        LeaveFew(true);
        mSparse.store(false, std::memory_order_release);
        return;
    }
    std::size_t blocks = (mWordCount + kBlockWords - 1) / kBlockWords;
    std::uint64_t* words = mWords.get();
    for (std::size_t b = 0; b < blocks; ++b) {
        // A block in use may hold members and must not be cleared again.
        if ((mCleared[b >> 6] >> (b & 63)) & 1u) continue;
        std::size_t first = b * kBlockWords, n = std::min(kBlockWords, mWordCount - first);
        std::memset(words + first, 0, n * sizeof(std::uint64_t));
    }
    // Released only after the last block is zero, so a reader that sees an ordinary set never
    // meets unfilled words.
    mSparse.store(false, std::memory_order_release);
}

RecID BitSet::NextAfterSparse(RecID after) const {
    if (after >= mMaxValue) return 0;
    if (get_IsFew()) {
        // The list is ascending, so the first id above `after` is the nearest one.
        for (std::uint32_t k = 0; k < mFewCount; ++k)
            if (mFew[k] > after) return mFew[k];
        return 0;
    }
    std::size_t w = after >> 6;  // the bit index of id after + 1 is after
    // For after = 70 this is word 1 with bits 0 to 5 masked off, so 71 is the first candidate. A
    // word in an unused block counts as 0, as its contents mean nothing.
    std::uint64_t bits = WordCleared(w) ? mWords[w] & (~std::uint64_t{0} << (after & 63)) : 0;
    while (bits == 0) {
        if (++w >= mWordCount) return 0;
        if (!WordCleared(w)) {
            // Jumps over all unused blocks at once. If none in use follows, w lands at or past
            // mWordCount and the search ends.
            std::size_t b = NextClearedBlock(w / kBlockWords);
            w = b * kBlockWords;
            if (w >= mWordCount) return 0;
        }
        bits = mWords[w];
    }
    return static_cast<RecID>((w << 6) + std::countr_zero(bits) + 1);
}

// The highest member not above top. The caller must pass a top from 1 to mMaxValue, as FindPrev
// does; with 0 the subtraction below would wrap.
RecID BitSet::UpToSparse(RecID top) const {
    if (get_IsFew()) {
        for (std::uint32_t k = mFewCount; k-- > 0;)
            if (mFew[k] <= top) return mFew[k];
        return 0;
    }
    std::size_t const blocks = (mWordCount + kBlockWords - 1) / kBlockWords;
    std::size_t w = (top - 1) >> 6;
    // For top = 70 the shift is 58, which keeps bits 0 to 5 of word 1, the ids 65 to 70.
    std::uint64_t bits = WordCleared(w) ? mWords[w] & (~std::uint64_t{0} >> (63 - ((top - 1) & 63))) : 0;
    while (bits == 0) {
        if (w == 0) return 0;
        if (!WordCleared(--w)) {
            std::size_t const b = PrevClearedBlock(w / kBlockWords);
            if (b == blocks) return 0;
            // Goes on from the last word of that block, clipped because the final block may be
            // short.
            w = std::min(mWordCount, (b + 1) * kBlockWords) - 1;
        }
        bits = mWords[w];
    }
    return static_cast<RecID>((w << 6) + (63 - std::countl_zero(bits)) + 1);
}

BitSet::BitSet(RecID maxValue, Set const& items) : BitSet(maxValue) {
    Union(items);
}

BitSet::BitSet(BitSet const& other) : Set(other) {
    if (other.get_IsSparse() && other.get_IsFew()) {
        // A copy of a few members stays as small.
        mWordCount = other.mWordCount;
        mMaxValue = other.mMaxValue;
        mCount = other.mCount;
        mFewCount = other.mFewCount;
        // The cost depends on the number of members, not on maxValue, and no words are allocated.
        std::copy(other.mFew, other.mFew + other.mFewCount, mFew);
        mFewOnly.store(true, std::memory_order_release);
        mSparse.store(true, std::memory_order_release);
        return;
    }
    // The source is made ordinary before its words are copied; otherwise the copy would take over
    // unfilled blocks or an outdated count.
    other.Settle();
    mWordCount = other.mWordCount;
    mMaxValue = other.mMaxValue;
    mCount = other.mCount;
    if (mWordCount) {
        mWords.reset(new std::uint64_t[mWordCount]);
        std::memcpy(mWords.get(), other.mWords.get(), mWordCount * sizeof(std::uint64_t));
    }
}

BitSet& BitSet::operator=(BitSet const& other) {
    if (this != &other) {
        // Copying first means that a failed allocation leaves this set unchanged.
        BitSet copy(other);
        mWords = std::move(copy.mWords);
        mWordCount = copy.mWordCount;
        mMaxValue = copy.mMaxValue;
        mCount = copy.mCount;
        mRawOut = false;
        // The copy is an ordinary set or one of a few members.
        bool const few = copy.get_IsSparse() && copy.get_IsFew();
        mFewCount = copy.mFewCount;
        std::copy(copy.mFew, copy.mFew + copy.mFewCount, mFew);
        mFewOnly.store(few, std::memory_order_release);
        mSparse.store(few, std::memory_order_release);
        // Neither form that a copy can have uses the marks; LeaveFew builds them anew if they are
        // needed.
        mCleared.clear();
        mLowWord.store(0, std::memory_order_relaxed);
    }
    return *this;
}

RecID BitSet::get_Count() const {
    // The count of a sparse set is right as it stands.
    if (mRawOut) SettleSlow();
    return mCount;
}

bool BitSet::Include(RecID id) {
    if (id == 0 || id > mMaxValue) return false;
    RecID i = id - 1;
    if (get_IsSparse()) {
        if (get_IsFew()) {
            // Finds the place that keeps the list ascending, which NextAfterSparse and UpToSparse
            // depend on.
            std::uint32_t at = 0;
            while (at < mFewCount && mFew[at] < id) ++at;
            if (at < mFewCount && mFew[at] == id) return false;
            if (mFewCount < kFewIds) {
                std::copy_backward(mFew + at, mFew + mFewCount, mFew + mFewCount + 1);
                mFew[at] = id;
                ++mFewCount;
                ++mCount;
                return true;
            }
            // The list is full: its ids move into words, and the new id is then added below like
            // any other.
            LeaveFew(false);
        }
        // Without this, leftover bits in an unused block could pass for members.
        ClearBlockOf(i >> 6);
    } else {
        Settle();
    }
    std::uint64_t bit = std::uint64_t{1} << (i & 63);
    std::uint64_t& w = mWords[i >> 6];
    if (w & bit) return false;
    w |= bit;
    ++mCount;
    // Searches skip the words below the hint, so a member in a lower word must bring the hint down
    // or it would never be found.
    LowerHint(i >> 6);
    return true;
}

bool BitSet::Exclude(RecID id) {
    if (id == 0 || id > mMaxValue) return false;
    RecID i = id - 1;
    if (get_IsSparse()) {
        if (get_IsFew()) {
            RecID* end = mFew + mFewCount;
            RecID* at = std::find(mFew, end, id);
            if (at == end) return false;
            std::copy(at + 1, end, at);
            --mFewCount;
            --mCount;
            return true;
        }
        // An unused block has no members, and its bits must not be tested.
        if (!WordCleared(i >> 6)) return false;
    } else {
        Settle();
    }
    std::uint64_t bit = std::uint64_t{1} << (i & 63);
    std::uint64_t& w = mWords[i >> 6];
    if (!(w & bit)) return false;
    // The hint can stay: removing a member cannot put one below it.
    w &= ~bit;
    --mCount;
    return true;
}

void BitSet::AppendItems(RecID const* ids, RecID count, bool) { IncludeRun(ids, count); }

// Does what Include does for each id, but updates the count and the hint once at the end. Ids that
// are 0 or above mMaxValue are skipped.
void BitSet::IncludeRun(RecID const* ids, std::size_t count) {
    std::size_t k = 0;
    // A sparse set of few members keeps its list until it needs words.
    for (; k < count && get_IsSparse() && get_IsFew(); ++k) Include(ids[k]);
    if (k == count) return;
    // The state asked once for the run, not once an id as Include asks.
    bool const sparse = get_IsSparse();
    if (!sparse) Settle();
    // Fetched only now, because leaving the list form allocates the words. Nothing in the loop
    // below moves them.
    std::uint64_t* const words = mWords.get();
    std::size_t lowest = mWordCount;
    RecID added = 0;
    for (; k < count; ++k) {
        RecID const id = ids[k];
        if (id == 0 || id > mMaxValue) continue;
        RecID const i = id - 1;
        std::size_t const word = i >> 6;
        if (sparse && !WordCleared(word)) ClearBlockOf(word);
        std::uint64_t const bit = std::uint64_t{1} << (i & 63);
        // Skipping bits already set keeps `added` exact when ids repeat.
        if (words[word] & bit) continue;
        words[word] |= bit;
        ++added;
        lowest = std::min(lowest, word);
    }
    mCount += added;
    if (added) LowerHint(lowest);
}

// Each form is emptied in its cheapest way. A sparse set only forgets its marks: the old words
// stay behind, and ClearBlockOf wipes them when a block is used again.
void BitSet::Clear() {
    if (get_IsSparse() && get_IsFew())
        mFewCount = 0;
    else if (get_IsSparse())
        std::fill(mCleared.begin(), mCleared.end(), 0);
    else if (mWordCount)
        std::memset(mWords.get(), 0, mWordCount * sizeof(std::uint64_t));
    mCount = 0;
    mRawOut = false;
}

void BitSet::Union(Set const& other) {
    Settle();
    if (other.get_Kind() == ESetKind::kBitSet) {
        auto const& b = static_cast<BitSet const&>(other);
        b.Settle();
        std::size_t n = std::min(mWordCount, b.mWordCount);
        // The other set may bring members into any word, so the hint goes back to the start.
        LowerHint(0);
        std::uint64_t c = bitwords::Or(mWords.get(), b.mWords.get(), n);
        // Ids above this set's range can enter through the last word. With ranges 70 and 100, both
        // of two words, bits for 71 to 100 arrive and are masked off, so the count returned by Or
        // would be too high.
        if (n == mWordCount && b.mMaxValue > mMaxValue) {
            MaskTail();
            c = bitwords::Count(mWords.get(), mWordCount);
        } else {
            c += bitwords::Count(mWords.get() + n, mWordCount - n);
        }
        mCount = static_cast<RecID>(c);
        return;
    }
    // Settled above: the words are set directly, the count and the hint
    // mended once (an array of a whole table's ids is a common argument).
    // The bits of ids in one word gather in a register and go to the word
    // when an id of another word comes: ascending ids set each word once.
    auto const& a = static_cast<ArraySet const&>(other);
    std::uint64_t* words = mWords.get();
    std::size_t lowest = mWordCount;
    RecID added = 0;
    std::size_t at = mWordCount;  // the word gathered, none yet
    std::uint64_t gathered = 0;
    // Writes the gathered bits and counts only those that were not yet set. The value mWordCount
    // for `at` means that nothing has been gathered.
    auto put = [&] {
        if (at == mWordCount) return;
        added += static_cast<RecID>(std::popcount(gathered & ~words[at]));
        words[at] |= gathered;
        lowest = std::min(lowest, at);
    };
    for (RecID id : a) {
        if (id == 0 || id > mMaxValue) continue;
        RecID const i = id - 1;
        std::size_t const word = i >> 6;
        // Ids 1, 2, 65 write word 0 once, when 65 arrives. Unsorted ids also come out right, since
        // put adds to what the word holds; they only cause more writes.
        if (word != at) {
            put();
            at = word;
            gathered = 0;
        }
        gathered |= std::uint64_t{1} << (i & 63);
    }
    // The last word is still in the register when the loop ends.
    put();
    mCount += added;
    if (lowest < mWordCount) LowerHint(lowest);
}

void BitSet::Intersection(Set const& other) {
    Settle();
    if (other.get_Kind() == ESetKind::kBitSet) {
        auto const& b = static_cast<BitSet const&>(other);
        b.Settle();
        std::size_t n = std::min(mWordCount, b.mWordCount);
        std::uint64_t c = bitwords::And(mWords.get(), b.mWords.get(), n);
        // Words past the end of the other set have no counterpart there, so no member in them can
        // stay.
        if (mWordCount > n) std::memset(mWords.get() + n, 0, (mWordCount - n) * sizeof(std::uint64_t));
        mCount = static_cast<RecID>(c);
        return;
    }
    // Keep the members that the array names: collect them, then rebuild.
    auto const& a = static_cast<ArraySet const&>(other);
    std::vector<RecID> kept;
    for (RecID id : a) {
        // Membership must be read before Clear below empties the set. Repeats in the array do no
        // harm, as Include ignores an id already present.
        if (Contains(id)) kept.push_back(id);
    }
    Clear();
    for (RecID id : kept) Include(id);
}

void BitSet::Difference(Set const& other) {
    Settle();
    if (other.get_Kind() == ESetKind::kBitSet) {
        auto const& b = static_cast<BitSet const&>(other);
        b.Settle();
        std::size_t n = std::min(mWordCount, b.mWordCount);
        std::uint64_t c = bitwords::AndNot(mWords.get(), b.mWords.get(), n);
        // Words past the end of the other set lose nothing, but their members belong in the new
        // count.
        c += bitwords::Count(mWords.get() + n, mWordCount - n);
        mCount = static_cast<RecID>(c);
        return;
    }
    auto const& a = static_cast<ArraySet const&>(other);
    for (RecID id : a) Exclude(id);
}

// Builds the result in a new set with the range of a, so members of b above that range are
// dropped. Both inputs are settled first, since all their words are read.
smart_ptr<BitSet> BitSet::Combine(BitSet const& a, BitSet const& b, EOp op) {
    a.Settle();
    b.Settle();
    smart_ptr<BitSet> r(new BitSet());
    std::size_t words = a.mWordCount;
    // The words can start uninitialised because each operation below writes the first n and then
    // the remaining ones.
    if (words) r->mWords.reset(new std::uint64_t[words]);
    r->mWordCount = words;
    r->mMaxValue = a.mMaxValue;
    std::size_t n = std::min(words, b.mWordCount);
    std::uint64_t* out = r->mWords.get();
    std::uint64_t const* pa = a.mWords.get();
    std::uint64_t const* pb = b.mWords.get();
    std::uint64_t c = 0;
    std::size_t rest = (words - n) * sizeof(std::uint64_t);
    switch (op) {
        case EOp::kIntersection:
            c = bitwords::AndInto(out, pa, pb, n);
            if (rest) std::memset(out + n, 0, rest);
            break;
        case EOp::kUnion:
            c = bitwords::OrInto(out, pa, pb, n);
            if (rest) std::memcpy(out + n, pa + n, rest);
            // The same trimming of the last word as in Union, followed by a fresh count.
            if (n == words && b.mMaxValue > a.mMaxValue) {
                r->MaskTail();
                c = bitwords::Count(out, words);
            } else {
                c += bitwords::Count(out + n, words - n);
            }
            break;
        case EOp::kDifference:
            c = bitwords::AndNotInto(out, pa, pb, n);
            if (rest) std::memcpy(out + n, pa + n, rest);
            c += bitwords::Count(out + n, words - n);
            break;
    }
    r->mCount = static_cast<RecID>(c);
    return r;
}

smart_ptr<Set> BitSet::Clone() const {
    return smart_ptr<Set>(new BitSet(*this));
}

smart_ptr<Set> BitSet::MakeNewEmpty() const {
    return smart_ptr<Set>(new BitSet(mMaxValue));
}

smart_ptr<SetIterator> BitSet::MakeNewIterator() const {
    // A set that no smart pointer holds (one on the stack) is borrowed:
    // holding it would delete it when the iterator goes.
    if (mRefCount.get() == 0) return smart_ptr<SetIterator>(new BitSetIterator(*this));
    return smart_ptr<SetIterator>(new BitSetIterator(smart_ptr<BitSet const>(this)));
}

void BitSet::put_MaxValue(RecID maxValue) {
    Settle();
    std::size_t words = WordsFor(maxValue);
    if (words != mWordCount) {
        auto fresh = ZeroWords(words);
        std::size_t keep = std::min(words, mWordCount);
        if (keep) std::memcpy(fresh.get(), mWords.get(), keep * sizeof(std::uint64_t));
        mWords = std::move(fresh);
        mWordCount = words;
    }
    bool shrinks = maxValue < mMaxValue;
    mMaxValue = maxValue;
    // The hint may stand past the new last word, so it starts over.
    LowerHint(0);
    // Going from 100 to 70 keeps two words, so ids 71 to 100 must be masked off and the rest
    // recounted. Growth needs neither, as the added words and the old tail are zero.
    if (shrinks) {
        MaskTail();
        mCount = static_cast<RecID>(bitwords::Count(mWords.get(), mWordCount));
    }
}

// Keeps the rule that bits above mMaxValue are zero. Counts and searches work on whole words and
// would otherwise report ids outside the range.
void BitSet::MaskTail() {
    if (mWordCount) mWords[mWordCount - 1] &= TailMask(mMaxValue);
}

void BitSet::RangeOp(RecID from, RecID to, bool include) {
    Settle();
    // The range is clipped to 1..mMaxValue; for a set with no range this leaves from above to, and
    // nothing is done.
    if (from == 0) from = 1;
    if (to > mMaxValue) to = mMaxValue;
    if (from > to) return;
    std::size_t first = (from - 1) >> 6, last = (to - 1) >> 6;
    // For 3 to 66, the head mask drops bits 0 and 1 of word 0, and the tail mask keeps bits 0 and
    // 1 of word 1.
    std::uint64_t headMask = ~std::uint64_t{0} << ((from - 1) & 63);
    std::uint64_t tailMask = ~std::uint64_t{0} >> (63 - ((to - 1) & 63));
    if (include) LowerHint(first);
    // Signed, because an exclusion lowers the count.
    std::int64_t delta = 0;
    for (std::size_t w = first; w <= last; ++w) {
        std::uint64_t m = ~std::uint64_t{0};
        // When the range lies within one word, both masks apply to it.
        if (w == first) m &= headMask;
        if (w == last) m &= tailMask;
        std::uint64_t before = mWords[w];
        std::uint64_t after = include ? (before | m) : (before & ~m);
        mWords[w] = after;
        delta += std::popcount(after) - std::popcount(before);
    }
    mCount = static_cast<RecID>(static_cast<std::int64_t>(mCount) + delta);
}

void BitSet::IncludeRange(RecID from, RecID to) {
    RangeOp(from, to, true);
}

void BitSet::ExcludeRange(RecID from, RecID to) {
    RangeOp(from, to, false);
}

void BitSet::IncludeAll() {
    // Every word is written below: a set of few members takes them as they come.
    if (get_IsSparse() && get_IsFew()) {
        mWords.reset(new std::uint64_t[mWordCount]);
        mFewCount = 0;
        mFewOnly.store(false, std::memory_order_release);
    }
    // Unused blocks need no clearing here, since the fill below overwrites every word.
    mSparse.store(false, std::memory_order_release);
    if (mWordCount) std::memset(mWords.get(), 0xFF, mWordCount * sizeof(std::uint64_t));
    MaskTail();
    mCount = mMaxValue;
    mRawOut = false;
    LowerHint(0);
}

void BitSet::Invert() {
    Settle();
    bitwords::Not(mWords.get(), mWordCount);
    // Not also sets the bits above mMaxValue, which must go.
    MaskTail();
    LowerHint(0);
    // Right only because Settle made the count exact: 10 members out of 70 become 60.
    mCount = mMaxValue - mCount;
}

// Inline here so that the iterator's steps do not pay a call through the
// library's symbol table.
inline RecID BitSet::NextAfter(RecID after) const {
    if (get_IsSparse()) return NextAfterSparse(after);
    if (after >= mMaxValue) return 0;
    Settle();
    // All words below the hint are zero. Searches move it up, even in const calls, so repeated
    // scans need not cross the same empty start. Relaxed order is enough because an older, lower
    // hint only costs time.
    std::size_t low = mLowWord.load(std::memory_order_relaxed);
    std::size_t w = after >> 6;  // the bit index of id after + 1 is after
    std::uint64_t bits;
    bool fromLow;  // all words from the hint to w are zero or read whole
    if (w >= low) {
        bits = mWords[w] & (~std::uint64_t{0} << (after & 63));
        if (bits) return static_cast<RecID>((w << 6) + std::countr_zero(bits) + 1);
        // If part of word w was masked off, members may remain there, and raising the hint would
        // hide them.
        fromLow = w == low && (after & 63) == 0;
    } else {
        // A hint at the end records that an earlier search found no members at all.
        if (low >= mWordCount) return 0;
        w = low;
        bits = mWords[w];
        fromLow = true;
    }
    while (bits == 0) {
        if (++w == mWordCount) {
            // The whole set was seen to be empty, and the next search can answer at once.
            if (fromLow) mLowWord.store(w, std::memory_order_relaxed);
            return 0;
        }
        bits = mWords[w];
    }
    if (fromLow && w != low) mLowWord.store(w, std::memory_order_relaxed);
    return static_cast<RecID>((w << 6) + std::countr_zero(bits) + 1);
}

RecID BitSet::FindNext(RecID after) const {
    return NextAfter(after);
}

RecID BitSet::FindPrev(RecID before) const {
    if (before <= 1 || mMaxValue == 0) return 0;
    // `before` may lie far beyond the range, so it is clipped to keep the word index valid.
    RecID top = std::min<RecID>(before - 1, mMaxValue);  // highest id asked about
    // A few hits of a large table are found where they went.
    if (get_IsSparse()) return UpToSparse(top);
    Settle();
    std::size_t w = (top - 1) >> 6;
    std::uint64_t bits = mWords[w] & (~std::uint64_t{0} >> (63 - ((top - 1) & 63)));
    while (bits == 0) {
        if (w == 0) return 0;
        bits = mWords[--w];
    }
    return static_cast<RecID>((w << 6) + (63 - std::countl_zero(bits)) + 1);
}

// Hands out the words for writing. The count is then taken as outdated until the next recount, and
// the hint returns to 0 because a caller may set bits anywhere. After a recount, further writes
// through an old pointer go unnoticed, so ask for the pointer again or call RecountItems.
unsigned char* BitSet::get_BitsArray() {
    if (get_IsSparse()) ClearTheRest();
    mRawOut = true;
    LowerHint(0);
    return reinterpret_cast<unsigned char*>(mWords.get());
}

unsigned char const* BitSet::get_BitsArray() const {
    Settle();
    return reinterpret_cast<unsigned char const*>(mWords.get());
}

// For a caller that wrote the raw bits and knows their number. The count is taken as given, so it
// must equal the bits set within the range.
void BitSet::put_ItemCount(RecID count) {
    if (get_IsSparse()) ClearTheRest();
    MaskTail();
    mCount = count;
    mRawOut = false;
}

void BitSet::RecountItems() {
    if (get_IsSparse()) ClearTheRest();
    MaskTail();
    mCount = static_cast<RecID>(bitwords::Count(mWords.get(), mWordCount));
    mRawOut = false;
}

void BitSet::SettleSlow() const {
    if (get_IsSparse()) ClearTheRest();
    if (mRawOut) const_cast<BitSet*>(this)->RecountItems();
}

// ---- BitSetIterator ------------------------------------------------------

BitSetIterator::BitSetIterator(smart_ptr<BitSet const> set) : mHold(set), mSet(set.get()) {}

BitSetIterator::BitSetIterator(BitSet const& set) : mSet(&set) {}

RecID BitSetIterator::Land(RecID id) {
    if (id == 0) {
        mState = kAfter;  // the caller fixes the side for Prev
        mCurrent = 0;
        return 0;
    }
    mState = kOn;
    mCurrent = id;
    return id;
}

RecID BitSetIterator::First() {
    return Land(mSet->NextAfter(0));
}

RecID BitSetIterator::Next() {
    if (mState == kBefore) return First();
    if (mState == kAfter) return 0;
    // The search starts from the id itself, not from a stored index, so it still works when the
    // current id has been removed.
    return Land(mSet->NextAfter(mCurrent));
}

RecID BitSetIterator::Last() {
    RecID id = Land(mSet->FindLast());
    // Land reports "after" for 0, but a failed backward move ends before the first member, where
    // Next starts again with First.
    if (id == 0) mState = kBefore;
    return id;
}

RecID BitSetIterator::Prev() {
    if (mState == kAfter) return Last();
    if (mState == kBefore) return 0;
    RecID id = Land(mSet->FindPrev(mCurrent));
    if (id == 0) mState = kBefore;
    return id;
}

// An id within the range becomes the current one even if it is not a member. In a set of 5 and 9,
// MoveTo(6) answers false, yet Next then gives 9, or Prev gives 5.
bool BitSetIterator::MoveTo(RecID id) {
    if (id == 0 || id > mSet->get_MaxValue()) {
        mState = id == 0 ? kBefore : kAfter;
        mCurrent = 0;
        return false;
    }
    mState = kOn;
    mCurrent = id;
    return mSet->Contains(id);
}

}  // namespace orx
