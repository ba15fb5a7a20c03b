/*
 * Implements an index in which one value can point to many record ids. Each page has a 4-byte
 * header, key and count pairs growing upward, and record id lists growing down from the page end;
 * a list's offset is not stored but is the sum of the counts before it. A value whose list
 * outgrows one page spans a run of neighbouring pages flagged big, each repeating the key. The
 * index picks a page by bisection, and the loaded page then searches, inserts, deletes, splits or
 * joins. Iterators share that page object, so they reload their own page before reading from it.
 */
#include "indexes/index_not_unique.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "indexes/index_iterator_base.h"
#include "indexes/page_bytes.h"
#include "kernel/exceptions.h"

namespace orx {

using namespace index_bytes;

namespace {
constexpr std::uint32_t P = Index_Imp::kIndexPageSize;
constexpr std::uint32_t kErrKeyMissing = 0x83500;
constexpr std::uint32_t kErrRecIDMissing = 0x83502;
constexpr std::uint32_t kErrDuplicate = 0x83504;
}  // namespace

// ---- the page ---------------------------------------------------------------------------

class Index_NotUnique_Page : public Index_Page_imp {
public:
    // A pair is the key followed by a 4-byte count of its record ids, so an 8-byte key makes a
    // 12-byte pair.
    explicit Index_NotUnique_Page(Index_NotUnique* index)
        : Index_Page_imp(index, 4), mNU(index), mPairSize(mKeySize + 4) {}

    // Header and pairs of the loaded page.
    std::uint16_t VC() const { return Load16(mData); }
    std::uint16_t RC() const { return Load16(mData + 2); }
    void SetVC(std::uint32_t v) { Store16(mData, static_cast<std::uint16_t>(v)); }
    void SetRC(std::uint32_t v) { Store16(mData + 2, static_cast<std::uint16_t>(v)); }
    // Key(VC()) is the spot just past the last pair; appending code writes there first and raises
    // VC afterwards.
    char* Key(std::uint32_t i) const { return mData + 4 + i * mPairSize; }
    std::uint32_t Count(std::uint32_t i) const { return Load32(Key(i) + mKeySize); }
    void SetCount(std::uint32_t i, std::uint32_t c) { Store32(Key(i) + mKeySize, c); }
    // Record id at ascending position t of the list at list offset L.
    char* SlotAt(std::uint32_t L, std::uint32_t t) const { return mData + P - 4 * (L + t + 1); }
    // Slots count back from the page end and do not depend on RC: L = 2, t = 1 is the fourth id,
    // 16 bytes before the end.
    RecID RecAt(std::uint32_t L, std::uint32_t t) const { return Load32(SlotAt(L, t)); }
    // Logical index 0 stands for no page, so the inventory is not asked about it.
    bool IsBig() { return mLogicalIndex != 0 && mNU->get_Inventory()->get_IsPageBig(mLogicalIndex); }
    bool IsFirstBig() { return mLogicalIndex != 0 && mNU->get_Inventory()->get_IsPageFirstBig(mLogicalIndex); }
    // Place and Found are set only by SearchPlaceOfValueInArray, so they are stale once another
    // page is loaded or the pairs change.
    std::uint32_t Place() const { return mPlace; }
    bool Found() const { return mFound; }

    // A page whose counts overlap its areas is refused before it is used.
    void Check() const {
        // The two areas may touch but not overlap. With an 8-byte key, 10 pairs and 30 record ids
        // take 4 + 120 + 120 = 244 bytes.
        if (!mData || 4 + std::uint32_t(VC()) * mPairSize + 4 * std::uint32_t(RC()) > P) mIndex->ThrowDamagedPage();
    }
    // Counts of 3, 1 and 5 give pair 2 the offset 4. The cost grows with i, which is why the
    // iterator carries the offset along instead of asking for it at each step.
    std::uint32_t ListOffsetOf(std::uint32_t i) const {
        std::uint32_t L = 0;
        for (std::uint32_t k = 0; k < i; ++k) L += Count(k);
        return L;
    }
    // Checked list offset and count of pair i.
    void ListOf(std::uint32_t i, std::uint32_t& L, std::uint32_t& c) const {
        L = ListOffsetOf(i);
        c = Count(i);
        // A pair with no record ids is not a valid state, because deletion drops a pair together
        // with its last id. The sum is taken in 64 bits so that a huge damaged count cannot wrap
        // round and pass.
        if (c == 0 || std::uint64_t(L) + c > RC()) mIndex->ThrowDamagedPage();
    }
    // First ascending position whose record id is not below r.
    std::uint32_t LowerBound(std::uint32_t L, std::uint32_t c, RecID r) const {
        // For ids 3, 7, 9 the answer is 1 for r = 7, 2 for r = 8 and 3 for r = 10. An answer equal
        // to c means that all ids are below r, so callers must test it before reading the slot.
        std::uint32_t lo = 0, hi = c;
        while (lo < hi) {
            std::uint32_t mid = (lo + hi) / 2;
            if (RecAt(L, mid) < r)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }
    void LoadList(std::uint32_t L, std::uint32_t c, Set& out, std::uint32_t& limit) const {
        std::uint32_t n = std::min(c, limit);
        std::vector<RecID> ids;
        ids.reserve(n);
        for (std::uint32_t t = 0; t < n; ++t)
            if (RecID r = RecAt(L, t)) ids.push_back(r);
        out.AppendItems(ids.data(), static_cast<RecID>(ids.size()), true);
        // The limit is charged for each slot read, even though slots holding 0 are left out of the
        // set.
        limit -= n;
    }

    char const* FirstKeyBytes() const override {
        // The same bounds test as in Check, but a damaged or empty page answers null here instead
        // of throwing.
        if (!mData || VC() == 0 || 4 + std::uint32_t(VC()) * mPairSize + 4 * std::uint32_t(RC()) > P) return nullptr;
        return Key(0);
    }

    // ---- hooks ----
    std::uint16_t get_EmptySpace() const override {
        // Signed 64-bit arithmetic lets a page with impossible counts report 0 free bytes rather
        // than a wrapped large number.
        std::int64_t used = 4 + std::int64_t(VC()) * mPairSize + 4 * std::int64_t(RC());
        return used >= P ? 0 : static_cast<std::uint16_t>(P - used);
    }
    std::uint16_t get_ValuesCount() const override { return VC(); }
    std::uint32_t get_RecIDsCount() const override { return RC(); }

    // Tells the page search which way to go. On a plain page the result is -1, 0 or 1 for a value
    // before, within or after its key range. On a big page, 4 and -4 mean a different key, while 2
    // and -2 mean the right key but a record id past this page's last or before its first.
    void Compare(TIndexContext& ctx) override {
        ctx.PageIndex = mLogicalIndex;
        Check();
        std::uint32_t vc = VC();
        // An empty page has no range to miss, so it accepts any value.
        if (vc == 0) {
            ctx.CompareResult = 0;
            return;
        }
        I_Value const& v = *ctx.Value;
        int first = mIndex->CompareToKey(v, Key(0));
        if (!IsBig()) {
            // With a single pair the first comparison also serves as the last one, so the key is
            // compared only once.
            if (first < 0)
                ctx.CompareResult = -1;
            else
                ctx.CompareResult = (vc == 1 ? first : mIndex->CompareToKey(v, Key(vc - 1))) > 0 ? 1 : 0;
            return;
        }
        if (first != 0) {
            ctx.CompareResult = first < 0 ? -4 : 4;
            return;
        }
        ctx.CompareResult = 0;
        std::uint32_t rc = RC();
        // A PairRecID of 0 asks for the value alone, and then any page of the group is a match.
        if (ctx.PairRecID == 0 || rc == 0) return;
        // The ids of a group ascend across its pages, so comparing with this page's first and last
        // id shows the direction. No page of the group precedes the first one, so a smaller id
        // belongs there and gives 0 instead of -2.
        if (ctx.PairRecID > RecAt(0, rc - 1))
            ctx.CompareResult = 2;
        else if (ctx.PairRecID < RecAt(0, 0))
            ctx.CompareResult = IsFirstBig() ? 0 : -2;
    }

    bool SearchPlaceOfValueInArray(TIndexContext& ctx) override {
        mFound = false;
        mPlace = 0;
        Check();
        // Compare has already put the value before this page's first key, so place 0 stands
        // without a search. This trusts that CompareResult belongs to the current value and page;
        // a caller with an old context must reset it first.
        if (ctx.CompareResult == -1 && ctx.PageIndex == mLogicalIndex && ctx.PageIndex != 0) return false;
        std::uint32_t vc = VC();
        if (vc == 0) return false;
        if (IsBig()) {
            mFound = mIndex->CompareToKey(*ctx.Value, Key(0)) == 0;
            return mFound;
        }
        // Going left on equality makes lo end at the first matching key. Without a match it is the
        // insertion point, which equals vc when the value is above all keys.
        std::uint32_t lo = 0, hi = vc;
        while (lo < hi) {
            std::uint32_t mid = (lo + hi) / 2;
            if (mIndex->CompareToKey(*ctx.Value, Key(mid), ctx.CompareLength) <= 0)
                hi = mid;
            else
                lo = mid + 1;
        }
        mPlace = lo;
        mFound = lo < vc && mIndex->CompareToKey(*ctx.Value, Key(lo), ctx.CompareLength) == 0;
        return mFound;
    }

    // Depends on mFound, so SearchPlaceOfValueInArray must run first unless PlaceKnown is set. A
    // new pair costs the key, 4 bytes of count and 4 bytes for its first record id; an existing
    // key, or a big page that already holds its key, needs only the 4-byte id.
    std::uint16_t CalcRequiredSpace(TIndexContext& ctx) override {
        if (IsBig()) return 4;
        if (ctx.PlaceKnown) return static_cast<std::uint16_t>(mKeySize + 8);
        return static_cast<std::uint16_t>(mFound ? 4 : mKeySize + 8);
    }

    // Opens a gap by moving all later ids, those of following lists included, 4 bytes down. With
    // rc = 5, L = 2 and t = 1 the two ids at positions 3 and 4 move. The caller must have made
    // sure of 4 free bytes and must raise the pair's count itself.
    void InsertRecID(std::uint32_t L, std::uint32_t t, RecID r) {
        std::uint32_t rc = RC();
        char* low = mData + P - 4 * rc;
        std::memmove(low - 4, low, 4 * (rc - L - t));
        Store32(SlotAt(L, t), r);
        SetRC(rc + 1);
    }
    // The reverse of InsertRecID: later ids move up over the removed one and the freed lowest slot
    // is zeroed. The pair's count is again left to the caller.
    void RemoveRecID(std::uint32_t L, std::uint32_t t) {
        std::uint32_t rc = RC();
        char* low = mData + P - 4 * rc;
        std::memmove(low + 4, low, 4 * (rc - (L + t + 1)));
        Store32(low, 0);
        SetRC(rc - 1);
    }

    // Needs the outcome of the last search in mPlace and mFound, and enough free space, neither of
    // which it checks itself. DistinctDelta reports whether the index gained a distinct value.
    void AddToCurrentPage(TIndexContext& ctx) override {
        Check();
        RecID r = ctx.PairRecID;
        bool big = IsBig();
        // The page is to start with this one pair, so any old content is wiped. On a big page the
        // key already exists elsewhere in the group, hence a delta of 0.
        if (ctx.PlaceKnown) {
            std::memset(mData, 0, P);
            ctx.Value->CopyToIndex(Key(0), mIndex->get_NeedByteSwap());
            SetCount(0, 1);
            Store32(mData + P - 4, r);
            SetVC(1);
            SetRC(1);
            ctx.DistinctDelta = big ? 0 : 1;
            ctx.PlaceKnown = false;
            return;
        }
        if (big) {
            std::uint32_t rc = RC();
            std::uint32_t t = LowerBound(0, rc, r);
            ctx.DistinctDelta = 0;
            // Adding a record id that the big page already holds changes nothing.
            if (t < rc && RecAt(0, t) == r) return;
            InsertRecID(0, t, r);
            SetCount(0, Count(0) + 1);
            return;
        }
        if (mFound) {
            if (mIndex->get_IsUniqueInternally()) throw xIndexError(kErrDuplicate);
            std::uint32_t L, c;
            ListOf(mPlace, L, c);
            // Inserting at the lower bound keeps the list ascending, which the binary searches
            // rely on.
            InsertRecID(L, LowerBound(L, c, r), r);
            SetCount(mPlace, c + 1);
            ctx.DistinctDelta = 0;
            return;
        }
        // Every check is made before the first change.
        std::uint32_t vc = VC();
        // The new list begins where the list of the pair now at mPlace begins, so the offset is
        // taken before the pairs shift.
        std::uint32_t L = ListOffsetOf(mPlace);
        if (L > RC()) mIndex->ThrowDamagedPage();
        std::memmove(Key(mPlace + 1), Key(mPlace), (vc - mPlace) * mPairSize);
        ctx.Value->CopyToIndex(Key(mPlace), mIndex->get_NeedByteSwap());
        SetCount(mPlace, 1);
        SetVC(vc + 1);
        InsertRecID(L, 0, r);
        ctx.DistinctDelta = 1;
    }

    // Removes one value and record id pair; a missing value or id throws before the page is
    // changed. DistinctDelta becomes -1 only when a plain page loses the last id of a value.
    void DeleteFromCurrentPage(TIndexContext& ctx) override {
        Check();
        RecID r = ctx.PairRecID;
        ctx.DistinctDelta = 0;
        if (IsBig()) {
            std::uint32_t rc = RC();
            // A big page holds one pair that owns all its record ids, so its count must equal RC.
            if (VC() != 1 || Count(0) != rc) mIndex->ThrowDamagedPage();
            std::uint32_t t = LowerBound(0, rc, r);
            if (t >= rc || RecAt(0, t) != r) throw xIndexError(kErrRecIDMissing);
            RemoveRecID(0, t);
            SetCount(0, rc - 1);
            // Removing the last id clears the key too, leaving an empty page rather than a pair
            // with count 0.
            if (rc == 1) {
                std::memset(Key(0), 0, mPairSize);
                SetVC(0);
            }
            return;
        }
        // Drops any earlier result, so that the shortcut for -1 in the search cannot report an
        // existing key as missing.
        ctx.CompareResult = TIndexContext::kNotCompared;
        if (!SearchPlaceOfValueInArray(ctx)) throw xIndexError(kErrKeyMissing, mIndex->get_Name());
        std::uint32_t L, c;
        ListOf(mPlace, L, c);
        std::uint32_t t = LowerBound(L, c, r);
        if (t >= c || RecAt(L, t) != r) throw xIndexError(kErrRecIDMissing, mIndex->get_Name());
        RemoveRecID(L, t);
        if (c > 1) {
            SetCount(mPlace, c - 1);
        } else {
            // The pair goes with its last id. The pairs above close the gap and the vacated last
            // one is zeroed; their lists need no change because RemoveRecID has already shifted
            // them.
            std::uint32_t vc = VC();
            std::memmove(Key(mPlace), Key(mPlace + 1), (vc - mPlace - 1) * mPairSize);
            std::memset(Key(vc - 1), 0, mPairSize);
            SetVC(vc - 1);
            ctx.DistinctDelta = -1;
        }
        if (RC() == 0) SetVC(0);
    }

    void RefuseDuplicate(TIndexContext&) override {
        if (mFound && mIndex->get_IsUniqueInternally()) throw xIndexError(kErrDuplicate);
    }

    // A big page is left unsplit only when it ends its group and the new record id lies past its
    // last one. Ids arriving in ascending order then fill pages one after another instead of
    // leaving each half full.
    bool DontSplitContents(TIndexContext& ctx) override {
        if (!IsBig()) return Index_Page_imp::DontSplitContents(ctx);
        if (mNU->get_Inventory()->FindLastBigPage(mLogicalIndex) != mLogicalIndex) return false;
        Compare(ctx);
        return ctx.CompareResult == 2;
    }

    void AppendPageToGroup(bool inGroup) override {
        // The flag is read before the base call because mLogicalIndex may name another page
        // afterwards, and that page has to join the group.
        bool wasBig = IsBig();
        Index_Page_imp::AppendPageToGroup(inGroup);
        if (wasBig) mNU->get_Inventory()->put_PageIsBig(mLogicalIndex);
    }

    // Splits a page: copy is the source and keeps the lower part, while the current page receives
    // the upper part. The current page must directly follow the source in logical order.
    void MoveHalfOfContents(char* copy) override {
        std::uint32_t vc = Load16(copy), rc = Load16(copy + 2);
        char* cpairs = copy + 4;
        std::uint32_t moveRecs;
        if (vc > 1) {
            std::uint32_t n = 0, recs = 0;
            // The source keeps whole pairs with their lists until they fill at least half a page.
            // The loop bound leaves at least one pair to move, even when the first lists are very
            // long.
            while (n < vc - 1) {
                recs += Load32(cpairs + n * mPairSize + mKeySize);
                ++n;
                if (n * mPairSize + 4 * recs >= P / 2) break;
            }
            if (recs > rc) mIndex->ThrowDamagedPage();
            std::memcpy(mData + 4, cpairs + n * mPairSize, (vc - n) * mPairSize);
            std::memset(cpairs + n * mPairSize, 0, (vc - n) * mPairSize);
            // Ids of the kept pairs come first in list order, so the rest belong to the moving
            // pairs.
            moveRecs = rc - recs;
            SetVC(vc - n);
            Store16(copy, static_cast<std::uint16_t>(n));
        } else {
            // A single pair cannot be divided by key, so its list is halved and both pages carry
            // the key. With 5 ids the source keeps the first 3 and the new page takes the last 2.
            moveRecs = rc / 2;
            std::memcpy(mData + 4, cpairs, mPairSize);
            Store32(mData + 4 + mKeySize, moveRecs);
            Store32(cpairs + mKeySize, rc - moveRecs);
            SetVC(1);
            Index_Page_Inventory* inv = mNU->get_Inventory();
            std::uint32_t source = mLogicalIndex - 1;
            // A plain source becomes the first page of a new group; a source that is already big
            // keeps its flag.
            if (!inv->get_IsPageBig(source)) inv->put_PageIsFirstBig(source);
            inv->put_PageIsBig(mLogicalIndex);
        }
        // The moving record ids are the lowest slots of the source.
        std::memcpy(mData + P - 4 * moveRecs, copy + P - 4 * rc, 4 * moveRecs);
        // Zeroing the vacated slots is possible only after they have been copied above.
        std::memset(copy + P - 4 * rc, 0, 4 * moveRecs);
        SetRC(moveRecs);
        Store16(copy + 2, static_cast<std::uint16_t>(rc - moveRecs));
    }

    // Asks whether this page should be merged into the one before it, so the first data page never
    // qualifies. The page must be more than 80 percent empty.
    bool NeedToJoin(TIndexContext&) override {
        std::uint32_t L = mLogicalIndex;
        if (L <= mIndex->CatalogPages() + 1) return false;
        if (get_EmptySpace() <= static_cast<std::uint32_t>(P * 0.8)) return false;
        Index_Page_Inventory* inv = mNU->get_Inventory();
        // The page before a group's first page holds another value, so that page stays; a later
        // group page can always join its own group. A plain page must not be merged into a big
        // one, which holds a single key.
        if (inv->get_IsPageFirstBig(L)) return false;
        if (inv->get_IsPageBig(L)) return true;
        return !inv->get_IsPageBig(L - 1);
    }

    // Appends the contents of copy behind those of the current page. The keys or ids in copy must
    // sort after the ones here, since nothing is merged or reordered.
    void MoveContentsTo(char const* copy) override {
        std::uint32_t cvc = Load16(copy), crc = Load16(copy + 2);
        std::uint32_t vc = VC(), rc = RC();
        bool big = IsBig();
        // Between big pages the key is already present, so only the record ids need room.
        std::uint32_t need = (big ? 0 : cvc * mPairSize) + 4 * crc;
        if (need > get_EmptySpace()) mIndex->ThrowDamagedPage();
        if (big) {
            SetCount(0, Count(0) + crc);
        } else {
            std::memcpy(Key(vc), copy + 4, cvc * mPairSize);
            SetVC(vc + cvc);
        }
        // The ids of copy go directly below the present ones, so list order continues to follow
        // pair order.
        std::memcpy(mData + P - 4 * (rc + crc), copy + P - 4 * crc, 4 * crc);
        SetRC(rc + crc);
    }

    // ---- searches ----
    // Stands on the group's first page; answers its last page.
    std::uint32_t GroupBounds(std::uint32_t& first) {
        Index_Page_Inventory* inv = mNU->get_Inventory();
        first = inv->FindFirstBigPage(mLogicalIndex);
        // A page outside any group counts as a group of one.
        if (first == 0) first = mLogicalIndex;
        return inv->FindLastBigPage(first);
    }

    // Loads the page where the value belongs and leaves its place in mPlace. PositionAt also uses
    // it for values that are absent, so the page and place matter even when the answer is false.
    bool LocateValue(I_Value const& value) {
        TIndexContext ctx;
        ctx.Value = &value;
        mIndex->FindPage(ctx, false);
        if (get_IsUndefined()) return false;
        return SearchPlaceOfValueInArray(ctx);
    }

    bool ValueExists(I_Value const& value, std::uint32_t* count) override {
        if (!LocateValue(value)) {
            if (count) *count = 0;
            return false;
        }
        if (count) {
            if (IsBig()) {
                // A big page knows only its own share of the list, so the counts of the whole
                // group are summed. This leaves the last page of the group loaded.
                std::uint32_t first, last = GroupBounds(first), sum = 0;
                for (std::uint32_t L = first; L <= last; ++L) {
                    if (!GoToLogicalPage(L, false)) mIndex->ThrowDamagedPage();
                    Check();
                    sum += RC();
                }
                *count = sum;
            } else {
                *count = Count(mPlace);
            }
        }
        return true;
    }

    // Appends up to limit record ids to out and lowers limit by the number of slots read, so a
    // caller can carry the rest over to another search.
    void FindValue(I_Value const& value, Set& out, std::uint32_t& limit) override {
        if (!LocateValue(value)) return;
        mIndex->Statistics().Increment(Index_Statistics::kFindValue);
        if (!IsBig()) {
            std::uint32_t L, c;
            ListOf(mPlace, L, c);
            LoadList(L, c, out, limit);
            return;
        }
        std::uint32_t first, last = GroupBounds(first);
        // Walking the group in page order delivers ids in ascending order, and an exhausted limit
        // saves loading further pages.
        for (std::uint32_t L = first; L <= last && limit != 0; ++L) {
            if (!GoToLogicalPage(L, false)) mIndex->ThrowDamagedPage();
            Check();
            LoadList(0, RC(), out, limit);
        }
    }

    smart_ptr<I_Value> CopyFirstValue() override {
        // Later pages of a group repeat the key of the first one, so they answer null as an empty
        // page does.
        if (!mData || VC() == 0 || (IsBig() && !IsFirstBig())) return nullptr;
        smart_ptr<I_Value> v = mIndex->get_BaseValue()->Clone(false);
        v->CopyFromIndex(Key(0), mIndex->get_NeedByteSwap());
        return v;
    }

    void DumpTo(smart_ptr<I_OStream> stream) override {
        Index_Page_imp::DumpTo(stream);
        std::uint32_t vc = VC(), rc = RC();
        stream->put("Header { ValuesCount = ", -1);
        stream->put(static_cast<unsigned int>(vc));
        stream->put("; RecIDsCount = ", -1);
        stream->put(static_cast<unsigned int>(rc));
        stream->put("; IsBig = ", -1);
        stream->put(IsBig() ? "YES" : "NO", -1);
        stream->put(" }\n\n", -1);
        // With overlapping areas the offsets cannot be relied on, so only the header is printed.
        if (4 + vc * mPairSize + 4 * rc > P) return;
        smart_ptr<I_Value> v = mIndex->get_BaseValue()->Clone(false);
        std::uint32_t L = 0;
        for (std::uint32_t i = 0; i < vc; ++i) {
            std::uint32_t c = Count(i);
            v->CopyFromIndex(Key(i), mIndex->get_NeedByteSwap());
            stream->put(static_cast<unsigned int>(i + 1));
            stream->put(":\tValueCount = ", -1);
            stream->put(static_cast<unsigned int>(c));
            stream->put("\t Value = ", -1);
            stream->put(v->get_String().c_str(), -1);
            stream->put("\n", -1);
            for (std::uint32_t t = 0; t < c && L + t < rc; ++t) {
                if (t % 10 == 0) stream->put("\t{ ", -1);
                stream->put(static_cast<unsigned int>(RecAt(L, t)));
                // Ids are printed in rows of ten; the brace closes after the tenth id or after the
                // last of the list.
                bool rowEnd = t % 10 == 9 || t + 1 == c;
                if (t % 10 != 9) stream->put(",", -1);
                if (rowEnd) stream->put(" } \n", -1);
            }
            stream->put("\n", -1);
            L += c;
        }
    }

    // Checks the loaded page without changing it. An impossible header ends the check at once,
    // because later steps would read outside the page; other faults are gathered and reported
    // together. Text is written only with a stream and a level above normal, but the result is the
    // same either way.
    bool DiagnoseSelf(smart_ptr<I_OStream> stream, EVerboseLevel level) override {
        bool write = stream && level > kVerbose_Normal;
        auto say = [&](char const* text) {
            if (write) stream->put(text, -1);
        };
        try {
            std::uint32_t vc = VC(), rc = RC(), max = mNU->get_MaxPairsOnPage();
            bool ok = true;
            if (vc > max || 4 + vc * mPairSize + 4 * rc > P) {
                say("Corrupted Header (Values Count). ");
                return false;
            }
            if (rc > max) {
                say("Corrupted Header (RecIDs Count). ");
                return false;
            }
            // Each pair owns at least one record id, so there can never be more values than ids.
            if (vc > rc) {
                say("Corrupted Header (Values count < RecID count). ");
                ok = false;
            }
            if (IsBig() && vc > 1) {
                say("Big page has > 1 values. ");
                ok = false;
            }
            // A 64-bit total cannot overflow while damaged counts are being added up.
            std::uint64_t total = 0;
            bool wrongOrder = false, listTooBig = false, listsOrder = false, recOrder = false;
            for (std::uint32_t i = 0; i < vc; ++i) {
                std::uint32_t c = Count(i);
                // Equal neighbours are an error as well, because a key may appear only once on a
                // page.
                if (i > 0 && mIndex->CompareKeys(Key(i - 1), Key(i)) >= 0) wrongOrder = true;
                if (c == 0) listsOrder = true;
                if (total + c > rc) listTooBig = true;
                // Once one list runs past RC, all later offsets are unreliable, so no more ids are
                // read.
                if (!listTooBig) {
                    for (std::uint32_t t = 0; t < c; ++t) {
                        RecID r = RecAt(static_cast<std::uint32_t>(total), t);
                        // Ids must be non-zero and strictly ascending within a list.
                        if (r == 0 || (t > 0 && r <= RecAt(static_cast<std::uint32_t>(total), t - 1))) recOrder = true;
                    }
                }
                total += c;
            }
            if (total != rc) {
                if (write) {
                    stream->put("At least one value counter is wrong. PageHeader.RecIDCount = ", -1);
                    stream->put(static_cast<unsigned int>(rc));
                    stream->put(", but calculated TotalPairsOnPage = ", -1);
                    stream->put(static_cast<unsigned long long>(total));
                    stream->put(".", -1);
                }
                ok = false;
            }
            if (wrongOrder) say("Values have wrong order. ");
            if (listTooBig) say("List offset is too big. ");
            if (listsOrder) say("Lists have wrong order. ");
            if (recOrder) say("RecID in list have wrong order. ");
            ok = ok && !wrongOrder && !listTooBig && !listsOrder && !recOrder;
            if (ok) say("OK.");
            return ok;
        } catch (xException const&) {
            say("Index_NotUnique_Page::DiagnoseSelf() have catch exception:");
            return false;
        }
    }

    // Converts the header, counts and record ids in place between the two byte orders. Key bytes
    // are left alone, as CopyToIndex and CopyFromIndex are told about the swap themselves.
    static void SwapPage(char* page, std::uint32_t keySize, bool toNative) {
        std::uint16_t vc = Load16(page), rc = Load16(page + 2);
        // The counts are needed in native order to find the areas. Going to native, the loaded
        // header is still foreign, so 0x0100 is read as 1; going the other way it is native until
        // reversed below.
        if (toNative) {
            vc = __builtin_bswap16(vc);
            rc = __builtin_bswap16(rc);
        }
        Reverse16(page);
        Reverse16(page + 2);
        std::uint32_t pairSize = keySize + 4;
        // A damaged page keeps its body as it is: only sound areas are converted.
        if (4 + std::uint64_t(vc) * pairSize + 4 * std::uint64_t(rc) > P) return;
        for (std::uint32_t i = 0; i < vc; ++i) Reverse32(page + 4 + i * pairSize + keySize);
        for (std::uint32_t j = 0; j < rc; ++j) Reverse32(page + P - 4 * (j + 1));
    }

private:
    Index_NotUnique* mNU;
    std::uint32_t mPairSize;
    bool mFound = false;
    std::uint32_t mPlace = 0;
};

// ---- the iterator -----------------------------------------------------------------------

class Index_NotUnique_Iterator : public IndexIterator_Base<Index_NotUnique, Index_NotUnique_Page> {
public:
    explicit Index_NotUnique_Iterator(Index_NotUnique* index) : IndexIterator_Base(index) {}

    // Uniqueness is answered by the index; the iterator holds no setting of its own.
    bool get_IsUnique() const override { return mIndex->get_IsUnique(); }

    void get_Value(I_Value& value) override {
        if (mPageNo == 0 || !Ensure()) {
            value.put_IsNull(false);
            return;
        }
        value.CopyFromIndex(mPage->Key(mPair), mIndex->get_NeedByteSwap());
    }
    // For a value spread over a group this is the count on the current page only, not the total.
    std::uint32_t get_ValueCount() override { return mPageNo ? mCount : 0; }
    // 0 means no record, so the stepping methods can use this result as their end mark.
    RecID get_RecID() override {
        if (mPageNo == 0 || !Ensure()) return 0;
        return mPage->RecAt(mL, mPos);
    }
    smart_ptr<I_IndexIterator> Clone() const override { return new Index_NotUnique_Iterator(*this); }
    bool Assign(I_IndexIterator const& other) override {
        auto* o = static_cast<Index_NotUnique_Iterator*>(other.QueryInterface(kIID));
        // A position has meaning only within its own index, so an iterator over another one is
        // refused and this one stays unchanged.
        if (!o || o->mIndex.get() != mIndex.get()) return false;
        CopyPosition(*o);
        return true;
    }

    RecID FirstPair() override {
        return AttachToPage(mIndex->CatalogPages() + 1, true) ? get_RecID() : 0;
    }
    RecID LastPair() override {
        return AttachToPage(mIndex->get_LogicalPageCount(), false) ? get_RecID() : 0;
    }

    // Tries the current list, then the next pair, then the next page. Running off the last page
    // drops the position and returns 0, with newKey left true.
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
        // The next page of the same group repeats the key, so crossing to it is not a new value.
        // The first page of another group is.
        if (newKey && mBig && inv->get_IsPageBig(next) && !inv->get_IsPageFirstBig(next)) *newKey = false;
        return AttachToPage(next, true) ? get_RecID() : 0;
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
            // Stepping back gets the offset by subtraction: with mL = 7 and a previous count of 3
            // the list starts at 4 and mPos becomes 2. A count above mL would give a negative
            // offset, so it is treated as damage.
            std::uint32_t c = mPage->Count(mPair - 1);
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
        // Leaving a group page other than the first leads back to a page with the same key.
        if (newKey && mBig && !inv->get_IsPageFirstBig(mPageNo)) *newKey = false;
        return AttachToPage(mPageNo - 1, false) ? get_RecID() : 0;
    }

    RecID NextDistinctValue() override {
        if (mPageNo == 0 || !Ensure()) return 0;
        std::uint32_t next;
        if (mBig) {
            // The rest of the group holds the same value, so it is skipped without loading its
            // pages.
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

    // Moves only forward, one distinct value at a time, from the current position. If a greater
    // value is met first, it answers 0 and stays on that value with atEnd false; atEnd becomes
    // true only when the values run out or there was no position to start from.
    RecID FindForward(I_Value const& key, bool* atEnd) override {
        if (atEnd) *atEnd = false;
        smart_ptr<I_Value> work = get_BaseValue()->Clone(false);
        RecID r = get_RecID();
        while (r != 0) {
            get_Value(*work);
            int c = key.Compare(*work);
            if (c == 0) return r;
            if (c < 0) return 0;
            r = NextDistinctValue();
        }
        if (atEnd) *atEnd = true;
        return 0;
    }

    // Puts the iterator on the first or last record id of a page, moving on in the same direction
    // past empty pages. Failing that, the position is cleared.
    bool AttachToPage(std::uint32_t page, bool first) override {
        std::uint32_t n = mIndex->get_LogicalPageCount();
        std::uint32_t low = mIndex->CatalogPages() + 1;
        // Empty pages exist only in damaged files; they are stepped over.
        while (page >= low && page <= n) {
            if (!mPage->GoToLogicalPage(page, false)) break;
            mPage->Check();
            std::uint32_t vc = mPage->VC();
            if (vc == 0) {
                page = first ? page + 1 : page - 1;
                continue;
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
                // The last list ends at RC, so no counts need adding up: RC = 12 and a count of 5
                // give mL = 7 and mPos = 4.
                mL = mPage->RC() - c;
                mPos = c - 1;
            }
            return true;
        }
        Clear();
        return false;
    }

    // Takes the place found by the page's last search.
    bool StorePosition(std::uint32_t pair) {
        mPageNo = mPage->get_LogicalIndex();
        mVC = mPage->VC();
        mBig = mPage->IsBig();
        if (pair >= mVC) return false;
        // The search gives only the pair number, so the list offset is added up once here and
        // carried along afterwards.
        StepToPair(pair, mPage->ListOffsetOf(pair));
        return true;
    }

private:
    Index_NotUnique_Iterator(Index_NotUnique_Iterator const& o)
        : IndexIterator_Base(o) {
        // The base copies the index, page and base value; the position is copied here without
        // loading any page.
        CopyPosition(o);
    }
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
    // The page object is shared with the index and its other iterators, so it may stand elsewhere
    // by now. The cached counts and offsets are not refreshed, so they hold only while the page's
    // content stays unchanged.
    bool Ensure() {
        if (mPage->GoToLogicalPage(mPageNo, false)) return true;
        Clear();
        return false;
    }
    // Valid only for the pair directly after the current one, whose list starts where this one
    // ends: mL = 4 and mCount = 3 give 7.
    void StepToPair(std::uint32_t pair) { StepToPair(pair, mL + mCount); }
    void StepToPair(std::uint32_t pair, std::uint32_t L) {
        std::uint32_t c = mPage->Count(pair);
        if (c == 0 || std::uint64_t(L) + c > mPage->RC()) mIndex->ThrowDamagedPage();
        mPair = pair;
        mL = L;
        mCount = c;
        mPos = 0;
    }

    // 0 means no position, and the other position fields are then meaningless.
    std::uint32_t mPageNo = 0;
    std::uint32_t mVC = 0;
    bool mBig = false;
    std::uint32_t mPair = 0;
    std::uint32_t mCount = 0;
    // Number of record ids on the page that precede the current list.
    std::uint32_t mL = 0;
    // Position within the current list, always below mCount while there is a position.
    std::uint32_t mPos = 0;
};

// ---- the index --------------------------------------------------------------------------

Index_NotUnique::Index_NotUnique(smart_ptr<I_Value> baseValue, smart_ptr<I_File> file, std::int32_t id,
                                 String name)
    : Index_Imp(std::move(baseValue), file, id, std::move(name)) {
    AttachByteSwappedAspect(file);
}

smart_ptr<Index_Page_imp> Index_NotUnique::MakeNewDataPage() {
    auto* page = new Index_NotUnique_Page(this);
    // The same page object is also kept under its derived type, for the index's own methods and
    // for new iterators.
    mTypedPage = page;
    return page;
}

Index_Imp::PageSwapFn Index_NotUnique::get_PageSwapFn() const { return &Index_NotUnique_Page::SwapPage; }

smart_ptr<I_IndexIterator> Index_NotUnique::MakeNewIndexIterator() {
    EnsureHeader();
    return new Index_NotUnique_Iterator(this);
}

// Narrows the page range from the page that is already loaded, when that page lies inside it. For
// a range of 3 to 10 with page 6 loaded, -1 gives 3 to 5, 1 gives 7 to 10 and 2 gives 6 to 10. The
// limits are clamped so that the range never becomes empty.
void Index_NotUnique::OptimizeRangeUsingCurrentPage(TIndexContext& ctx) {
    std::uint32_t c = mDataPage->get_LogicalIndex();
    if (ctx.FirstPage >= ctx.LastPage || c < ctx.FirstPage || c > ctx.LastPage) return;
    switch (ctx.CompareResult) {
        case -4:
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
    // With a single candidate the loop below does not run, so the comparison that an insert relies
    // on is made here.
    if (first == last && ctx.CompareResult == TIndexContext::kNotCompared) {
        if (!mDataPage->GoToLogicalPage(first, withKeyPoints)) ThrowDamagedPage();
        mDataPage->Compare(ctx);
    }
    while (first < last) {
        std::uint32_t mid = (first + last) / 2;
        // Probing the first page of the upper half lets a value in the gap between two pages end
        // on the lower one. For 3 to 10 the probe is 7: a value before it leaves 3 to 6, and one
        // after it leaves 7 to 10. The range shrinks each time, so the loop ends.
        std::uint32_t probe = mid + 1;
        if (!mDataPage->GoToLogicalPage(probe, withKeyPoints)) ThrowDamagedPage();
        mDataPage->Compare(ctx);
        if (ctx.CompareResult == 0) {
            ctx.FirstPage = ctx.LastPage = probe;
            return;
        }
        // Only a search without a record id may skip the group; with one, the search must be able
        // to settle on the right page inside it.
        if (ctx.PairRecID == 0 && inv->get_IsPageBig(probe)) {
            // A value search skips a whole group in one step.
            if (ctx.CompareResult < 0) {
                std::uint32_t groupFirst = inv->FindFirstBigPage(probe);
                last = groupFirst > first ? groupFirst - 1 : first;
            } else {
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
    // This can add a page and move FirstPage, so the final page is loaded only afterwards. The
    // last probe may also have left a different page loaded.
    if (ctx.ForInsert) PossibleMakeNewPageOnAdd(ctx);
    if (!mDataPage->GoToLogicalPage(ctx.FirstPage, withKeyPoints)) ThrowDamagedPage();
}

// Gives a new key its own page when the page found cannot take it. That holds next to a group,
// where the comparison gives 4 or -4, and next to a full page with a single value.
void Index_NotUnique::PossibleMakeNewPageOnAdd(TIndexContext& ctx) {
    std::uint32_t found = ctx.FirstPage;
    // The last comparison may belong to another probe, so it is repeated unless it was made for
    // this very page.
    if (ctx.PageIndex != found || mDataPage->get_LogicalIndex() != found) {
        if (!mDataPage->GoToLogicalPage(found, true)) ThrowDamagedPage();
        mDataPage->Compare(ctx);
    }
    Index_NotUnique_Page* page = mTypedPage;
    int result = ctx.CompareResult;
    // Splitting a page with one pair would halve its list and turn it into a group, with no place
    // for a second key. A new page before or after it is used instead. The search comes first
    // because CalcRequiredSpace reads its outcome.
    if ((result == 1 || result == -1) && page->VC() == 1 && !page->IsBig()) {
        page->SearchPlaceOfValueInArray(ctx);
        if (page->get_EmptySpace() < page->CalcRequiredSpace(ctx)) result = result == 1 ? 4 : -4;
    }
    if (result == -4) {
        // The new page takes the number of the page found, so FirstPage already points to it.
        MakeNewEmptyLogicalPage(ctx, found);
    } else if (result == 4) {
        ctx.FirstPage = ctx.LastPage = found + 1;
        MakeNewEmptyLogicalPage(ctx, found + 1);
    }
}

// Builds pages at the end of the index from a sorted set. Equal keys must be adjacent with
// ascending record ids, and the keys must follow those already in the index, because nothing is
// searched or compared with existing pages.
void Index_NotUnique::BulkAppend(MapSet const& set) {
    Index_NotUnique_Page* page = mTypedPage;
    smart_ptr<I_Value> key = mBaseValue->Clone(false);
    std::uint32_t max = get_MaxPairsOnPage();
    bool swap = get_NeedByteSwap();
    std::uint32_t n = set.get_Count();
    bool onPage = false;
    for (std::uint32_t i = 0; i < n;) {
        std::uint32_t j = i;
        while (j < n && set.get_Item(j).key == set.get_Item(i).key) ++j;
        // Items i to j - 1 share one key, and k is the length of its list.
        std::uint32_t k = j - i;
        MapSet::PutImage(*key, set.get_Item(i).key);
        if (k > max) {
            // A list longer than a page gets a group of its own.
            for (std::uint32_t done = 0; done < k;) {
                AppendEmptyPageAtEnd();
                std::uint32_t L = page->get_LogicalIndex();
                if (done == 0)
                    get_Inventory()->put_PageIsFirstBig(L);
                else
                    get_Inventory()->put_PageIsBig(L);
                // With max = 100 and k = 250 the group gets pages of 100, 100 and 50 ids.
                std::uint32_t m = std::min(max, k - done);
                key->CopyToIndex(page->Key(0), swap);
                page->SetCount(0, m);
                for (std::uint32_t t = 0; t < m; ++t) Store32(page->SlotAt(0, t), set.get_Item(i + done + t).rec);
                page->SetVC(1);
                page->SetRC(m);
                done += m;
            }
            // The last page of a group may have room left, but it must not take another key, so
            // the next key starts a new page.
            onPage = false;
        } else {
            // The pair and its whole list must fit, or a new page is begun; a list that fits on
            // one page is never divided here.
            if (!onPage || page->get_EmptySpace() < mKeySize + 4 + 4 * k) {
                AppendEmptyPageAtEnd();
                onPage = true;
            }
            std::uint32_t vc = page->VC(), rc = page->RC();
            key->CopyToIndex(page->Key(vc), swap);
            page->SetCount(vc, k);
            // The new list begins after the rc ids already on the page, matching its place as the
            // last pair.
            for (std::uint32_t t = 0; t < k; ++t) Store32(page->SlotAt(rc, t), set.get_Item(i + t).rec);
            page->SetVC(vc + 1);
            page->SetRC(rc + k);
        }
        i = j;
    }
}

// Puts the iterator on the value or, if it is absent, on the next greater one. With included false
// an exact match is passed over. The answer is false when no such value exists.
bool Index_NotUnique::PositionAt(I_IndexIterator& iterator, I_Value const& value, bool included) {
    auto& it = static_cast<Index_NotUnique_Iterator&>(iterator);
    Index_NotUnique_Page* page = mTypedPage;
    bool found = page->LocateValue(value);
    if (page->get_IsUndefined()) return false;
    std::uint32_t L = page->get_LogicalIndex();
    if (page->IsBig()) {
        int c = CompareToKey(value, page->Key(0));
        std::uint32_t first = get_Inventory()->FindFirstBigPage(L);
        if (first == 0) first = L;
        // The search may stop on a group with a different key. A value above it starts on the page
        // after the group, while a value below it starts at the group's first page, where c < 0
        // accepts the position as it is.
        if (c > 0) {
            std::uint32_t after = get_Inventory()->FindLastBigPage(first) + 1;
            return it.AttachToPage(after, true);
        }
        if (!it.AttachToPage(first, true)) return false;
        return c < 0 || included || it.NextDistinctValue() != 0;
    }
    // All keys on this page are below the value, so the next greater one can only be on a later
    // page.
    if (page->Place() >= page->VC()) return it.AttachToPage(L + 1, true);
    // Place is the first key not below the value, which is the wanted position whether or not the
    // value was found.
    it.StorePosition(page->Place());
    if (found && !included) return it.NextDistinctValue() != 0;
    return true;
}

smart_ptr<I_Index> CreateIndex_NotUnique(smart_ptr<I_Value> baseValue, smart_ptr<I_File> file, std::int32_t id,
                                         String name) {
    return new Index_NotUnique(std::move(baseValue), file, id, std::move(name));
}

}  // namespace orx
