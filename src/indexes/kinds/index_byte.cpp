/*
 * Indexes single-byte values by giving each byte a run of data pages that hold only ascending
 * record ids. Catalog page 1 keeps a table of 256 groups, each with its first page and record
 * count; the runs lie in byte order, so a group ends where the next non-empty one starts.
 * DefinePageRange picks the group for a key and remembers its byte, which the data page's methods
 * use to update the right count. Whatever adds or drops a page must also shift the starts of later
 * groups.
 */
#include "indexes/kinds/index_byte.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "indexes/iterators/index_iterator_base.h"
#include "indexes/page_bytes.h"
#include "indexes/serialised_index.h"
#include "kernel/errors/exceptions.h"

namespace orx {

using namespace index_bytes;

namespace {
constexpr std::uint32_t P = Index_Imp::kIndexPageSize;
// Record ids one data page holds.
constexpr std::uint32_t kMaxIDs = (P - 4) / 4;
constexpr std::uint32_t kErrNotOnPage = 0x83503;

void Say(smart_ptr<I_OStream> const& stream, EVerboseLevel level, char const* text) {
    if (stream && level >= kVerbose_High) stream->put(text, -1);
}
}  // namespace

// ---- the groups page ----------------------------------------------------------------------

Index_Byte_Groups::Table Index_Byte_Groups::Read() {
    // Each group takes 8 bytes, the start page first and the count after it, so byte 65 has its
    // start at offset 520 and its count at 524. The caller gets a copy: changes to it reach the
    // page only through Write.
    if (!GoToLogicalPage(1, false) || !mData) mIndex->ThrowDamagedPage();
    StPageLocker unlock(this);
    Table t;
    for (unsigned b = 0; b < 256; ++b) {
        t[b].start = Load32(mData + 8 * b);
        t[b].count = Load32(mData + 8 * b + 4);
    }
    return t;
}

// Writes all 256 entries, not just a changed one. A caller must therefore read the table, change
// it and write it with no other table update in between, or that update is lost.
void Index_Byte_Groups::Write(Table const& t) {
    if (!GoToLogicalPage(1, false) || !mData) mIndex->ThrowDamagedPage();
    StPageLocker unlock(this);
    UpgradeLockToWrite();
    for (unsigned b = 0; b < 256; ++b) {
        Store32(mData + 8 * b, t[b].start);
        Store32(mData + 8 * b + 4, t[b].count);
    }
}

// The table stores no end pages, so the end is worked out from the next non-empty group. With byte
// 10 starting at page 3, byte 20 at 6 and 9 as the last page, group 10 ends at 5 and group 20 at
// 9. The cap at LastPage() keeps a start beyond the file from leading callers past its end.
std::uint32_t Index_Byte_Groups::get_EndPageOf(Table const& t, unsigned b) const {
    for (unsigned n = b + 1; n < 256; ++n)
        if (t[n].start > 1) return std::min(t[n].start - 1, LastPage());
    return LastPage();
}

// Gives the start of group b, or of the next non-empty group when b has none, which is also where
// a new group b has to be inserted. When nothing follows, the result is one past the last page. A
// b of 256 is allowed and gives that same result; FindRange and NextDistinctValue rely on it.
std::uint32_t Index_Byte_Groups::CalcFirstLogicalIndexFor(Table const& t, unsigned b, unsigned* found) const {
    for (unsigned n = b; n < 256; ++n)
        if (t[n].start != 0) {
            if (found) *found = n;
            return t[n].start;
        }
    if (found) *found = b;
    return LastPage() + 1;
}

// Takes the last group that starts at or before the page. With byte 10 at page 3 and byte 20 at
// page 6, page 5 belongs to 10. A page before every start falls to the first group, and an empty
// table gives 0.
unsigned Index_Byte_Groups::FindGroupOf(Table const& t, std::uint32_t page) {
    unsigned last = 256, first = 256;
    for (unsigned n = 0; n < 256; ++n) {
        if (t[n].start == 0) continue;
        if (first == 256) first = n;
        if (t[n].start <= page) last = n;
    }
    if (last != 256) return last;
    return first == 256 ? 0 : first;
}

// Inserting a page renumbers all pages behind it, so every later group moves up by one. With byte
// 10 at page 3 and byte 20 at 6, a new group 15 at page 6 pushes 20 to 7. A group that already has
// pages keeps its start.
void Index_Byte_Groups::OnLogicalPageAdd(Table& t, unsigned b, std::uint32_t page) {
    if (t[b].start == 0) t[b].start = page;
    for (unsigned n = b + 1; n < 256; ++n)
        if (t[n].start != 0) ++t[n].start;
}

void Index_Byte_Groups::OnLogicalPageDelete(Table& t, unsigned b, std::uint32_t page) {
    // The start is cleared only when the group has no records left. If its first page goes while
    // others remain, the next page slides into the same number, so the start is still right. The
    // count must be brought up to date before this call.
    if (t[b].start == page && t[b].count == 0) t[b].start = 0;
    for (unsigned n = b + 1; n < 256; ++n)
        if (t[n].start != 0) --t[n].start;
}

bool Index_Byte_Groups::DiagnoseSelf(smart_ptr<I_OStream> stream, EVerboseLevel level) {
    Table t = Read();
    bool ok = true;
    std::uint64_t sum = 0;
    for (Entry const& e : t) sum += e.count;
    if (sum > mIndex->get_RecordCount()) {
        Say(stream, level, "Count of recs on Groups Page must be <= of ByteIndexHeader.RecordCount.\n");
        ok = false;
    }
    std::uint32_t before = 0;
    for (unsigned b = 0; b < 256; ++b) {
        std::uint32_t s = t[b].start;
        if (s == 0) {
            // An empty group never has records.
            if (t[b].count == 0) continue;
        } else if (s > before && s > mIndex->CatalogPages() && s <= LastPage()) {
            before = s;
            continue;
        }
        if (stream && level >= kVerbose_High) {
            stream->put("GROUPS PAGE is broken in the ", -1);
            stream->put(b);
            stream->put(" group.\n", -1);
        }
        ok = false;
    }
    return ok;
}

// ---- the data page ------------------------------------------------------------------------

class Index_Byte_Page : public Index_Page_imp {
public:
    // A data page is a u32 count followed by that many u32 record ids in strictly ascending order.
    // The key is not on the page; it follows from the group the page lies in.
    explicit Index_Byte_Page(Index_Byte* index) : Index_Page_imp(index, 4), mByte(index) {}

    std::uint32_t Count() const { return Load32(mData); }
    // Does no range check: call Check() first and keep i below Count().
    RecID At(std::uint32_t i) const { return Load32(mData + 4 + 4 * i); }
    void SetCount(std::uint32_t n) { Store32(mData, n); }
    // A page whose count passes its end is refused before it is used.
    void Check() const {
        if (!mData || Count() > kMaxIDs) mIndex->ThrowDamagedPage();
    }
    // Gives the first place whose id is not below r, or Count() when there is none. For ids 2, 5
    // and 9, looking for 5 gives 1, for 6 gives 2 and for 10 gives 3.
    std::uint32_t LowerBound(RecID r) const {
        std::uint32_t lo = 0, hi = Count();
        while (lo < hi) {
            std::uint32_t mid = (lo + hi) / 2;
            if (At(mid) < r)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }
    // Appends up to limit record ids of the page to the set.
    void LoadInto(Set& out, std::uint32_t& limit) const {
        Check();
        // The limit is shared by all pages of one search: each page lowers it by the entries it
        // read, and LoadPagesIntoSet stops once it is 0.
        std::uint32_t n = std::min(Count(), limit);
        std::vector<RecID> ids;
        ids.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i)
            if (RecID r = At(i)) ids.push_back(r);
        out.AppendItems(ids.data(), static_cast<RecID>(ids.size()), true);
        limit -= n;
    }

    std::uint16_t get_EmptySpace() const override {
        std::uint32_t c = Count();
        // A count past the maximum would make the subtraction wrap round to a large number, so
        // such a page reports no room.
        return c > kMaxIDs ? 0 : static_cast<std::uint16_t>(P - 4 * c - 4);
    }
    // No keys: a page with record ids counts as holding its group's value,
    // so an emptied page is dropped.
    std::uint16_t get_ValuesCount() const override { return Count() == 0 ? 0 : 1; }
    std::uint32_t get_RecIDsCount() const override { return Count(); }
    std::uint16_t CalcRequiredSpace(TIndexContext&) override { return 4; }
    bool SearchPlaceOfValueInArray(TIndexContext&) override { return true; }

    void Compare(TIndexContext& ctx) override {
        ctx.PageIndex = mLogicalIndex;
        Check();
        std::uint32_t c = Count();
        // Only record ids are compared, because DefinePageRange has already narrowed the pages to
        // the key's group. The result says whether the id belongs on this page, not whether it is
        // there: for ids 10 to 20, 15 gives 0, 5 gives -1 and 25 gives 1. An empty page accepts
        // any id.
        if (c == 0 || (ctx.PairRecID >= At(0) && ctx.PairRecID <= At(c - 1)))
            ctx.CompareResult = 0;
        else
            ctx.CompareResult = ctx.PairRecID < At(0) ? -1 : 1;
    }

    void AddToCurrentPage(TIndexContext& ctx) override {
        Check();
        ctx.PlaceKnown = false;
        RecID r = ctx.PairRecID;
        std::uint32_t c = Count(), at = LowerBound(r);
        // A pair that is already present changes nothing, so the group's count must not rise
        // either.
        if (at < c && At(at) == r) return;
        if (c >= kMaxIDs) mIndex->ThrowDamagedPage();
        // The table is read before the ids are shifted, so a groups page that cannot be read
        // raises its error while this page is still unchanged.
        Index_Byte_Groups::Table t = mByte->Groups().Read();
        char* slot = mData + 4 + 4 * at;
        // Source and target overlap, which memmove allows and memcpy does not. Inserting at place
        // 1 of 3 ids moves the last two, 8 bytes, up by one slot.
        std::memmove(slot + 4, slot, 4 * (c - at));
        Store32(slot, r);
        SetCount(c + 1);
        ++t[mByte->get_KeyByte()].count;
        mByte->Groups().Write(t);
    }

    void DeleteFromCurrentPage(TIndexContext& ctx) override {
        Check();
        RecID r = ctx.PairRecID;
        std::uint32_t c = Count(), at = LowerBound(r);
        if (at >= c || At(at) != r) throw xIndexError(kErrNotOnPage, mIndex->get_Name());
        Index_Byte_Groups::Table t = mByte->Groups().Read();
        Index_Byte_Groups::Entry& e = t[mByte->get_KeyByte()];
        // A group that counts 0 records while its page holds one is damaged; going on would wrap
        // the count below zero.
        if (e.count == 0) mIndex->ThrowDamagedPage();
        char* slot = mData + 4 + 4 * at;
        std::memmove(slot, slot + 4, 4 * (c - at - 1));
        // The last id sat at offset 4 + 4 * (c - 1), which is 4 * c. After the shift that slot
        // holds a stale copy, so it is zeroed.
        Store32(mData + 4 * c, 0);
        SetCount(c - 1);
        // Removing the last record of the group also removes its byte from the distinct values.
        // This must be worked out before the count drops.
        ctx.DistinctDelta = e.count == 1 ? -1 : 0;
        --e.count;
        mByte->Groups().Write(t);
    }

    // The lower half stays in `copy` and the upper half comes to this page, so this page must
    // follow the other one in the group. With 5 ids, 2 stay and 3 move. The group's record count
    // does not change, so the table is left alone.
    void MoveHalfOfContents(char* copy) override {
        std::uint32_t c = Load32(copy);
        if (c > kMaxIDs) mIndex->ThrowDamagedPage();
        std::uint32_t keep = c / 2;
        std::memcpy(mData + 4, copy + 4 + 4 * keep, 4 * (c - keep));
        std::memset(copy + 4 + 4 * keep, 0, 4 * (c - keep));
        SetCount(c - keep);
        Store32(copy, keep);
    }

    void MoveContentsTo(char const* copy) override {
        std::uint32_t moved = Load32(copy), c = Count();
        if (moved > kMaxIDs || c + moved > kMaxIDs) mIndex->ThrowDamagedPage();
        // The ids are appended without sorting, so `copy` must come from the page that follows
        // this one in the same group. Both counts are checked first to keep the copy inside the
        // page.
        std::memcpy(mData + 4 + 4 * c, copy + 4, 4 * moved);
        SetCount(c + moved);
    }

    bool DontSplitContents(TIndexContext&) override { return false; }

    void AppendPageToGroup(bool inGroup) override {
        Index_Page_imp::AppendPageToGroup(inGroup);
        Index_Byte_Groups::Table t = mByte->Groups().Read();
        // The group's start is set only if it had none, but the starts of all later groups move
        // up, because their pages now have higher numbers.
        Index_Byte_Groups::OnLogicalPageAdd(t, mByte->get_KeyByte(), mLogicalIndex);
        mByte->Groups().Write(t);
    }

    bool NeedToJoin(TIndexContext&) override {
        Index_Byte_Groups::Table t = mByte->Groups().Read();
        // The page before a group's first page belongs to another byte, and joining the two would
        // mix their records. Other pages qualify once more than 80% of the page is empty.
        if (t[mByte->get_KeyByte()].start == mLogicalIndex) return false;
        return double(get_EmptySpace()) > 0.8 * P;
    }

    bool ValueExists(I_Value const& value, std::uint32_t* count) override {
        // The table holds the group's count, so the answer needs no data page.
        std::uint32_t n = mByte->Groups().Read()[Index_Byte::ByteOf(value)].count;
        if (count) *count = n;
        return n != 0;
    }

    void FindValue(I_Value const& value, Set& out, std::uint32_t& limit) override {
        Index_Byte_Groups::Table t = mByte->Groups().Read();
        unsigned b = Index_Byte::ByteOf(value);
        if (t[b].start == 0) return;
        mIndex->Statistics().Increment(Index_Statistics::kFindValue);
        mByte->LoadPagesIntoSet(out, t[b].start, mByte->Groups().get_EndPageOf(t, b), limit);
    }

    smart_ptr<I_Value> CopyFirstValue() override { return nullptr; }
    void DumpTo(smart_ptr<I_OStream>) override {}

    bool DiagnoseSelf(smart_ptr<I_OStream> stream, EVerboseLevel level) override {
        std::uint32_t c = Count();
        bool header = c <= kMaxIDs, list = true;
        // The loop runs only with a valid count, since a larger one would lead it past the page.
        // Equal neighbours count as an error too, because ids must be unique within a page.
        for (std::uint32_t i = 1; header && i < c; ++i)
            if (At(i - 1) >= At(i)) list = false;
        if (!header) Say(stream, level, "Corrupted Header. ");
        if (!list) Say(stream, level, "Corrupted Record List. ");
        if (header && list) Say(stream, level, "OK.");
        return header && list;
    }

    // The page's numbers are all u32 words: the groups page's entries, a
    // data page's count and record ids, zeros elsewhere.
    static void SwapPage(char* page, std::uint32_t, bool) {
        // Reversing the words twice restores them, so one routine serves both directions.
        for (std::uint32_t at = 0; at < P; at += 4) Reverse32(page + at);
    }

protected:
    char const* FirstKeyBytes() const override { return nullptr; }

private:
    Index_Byte* mByte;
};

// ---- the iterator -------------------------------------------------------------------------

class Index_Byte_Iterator : public IndexIterator_Base<Index_Byte, Index_Byte_Page> {
public:
    explicit Index_Byte_Iterator(Index_Byte* index) : IndexIterator_Base(index) {}

    bool get_IsUnique() const override { return false; }
    void get_Value(I_Value& value) override {
        if (mPageNo == 0)
            value.put_IsNull(false);
        else
            value.put_Byte(static_cast<unsigned char>(mKey));
    }
    std::uint32_t get_ValueCount() override { return mPageNo ? mGroupCount : 0; }
    RecID get_RecID() override {
        if (mPageNo == 0 || !Ensure()) return 0;
        return mPage->At(mPos);
    }
    smart_ptr<I_IndexIterator> Clone() const override { return new Index_Byte_Iterator(*this); }
    bool Assign(I_IndexIterator const& other) override {
        auto* o = dynamic_cast<Index_Byte_Iterator const*>(&other);
        if (!o || o->mIndex.get() != mIndex.get()) return false;
        CopyPosition(*o);
        return true;
    }

    RecID FirstPair() override { return AttachToPage(mIndex->CatalogPages() + 1, true) ? get_RecID() : 0; }
    RecID LastPair() override { return AttachToPage(mIndex->get_LogicalPageCount(), false) ? get_RecID() : 0; }

    RecID NextPair(bool* newKey) override {
        if (newKey) *newKey = false;
        if (mPageNo == 0 || !Ensure()) return 0;
        if (mPos + 1 < mCount) {
            ++mPos;
            return get_RecID();
        }
        unsigned key = mKey;
        // The next page may still belong to the same byte, so `newKey` comes from comparing the
        // keys and not from the page change. Running out of pages also counts as a new key.
        RecID r = AttachToPage(mPageNo + 1, true) ? get_RecID() : 0;
        if (newKey) *newKey = r == 0 || mKey != key;
        return r;
    }

    RecID PrevPair(bool* newKey) override {
        if (newKey) *newKey = false;
        if (mPageNo == 0 || !Ensure()) return 0;
        if (mPos > 0) {
            --mPos;
            return get_RecID();
        }
        unsigned key = mKey;
        // From the first data page this asks for a catalog page, which SeekPageWithEntries
        // refuses, so the walk ends there.
        RecID r = AttachToPage(mPageNo - 1, false) ? get_RecID() : 0;
        if (newKey) *newKey = r == 0 || mKey != key;
        return r;
    }

    RecID NextDistinctValue() override {
        if (mPageNo == 0 || mKey == 255) {
            Clear();
            return 0;
        }
        Index_Byte_Groups::Table t = mIndex->Groups().Read();
        // Jumps through the groups table instead of walking the rest of the current group. With no
        // later group the page is one past the last, AttachToPage refuses it and the position is
        // cleared.
        std::uint32_t next = mIndex->Groups().CalcFirstLogicalIndexFor(t, mKey + 1);
        return AttachToPage(next, true) ? get_RecID() : 0;
    }

    RecID FindForward(I_Value const& key, bool* atEnd) override {
        if (atEnd) *atEnd = false;
        unsigned want = Index_Byte::ByteOf(key);
        for (RecID r = get_RecID(); r != 0; r = NextDistinctValue()) {
            if (mKey == want) return r;
            // The iterator stays on the larger key, so a later search for a higher byte goes on
            // from there. With keys 10 and 20, looking for 15 stops on 20 and gives 0 with the end
            // flag off.
            if (mKey > want) return 0;
        }
        if (atEnd) *atEnd = true;
        return 0;
    }

    bool AttachToPage(std::uint32_t page, bool first) override {
        std::uint32_t c = 0;
        // Empty pages may be stepped over, so `page` can come back changed, even in another group.
        // That is why the key is looked up afterwards from the page reached.
        page = SeekPageWithEntries(page, first, [](Index_Byte_Page& p) { return p.Count(); }, c);
        if (page == 0) {
            Clear();
            return false;
        }
        Index_Byte_Groups::Table t = mIndex->Groups().Read();
        mPageNo = page;
        mCount = c;
        mPos = first ? 0 : c - 1;
        mKey = Index_Byte_Groups::FindGroupOf(t, page);
        mGroupCount = t[mKey].count;
        return true;
    }

private:
    Index_Byte_Iterator(Index_Byte_Iterator const& o) : IndexIterator_Base(o) { CopyPosition(o); }
    void CopyPosition(Index_Byte_Iterator const& o) {
        mPageNo = o.mPageNo;
        mCount = o.mCount;
        mPos = o.mPos;
        mKey = o.mKey;
        mGroupCount = o.mGroupCount;
    }
    void Clear() { mPageNo = 0; }
    // Back on the iterator's page after other work moved the page object.
    bool Ensure() {
        if (mPage->GoToLogicalPage(mPageNo, false)) {
            mPage->Check();
            mCount = mPage->Count();
            // The page may have lost records since the last call. If the old place is now beyond
            // its count, the position is given up.
            if (mPos < mCount) return true;
        }
        Clear();
        return false;
    }

    std::uint32_t mPageNo = 0;
    std::uint32_t mCount = 0;
    std::uint32_t mPos = 0;
    unsigned mKey = 0;
    std::uint32_t mGroupCount = 0;
};

// ---- the index ----------------------------------------------------------------------------

Index_Byte::Index_Byte(smart_ptr<I_Value> baseValue, smart_ptr<I_File> file, std::int32_t id, String name)
    : Index_Imp(std::move(baseValue), file, id, std::move(name)) {
    AttachByteSwappedAspect(file);
}

smart_ptr<Index_Page_imp> Index_Byte::MakeNewDataPage() {
    // The groups page and the data page are made together. mTypedPage points to the same object as
    // the returned page and gives access to methods the base type lacks, such as LoadInto and
    // SetCount.
    mGroups = new Index_Byte_Groups(this);
    auto* page = new Index_Byte_Page(this);
    mTypedPage = page;
    return page;
}

void Index_Byte::DestroyPages() {
    mGroups = nullptr;
    Index_Imp::DestroyPages();
}

void Index_Byte::OnCreate_CreateCatalogPages() {
    MakeNewLogicalPage(1);
    MakeNewLogicalPage(2);
    // With two catalog pages the data pages begin at 3. Diagnose_CatalogPages insists on this
    // number.
    mCatalogPageCount += 2;
    put_HeaderChanged(true);
}

Index_Imp::PageSwapFn Index_Byte::get_PageSwapFn() const { return &Index_Byte_Page::SwapPage; }

smart_ptr<I_IndexIterator> Index_Byte::MakeNewIndexIterator() {
    EnsureHeader();
    return new Index_Byte_Iterator(this);
}

// Returns true when the page is settled and false when the caller still has to search from
// FirstPage to LastPage. It must run before the data page adds or deletes a pair, since it sets
// the byte whose count they change.
bool Index_Byte::DefinePageRange(TIndexContext& ctx) {
    mKeyByte = ByteOf(*ctx.Value);
    Index_Byte_Groups::Table t = mGroups->Read();
    std::uint32_t s = t[mKeyByte].start;
    if (s == 0) {
        if (!ctx.ForInsert) {
            // No group, no pair: the search must not wander into the pages
            // of another byte.
            mDataPage->MakeUndefined();
            ctx.FirstPage = ctx.LastPage = 0;
            return true;
        }
        // The place is worked out before the page is made, because it can depend on the current
        // last page. With byte 10 at page 3, byte 20 at 6 and 9 as the last page, a new byte 15
        // gets page 6 and 20 moves to 7; a new byte 30 gets page 10.
        std::uint32_t p = mGroups->CalcFirstLogicalIndexFor(t, mKeyByte);
        Index_Byte_Groups::OnLogicalPageAdd(t, mKeyByte, p);
        mGroups->Write(t);
        ctx.FirstPage = ctx.LastPage = p;
        MakeNewEmptyLogicalPage(ctx, p);
        ctx.DistinctDelta = 1;
        mCurrentPageValid = false;
        return true;
    }
    std::uint32_t e = mGroups->get_EndPageOf(t, mKeyByte);
    // A start among the catalog pages, or one beyond the last page, which makes the end smaller
    // than the start, can only come from damage.
    if (s <= mCatalogPageCount || e < s) ThrowDamagedPage();
    ctx.FirstPage = s;
    ctx.LastPage = e;
    std::uint32_t c = mDataPage->get_LogicalIndex();
    // Neighbouring inserts often fall on the same page, so the loaded page is tried first if it
    // lies in this group. If the id is not in its span, the comparison still tells on which side
    // to look and helps to narrow the range.
    if (gIndex_Opt1_Allowed && mCurrentPageValid && !mDataPage->get_IsUndefined() && c >= s && c <= e) {
        mDataPage->Compare(ctx);
        if (ctx.CompareResult == 0) {
            ctx.FirstPage = ctx.LastPage = c;
            return true;
        }
        OptimizeRangeUsingCurrentPage(ctx);
    }
    return false;
}

void Index_Byte::OnDeleteLogicalPage(std::uint32_t logical, std::uint32_t physical) {
    Index_Imp::OnDeleteLogicalPage(logical, physical);
    // Catalog pages belong to no group, and mGroups is null once DestroyPages has run.
    if (!mGroups || logical <= mCatalogPageCount) return;
    Index_Byte_Groups::Table t = mGroups->Read();
    // The group is looked up while the table still has the old page numbers. DeleteFromCurrentPage
    // has by then written the lowered count, which decides whether the start is cleared.
    Index_Byte_Groups::OnLogicalPageDelete(t, Index_Byte_Groups::FindGroupOf(t, logical), logical);
    mGroups->Write(t);
}

void Index_Byte::LoadPagesIntoSet(Set& out, std::uint32_t first, std::uint32_t last, std::uint32_t& limit) {
    for (std::uint32_t L = first; L <= last && limit != 0; ++L) {
        if (!mDataPage->GoToLogicalPage(L, false)) ThrowDamagedPage();
        mTypedPage->LoadInto(out, limit);
    }
}

void Index_Byte::FindRange(I_Value const* left, bool leftIncluded, I_Value const* right, bool rightIncluded,
                           Set& out, std::uint32_t& limit) {
    EnsureHeader();
    mStatistics.Increment(Index_Statistics::kFindRange);
    if (left && left->get_IsNull()) left = nullptr;
    if (right && right->get_IsNull()) right = nullptr;
    if (limit == 0 || get_DataPageCount() == 0) return;
    // The bounds are ints because leaving out an end can step outside a byte: above 255 gives lo =
    // 256 and below 0 gives hi = -1. Both end in lo > hi and an empty result. A null bound leaves
    // its side open.
    int lo = left ? int(ByteOf(*left)) + (leftIncluded ? 0 : 1) : 0;
    int hi = right ? int(ByteOf(*right)) - (rightIncluded ? 0 : 1) : 255;
    if (lo > hi) return;
    // The groups of bytes lo..hi are one run of pages.
    Index_Byte_Groups::Table t = mGroups->Read();
    std::uint32_t first = mGroups->CalcFirstLogicalIndexFor(t, unsigned(lo));
    // The run ends just before the first group above hi. With bytes 10, 15, 20 and 30 starting at
    // pages 3, 6, 8 and 9, the bytes 11 to 20 cover pages 6 to 8. For 21 to 29 the first page is 9
    // and the last 8, so nothing is loaded.
    std::uint32_t last = mGroups->CalcFirstLogicalIndexFor(t, unsigned(hi) + 1) - 1;
    LoadPagesIntoSet(out, first, std::min(last, get_LogicalPageCount()), limit);
}

// Needs the set sorted by key and then by record id: pages are only appended at the end, and both
// the group starts and the ids have to ascend. The keys must have no group yet, since their
// entries are overwritten.
void Index_Byte::BulkAppend(MapSet const& set) {
    smart_ptr<I_Value> key = mBaseValue->Clone(false);
    Index_Byte_Groups::Table t = mGroups->Read();
    std::uint32_t n = set.get_Count();
    for (std::uint32_t i = 0; i < n;) {
        std::uint32_t j = i;
        while (j < n && set.get_Item(j).key == set.get_Item(i).key) ++j;
        MapSet::PutImage(*key, set.get_Item(i).key);
        unsigned b = ByteOf(*key);
        // Each key starts a page of its own at the end.
        for (std::uint32_t at = i; at < j;) {
            AppendEmptyPageAtEnd();
            // Set once, on the key's first page, with the count of the whole run. A key with
            // kMaxIDs + 1 records fills one page and puts a single id on a second, yet has one
            // entry.
            if (at == i) t[b] = {mDataPage->get_LogicalIndex(), j - i};
            std::uint32_t m = std::min(kMaxIDs, j - at);
            char* data = mTypedPage->get_Data();
            for (std::uint32_t k = 0; k < m; ++k) Store32(data + 4 + 4 * k, set.get_Item(at + k).rec);
            mTypedPage->SetCount(m);
            at += m;
        }
        i = j;
    }
    // The table is kept in memory during the loop and written once, after all the pages it refers
    // to exist.
    mGroups->Write(t);
}

bool Index_Byte::Diagnose_CatalogPages(smart_ptr<I_OStream> stream, EVerboseLevel level) {
    bool ok = Index_Imp::Diagnose_CatalogPages(stream, level);
    if (mCatalogPageCount != 2 || get_LogicalPageCount() < 2) {
        Say(stream, level, "Wrong catalog page count. ");
        return false;
    }
    try {
        // The groups check comes first in the condition, so its messages appear even when the base
        // check has already failed.
        return mGroups->DiagnoseSelf(stream, level) && ok;
    } catch (xException const&) {
        Say(stream, level, "GROUPS PAGE cannot be read.\n");
        return false;
    }
}

bool Index_Byte::Diagnose_Pages(smart_ptr<I_OStream> stream, EVerboseLevel level) {
    bool ok = Index_Imp::Diagnose_Pages(stream, level);
    // Without messages one failure settles the answer, so the walk over all pages is skipped.
    // Other levels go on to report the rest.
    if (!ok && level == kVerbose_None) return false;
    try {
        ok = DiagnoseGroupCounts(stream, level) && ok;
    } catch (xException const&) {
        ok = false;
    }
    mDataPage->Unlock();
    // The walk has moved the data page, so DefinePageRange must not take it for the page of the
    // last operation.
    mCurrentPageValid = false;
    return ok;
}

// Each group covers its pages: the first group starts at the first data
// page, each group's pages hold exactly its record count, and record ids
// ascend across the pages of a group.
bool Index_Byte::DiagnoseGroupCounts(smart_ptr<I_OStream> const& stream, EVerboseLevel level) {
    Index_Byte_Groups::Table t = mGroups->Read();
    std::uint32_t n = get_LogicalPageCount();
    unsigned firstByte = 0;
    std::uint32_t firstPage = mGroups->CalcFirstLogicalIndexFor(t, 0, &firstByte);
    // Data pages before the first group would be reachable from no byte. An index with catalog
    // pages alone passes.
    if (firstPage != mCatalogPageCount + 1 && !(firstPage > n && n == mCatalogPageCount)) {
        Say(stream, level, "Data pages outside the groups. ");
        return false;
    }
    bool ok = true;
    for (unsigned b = 0; b < 256; ++b) {
        if (t[b].start == 0) continue;
        std::uint32_t end = mGroups->get_EndPageOf(t, b);
        std::uint64_t sum = 0;
        RecID before = 0;
        bool order = true;
        for (std::uint32_t L = t[b].start; L <= end; ++L) {
            if (!mDataPage->GoToLogicalPage(L, false)) return false;
            mTypedPage->Check();
            std::uint32_t c = mTypedPage->Count();
            // Compares the first id of a page with the last id of the page before it; order within
            // a page is tested by Index_Byte_Page::DiagnoseSelf. Pages ending in 4 and starting
            // with 4 fail, as does an id of 0 on the first page.
            if (c != 0 && mTypedPage->At(0) <= before) order = false;
            if (c != 0) before = mTypedPage->At(c - 1);
            sum += c;
        }
        if (sum != t[b].count || !order) {
            if (stream && level >= kVerbose_High) {
                stream->put("Group ", -1);
                stream->put(b);
                stream->put(sum != t[b].count ? " has a wrong record count. " : " has record ids out of order. ", -1);
            }
            ok = false;
        }
    }
    return ok;
}

smart_ptr<I_Index> CreateIndex_Byte(smart_ptr<I_Value> value, smart_ptr<I_File> file, std::int32_t id,
                                    String name) {
    return new SerialisedIndex<Index_Byte>(std::move(value), std::move(file), id, std::move(name));
}

}  // namespace orx
