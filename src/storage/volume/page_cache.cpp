#include "storage/volume/page_cache.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

#include "kernel/errors/exceptions.h"
#include "kernel/encryption/i_encryptor.h"
#include "kernel/logs/statistics.h"
#include "storage/volume/file_aspect_byte_swapped.h"
#include "storage/volume/file_aspect_cached.h"
#include "storage/volume/file_iterator_cached.h"
#include "storage/volume/i_page_cache_file.h"
#include "zshared/threads/diagnose_lock.h"

namespace orx {

FlushAllRBJournalsFn gpFlushAllRBJournals = nullptr;

void FlushAllRBJournals_alg() {
    if (FlushAllRBJournalsFn fn = gpFlushAllRBJournals) fn();
}

namespace {

constexpr std::uint32_t kErrNoFreePage = 0x53503;
constexpr std::uint32_t kErrEncryptionKey = 0x61502;

// Takes a page-set mutex, only while a multi-threaded diagnose runs.
class StSetLock {
public:
    explicit StSetLock(std::recursive_mutex& m)
        : mMutex(gKernelInDiagnoseMTMode.load(std::memory_order_relaxed) ? &m : nullptr) {
        if (mMutex) mMutex->lock();
    }
    ~StSetLock() {
        if (mMutex) mMutex->unlock();
    }
    StSetLock(StSetLock const&) = delete;
    StSetLock& operator=(StSetLock const&) = delete;

private:
    std::recursive_mutex* mMutex;
};

// Page-aligned scratch for pages on their way to disk or the journal.
alignas(64) thread_local char tScratch[kPageSize];

}  // namespace

void Cache::FreeData::operator()(char* p) const noexcept { munmap(p, bytes); }

Cache::Cache(unsigned int bytes, unsigned int pageSize, CacheType kind)
    : mKind(kind),
      mPageSize(pageSize ? pageSize : kPageSize),
      mPageCount(bytes / (pageSize ? pageSize : kPageSize) + 1),
      mFreeCount(mPageCount),
      mFreeSet(mPageCount),
      mDirtySet(mPageCount),
      mLockedSet(mPageCount) {
    mTotalSize = std::uint64_t(mPageCount) * mPageSize;
    std::size_t dataBytes = std::size_t(mPageCount) * kPageSize;
    // Anonymous mapped memory: page aligned, zero, and taken from the system
    // only as pages are first used, so a large cache costs nothing until it
    // fills. Free pages are taken lowest first, so the used part stays dense.
    void* data = mmap(nullptr, dataBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) throw std::bad_alloc();
    mData = std::unique_ptr<char, FreeData>(static_cast<char*>(data), FreeData{dataBytes});
    // A page's iterator list takes its memory when a first iterator stands
    // on the page, not here.
    mHeaders.reset(new PageHeader[mPageCount]);
    mFreeSet.IncludeAll();
    // The newest quarter of a cache is far from the end the pages are freed
    // from (a quarter at most at a time); a small cache keeps its order exact.
    mYoungLinks = mPageCount >= 1024 ? mPageCount / 4 : 0;
}

Cache::~Cache() {
    // Files may outlive the cache; their aspects must not reach into it.
    for (unsigned int i = 0; i < mPageCount; ++i) {
        File_Aspect_Cached* aspect = mHeaders[i].mAspect;
        if (aspect && aspect->get_Cache() == this) aspect->OnCacheDestroyed();
    }
}

Cache::Counters Cache::get_Counters() const {
    return {mRequests.load(), mReadRequests.load(), mWriteRequests.load(), mHits.load(),
            mNewPages.load(), mPagesRead.load(),    mPagesWritten.load(),  mPagesReadAhead.load()};
}

bool Cache::IsPageDirty(unsigned int page) const { return mDirtySet.Contains(page); }
bool Cache::IsPageLocked(unsigned int page) const { return mLockedSet.Contains(page); }

bool Cache::Invariant_() const {
    std::uint64_t req = mRequests.load();
    return req == mReadRequests.load() + mWriteRequests.load() &&
           req == mHits.load() + mNewPages.load() + mPagesRead.load();
}

// ---- LRU ----------------------------------------------------------------------

void Cache::LinkAtHead_(PageHeader* page) {
    page->mLinkedAt = ++mLinks;
    page->mNewer = nullptr;
    page->mOlder = mHead;
    if (mHead) mHead->mNewer = page;
    mHead = page;
    if (!mTail) mTail = page;
}

void Cache::UnlinkFromLru_(PageHeader* page) {
    if (page == mHead) mHead = page->mOlder;
    if (page == mTail) mTail = page->mNewer;
    if (page->mOlder) page->mOlder->mNewer = page->mNewer;
    if (page->mNewer) page->mNewer->mOlder = page->mOlder;
    page->mOlder = page->mNewer = nullptr;
}

void Cache::BringToFront_(PageHeader* page) {
    if (page == mHead) return;
    // Only pages linked at the head go before it, so a page linked fewer
    // than mYoungLinks links ago is still among the newest; moving it
    // again would touch three page headers at scattered places on every
    // visit for no change in what is freed first.
    if (mLinks - page->mLinkedAt < mYoungLinks) return;
    if (gKernelInDiagnoseMTMode.load(std::memory_order_relaxed)) {
        std::unique_lock<std::recursive_mutex> lock(GetDiagnoseMTLock(), std::try_to_lock);
        if (!lock.owns_lock()) return;
        UnlinkFromLru_(page);
        LinkAtHead_(page);
        return;
    }
    UnlinkFromLru_(page);
    LinkAtHead_(page);
}

// ---- requests -------------------------------------------------------------------

PageHeader* Cache::GetPage_(File_Aspect_Cached* aspect, std::uint64_t position, bool forRead) {
    StDiagnoseMTLock lock;
    position &= ~std::uint64_t(kPageSize - 1);  // pages start on page boundaries
    PageHeader* page = CheckPageExists_(aspect, position, forRead, aspect->GetCachedPage(position));
    if (page->mByteCount) SwapBytesToNative_(page);
    return page;
}

PageHeader* Cache::GetNextPage(PageHeader* page, bool forRead) {
    return GetPage_(page->mAspect, page->mPosition + kPageSize, forRead);
}

PageHeader* Cache::CheckPageExists_(File_Aspect_Cached* aspect, std::uint64_t position, bool forRead,
                                    PageHeader* cached) {
    PageHeader* page = cached;
    if (page) {
        BringToFront_(page);
        mHits.fetch_add(1, std::memory_order_relaxed);
    } else {
        MakeRoom_();
        page = AllocatePage_(aspect, position);
        bool loaded = false;
        try {
            loaded = LoadPage_(page);
        } catch (xEncryptionError const&) {
            throw;  // the page is dropped already
        } catch (...) {
            aspect->UnregisterPage(page);
            FreePage(page, false);
            throw;
        }
        if (!loaded) {
            mNewPages.fetch_add(1, std::memory_order_relaxed);
            gKernelStatistics.Increment(kKS_CacheNewPages);
        }
    }
    CountRequest_(page, forRead);
    return page;
}

void Cache::CountRequest_(PageHeader* page, bool forRead) {
    mRequests.fetch_add(1, std::memory_order_relaxed);
    if (forRead) {
        mReadRequests.fetch_add(1, std::memory_order_relaxed);
        gKernelStatistics.Increment(kKS_CacheRequestRead);
    } else {
        mWriteRequests.fetch_add(1, std::memory_order_relaxed);
        gKernelStatistics.Increment(kKS_CacheRequestWrite);
        SetPageDirty(IndexOf_(page));
    }
}

void Cache::MakeRoom_() {
    if (mFreeCount.load() != 0) return;
    std::uint64_t busy = std::max(mDirtyCount.load(), mLockedCount.load());
    double share = double(busy) / double(mPageCount);
    FreePages_(mDirtyCount.load() != 0 && share < 0.3 ? 1 : mPageCount / 4);
}

PageHeader* Cache::GetPageReadingAhead_(File_Aspect_Cached* aspect, std::uint64_t position, unsigned int ahead) {
    StDiagnoseMTLock lock;
    position &= ~std::uint64_t(kPageSize - 1);
    PageHeader* cached = aspect->GetCachedPage(position);
    I_File* file = aspect->get_File();
    I_PageCacheFile* traits = aspect->get_PageCacheFile();
    // A file whose pages must be decrypted by a key it lacks fails on its
    // first page, as a single load does.
    bool keyMissing = traits && traits->GetEncryptorRequired() && !traits->GetEncryptor(0) && !traits->GetEncryptor(1);
    if (cached || ahead == 0 || !file || keyMissing) return GetPage_(aspect, position, true);
    MakeRoom_();
    std::uint64_t length = file->get_Length();
    unsigned int limit = std::min({ahead + 1, kMaxReadAhead + 1, mFreeCount.load()});
    PageHeader* pages[kMaxReadAhead + 1];
    if (limit < 2 || position + kPageSize >= length) return GetPage_(aspect, position, true);
    // Up to the next cached page, the file's end and the limit.
    auto const& registered = aspect->get_Pages();
    auto nextCached = registered.upper_bound(position);
    std::uint64_t stop = std::min(length, position + std::uint64_t(limit) * kPageSize);
    if (nextCached != registered.end()) stop = std::min(stop, nextCached->first);
    auto count = static_cast<unsigned int>((stop - position + kPageSize - 1) / kPageSize);
    if (count == 1) return GetPage_(aspect, position, true);
    // Side by side in page memory when the free pages allow it: the read then
    // lands in the pages themselves.
    unsigned int run = FindFreeRun_(count);
    for (unsigned int i = 0; i < count; ++i)
        pages[i] = AllocatePage_(aspect, position + std::uint64_t(i) * kPageSize, run ? run + i : 0);
    aspect->NoteRun(pages, LoadRun_(pages, count));
    PageHeader* page = pages[0];
    mPagesRead.fetch_add(1, std::memory_order_relaxed);
    CountRequest_(page, true);
    if (page->mByteCount) SwapBytesToNative_(page);
    return page;
}

unsigned int Cache::LoadRun_(PageHeader** pages, unsigned int count) {
    File_Aspect_Cached* aspect = pages[0]->mAspect;
    I_PageCacheFile* traits = aspect->get_PageCacheFile();
    bool swap = traits && traits->DetectIfSwap();
    for (unsigned int i = 0; i < count; ++i) {
        aspect->RegisterPage(pages[i]);
        pages[i]->mNeedsSwap = swap;
    }
    std::uint64_t position = pages[0]->mPosition;
    I_File* file = aspect->get_File();
    std::uint64_t length = file->get_Length();
    auto total = static_cast<std::uint32_t>(std::min<std::uint64_t>(length - position, std::uint64_t(count) * kPageSize));
    // Pages taken one after another from the free set usually lie side by
    // side: then the read lands in them directly.
    bool contiguous = true;
    for (unsigned int i = 1; i < count && contiguous; ++i) contiguous = pages[i] == pages[0] + i;
    char* target = PtrOf_(pages[0]);
    if (!contiguous) {
        if (!mRunBuffer) mRunBuffer.reset(new char[std::size_t(kMaxReadAhead + 1) * kPageSize]);
        target = mRunBuffer.get();
    }
    std::uint32_t got = 0;
    try {
        got = file->Read(target, position, total);
    } catch (...) {
        for (unsigned int i = 0; i < count; ++i) {
            aspect->UnregisterPage(pages[i]);
            FreePage(pages[i], false);
        }
        throw;
    }
    if (got > total) got = total;  // never trust a count beyond what was asked
    unsigned int kept = count;
    for (unsigned int i = 0; i < count; ++i) {
        PageHeader* page = pages[i];
        std::uint64_t at = std::uint64_t(i) * kPageSize;
        auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(total - at, kPageSize));
        std::uint32_t have = got > at ? static_cast<std::uint32_t>(std::min<std::uint64_t>(got - at, kPageSize)) : 0;
        if (i > 0 && have < want) {
            // Short: the pages from here were only read ahead; let them go.
            for (unsigned int j = i; j < count; ++j) {
                aspect->UnregisterPage(pages[j]);
                FreePage(pages[j], false);
            }
            kept = i;
            break;
        }
        char* mem = PtrOf_(page);
        if (!contiguous) std::memcpy(mem, target + at, have);
        std::memset(mem + have, 0, kPageSize - have);
        page->mByteCount = have;
        if (page->mDecryptor) page->mDecryptor->ProcessBlock(reinterpret_cast<unsigned char*>(mem), have);
        aspect->CountPageRead();
        gKernelStatistics.Increment(kKS_CacheReadPages);
        if (i > 0) mPagesReadAhead.fetch_add(1, std::memory_order_relaxed);
    }
    return kept;
}

unsigned int Cache::FindFreeRun_(unsigned int count) const {
    StSetLock lock(mFreeMutex);
    unsigned int start = 0, length = 0, previous = 0, looks = 0;
    // A scattered free set is not searched to its end.
    for (auto i = static_cast<unsigned int>(mFreeSet.FindFirst()); i != 0 && looks < 4096;
         i = static_cast<unsigned int>(mFreeSet.FindNext(i)), ++looks) {
        if (length == 0 || i != previous + 1) {
            start = i;
            length = 0;
        }
        previous = i;
        if (++length == count) return start;
    }
    return 0;
}

PageHeader* Cache::AllocatePage_(File_Aspect_Cached* aspect, std::uint64_t position, unsigned int wanted) {
    unsigned int index;
    {
        StSetLock lock(mFreeMutex);
        if (mFreeCount.load() == 0)
            throw xInsufficientError(kErrNoFreePage, String("no free page in the cache"));
        index = wanted && mFreeSet.Contains(wanted) ? wanted : static_cast<unsigned int>(mFreeSet.FindFirst());
        mFreeCount.fetch_sub(1);
        mFreeSet.Exclude(index);
    }
    SetPageNotDirty_(index);
    SetPageNotLocked_(index);
    PageHeader* page = HeaderOf_(index);
    LinkAtHead_(page);
    page->mAspect = aspect;
    page->mPosition = position;
    if (I_PageCacheFile* traits = aspect->get_PageCacheFile()) {
        page->mEncryptionRequired = traits->GetEncryptorRequired();
        page->mEncryptor = traits->GetEncryptor(0);
        page->mDecryptor = traits->GetEncryptor(1);
    }
    return page;
}

bool Cache::LoadPage_(PageHeader* page) {
    File_Aspect_Cached* aspect = page->mAspect;
    aspect->RegisterPage(page);
    I_PageCacheFile* traits = aspect->get_PageCacheFile();
    page->mNeedsSwap = traits && traits->DetectIfSwap();
    char* mem = PtrOf_(page);
    I_File* file = aspect->get_File();
    std::uint64_t length = file ? file->get_Length() : 0;
    if (length <= page->mPosition) {
        std::memset(mem, 0, kPageSize);
        return false;
    }
    auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(length - page->mPosition, kPageSize));
    std::uint32_t got = file->Read(mem, page->mPosition, want);
    if (got > want) got = want;  // never trust a count beyond what was asked
    page->mByteCount = got;
    std::memset(mem + got, 0, kPageSize - got);
    if (page->mDecryptor) {
        page->mDecryptor->ProcessBlock(reinterpret_cast<unsigned char*>(mem), got);
    } else {
        CheckRequiredEncryption_(page);
    }
    mPagesRead.fetch_add(1, std::memory_order_relaxed);
    aspect->CountPageRead();
    gKernelStatistics.Increment(kKS_CacheReadPages);
    return true;
}

void Cache::SwapBytesToNative_(PageHeader* page) {
    if (!page->mNeedsSwap || page->mNative || !page->mByteCount) return;
    if (File_Aspect_ByteSwapped* swap = Peek_Aspect_ByteSwapped(page->mAspect->get_File())) {
        swap->SwapToNative(CachePtr<char>(PtrOf_(page), kPageSize, page));
        page->mNative = 1;
    }
}

// ---- dirty pages and the journal --------------------------------------------------------

namespace {
std::atomic<std::uint64_t> gPageChanges{0};
}  // namespace

std::uint64_t PageChangesSoFar() { return gPageChanges.load(std::memory_order_relaxed); }

void Cache::NoteChangeOfDirtyPage() { gPageChanges.fetch_add(1, std::memory_order_relaxed); }

void Cache::SetPageDirty(unsigned int index) {
    gPageChanges.fetch_add(1, std::memory_order_relaxed);
    PageHeader* page = HeaderOf_(index);
    {
        StSetLock lock(mDirtyMutex);
        if (mDirtySet.Contains(index)) return;
        mDirtySet.Include(index);
        mDirtyCount.fetch_add(1);
    }
    gKernelStatistics.Set(kKS_CacheDirtyPages, static_cast<std::int64_t>(mDirtyCount.load()));
    if (page->mAspect) {
        page->mAspect->OnSetPageDirty(true);
        try {
            RegisterInJournal_(page);
        } catch (...) {
            // Without its saved copy the page must never reach its file:
            // it stays clean, and its holder changes none of its bytes.
            SetPageNotDirty_(index);
            throw;
        }
    }
}

void Cache::SetPageNotDirty(unsigned int index) { SetPageNotDirty_(index); }

void Cache::SetPageNotDirty_(unsigned int index) {
    {
        StSetLock lock(mDirtyMutex);
        if (!mDirtySet.Contains(index)) return;
        mDirtySet.Exclude(index);
        mDirtyCount.fetch_sub(1);
        mCleanings.fetch_add(1, std::memory_order_release);
    }
    gKernelStatistics.Set(kKS_CacheDirtyPages, static_cast<std::int64_t>(mDirtyCount.load()));
    PageHeader* page = HeaderOf_(index);
    if (page->mAspect) page->mAspect->OnSetPageDirty(false);
    mResume = nullptr;
}

void Cache::RegisterInJournal_(PageHeader* page) {
    std::uint32_t n = std::min(page->mByteCount, kPageSize);
    if (n == 0) return;
    I_PageCacheFile* traits = page->mAspect->get_PageCacheFile();
    I_RollbackJournal* journal = traits ? traits->Get_RB_Journal() : nullptr;
    if (!journal) return;
    char* mem = PtrOf_(page);
    I_File* file = page->mAspect->get_File();
    File_Aspect_ByteSwapped* swap = page->mNeedsSwap && page->mNative ? Peek_Aspect_ByteSwapped(file) : nullptr;
    if (swap || page->mEncryptor) {
        std::memset(tScratch, 0, kPageSize);
        std::memcpy(tScratch, mem, n);
        if (swap) {
            swap->SwapFromNative(CachePtr<char>(tScratch, kPageSize, page));
            EncryptBuffer_(page, tScratch, kPageSize);
        } else {
            page->mEncryptor->ProcessBlock(reinterpret_cast<unsigned char*>(tScratch),
                                           PaddedEncryptedLength(n));
        }
        journal->AddPage(file, page->mPosition, tScratch);
        return;
    }
    CheckRequiredEncryption_(page);
    journal->AddPage(file, page->mPosition, mem);
}

void Cache::FlushJournalOf_(File_Aspect_Cached* aspect) {
    if (!aspect) return;
    I_PageCacheFile* traits = aspect->get_PageCacheFile();
    if (I_RollbackJournal* journal = traits ? traits->Get_RB_Journal() : nullptr) journal->Flush();
}

// ---- encryption ------------------------------------------------------------------

void Cache::FailRequiredEncryption_(PageHeader* page) {
    if (page->mAspect) page->mAspect->UnregisterPage(page);
    FreePage(page, false);
    throw xEncryptionError(kErrEncryptionKey, String("the file requires an encryption key"));
}

void Cache::CheckRequiredEncryption_(PageHeader* page) {
    if (page->mEncryptionRequired && !page->mEncryptor && !page->mDecryptor) FailRequiredEncryption_(page);
}

void Cache::EncryptBuffer_(PageHeader* page, char* buffer, std::uint32_t bytes) {
    if (!page->mEncryptor) {
        CheckRequiredEncryption_(page);
        return;
    }
    for (std::uint32_t off = 0; off + kPageSize <= bytes; off += kPageSize)
        page->mEncryptor->ProcessBlock(reinterpret_cast<unsigned char*>(buffer + off), kPageSize);
}

// ---- writing ---------------------------------------------------------------------

void Cache::WritePage_(PageHeader* page, char const* data) {
    std::uint32_t n = std::min(page->mByteCount, kPageSize);
    if (n == 0) return;
    I_File* file = page->mAspect->get_File();
    if (page->mEncryptor) {
        std::memset(tScratch, 0, kPageSize);
        std::memcpy(tScratch, data, n);
        std::uint32_t padded = PaddedEncryptedLength(n);
        page->mEncryptor->ProcessBlock(reinterpret_cast<unsigned char*>(tScratch), padded);
        file->Write(tScratch, page->mPosition, padded);
        return;
    }
    CheckRequiredEncryption_(page);
    file->Write(data, page->mPosition, n);
}

void Cache::SwapBytesFromNativeAndWriteDownData_(PageHeader* page, bool release) {
    if (!page->mAspect || !page->mAspect->get_File()) return;
    // No counted hold on the file: a file that closes in its destructor
    // writes its pages back here while its count is already 0.
    I_File* hold = page->mAspect->get_File();
    char* mem = PtrOf_(page);
    File_Aspect_ByteSwapped* swap =
        page->mNeedsSwap && page->mNative ? Peek_Aspect_ByteSwapped(hold) : nullptr;
    if (swap && !release) {
        std::memset(tScratch, 0, kPageSize);
        std::memcpy(tScratch, mem, std::min(page->mByteCount, kPageSize));
        swap->SwapFromNative(CachePtr<char>(tScratch, kPageSize, page));
        EncryptBuffer_(page, tScratch, kPageSize);
        hold->Write(tScratch, page->mPosition, kPageSize);
        return;
    }
    if (swap) {
        swap->SwapFromNative(CachePtr<char>(mem, kPageSize, page));
        page->mNative = 0;
    }
    WritePage_(page, mem);
}

void Cache::Flush_(PageHeader* page, bool release) {
    if (page->mByteCount != 0 && page->mAspect) {
        // The journal's copies must be durable before the page they protect
        // is overwritten on disk, whatever road led to the write-back.
        FlushJournalOf_(page->mAspect);
        SwapBytesFromNativeAndWriteDownData_(page, release);
        mPagesWritten.fetch_add(1, std::memory_order_relaxed);
        page->mAspect->CountPageWritten();
        gKernelStatistics.Increment(kKS_CacheWritePages);
        gKernelStatistics.Increment(kKS_CacheFlush);
    }
    SetPageNotDirty_(IndexOf_(page));
}

// What a page's write-back changes beside the page (the record of the file
// it grows) joins the journal's copies before the one sync that precedes
// the write-backs, rather than costing a sync of its own on the way.
void Cache::SaveBeforeWriteBack_(PageHeader* page) {
    if (page->mByteCount == 0 || !page->mAspect) return;
    if (I_PageCacheFile* traits = page->mAspect->get_PageCacheFile())
        traits->SaveBeforeWriteBack(page->mPosition + page->mByteCount);
}

bool Cache::CanJoinRun_(PageHeader const* page, bool skipLocked) const {
    unsigned int index = IndexOf_(page);
    return page->mByteCount != 0 && mDirtySet.Contains(index) && !(skipLocked && mLockedSet.Contains(index)) &&
           !page->mEncryptor && !page->mEncryptionRequired && !page->mNeedsSwap;
}

unsigned int Cache::FlushRun_(PageHeader* first, bool release, bool skipLocked) {
    File_Aspect_Cached* aspect = first->mAspect;
    if (!aspect || !aspect->get_File() || !CanJoinRun_(first, false)) {
        Flush_(first, release);
        return 1;
    }
    // The run starts at the first of the dirty pages before it (a whole-cache
    // flush meets pages in page-number order, not in file order). Only the
    // last page of a run may be short: the bytes must follow on.
    PageHeader* start = first;
    for (unsigned int back = 0; back + 1 < kMaxWriteRun && start->mPosition >= kPageSize; ++back) {
        PageHeader* previous = aspect->GetCachedPage(start->mPosition - kPageSize);
        if (!previous || previous->mByteCount != kPageSize || !CanJoinRun_(previous, skipLocked)) break;
        start = previous;
    }
    PageHeader* run[kMaxWriteRun];
    run[0] = start;
    unsigned int count = 1;
    while (count < kMaxWriteRun && run[count - 1]->mByteCount == kPageSize) {
        PageHeader* next = aspect->GetCachedPage(start->mPosition + std::uint64_t(count) * kPageSize);
        if (!next || !CanJoinRun_(next, skipLocked)) break;
        run[count++] = next;
    }
    if (count == 1) {
        Flush_(first, release);
        return 1;
    }
    // Pages the file holds side by side seldom lie side by side in the
    // cache: they go out gathered, each from where it is cached.
    BytePiece pieces[kMaxWriteRun];
    for (unsigned int i = 0; i < count; ++i) pieces[i] = {PtrOf_(run[i]), run[i]->mByteCount};
    // As for a single page: the journal's copies first. A failed write
    // leaves every page of the run dirty.
    FlushJournalOf_(aspect);
    aspect->get_File()->WritePieces(pieces, count, start->mPosition);
    for (unsigned int i = 0; i < count; ++i) {
        mPagesWritten.fetch_add(1, std::memory_order_relaxed);
        aspect->CountPageWritten();
        gKernelStatistics.Increment(kKS_CacheWritePages);
        gKernelStatistics.Increment(kKS_CacheFlush);
        SetPageNotDirty_(IndexOf_(run[i]));
    }
    return count;
}

void Cache::Flush(PageHeader* page, bool release) {
    StDiagnoseMTLock lock;
    Flush_(page, release);
}

void Cache::SaveBeforeWriteBack() {
    StDiagnoseMTLock lock;
    StSetLock setLock(mDirtyMutex);
    for (unsigned int i = mDirtySet.FindFirst(); i != 0; i = mDirtySet.FindNext(i)) SaveBeforeWriteBack_(HeaderOf_(i));
}

void Cache::Flush(bool release) {
    StDiagnoseMTLock lock;
    StSetLock setLock(mDirtyMutex);
    unsigned int index = mDirtySet.FindFirst();
    if (index != 0) {
        for (unsigned int i = index; i != 0; i = mDirtySet.FindNext(i)) SaveBeforeWriteBack_(HeaderOf_(i));
        FlushAllRBJournals_alg();
    }
    for (; index != 0; index = mDirtySet.FindNext(index)) {
        unsigned int written = FlushRun_(HeaderOf_(index), release, false);
        for (unsigned int i = 0; i < written; ++i) gKernelStatistics.Increment(kKS_CacheFlush);
    }
    mResume = nullptr;
}

void Cache::Flush(File_Aspect_Cached* aspect, bool release) {
    StDiagnoseMTLock lock;
    auto const& pages = aspect->get_Pages();
    if (aspect->get_DirtyPageCount() > 0)
        for (auto const& [pos, page] : pages)
            if (mDirtySet.Contains(IndexOf_(page))) SaveBeforeWriteBack_(page);
    FlushJournalOf_(aspect);
    unsigned int target = aspect->get_DirtyPageCount();
    unsigned int written = 0;
    // Walk by position: a failed write may drop a page from the map.
    for (auto it = pages.begin(); it != pages.end();) {
        std::uint64_t pos = it->first;
        PageHeader* page = it->second;
        unsigned int index = IndexOf_(page);
        if (mDirtySet.Contains(index)) written += FlushRun_(page, release, false);
        if (written >= target) break;
        it = pages.upper_bound(pos);
    }
    gKernelStatistics.Increment(kKS_CacheFlush);
}

// ---- freeing ---------------------------------------------------------------------

void Cache::ClearHeader_(PageHeader* page) {
    page->mAspect = nullptr;
    page->mPosition = 0;
    page->mByteCount = 0;
    page->mOlder = page->mNewer = nullptr;
    page->mNative = 0;
    page->mNeedsSwap = 0;
    page->mEncryptionRequired = 0;
    page->mEncryptor = nullptr;
    page->mDecryptor = nullptr;
}

bool Cache::FreePage(PageHeader* page, bool writeBack) {
    unsigned int index = IndexOf_(page);
    if (mLockedSet.Contains(index)) return false;
    if (writeBack && mDirtySet.Contains(index)) Flush_(page, true);
    while (!page->mIterators.empty()) {
        FileIterator_Cached_Base* it = page->mIterators.back();
        it->UnlinkFromPage();
        // An iterator that did not leave the list must not stall the loop.
        if (!page->mIterators.empty() && page->mIterators.back() == it) page->mIterators.pop_back();
    }
    {
        StSetLock lock(mFreeMutex);
        if (mFreeSet.Contains(index)) return true;
        mFreeSet.Include(index);
        mFreeCount.fetch_add(1);
    }
    mResume = page->mNewer;
    UnlinkFromLru_(page);
    ClearHeader_(page);
    return true;
}

void Cache::DropPagesOf_(File_Aspect_Cached* aspect) {
    StDiagnoseMTLock lock;
    for (unsigned int i = 1; i <= mPageCount; ++i) {
        PageHeader* page = HeaderOf_(i);
        if (page->mAspect != aspect) continue;
        SetPageNotLocked_(i);
        SetPageNotDirty_(i);
        FreePage(page, false);
    }
}

void Cache::FreePages_(unsigned int count) {
    count = std::min(count, mPageCount);
    if (count == 0) return;
    std::uint64_t busy = std::max(mDirtyCount.load(), mLockedCount.load());
    bool cleanOnly = mDirtyCount.load() != 0 && double(busy) / double(mPageCount) < 0.3;
    FlushAllRBJournals_alg();
    PageHeader* start = cleanOnly && mResume ? mResume : mTail;
    for (int pass = 0; pass < 2 && count > 0; ++pass) {
        unsigned int freed = 0;
        for (PageHeader* page = start; page && count > 0;) {
            PageHeader* newer = page->mNewer;
            unsigned int index = IndexOf_(page);
            if (!mLockedSet.Contains(index) && !(cleanOnly && mDirtySet.Contains(index))) {
                // Write before unregistering, so a failed write leaves the page cached and dirty.
                if (mDirtySet.Contains(index)) FlushRun_(page, true, true);
                if (page->mAspect) page->mAspect->UnregisterPage(page);
                FreePage(page, false);
                --count;
                ++freed;
            }
            page = newer;
        }
        // A scan from a resume point that stood at the head may find nothing:
        // then the whole list is worth a look.
        if (freed > 0 || start == mTail) break;
        start = mTail;
    }
}

void Cache::FreePagesOf(smart_ptr<File_Aspect_Cached> aspect, bool writeBack) {
    StDiagnoseMTLock lock;
    auto const& pages = aspect->get_Pages();
    if (writeBack) {
        for (auto it = pages.begin(); it != pages.end();) {
            std::uint64_t pos = it->first;
            if (mDirtySet.Contains(IndexOf_(it->second))) FlushRun_(it->second, true, false);
            it = pages.upper_bound(pos);
        }
    }
    unsigned int kept = 0;
    for (auto const& [pos, page] : pages)
        if (!FreePage(page, false)) ++kept;
    aspect->OnFinalize_UnregisterAllCachedPages();
    if (kept) aspect->NoteOrphanedPages(kept);
}

void Cache::FreePagesPastLengthOf(smart_ptr<File_Aspect_Cached> aspect, std::uint64_t length) {
    StDiagnoseMTLock lock;
    unsigned int count = 0;
    auto const& pages = aspect->get_Pages();
    unsigned int kept = 0;
    for (auto it = pages.lower_bound(length); it != pages.end(); ++it) {
        // A page past the end is never written back, also one kept because
        // it is locked: written, it would make the file long again.
        SetPageNotDirty_(IndexOf_(it->second));
        if (FreePage(it->second, false)) {
            ++count;
        } else {
            ++kept;  // locked; counting one the trim keeps only costs a scan later
        }
    }
    aspect->OnFinalize_UnregisterPagesAfterLength(length, count);
    if (kept) aspect->NoteOrphanedPages(kept);
}

// ---- locking and iterators -----------------------------------------------------------

void Cache::SetPageLocked(unsigned int index) {
    StSetLock lock(mLockedMutex);
    if (!mLockedSet.Contains(index)) {
        mLockedSet.Include(index);
        mLockedCount.fetch_add(1);
    }
    gKernelStatistics.Set(kKS_CacheLockedPages, static_cast<std::int64_t>(mLockedCount.load()));
}

void Cache::SetPageNotLocked_(unsigned int index) {
    {
        StSetLock lock(mLockedMutex);
        if (mLockedSet.Contains(index)) {
            mLockedSet.Exclude(index);
            mLockedCount.fetch_sub(1);
            gKernelStatistics.Set(kKS_CacheLockedPages, static_cast<std::int64_t>(mLockedCount.load()));
        }
    }
    mResume = nullptr;
}

unsigned int Cache::AddIterator(PageHeader* page, FileIterator_Cached_Base* it) {
    page->mIterators.push_back(it);
    return static_cast<unsigned int>(page->mIterators.size());
}

unsigned int Cache::RemoveIterator(PageHeader* page, FileIterator_Cached_Base* it) {
    auto& list = page->mIterators;
    auto found = std::find(list.begin(), list.end(), it);
    if (found != list.end()) list.erase(found);
    return static_cast<unsigned int>(list.size());
}

}  // namespace orx
