// File_Aspect_Cached (aspect slot 0): a file's state in its page cache — the
// cache it uses, its cached pages by position, its dirty-page count and page
// counters. The file's host owns the aspect; the aspect's file pointer is a
// plain back pointer. Used under the cache's locking.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "kernel/objects/database_serial.h"
#include "storage/volume/page_cache.h"
#include "storage/volume/page_position_index.h"
#include "zshared/streams/i_aspect.h"
#include "zshared/streams/i_file.h"

namespace orx {

class I_PageCacheFile;

class File_Aspect_Cached : public I_Aspect {
    ORX_IMPLEMENT_REFCOUNT_IN_TURN
public:
    static constexpr unsigned int kSlot = 0;

    // Makes the aspect and puts it in slot 0 of the file's host.
    File_Aspect_Cached(smart_ptr<I_File> file, Cache* cache);
    // Pages still registered (a file that was never closed) leave the cache
    // unwritten, so no page keeps pointing at a gone aspect.
    ~File_Aspect_Cached() override;

    void* QueryInterface(unsigned int) const override { return nullptr; }
    unsigned int get_ID() const override { return kSlot; }
    smart_ptr<I_AspectHost> get_Host() const override;
    int OnMessage(unsigned int message, void* data) override;

    I_File* get_File() const { return mFile; }
    Cache* get_Cache() const { return mCache; }
    // The file's cache-related traits, or null when the file has none.
    I_PageCacheFile* get_PageCacheFile() const { return mTraits; }
    unsigned int get_RegisteredPageCount() const { return mRegistered; }
    std::uint64_t get_PagesRead() const { return mPagesRead; }
    std::uint64_t get_PagesWritten() const { return mPagesWritten; }
    unsigned int get_DirtyPageCount() const { return mDirtyCount; }
    PageHeader* get_LastPage() const { return mLastPage; }
    void CountPageRead() { ++mPagesRead; }
    void CountPageWritten() { ++mPagesWritten; }

    void RegisterPage(PageHeader* page);
    void UnregisterPage(PageHeader* page);
    PageHeader* GetCachedPage(std::uint64_t position) const {
        std::uint64_t pos = position & ~std::uint64_t(kPageSize - 1);
        if (mLastPage && mLastPage->mPosition == pos) return mLastPage;
        if (std::uint64_t i = (pos - mRunStart) / kPageSize; i < mRunCount && mRun[i]) return mRun[i];
        return mByPosition.Find(pos);
    }
    // Remembers the pages of a read-ahead run (registered, side by side in
    // the file), so the reads that follow find them without a search.
    void NoteRun(PageHeader* const* pages, unsigned int count);
    PageHeader* GetNextCachedPage(PageHeader* page) const;
    unsigned int OnSetPageDirty(bool dirty);
    void OnFinalize_UnregisterAllCachedPages();
    void OnFinalize_UnregisterPagesAfterLength(std::uint64_t length, unsigned int freedCount);
    unsigned int LockPages_(PageHeader* page, unsigned int count, bool lock);

    // The cache is going: forget it and every page, writing nothing.
    void OnCacheDestroyed();
    // Locked pages that a bulk drop left allocated after their entries went.
    void NoteOrphanedPages(unsigned int count) { mOrphanedPages += count; }

    // The registered pages in position order (for flushes and tests).
    std::map<std::uint64_t, PageHeader*> const& get_Pages() const { return mPages; }

private:
    void RemoveEntry_(std::map<std::uint64_t, PageHeader*>::iterator it);

    I_File* mFile;
    Cache* mCache;
    I_PageCacheFile* mTraits = nullptr;
    // Traits read through I_File_Embedded, for embedded files that do not
    // answer I_PageCacheFile themselves.
    std::unique_ptr<I_PageCacheFile> mEmbeddedTraits;
    unsigned int mRegistered = 0;
    std::uint64_t mPagesRead = 0;
    std::uint64_t mPagesWritten = 0;
    unsigned int mDirtyCount = 0;
    unsigned int mOrphanedPages = 0;
    std::map<std::uint64_t, PageHeader*> mPages;
    // The same pages for look-ups by position.
    PagePositionIndex mByPosition;
    PageHeader* mLastPage = nullptr;
    // The last read-ahead run; an entry is cleared when its page goes.
    static constexpr unsigned int kRunSize = 32;
    PageHeader* mRun[kRunSize] = {};
    std::uint64_t mRunStart = 0;
    unsigned int mRunCount = 0;
};

// The file's page-cache aspect, or null.
smart_ptr<File_Aspect_Cached> Get_Aspect_Cached(smart_ptr<I_File> const& file);
// The same without a reference, for hot paths.
File_Aspect_Cached* Peek_Aspect_Cached(I_File* file);

}  // namespace orx

namespace orx {

template <class T>
CachePtr<T>::CachePtr(File_Aspect_Cached* aspect, std::uint32_t, PageHeader* header)
    : mStart(reinterpret_cast<T*>(aspect->get_Cache()->PtrOf_(header))),
      mEnd(mStart + kPageSize / sizeof(T)),
      mCurrent(mStart),
      mHeader(header) {}

template <class T>
void CachePtr<T>::SetPagesDirty() const {
    if (!mHeader || !mHeader->mAspect) return;
    Cache* cache = mHeader->mAspect->get_Cache();
    cache->SetPageDirty(cache->IndexOf_(mHeader));
}

}  // namespace orx
