/*
 * Shows a byte range of a logical file to a visitor as spans of memory, in ascending file order.
 * VisitFileBytes clips the range to the file and picks the source: pinned cache pages, the block
 * of a memory file, or a buffer filled chunk by chunk. A visitor must not keep a span after it
 * returns, since pages are then unpinned and the buffer is reused.
 */
#include "storage/file_spans.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "storage/i_logical_file.h"
#include "storage/volume/file_aspect_cached.h"
#include "zshared/diagnose_lock.h"
#include "zshared/file_ram.h"

namespace orx {

namespace {

constexpr std::uint64_t kPageMask = ~std::uint64_t(kPageSize - 1);
// Pages pinned at once: 4 MiB, at most a quarter of the cache.
constexpr unsigned int kBatchPages = 1024;
constexpr std::uint32_t kReadChunk = 256 * 1024;

// Unpins the pages a batch pinned, also when the visit fails.
class PinnedPages {
public:
    explicit PinnedPages(Cache& cache) : mCache(cache) {}
    ~PinnedPages() { Release(); }
    // The caller must hold StDiagnoseMTLock, as VisitCached does, while Release takes it itself.
    // Only pins made here are remembered and later undone.
    void Pin(PageHeader* page) {
        unsigned int index = mCache.IndexOf_(page);
        if (mCache.IsPageLocked(index)) return;  // someone else's pin stays
        mCache.SetPageLocked(index);
        mPinned.push_back(index);
    }
    void Release() {
        StDiagnoseMTLock lock;
        for (unsigned int index : mPinned) mCache.SetPageNotLocked_(index);
        mPinned.clear();
    }

private:
    Cache& mCache;
    std::vector<unsigned int> mPinned;
};

void VisitCached(File_Aspect_Cached& aspect, std::uint64_t offset, std::uint64_t end,
                 std::function<void(FileSpan const*, std::size_t)> const& visit) {
    Cache& cache = *aspect.get_Cache();
    // Pins leave most of the cache to others and to the pages of this walk.
    auto unpinned = static_cast<unsigned int>(cache.get_PageCount() - std::min<std::uint64_t>(cache.get_LockedPageCount(), cache.get_PageCount()));
    // With 400 unpinned pages a batch is 100; from 4096 on it stays at 1024, and with fewer than 4
    // it is still 1, so the walk advances.
    unsigned int batch = std::max(1u, std::min(kBatchPages, unpinned / 4));
    std::vector<FileSpan> spans;
    spans.reserve(batch);
    PinnedPages pinned(cache);
    for (std::uint64_t at = offset; at < end;) {
        {
            // The lock covers finding and pinning the pages but not the visit; during the visit
            // the pins alone hold the pages in place.
            StDiagnoseMTLock lock;
            while (at < end && spans.size() < batch) {
                std::uint64_t pagePos = at & kPageMask;
                PageHeader* page = cache.GetPageReadingAhead_(&aspect, pagePos, Cache::kMaxReadAhead);
                pinned.Pin(page);
                // The first and last spans may be partial: with 4096-byte pages, the range 5000 to
                // 10000 gives spans of 3192 and 1808 bytes.
                std::uint64_t stop = std::min(end, pagePos + kPageSize);
                spans.push_back({cache.PtrOf_(page) + (at - pagePos), at, static_cast<std::uint32_t>(stop - at)});
                at = stop;
            }
        }
        visit(spans.data(), spans.size());
        spans.clear();
        pinned.Release();
    }
}

}  // namespace

void VisitFileBytes(I_LogicalFile& file, std::uint64_t offset, std::uint64_t length,
                    std::function<void(FileSpan const*, std::size_t)> const& visit) {
    std::uint64_t fileLength = file.get_Length();
    if (offset >= fileLength || length == 0) return;
    // Clipping against the remaining bytes before adding keeps a huge length from overflowing, so
    // a caller can pass the largest value to mean up to the end.
    std::uint64_t end = offset + std::min(length, fileLength - offset);
    smart_ptr<I_File> storage = file.get_FileStorage();
    if (File_Aspect_Cached* aspect = Peek_Aspect_Cached(storage.get()); aspect && aspect->get_Cache()) {
        VisitCached(*aspect, offset, end, visit);
        return;
    }
    // A memory file's bytes lie in one block; a recorded length past them is
    // read below, where the missing bytes come as zeros.
    if (File_RAM* ram = AsFileRAM(storage.get()); ram && ram->get_Address(end - 1)) {
        for (std::uint64_t at = offset; at < end;) {
            // A span's length has 32 bits, so a large block is split: 5 GiB is visited as 2, 2 and
            // 1 GiB.
            auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(end - at, 0x80000000u));
            FileSpan span{ram->get_Address(at), at, n};
            visit(&span, 1);
            at += n;
        }
        return;
    }
    std::unique_ptr<char[]> buffer(new char[kReadChunk]);
    for (std::uint64_t at = offset; at < end;) {
        auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(end - at, kReadChunk));
        std::uint32_t got = file.Read(buffer.get(), at, want);
        // A read that yields nothing ends the walk, since at could no longer advance; a short read
        // just makes a shorter span and goes on behind it.
        if (got == 0) return;
        FileSpan span{buffer.get(), at, std::min(got, want)};
        visit(&span, 1);
        at += span.length;
    }
}

}  // namespace orx
