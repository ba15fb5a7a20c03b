/*
 * Maps each key to the ids of the records that hold it, storing a key once on a page with its run
 * of ids. Adds of integer keys may wait in memory, grouped by key, until PlaceHeldAdds_ puts them
 * on the pages in key and record order; the deletes and the conditional adds place them first,
 * since they work on the pages alone. A key with more ids than one page takes spreads over a group
 * of pages marked big, which page search, bulk append and iterator positioning handle as a unit.
 * Searches move the one shared data page, so a position on it lasts only until the next search.
 */
#include "indexes/kinds/index_not_unique.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "indexes/building/pending_key_adds.h"
#include "indexes/kinds/index_not_unique_iterator.h"
#include "indexes/page_bytes.h"
#include "indexes/serialised_index.h"
#include "kernel/errors/exceptions.h"
#include "zshared/threads/diagnose_lock.h"

namespace orx {

using namespace index_bytes;

// ---- the index --------------------------------------------------------------------------

Index_NotUnique::Index_NotUnique(smart_ptr<I_Value> baseValue, smart_ptr<I_File> file, std::int32_t id,
                                 String name, std::uint32_t keySize)
    : Index_Imp(std::move(baseValue), file, id, std::move(name), keySize) {
    // The file is still needed here, which is why the base class was handed a copy of the pointer
    // and not a moved one.
    AttachByteSwappedAspect(file);
    mNotesLastPlaces = true;
}

Index_NotUnique::~Index_NotUnique() {
    // An index let go of while its file is open still owes its pairs to
    // the pages, which the next commit writes.
    try {
        // A destructor must not let an error out, so a failed placing is swallowed. Whatever is
        // left is then dropped, which also takes this index off the list of pending adds before it
        // dies.
        if (mHeldCount != 0 && get_IsOpen()) PlaceHeldAdds_();
    } catch (...) {
    }
    DropHeldAdds_();
}

// ---- adds held back -----------------------------------------------------------------------

namespace {
// Past so many held records the index places them: a bound on the memory.
constexpr std::uint32_t kMaxHeldAdds = 1u << 20;
}  // namespace

// While held adds are being placed, new ones must go straight to the pages, or the list would grow
// under the loop that walks it. Live iterators rule out holding because they read pages, where a
// held pair is not yet to be seen.
bool Index_NotUnique::MayHoldBack_(I_Value const* value) const {
    // Integer keys only: their key word is the whole key, so the held keys
    // are told apart and ordered by it.
    if (!mHoldsAddsBack || mPlacingHeld || mIndex2 || get_HasLiveIterators() ||
        mKeyOrder == IntegerKeyOrder::kAny)
        return false;
    if (!value || value->get_IsNull() || mKeySize == 0 || mKeySize > 16) return false;
    return !mGone.get_IsGone() && get_IsOpen() && !get_IsReadOnly();
}

// Collects the pair in memory when holding is allowed and the key has a word; otherwise the pair
// goes directly to the pages. Record id 0 is never held.
void Index_NotUnique::AddPair(I_Value const* value, RecID recID) {
    if (recID != 0 && MayHoldBack_(value) && value->get_ByteLengthForIndex() == mKeySize) {
        std::uint64_t word = 0;
        if (ValueKeyWord(*value, word)) {
            // The map gives each word its position in mHeldKeys. The size before the append is the
            // position of the new key: with 3 keys held, a fresh one gets 3.
            auto [at, fresh] = mHeldKeyAt.try_emplace(word, static_cast<std::uint32_t>(mHeldKeys.size()));
            if (fresh) {
                HeldKey& made = mHeldKeys.emplace_back();
                made.word = word;
                if (value->CopyToIndex(made.key.data(), get_NeedByteSwap()) != mKeySize) {
                    // The key's image has an unexpected length, so list and map are both undone to
                    // stay in step before the pair takes the direct way.
                    mHeldKeys.pop_back();
                    mHeldKeyAt.erase(at);
                    PlaceHeldAdds_();
                    Index_Imp::AddPair(value, recID);
                    return;
                }
            }
            HeldKey& held = mHeldKeys[at->second];
            // Records usually need no sort, and the flag notes when they do: 5, 9 leave it set,
            // while a following 7, or a second 9, clears it.
            if (!held.recs.empty() && held.recs.back() >= recID) held.ascending = false;
            held.recs.push_back(recID);
            // Enlists only with the first held pair; DropHeldAdds_ makes the matching departure
            // once.
            if (mHeldCount++ == 0) EnlistPendingIndexAdds(this);
            if (mHeldCount >= kMaxHeldAdds) PlaceHeldAdds_();
            return;
        }
    }
    // Earlier adds reach the pages before this one, so the order of the calls is kept.
    PlaceHeldAdds_();
    Index_Imp::AddPair(value, recID);
}

RecID Index_NotUnique::AddPairUnlessHeld(I_Value const* value, RecID recID) {
    // A test made on the pages would miss a pair that still waits in memory.
    PlaceHeldAdds_();
    return Index_Imp::AddPairUnlessHeld(value, recID);
}

void Index_NotUnique::DeletePair(I_Value const* value, RecID recID) {
    // Without this the delete would not find a pair still held, and a later placing would bring it
    // back.
    PlaceHeldAdds_();
    Index_Imp::DeletePair(value, recID);
}

void Index_NotUnique::ApplyPendingAdds() { PlaceHeldAdds_(); }

void Index_NotUnique::DropPendingAdds() { DropHeldAdds_(); }

void Index_NotUnique::PlaceHeldAdds_() {
    // The second test turns a nested call, made while pairs are being placed, into a no-op.
    if (mHeldCount == 0 || mPlacingHeld) return;
    if (mGone.get_IsGone() || !get_IsOpen()) {
        // An index that left its owner or closed keeps nothing to place.
        DropHeldAdds_();
        return;
    }
    mPlacingHeld = true;
    // Clears the flag on each way out, errors included; left set, it would stop holding and
    // placing for good.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{mPlacingHeld};
    // Placing in key order lets neighbouring pairs fall on the same or the next page instead of
    // jumping about.
    std::sort(mHeldKeys.begin(), mHeldKeys.end(),
              [](HeldKey const& a, HeldKey const& b) { return a.word < b.word; });
    // The sort has moved the keys, so the positions in the map no longer hold. They are built anew
    // below if some pairs have to stay.
    mHeldKeyAt.clear();
    bool const swap = get_NeedByteSwap();
    smart_ptr<I_Value> key = mBaseValue->Clone(false);
    std::size_t k = 0;
    try {
        // Key by key, each record after the one before it on the same page.
        for (; k < mHeldKeys.size(); ++k) {
            HeldKey& held = mHeldKeys[k];
            if (!held.ascending) std::sort(held.recs.begin(), held.recs.end());
            held.ascending = true;
            // Reads the image back with the same byte-swap setting that AddPair used to write it.
            key->CopyFromIndex(held.key.data(), swap);
            std::size_t r = 0;
            try {
                for (; r < held.recs.size(); ++r) {
                    TIndexContext ctx;
                    AddPairInOneSearch(ctx, key.get(), held.recs[r]);
                }
            } catch (...) {
                // Record r is the one that failed, and it stays: of 4, 7, 9 with an error at 7, r
                // is 1 and 7, 9 remain.
                held.recs.erase(held.recs.begin(), held.recs.begin() + static_cast<std::ptrdiff_t>(r));
                throw;
            }
        }
    } catch (...) {
        // The pairs placed go from the list; the rest wait for the next try.
        mHeldKeys.erase(mHeldKeys.begin(), mHeldKeys.begin() + static_cast<std::ptrdiff_t>(k));
        // Count and map are rebuilt from what remains, so later adds of the same keys join the
        // waiting ones.
        mHeldCount = 0;
        for (std::uint32_t i = 0; i < mHeldKeys.size(); ++i) {
            mHeldKeyAt[mHeldKeys[i].word] = i;
            mHeldCount += static_cast<std::uint32_t>(mHeldKeys[i].recs.size());
        }
        if (mHeldCount == 0) DropHeldAdds_();
        throw;
    }
    DropHeldAdds_();
}

void Index_NotUnique::DropHeldAdds_() {
    // Read before the count is cleared, since the count alone tells whether the index is on the
    // pending list.
    bool const listed = mHeldCount != 0;
    mHeldKeys.clear();
    mHeldKeyAt.clear();
    mHeldCount = 0;
    if (listed) LeavePendingIndexAdds(this);
}

smart_ptr<Index_Page_imp> Index_NotUnique::MakeNewDataPage() {
    auto* page = new Index_NotUnique_Page(this);
    // A plain pointer to the page being returned, sparing casts later; it owns nothing and is good
    // only while that page lives.
    mTypedPage = page;
    return page;
}

Index_Imp::PageSwapFn Index_NotUnique::get_PageSwapFn() const { return &Index_NotUnique_Page::SwapPage; }

smart_ptr<I_IndexIterator> Index_NotUnique::MakeNewIndexIterator() {
    EnsureHeader();
    return new Index_NotUnique_Iterator(this);
}

// Narrows the page range by the comparison already made on the current page. With range 3 to 10
// and current page 6, a result of -1 leaves 3 to 5, 1 leaves 7 to 10, and 2 leaves 6 to 10.
void Index_NotUnique::OptimizeRangeUsingCurrentPage(TIndexContext& ctx) {
    std::uint32_t c = mDataPage->get_LogicalIndex();
    if (ctx.FirstPage >= ctx.LastPage || c < ctx.FirstPage || c > ctx.LastPage) return;
    switch (ctx.CompareResult) {
        case -4:
        // The clamp keeps the range from turning empty: on page 3 of 3 to 10 the result -1 gives 3
        // to 3. The upper side is clamped likewise.
        case -1: ctx.LastPage = std::max(c - 1, ctx.FirstPage); break;
        case -2: ctx.LastPage = c; break;
        case 1:
        case 4: ctx.FirstPage = std::min(ctx.LastPage, c + 1); break;
        case 2: ctx.FirstPage = c; break;
        default: break;
    }
}

void Index_NotUnique::BinSearchPages(TIndexContext& ctx, bool withKeyPoints) {
    std::uint32_t first = ctx.FirstPage, last = ctx.LastPage;
    if (first > last) return;
    Index_Page_Inventory* inv = get_Inventory();
    // With a single page the loop below does not run, so the comparison the caller relies on is
    // made here.
    if (first == last && ctx.CompareResult == TIndexContext::kNotCompared) {
        if (!mDataPage->GoToLogicalPage(first, withKeyPoints)) ThrowDamagedPage();
        mDataPage->Compare(ctx);
    }
    while (first < last) {
        std::uint32_t mid = (first + last) / 2;
        // Probing the upper neighbour of the middle makes each round shrink the range. For 3 and 4
        // the probe is 4: a smaller value leaves 3, a larger one leaves 4.
        std::uint32_t probe = mid + 1;
        if (!mDataPage->GoToLogicalPage(probe, withKeyPoints)) ThrowDamagedPage();
        mDataPage->Compare(ctx);
        if (ctx.CompareResult == 0) {
            ctx.FirstPage = ctx.LastPage = probe;
            return;
        }
        // The pages of a big group share one key, so without a record id one comparison settles
        // the whole group. With a record id the right page lies inside the group, and the halving
        // goes on.
        if (ctx.PairRecID == 0 && inv->get_IsPageBig(probe)) {
            // A value search skips a whole group in one step.
            if (ctx.CompareResult < 0) {
                // For a group on pages 5 to 8, a smaller value goes on with 4 as the last page, or
                // with first when the group starts there.
                std::uint32_t groupFirst = inv->FindFirstBigPage(probe);
                last = groupFirst > first ? groupFirst - 1 : first;
            } else {
                // A larger value goes on at page 9 in that example, but not beyond the end of the
                // range.
                std::uint32_t after = inv->FindLastBigPage(probe) + 1;
                first = std::min(after, last);
            }
        } else if (ctx.CompareResult < 0) {
            last = mid;
        } else {
            first = probe;
        }
        ctx.FirstPage = first;
        ctx.LastPage = last;
    }
    ctx.FirstPage = ctx.LastPage = first;
    // May open a new page and move ctx.FirstPage to it, so the final step goes by the context and
    // not by the local variable.
    if (ctx.ForInsert) PossibleMakeNewPageOnAdd(ctx);
    if (!mDataPage->GoToLogicalPage(ctx.FirstPage, withKeyPoints)) ThrowDamagedPage();
}

bool Index_NotUnique::AddPairUnlessPairHeld(I_Value const* value, RecID recID) {
    // The refusal of a held pair is decided during the search on the pages, so the waiting pairs
    // must be there first.
    PlaceHeldAdds_();
    TIndexContext ctx;
    ctx.RefuseHeldPair = true;
    return AddPairInOneSearch(ctx, value, recID);
}

void Index_NotUnique::PossibleMakeNewPageOnAdd(TIndexContext& ctx) {
    std::uint32_t found = ctx.FirstPage;
    Index_NotUnique_Page* page = mTypedPage;
    // The comparison in the context can be reused only if it was made on the found page and that
    // page is still the current one.
    if (ctx.PageIndex != found || mDataPage->get_LogicalIndex() != found) {
        if (!mDataPage->GoToLogicalPage(found, true)) ThrowDamagedPage();
        // Only a page of one key or of a big group can send the pair to a
        // new page: elsewhere the comparison (two stored keys read) would
        // decide nothing, and the page search finds the place without it.
        page->Check();
        if (page->VC() == 1 || page->IsBig())
            mDataPage->Compare(ctx);
        else
            ctx.CompareResult = TIndexContext::kNotCompared;
    }
    int result = ctx.CompareResult;
    if ((result == 1 || result == -1) && page->VC() == 1 && !page->IsBig()) {
        // A page with one key meets a pair of another key. If the pair does not fit, the result is
        // raised to 4 or -4, so that it gets a page of its own.
        page->SearchPlaceOfValueInArray(ctx);
        if (page->get_EmptySpace() < page->CalcRequiredSpace(ctx)) result = result == 1 ? 4 : -4;
    }
    if (result == -4) {
        // The new page takes the number of the found one, so the range in the context already
        // points to it. For 4 the pair belongs behind, and the range has to move on by one.
        MakeNewEmptyLogicalPage(ctx, found);
    } else if (result == 4) {
        ctx.FirstPage = ctx.LastPage = found + 1;
        MakeNewEmptyLogicalPage(ctx, found + 1);
    }
}

// Appends one key with all its record ids after the last page. Nothing is searched or shifted, so
// the caller must bring the keys in index order and each key only once.
void Index_NotUnique::AppendKeyRun(char const* key, std::uint32_t kb, RecID const* recs, std::uint32_t k,
                                   AppendCursor& at) {
    constexpr std::uint32_t P = kIndexPageSize;
    Index_NotUnique_Page* page = mTypedPage;
    // The 12 bytes are 4 of the page itself, 4 for the key's count and 4 for one record id. The
    // check also keeps the subtraction below from wrapping. Were P 4096 and kb 4, a page would
    // take at most (4096 - 8 - 4) / 4 = 1021 ids.
    if (kb + 12 > P) ThrowDamagedPage();
    // The most record ids a page holding only this key takes.
    std::uint32_t alone = std::min(get_MaxPairsOnPage(), (P - 8 - kb) / 4);
    // Too many ids for one page make a big group. With alone at 1021, a run of 2500 fills pages of
    // 1021, 1021 and 458, of which only the first is marked as the group's first.
    if (k > alone) {
        for (std::uint32_t done = 0; done < k;) {
            AppendEmptyPageAtEnd();
            std::uint32_t L = page->get_LogicalIndex();
            if (done == 0)
                get_Inventory()->put_PageIsFirstBig(L);
            else
                get_Inventory()->put_PageIsBig(L);
            std::uint32_t m = std::min(alone, k - done);
            char* e = page->Key(0);
            std::memcpy(e, key, kb);
            Store32(e + kb, m);
            for (std::uint32_t t = 0; t < m; ++t) Store32(page->SlotAt(0, t), recs[done + t]);
            page->SetVC(1);
            page->SetRC(m);
            page->OnEntriesChanged();
            done += m;
        }
        // A big page holds a single key, so the next key must not be put on it and starts a page
        // of its own.
        at.onPage = false;
        return;
    }
    // Adds up the page's 4 bytes, the key entries so far, the ids so far, and the new key with its
    // count and ids; a total equal to P still fits.
    if (!at.onPage || 4 + at.used + 4 * page->RC() + kb + 4 + 4 * k > P) {
        AppendEmptyPageAtEnd();
        at.onPage = true;
        at.entries = page->Key(0);
        at.used = 0;
    }
    std::uint32_t vc = page->VC(), rc = page->RC();
    char* e = at.entries + at.used;
    std::memcpy(e, key, kb);
    Store32(e + kb, k);
    // The new ids follow the rc ids already on the page, which keeps the slots in the order of the
    // keys.
    for (std::uint32_t t = 0; t < k; ++t) Store32(page->SlotAt(rc, t), recs[t]);
    page->SetVC(vc + 1);
    page->SetRC(rc + k);
    page->OnEntriesChanged();
    // Counts only the key and its count word; the ids enter the sum above through RC.
    at.used += kb + 4;
}

void Index_NotUnique::BulkAppend(MapSet const& set) {
    smart_ptr<I_Value> key = mBaseValue->Clone(false);
    std::vector<char> bytes(mKeySize + kMaxVarIntBytes);
    std::vector<RecID> recs;
    bool swap = get_NeedByteSwap();
    AppendCursor at;
    std::uint32_t n = set.get_Count();
    // Gathers equal neighbouring keys into one run. The items (7,1), (7,4), (9,2) give key 7 with
    // 1 and 4, then key 9 with 2, so the set must keep equal keys together.
    for (std::uint32_t i = 0; i < n;) {
        recs.clear();
        std::uint32_t j = i;
        for (; j < n && set.get_Item(j).key == set.get_Item(i).key; ++j) recs.push_back(set.get_Item(j).rec);
        MapSet::PutImage(*key, set.get_Item(i).key);
        key->CopyToIndex(bytes.data(), swap);
        AppendKeyRun(bytes.data(), mKeySize, recs.data(), static_cast<std::uint32_t>(recs.size()), at);
        i = j;
    }
}

bool Index_NotUnique::get_DeletesSortedPairs() const { return MapSet::HasImage(mBaseValue->get_Type()); }

bool Index_NotUnique::get_HoldsBigGroups() {
    EnsureHeader();
    Index_Page_Inventory* inv = get_Inventory();
    // Data pages start after the catalog pages; the walk may visit each of them when there is no
    // big group.
    for (std::uint32_t L = CatalogPages() + 1, n = get_LogicalPageCount(); L <= n; ++L)
        if (inv->get_IsPageBig(L)) return true;
    return false;
}

// Looks up the pages of the first and the last pair and tests the pages between them, which covers
// the whole set only because the pairs are sorted.
bool Index_NotUnique::SpansBigGroup(MapSet const& pairs) {
    if (pairs.get_Count() == 0) return false;
    smart_ptr<I_Value> key = mBaseValue->Clone(false);
    key->put_IsNull(false);
    auto pageOf = [&](MapSet::Item const& pair) {
        MapSet::PutImage(*key, pair.key);
        TIndexContext ctx;
        ctx.Value = key.get();
        ctx.PairRecID = pair.rec;
        FindPage(ctx, false);
        return mDataPage->get_IsUndefined() ? 0 : mDataPage->get_LogicalIndex();
    };
    std::uint32_t const first = pageOf(pairs.get_Item(0));
    std::uint32_t const last = pageOf(pairs.get_Item(pairs.get_Count() - 1));
    // A pair on no page is refused by the walk.
    if (first == 0 || last < first) return false;
    Index_Page_Inventory* inv = get_Inventory();
    for (std::uint32_t L = first; L <= last; ++L)
        if (inv->get_IsPageBig(L)) return true;
    return false;
}

// A result of false means no pair was deleted here, and the caller has to remove the pairs another
// way.
bool Index_NotUnique::DeleteSortedPairs(MapSet const& pairs, RecID nulls) {
    PlaceHeldAdds_();
    if (!get_DeletesSortedPairs()) return false;
    mGone.Check();
    EnsureHeader();
    StDiagnoseMTLock lock;
    Index_NotUnique_Page& page = *mTypedPage;
    // Both tests stand before the first deletion, so a refusal never leaves the work half done.
    if (!page.get_TakesSortedRuns() || SpansBigGroup(pairs)) return false;
    DeleteSortedRuns(pairs, nulls, page, [&](std::uint32_t i, I_Value& key, std::uint32_t& keysGone) {
        return page.DeleteRun(pairs, i, key, keysGone);
    });
    return true;
}

// Sets the iterator to the first pair at the value or, when the value is not included, to the
// first pair of a larger key. The iterator must be one of this class's own kind, since the cast
// does not check it.
bool Index_NotUnique::PositionAt(I_IndexIterator& iterator, I_Value const& value, bool included) {
    auto& it = static_cast<Index_NotUnique_Iterator&>(iterator);
    Index_NotUnique_Page* page = mTypedPage;
    bool found = page->LocateValue(value);
    if (page->get_IsUndefined()) return false;
    std::uint32_t L = page->get_LogicalIndex();
    if (page->IsBig()) {
        int c = CompareToKey(value, page->Key(0));
        // The search may land anywhere in the group, so the iterator is sent back to its first
        // page to miss no record.
        std::uint32_t first = get_Inventory()->FindFirstBigPage(L);
        if (first == 0) first = L;
        if (c > 0) {
            // The value lies beyond the group's key, so the walk starts on the page after the
            // group's last.
            std::uint32_t after = get_Inventory()->FindLastBigPage(first) + 1;
            return it.AttachToPage(after, true);
        }
        if (!it.AttachToPage(first, true)) return false;
        // For a smaller value the group itself is the next key, and an included equal value starts
        // here too. Only an equal value left out has to skip the whole group.
        return c < 0 || included || it.NextDistinctValue() != 0;
    }
    // The place is behind the last key of this page, so the next larger key, if there is one,
    // begins the following page.
    if (page->Place() >= page->VC()) return it.AttachToPage(L + 1, true);
    it.StorePosition(page->Place());
    // If the value was not found, the place already holds a larger key and nothing needs skipping.
    if (found && !included) return it.NextDistinctValue() != 0;
    return true;
}

smart_ptr<I_Index> CreateIndex_NotUnique(smart_ptr<I_Value> baseValue, smart_ptr<I_File> file, std::int32_t id,
                                         String name) {
    return new SerialisedIndex<Index_NotUnique>(std::move(baseValue), file, id, std::move(name));
}

}  // namespace orx
