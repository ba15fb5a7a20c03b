// BitSet: a set of record ids 1..N with one bit per id, and its iterator.
// The bits live in 64-bit words so that counting, union, intersection and
// walking run a word at a time.
//
// Layout: id i is bit (i - 1) mod 8, least significant first, of byte
// (i - 1) / 8 of the bit array, so a bit file can be read straight into it.
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "zshared/containers/set.h"

namespace orx {

class ArraySet;

// Owns its words; fixed capacity N (the maximum value), changed only by
// put_MaxValue. Ids outside 1..N are never members: Include ignores them.
// The member count is kept up to date by every operation and recounted
// lazily after the raw bit array was handed out for writing.
//
// A sparse set (MakeSparse) clears its words a block at a time, as members
// arrive in a block: a search result of a few ids among millions costs no
// clearing of the rest. Counting, testing, including, excluding and walking
// either way read only the blocks that have been cleared; every other
// operation clears the remaining blocks first, once, and the set is then an
// ordinary one. Like a set whose raw array was written, a sparse set is
// made ready by the first of those operations even when it is const, so it
// is read by one thread until then (a search's result is). Until more than
// kFewIds members arrive a sparse set holds them in a short sorted list and
// has no words at all: a point search of a large table allocates and walks
// nothing of the table's size.
class BitSet final : public Set {
    ORX_IMPLEMENT_REFCOUNT

    explicit BitSet(RecID maxValue = 0);
    static smart_ptr<BitSet> MakeSparse(RecID maxValue);
    // The ids of `items` that lie in 1..maxValue.
    BitSet(RecID maxValue, Set const& items);
    BitSet(BitSet const& other);
    BitSet& operator=(BitSet const& other);
    ~BitSet() override = default;

    ESetKind get_Kind() const override { return ESetKind::kBitSet; }
    RecID get_Count() const override;
    bool get_IsEmpty() const override { return get_Count() == 0; }

    bool Contains(RecID id) const override {
        if (id == 0 || id > mMaxValue) return false;
        RecID i = id - 1;
        if (get_IsSparse()) {
            if (get_IsFew()) return FewContains(id);
            if (!WordCleared(i >> 6)) return false;
        }
        return (mWords[i >> 6] >> (i & 63)) & 1u;
    }
    // Whether the words are still cleared only where members went.
    bool get_IsSparse() const noexcept { return mSparse.load(std::memory_order_acquire); }
    bool Include(RecID id) override;
    bool Exclude(RecID id) override;
    void AppendItems(RecID const* ids, RecID count, bool sorted) override;
    // Include of each id of the run, in any order (0 and ids past N
    // ignored), the set's state asked once for the run.
    void IncludeRun(RecID const* ids, std::size_t count);
    void Clear() override;

    void Union(Set const& other) override;
    void Intersection(Set const& other) override;
    void Difference(Set const& other) override;

    smart_ptr<Set> Clone() const override;
    smart_ptr<Set> MakeNewEmpty() const override;
    smart_ptr<SetIterator> MakeNewIterator() const override;

    // Capacity. Growing keeps the members; shrinking drops those above.
    RecID get_MaxValue() const { return mMaxValue; }
    void put_MaxValue(RecID maxValue);

    // Ranges of ids, clipped to 1..N; from > to does nothing.
    void IncludeRange(RecID from, RecID to);
    void ExcludeRange(RecID from, RecID to);
    // Every id 1..N becomes a member, or the members become the ids of
    // 1..N that were not members.
    void IncludeAll();
    void Invert();

    // Members in order: the lowest, the highest, the first above `after`,
    // the last below `before`; 0 when there is none.
    RecID FindFirst() const { return FindNext(0); }
    RecID FindLast() const { return FindPrev(kMaxRecID); }
    RecID FindNext(RecID after) const;
    RecID FindPrev(RecID before) const;

    // Calls f(id) for every member in ascending order, a word at a time. A
    // sparse set is walked over the blocks its members went to alone, left
    // sparse: a few hits of a large table cost what they hold.
    template <class F>
    void ForEach(F&& f) const {
        if (get_IsSparse()) {
            if (get_IsFew()) {
                // Copied first: the list is the set's until it gets words.
                RecID few[kFewIds];
                std::uint32_t const n = mFewCount;
                std::copy(mFew, mFew + n, few);
                for (std::uint32_t k = 0; k < n; ++k) f(few[k]);
                return;
            }
            // Another reader may clear the rest meanwhile: it writes only
            // blocks this walk skips, and the marks stay.
            for (std::size_t k = 0; k < mCleared.size(); ++k)
                for (std::uint64_t blocks = mCleared[k]; blocks != 0; blocks &= blocks - 1) {
                    std::size_t const first = ((k << 6) + std::countr_zero(blocks)) * kBlockWords;
                    EachMember(first, std::min(first + kBlockWords, mWordCount), f);
                }
            return;
        }
        Settle();
        EachMember(0, mWordCount, f);
    }

    // The raw bit array (ceil(N / 8) bytes in the layout above). Writing
    // through the pointer is allowed until the next operation on the set;
    // the count is then taken from put_ItemCount or recounted, and bits
    // past N are dropped.
    unsigned char* get_BitsArray();
    unsigned char const* get_BitsArray() const;
    std::size_t get_ByteSize() const { return (static_cast<std::size_t>(mMaxValue) + 7) / 8; }
    // Tells the set its member count after raw writes, or makes it count.
    void put_ItemCount(RecID count);
    void RecountItems();

    // A new set of a's maximum value holding a op b, made in one pass.
    enum class EOp : std::uint8_t { kUnion, kIntersection, kDifference };
    static smart_ptr<BitSet> Combine(BitSet const& a, BitSet const& b, EOp op);

    // The words themselves, for loops of other set code.
    std::uint64_t const* get_Words() const {
        Settle();
        return mWords.get();
    }
    std::size_t get_WordCount() const { return mWordCount; }

private:
    friend class BitSetIterator;
    RecID NextAfter(RecID after) const;
    template <class F>
    void EachMember(std::size_t fromWord, std::size_t toWord, F& f) const {
        for (std::size_t w = fromWord; w < toWord; ++w)
            for (std::uint64_t bits = mWords[w]; bits != 0; bits &= bits - 1)
                f(static_cast<RecID>((w << 6) + std::countr_zero(bits) + 1));
    }
    static std::size_t WordsFor(RecID maxValue) { return (static_cast<std::size_t>(maxValue) + 63) / 64; }
    // Clears a sparse set's remaining blocks, drops bits past N in the last
    // word and recounts after raw writes.
    void Settle() const {
        if (mRawOut || get_IsSparse()) SettleSlow();
    }
    void SettleSlow() const;

    // Sparse sets of few members: the members in ascending order, no words
    // yet. The flag drops (release) once the words hold them, so a reader
    // that still sees it reads the list, which no longer changes then.
    static constexpr std::uint32_t kFewIds = 8;
    bool get_IsFew() const noexcept { return mFewOnly.load(std::memory_order_acquire); }
    bool FewContains(RecID id) const {
        for (std::uint32_t k = 0; k < mFewCount; ++k)
            if (mFew[k] >= id) return mFew[k] == id;
        return false;
    }
    // The words of a sparse set of few members, uncleared but the blocks of
    // its members (wholeSet: every block cleared, an ordinary set then).
    void LeaveFew(bool wholeSet) const;

    // Sparse sets: words are cleared by blocks of kBlockWords; mCleared has
    // a bit for each block whose words hold the members (the others are
    // all zero as far as the set is concerned, whatever their bytes).
    static constexpr std::size_t kBlockWords = 8;
    bool WordCleared(std::size_t word) const {
        std::size_t b = word / kBlockWords;
        return (mCleared[b >> 6] >> (b & 63)) & 1u;
    }
    void ClearBlockOf(std::size_t word);
    // The first cleared block from block b on, or the block count.
    std::size_t NextClearedBlock(std::size_t b) const;
    // The last cleared block below block b, or the block count when none.
    std::size_t PrevClearedBlock(std::size_t b) const;
    // Clears the blocks no member went to; the set is then an ordinary one.
    // Readers that meet at it wait for one another.
    void ClearTheRest() const;
    RecID NextAfterSparse(RecID after) const;
    // The last member up to `top` (1..N) of a sparse set.
    RecID UpToSparse(RecID top) const;
    void MaskTail();
    void RangeOp(RecID from, RecID to, bool include);

    // Every word below mLowWord is zero: searches for the lowest member (the
    // page cache asks for it at every allocation) start there. Atomic only
    // so that concurrent readers may move it; relaxed order is enough.
    void LowerHint(std::size_t word) {
        if (word < mLowWord.load(std::memory_order_relaxed)) mLowWord.store(word, std::memory_order_relaxed);
    }

    std::unique_ptr<std::uint64_t[]> mWords;
    mutable std::atomic<std::size_t> mLowWord{0};
    std::size_t mWordCount = 0;
    RecID mMaxValue = 0;
    mutable RecID mCount = 0;
    mutable bool mRawOut = false;
    mutable std::atomic<bool> mSparse{false};
    mutable std::atomic<bool> mFewOnly{false};
    std::uint32_t mFewCount = 0;
    RecID mFew[kFewIds] = {};
    // Kept once the set is ordinary, so that a reader still looking at it
    // never reads freed bytes.
    std::vector<std::uint64_t> mCleared;
};

// Walks a BitSet by id. Removing the current member while walking is
// allowed: Next and Prev search from the current id, not from a position.
class BitSetIterator final : public SetIterator {
    ORX_IMPLEMENT_REFCOUNT

    // Keeps the set alive for the iterator's life.
    explicit BitSetIterator(smart_ptr<BitSet const> set);
    // Borrows: the caller keeps the set alive (a set on the stack, say).
    explicit BitSetIterator(BitSet const& set);

    RecID First() override;
    RecID Next() override;
    RecID Last() override;
    RecID Prev() override;
    RecID get_Current() const override { return mState == kOn ? mCurrent : 0; }
    // Stands on id, member or not; Next then goes to the first member above
    // it. Answers whether id is a member (false for ids outside 1..N).
    bool MoveTo(RecID id);

private:
    enum State : std::uint8_t { kBefore, kOn, kAfter };
    RecID Land(RecID id);

    smart_ptr<BitSet const> mHold;
    BitSet const* mSet;
    RecID mCurrent = 0;
    State mState = kBefore;
};

}  // namespace orx
