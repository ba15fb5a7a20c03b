#include "storage/volume/file_aspect_cached.h"

#include <algorithm>

#include "storage/volume/i_file_embedded.h"
#include "storage/volume/i_page_cache_file.h"
#include "storage/volume/i_volume.h"
#include "zshared/streams/file.h"

namespace orx {

namespace {

I_AspectHost* HostOf(I_File* file) {
    return file ? static_cast<I_AspectHost*>(file->QueryInterface(I_AspectHost::kIID)) : nullptr;
}

// The page traits of an embedded file: byte order and required encryption
// from the file, the journal from its volume. Ciphers come only from files
// that answer I_PageCacheFile themselves.
class EmbeddedFileTraits final : public I_PageCacheFile {
public:
    explicit EmbeddedFileTraits(I_File_Embedded* file) : mFile(file) {}
    bool DetectIfSwap() const override { return mFile->get_NeedSwap(); }
    bool GetEncryptorRequired() const override { return mFile->GetEncryptorRequired(); }
    I_Encryptor* GetEncryptor(int) const override { return nullptr; }
    I_RollbackJournal* Get_RB_Journal() const override {
        I_Volume* volume = mFile->get_Volume();
        return volume ? volume->Get_RB_Journal() : nullptr;
    }

private:
    I_File_Embedded* mFile;
};

}  // namespace

File_Aspect_Cached::File_Aspect_Cached(smart_ptr<I_File> file, Cache* cache)
    : mFile(file.get()), mCache(cache) {
    if (mFile) mTraits = static_cast<I_PageCacheFile*>(mFile->QueryInterface(I_PageCacheFile::kIID));
    if (mFile && !mTraits) {
        if (auto* emb = static_cast<I_File_Embedded*>(mFile->QueryInterface(I_File_Embedded::kIID))) {
            mEmbeddedTraits = std::make_unique<EmbeddedFileTraits>(emb);
            mTraits = mEmbeddedTraits.get();
        }
    }
    // The host takes the reference that keeps the aspect alive.
    if (I_AspectHost* host = HostOf(mFile)) host->AddAspect(smart_ptr<I_Aspect>(this));
}

File_Aspect_Cached::~File_Aspect_Cached() {
    if (!mCache) return;
    for (auto const& [pos, page] : mPages) {
        if (page->mAspect != this) continue;
        mCache->SetPageNotLocked_(mCache->IndexOf_(page));
        mCache->SetPageNotDirty(mCache->IndexOf_(page));
        mCache->FreePage(page, false);
    }
    if (mOrphanedPages > 0) mCache->DropPagesOf_(this);
}

void File_Aspect_Cached::OnCacheDestroyed() {
    mCache = nullptr;
    OnFinalize_UnregisterAllCachedPages();
    mDirtyCount = 0;
}

smart_ptr<I_AspectHost> File_Aspect_Cached::get_Host() const {
    return smart_ptr<I_AspectHost>(HostOf(mFile));
}

int File_Aspect_Cached::OnMessage(unsigned int message, void*) {
    if (message == kAspectMessageFileClosing && mRegistered > 0 && mCache)
        mCache->FreePagesOf(smart_ptr<File_Aspect_Cached>(this), true);
    return 0;
}

void File_Aspect_Cached::NoteRun(PageHeader* const* pages, unsigned int count) {
    mRunCount = std::min(count, kRunSize);
    mRunStart = mRunCount ? pages[0]->mPosition : 0;
    for (unsigned int i = 0; i < mRunCount; ++i) mRun[i] = pages[i];
}

void File_Aspect_Cached::RegisterPage(PageHeader* page) {
    if (std::uint64_t i = (page->mPosition - mRunStart) / kPageSize; i < mRunCount) mRun[i] = page;
    mPages[page->mPosition] = page;
    mByPosition.Put(page->mPosition, page);
    ++mRegistered;
    if (!mLastPage || page->mPosition > mLastPage->mPosition) mLastPage = page;
}

void File_Aspect_Cached::UnregisterPage(PageHeader* page) {
    if (std::uint64_t i = (page->mPosition - mRunStart) / kPageSize; i < mRunCount && mRun[i] == page)
        mRun[i] = nullptr;
    auto it = mPages.find(page->mPosition);
    if (it == mPages.end() || it->second != page) return;
    if (page == mLastPage) mLastPage = it == mPages.begin() ? nullptr : std::prev(it)->second;
    mByPosition.Remove(it->first, page);
    mPages.erase(it);
    --mRegistered;
}

PageHeader* File_Aspect_Cached::GetNextCachedPage(PageHeader* page) const {
    if (!page) return nullptr;
    // Pages of a file are mostly cached side by side.
    if (PageHeader* next = mByPosition.Find(page->mPosition + kPageSize)) return next;
    auto it = mPages.upper_bound(page->mPosition);
    return it == mPages.end() ? nullptr : it->second;
}

unsigned int File_Aspect_Cached::OnSetPageDirty(bool dirty) {
    if (dirty) {
        ++mDirtyCount;
    } else if (mDirtyCount > 0) {
        --mDirtyCount;
    }
    return mDirtyCount;
}

void File_Aspect_Cached::OnFinalize_UnregisterAllCachedPages() {
    mRunCount = 0;
    mPages.clear();
    mByPosition.Clear();
    mRegistered = 0;
    mLastPage = nullptr;
}

void File_Aspect_Cached::RemoveEntry_(std::map<std::uint64_t, PageHeader*>::iterator it) {
    PageHeader* page = it->second;
    mRunCount = 0;
    // The page may be cleared already: its entry's key is its old position.
    mByPosition.Remove(it->first, page);
    mPages.erase(it);
    if (mRegistered > 0) --mRegistered;
    if (mCache && mCache->IsPageDirty(mCache->IndexOf_(page)) && mDirtyCount > 0) --mDirtyCount;
}

void File_Aspect_Cached::OnFinalize_UnregisterPagesAfterLength(std::uint64_t length, unsigned int) {
    std::uint64_t endPage = length & ~std::uint64_t(kPageSize - 1);
    std::uint32_t inPage = static_cast<std::uint32_t>(length % kPageSize);
    auto at = mPages.find(endPage);
    if (at != mPages.end()) {
        PageHeader* page = at->second;
        if (page->mByteCount > inPage) {
            mCache->SetPageBytes(page, inPage);
            mLastPage = page;
        } else if (inPage == 0) {
            RemoveEntry_(at);
        }
    }
    if (mPages.empty()) {
        mLastPage = nullptr;
        return;
    }
    for (auto it = mPages.upper_bound(length); it != mPages.end();) RemoveEntry_(it++);
    mLastPage = mPages.empty() ? nullptr : mPages.rbegin()->second;
}

unsigned int File_Aspect_Cached::LockPages_(PageHeader* page, unsigned int count, bool lock) {
    unsigned int done = 0;
    while (page && (count == 0 || done < count)) {
        unsigned int index = mCache->IndexOf_(page);
        if (lock) {
            mCache->SetPageLocked(index);
        } else {
            mCache->SetPageNotLocked_(index);
        }
        if (++done == count) break;
        page = GetNextCachedPage(page);
    }
    return done;
}

File_Aspect_Cached* Peek_Aspect_Cached(I_File* file) {
    // The host by the file's own answer: a cast to File across the many
    // bases of an embedded file costs more than the rest of a cached read.
    I_AspectHost* host = HostOf(file);
    if (!host || host->get_KnownAspectCount() <= File_Aspect_Cached::kSlot) return nullptr;
    return dynamic_cast<File_Aspect_Cached*>(host->get_Aspect(File_Aspect_Cached::kSlot).get());
}

smart_ptr<File_Aspect_Cached> Get_Aspect_Cached(smart_ptr<I_File> const& file) {
    return smart_ptr<File_Aspect_Cached>(Peek_Aspect_Cached(file.get()));
}

}  // namespace orx
