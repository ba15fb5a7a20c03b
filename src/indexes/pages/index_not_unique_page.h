// Index_NotUnique_Page: the data page of the not-unique index (layout in
// index_not_unique.h). Entries are reached through a few layout hooks
// (offset, key size, size of the entry area) so that kinds with keys of
// variable length keep this page's flow and override only the layout.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "indexes/building/map_set.h"
#include "indexes/kinds/index_not_unique.h"
#include "indexes/page_bytes.h"
#include "kernel/errors/exceptions.h"
#include "zshared/codecs/varint.h"

namespace orx {

class Index_NotUnique_Page : public Index_Page_imp {
public:
    static constexpr std::uint32_t P = Index_Imp::kIndexPageSize;
    static constexpr std::uint32_t kErrKeyMissing = 0x83500;
    static constexpr std::uint32_t kErrRecIDMissing = 0x83502;
    static constexpr std::uint32_t kErrDuplicate = 0x83504;

    explicit Index_NotUnique_Page(Index_NotUnique* index)
        : Index_Page_imp(index, 4), mNU(index), mPairSize(mKeySize + 4) {}

    // ---- entry layout: keys of one size here, reached without a virtual
    // call; kinds with keys of variable length override the Varying hooks
    // and keep the rest of the page.
    // Bytes of the key stored at `key`, on this page or on a copy of one.
    std::uint32_t KeyBytesAt(char const* key) const { return mFixedEntries ? mKeySize : VaryingKeyBytesAt(key); }
    // Bytes the key of the operation will take.
    virtual std::uint32_t NewKeyBytes(TIndexContext& /*ctx*/) { return mKeySize; }
    // Offset of entry i (up to ValuesCount) from the end of the header.
    std::uint32_t EntryOffset(std::uint32_t i) const { return mFixedEntries ? i * mPairSize : VaryingEntryOffset(i); }
    // Bytes of all entries; above the page size when the page is damaged.
    std::uint64_t EntriesSize() const {
        return mFixedEntries ? std::uint64_t(VC()) * mPairSize : VaryingEntriesSize();
    }
    // Writes the operation's key at `at`.
    virtual void WriteKey(char* at, TIndexContext& ctx) { ctx.Value->CopyToIndex(at, mIndex->get_NeedByteSwap()); }
    // The entries changed in place.
    virtual void OnEntriesChanged() {}
    // A new entry of `bytes` bytes (key and count) now stands at position i.
    virtual void OnEntryInserted(std::uint32_t /*i*/, std::uint32_t /*bytes*/) { OnEntriesChanged(); }
    // Bytes of the first n entries at `entries` (of this page or a copy).
    std::uint32_t EntriesSizeIn(char const* entries, std::uint32_t n) const {
        std::uint64_t off = 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            // A sound entry and its record id leave room for the longest prefix.
            if (off + kMaxVarIntBytes > P) mIndex->ThrowDamagedPage();
            off += KeyBytesAt(entries + off) + 4;
        }
        if (off > P - 4) mIndex->ThrowDamagedPage();
        return static_cast<std::uint32_t>(off);
    }

    // Header and pairs of the loaded page.
    std::uint16_t VC() const { return index_bytes::Load16(mData); }
    std::uint16_t RC() const { return index_bytes::Load16(mData + 2); }
    void SetVC(std::uint32_t v) { index_bytes::Store16(mData, static_cast<std::uint16_t>(v)); }
    void SetRC(std::uint32_t v) { index_bytes::Store16(mData + 2, static_cast<std::uint16_t>(v)); }
    char* Key(std::uint32_t i) const { return mData + 4 + EntryOffset(i); }
    std::uint32_t Count(std::uint32_t i) const {
        char const* k = Key(i);
        return index_bytes::Load32(k + KeyBytesAt(k));
    }
    void SetCount(std::uint32_t i, std::uint32_t c) {
        char* k = Key(i);
        index_bytes::Store32(k + KeyBytesAt(k), c);
    }
    // Record id at ascending position t of the list at list offset L.
    char* SlotAt(std::uint32_t L, std::uint32_t t) const { return mData + P - 4 * (L + t + 1); }
    RecID RecAt(std::uint32_t L, std::uint32_t t) const { return index_bytes::Load32(SlotAt(L, t)); }
    bool IsBig() { return mLogicalIndex != 0 && mNU->get_Inventory()->get_IsPageBig(mLogicalIndex); }
    bool IsFirstBig() { return mLogicalIndex != 0 && mNU->get_Inventory()->get_IsPageFirstBig(mLogicalIndex); }
    std::uint32_t Place() const { return mPlace; }
    bool Found() const { return mFound; }

    // A page whose counts overlap its areas is refused before it is used.
    void Check() const {
        if (!mData || 4 + EntriesSize() + 4 * std::uint64_t(RC()) > P) mIndex->ThrowDamagedPage();
    }
    // Record ids listed for the entries before entry i: the sum of their counts.
    // A page with as many record ids as keys has a count of 1 for every key
    // (no count is 0 and they sum to the ids), so the sum is the position.
    std::uint32_t ListOffsetOf(std::uint32_t i) const {
        if (RC() == VC()) return i;
        if (!mFixedEntries) return VaryingListOffsetOf(i);
        // Four sums side by side: the loads do not wait on one another.
        std::uint32_t L0 = 0, L1 = 0, L2 = 0, L3 = 0, k = 0;
        char const* count = mData + 4 + mKeySize;
        std::uint32_t const step = mPairSize;
        for (; k + 4 <= i; k += 4, count += 4 * step) {
            L0 += index_bytes::Load32(count);
            L1 += index_bytes::Load32(count + step);
            L2 += index_bytes::Load32(count + 2 * step);
            L3 += index_bytes::Load32(count + 3 * step);
        }
        for (; k < i; ++k, count += step) L0 += index_bytes::Load32(count);
        return L0 + L1 + L2 + L3;
    }
    // Checked list offset and count of pair i.
    void ListOf(std::uint32_t i, std::uint32_t& L, std::uint32_t& c) const {
        L = ListOffsetOf(i);
        c = Count(i);
        if (c == 0 || std::uint64_t(L) + c > RC()) mIndex->ThrowDamagedPage();
    }
    // First ascending position whose record id is not below r.
    std::uint32_t LowerBound(std::uint32_t L, std::uint32_t c, RecID r) const {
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
    // Position of r in the list, c when the list does not hold it. Lists
    // kept in their caller's order are searched from end to end.
    virtual std::uint32_t PlaceOfRecID(std::uint32_t L, std::uint32_t c, RecID r) const {
        if (!mSortedLists) {
            for (std::uint32_t t = 0; t < c; ++t)
                if (RecAt(L, t) == r) return t;
            return c;
        }
        std::uint32_t t = LowerBound(L, c, r);
        return t < c && RecAt(L, t) == r ? t : c;
    }
    // Appends the first ids of a list (up to limit) in runs through a
    // buffer on the stack: most keys have a few records.
    void LoadList(std::uint32_t L, std::uint32_t c, Set& out, std::uint32_t& limit) const {
        std::uint32_t n = std::min(c, limit);
        constexpr std::uint32_t kRun = 256;
        RecID ids[kRun];
        for (std::uint32_t t = 0; t < n;) {
            std::uint32_t end = std::min(n, t + kRun), kept = 0;
            for (; t < end; ++t)
                if (RecID r = RecAt(L, t)) ids[kept++] = r;
            if (kept) out.AppendItems(ids, kept, true);
        }
        limit -= n;
    }

    char const* FirstKeyBytes() const override {
        if (!mData || VC() == 0 || 4 + EntriesSize() + 4 * std::uint64_t(RC()) > P) return nullptr;
        return Key(0);
    }

    // ---- hooks ----
    std::uint16_t get_EmptySpace() const override {
        std::uint64_t used = 4 + EntriesSize() + 4 * std::uint64_t(RC());
        return used >= P ? 0 : static_cast<std::uint16_t>(P - used);
    }
    std::uint16_t get_ValuesCount() const override { return VC(); }
    std::uint32_t get_RecIDsCount() const override { return RC(); }

    void Compare(TIndexContext& ctx) override {
        ctx.PageIndex = mLogicalIndex;
        Check();
        std::uint32_t vc = VC();
        if (vc == 0) {
            ctx.CompareResult = 0;
            return;
        }
        I_Value const& v = *ctx.Value;
        int first = mIndex->CompareToKey(v, Key(0));
        if (!IsBig()) {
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
        if (ctx.PairRecID == 0 || rc == 0) return;
        if (ctx.PairRecID > RecAt(0, rc - 1))
            ctx.CompareResult = 2;
        else if (ctx.PairRecID < RecAt(0, 0))
            ctx.CompareResult = IsFirstBig() ? 0 : -2;
    }

    bool SearchPlaceOfValueInArray(TIndexContext& ctx) override {
        mFound = false;
        mPlace = 0;
        Check();
        if (ctx.CompareResult == -1 && ctx.PageIndex == mLogicalIndex && ctx.PageIndex != 0) return false;
        std::uint32_t vc = VC();
        if (vc == 0) return false;
        if (IsBig()) {
            mFound = mIndex->CompareToKey(*ctx.Value, Key(0)) == 0;
            return mFound;
        }
        std::uint32_t lo = 0, hi = vc;
        if (mFixedEntries) {
            lo = mIndex->LowerBoundOfKey(*ctx.Value, Key(0), mPairSize, vc, ctx.CompareLength);
            mPlace = lo;
            mFound = lo < vc && mIndex->CompareToKey(*ctx.Value, Key(lo), ctx.CompareLength) == 0;
            return mFound;
        }
        // The comparison with the key at hi, once hi has moved: the place
        // found is hi, so it tells whether the key is there.
        int atHi = 1;
        while (lo < hi) {
            std::uint32_t mid = (lo + hi) / 2;
            int c = mIndex->CompareToKey(*ctx.Value, Key(mid), ctx.CompareLength);
            if (c <= 0) {
                hi = mid;
                atHi = c;
            } else {
                lo = mid + 1;
            }
        }
        mPlace = lo;
        mFound = lo < vc && atHi == 0;
        return mFound;
    }

    std::uint16_t CalcRequiredSpace(TIndexContext& ctx) override {
        if (IsBig()) return 4;
        if (ctx.PlaceKnown) return static_cast<std::uint16_t>(NewKeyBytes(ctx) + 8);
        return static_cast<std::uint16_t>(mFound ? 4 : NewKeyBytes(ctx) + 8);
    }

    void InsertRecID(std::uint32_t L, std::uint32_t t, RecID r) {
        std::uint32_t rc = RC();
        char* low = mData + P - 4 * rc;
        std::memmove(low - 4, low, 4 * (rc - L - t));
        index_bytes::Store32(SlotAt(L, t), r);
        SetRC(rc + 1);
    }
    void RemoveRecID(std::uint32_t L, std::uint32_t t) {
        std::uint32_t rc = RC();
        char* low = mData + P - 4 * rc;
        std::memmove(low + 4, low, 4 * (rc - (L + t + 1)));
        index_bytes::Store32(low, 0);
        SetRC(rc - 1);
    }

    void AddToCurrentPage(TIndexContext& ctx) override {
        Check();
        RecID r = ctx.PairRecID;
        bool big = IsBig();
        if (ctx.PlaceKnown) {
            std::uint32_t kb = NewKeyBytes(ctx);
            std::memset(mData, 0, P);
            WriteKey(mData + 4, ctx);
            index_bytes::Store32(mData + 4 + kb, 1);
            index_bytes::Store32(mData + P - 4, r);
            SetVC(1);
            SetRC(1);
            OnEntriesChanged();
            ctx.DistinctDelta = big ? 0 : 1;
            ctx.PlaceKnown = false;
            return;
        }
        if (big) {
            std::uint32_t rc = RC();
            std::uint32_t t = LowerBound(0, rc, r);
            ctx.DistinctDelta = 0;
            if (t < rc && RecAt(0, t) == r) return;
            InsertRecID(0, t, r);
            SetCount(0, Count(0) + 1);
            return;
        }
        if (mFound) {
            if (mIndex->RefusesSecondRecordOf(ctx.Value)) throw xIndexError(kErrDuplicate);
            std::uint32_t L, c;
            ListOf(mPlace, L, c);
            InsertRecID(L, LowerBound(L, c, r), r);
            SetCount(mPlace, c + 1);
            ctx.DistinctDelta = 0;
            return;
        }
        // Every check is made before the first change.
        std::uint32_t vc = VC();
        std::uint32_t L = ListOffsetOf(mPlace);
        if (L > RC()) mIndex->ThrowDamagedPage();
        std::uint32_t kb = NewKeyBytes(ctx);
        std::uint32_t at = EntryOffset(mPlace), total = static_cast<std::uint32_t>(EntriesSize());
        char* entry = mData + 4 + at;
        std::memmove(entry + kb + 4, entry, total - at);
        WriteKey(entry, ctx);
        index_bytes::Store32(entry + kb, 1);
        SetVC(vc + 1);
        OnEntryInserted(mPlace, kb + 4);
        InsertRecID(L, 0, r);
        ctx.DistinctDelta = 1;
    }

    void DeleteFromCurrentPage(TIndexContext& ctx) override {
        Check();
        RecID r = ctx.PairRecID;
        ctx.DistinctDelta = 0;
        if (IsBig()) {
            std::uint32_t rc = RC();
            if (VC() != 1 || Count(0) != rc) mIndex->ThrowDamagedPage();
            std::uint32_t t = PlaceOfRecID(0, rc, r);
            if (t >= rc) throw xIndexError(kErrRecIDMissing);
            RemoveRecID(0, t);
            SetCount(0, rc - 1);
            if (rc == 1) {
                std::memset(Key(0), 0, EntryOffset(1));
                SetVC(0);
                OnEntriesChanged();
            }
            return;
        }
        ctx.CompareResult = TIndexContext::kNotCompared;
        if (!SearchPlaceOfValueInArray(ctx)) throw xIndexError(kErrKeyMissing, mIndex->get_Name());
        std::uint32_t L, c;
        ListOf(mPlace, L, c);
        std::uint32_t t = PlaceOfRecID(L, c, r);
        if (t >= c) throw xIndexError(kErrRecIDMissing, mIndex->get_Name());
        RemoveRecID(L, t);
        if (c > 1) {
            SetCount(mPlace, c - 1);
        } else {
            std::uint32_t vc = VC();
            std::uint32_t at = EntryOffset(mPlace), next = EntryOffset(mPlace + 1);
            std::uint32_t total = static_cast<std::uint32_t>(EntriesSize());
            std::memmove(mData + 4 + at, mData + 4 + next, total - next);
            std::memset(mData + 4 + total - (next - at), 0, next - at);
            SetVC(vc - 1);
            OnEntriesChanged();
            ctx.DistinctDelta = -1;
        }
        if (RC() == 0) {
            SetVC(0);
            OnEntriesChanged();
        }
    }

    // Whether DeleteRun takes this page's runs: keys of one size, each list
    // ascending.
    bool get_TakesSortedRuns() const { return mFixedEntries && mSortedLists; }

    // Deletes the pairs from pairs[i] on (keys ascending, each key's record
    // ids ascending) whose keys this page holds, the first on it; answers
    // the first pair not deleted and adds the keys left with no record to
    // keysGone. A pair the page should hold and does not is refused before
    // anything changes: the page is written anew into a copy first. Only
    // for a page outside big groups that takes sorted runs.
    std::uint32_t DeleteRun(MapSet const& pairs, std::uint32_t i, I_Value& key, std::uint32_t& keysGone) {
        Check();
        if (IsBig() || !get_TakesSortedRuns()) mIndex->ThrowDamagedPage();
        std::uint32_t const vc = VC(), rc = RC(), n = pairs.get_Count(), start = i;
        alignas(8) char copy[P] = {};
        char* entry = copy + 4;
        std::uint32_t keys = 0, recs = 0, gone = 0;
        auto missing = [this](std::uint32_t code) { throw xIndexError(code, mIndex->get_Name()); };
        for (std::uint32_t e = 0, L = 0; e < vc; ++e) {
            std::uint32_t const c = Count(e);
            if (c == 0 || std::uint64_t(L) + c > rc) mIndex->ThrowDamagedPage();
            int order = 1;
            if (i < n) {
                MapSet::PutImage(key, pairs.get_Item(i).key);
                order = mIndex->CompareToKey(key, Key(e));
                // A key below this one would have stood before it.
                if (order < 0) missing(kErrKeyMissing);
            }
            std::uint32_t kept = 0;
            if (order == 0) {
                std::uint32_t const image = pairs.get_Item(i).key;
                for (std::uint32_t t = 0; t < c; ++t) {
                    RecID const r = RecAt(L, t);
                    bool const mine = i < n && pairs.get_Item(i).key == image;
                    if (mine && pairs.get_Item(i).rec == r) {
                        ++i;
                        continue;
                    }
                    if (mine && pairs.get_Item(i).rec < r) missing(kErrRecIDMissing);
                    index_bytes::Store32(copy + P - 4 * (recs + kept + 1), r);
                    ++kept;
                }
                if (i < n && pairs.get_Item(i).key == image) missing(kErrRecIDMissing);
            } else {
                kept = c;
                std::memcpy(copy + P - 4 * (recs + c), mData + P - 4 * (L + c), 4 * c);
            }
            if (kept != 0) {
                std::memcpy(entry, Key(e), mKeySize);
                index_bytes::Store32(entry + mKeySize, kept);
                entry += mPairSize;
                ++keys;
                recs += kept;
            } else {
                ++gone;
            }
            L += c;
        }
        if (i == start) missing(kErrKeyMissing);
        index_bytes::Store16(copy, static_cast<std::uint16_t>(keys));
        index_bytes::Store16(copy + 2, static_cast<std::uint16_t>(recs));
        MarkDirty();
        std::memcpy(mData, copy, P);
        OnEntriesChanged();
        keysGone += gone;
        return i;
    }

    bool get_MayJoin() override { return mData && !IsBig(); }

    bool CollectFacts(IndexPageFacts& f) override {
        Check();
        std::uint32_t vc = VC();
        f.keys = vc;
        f.pairs = RC();
        f.sortedLists = mSortedLists;
        if (vc == 0) return true;
        char const* first = Key(0);
        char const* last = Key(vc - 1);
        f.firstKey.assign(first, first + KeyBytesAt(first));
        f.lastKey.assign(last, last + KeyBytesAt(last));
        if (IsBig())
            for (std::uint32_t t = 0, rc = RC(); t < rc; ++t) f.groupRecIDs.push_back(RecAt(0, t));
        return true;
    }

    void RefuseDuplicate(TIndexContext& ctx) override {
        if (!mFound || !mIndex->RefusesSecondRecordOf(ctx.Value)) return;
        if (!ctx.FindHeld) throw xIndexError(kErrDuplicate);
        if (IsBig()) {
            if (RC() == 0) mIndex->ThrowDamagedPage();
            ctx.HeldRecID = RecAt(0, 0);
        } else {
            std::uint32_t L, c;
            ListOf(mPlace, L, c);
            ctx.HeldRecID = RecAt(L, 0);
        }
        // A held key names no record 0: that would read as "added".
        if (ctx.HeldRecID == 0) mIndex->ThrowDamagedPage();
    }

    bool AbsentKeyPlace(std::uint32_t& place) const override {
        // A page of one key or of a group sends a new key to a page of its
        // own, which only the add's page search decides.
        if (mFound || !mData || VC() < 2 || mLogicalIndex == 0 ||
            mNU->get_Inventory()->get_IsPageBig(mLogicalIndex) || mPlace > VC())
            return false;
        place = mPlace;
        return true;
    }
    bool TakeAbsentKeyPlace(std::uint32_t place, std::uint32_t values) override {
        if (!mData || VC() != values || place > values) return false;
        mPlace = place;
        mFound = false;
        return true;
    }

    bool HoldsPair(TIndexContext& ctx) override {
        if (!mFound) return false;
        RecID const r = ctx.PairRecID;
        // A group's pages split its records by id: the search stood on the
        // page whose ids the pair's falls among.
        if (IsBig()) {
            std::uint32_t const rc = RC();
            std::uint32_t const t = LowerBound(0, rc, r);
            return t < rc && RecAt(0, t) == r;
        }
        std::uint32_t L, c;
        ListOf(mPlace, L, c);
        return PlaceOfRecID(L, c, r) < c;
    }

    bool DontSplitContents(TIndexContext& ctx) override {
        if (!IsBig()) return Index_Page_imp::DontSplitContents(ctx);
        if (mNU->get_Inventory()->FindLastBigPage(mLogicalIndex) != mLogicalIndex) return false;
        Compare(ctx);
        return ctx.CompareResult == 2;
    }

    void AppendPageToGroup(bool inGroup) override {
        bool wasBig = IsBig();
        Index_Page_imp::AppendPageToGroup(inGroup);
        if (wasBig) mNU->get_Inventory()->put_PageIsBig(mLogicalIndex);
    }

    void MoveHalfOfContents(char* copy) override {
        std::uint32_t vc = index_bytes::Load16(copy), rc = index_bytes::Load16(copy + 2);
        char* cpairs = copy + 4;
        std::uint32_t moveRecs;
        if (vc > 1) {
            std::uint32_t total = EntriesSizeIn(cpairs, vc);
            std::uint32_t n = 0, recs = 0, off = 0;
            while (n < vc - 1) {
                std::uint32_t size = KeyBytesAt(cpairs + off) + 4;
                recs += index_bytes::Load32(cpairs + off + size - 4);
                off += size;
                ++n;
                if (off + 4 * recs >= P / 2) break;
            }
            if (recs > rc) mIndex->ThrowDamagedPage();
            std::memcpy(mData + 4, cpairs + off, total - off);
            std::memset(cpairs + off, 0, total - off);
            moveRecs = rc - recs;
            SetVC(vc - n);
            index_bytes::Store16(copy, static_cast<std::uint16_t>(n));
        } else {
            moveRecs = rc / 2;
            std::uint32_t size = EntriesSizeIn(cpairs, 1);
            std::memcpy(mData + 4, cpairs, size);
            index_bytes::Store32(mData + 4 + size - 4, moveRecs);
            index_bytes::Store32(cpairs + size - 4, rc - moveRecs);
            SetVC(1);
            Index_Page_Inventory* inv = mNU->get_Inventory();
            std::uint32_t source = mLogicalIndex - 1;
            if (!inv->get_IsPageBig(source)) inv->put_PageIsFirstBig(source);
            inv->put_PageIsBig(mLogicalIndex);
        }
        // The moving record ids are the lowest slots of the source.
        std::memcpy(mData + P - 4 * moveRecs, copy + P - 4 * rc, 4 * moveRecs);
        std::memset(copy + P - 4 * rc, 0, 4 * moveRecs);
        SetRC(moveRecs);
        index_bytes::Store16(copy + 2, static_cast<std::uint16_t>(rc - moveRecs));
        OnEntriesChanged();
    }

    bool NeedToJoin(TIndexContext&) override {
        std::uint32_t L = mLogicalIndex;
        if (L <= mIndex->CatalogPages() + 1) return false;
        if (get_EmptySpace() <= static_cast<std::uint32_t>(P * 0.8)) return false;
        Index_Page_Inventory* inv = mNU->get_Inventory();
        if (inv->get_IsPageFirstBig(L)) return false;
        if (inv->get_IsPageBig(L)) return true;
        return !inv->get_IsPageBig(L - 1);
    }

    void MoveContentsTo(char const* copy) override {
        std::uint32_t cvc = index_bytes::Load16(copy), crc = index_bytes::Load16(copy + 2);
        std::uint32_t vc = VC(), rc = RC();
        bool big = IsBig();
        std::uint32_t entries = big ? 0 : EntriesSizeIn(copy + 4, cvc);
        std::uint32_t need = entries + 4 * crc;
        if (need > get_EmptySpace()) mIndex->ThrowDamagedPage();
        if (big) {
            SetCount(0, Count(0) + crc);
        } else {
            std::memcpy(Key(vc), copy + 4, entries);
            SetVC(vc + cvc);
        }
        std::memcpy(mData + P - 4 * (rc + crc), copy + P - 4 * crc, 4 * crc);
        SetRC(rc + crc);
        OnEntriesChanged();
    }

    // ---- searches ----
    // Stands on the group's first page; answers its last page.
    std::uint32_t GroupBounds(std::uint32_t& first) {
        Index_Page_Inventory* inv = mNU->get_Inventory();
        first = inv->FindFirstBigPage(mLogicalIndex);
        if (first == 0) first = mLogicalIndex;
        return inv->FindLastBigPage(first);
    }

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
        for (std::uint32_t L = first; L <= last && limit != 0; ++L) {
            if (!GoToLogicalPage(L, false)) mIndex->ThrowDamagedPage();
            Check();
            LoadList(0, RC(), out, limit);
        }
    }

    smart_ptr<I_Value> CopyFirstValue() override {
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
        if (4 + EntriesSize() + 4 * std::uint64_t(rc) > P) return;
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
                bool rowEnd = t % 10 == 9 || t + 1 == c;
                if (t % 10 != 9) stream->put(",", -1);
                if (rowEnd) stream->put(" } \n", -1);
            }
            stream->put("\n", -1);
            L += c;
        }
    }

    bool DiagnoseSelf(smart_ptr<I_OStream> stream, EVerboseLevel level) override {
        bool write = stream && level > kVerbose_Normal;
        auto say = [&](char const* text) {
            if (write) stream->put(text, -1);
        };
        try {
            std::uint32_t vc = VC(), rc = RC(), max = mNU->get_MaxPairsOnPage();
            bool ok = true;
            if (vc > max || 4 + EntriesSize() + 4 * std::uint64_t(rc) > P) {
                say("Corrupted Header (Values Count). ");
                return false;
            }
            if (rc > max) {
                say("Corrupted Header (RecIDs Count). ");
                return false;
            }
            if (vc > rc) {
                say("Corrupted Header (Values count < RecID count). ");
                ok = false;
            }
            if (IsBig() && vc > 1) {
                say("Big page has > 1 values. ");
                ok = false;
            }
            std::uint64_t total = 0;
            bool wrongOrder = false, listTooBig = false, listsOrder = false, recOrder = false;
            for (std::uint32_t i = 0; i < vc; ++i) {
                std::uint32_t c = Count(i);
                if (i > 0 && mIndex->CompareKeys(Key(i - 1), Key(i)) >= 0) wrongOrder = true;
                if (c == 0) listsOrder = true;
                if (total + c > rc) listTooBig = true;
                if (!listTooBig) {
                    std::vector<RecID> seen;
                    for (std::uint32_t t = 0; t < c; ++t) {
                        RecID r = RecAt(static_cast<std::uint32_t>(total), t);
                        if (r == 0 || (mSortedLists && t > 0 && r <= RecAt(static_cast<std::uint32_t>(total), t - 1)))
                            recOrder = true;
                        if (!mSortedLists) seen.push_back(r);
                    }
                    // A list in its callers' order holds each record once.
                    std::sort(seen.begin(), seen.end());
                    if (std::adjacent_find(seen.begin(), seen.end()) != seen.end()) recOrder = true;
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

    static void SwapPage(char* page, std::uint32_t keySize, bool toNative) {
        std::uint16_t vc = index_bytes::Load16(page), rc = index_bytes::Load16(page + 2);
        if (toNative) {
            vc = __builtin_bswap16(vc);
            rc = __builtin_bswap16(rc);
        }
        index_bytes::Reverse16(page);
        index_bytes::Reverse16(page + 2);
        std::uint32_t pairSize = keySize + 4;
        // A damaged page keeps its body as it is: only sound areas are converted.
        if (4 + std::uint64_t(vc) * pairSize + 4 * std::uint64_t(rc) > P) return;
        for (std::uint32_t i = 0; i < vc; ++i) index_bytes::Reverse32(page + 4 + i * pairSize + keySize);
        for (std::uint32_t j = 0; j < rc; ++j) index_bytes::Reverse32(page + P - 4 * (j + 1));
    }

protected:
    // Layout hooks of kinds whose entries differ in size; each answers as
    // its plain counterpart above does for this page's entries of one size.
    virtual std::uint32_t VaryingKeyBytesAt(char const* /*key*/) const { return mKeySize; }
    virtual std::uint32_t VaryingEntryOffset(std::uint32_t i) const { return i * mPairSize; }
    virtual std::uint64_t VaryingEntriesSize() const { return std::uint64_t(VC()) * mPairSize; }
    virtual std::uint32_t VaryingListOffsetOf(std::uint32_t i) const {
        std::uint32_t L = 0;
        for (std::uint32_t k = 0; k < i; ++k) L += Count(k);
        return L;
    }

    Index_NotUnique* mNU;
    std::uint32_t mPairSize;
    // Every entry is a key of mKeySize bytes and its count; cleared by kinds
    // that override the Varying hooks.
    bool mFixedEntries = true;
    bool mFound = false;
    std::uint32_t mPlace = 0;
    // Lists hold their record ids ascending; cleared by the index with order.
    bool mSortedLists = true;
};

}  // namespace orx
