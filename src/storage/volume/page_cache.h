// Cache: a fixed pool of 4096-byte pages shared by the files of the storage
// engine, with an LRU list and free, dirty and locked page sets. The pool's
// memory is reserved at once but taken from the system page by page as the
// cache first uses it. The cache
// also applies the page-level parts of the format: encryption, byte order,
// and handing each page's on-disk bytes to the rollback journal the first
// time it becomes dirty.
//
// Threads: used by one thread at a time; in diagnose-MT mode the public
// operations take the diagnose lock, then at most one page-set mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "kernel/encryption/i_encryptor.h"
#include "zshared/containers/bit_set.h"
#include "zshared/containers/noncopyable.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class File_Aspect_Cached;
class FileIterator_Cached_Base;
class I_File;

inline constexpr std::uint32_t kPageSize = 4096;

// Every mark of a page as changed, in every cache of the process, counted
// from the start (also a mark of a page that was dirty already): a count
// that did not move tells that no page changed meanwhile.
std::uint64_t PageChangesSoFar();

// One page of a cache. A free page has no aspect and is not in the LRU list.
struct PageHeader {
    File_Aspect_Cached* mAspect = nullptr;
    std::uint64_t mPosition = 0;
    // Bytes from the page start that hold file data; the rest is zero.
    std::uint32_t mByteCount = 0;
    PageHeader* mOlder = nullptr;  // toward the LRU tail
    PageHeader* mNewer = nullptr;  // toward the LRU head
    // The cache's link count when the page last went to the head.
    std::uint64_t mLinkedAt = 0;
    // The cached iterators standing on the page (not owned).
    std::vector<FileIterator_Cached_Base*> mIterators;
    std::uint8_t mNative = 0;
    std::uint8_t mNeedsSwap = 0;
    std::uint8_t mEncryptionRequired = 0;
    // Counted: a file may change its ciphers while its pages are cached.
    smart_ptr<I_Encryptor> mEncryptor;
    smart_ptr<I_Encryptor> mDecryptor;
};

class Cache;

// A window on page memory handed to users; owns nothing.
template <class T>
class CachePtr {
public:
    CachePtr() = default;
    CachePtr(T* address, std::uint32_t length, PageHeader* header)
        : mStart(address), mEnd(address + length), mCurrent(address), mHeader(header) {}
    CachePtr(File_Aspect_Cached* aspect, std::uint32_t length, PageHeader* header);

    T* get() const { return mCurrent; }
    T* begin() const { return mStart; }
    T* end() const { return mEnd; }
    PageHeader* get_CurrentPageHeader() const { return mHeader; }
    // Marks the page dirty in its cache (nothing for memory outside a cache).
    void SetPagesDirty() const;

private:
    T* mStart = nullptr;
    T* mEnd = nullptr;
    T* mCurrent = nullptr;
    PageHeader* mHeader = nullptr;
};

// The length written for n valid bytes of an encrypted page: a length that
// is not a multiple of 8 becomes 2 x (n rounded down to 8) + 8, capped at a
// page. Existing encrypted files depend on it.
constexpr std::uint32_t PaddedEncryptedLength(std::uint32_t n) {
    if (n % 8 == 0) return n;
    std::uint32_t padded = 2 * (n / 8 * 8) + 8;
    return padded > kPageSize ? kPageSize : padded;
}

class Cache : noncopyable {
public:
    enum CacheType : std::uint32_t { kMain = 1, kFilesTable = 2, kSegmentMap = 3, kTmpVolume = 4 };

    Cache(unsigned int bytes, unsigned int pageSize, CacheType kind);
    virtual ~Cache();

    virtual std::uint64_t get_DirtyPageCount() const { return mDirtyCount.load(); }
    virtual bool IsPageDirty(unsigned int page) const;
    virtual void SetPageDirty(unsigned int page);
    virtual void SetPageNotDirty(unsigned int page);
    // Grows each time a page turns clean: a writer that marked a page dirty
    // and finds the count as it was before the mark knows the page is dirty
    // still, and changes it without asking the dirty set under its lock.
    std::uint64_t get_Cleanings() const { return mCleanings.load(std::memory_order_acquire); }
    // A change to a page its writer knows to be dirty, counted as any other.
    static void NoteChangeOfDirtyPage();
    virtual void Flush(bool release);
    // Saves in the journal what the write-back of every dirty page will
    // change beside the page, without writing anything: a commit that must
    // sync the journal before the write-back (to grow a volume's file) then
    // covers these copies with the same sync.
    void SaveBeforeWriteBack();
    virtual void Flush(File_Aspect_Cached* aspect, bool release);
    virtual void Flush(PageHeader* page, bool release);
    virtual bool CheckDataCollisions(PageHeader*) { return false; }
    virtual void CommitPage(PageHeader*) {}
    virtual void FlushPage(PageHeader*) {}
    virtual void CancelPage(PageHeader*) {}
    virtual bool FreePage(PageHeader* page, bool writeBack);
    virtual void FreePages_(unsigned int count);
    virtual bool LoadPage_(PageHeader* page);
    virtual PageHeader* CheckPageExists_(File_Aspect_Cached* aspect, std::uint64_t position,
                                         bool forRead, PageHeader* cached);
    virtual bool Invariant_() const;

    // The page of the file at a 4096-aligned position, loaded or made.
    PageHeader* GetPage_(File_Aspect_Cached* aspect, std::uint64_t position, bool forRead);
    // The same for a sequential read: a miss also loads up to `ahead` pages
    // after the position that are not cached, in the same read, as far as
    // free pages go (it never evicts for them).
    PageHeader* GetPageReadingAhead_(File_Aspect_Cached* aspect, std::uint64_t position, unsigned int ahead);
    // The most pages one read-ahead brings in besides the one asked for.
    static constexpr unsigned int kMaxReadAhead = 31;
    // Pages written back in one write at most.
    static constexpr unsigned int kMaxWriteRun = 64;
    PageHeader* GetNextPage(PageHeader* page, bool forRead);
    void FreePagesOf(smart_ptr<File_Aspect_Cached> aspect, bool writeBack);
    void FreePagesPastLengthOf(smart_ptr<File_Aspect_Cached> aspect, std::uint64_t length);
    void SetPageBytes(PageHeader* page, unsigned int count) { page->mByteCount = count; }
    void SetPageLocked(unsigned int page);
    void SetPageNotLocked_(unsigned int page);
    unsigned int IndexOf_(PageHeader const* page) const {
        return static_cast<unsigned int>(page - mHeaders.get()) + 1;
    }
    char* PtrOf_(PageHeader const* page) const {
        return mData.get() + static_cast<std::size_t>(page - mHeaders.get()) * kPageSize;
    }
    PageHeader* HeaderOf_(unsigned int page) const { return &mHeaders[page - 1]; }
    void BringToFront_(PageHeader* page);
    // Frees every page of the aspect without write-back, locked or not
    // (the aspect is going).
    void DropPagesOf_(File_Aspect_Cached* aspect);
    unsigned int AddIterator(PageHeader* page, FileIterator_Cached_Base* it);
    unsigned int RemoveIterator(PageHeader* page, FileIterator_Cached_Base* it);

    // Information.
    CacheType get_Kind() const { return mKind; }
    unsigned int get_PageCount() const { return mPageCount; }
    // Bytes of page memory: (bytes / page size + 1) x page size.
    std::uint64_t get_TotalSize() const { return mTotalSize; }
    unsigned int get_FreePageCount() const { return mFreeCount.load(); }
    std::uint64_t get_LockedPageCount() const { return mLockedCount.load(); }
    bool IsPageLocked(unsigned int page) const;
    PageHeader* get_LruHead() const { return mHead; }
    PageHeader* get_LruTail() const { return mTail; }
    PageHeader* get_ResumePoint() const { return mResume; }

    // Pages loaded by read-ahead are counted apart (pagesReadAhead), so that
    // requests = hits + newPages + pagesRead still holds; asking for one later
    // is a hit.
    struct Counters {
        std::uint64_t requests, readRequests, writeRequests, hits, newPages, pagesRead, pagesWritten,
            pagesReadAhead;
    };
    Counters get_Counters() const;

private:
    // A free page, `wanted` (from 1) when it is free.
    PageHeader* AllocatePage_(File_Aspect_Cached* aspect, std::uint64_t position, unsigned int wanted = 0);
    // The first of `count` free pages side by side, or 0.
    unsigned int FindFreeRun_(unsigned int count) const;
    // Frees pages by the eviction policy when none is free.
    void MakeRoom_();
    // Loads `count` new pages (registered, in position order, the first one
    // asked for) with one read; answers how many were kept: read-ahead pages
    // that a short read did not fill are freed again.
    unsigned int LoadRun_(PageHeader** pages, unsigned int count);
    void CountRequest_(PageHeader* page, bool forRead);
    void LinkAtHead_(PageHeader* page);
    void UnlinkFromLru_(PageHeader* page);
    void SetPageNotDirty_(unsigned int page);
    void ClearHeader_(PageHeader* page);
    void RegisterInJournal_(PageHeader* page);
    void SwapBytesToNative_(PageHeader* page);
    void SwapBytesFromNativeAndWriteDownData_(PageHeader* page, bool release);
    void WritePage_(PageHeader* page, char const* data);
    void Flush_(PageHeader* page, bool release);
    // Writes a dirty page together with the dirty pages that follow it in
    // its file, in one write, when their bytes go to disk as they stand in
    // page memory (no cipher, no byte order to change); `skipLocked` leaves
    // a locked follower out. Answers the pages written (at least the first).
    unsigned int FlushRun_(PageHeader* first, bool release, bool skipLocked);
    bool CanJoinRun_(PageHeader const* page, bool skipLocked) const;
    void EncryptBuffer_(PageHeader* page, char* buffer, std::uint32_t bytes);
    [[noreturn]] void FailRequiredEncryption_(PageHeader* page);
    void CheckRequiredEncryption_(PageHeader* page);
    void FlushJournalOf_(File_Aspect_Cached* aspect);
    void SaveBeforeWriteBack_(PageHeader* page);

    CacheType mKind;
    std::uint64_t mTotalSize;
    unsigned int mPageSize;
    struct FreeData {
        FreeData() noexcept : bytes(0) {}
        explicit FreeData(std::size_t length) noexcept : bytes(length) {}
        std::size_t bytes;
        void operator()(char* p) const noexcept;
    };
    std::unique_ptr<char, FreeData> mData;
    unsigned int mPageCount;
    std::atomic<std::uint32_t> mFreeCount;
    BitSet mFreeSet;
    BitSet mDirtySet;
    BitSet mLockedSet;
    std::unique_ptr<PageHeader[]> mHeaders;
    PageHeader* mHead = nullptr;
    PageHeader* mTail = nullptr;
    PageHeader* mResume = nullptr;
    // Pages put at the head so far: a page linked fewer than
    // mYoungLinks ago stands among the newest and is not moved again.
    std::uint64_t mLinks = 0;
    std::uint64_t mYoungLinks = 0;
    mutable std::recursive_mutex mFreeMutex, mDirtyMutex, mLockedMutex;
    std::atomic<std::uint64_t> mRequests{0}, mReadRequests{0}, mWriteRequests{0}, mHits{0},
        mNewPages{0}, mPagesRead{0}, mPagesWritten{0}, mPagesReadAhead{0}, mLockedCount{0}, mDirtyCount{0};
    std::atomic<std::uint64_t> mCleanings{0};
    // Where a run of read-ahead pages lands when their page memory is not
    // contiguous.
    std::unique_ptr<char[]> mRunBuffer;
};

// Before a batch of write-backs: makes the journals of all open databases
// durable. Installed by the database layer; a no-op while none is.
using FlushAllRBJournalsFn = void (*)();
extern FlushAllRBJournalsFn gpFlushAllRBJournals;
void FlushAllRBJournals_alg();

}  // namespace orx
