/*
 * Keeps an index in which a key has at most one record, as fixed-size entries sorted by key on
 * pages. A search first finds the page of a value and then the place on it; adds, deletes and
 * reads work at that place. The page object remembers the place, so a search has to come before
 * the step that uses it. The iterator holds page and entry numbers, not pointers, and brings the
 * page object back to its page before it reads. Loads and deletes of sorted pairs bypass the
 * one-by-one path and handle whole runs.
 */
#include "indexes/kinds/index_unique.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "indexes/building/map_set.h"
#include "indexes/iterators/index_iterator_base.h"
#include "indexes/page_bytes.h"
#include "indexes/serialised_index.h"
#include "kernel/errors/exceptions.h"
#include "zshared/threads/diagnose_lock.h"

namespace orx {

using namespace index_bytes;

namespace {
constexpr std::uint32_t P = Index_Imp::kIndexPageSize;
constexpr std::uint32_t kErrKeyMissing = 0x83500;
constexpr std::uint32_t kErrDuplicate = 0x83504;
}  // namespace

// A page is a 4-byte entry count followed by entries of mKeySize key bytes and a 4-byte record id,
// ascending by key and without gaps. With 8-byte keys an entry takes 12 bytes, so entry 2 starts
// at 4 + 2 * 12 = 28.
class Index_Unique_Page : public Index_Page_imp {
public:
    explicit Index_Unique_Page(Index_Unique* index)
        : Index_Page_imp(index, 4), mU(index), mEntrySize(mKeySize + 4) {}

    std::uint32_t VC() const { return Load32(mData); }
    void SetVC(std::uint32_t v) { Store32(mData, v); }
    // i may equal VC(): that is the free slot behind the last entry, where appends write.
    char* Key(std::uint32_t i) const { return mData + 4 + i * mEntrySize; }
    RecID RecOf(std::uint32_t i) const { return Load32(Key(i) + mKeySize); }
    std::uint32_t Place() const { return mPlace; }
    // Key offsets are computed from the stored count, so a count above the page's capacity has to
    // be refused before an entry is touched.
    void Check() const {
        if (!mData || VC() > mU->get_MaxEntriesOnPage()) mIndex->ThrowDamagedPage();
    }

    char const* FirstKeyBytes() const override {
        if (!mData || VC() == 0 || VC() > mU->get_MaxEntriesOnPage()) return nullptr;
        return Key(0);
    }

    // The sum is made in 64 bits so that a damaged, huge count cannot wrap round and look like
    // free room; such a page reports 0.
    std::uint16_t get_EmptySpace() const override {
        std::uint64_t used = 4 + std::uint64_t(VC()) * mEntrySize;
        return used >= P ? 0 : static_cast<std::uint16_t>(P - used);
    }
    std::uint16_t get_ValuesCount() const override { return static_cast<std::uint16_t>(VC()); }
    std::uint32_t get_RecIDsCount() const override { return VC(); }

    // Tells on which side of this page the value lies: -1 below the first key, 1 above the last, 0
    // between them or when the page is empty. A value in a gap between two keys also gives 0.
    void Compare(TIndexContext& ctx) override {
        ctx.PageIndex = mLogicalIndex;
        Check();
        std::uint32_t vc = VC();
        if (vc == 0) {
            ctx.CompareResult = 0;
            return;
        }
        if (mIndex->CompareToKey(*ctx.Value, Key(0)) < 0)
            ctx.CompareResult = -1;
        else
            ctx.CompareResult = mIndex->CompareToKey(*ctx.Value, Key(vc - 1)) > 0 ? 1 : 0;
    }

    std::uint16_t CalcRequiredSpace(TIndexContext&) override { return static_cast<std::uint16_t>(mEntrySize); }

    // Leaves in mPlace the first key not below the value, which is also where a new key belongs.
    // With keys 10, 20, 30 the value 20 gives place 1, found; 25 gives place 2, not found; 40
    // gives place 3, which equals VC().
    bool SearchPlaceOfValueInArray(TIndexContext& ctx) override {
        mFound = false;
        mPlace = 0;
        Check();
        std::uint32_t lo = mIndex->LowerBoundOfKey(*ctx.Value, Key(0), mEntrySize, VC());
        mPlace = lo;
        mFound = lo < VC() && mIndex->CompareToKey(*ctx.Value, Key(lo)) == 0;
        return mFound;
    }

    // Inserts at the mPlace of the last search, so that search must have been for this value on
    // this page. The caller must also have made room for one entry: it is not tested here.
    void AddToCurrentPage(TIndexContext& ctx) override {
        Check();
        // With PlaceKnown no search has set the place: the page is started afresh, and the new
        // pair becomes its first entry.
        if (ctx.PlaceKnown) {
            std::memset(mData, 0, P);
            mPlace = 0;
            mFound = false;
            ctx.PlaceKnown = false;
        }
        // A duplicate is refused before anything changes.
        if (mFound) throw xIndexError(kErrDuplicate);
        std::uint32_t vc = VC();
        std::memmove(Key(mPlace + 1), Key(mPlace), (vc - mPlace) * mEntrySize);
        ctx.Value->CopyToIndex(Key(mPlace), mIndex->get_NeedByteSwap());
        Store32(Key(mPlace) + mKeySize, ctx.PairRecID);
        SetVC(vc + 1);
        ctx.DistinctDelta = 1;
    }

    // Searches for itself, so no earlier search is needed. The key alone picks the entry; a key
    // that is absent throws before the page changes.
    void DeleteFromCurrentPage(TIndexContext& ctx) override {
        Check();
        ctx.CompareResult = TIndexContext::kNotCompared;
        if (!SearchPlaceOfValueInArray(ctx)) throw xIndexError(kErrKeyMissing, mIndex->get_Name());
        std::uint32_t vc = VC();
        std::memmove(Key(mPlace), Key(mPlace + 1), (vc - mPlace - 1) * mEntrySize);
        // The slot freed at the end is zeroed, so no bytes of a former entry remain behind the
        // count.
        std::memset(Key(vc - 1), 0, mEntrySize);
        SetVC(vc - 1);
        ctx.DistinctDelta = -1;
    }

    // Deletes the pairs from pairs[i] on whose keys this page holds, once
    // the run ends at a key past its last (the first must be on it);
    // answers the first pair not deleted. A pair the page should hold and
    // does not is refused before anything changes.
    std::uint32_t DeleteRun(MapSet const& pairs, std::uint32_t i, I_Value& key) {
        // Pairs must ascend by key, and i must be below their count. Example: keys 10, 20, 30, 40,
        // 50 and pairs for 20, 30, 50, 70 give gone = 1, 2, 4; the pair for 70 ends the run and
        // its index is returned, with 10 and 40 left on the page.
        Check();
        std::uint32_t const vc = VC();
        std::uint32_t const n = pairs.get_Count();
        // An entry takes at least 5 bytes, one of key and four of record id, so this holds the
        // places of a full page whatever the key size.
        std::uint32_t gone[(P - 4) / 5] = {};
        std::uint32_t count = 0, from = 0;
        for (; i < n; ++i) {
            MapSet::PutImage(key, pairs.get_Item(i).key);
            // Keys deleted in a row lie side by side: the place after the
            // last one is tried before a search.
            bool const next = from < vc && mIndex->CompareToKey(key, Key(from)) == 0;
            // The search covers just the entries behind the last match, and its answer is relative
            // to from. A key given twice is therefore not found the second time.
            std::uint32_t const at =
                next ? from : from + mIndex->LowerBoundOfKey(key, Key(from), mEntrySize, vc - from);
            // Past the last key the run is over if something was matched; with nothing matched the
            // first pair is missing, and the next test throws.
            if (at == vc && count != 0) break;
            if (at == vc || (!next && mIndex->CompareToKey(key, Key(at)) != 0) || RecOf(at) != pairs.get_Item(i).rec)
                throw xIndexError(kErrKeyMissing, mIndex->get_Name());
            gone[count++] = at;
            from = at + 1;
        }
        // Reached after every pair of the run has been matched, so a refusal above leaves the page
        // as it was.
        MarkDirty();
        std::uint32_t to = gone[0];
        // Closes all gaps in one pass: each stretch of kept entries between two deleted places
        // moves down once, instead of the whole tail moving for each deleted key.
        for (std::uint32_t g = 0; g < count; ++g) {
            std::uint32_t const keepFrom = gone[g] + 1;
            std::uint32_t const keepEnd = g + 1 < count ? gone[g + 1] : vc;
            std::memmove(Key(to), Key(keepFrom), (keepEnd - keepFrom) * mEntrySize);
            to += keepEnd - keepFrom;
        }
        std::memset(Key(to), 0, (vc - to) * mEntrySize);
        SetVC(to);
        return i;
    }

    bool DontSplitContents(TIndexContext&) override { return false; }
    bool get_MayJoin() override { return mData != nullptr; }

    bool CollectFacts(IndexPageFacts& f) override {
        Check();
        std::uint32_t vc = VC();
        f.keys = f.pairs = vc;
        f.mayBeBig = false;
        // An empty page has no first or last key, and those facts stay as the caller set them.
        if (vc == 0) return true;
        f.firstKey.assign(Key(0), Key(0) + mKeySize);
        f.lastKey.assign(Key(vc - 1), Key(vc - 1) + mKeySize);
        return true;
    }
    void RefuseDuplicate(TIndexContext&) override {
        if (mFound) throw xIndexError(kErrDuplicate);
    }

    // Splits a full page: copy keeps the lower half and this page takes the upper one, so this
    // page must follow copy's in key order. Of 7 entries 3 stay and 4 move. Both counts are
    // rewritten here.
    void MoveHalfOfContents(char* copy) override {
        std::uint32_t n = Load32(copy);
        if (n > mU->get_MaxEntriesOnPage()) mIndex->ThrowDamagedPage();
        std::uint32_t stay = n / 2;
        std::memcpy(mData + 4, copy + 4 + stay * mEntrySize, (n - stay) * mEntrySize);
        std::memset(copy + 4 + stay * mEntrySize, 0, (n - stay) * mEntrySize);
        SetVC(n - stay);
        Store32(copy, stay);
    }

    // Joins by appending copy's entries behind this page's own. Their order is not tested, so each
    // key in copy must be above the last key here.
    void MoveContentsTo(char const* copy) override {
        std::uint32_t n = Load32(copy), vc = VC();
        if (std::uint64_t(n) * mEntrySize > get_EmptySpace()) mIndex->ThrowDamagedPage();
        std::memcpy(Key(vc), copy + 4, n * mEntrySize);
        SetVC(vc + n);
    }

    // Moves the page object to the page where the value belongs and sets mPlace there, even when
    // the key is absent. When no page is found it answers false and mPlace is left from an earlier
    // search, so callers that use the place test get_IsUndefined first.
    bool LocateValue(I_Value const& value) {
        TIndexContext ctx;
        ctx.Value = &value;
        mIndex->FindPage(ctx, false);
        if (get_IsUndefined()) return false;
        return SearchPlaceOfValueInArray(ctx);
    }

    bool ValueExists(I_Value const& value, std::uint32_t* count) override {
        bool found = mIndex->get_DistinctValuesCount() != 0 && LocateValue(value);
        if (count) *count = found ? 1 : 0;
        return found;
    }

    // A key has one record, so a find lowers limit by exactly one.
    void FindValue(I_Value const& value, Set& out, std::uint32_t& limit) override {
        if (limit == 0 || !LocateValue(value)) return;
        mIndex->Statistics().Increment(Index_Statistics::kFindValue);
        if (RecID r = RecOf(mPlace)) out.Include(r);
        --limit;
    }

    smart_ptr<I_Value> CopyFirstValue() override {
        if (!mData || VC() == 0) return nullptr;
        smart_ptr<I_Value> v = mIndex->get_BaseValue()->Clone(false);
        v->CopyFromIndex(Key(0), mIndex->get_NeedByteSwap());
        return v;
    }

    void DumpTo(smart_ptr<I_OStream>) override {}

    bool DiagnoseSelf(smart_ptr<I_OStream> stream, EVerboseLevel level) override {
        bool write = stream && level > kVerbose_Normal;
        std::uint32_t vc = VC();
        bool header = vc <= mU->get_MaxEntriesOnPage();
        bool order = true, recIDs = true;
        // Entries are walked only under a plausible count; a damaged one would lead the loops past
        // the page.
        if (header) {
            // Equal neighbours count as wrong order too, since a key may stand here only once.
            for (std::uint32_t i = 1; i < vc; ++i)
                if (mIndex->CompareKeys(Key(i - 1), Key(i)) >= 0) order = false;
            // Record id 0 names no record: no pair holds it.
            for (std::uint32_t i = 0; i < vc; ++i)
                if (RecOf(i) == 0) recIDs = false;
        }
        if (write) {
            if (header && order && recIDs) stream->put("OK.", -1);
            if (!header) stream->put("Corrupted Header. ", -1);
            if (!order) stream->put("Values have wrong order! ", -1);
            if (!recIDs) stream->put("RecID 0 in an entry. ", -1);
        }
        return header && order && recIDs;
    }

    // Turns the count and the record ids to the other byte order, in either direction. Key bytes
    // are left alone: values read and write them with the index's own swap flag.
    static void SwapPage(char* page, std::uint32_t keySize, bool toNative) {
        std::uint32_t n = Load32(page);
        // The loop needs the count in native order. Going to native, a stored 3 loads as
        // 0x03000000 and is turned back to 3; going the other way it is native already.
        if (toNative) n = __builtin_bswap32(n);
        Reverse32(page);
        std::uint32_t entry = keySize + 4;
        // A count that cannot fit leaves the entries untouched; Check refuses the page when it is
        // used.
        if (n > (P - 4) / entry) return;
        for (std::uint32_t i = 0; i < n; ++i) Reverse32(page + 4 + i * entry + keySize);
    }

private:
    Index_Unique* mU;
    std::uint32_t mEntrySize;
    // Result of the last search on the page, read by AddToCurrentPage and RefuseDuplicate. Moving
    // to another page does not reset it.
    bool mFound = false;
    std::uint32_t mPlace = 0;
};

// ---- the iterator -----------------------------------------------------------------------

class Index_Unique_Iterator : public IndexIterator_Base<Index_Unique, Index_Unique_Page> {
public:
    explicit Index_Unique_Iterator(Index_Unique* index) : IndexIterator_Base(index) {}

    bool get_IsUnique() const override { return true; }
    void get_Value(I_Value& value) override {
        if (mPageNo == 0 || !Ensure()) {
            value.put_IsNull(false);
            return;
        }
        value.CopyFromIndex(mPage->Key(mEntry), mIndex->get_NeedByteSwap());
    }
    std::uint32_t get_ValueCount() override { return mPageNo ? 1 : 0; }
    RecID get_RecID() override { return mPageNo && Ensure() ? mPage->RecOf(mEntry) : 0; }
    smart_ptr<I_IndexIterator> Clone() const override {
        auto* copy = new Index_Unique_Iterator(mIndex.get());
        copy->mPageNo = mPageNo;
        copy->mEntry = mEntry;
        copy->mCount = mCount;
        return copy;
    }
    bool Assign(I_IndexIterator const& other) override {
        auto* o = static_cast<Index_Unique_Iterator*>(other.QueryInterface(kIID));
        // Page and entry numbers mean nothing in another index, so a position is taken only from
        // an iterator of the same one.
        if (!o || o->mIndex.get() != mIndex.get()) return false;
        mPageNo = o->mPageNo;
        mEntry = o->mEntry;
        mCount = o->mCount;
        return true;
    }
    bool get_Place(std::uint32_t& page, std::uint32_t& place) const override {
        page = mPageNo;
        place = mEntry;
        return mPageNo != 0;
    }
    RecID FirstPair() override { return AttachToPage(mIndex->CatalogPages() + 1, true) ? get_RecID() : 0; }
    RecID LastPair() override { return AttachToPage(mIndex->get_LogicalPageCount(), false) ? get_RecID() : 0; }
    // Returns the next record id, or 0 at the end, where mPageNo becomes 0 and the iterator stands
    // nowhere. Every pair has a key of its own, so newKey is always set to true.
    RecID NextPair(bool* newKey) override {
        if (newKey) *newKey = true;
        if (mPageNo == 0 || !Ensure()) return 0;
        if (mEntry + 1 < mCount) {
            ++mEntry;
            return get_RecID();
        }
        if (mPageNo >= mIndex->get_LogicalPageCount()) {
            mPageNo = 0;
            return 0;
        }
        return AttachToPage(mPageNo + 1, true) ? get_RecID() : 0;
    }
    RecID PrevPair(bool* newKey) override {
        if (newKey) *newKey = true;
        if (mPageNo == 0 || !Ensure()) return 0;
        if (mEntry > 0) {
            --mEntry;
            return get_RecID();
        }
        // Catalog pages come before the data pages, so CatalogPages() + 1 is the first page a
        // backward walk may reach.
        if (mPageNo <= mIndex->CatalogPages() + 1) {
            mPageNo = 0;
            return 0;
        }
        return AttachToPage(mPageNo - 1, false) ? get_RecID() : 0;
    }
    RecID NextDistinctValue() override { return NextPair(nullptr); }
    // Says how many pairs can be taken in one go, with the last key they reach, and does not move.
    // At entry 2 of 5 the answer is 3.
    std::uint32_t get_PairsLeftOnPage(I_Value& lastKey) override {
        if (mPageNo == 0 || !Ensure()) return 0;
        mPage->Check();
        std::uint32_t const vc = mPage->VC();
        // mCount dates from when the iterator came to the page; if the page now holds another
        // number of entries, the stored position is not relied on and the answer is 0.
        if (vc == 0 || mCount != vc || mEntry >= vc) return 0;
        lastKey.CopyFromIndex(mPage->Key(vc - 1), mIndex->get_NeedByteSwap());
        return vc - mEntry;
    }
    // ids needs room for mCount - mEntry record ids. Afterwards the iterator stands on the first
    // pair of the next page with entries, or nowhere if there is none.
    std::uint32_t TakePairsLeftOnPage(RecID* ids) override {
        if (mPageNo == 0 || !Ensure()) return 0;
        std::uint32_t n = 0;
        for (std::uint32_t e = mEntry; e < mCount; ++e, ++n) {
            ids[n] = mPage->RecOf(e);
            // Record id 0 marks the end everywhere in the iterator, so a walk stops there and the
            // id is not counted.
            if (ids[n] == 0) {
                mPageNo = 0;
                return n;
            }
        }
        if (mPageNo >= mIndex->get_LogicalPageCount() || !AttachToPage(mPageNo + 1, true)) mPageNo = 0;
        return n;
    }
    bool AttachToPage(std::uint32_t page, bool first) override {
        std::uint32_t vc = 0;
        // The seek gives a page that has entries or 0, which is why vc - 1 below cannot wrap.
        mPageNo = SeekPageWithEntries(page, first, [](Index_Unique_Page& p) { return p.VC(); }, vc);
        if (mPageNo == 0) return false;
        mCount = vc;
        mEntry = first ? 0 : vc - 1;
        return true;
    }
    // Adopts the page on which the page object stands now, so it must directly follow the search
    // that moved it there.
    bool StorePosition(std::uint32_t entry) {
        mPageNo = mPage->get_LogicalIndex();
        mCount = mPage->VC();
        mEntry = entry;
        return entry < mCount;
    }

private:
    // Other searches may have moved the page object since the last step, so each read first
    // returns to the iterator's own page. If that page cannot be reached, the iterator is ended.
    bool Ensure() {
        if (mPage->GoToLogicalPage(mPageNo, false)) return true;
        mPageNo = 0;
        return false;
    }

    // Pages count from 1; 0 means the iterator stands on no pair.
    std::uint32_t mPageNo = 0;
    std::uint32_t mEntry = 0;
    std::uint32_t mCount = 0;
};

// ---- the index --------------------------------------------------------------------------

Index_Unique::Index_Unique(smart_ptr<I_Value> baseValue, smart_ptr<I_File> file, std::int32_t id, String name)
    : Index_Imp(std::move(baseValue), file, id, std::move(name)) {
    AttachByteSwappedAspect(file);
}

smart_ptr<Index_Page_imp> Index_Unique::MakeNewDataPage() {
    auto* page = new Index_Unique_Page(this);
    // Kept as a plain pointer to reach this class's page methods without a cast; the returned
    // smart pointer owns the page.
    mTypedPage = page;
    return page;
}

Index_Imp::PageSwapFn Index_Unique::get_PageSwapFn() const { return &Index_Unique_Page::SwapPage; }

smart_ptr<I_IndexIterator> Index_Unique::MakeNewIndexIterator() {
    EnsureHeader();
    return new Index_Unique_Iterator(this);
}

// The set must ascend by key without repeats, and its keys must lie above those already stored:
// nothing is searched or compared here.
void Index_Unique::BulkAppend(MapSet const& set) {
    Index_Unique_Page* page = mTypedPage;
    smart_ptr<I_Value> key = mBaseValue->Clone(false);
    std::uint32_t max = get_MaxEntriesOnPage();
    bool swap = get_NeedByteSwap();
    for (std::uint32_t i = 0; i < set.get_Count(); ++i) {
        // Pages are filled to the brim: with 100 entries to a page, 250 pairs make pages of 100,
        // 100 and 50.
        if (i % max == 0) AppendEmptyPageAtEnd();
        std::uint32_t vc = page->VC();
        MapSet::PutImage(*key, set.get_Item(i).key);
        key->CopyToIndex(page->Key(vc), swap);
        Store32(page->Key(vc) + mKeySize, set.get_Item(i).rec);
        page->SetVC(vc + 1);
    }
}

bool Index_Unique::get_DeletesSortedPairs() const { return MapSet::HasImage(mBaseValue->get_Type()); }

bool Index_Unique::DeleteSortedPairs(MapSet const& pairs, RecID nulls) {
    // False means that nothing was done: keys of this type have no image in a MapSet, so the pairs
    // have to be deleted another way.
    if (!get_DeletesSortedPairs()) return false;
    mGone.Check();
    EnsureHeader();
    StDiagnoseMTLock lock;
    Index_Unique_Page& page = *mTypedPage;
    DeleteSortedRuns(pairs, nulls, page, [&](std::uint32_t i, I_Value& key, std::uint32_t& keysGone) {
        std::uint32_t const next = page.DeleteRun(pairs, i, key);
        // A pair is a key here, so the keys gone equal the pairs deleted.
        keysGone = next - i;
        return next;
    });
    return true;
}

// Places the iterator on the first key not below value, or above it when included is false. With
// keys 10, 20, 30 the value 20 gives 20 or 30 respectively, and 25 gives 30 both ways. False means
// there is no such key.
bool Index_Unique::PositionAt(I_IndexIterator& iterator, I_Value const& value, bool included) {
    auto& it = static_cast<Index_Unique_Iterator&>(iterator);
    Index_Unique_Page* page = mTypedPage;
    bool found = page->LocateValue(value);
    if (page->get_IsUndefined()) return false;
    // The value is above every key of its page, so the next key in order, if there is one, opens a
    // later page.
    if (page->Place() >= page->VC()) return it.AttachToPage(page->get_LogicalIndex() + 1, true);
    it.StorePosition(page->Place());
    if (found && !included) return it.NextPair(nullptr) != 0;
    return true;
}

smart_ptr<I_Index> CreateIndex_Unique(smart_ptr<I_Value> baseValue, smart_ptr<I_File> file, std::int32_t id,
                                      String name) {
    return new SerialisedIndex<Index_Unique>(std::move(baseValue), file, id, std::move(name));
}

}  // namespace orx
