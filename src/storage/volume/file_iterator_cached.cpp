/*
 * Copies bytes between a caller's buffer and the pages of a page cache, staying registered on the
 * page that holds the position. The position mPos is the lasting state; the page and its pointers
 * are set together when a page is attached and cleared together when it is left, so a seek costs
 * no loading. Reads and writes walk page by page, and long reads of uncached whole pages go
 * straight to the file. Writes have the page marked dirty before its bytes change and extend the
 * file's length afterwards. A per-thread counter lets a commit hold back the flush of single
 * files.
 */
#include "storage/volume/file_iterator_cached.h"

#include <algorithm>
#include <cstring>

#include "kernel/errors/exceptions.h"
#include "storage/volume/caches.h"
#include "storage/volume/i_page_cache_file.h"
#include "zshared/threads/diagnose_lock.h"

namespace orx {

namespace {

// Clears the offset within a page, which works only while kPageSize is a power of two. With pages
// of 4096 bytes, position 5000 gives page position 4096 and leaves offset 904.
constexpr std::uint64_t kPageMask = ~std::uint64_t(kPageSize - 1);

// Short copies skip the call to memcpy.
inline void CopyBytes(char* to, char const* from, std::uint32_t n) {
    if (n < 4) {
        for (std::uint32_t i = 0; i < n; ++i) to[i] = from[i];
    } else {
        std::memcpy(to, from, n);
    }
}

}  // namespace

FileIterator_Cached_Base::FileIterator_Cached_Base(smart_ptr<I_File> file,
                                                   smart_ptr<File_Aspect_Cached> aspect)
    : FileIterator_imp(std::move(file), kPosBegin), mAspect(std::move(aspect)) {
    // Without an aspect the cache stays null, and the methods that link pages use it unchecked;
    // CreateCachedIterator turns such files away first.
    mCache = mAspect ? mAspect->get_Cache() : nullptr;
}

FileIterator_Cached_Base::~FileIterator_Cached_Base() {
    StDiagnoseMTLock lock;
    try {
        if (mFile) mFile->Flush();
    } catch (...) {
        // Nothing can report it from here.
    }
    // Stands outside the try so that it runs after a failed flush too: the page must not keep a
    // destroyed iterator in its list.
    UnlinkFromPage();
}

void FileIterator_Cached_Base::FailAccess_(char const* what) const {
    throw xFeatureError(0xA000, String("This iterator cannot "), String(what));
}

// Needs the former page already unlinked, or that page would go on listing this iterator. mPos
// must lie inside the new page, since mCurrent is worked out from the difference.
void FileIterator_Cached_Base::Attach_(PageHeader* page) {
    mCache->AddIterator(page, this);
    mPage = page;
    mPageStart = mCache->PtrOf_(page);
    mPageEnd = mPageStart + kPageSize;
    mPageNumber = mCache->IndexOf_(page);
    mCurrent = mPageStart + (mPos - page->mPosition);
}

void FileIterator_Cached_Base::UnlinkFromPage() {
    if (!mPage) return;
    mCache->RemoveIterator(mPage, this);
    mPage = nullptr;
    // Forgetting the mark makes the next write mark its page again, even if the cache hands back
    // the same header. mPos survives, so the page can be found again.
    mMarked = nullptr;
    mPageStart = mPageEnd = mCurrent = nullptr;
    mPageNumber = 0;
}

void FileIterator_Cached_Base::LinkToPage(EZAccessType access) {
    std::uint64_t pagePos = mPos & kPageMask;
    if (mPage && mPage->mPosition == pagePos) {
        mCurrent = mPageStart + (mPos - pagePos);
        return;
    }
    // Comes before the limit check, which may free all the file's pages, this one among them.
    UnlinkFromPage();
    CheckPageLimit();
    Attach_(mCache->GetPage_(mAspect.get(), pagePos, access == kZAccessRead));
}

// Takes the next page from the linked one, so a page must be linked, and the caller must have
// moved mPos on to the boundary first: Attach_ derives mCurrent from it.
void FileIterator_Cached_Base::LinkToNextPage(EZAccessType access) {
    PageHeader* current = mPage;
    File_Aspect_Cached* aspect = current->mAspect;
    std::uint64_t next = current->mPosition + kPageSize;
    UnlinkFromPage();
    Attach_(mCache->GetPage_(aspect, next, access != kZAccessWrite));
}

void FileIterator_Cached_Base::LinkToPageReadingOn_() {
    std::uint64_t pagePos = mPos & kPageMask;
    bool next = mPage && mPage->mPosition + kPageSize == pagePos;
    unsigned int ahead = ReadAheadPages_();
    // Reads ahead only with no page linked or when moving to the adjacent page. Forms with a page
    // limit answer 0 pages and go through the virtual links, which keep the limit; the path below
    // does not check it.
    if (ahead == 0 || (mPage && !next)) {
        if (next) {
            LinkToNextPage(kZAccessRead);
        } else {
            LinkToPage(kZAccessRead);
        }
        return;
    }
    UnlinkFromPage();
    Attach_(mCache->GetPageReadingAhead_(mAspect.get(), pagePos, ahead));
}

std::uint32_t FileIterator_Cached_Base::Read(char* buffer, std::uint32_t n) {
    StDiagnoseMTLock lock;
    // mReadEnd starts as all ones, so a first read at an ordinary position is not taken for
    // sequential.
    bool sequential = mPos == mReadEnd;
    std::uint32_t asked = n;
    if (mPage && mPage->mPosition == (mPos & kPageMask)) {
        mCache->BringToFront_(mPage);
        mCurrent = mPageStart + (mPos - mPage->mPosition);
    } else {
        if (std::uint32_t direct = n >= kDirectReadBytes ? ReadPastCache_(buffer, n) : 0) {
            buffer += direct;
            mPos += direct;
            n -= direct;
            if (n == 0) {
                mReadEnd = mPos;
                return asked;
            }
        }
        if (sequential) {
            LinkToPageReadingOn_();
        } else {
            LinkToPage(kZAccessRead);
        }
    }
    // A read that ends exactly at the page's end does not enter the loop, so the next page is not
    // loaded until a later read needs it.
    while (mCurrent + n > mPageEnd) {
        auto k = static_cast<std::uint32_t>(mPageEnd - mCurrent);
        CopyBytes(buffer, mCurrent, k);
        buffer += k;
        mPos += k;
        n -= k;
        // mPos is now on a page boundary, which a direct read requires, so a long read may leave
        // the cache even if it began mid-page.
        if (std::uint32_t direct = n >= kDirectReadBytes ? ReadPastCache_(buffer, n) : 0) {
            buffer += direct;
            mPos += direct;
            n -= direct;
            if (n == 0) {
                mReadEnd = mPos;
                return asked;
            }
        }
        LinkToPageReadingOn_();
    }
    CopyBytes(buffer, mCurrent, n);
    mCurrent += n;
    mPos += n;
    mReadEnd = mPos;
    return asked;
}

// With 4096-byte pages the least direct read is 65536 bytes. Asking for 70000 at 8192 covers 17
// whole pages, up to 77824; if the cache holds the page at 40960, only 32768 bytes remain before
// it and the answer is 0.
std::uint32_t FileIterator_Cached_Base::ReadPastCache_(char* buffer, std::uint32_t n) {
    if (ReadAheadPages_() == 0 || (mPos & ~kPageMask) != 0) return 0;
    // Pages the cache would change on the way (ciphers, byte order) must
    // pass through it.
    if (I_PageCacheFile* traits = mAspect->get_PageCacheFile();
        traits && (traits->DetectIfSwap() || traits->GetEncryptorRequired() || traits->GetEncryptor(0) ||
                   traits->GetEncryptor(1)))
        return 0;
    std::uint64_t length = mFile->get_Length();
    if (mPos >= length) return 0;
    // Whole pages up to the first one the cache holds (its bytes may be newer
    // than the file's) and the file's end.
    std::uint64_t stop = mPos + (n & ~(kPageSize - 1));
    auto const& pages = mAspect->get_Pages();
    if (auto it = pages.lower_bound(mPos); it != pages.end()) stop = std::min(stop, it->first);
    // A partly filled last page is left to the cache. mPos is aligned and below the length, so
    // this never falls under mPos.
    stop = std::min(stop, length & kPageMask);
    if (stop < mPos + kDirectReadBytes) return 0;
    auto want = static_cast<std::uint32_t>(stop - mPos);
    UnlinkFromPage();
    std::uint32_t got = mFile->Read(buffer, mPos, want);
    // After a short read the caller fetches the rest through the cache.
    return std::min(got, want);
}

std::uint32_t FileIterator_Cached_Base::Write(char const* buffer, std::uint32_t n) {
    StDiagnoseMTLock lock;
    // Dirty before the first byte changes: the journal takes the old bytes.
    // A page this iterator marked, none turned clean since, is dirty still.
    std::uint64_t cleanings = mCache->get_Cleanings();
    if (mPage && mPage->mPosition == (mPos & kPageMask)) {
        mCache->BringToFront_(mPage);
        // If the mark was made at count 7 and a page has since turned clean, the count is 8 and
        // the page is marked again. The count is read before marking, so a cleaning during the
        // mark also shows.
        if (mMarked == mPage && mMarkedAt == cleanings) {
            Cache::NoteChangeOfDirtyPage();
        } else {
            mCache->SetPageDirty(mPageNumber);
            mMarked = mPage;
            mMarkedAt = cleanings;
        }
        mCurrent = mPageStart + (mPos - mPage->mPosition);
    } else {
        LinkToPage(kZAccessWrite);
        mMarked = mPage;
        mMarkedAt = cleanings;
    }
    std::uint32_t asked = n;
    while (mCurrent + n > mPageEnd) {
        auto k = static_cast<std::uint32_t>(mPageEnd - mCurrent);
        CopyBytes(mCurrent, buffer, k);
        buffer += k;
        mPos += k;
        n -= k;
        // The copy ran to the page's end, so the page is full; this must be set before the link
        // moves mPage on.
        mPage->mByteCount = kPageSize;
        cleanings = mCache->get_Cleanings();
        LinkToNextPage(kZAccessWrite);
        mMarked = mPage;
        mMarkedAt = cleanings;
    }
    CopyBytes(mCurrent, buffer, n);
    mCurrent += n;
    mPos += n;
    std::uint64_t filled = mPos - mPage->mPosition;
    // The count only grows: with 300 bytes held, 50 written at offset 100 leave 300, while 50 at
    // offset 280 make it 330.
    if (mPage->mByteCount != kPageSize && filled > mPage->mByteCount)
        mPage->mByteCount = static_cast<std::uint32_t>(filled);
    mFile->EnsureLength(mPos, false);
    return asked;
}

// Offsets may come in any order; cells lie packed, `width` bytes apart. The position ends after
// the last cell given, not the highest one.
void FileIterator_Cached_Base::WriteCells(std::uint64_t const* offsets, std::size_t count, char const* cells,
                                          std::uint32_t width) {
    StDiagnoseMTLock lock;
    // The page the last cell's own write left linked, marked dirty by that
    // write: the cells after it that lie wholly inside it are copied in,
    // since nothing between them can write it back or drop it.
    PageHeader* marked = nullptr;
    std::uint64_t end = 0;
    for (std::size_t k = 0; k < count; ++k, cells += width) {
        std::uint64_t const at = offsets[k];
        end = std::max(end, at + width);
        if (marked && marked == mPage && at >= mPage->mPosition && at < mPage->mPosition + kPageSize) {
            auto const here = static_cast<std::uint32_t>(std::min<std::uint64_t>(width, mPage->mPosition + kPageSize - at));
            mCurrent = mPageStart + (at - mPage->mPosition);
            CopyBytes(mCurrent, cells, here);
            mCurrent += here;
            mPos = at + here;
            std::uint64_t const filled = mPos - mPage->mPosition;
            if (mPage->mByteCount != kPageSize && filled > mPage->mByteCount)
                mPage->mByteCount = static_cast<std::uint32_t>(filled);
            // An 8-byte cell at 8188, with 4096-byte pages, puts 4 bytes here and sends 4 through
            // Write, which links and marks the page at 8192.
            if (here == width) continue;
            // The rest of the cell starts the next page.
            Write(cells + here, width - here);
        } else {
            mPos = at;
            Reposition_();
            Write(cells, width);
        }
        marked = mPage;
    }
    // Cells copied directly skipped the length update in Write, so the furthest end is applied
    // once here.
    if (count != 0) mFile->EnsureLength(end, false);
}

// Must follow each change of mPos. A position on another page only unlinks; the new page is
// fetched at the next read, write or lock.
void FileIterator_Cached_Base::Reposition_() {
    if (!mPage) return;
    if (mPage->mPosition == (mPos & kPageMask)) {
        mCurrent = mPageStart + (mPos - mPage->mPosition);
    } else {
        UnlinkFromPage();
    }
}

void FileIterator_Cached_Base::put_Pos(std::uint64_t pos) {
    StDiagnoseMTLock lock;
    mPos = pos;
    Reposition_();
}

void FileIterator_Cached_Base::SeekToBegin() { put_Pos(0); }

// Stops at 0, as the unsigned difference would wrap: 25 back from position 10 gives 0. Seeking
// forward has no such bound at the file's end.
void FileIterator_Cached_Base::SeekBack(std::uint64_t n) { put_Pos(n > mPos ? 0 : mPos - n); }

void FileIterator_Cached_Base::SeekForward(std::uint64_t n) { put_Pos(mPos + n); }

void FileIterator_Cached_Base::SeekToEnd() {
    StDiagnoseMTLock lock;
    mPos = mFile->get_Length();
    // A length that is an exact multiple of the page size belongs to the page after the last full
    // one, so the iterator unlinks.
    if (mPage && mPage->mPosition == (mPos & kPageMask)) {
        mCurrent = mPageStart + mPage->mByteCount;
    } else {
        UnlinkFromPage();
    }
}

namespace {
// A counter rather than a flag, so that guards can nest: the end of an inner one leaves the outer
// in force. A guard built with false changes nothing and does not switch an outer one off.
thread_local int tWriteBackAtCommit = 0;
}  // namespace

StWriteBackAtCommit::StWriteBackAtCommit(bool on) : mOn(on) {
    if (mOn) ++tWriteBackAtCommit;
}
StWriteBackAtCommit::~StWriteBackAtCommit() {
    if (mOn) --tWriteBackAtCommit;
}
bool StWriteBackAtCommit::get_IsOn() { return tWriteBackAtCommit > 0; }

void FileIterator_Cached_Base::Flush() {
    StDiagnoseMTLock lock;
    // The temporary volume's cache is not flushed at a commit.
    if (StWriteBackAtCommit::get_IsOn() && (mCache == gCache || mCache == gCache2 || mCache == gCache3)) return;
    if (mAspect->get_DirtyPageCount() > 0) mCache->Flush(mAspect.get(), false);
}

// Locks one page whatever count is asked for, and the pointer starts at the page's first byte, not
// at mPos.
CachePtr<char> FileIterator_Cached_Base::Lock(EZAccessType access, unsigned int) {
    StDiagnoseMTLock lock;
    if (!mPage || mPage->mPosition != (mPos & kPageMask)) LinkToPage(access);
    mLockedCount = mAspect->LockPages_(mPage, 1, true);
    return CachePtr<char>(mPageStart, kPageSize, mPage);
}

void FileIterator_Cached_Base::Unlock(CachePtr<char>& ptr) {
    StDiagnoseMTLock lock;
    if (mLockedCount > 0) --mLockedCount;
    // The pointer's own page comes first, because the iterator may have moved since the lock.
    PageHeader* page = ptr.get_CurrentPageHeader() ? ptr.get_CurrentPageHeader() : mPage;
    if (page) mCache->SetPageNotLocked_(mCache->IndexOf_(page));
}

void FileIterator_Cached_Base::OnFileClose() {
    StDiagnoseMTLock lock;
    UnlinkFromPage();
}

void FileIterator_Cached_Base::OnChangeFileLength(std::uint64_t newLength) {
    StDiagnoseMTLock lock;
    // Compares with the file's present length, so this has to run before the length changes;
    // growth frees no pages.
    if (mFile->get_Length() > newLength) mCache->FreePagesPastLengthOf(mAspect, newLength);
    UnlinkFromPage();
}

// Odd kinds have no page limit, even ones do. A limited form starts with limit 0, which any page
// count reaches, so until it is raised every limit check drops the file's pages.
smart_ptr<I_FileIterator> CreateCachedIterator(smart_ptr<I_File> file, unsigned int kind) {
    smart_ptr<File_Aspect_Cached> aspect = Get_Aspect_Cached(file);
    if (!aspect || !aspect->get_Cache()) return nullptr;
    switch (kind) {
        case 1: return smart_ptr<I_FileIterator>(new FileIterator_Cached_1(file, aspect));
        case 2: return smart_ptr<I_FileIterator>(new FileIterator_Cached_2(file, aspect));
        case 3: return smart_ptr<I_FileIterator>(new FileIterator_Cached_3(file, aspect));
        case 4: return smart_ptr<I_FileIterator>(new FileIterator_Cached_4(file, aspect));
        case 5: return smart_ptr<I_FileIterator>(new FileIterator_Cached_5(file, aspect));
        case 6: return smart_ptr<I_FileIterator>(new FileIterator_Cached_6(file, aspect));
        default: return nullptr;
    }
}

}  // namespace orx
