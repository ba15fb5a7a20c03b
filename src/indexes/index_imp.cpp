/*
 * Keeps pairs of a key and a record id sorted over logical data pages that follow the catalog
 * pages. One shared page object, mDataPage, is moved from page to page, so a search or a change
 * leaves it standing somewhere else. An add or a delete fills a TIndexContext, narrows its page
 * range, ends on one page and lets the page object edit the pairs there. The current page, the key
 * points, the last places and the absent place shorten that search, and they must follow page
 * insertions, removals and rollbacks. Range searches walk an iterator, and a sort map in mIndex2
 * is told of pair changes or dropped.
 */
#include "indexes/index_imp.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "database/i_diagnose_reporter.h"
#include "values/value_compound.h"
#include "indexes/sorting/sort_map.h"
#include "kernel/errors/exceptions.h"
#include "storage/volume/i_file_embedded.h"
#include "zshared/containers/bit_set.h"
#include "storage/volume/i_page_cache_file.h"
#include "zshared/threads/diagnose_lock.h"
#include "zshared/values/value_string.h"
#include "zshared/codecs/varint.h"

namespace orx {

// The first switch lets a search try the current page and the noted last page of a key, the second
// lets the key points narrow the range. With both off, FindPage does a plain binary search over
// the data pages.
bool gIndex_Opt1_Allowed = true;
bool gIndex_Opt2_Allowed = true;

namespace {

constexpr std::uint32_t kErrRecID = 0x83000;
constexpr std::uint32_t kErrDamagedPage = 0x83502;
constexpr std::uint32_t kErrKeyTooBig = 0x83500;
constexpr std::uint32_t kErrKeyMissing = 0x83500;
constexpr std::uint32_t kErrReadOnly = 0xA000;

// The embedded interface is asked first and its answer is final; the page cache interface is tried
// when the first is absent. A null file, or one with neither interface, needs no swap.
bool FileNeedsSwap(I_File* file) {
    if (!file) return false;
    if (auto* emb = static_cast<I_File_Embedded*>(file->QueryInterface(I_File_Embedded::kIID)))
        return emb->get_NeedSwap();
    auto* traits = static_cast<I_PageCacheFile*>(file->QueryInterface(I_PageCacheFile::kIID));
    return traits && traits->DetectIfSwap();
}

}  // namespace

char const* Index_Statistics::NameOf(int counter) {
    // The position of a name is the counter's value, so the list must keep the order of the
    // counters. A number outside 0 to kCount - 1 gives an empty string instead of reading past the
    // array.
    static char const* const names[kCount] = {"ADD PAIR",     "DELETE PAIR", "FIND RANGE",    "FIND VALUE",
                                              "VALUE EXISTS", "LOAD PAGE",   "LOAD PAGE SAME"};
    return counter >= 0 && counter < kCount ? names[counter] : "";
}

// The byte-order swapper of an index file: only data pages are converted,
// the header and the inventory are read field by field. It keeps what it
// needs when the index goes first, so pages still cached convert right.
class Index_Imp::Swapper : public I_Page_ByteSwapper {
    ORX_IMPLEMENT_REFCOUNT
public:
    Swapper(Index_Imp* index, PageSwapFn fn, std::uint32_t keySize)
        : mIndex(index), mFn(fn), mKeySize(keySize) {}
    void* QueryInterface(unsigned int) const override { return nullptr; }
    void put_Page(Page*) override {}
    void SwapFromNative(CachePtr<char> page) override { Swap(page, false); }
    void SwapToNative(CachePtr<char> page) override { Swap(page, true); }
    void Detach() noexcept { mIndex = nullptr; }
    // Lets the index replace the function after the swapper was made; pages converted from then on
    // use the new one.
    void put_Fn(PageSwapFn fn) noexcept { mFn = fn; }

private:
    void Swap(CachePtr<char> const& page, bool toNative) {
        if (mIndex) {
            // The count is taken afresh while the index lives, and a zero is not stored, so the
            // last known count stays in use after Detach.
            std::uint32_t ipc = mIndex->get_InventoryPageCount();
            if (ipc != 0) mInventoryPages = ipc;
        }
        if (PageHeader* header = page.get_CurrentPageHeader()) {
            // With no count known yet, one inventory page is assumed. The header and the inventory
            // come first: with 2 inventory pages, positions below 3 * kIndexPageSize are left
            // alone and data starts there. A page without a header has no position to test and is
            // converted.
            std::uint64_t ipc = mInventoryPages == 0 ? 1 : mInventoryPages;
            if (header->mPosition < std::uint64_t(kIndexPageSize) * (ipc + 1)) return;
        }
        mFn(page.begin(), mKeySize, toNative);
    }

    // Not owned. It becomes null through Detach, and Swap then works from mInventoryPages alone.
    Index_Imp* mIndex;
    PageSwapFn mFn;
    std::uint32_t mKeySize;
    std::uint32_t mInventoryPages = 0;
};

Index_Imp::Index_Imp(smart_ptr<I_Value> baseValue, smart_ptr<I_File> file, std::int32_t id, String name,
                     std::uint32_t keySize)
    : PageFile(file, kIndexPageSize), mID(id), mName(std::move(name)) {
    if (!baseValue) throw xIndexError(kErrKeyTooBig, "an index needs a key value");
    mBaseValue = baseValue->Clone(true);
    // A size given by the caller is taken as it is, and the room for a length prefix is added
    // below only when the size came from the key value itself.
    mKeySize = keySize != 0 ? keySize : mBaseValue->get_Allocated();
    mKeyOrder = mBaseValue->get_IntegerKeyOrder();
    // A binary key is its length as a varint, then up to its capacity of
    // bytes: a key of the full length needs the prefix's room too.
    if (keySize == 0 && mBaseValue->get_Category() == vcBinaryType)
        mKeySize += static_cast<std::uint32_t>(VarIntLength(mKeySize));
    // A pair (key, count) and one record id must fit an empty page, or the
    // split of a full page would never end.
    if (mKeySize == 0 || mKeySize + 8 > kIndexPageSize - 4 - 4)
        throw xIndexError(kErrKeyTooBig, "the key is too long for an index page");
    // The size is final here and at most kIndexPageSize - 16, the widest key the check above lets
    // through, so the key points can be sized by it.
    mKeyPoints = std::make_unique<Index_KeyPoints>(mKeySize);
    // The compound probe exists for compound keys alone; StProbe and CompareToProbe use it only
    // after testing mCompoundKey.
    if ((mCompoundKey = dynamic_cast<Value_Compound const*>(mBaseValue.get())))
        mProbe = std::make_unique<CompoundProbe>();
    // An integer key is fully told by its word, so equal words mean equal keys. A compound or text
    // key gives just a leading word, and equal words leave the order open. mTextKey is looked up
    // last, when neither earlier case applied.
    if (mKeyOrder != IntegerKeyOrder::kAny)
        mKeyWordKind = KeyWordKind::kExact;
    else if (mCompoundKey && mCompoundKey->get_HasLeadingWord())
        mKeyWordKind = KeyWordKind::kLeading;
    else if ((mTextKey = static_cast<Value_string const*>(mBaseValue->QueryInterface(IID_Value_string))))
        mKeyWordKind = KeyWordKind::kLeading;
}

// Draws a comparison word from a key as stored on a page, so the file's byte order goes into it.
// When it returns false there is no usable word and the keys must be compared in full.
bool Index_Imp::KeyWord(char const* key, std::uint64_t& word) const {
    if (mKeyOrder != IntegerKeyOrder::kAny) {
        word = IntegerKeyWord(mKeyOrder, key, get_NeedByteSwap());
        return true;
    }
    if (mTextKey) return mTextKey->LeadingWordOfStored(key, get_NeedByteSwap(), word);
    return mCompoundKey && mCompoundKey->LeadingWordOfStored(key, get_NeedByteSwap(), word);
}

// The counterpart of KeyWord for a search value. The value lies in memory in native order, hence
// no swap for an integer. Both methods test the key kinds in the same order, so that their words
// can be set against each other.
bool Index_Imp::ValueKeyWord(I_Value const& value, std::uint64_t& word) const {
    if (mKeyOrder != IntegerKeyOrder::kAny) {
        word = IntegerKeyWord(mKeyOrder, value.begin(), false);
        return true;
    }
    if (mTextKey) return mTextKey->LeadingWordOfTest(value, word);
    return mCompoundKey && mCompoundKey->LeadingWordOfTest(value, word);
}

// Prepares the search value once in fields of the index, so that comparisons along the search need
// not read it again. If a probe is already set, this one does nothing and the outer one stays in
// force; mOwn marks the one that set it.
Index_Imp::StProbe::StProbe(Index_Imp& index, I_Value const* value) : mIndex(index) {
    if (!value || index.mProbeValue) return;
    if (index.mCompoundKey) {
        index.mCompoundKey->Prepare(*value, *index.mProbe);
    } else if (index.mTextKey && index.mTextKey->get_OrdersStoredUnits()) {
        std::uint32_t n = 0;
        // The holder is a member of the index, so text placed in it outlives this constructor, as
        // the units kept in mTextProbeUnits must.
        char16_t const* units = Value_string::TestUnits(*value, index.mTextProbeHolder, n);
        index.mTextProbeUnits = units;
        index.mTextProbeCount = index.mTextKey->KeyUnits(units, n);
    } else {
        // Other key kinds leave mProbeValue null, which says that no prepared probe is there.
        return;
    }
    index.mProbeValue = value;
    mOwn = true;
}

// Needs a probe set by StProbe: it reads the prepared parts without testing that they are there.
int Index_Imp::CompareToProbe(char const* key) const {
    if (mCompoundKey) return mCompoundKey->CompareToProbe(*mProbe, key, get_NeedByteSwap());
    return Value_string::CompareUnitsToStored(mTextProbeUnits, mTextProbeCount, key, get_NeedByteSwap());
}

Index_Imp::~Index_Imp() {
    // The swapper is reference counted and can outlive the index; without this its back pointer
    // would lead to a destroyed object.
    if (mSwapperImpl) mSwapperImpl->Detach();
}

void* Index_Imp::QueryInterface(unsigned int iid) const {
    // The cast goes through I_Index before the pointer becomes void*, so that a caller casting it
    // back to I_Index gets the right base subobject.
    if (iid == I_Index::kIID) return const_cast<I_Index*>(static_cast<I_Index const*>(this));
    return PageFile::QueryInterface(iid);
}

void Index_Imp::RefreshPageSwapFn() {
    // Before a swapper is attached there is nothing to refresh, since AttachByteSwappedAspect asks
    // for the function itself.
    if (mSwapperImpl) mSwapperImpl->put_Fn(get_PageSwapFn());
}

bool Index_Imp::AttachByteSwappedAspect(smart_ptr<I_File> const& file) {
    if (!FileNeedsSwap(file.get())) return false;
    // mSwapperImpl and mSwapper name the same object, once by its own type for Detach and put_Fn
    // and once by its interface. For a file in native order neither is set here, and the aspect is
    // not made.
    mSwapperImpl = new Swapper(this, get_PageSwapFn(), mKeySize);
    mSwapper = mSwapperImpl;
    mAspect = new File_Aspect_ByteSwapped(file, mSwapper);
    return true;
}

std::uint64_t Index_Imp::get_Size() const {
    std::uint64_t size = PageFile::get_Size();
    // A sort map takes space of its own, so it counts towards the size while the index has one.
    if (mIndex2) size += mIndex2->get_Size();
    return size;
}

void Index_Imp::put_IsReadOnly(bool) {
    // Refused whatever the argument, so a call with false throws as well.
    throw xFeatureError(kErrReadOnly, "Read-only access for particular index");
}

void Index_Imp::ThrowDamagedPage() const { throw xIndexError(kErrDamagedPage, mName); }

void Index_Imp::ThrowKeyMissing() const { throw xIndexError(kErrKeyMissing, mName); }

// ---- header, creation, pages ---------------------------------------------------------

std::uint32_t Index_Imp::ReadHeader() {
    // The index's fields follow the base header: three 4-byte counts at 0, 4 and 8, eight bytes at
    // 12 and four at 20, which makes 24. The offset returned is where further header fields would
    // begin.
    std::uint32_t at = PageFile::ReadHeader();
    mCatalogPageCount = Read_ulong(at);
    mRecordCount = Read_ulong(at + 4);
    mDistinctValuesCount = Read_ulong(at + 8);
    mReserved1 = Read_ullong(at + 12);
    mReserved2 = Read_ulong(at + 20);
    return at + 24;
}

std::uint32_t Index_Imp::WriteHeader() {
    // Must write the same offsets and widths as ReadHeader reads; a field changed in one has to
    // change in the other.
    std::uint32_t at = PageFile::WriteHeader();
    Write_ulong(at, mCatalogPageCount);
    Write_ulong(at + 4, mRecordCount);
    Write_ulong(at + 8, mDistinctValuesCount);
    Write_ullong(at + 12, mReserved1);
    Write_ulong(at + 20, mReserved2);
    return at + 24;
}

std::uint32_t Index_Imp::MakeNewLogicalPage(std::uint32_t logical) {
    NoteChange();
    std::uint32_t physical = PageFile::MakeNewLogicalPage(logical);
    // Key points and last places are kept by logical number. Pages from this number on move up by
    // one, and without these calls the notes would speak of the wrong pages.
    mKeyPoints->OnInsertPage(logical);
    mLastPlaces.OnInsertPage(logical);
    return physical;
}

void Index_Imp::DeleteLogicalPage(std::uint32_t logical) {
    NoteChange();
    PageFile::DeleteLogicalPage(logical);
    // The notes close the gap just as the pages behind the deleted one do.
    mKeyPoints->OnRemovePage(logical);
    mLastPlaces.OnRemovePage(logical);
}

void Index_Imp::DeleteLogicalPages(std::uint32_t first, std::uint32_t count) {
    NoteChange();
    // The whole run is checked before the first page is dropped.
    CheckLogicalRun_(first, count);
    // The key points follow each page as it goes: a page visited on the way
    // learns its point under the numbers of that moment.
    for (std::uint32_t k = 0; k < count; ++k) {
        // The number stays the same on each turn, because the pages behind move down: deleting
        // pages 5, 6 and 7 drops page 5 three times.
        DropLogicalPage_(first);
        mKeyPoints->OnRemovePage(first);
        mLastPlaces.OnRemovePage(first);
    }
    // The physical cut waits until the whole run has left the numbering.
    CutToPhysicalPages_();
}

void Index_Imp::InitOnOpen() {
    // Notes learned during an earlier opening may not fit the file as it is now, so both are
    // emptied before the base starts.
    mKeyPoints->Clear();
    mLastPlaces.Clear();
    PageFile::InitOnOpen();
}

void Index_Imp::OnRollBack() {
    // Pairs held back belong to the changes rolled back.
    DropPendingAdds();
    mKeyPoints->Clear();
    mLastPlaces.Clear();
    PageFile::OnRollBack();
    // The page object may still stand on a page from before the rollback. This keeps
    // DefinePageRange and TakeAbsentPlace from relying on it.
    mCurrentPageValid = false;
}

void Index_Imp::MakeNewPages() {
    // An existing inventory means the pages are already made, so a repeated call changes nothing.
    if (mInventory) return;
    mKeyPoints->Clear();
    mLastPlaces.Clear();
    mIndexInventory = new Index_Page_Inventory(this);
    mInventory = mIndexInventory;
    mDataPage = MakeNewDataPage();
    // mPage is a plain pointer to the object that mDataPage holds, so it is good only as long as
    // mDataPage is.
    mPage = mDataPage.get();
}

void Index_Imp::DestroyPages() {
    PageFile::DestroyPages();
    if (mKeyPoints) mKeyPoints->Clear();
    mLastPlaces.Clear();
    // No search may move the page object from here on until MakeNewPages has made a new one.
    mDataPage = nullptr;
    mIndexInventory = nullptr;
}

void Index_Imp::Create() {
    mGone.Check();
    StDiagnoseMTLock lock;
    // The counts must be zero before OnCreate_CreateCatalogPages runs below, since it raises
    // mCatalogPageCount instead of setting it.
    mCatalogPageCount = mRecordCount = mDistinctValuesCount = 0;
    mReserved1 = 0;
    mReserved2 = 0;
    PageFile::Create();
    OnCreate_CreateCatalogPages();
}

void Index_Imp::Open() {
    mGone.Check();
    PageFile::Open();
}

void Index_Imp::OnLeaveOwner(GoneMark const& why) {
    // The mark is set first, so calls that check mGone are refused from here on. Close does not
    // check it itself and can still run.
    mGone.Set(why);
    ForgetFields_();
    try {
        if (get_IsOpen()) Close();
    } catch (xException const&) {
        // A file that will not close is of no use to anyone now either.
    }
}

void Index_Imp::Flush() {
    // Pairs held back must reach their pages before the base writes, or the flushed file would
    // lack them.
    ApplyPendingAdds();
    StDiagnoseMTLock lock;
    PageFile::Flush();
}

void Index_Imp::Close() {
    // Held-back pairs are placed while the file is still open. ThrowOut drops them instead,
    // because the file they belong to goes away.
    if (get_IsOpen()) ApplyPendingAdds();
    PageFile::Close();
}

void Index_Imp::ThrowOut() {
    DropPendingAdds();
    PageFile::ThrowOut();
}

void Index_Imp::OnCreate_CreateCatalogPages() {
    // The catalog page takes logical number 1, so with this one page the data pages begin at
    // mCatalogPageCount + 1, which is 2.
    MakeNewLogicalPage(1);
    ++mCatalogPageCount;
    put_HeaderChanged(true);
}

std::uint32_t Index_Imp::get_CatalogPageCount() {
    mGone.Check();
    EnsureHeader();
    return mCatalogPageCount;
}

std::uint32_t Index_Imp::get_DataPageCount() {
    mGone.Check();
    EnsureHeader();
    std::uint32_t n = get_LogicalPageCount();
    // The comparison guards an unsigned subtraction: 5 logical pages with 1 catalog page give 4,
    // and a total at or below the catalog count gives 0.
    return n > mCatalogPageCount ? n - mCatalogPageCount : 0;
}

std::uint32_t Index_Imp::get_DistinctValuesCount() {
    mGone.Check();
    EnsureHeader();
    return mDistinctValuesCount;
}

std::uint32_t Index_Imp::get_RecordCount() {
    mGone.Check();
    EnsureHeader();
    return mRecordCount;
}

void Index_Imp::AddNullRecordsCount(std::int32_t count) {
    mGone.Check();
    EnsureHeader();
    StDiagnoseMTLock lock;
    // The sign is ignored: both 3 and -3 add 3. The negation is done in 64 bits, since the lowest
    // 32-bit value has no positive counterpart in 32 bits. Records with a NULL key hold no pair
    // but are part of mRecordCount.
    mRecordCount += static_cast<std::uint32_t>(count < 0 ? -std::int64_t(count) : count);
    put_HeaderChanged(true);
}

// ---- page search ------------------------------------------------------------------------

void Index_Imp::InsertLogicalPage(std::uint32_t logical) {
    // The page object is told first, while the numbering is still the one from before the
    // insertion.
    mDataPage->OnNewLogicalPage(logical);
    MakeNewLogicalPage(logical);
}

void Index_Imp::MakeNewEmptyLogicalPage(TIndexContext& ctx, std::uint32_t logical) {
    InsertLogicalPage(logical);
    // A new empty page offers a single place for a pair, so the context is marked as needing no
    // search for it.
    ctx.PlaceKnown = true;
}

void Index_Imp::FindPage(TIndexContext& ctx, bool withKeyPoints) {
    // True means that ctx.FirstPage is already the page wanted. Otherwise the range, narrowed as
    // far as possible, goes to the binary search; for an empty index that range is empty and the
    // page object is not moved.
    if (DefinePageRange(ctx))
        mDataPage->GoToLogicalPage(ctx.FirstPage, withKeyPoints);
    else
        BinSearchPages(ctx, withKeyPoints);
}

bool Index_Imp::DefinePageRange(TIndexContext& ctx) {
    // Zero stands for no start given, and the range then begins at the first data page.
    if (ctx.FirstPage == 0) ctx.FirstPage = mCatalogPageCount + 1;
    ctx.LastPage = get_LogicalPageCount();
    if (ctx.LastPage < ctx.FirstPage) {
        // There are no data pages. A plain search gives up with an empty range, while an add gets
        // its first data page here.
        if (!ctx.ForInsert) return false;
        ctx.LastPage = ctx.FirstPage;
        MakeNewEmptyLogicalPage(ctx, ctx.FirstPage);
        return true;
    }
    std::uint32_t current = mDataPage->get_LogicalIndex();
    // The current page is a usable hint only while it is valid, defined and inside the range. A
    // context with a CompareLength skips both this shortcut and the key points below.
    if (gIndex_Opt1_Allowed && mCurrentPageValid && !mDataPage->get_IsUndefined() && ctx.CompareLength == 0 &&
        current >= ctx.FirstPage && current <= ctx.LastPage) {
        mDataPage->Compare(ctx);
        if (ctx.CompareResult == 0) {
            ctx.FirstPage = ctx.LastPage = current;
            return true;
        }
        // The comparison was not a hit but still tells on which side the key lies, so it cuts the
        // range before the key points are asked.
        OptimizeRangeUsingCurrentPage(ctx);
    }
    if (gIndex_Opt2_Allowed && ctx.CompareLength == 0) mKeyPoints->OptimizeRange(*this, *ctx.Value, ctx.FirstPage, ctx.LastPage);
    return false;
}

void Index_Imp::OptimizeRangeUsingCurrentPage(TIndexContext& ctx) {
    std::uint32_t c = mDataPage->get_LogicalIndex();
    // A range of one page cannot shrink, and a page outside the range says nothing about it.
    if (ctx.FirstPage >= ctx.LastPage || c < ctx.FirstPage || c > ctx.LastPage) return;
    // With a range of 2 to 9 and page 5 current, a key below leaves 2 to 4 and a key above leaves
    // 6 to 9. The min and max keep at least one page: with page 2 current and a key below, the
    // range becomes 2 to 2.
    if (ctx.CompareResult < 0)
        ctx.LastPage = std::max(ctx.FirstPage, c - 1);
    else
        ctx.FirstPage = std::min(ctx.LastPage, c + 1);
}

void Index_Imp::BinSearchPages(TIndexContext& ctx, bool withKeyPoints) {
    std::uint32_t lo = ctx.FirstPage, hi = ctx.LastPage;
    if (hi < lo) return;
    while (lo < hi) {
        // The page after mid is probed, so lo rises or hi falls on each turn and the loop ends.
        // For 2 to 9, mid is 5 and page 6 is read: a key below it leaves 2 to 5, any other miss
        // leaves 6 to 9.
        std::uint32_t mid = (lo + hi) / 2;
        if (!mDataPage->GoToLogicalPage(mid + 1, withKeyPoints)) ThrowDamagedPage();
        mDataPage->Compare(ctx);
        if (ctx.CompareResult == 0) {
            ctx.FirstPage = ctx.LastPage = mid + 1;
            return;
        }
        if (ctx.CompareResult < 0)
            hi = mid;
        else
            lo = mid + 1;
        ctx.FirstPage = lo;
        ctx.LastPage = hi;
    }
    // The last probe may have been another page, so the page object is moved to the one chosen.
    // ctx.CompareResult still belongs to the last probe, and a range of one page makes no
    // comparison at all.
    mDataPage->GoToLogicalPage(lo, withKeyPoints);
}

// ---- pair changes -----------------------------------------------------------------------

void Index_Imp::AddPair(I_Value const* value, RecID recID) {
    mGone.Check();
    // Zero marks the end of an iteration and "no record" in results, so it cannot be stored as a
    // record id.
    if (recID == 0) throw xIndexError(kErrRecID);
    EnsureHeader();
    StDiagnoseMTLock lock;
    // A NULL value also returns true: the record is counted although no pair is stored for it.
    if (AddPair_on_locked(value, recID)) {
        ++mRecordCount;
        put_HeaderChanged(true);
    }
}

// Returns the record that already holds the key, or 0 when the pair was added. NULL values are not
// looked up, so a unique index takes many of them.
RecID I_Index::AddPairUnlessHeld(I_Value const* value, RecID recID) {
    if (get_IsUnique() && value && !value->get_IsNull()) {
        // One record is enough to show that the key is taken, and the set counts its items from 1.
        smart_ptr<ArraySet> held = FindAsArraySet(*value, 1);
        if (held && held->get_Count() != 0) return held->get_ItemAt(1);
    }
    AddPair(value, recID);
    return 0;
}

bool I_Index::AddPairUnlessPairHeld(I_Value const* value, RecID recID) {
    if (value && !value->get_IsNull()) {
        // The record may stand anywhere among those of the key, so the search is not cut short by
        // a small limit.
        smart_ptr<ArraySet> held = FindAsArraySet(*value, 0xFFFFFFFF);
        if (held && held->Contains(recID)) return false;
    }
    AddPair(value, recID);
    return true;
}

// Lets the add's own search find out whether the key or pair is held, instead of searching before
// it. The page reports that through ctx.HeldRecID or ctx.PairWasHeld; false then means that
// nothing was stored or counted.
bool Index_Imp::AddPairInOneSearch(TIndexContext& ctx, I_Value const* value, RecID recID) {
    mGone.Check();
    if (recID == 0) throw xIndexError(kErrRecID);
    if (!value || value->get_IsNull()) {
        AddPair(value, recID);
        return true;
    }
    EnsureHeader();
    StDiagnoseMTLock lock;
    PlacePair_(ctx, value, recID);
    if (ctx.HeldRecID != 0 || ctx.PairWasHeld) return false;
    ++mRecordCount;
    put_HeaderChanged(true);
    return true;
}

void Index_Imp::PlacePair_(TIndexContext& ctx, I_Value const* value, RecID recID) {
    ctx.Value = value;
    ctx.PairRecID = recID;
    ctx.ForInsert = true;
    // Must live until the page has taken the pair, because the search and the page's own
    // comparisons use it.
    StProbe probe(*this, value);
    char key[Index_LastKeyPlaces::kMaxKeyBytes];
    std::uint32_t const keyBytes = LastPlaceKey_(*value, ctx, key);
    // The cheapest way comes first: the place a failed ValueExists left behind, then the page
    // noted for this key, and the full search when both fail.
    if (!TakeAbsentPlace(*value, ctx) && !TakeLastKeyPlace(key, keyBytes, ctx)) FindPage(ctx, true);
    mDataPage->AddPair(ctx);
    // Nothing was stored, so the notes, the counts and the sort map must stay as they were.
    if (ctx.HeldRecID != 0 || ctx.PairWasHeld) return;
    // The page number is read after the add, since the add may leave the page object on another
    // page than the search did.
    if (keyBytes != 0 && !mDataPage->get_IsUndefined())
        mLastPlaces.Note(key, keyBytes, mDataPage->get_LogicalIndex());
    RelearnCurrentKeyPoint();
    mDistinctValuesCount += static_cast<std::uint32_t>(ctx.DistinctDelta);
    mStatistics.Increment(Index_Statistics::kAddPair);
    Index2_OnPairChange(recID, true, ctx.DistinctDelta != 0);
}

// Writes the key's stored form for the last-place notes and returns its length, or 0 when the key
// is not to be noted. Only keys that fill mKeySize exactly and fit the caller's kMaxKeyBytes
// buffer qualify.
std::uint32_t Index_Imp::LastPlaceKey_(I_Value const& value, TIndexContext const& ctx, char* key) const {
    if (!mNotesLastPlaces || ctx.CompareLength != 0 || mKeySize == 0 ||
        mKeySize > Index_LastKeyPlaces::kMaxKeyBytes || value.get_IsNull())
        return 0;
    try {
        // The length is asked before the copy, so that a longer key never reaches the small
        // buffer.
        if (value.get_ByteLengthForIndex() != mKeySize) return 0;
        return value.CopyToIndex(key, false) == mKeySize ? mKeySize : 0;
    } catch (xException const&) {
        // The add's own search meets the key and answers for it.
        return 0;
    }
}

// The binary search ends on the last page that does not lie before the key
// (compares at or above 0): the noted page is taken when the key falls on
// it, as a search narrowed by the current page takes that, or when it
// compares above and the page after it lies before the key. The page after
// is looked at first, so that the search's end stands on the noted page.
bool Index_Imp::TakeLastKeyPlace(char const* key, std::uint32_t bytes, TIndexContext& ctx) {
    if (bytes == 0 || !gIndex_Opt1_Allowed) return false;
    std::uint32_t const L = mLastPlaces.PageOf(key, bytes);
    std::uint32_t const first = mCatalogPageCount + 1, last = get_LogicalPageCount();
    // Pages may have gone since the note was made, and a number below the first data page, such as
    // 0, is no place either.
    if (L < first || L > last) return false;
    // Compare writes into the context, so a miss puts this copy back and the ordinary search
    // starts as if nothing had been tried. The page object is not moved back.
    TIndexContext const before = ctx;
    auto miss = [&] {
        ctx = before;
        return false;
    };
    // The last page of a key's group of pages holds its highest records, so
    // a later record compares above it: the page after is looked at first.
    bool const nextFirst = L < last && get_Inventory()->get_IsPageBig(L);
    if (nextFirst) {
        if (!mDataPage->GoToLogicalPage(L + 1, true)) return miss();
        mDataPage->Compare(ctx);
        // The key belongs to the next page or beyond, so the search would not end on the noted
        // page.
        if (ctx.CompareResult >= 0) return miss();
    }
    if (!mDataPage->GoToLogicalPage(L, true)) return miss();
    mDataPage->Compare(ctx);
    std::int32_t const here = ctx.CompareResult;
    if (here == 0) {
        ctx.FirstPage = ctx.LastPage = L;
        return true;
    }
    // The key lies before the noted page, where the note is of no help.
    if (here < 0) return miss();
    // The next page is looked at now if that was not done above. The page object then returns to
    // the noted page and compares again, since the result in the context belongs to the page after
    // it. On the last page there is nothing to look at.
    if (!nextFirst && L < last) {
        if (!mDataPage->GoToLogicalPage(L + 1, true)) return miss();
        mDataPage->Compare(ctx);
        if (ctx.CompareResult >= 0) return miss();
        if (!mDataPage->GoToLogicalPage(L, true)) return miss();
        mDataPage->Compare(ctx);
    }
    // As the search's last probe of the page leaves it; the kind's end of
    // the search (a new page for the add) follows.
    ctx.FirstPage = ctx.LastPage = L;
    BinSearchPages(ctx, true);
    return true;
}

bool Index_Imp::AddPair_on_locked(I_Value const* value, RecID recID) {
    mGone.Check();
    if (!value || value->get_IsNull()) {
        // A record that turns NULL loses its position in the sort order.
        Index2_OnPairChange(recID, false, false);
        return true;
    }
    TIndexContext ctx;
    PlacePair_(ctx, value, recID);
    return true;
}

void Index_Imp::RelearnCurrentKeyPoint() {
    // The page just changed forgot its first key; it is known again from
    // its new bytes, so random changes do not leave the key points sparse.
    mDataPage->RelearnKeyPoint();
}

void Index_Imp::DeletePair(I_Value const* value, RecID recID) {
    mGone.Check();
    EnsureHeader();
    // Refusing an empty count here keeps the decrement below from wrapping round zero.
    if (recID == 0 || mRecordCount == 0) throw xIndexError(kErrRecID);
    StDiagnoseMTLock lock;
    // A NULL value has no pair to remove, so only the count falls. If no page was found for the
    // value, the count stays.
    if (value && !value->get_IsNull() && !DeletePair_on_locked(value, recID)) return;
    --mRecordCount;
    put_HeaderChanged(true);
}

bool Index_Imp::DeletePair_on_locked(I_Value const* value, RecID recID) {
    mGone.Check();
    mStatistics.Increment(Index_Statistics::kDeletePair);
    TIndexContext ctx;
    ctx.Value = value;
    ctx.PairRecID = recID;
    StProbe probe(*this, value);
    FindPage(ctx, false);
    // No data page was reached, as in an index without any, so there is nothing to delete.
    if (mDataPage->get_IsUndefined() || mDataPage->get_LogicalIndex() == 0) return false;
    mDataPage->DeletePair(ctx);
    RelearnCurrentKeyPoint();
    // A negative delta becomes a large unsigned number, and the sum wraps to the right result: 5
    // plus 0xFFFFFFFF gives 4.
    mDistinctValuesCount += static_cast<std::uint32_t>(ctx.DistinctDelta);
    Index2_OnPairChange(recID, false, false);
    return true;
}

void Index_Imp::Index2_OnPairChange(RecID recID, bool added, bool newValue) {
    if (!mIndex2) return;
    // Only a map that reads the field's own cells survives any change; a
    // map built from the index would keep the record's old position.
    bool keep = added ? mIndex2->OnRecordAdd(recID, newValue, 0) : !mIndex2->get_HaveOwnStorage();
    if (keep) return;
    // The member is cleared before the map is closed and removed, so a failure there cannot leave
    // the index with a map that no longer matches its pairs.
    smart_ptr<I_SM> stale = mIndex2;
    mIndex2 = nullptr;
    try {
        if (stale->get_IsOpen()) stale->Close();
        stale->ThrowOut();
    } catch (...) {
        // A map that cannot be removed is still no longer used.
    }
}

void Index_Imp::OpenIndex2(I_FieldEx* field) {
    try {
        // A map kept in a file survives closing; the new map object finds it.
        if (!mIndex2 && field) smart_ptr<I_SM> made = MakeNew_SM(field);
        // A map without storage of its own has no file to look for or open.
        if (!mIndex2 || !mIndex2->get_HaveOwnStorage()) return;
        if (!mIndex2->get_Exists()) {
            mIndex2 = nullptr;
            return;
        }
        if (!mIndex2->get_IsOpen()) mIndex2->Open();
    } catch (...) {
        // Without its map the index still works; the map is built again.
        mIndex2 = nullptr;
    }
}

void Index_Imp::ThrowOutIndex2(I_FieldEx*) {
    if (!mIndex2) return;
    smart_ptr<I_SM> map = mIndex2;
    // Cleared first as in Index2_OnPairChange, but here an error from closing or removing goes on
    // to the caller.
    mIndex2 = nullptr;
    if (map->get_IsOpen()) map->Close();
    map->ThrowOut();
}

void Index_Imp::Compact() {
    mGone.Check();
    EnsureHeader();
    StDiagnoseMTLock lock;
    // Catalog pages hold no pairs: the walk starts at the first data page.
    std::uint32_t n = mCatalogPageCount + 1;
    // The page count is read on each turn because merging can remove pages. After a successful
    // merge n stays, so the same page can take from its new neighbour too; the last page has none,
    // hence the strict comparison.
    while (n < get_LogicalPageCount()) {
        if (!mDataPage->GoToLogicalPage(n, false)) ThrowDamagedPage();
        if (!mDataPage->LoadDataFromNextPage()) ++n;
    }
    mDataPage->Unlock();
    // Pages were moved and merged, so the next search must not start from where the page object
    // stands.
    mCurrentPageValid = false;
}

// ---- bulk load ---------------------------------------------------------------------------

void Index_Imp::AppendEmptyPageAtEnd() {
    std::uint32_t next = get_LogicalPageCount() + 1;
    InsertLogicalPage(next);
    if (!mDataPage->GoToLogicalPage(next, false)) ThrowDamagedPage();
    // The caller is about to fill the page, so it is handed over locked for writing.
    mDataPage->UpgradeLockToWrite();
    // The page has no first key yet; a point noted for it while empty would mislead later
    // searches.
    mKeyPoints->Forget(next);
}

void Index_Imp::LoadMapSet(MapSet& set) {
    EnsureHeader();
    StDiagnoseMTLock lock;
    if (!MapSet::HasImage(mBaseValue->get_Type()))
        throw xIndexError(kErrKeyTooBig, "the key type cannot be loaded from a map set");
    // Records with NULL keys count too, so an index without data pages can still be refused here.
    if (mRecordCount != 0 || get_LogicalPageCount() > mCatalogPageCount)
        throw xIndexError(kErrKeyTooBig, "a map set loads only an empty index");
    // The set must be in key order before the check for repetitions, and also before its keys are
    // appended page after page.
    if (!set.get_IsSorted()) set.qsort_std();
    if (get_IsUnique() && set.CheckRepetitionsAfterFirstSort()) throw xIndexError(0x83504);
    if (set.get_Count() == 0) return;
    BulkAppend(set);
    // The counts are set after the load, so an exception from BulkAppend leaves them untouched.
    // Distinct values are the groups of equal keys in the set.
    mRecordCount = set.get_Count();
    mDistinctValuesCount = static_cast<std::uint32_t>(set.BuildGroupMap().size());
    put_HeaderChanged(true);
    mCurrentPageValid = false;
}

// ---- searches ------------------------------------------------------------------------------

namespace {
// The array a search on this thread gathers into by appending: a range
// brings each key's records in ascending order but not the keys' runs, so
// placing every id at once would move the array's tail for each of them.
thread_local ArraySet* tGatherInto = nullptr;

// Names the array to append to for the length of a block. The earlier value is put back even when
// an exception leaves the block, so scopes can nest and no pointer to a finished array remains.
class GatherScope {
public:
    explicit GatherScope(ArraySet* set) : mPrevious(tGatherInto) { tGatherInto = set; }
    ~GatherScope() { tGatherInto = mPrevious; }
    GatherScope(GatherScope const&) = delete;
    GatherScope& operator=(GatherScope const&) = delete;

private:
    ArraySet* mPrevious;
};
}  // namespace

void Index_Imp::AddToSet(Set& out, RecID id) {
    if (id == 0) return;
    // Only the very array being gathered is appended to, and its owner must sort it afterwards.
    // Any other set places the id at once.
    if (&out == tGatherInto)
        tGatherInto->Append(id);
    else
        out.Include(id);
}

void Index_Imp::AddRunToSet(Set& out, RecID const* ids, std::uint32_t n) {
    if (&out == tGatherInto) {
        for (std::uint32_t i = 0; i < n; ++i)
            if (ids[i]) tGatherInto->Append(ids[i]);
        return;
    }
    // A bit set takes the whole run in one call, which saves a call for each id.
    if (out.get_Kind() == ESetKind::kBitSet) {
        static_cast<BitSet&>(out).IncludeRun(ids, n);
        return;
    }
    for (std::uint32_t i = 0; i < n; ++i)
        if (ids[i]) out.Include(ids[i]);
}

bool Index_Imp::ValueExists(I_Value const& value, std::uint32_t* count) const {
    mGone.Check();
    // Searches move the one page object: the index is logically unchanged.
    auto* self = const_cast<Index_Imp*>(this);
    return self->ValueExists_(value, count);
}

bool Index_Imp::ValueExists_(I_Value const& value, std::uint32_t* count) {
    EnsureHeader();
    // NULL keys are not stored as pairs, and without data pages there is nothing to search; both
    // count as zero records.
    if (get_LogicalPageCount() <= mCatalogPageCount || value.get_IsNull()) {
        if (count) *count = 0;
        return false;
    }
    mStatistics.Increment(Index_Statistics::kValueExists);
    // A unique check searches the key an add then places: read it once.
    StProbe probe(*this, &value);
    bool found = mDataPage->ValueExists(value, count);
    // The page object now stands where the key would go, and an add of the same key that follows
    // can start from there.
    if (!found) RememberAbsentPlace(value);
    return found;
}

void Index_Imp::RememberAbsentPlace(I_Value const& value) {
    AbsentPlace& a = mAbsentPlace;
    // Cleared first, and set again at the very end, so that any early return leaves no older note
    // behind.
    a.valid = false;
    Index_Page_imp& page = *mDataPage;
    std::uint32_t place = 0;
    // The place means something only on a page that is still locked, because the note also keeps
    // the address of its data.
    if (page.get_IsUndefined() || !page.get_IsLocked() || !page.AbsentKeyPlace(place)) return;
    try {
        std::uint32_t bytes = value.get_ByteLengthForIndex();
        if (bytes == 0 || bytes > kIndexPageSize) return;
        // Room for the widest key a page takes, whatever the form writes.
        a.key.resize(std::max<std::size_t>(kIndexPageSize, mKeySize) + 16);
        a.keyBytes = value.CopyToIndex(a.key.data(), false);
    } catch (xException const&) {
        // A key no page can take is searched by the add, which refuses it.
        return;
    }
    if (a.keyBytes == 0 || a.keyBytes > kIndexPageSize) return;
    // These are the facts TakeAbsentPlace compares. The number of values goes with the place, so
    // that the page can tell whether the place still holds.
    a.stamp = mChangeStamp;
    a.logical = page.get_LogicalIndex();
    a.place = place;
    a.values = page.get_ValuesCount();
    a.type = value.get_Type();
    a.data = page.get_Data();
    a.valid = true;
}

bool Index_Imp::TakeAbsentPlace(I_Value const& value, TIndexContext& ctx) {
    AbsentPlace& a = mAbsentPlace;
    if (!a.valid) return false;
    // Taken once at most, whatever this add turns out to be.
    a.valid = false;
    Index_Page_imp& page = *mDataPage;
    // The note holds only if there was no change since, the same page is still locked at the same
    // address and the value has the same type.
    if (a.stamp != mChangeStamp || !mCurrentPageValid || page.get_IsUndefined() || !page.get_IsLocked() ||
        page.get_LogicalIndex() != a.logical || page.get_Data() != a.data || value.get_Type() != a.type ||
        value.get_IsNull())
        return false;
    try {
        // The add may bring another value than the one looked up, so its stored bytes must equal
        // the noted ones.
        if (value.get_ByteLengthForIndex() != a.keyBytes) return false;
        mKeyScratch.resize(a.key.size());
        if (value.CopyToIndex(mKeyScratch.data(), false) != a.keyBytes ||
            std::memcmp(mKeyScratch.data(), a.key.data(), a.keyBytes) != 0)
            return false;
    } catch (xException const&) {
        return false;
    }
    // The page has the last word and checks the place against the number of values it had.
    if (!page.TakeAbsentKeyPlace(a.place, a.values)) return false;
    ctx.PlaceFound = true;
    // Fills the context as a finished search would, except that no comparison was made, which
    // kNotCompared states.
    ctx.PageIndex = ctx.FirstPage = ctx.LastPage = a.logical;
    ctx.CompareResult = TIndexContext::kNotCompared;
    return true;
}

void Index_Imp::FindValue(I_Value const& value, Set& out, std::uint32_t& limit) {
    mGone.Check();
    EnsureHeader();
    // NULL keys have no pairs to find. The limit comes by reference so that a series of calls can
    // share one budget, as FindValues does.
    if (limit == 0 || value.get_IsNull() || get_LogicalPageCount() <= mCatalogPageCount) return;
    StProbe probe(*this, &value);
    mDataPage->FindValue(value, out, limit);
}

namespace {

// An empty result is handed out as a null pointer, so callers must test the pointer before using
// the set.
template <class S>
smart_ptr<S> NullWhenEmpty(smart_ptr<S> set) {
    return set->get_Count() == 0 ? smart_ptr<S>() : set;
}

}  // namespace

smart_ptr<BitSet> Index_Imp::FindAsBitSet(I_Value const& value, RecID size) const {
    mGone.Check();
    // One key's records are few beside the table's: the set clears only
    // the blocks they fall in.
    smart_ptr<BitSet> out = BitSet::MakeSparse(size);
    std::uint32_t limit = 0xFFFFFFFFu;
    const_cast<Index_Imp*>(this)->FindValue(value, *out, limit);
    return NullWhenEmpty(out);
}

void Index_Imp::FindRange_(Range const& range, Set& out, std::uint32_t& limit) {
    FindRange(range.get_Left().get(), range.get_LeftIncluded(), range.get_Right().get(), range.get_RightIncluded(), out,
              limit);
}

smart_ptr<BitSet> Index_Imp::FindAsBitSet(Range const& range, RecID size) const {
    mGone.Check();
    // A narrow range of a large table (a key's few neighbours) costs what it
    // finds, not the table's size; a wide one clears the blocks it fills.
    smart_ptr<BitSet> out = BitSet::MakeSparse(size);
    std::uint32_t limit = 0xFFFFFFFFu;
    const_cast<Index_Imp*>(this)->FindRange_(range, *out, limit);
    return NullWhenEmpty(out);
}

smart_ptr<BitSet> Index_Imp::FindAsBitSet(ValueList const& values, RecID size) const {
    mGone.Check();
    return FindAsBitSet(values, RangeList(), size);
}

smart_ptr<BitSet> Index_Imp::FindAsBitSet(RangeList const& ranges, RecID size) const {
    mGone.Check();
    return FindAsBitSet(ValueList(), ranges, size);
}

smart_ptr<BitSet> Index_Imp::FindAsBitSet(ValueList const& values, RangeList const& ranges, RecID size) const {
    mGone.Check();
    auto* self = const_cast<Index_Imp*>(this);
    smart_ptr<BitSet> out = BitSet::MakeSparse(size);
    // One budget serves all values and ranges of the call. They may overlap freely, since a record
    // found twice sets the same bit.
    std::uint32_t limit = 0xFFFFFFFFu;
    // Counted once for the whole list, as in FindValues, and not for each value.
    if (!values.empty()) self->mStatistics.Increment(Index_Statistics::kFindValue);
    for (auto const& v : values)
        if (v) self->FindValue(*v, *out, limit);
    for (auto const& r : ranges)
        if (r) self->FindRange_(*r, *out, limit);
    return NullWhenEmpty(out);
}

smart_ptr<ArraySet> Index_Imp::FindAsArraySet(I_Value const& value, std::uint32_t limit) const {
    mGone.Check();
    smart_ptr<ArraySet> out = new ArraySet();
    const_cast<Index_Imp*>(this)->FindValue(value, *out, limit);
    return NullWhenEmpty(out);
}

smart_ptr<ArraySet> Index_Imp::FindAsArraySet(Range const& range, std::uint32_t limit) const {
    mGone.Check();
    smart_ptr<ArraySet> out = new ArraySet();
    {
        // The scope must end before the sort below. With records 5 and 9 under one key and 2 under
        // the next, the array is gathered as 5, 9, 2 and sorted to 2, 5, 9.
        GatherScope gather(out.get());
        const_cast<Index_Imp*>(this)->FindRange_(range, *out, limit);
    }
    out->Sort(true);
    return NullWhenEmpty(out);
}

void Index_Imp::FindValues(I_Value const* const* values, std::uint32_t count, Set& out, std::uint32_t& limit) {
    mStatistics.Increment(Index_Statistics::kFindValue);
    for (std::uint32_t i = 0; i < count && limit != 0; ++i)
        if (values[i]) FindValue(*values[i], out, limit);
}

bool Index_Imp::PositionAt(I_IndexIterator& it, I_Value const& value, bool included) {
    RecID r = it.FirstPair();
    if (r == 0) return false;
    smart_ptr<I_Value> key = mBaseValue->Clone(false);
    // Walk by distinct keys: the kinds replace this with a page search.
    while (r != 0) {
        it.get_Value(*key);
        // A negative result means the stored key lies above the value. With keys 10, 20 and 30,
        // the value 20 stops at 20 when included and at 30 when not, 25 stops at 30, and 35 finds
        // no position.
        int c = value.Compare(*key);
        if (c < 0 || (c == 0 && included)) return true;
        r = it.NextDistinctValue();
    }
    return false;
}

smart_ptr<I_IndexIterator> Index_Imp::MakeNewIndexIteratorAt(I_Value const& value, bool included) {
    // Pairs held back are placed first, or the iterator would pass over them.
    ApplyPendingAdds();
    smart_ptr<I_IndexIterator> it = MakeNewIndexIterator();
    return it && PositionAt(*it, value, included) && it->get_RecID() != 0 ? it : nullptr;
}

void Index_Imp::LoadIterRange(I_IndexIterator& it, I_Value const* right, bool rightIncluded, Set& out,
                              std::uint32_t& limit) {
    smart_ptr<I_Value> key = mBaseValue->Clone(false);
    // Tells whether a key lies beyond the right end; a key equal to an excluded end does. It must
    // not be called without a right bound.
    auto pastRight = [&](I_Value const& k) {
        int c = CompareValueToKey(*right, k);
        return c < 0 || (c == 0 && !rightIncluded);
    };
    // A page whose last key is inside the range goes in whole, its ids
    // copied off the page, without a key read and compared for each pair;
    // the page where the range ends is walked pair by pair.
    RecID ids[kIndexPageSize / 4];
    // newKey starts as true, so the first key is compared as well.
    bool byPages = true, newKey = true;
    // Counts the pairs still to be walked singly on the page where the range or the limit ends; at
    // zero, whole pages are tried again.
    std::uint32_t pairWise = 0;
    RecID r = it.get_RecID();
    while (r != 0 && limit != 0) {
        if (byPages && pairWise == 0) {
            std::uint32_t left = it.get_PairsLeftOnPage(*key);
            // Zero, or more pairs than the buffer holds, turns the whole-page way off for the rest
            // of the walk.
            if (left == 0 || left > kIndexPageSize / 4) {
                byPages = false;
            } else if (left <= limit && (!right || !pastRight(*key))) {
                // With a limit of 100 and 40 pairs left, the page goes in whole and the limit
                // falls to 60. With a limit of 30 the same page is walked pair by pair.
                std::uint32_t n = it.TakePairsLeftOnPage(ids);
                AddRunToSet(out, ids, n);
                limit -= n;
                // The jump passed over keys without reading them, so the key at the new position
                // must be read and compared.
                newKey = true;
                r = it.get_RecID();
                continue;
            } else {
                pairWise = left;
            }
        }
        // Pairs of one key share the answer, so the key is read only when it changes.
        if (right && newKey) {
            it.get_Value(*key);
            if (pastRight(*key)) break;
        }
        AddToSet(out, r);
        --limit;
        if (pairWise) --pairWise;
        r = it.NextPair(&newKey);
    }
}

void Index_Imp::FindRange(I_Value const* left, bool leftIncluded, I_Value const* right, bool rightIncluded,
                          Set& out, std::uint32_t& limit) {
    mGone.Check();
    EnsureHeader();
    mStatistics.Increment(Index_Statistics::kFindRange);
    // A NULL bound is treated as no bound on that side.
    if (left && left->get_IsNull()) left = nullptr;
    if (right && right->get_IsNull()) right = nullptr;
    if (limit == 0 || get_LogicalPageCount() <= mCatalogPageCount) return;
    if (left && right) {
        int c = left->Compare(*right);
        // A range from 7 to 3 is empty, and one from 5 to 5 holds something only when both ends
        // are included.
        if (c > 0 || (c == 0 && !(leftIncluded && rightIncluded))) return;
    }
    smart_ptr<I_IndexIterator> it = MakeNewIndexIterator();
    // Without a left bound the walk starts at the first pair; no pair to start from means nothing
    // is found.
    if (left ? !PositionAt(*it, *left, leftIncluded) : it->FirstPair() == 0) return;
    LoadIterRange(*it, right, rightIncluded, out, limit);
}

smart_ptr<ArraySet> Index_Imp::FindFirstN(std::uint32_t n, bool descending) {
    mGone.Check();
    EnsureHeader();
    smart_ptr<ArraySet> result = new ArraySet(n);
    // Returns an empty set here, not null as the FindAs methods do.
    if (n == 0 || get_LogicalPageCount() <= mCatalogPageCount) return result;
    smart_ptr<I_IndexIterator> it = MakeNewIndexIterator();
    std::vector<RecID> ids;
    if (!descending) {
        for (RecID r = it->FirstPair(); r != 0 && ids.size() < n; r = it->NextPair()) ids.push_back(r);
    } else {
        for (RecID r = it->LastPair(); r != 0 && ids.size() < n; r = it->PrevPair()) ids.push_back(r);
    }
    // The ids are appended in the order of their keys and not sorted by number, so the order of
    // the walk is kept.
    for (RecID r : ids) result->Append(r);
    return result;
}

// ---- diagnosis and dump ---------------------------------------------------------------------

bool Index_Imp::Diagnose(smart_ptr<I_OStream> stream, int level) {
    mGone.Check();
    EVerboseLevel verbose = static_cast<EVerboseLevel>(level);
    bool initialised = get_IsOpen() && get_InventoryPageCount() != 0;
    if (!initialised && get_IsOpen()) {
        try {
            // An open file without inventory pages is given one chance to set up its pages, so
            // that it can be examined. If that throws, the diagnosis reports it as not open.
            InitOnOpen();
            MakeNewPages();
            initialised = true;
        } catch (xException const&) {
            initialised = false;
        }
    }
    DiagnoseReporter reporter(stream, verbose, kObject_Field, String(u"IndexFile"));
    bool ok = false;
    if (initialised) {
        try {
            ok = PageFile::Diagnose(stream, verbose);
        } catch (xException const&) {
            ok = false;
        }
    } else if (stream && reporter.IsWriteAllowed()) {
        stream->put("(!) Page file is not open (corrupted).\n", -1);
    }
    reporter.put_Result(ok);
    return ok;
}

namespace {

// The checks that tie the pages together: keys ascend across pages (the
// pages of a big group repeat their key, with the record ids going on in
// order), no data page is empty, and the header's counts match what the
// pages hold.
class WholeIndexCheck {
public:
    explicit WholeIndexCheck(Index_Imp& index) : mIndex(index) {}

    // Takes the pages in ascending order, as each is compared with the last one that held keys.
    // The facts are moved away at the end, so the caller cannot use them afterwards.
    void Page(std::uint32_t logical, IndexPageFacts& f) {
        Index_Page_Inventory* inv = mIndex.get_Inventory();
        bool big = inv->get_IsPageBig(logical);
        bool continues = big && !inv->get_IsPageFirstBig(logical);
        if (big && !f.mayBeBig) mBigInKind = true;
        // A page that does not continue a group closes the one gathered so far, even when it
        // starts a group of its own.
        if (!continues) EndGroup();
        if (f.keys == 0) {
            mEmptyPage = true;
            return;
        }
        // A continuing page must hold one key, equal to the last key of the page before it. Any
        // other page must begin with a strictly greater key.
        if (continues) {
            if (!mHavePrev || f.keys != 1 || mIndex.CompareKeys(mPrev.lastKey.data(), f.firstKey.data()) != 0)
                mOrder = true;
        } else if (mHavePrev && mIndex.CompareKeys(mPrev.lastKey.data(), f.firstKey.data()) >= 0) {
            mOrder = true;
        }
        if (big) {
            // The ids are gathered over the pages of the group, so that their order is also
            // checked across page ends.
            mSorted = f.sortedLists;
            mGroup.insert(mGroup.end(), f.groupRecIDs.begin(), f.groupRecIDs.end());
        }
        // A continuing page repeats a key already counted: a group over three pages adds 1, 0 and
        // 0.
        mDistinct += f.keys - (continues ? 1 : 0);
        mPairs += f.pairs;
        mPrev = std::move(f);
        mHavePrev = true;
    }

    bool Finish(std::uint32_t distinct, std::uint32_t records, bool pairsAreRecords, smart_ptr<I_OStream> const& stream,
                EVerboseLevel level) {
        // No page follows the last group, so it is judged here.
        EndGroup();
        bool counts = mIndex.ValuesOfKeys(mDistinct) == distinct;
        // Records with NULL keys are counted without a pair, so fewer pairs than records is right:
        // with 100 records, 90 pairs pass and 101 do not.
        bool recordCount = !pairsAreRecords || mPairs <= records;
        if (stream && level > kVerbose_Normal) {
            if (mEmptyPage) stream->put("Data page without pairs. ", -1);
            if (mOrder) stream->put("Keys of neighbouring pages have wrong order. ", -1);
            if (mBigInKind) stream->put("Big page in an index without big groups. ", -1);
            if (mGroupOrder) stream->put("RecIDs of a big group have wrong order. ", -1);
            if (!counts) stream->put("Header DistinctValuesCount is wrong. ", -1);
            if (!recordCount) stream->put("Header RecordCount is below the pairs found. ", -1);
        }
        return counts && recordCount && !mEmptyPage && !mOrder && !mBigInKind && !mGroupOrder;
    }

private:
    void EndGroup() {
        if (mGroup.empty()) return;
        if (mSorted) {
            // Equal neighbours fail too, so 3, 5, 5 is reported as wrong order.
            for (std::size_t i = 1; i < mGroup.size(); ++i)
                if (mGroup[i - 1] >= mGroup[i]) mGroupOrder = true;
        } else {
            // A list in its callers' order holds each record once.
            std::sort(mGroup.begin(), mGroup.end());
            if (std::adjacent_find(mGroup.begin(), mGroup.end()) != mGroup.end()) mGroupOrder = true;
        }
        mGroup.clear();
    }

    Index_Imp& mIndex;
    IndexPageFacts mPrev;
    bool mHavePrev = false;
    std::vector<RecID> mGroup;
    bool mSorted = true;
    std::uint64_t mDistinct = 0, mPairs = 0;
    bool mEmptyPage = false, mOrder = false, mBigInKind = false, mGroupOrder = false;
};

}  // namespace

bool Index_Imp::Diagnose_Pages(smart_ptr<I_OStream> stream, EVerboseLevel level) {
    bool ok = true;
    std::uint32_t n = get_LogicalPageCount();
    // Every index kind makes at least one catalog page.
    if (mCatalogPageCount > n || mCatalogPageCount == 0) {
        if (stream && level >= kVerbose_High) stream->put("Wrong catalog page count. ", -1);
        return false;
    }
    WholeIndexCheck whole(*this);
    // Turns false at the first page that cannot give its facts; the checks across pages are then
    // left out and the single pages decide the result.
    bool keyed = true;
    for (std::uint32_t L = mCatalogPageCount + 1; L <= n; ++L) {
        bool pageOk = false;
        try {
            if (!mDataPage->GoToLogicalPage(L, false)) {
                ok = false;
                break;
            }
            pageOk = mDataPage->Diagnose(stream, level);
            if (pageOk && keyed) {
                IndexPageFacts facts;
                keyed = mDataPage->CollectFacts(facts);
                if (keyed) whole.Page(L, facts);
            }
        } catch (xException const&) {
            pageOk = false;
        }
        ok = ok && pageOk;
        // Without messages to write, the first bad page settles the answer.
        if (!ok && level == kVerbose_None) break;
    }
    // The walk leaves the page object on some page, so its lock is released and the position is
    // not offered to the next search.
    mDataPage->Unlock();
    mCurrentPageValid = false;
    // The pages together are judged only when each one is sound.
    if (ok && keyed)
        ok = whole.Finish(mDistinctValuesCount, mRecordCount, get_PairsAreRecords(), stream, level);
    if (ok && stream && level > kVerbose_Normal) stream->put("OK.", -1);
    return ok;
}

void Index_Imp::DumpTo(smart_ptr<I_OStream> stream) {
    mGone.Check();
    if (!stream) return;
    EnsureHeader();
    smart_ptr<I_IndexIterator> it = MakeNewIndexIterator();
    std::uint32_t n = get_LogicalPageCount();
    for (std::uint32_t L = mCatalogPageCount + 1; L <= n; ++L) {
        // The iterator brings the shared page object to this page, and the dump below reads from
        // there. A page that cannot be attached ends the dump.
        if (!it->AttachToPage(L, true)) break;
        mDataPage->DumpTo(stream);
    }
}

// ---- byte order -----------------------------------------------------------------------------

void Index_Imp::SwapPageBytesToNative(CachePtr<char> page) {
    // Without a swapper the file is in native order and the bytes stay as they are.
    if (mSwapper) mSwapper->SwapToNative(page);
}

void Index_Imp::SwapPageBytesFromNative(CachePtr<char> page) {
    if (mSwapper) mSwapper->SwapFromNative(page);
}

}  // namespace orx

namespace orx {

// Walks the whole index but tests each distinct key once, then takes or skips its records
// together. Returns null when no record was found.
smart_ptr<BitSet> Index_Imp::FindByKeyTest(RecID size, std::function<bool(I_Value const&)> const& test) {
    if (get_DataPageCount() == 0) return nullptr;
    smart_ptr<I_IndexIterator> it = MakeNewIndexIterator();
    smart_ptr<I_Value> key = mBaseValue->Clone(false);
    smart_ptr<BitSet> set(new BitSet(size));
    bool any = false;
    RecID r = it->FirstPair();
    while (r != 0) {
        it->get_Value(*key);
        if (!test(*key)) {
            // The key failed, so its other records are passed over without reading them.
            r = it->NextDistinctValue();
            continue;
        }
        bool newKey = false;
        // The pair at hand already belongs to the accepted key, so it is added before the step.
        // The loop ends on the first pair of the next key, which the outer loop then reads and
        // tests.
        do {
            AddToSet(*set, r);
            any = true;
            r = it->NextPair(&newKey);
        } while (r != 0 && !newKey);
    }
    return any ? set : nullptr;
}

smart_ptr<BitSet> Index_Imp::FindLike(smart_ptr<Predicate_Field const> predicate, RecID size) {
    mGone.Check();
    // No predicate gives null, the same answer as no match.
    if (!predicate) return nullptr;
    return FindByKeyTest(size, [&](I_Value const& key) { return (*predicate)(key); });
}

}  // namespace orx
