#include "indexes/kinds/index_not_unique_with_order.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "indexes/pages/index_not_unique_page.h"
#include "indexes/serialised_index.h"
#include "zshared/threads/diagnose_lock.h"

namespace orx {

using namespace index_bytes;

namespace {
constexpr std::uint32_t kErrRecID = 0x83000;
}  // namespace

// A not-unique page whose lists keep their callers' order: list position t
// (read first at t = 0, the list's highest slot) holds the t-th record id.
class Index_NotUnique_WithOrder_Page : public Index_NotUnique_Page {
public:
    explicit Index_NotUnique_WithOrder_Page(Index_NotUnique_WithOrder* index) : Index_NotUnique_Page(index) {
        mSortedLists = false;
    }

    // Removes the key the last place search found, with its whole list (a
    // big group loses all its pages); answers the record ids removed.
    std::uint32_t RemoveFoundKey(TIndexContext& ctx) {
        if (IsBig()) return RemoveGroup();
        Check();
        std::uint32_t L, c;
        ListOf(mPlace, L, c);
        MarkDirty();
        std::uint32_t rc = RC();
        char* low = mData + P - 4 * rc;
        std::memmove(low + 4 * c, low, 4 * (rc - L - c));
        std::memset(low, 0, 4 * c);
        SetRC(rc - c);
        std::uint32_t at = EntryOffset(mPlace), next = EntryOffset(mPlace + 1);
        std::uint32_t total = static_cast<std::uint32_t>(EntriesSize());
        std::memmove(mData + 4 + at, mData + 4 + next, total - next);
        std::memset(mData + 4 + total - (next - at), 0, next - at);
        SetVC(RC() == 0 ? 0 : VC() - 1);
        OnEntriesChanged();
        TryToJoin(ctx);
        return c;
    }

    // Stores the list of a key that is not in the index; the page object
    // stands on the page a search for the key chose.
    void StoreList(TIndexContext& ctx, RecID const* ids, std::uint32_t n) {
        if (!ctx.PlaceKnown) {
            SearchPlaceOfValueInArray(ctx);
            std::uint64_t need = NewKeyBytes(ctx) + 4 + 4 * std::uint64_t(n);
            if (!IsBig() && n <= mNU->get_MaxPairsOnPage() && get_EmptySpace() >= need) {
                InsertList(ctx, ids, n);
                return;
            }
            MakeEmptyPageAtPlace(ctx);
        }
        FillEmptyPages(ctx, ids, n);
    }

    // The page of the key's record id in a big group, found by reading
    // every page of the group; false when none holds it.
    bool GoToPageOfRecID(RecID r) {
        std::uint32_t first, last = GroupBounds(first);
        for (std::uint32_t L = first; L <= last; ++L) {
            if (!GoToLogicalPage(L, false)) mIndex->ThrowDamagedPage();
            Check();
            if (PlaceOfRecID(0, RC(), r) < RC()) return true;
        }
        return false;
    }

private:
    std::uint32_t RemoveGroup() {
        std::uint32_t first, last = GroupBounds(first), removed = 0;
        for (std::uint32_t L = last; L >= first && L > mIndex->CatalogPages(); --L) {
            if (!GoToLogicalPage(L, false)) mIndex->ThrowDamagedPage();
            Check();
            removed += RC();
            Unlock();
            mFile->DeleteLogicalPage(L);
            MakeUndefined();
        }
        mIndex->put_CurrentPageValid(false);
        return removed;
    }

    void InsertList(TIndexContext& ctx, RecID const* ids, std::uint32_t n) {
        Check();
        std::uint32_t rc = RC(), L = ListOffsetOf(mPlace);
        if (L > rc) mIndex->ThrowDamagedPage();
        MarkDirty();
        std::uint32_t kb = NewKeyBytes(ctx), at = EntryOffset(mPlace);
        std::uint32_t total = static_cast<std::uint32_t>(EntriesSize());
        char* entry = mData + 4 + at;
        std::memmove(entry + kb + 4, entry, total - at);
        WriteKey(entry, ctx);
        Store32(entry + kb, n);
        SetVC(VC() + 1);
        OnEntriesChanged();
        char* low = mData + P - 4 * rc;
        std::memmove(low - 4 * n, low, 4 * (rc - L));
        for (std::uint32_t t = 0; t < n; ++t) Store32(SlotAt(L, t), ids[t]);
        SetRC(rc + n);
    }

    // Leaves the page object on an empty page where the key belongs: the
    // keys from the key's place on go to a page of their own after this.
    void MakeEmptyPageAtPlace(TIndexContext& ctx) {
        ctx.PlaceKnown = true;
        if (IsBig()) {
            std::uint32_t first, last = GroupBounds(first);
            bool before = mIndex->CompareToKey(*ctx.Value, Key(0)) < 0;
            std::uint32_t at = before ? first : last + 1;
            mIndex->MakeNewEmptyLogicalPage(ctx, at);
            if (!GoToLogicalPage(at, false)) mIndex->ThrowDamagedPage();
            return;
        }
        std::uint32_t vc = VC(), rc = RC(), p = mPlace, L0 = mLogicalIndex;
        if (vc == 0) return;
        if (p < vc) {
            std::vector<char> copy(mData, mData + P);
            std::uint32_t off = EntriesSizeIn(copy.data() + 4, p), total = EntriesSizeIn(copy.data() + 4, vc);
            std::uint32_t Lp = ListOffsetOf(p);
            if (Lp > rc) mIndex->ThrowDamagedPage();
            AppendPageToGroup(false);
            std::memcpy(mData + 4, copy.data() + 4 + off, total - off);
            std::memcpy(mData + P - 4 * (rc - Lp), copy.data() + P - 4 * rc, 4 * (rc - Lp));
            SetVC(vc - p);
            SetRC(rc - Lp);
            OnEntriesChanged();
            if (!GoToLogicalPage(L0, false)) mIndex->ThrowDamagedPage();
            MarkDirty();
            std::memset(mData + 4 + off, 0, total - off);
            std::memset(mData + P - 4 * rc, 0, 4 * (rc - Lp));
            SetVC(p);
            SetRC(Lp);
            OnEntriesChanged();
            if (p == 0) return;
        }
        AppendPageToGroup(false);
    }

    // The page object is on an empty page: the list fills it, and when it
    // is longer than a page, a big group of pages from here on.
    void FillEmptyPages(TIndexContext& ctx, RecID const* ids, std::uint32_t n) {
        std::uint32_t max = mNU->get_MaxPairsOnPage();
        ctx.PlaceKnown = false;
        if (n > max) mNU->get_Inventory()->put_PageIsFirstBig(mLogicalIndex);
        for (std::uint32_t done = 0; done < n;) {
            // A page appended after a big page continues its group.
            if (done != 0) AppendPageToGroup(false);
            std::uint32_t m = std::min(max, n - done);
            WriteOnlyEntry(ctx, ids + done, m);
            done += m;
        }
    }

    void WriteOnlyEntry(TIndexContext& ctx, RecID const* ids, std::uint32_t m) {
        MarkDirty();
        std::memset(mData, 0, P);
        WriteKey(mData + 4, ctx);
        Store32(mData + 4 + NewKeyBytes(ctx), m);
        for (std::uint32_t t = 0; t < m; ++t) Store32(SlotAt(0, t), ids[t]);
        SetVC(1);
        SetRC(m);
        OnEntriesChanged();
    }
};

Index_NotUnique_WithOrder::Index_NotUnique_WithOrder(smart_ptr<I_Value> baseValue, smart_ptr<I_File> file,
                                                     std::int32_t id, String name)
    : Index_NotUnique(std::move(baseValue), std::move(file), id, std::move(name)) {
    // Its record lists keep the callers' order: a page's first and last ids
    // do not bound its records.
    mNotesLastPlaces = false;
}

smart_ptr<Index_Page_imp> Index_NotUnique_WithOrder::MakeNewDataPage() {
    auto* page = new Index_NotUnique_WithOrder_Page(this);
    mOrderPage = page;
    mTypedPage = page;
    return page;
}

void Index_NotUnique_WithOrder::SaveParentAndChildList(I_Value const& value, ArraySet const* list) {
    EnsureHeader();
    if (value.get_IsNull()) return;
    std::vector<RecID> ids;
    if (list) ids.assign(list->begin(), list->end());
    if (std::find(ids.begin(), ids.end(), RecID(0)) != ids.end()) throw xIndexError(kErrRecID);
    StDiagnoseMTLock lock;
    if (get_DataPageCount() != 0 && mOrderPage->LocateValue(value)) {
        TIndexContext ctx;
        ctx.Value = &value;
        mRecordCount -= mOrderPage->RemoveFoundKey(ctx);
        --mDistinctValuesCount;
        put_HeaderChanged(true);
    }
    if (!ids.empty()) {
        // Record id 1 steers the page search to the first page of a group.
        TIndexContext ctx;
        ctx.Value = &value;
        ctx.PairRecID = 1;
        ctx.ForInsert = true;
        FindPage(ctx, true);
        mOrderPage->StoreList(ctx, ids.data(), static_cast<std::uint32_t>(ids.size()));
        mRecordCount += static_cast<std::uint32_t>(ids.size());
        ++mDistinctValuesCount;
        put_HeaderChanged(true);
    }
    mCurrentPageValid = false;
}

bool Index_NotUnique_WithOrder::DeletePair_on_locked(I_Value const* value, RecID recID) {
    // In a big group the record ids are in no order that tells their page.
    if (value && !value->get_IsNull() && get_DataPageCount() != 0 && mOrderPage->LocateValue(*value) &&
        mOrderPage->IsBig()) {
        if (!mOrderPage->GoToPageOfRecID(recID)) throw xIndexError(Index_NotUnique_Page::kErrRecIDMissing);
        mStatistics.Increment(Index_Statistics::kDeletePair);
        TIndexContext ctx;
        ctx.Value = value;
        ctx.PairRecID = recID;
        mDataPage->DeletePair(ctx);
        mDistinctValuesCount += static_cast<std::uint32_t>(ctx.DistinctDelta);
        return true;
    }
    return Index_NotUnique::DeletePair_on_locked(value, recID);
}

smart_ptr<I_Index> CreateIndex_NotUnique_WithOrder(smart_ptr<I_Value> baseValue, smart_ptr<I_File> file,
                                                   std::int32_t id, String name) {
    return new SerialisedIndex<Index_NotUnique_WithOrder>(std::move(baseValue), std::move(file), id, std::move(name));
}

}  // namespace orx
