/*
 * Serves a byte range of one file either from locked cache pages or straight from a file held in
 * memory. Make chooses the source once, and a null mCache then marks the memory case in the other
 * methods. Pin records the file length, the aligned start and one pointer per page; Read and
 * InPlace turn a file position into a page number and an offset from those fields, so they depend
 * on the last Pin.
 */
#include "storage/volume/pinned_file_pages.h"

#include <algorithm>
#include <cstring>

#include "storage/volume/file_aspect_cached.h"
#include "storage/volume/page_cache.h"
#include "zshared/streams/file_ram.h"
#include "zshared/streams/i_file.h"

namespace orx {

std::unique_ptr<PinnedFilePages> PinnedFilePages::Make(I_File* file) {
    if (!file) return nullptr;
    File_Aspect_Cached* aspect = Peek_Aspect_Cached(file);
    // A file that has a cached aspect but no cache gets no object, even if it lies in memory,
    // because the second test requires that there be no aspect.
    if (Cache* cache = aspect ? aspect->get_Cache() : nullptr)
        return std::unique_ptr<PinnedFilePages>(new PinnedFilePages(aspect, cache, nullptr, file));
    // A file in memory is read through an iterator over its bytes as they lie.
    if (!aspect)
        if (File_RAM* ram = AsFileRAM(file))
            return std::unique_ptr<PinnedFilePages>(new PinnedFilePages(nullptr, nullptr, ram, file));
    return nullptr;
}

PinnedFilePages::~PinnedFilePages() { Release(); }

std::uint64_t PinnedFilePages::get_CachePages() const { return mCache ? mCache->get_PageCount() : ~std::uint64_t(0); }

// The range is not cut to the file's length here, so Pin may take fewer. With 4096-byte pages,
// [4000, 9000) touches pages 0 to 2: 8999 / 4096 - 4000 / 4096 + 1 = 3.
std::uint64_t PinnedFilePages::PagesOf(std::uint64_t from, std::uint64_t to) {
    if (to <= from) return 0;
    return (to - 1) / kPageSize - from / kPageSize + 1;
}

void PinnedFilePages::Pin(std::uint64_t from, std::uint64_t to) {
    Release();
    mLength = mFile->get_Length();
    to = std::min(to, mLength);
    mFirst = from / kPageSize * kPageSize;
    if (to <= from || !mCache) return;
    mPages.reserve(PagesOf(from, to));
    for (std::uint64_t position = mFirst; position < to; position += kPageSize) {
        PageHeader* page = mCache->GetPage_(mAspect, position, true);
        unsigned int const index = mCache->IndexOf_(page);
        // A page locked already belongs to another holder; leaving it out of mLocked keeps Release
        // from unlocking it.
        if (!mCache->IsPageLocked(index)) {
            mCache->SetPageLocked(index);
            mLocked.push_back(index);
        }
        mPages.push_back(mCache->PtrOf_(page));
    }
}

void PinnedFilePages::Release() {
    if (!mCache) return;
    for (unsigned int const index : mLocked) mCache->SetPageNotLocked_(index);
    mLocked.clear();
    mPages.clear();
}

void PinnedFilePages::Read(char* to, std::uint64_t at, std::uint32_t count) const {
    std::uint64_t const end = at + count;
    // With at 5000, count 200 and length 5100, have is 5100: 100 bytes are copied and 100 zeroed.
    // With length 4000, have stays at 5000 and all 200 are zeroed.
    std::uint64_t const have = std::min(end, std::max(at, mLength));
    if (mRam && at < have) {
        std::memcpy(to, mRam->get_Address(at), have - at);
        to += have - at;
        at = have;
    }
    while (at < have) {
        std::uint64_t const page = (at - mFirst) / kPageSize;
        std::uint64_t const within = (at - mFirst) % kPageSize;
        std::uint64_t const n = std::min<std::uint64_t>(kPageSize - within, have - at);
        std::memcpy(to, mPages[page] + within, n);
        to += n;
        at += n;
    }
    if (at < end) std::memset(to, 0, end - at);
}

char const* PinnedFilePages::InPlace(std::uint64_t at, std::uint32_t count) const {
    if (count == 0 || at + count > mLength) return nullptr;
    if (mRam) return mRam->get_Address(at);
    if (at < mFirst) return nullptr;
    std::uint64_t const first = (at - mFirst) / kPageSize, last = (at + count - 1 - mFirst) / kPageSize;
    if (last >= mPages.size()) return nullptr;
    // Neighbouring file pages may lie anywhere in the cache, so each pair the range crosses must
    // be adjacent in memory.
    for (std::uint64_t page = first; page < last; ++page)
        if (mPages[page + 1] != mPages[page] + kPageSize) return nullptr;
    return mPages[first] + (at - mFirst) % kPageSize;
}

}  // namespace orx
