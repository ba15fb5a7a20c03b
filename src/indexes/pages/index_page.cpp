#include "indexes/pages/index_page.h"

#include <cstring>

#include "indexes/index_imp.h"
#include "kernel/errors/exceptions.h"

namespace orx {

namespace {
// Splits that make no room for a pair that fits an empty page mean a
// damaged page: stop instead of growing the file without end.
constexpr int kMaxSplits = 8;
}  // namespace

Index_Page_imp::Index_Page_imp(Index_Imp* index, std::uint16_t headerSize)
    : Page(index, headerSize), mIndex(index), mKeySize(index->get_KeySize()) {}

bool Index_Page_imp::GoToLogicalPage(std::uint32_t logical, bool) {
    Index_Statistics& stats = mIndex->Statistics();
    stats.Increment(Index_Statistics::kLoadPage);
    if (logical == mLogicalIndex && logical != 0) {
        stats.Increment(Index_Statistics::kLoadPageSame);
        if (!mIndex->get_CurrentPageValid()) {
            mIndex->put_CurrentPageValid(true);
        } else if (!get_IsUndefined() && get_IsLocked()) {
            // A visit whose lock failed left no page bytes: it goes again.
            if (!mIndex->KeyPointKnown(logical)) mIndex->LearnKeyPoint(logical, FirstKeyBytes());
            return true;
        }
    }
    if (!Page::GoToLogicalPage(logical, false)) return false;
    if (logical > mIndex->CatalogPages() && !mIndex->KeyPointKnown(logical))
        mIndex->LearnKeyPoint(logical, FirstKeyBytes());
    return true;
}

void Index_Page_imp::RelearnKeyPoint() {
    if (mLogicalIndex > mIndex->CatalogPages() && !get_IsUndefined())
        mIndex->LearnKeyPoint(mLogicalIndex, FirstKeyBytes());
}

void Index_Page_imp::MarkDirty() {
    mIndex->NoteChange();
    mIndex->ForgetKeyPoint(mLogicalIndex);
    UpgradeLockToWrite();
}

void Index_Page_imp::ForgetPhysicalPage(std::uint32_t) { mIndex->NoteChange(); }

void Index_Page_imp::ForgetAllPages() { mIndex->NoteChange(); }

void Index_Page_imp::OnNewLogicalPage(std::uint32_t logical) {
    // The page object stays on its physical page, whose logical number
    // moves up when a page is inserted at or before it.
    if (mLogicalIndex != 0 && mLogicalIndex >= logical) ++mLogicalIndex;
    mIndex->put_CurrentPageValid(false);
}

bool Index_Page_imp::DontSplitContents(TIndexContext& ctx) {
    if (mLogicalIndex != mFile->get_LogicalPageCount()) return false;
    Compare(ctx);
    return ctx.CompareResult == 1;
}

void Index_Page_imp::LetGoBeforeTheFileGrows() {
    if (get_LockCount() != 0) Unlock();
}

void Index_Page_imp::AppendPageToGroup(bool) {
    std::uint32_t next = mLogicalIndex + 1;
    LetGoBeforeTheFileGrows();
    mIndex->InsertLogicalPage(next);
    if (!GoToLogicalPage(next, false)) mIndex->ThrowDamagedPage();
    MarkDirty();
    std::memset(mData, 0, kPageSize);
    SetMorePointers();
}

bool Index_Page_imp::NeedToJoin(TIndexContext&) {
    return double(get_EmptySpace()) > 0.8 * kPageSize && mLogicalIndex > mIndex->CatalogPages() + 1;
}

bool Index_Page_imp::CanBeAppended() {
    std::uint32_t L = mLogicalIndex;
    if (L <= mIndex->CatalogPages() + 1) return false;
    if (!GoToLogicalPage(L - 1, false)) mIndex->ThrowDamagedPage();
    bool room = double(get_EmptySpace()) >= 0.4 * kPageSize;
    if (!GoToLogicalPage(L, false)) mIndex->ThrowDamagedPage();
    return room;
}

void Index_Page_imp::DumpTo(smart_ptr<I_OStream> stream) {
    stream->put(std::string(79, '-').c_str(), -1);
    stream->put("\nLogicalIndex  = ", -1);
    stream->put(static_cast<unsigned int>(mLogicalIndex));
    stream->put("\nPhysicalIndex = ", -1);
    stream->put(static_cast<unsigned int>(mPhysicalIndex));
    stream->put("\n\n", -1);
}

void Index_Page_imp::AddPair(TIndexContext& ctx) {
    if (!ctx.PlaceKnown) {
        if (!ctx.PlaceFound) SearchPlaceOfValueInArray(ctx);
        RefuseDuplicate(ctx);
        if (ctx.HeldRecID != 0) return;
        if (ctx.RefuseHeldPair && HoldsPair(ctx)) {
            ctx.PairWasHeld = true;
            return;
        }
    }
    int splits = 0;
    while (get_EmptySpace() < CalcRequiredSpace(ctx)) {
        if (++splits > kMaxSplits) mIndex->ThrowDamagedPage();
        Split(ctx);
        if (!ctx.PlaceKnown) SearchPlaceOfValueInArray(ctx);
    }
    MarkDirty();
    AddToCurrentPage(ctx);
}

void Index_Page_imp::DeletePair(TIndexContext& ctx) {
    MarkDirty();
    DeleteFromCurrentPage(ctx);
    TryToJoin(ctx);
}

bool Index_Page_imp::MoveOtherKeyToNewPage(TIndexContext& ctx) {
    if (get_ValuesCount() != 1) return false;
    char const* key = FirstKeyBytes();
    if (!key) return false;
    int c = mIndex->CompareToKey(*ctx.Value, key);
    if (c == 0) return false;
    std::uint32_t at = c < 0 ? mLogicalIndex : mLogicalIndex + 1;
    LetGoBeforeTheFileGrows();
    mIndex->InsertLogicalPage(at);
    if (!GoToLogicalPage(at, false)) mIndex->ThrowDamagedPage();
    MarkDirty();
    std::memset(mData, 0, kPageSize);
    SetMorePointers();
    ctx.CompareResult = TIndexContext::kNotCompared;
    ctx.PlaceKnown = false;
    return true;
}

void Index_Page_imp::Split(TIndexContext& ctx) {
    // Splitting a page of one key for another key would make the one key a
    // group and file the other key's record in that group.
    if (MoveOtherKeyToNewPage(ctx)) return;
    if (DontSplitContents(ctx)) {
        AppendPageToGroup(true);
        ctx.PlaceKnown = true;
        return;
    }
    std::vector<char> copy(mData, mData + kPageSize);
    std::uint32_t L = mLogicalIndex;
    AppendPageToGroup(false);
    MoveHalfOfContents(copy.data());
    SetMorePointers();
    if (!GoToLogicalPage(L, false)) mIndex->ThrowDamagedPage();
    MarkDirty();
    std::memcpy(mData, copy.data(), kPageSize);
    SetMorePointers();
    ctx.CompareResult = TIndexContext::kNotCompared;
    Compare(ctx);
    if (ctx.CompareResult > 0 && !GoToLogicalPage(L + 1, false)) mIndex->ThrowDamagedPage();
}

bool Index_Page_imp::LoadDataFromNextPage() {
    std::uint32_t L = mLogicalIndex;
    if (L <= mIndex->CatalogPages() || L >= mFile->get_LogicalPageCount() || !get_MayJoin()) return false;
    std::uint32_t room = get_EmptySpace();
    if (!GoToLogicalPage(L + 1, false)) mIndex->ThrowDamagedPage();
    bool fits = get_MayJoin() && kPageSize - get_EmptySpace() - mHeaderSize <= room;
    if (fits) {
        std::vector<char> copy(mData, mData + kPageSize);
        // As a join does: the page that goes is cleared first, so none of
        // its bytes survive in the file.
        MarkDirty();
        std::memset(mData, 0, kPageSize);
        SetMorePointers();
        if (!GoToLogicalPage(L, false)) mIndex->ThrowDamagedPage();
        MarkDirty();
        MoveContentsTo(copy.data());
        Unlock();
        mFile->DeleteLogicalPage(L + 1);
        MakeUndefined();
    }
    if (!GoToLogicalPage(L, false)) mIndex->ThrowDamagedPage();
    return fits;
}

void Index_Page_imp::TryToJoin(TIndexContext& ctx) {
    std::uint32_t L = mLogicalIndex;
    if (get_ValuesCount() == 0 && get_RecIDsCount() == 0) {
        Unlock();
        mFile->DeleteLogicalPage(L);
        MakeUndefined();
        return;
    }
    if (!NeedToJoin(ctx) || !CanBeAppended()) return;
    std::vector<char> copy(mData, mData + kPageSize);
    MarkDirty();
    std::memset(mData, 0, kPageSize);
    SetMorePointers();
    if (!GoToLogicalPage(L - 1, false)) mIndex->ThrowDamagedPage();
    MarkDirty();
    MoveContentsTo(copy.data());
    Unlock();
    mFile->DeleteLogicalPage(L);
    MakeUndefined();
}

}  // namespace orx
