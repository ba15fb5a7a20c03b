// Index_NotUnique_Iterator: walks the pairs of a not-unique index in key
// order and, within a key, by ascending record id, stepping over the pages
// of big groups.
#pragma once

#include "indexes/iterators/index_iterator_base.h"
#include "indexes/pages/index_not_unique_page.h"

namespace orx {

// Keeps a place in a not-unique index as a page number, a pair on that page and a position in the
// pair's list, and reads record ids and keys from there. FirstPair, LastPair and StorePosition set
// the place; the stepping methods move it within the page from the cached counts and cross pages
// through AttachToPage. Page 0 means no place: reads then answer 0, and so does a step past either
// end, which also clears the place. Methods that read the page call Ensure first, since the place
// is held as numbers and mPage must stand on that page.
class Index_NotUnique_Iterator : public IndexIterator_Base<Index_NotUnique, Index_NotUnique_Page> {
public:
    explicit Index_NotUnique_Iterator(Index_NotUnique* index) : IndexIterator_Base(index) {}

    bool get_IsUnique() const override { return mIndex->get_IsUnique(); }

    void get_Value(I_Value& value) override {
        if (mPageNo == 0 || !Ensure()) {
            value.put_IsNull(false);
            return;
        }
        value.CopyFromIndex(mPage->Key(mPair), mIndex->get_NeedByteSwap());
    }
    // For a key in a big group this is the count on the current page alone, not the group's total.
    std::uint32_t get_ValueCount() override { return mPageNo ? mCount : 0; }
    RecID get_RecID() override {
        if (mPageNo == 0 || !Ensure()) return 0;
        return mPage->RecAt(mL, mPos);
    }
    smart_ptr<I_IndexIterator> Clone() const override { return new Index_NotUnique_Iterator(*this); }
    bool Assign(I_IndexIterator const& other) override {
        auto* o = static_cast<Index_NotUnique_Iterator*>(other.QueryInterface(kIID));
        // A place is page and pair numbers, so it has meaning only within the same index;
        // otherwise nothing changes.
        if (!o || o->mIndex.get() != mIndex.get()) return false;
        CopyPosition(*o);
        return true;
    }

    bool get_Place(std::uint32_t& page, std::uint32_t& place) const override {
        page = mPageNo;
        place = mPair;
        return mPageNo != 0;
    }

    RecID FirstPair() override {
        // Catalog pages come first, so pairs begin on the page after them.
        return AttachToPage(mIndex->CatalogPages() + 1, true) ? get_RecID() : 0;
    }
    RecID LastPair() override {
        return AttachToPage(mIndex->get_LogicalPageCount(), false) ? get_RecID() : 0;
    }

    RecID NextPair(bool* newKey) override {
        if (newKey) *newKey = false;
        if (mPageNo == 0 || !Ensure()) return 0;
        if (mPos + 1 < mCount) {
            ++mPos;
            return get_RecID();
        }
        if (newKey) *newKey = true;
        if (mPair + 1 < mVC) {
            StepToPair(mPair + 1);
            return get_RecID();
        }
        std::uint32_t next = mPageNo + 1;
        if (next > mIndex->get_LogicalPageCount()) {
            Clear();
            return 0;
        }
        Index_Page_Inventory* inv = mIndex->get_Inventory();
        // A following page that is big but not first in its group continues the same key, so
        // newKey goes back to false. This must run before AttachToPage overwrites mBig.
        if (newKey && mBig && inv->get_IsPageBig(next) && !inv->get_IsPageFirstBig(next)) *newKey = false;
        return AttachToPage(next, true) ? get_RecID() : 0;
    }

    std::uint32_t get_PairsLeftOnPage(I_Value& lastKey) override {
        if (mPageNo == 0 || !Ensure()) return 0;
        mPage->Check();
        std::uint32_t const rc = mPage->RC(), at = mL + mPos;
        // Answers 0 if the page's pair count differs from the one cached when the place was set.
        // With 9 ids on the page, mL 3 and mPos 1, 5 are left, the current one included.
        if (mVC == 0 || mVC != mPage->VC() || at >= rc) return 0;
        lastKey.CopyFromIndex(mPage->Key(mVC - 1), mIndex->get_NeedByteSwap());
        return rc - at;
    }

    // Writes without a bound: ids needs room for as many as get_PairsLeftOnPage answers.
    // Afterwards the place is the first pair of the next page with entries, or none.
    std::uint32_t TakePairsLeftOnPage(RecID* ids) override {
        if (mPageNo == 0 || !Ensure()) return 0;
        std::uint32_t const rc = mPage->RC();
        std::uint32_t n = 0;
        for (std::uint32_t at = mL + mPos; at < rc; ++at, ++n) {
            // Lists lie back to back, so counting from list offset 0 runs across the pairs without
            // looking at their keys.
            ids[n] = mPage->RecAt(0, at);
            if (ids[n] == 0) {
                Clear();
                return n;
            }
        }
        std::uint32_t next = mPageNo + 1;
        if (next > mIndex->get_LogicalPageCount() || !AttachToPage(next, true)) Clear();
        return n;
    }

    RecID PrevPair(bool* newKey) override {
        if (newKey) *newKey = false;
        if (mPageNo == 0 || !Ensure()) return 0;
        if (mPos > 0) {
            --mPos;
            return get_RecID();
        }
        if (newKey) *newKey = true;
        if (mPair > 0) {
            std::uint32_t c = mPage->Count(mPair - 1);
            // mL is unsigned: a count above it would wrap the subtraction below. Stepping back
            // from mL 5 over a count of 2 gives mL 3, mPos 1.
            if (c == 0 || c > mL) mIndex->ThrowDamagedPage();
            mPair -= 1;
            mL -= c;
            mCount = c;
            mPos = c - 1;
            return get_RecID();
        }
        if (mPageNo <= mIndex->CatalogPages() + 1) {
            Clear();
            return 0;
        }
        Index_Page_Inventory* inv = mIndex->get_Inventory();
        if (newKey && mBig && !inv->get_IsPageFirstBig(mPageNo)) *newKey = false;
        return AttachToPage(mPageNo - 1, false) ? get_RecID() : 0;
    }

    RecID NextDistinctValue() override {
        if (mPageNo == 0 || !Ensure()) return 0;
        std::uint32_t next;
        if (mBig) {
            // The rest of a big group holds the same key, so the walk resumes after its last page.
            next = mIndex->get_Inventory()->FindLastBigPage(mPageNo) + 1;
        } else if (mPair + 1 < mVC) {
            StepToPair(mPair + 1);
            return get_RecID();
        } else {
            next = mPageNo + 1;
        }
        if (next > mIndex->get_LogicalPageCount()) {
            Clear();
            return 0;
        }
        return AttachToPage(next, true) ? get_RecID() : 0;
    }

    bool AttachToPage(std::uint32_t page, bool first) override {
        std::uint32_t vc = 0;
        page = SeekPageWithEntries(page, first, [](Index_NotUnique_Page& p) { return p.VC(); }, vc);
        if (page == 0) {
            Clear();
            return false;
        }
        mPageNo = page;
        mVC = vc;
        mBig = mPage->IsBig();
        if (first) {
            StepToPair(0, 0);
        } else {
            std::uint32_t c = mPage->Count(vc - 1);
            if (c == 0 || c > mPage->RC()) mIndex->ThrowDamagedPage();
            mPair = vc - 1;
            mCount = c;
            // The last list ends where the page's ids end: counts 3, 2 and 4 give RC 9, mL 5 and
            // mPos 3.
            mL = mPage->RC() - c;
            mPos = c - 1;
        }
        return true;
    }

    // Takes the place found by the page's last search.
    bool StorePosition(std::uint32_t pair) {
        mPageNo = mPage->get_LogicalIndex();
        mVC = mPage->VC();
        mBig = mPage->IsBig();
        // A search may end after the last key, where no pair stands.
        if (pair >= mVC) return false;
        StepToPair(pair, mPage->ListOffsetOf(pair));
        return true;
    }

protected:
    // A copy stands where the original stands (kinds' Clone).
    Index_NotUnique_Iterator(Index_NotUnique_Iterator const& o)
        : IndexIterator_Base(o) {
        // The base copy leaves this class's fields at their defaults, so without this a clone
        // would have no place.
        CopyPosition(o);
    }

private:
    void CopyPosition(Index_NotUnique_Iterator const& o) {
        mPageNo = o.mPageNo;
        mVC = o.mVC;
        mBig = o.mBig;
        mPair = o.mPair;
        mCount = o.mCount;
        mL = o.mL;
        mPos = o.mPos;
    }
    void Clear() { mPageNo = 0; }
    bool Ensure() {
        if (mPage->GoToLogicalPage(mPageNo, false)) return true;
        Clear();
        return false;
    }
    // Valid only for the pair right after the current one, whose list starts where the current
    // list ends.
    void StepToPair(std::uint32_t pair) { StepToPair(pair, mL + mCount); }
    void StepToPair(std::uint32_t pair, std::uint32_t L) {
        std::uint32_t c = mPage->Count(pair);
        // The sum is taken in 64 bits so that a huge damaged count cannot wrap and pass.
        if (c == 0 || std::uint64_t(L) + c > mPage->RC()) mIndex->ThrowDamagedPage();
        mPair = pair;
        mL = L;
        mCount = c;
        mPos = 0;
    }

    std::uint32_t mPageNo = 0;
    std::uint32_t mVC = 0;
    bool mBig = false;
    std::uint32_t mPair = 0;
    std::uint32_t mCount = 0;
    // Record ids on the page before the current pair's list; mPos counts from there.
    std::uint32_t mL = 0;
    std::uint32_t mPos = 0;
};

}  // namespace orx
