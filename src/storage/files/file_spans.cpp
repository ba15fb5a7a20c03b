/*
 * Hands a visitor pointers to a logical file's bytes in one of three ways, chosen by its storage:
 * pages pinned in the cache, the block of a File_RAM, or a buffer filled by Read. Cached pages go
 * in batches that are found and pinned under a CacheEntry, visited without it and then unpinned.
 * VisitFileBytesInParts runs the same batch loop for several page ranges at once, with one mutex
 * shared between them, and falls back to VisitFileBytes when the range or the storage cannot be
 * split.
 */
#include "storage/files/file_spans.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "storage/files/i_logical_file.h"
#include "storage/volume/file_aspect_cached.h"
#include "tasks/parallel_parts.h"
#include "zshared/threads/diagnose_lock.h"
#include "zshared/streams/file_ram.h"

namespace orx {

namespace {

// Rounds an offset down to its page: with pages of 4096 bytes, 5000 becomes 4096. This needs a
// page size that is a power of two.
constexpr std::uint64_t kPageMask = ~std::uint64_t(kPageSize - 1);
// Pages pinned at once: 4 MiB, at most a quarter of the cache.
constexpr unsigned int kBatchPages = 1024;
constexpr std::uint32_t kReadChunk = 256 * 1024;

// The lock of the cache for visits of several parts at once; none for one.
class CacheEntry {
public:
    explicit CacheEntry(std::mutex* shared) : mShared(shared) {
        if (mShared) mShared->lock();
    }
    ~CacheEntry() {
        if (mShared) mShared->unlock();
    }
    CacheEntry(CacheEntry const&) = delete;
    CacheEntry& operator=(CacheEntry const&) = delete;

private:
    // As a member it is built before the constructor body locks the mutex and destroyed after the
    // destructor body unlocks it.
    StDiagnoseMTLock mLock;
    std::mutex* mShared;
};

// Unpins the pages a batch pinned, also when the visit fails.
class PinnedPages {
public:
    PinnedPages(Cache& cache, std::mutex* shared) : mCache(cache), mShared(shared) {}
    ~PinnedPages() { Release(); }
    // The caller holds a CacheEntry during this call. Release takes its own, so it must not run
    // inside one: the mutex is not recursive.
    void Pin(PageHeader* page) {
        unsigned int index = mCache.IndexOf_(page);
        if (mCache.IsPageLocked(index)) return;  // someone else's pin stays
        mCache.SetPageLocked(index);
        // Just the pins set here are remembered, so Release leaves those of others in place.
        mPinned.push_back(index);
    }
    void Release() {
        CacheEntry entry(mShared);
        for (unsigned int index : mPinned) mCache.SetPageNotLocked_(index);
        mPinned.clear();
    }

private:
    Cache& mCache;
    std::mutex* mShared;
    std::vector<unsigned int> mPinned;
};

// Pages one batch may pin: a share of those no one pinned, so that the
// batches of `visits` parts at once leave most of the cache to others.
unsigned int BatchPages(Cache& cache, std::size_t visits) {
    auto unpinned = static_cast<unsigned int>(cache.get_PageCount() - std::min<std::uint64_t>(cache.get_LockedPageCount(), cache.get_PageCount()));
    // With 8192 unpinned pages, one visit would get 2048 and is capped at 1024, while four visits
    // get 512 each. At least one page is granted, or the loop in VisitCached would not advance.
    return std::max(1u, std::min<unsigned int>(kBatchPages, static_cast<unsigned int>(unpinned / (4 * visits))));
}

void VisitCached(File_Aspect_Cached& aspect, std::uint64_t offset, std::uint64_t end, unsigned int batch,
                 std::mutex* shared, std::function<void(FileSpan const*, std::size_t)> const& visit) {
    Cache& cache = *aspect.get_Cache();
    std::vector<FileSpan> spans;
    // A few cells (a change by key) span a page or two: no room for a batch.
    spans.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(batch, (end - offset) / kPageSize + 2)));
    PinnedPages pinned(cache, shared);
    for (std::uint64_t at = offset; at < end;) {
        {
            // Ends with this block, before visit is called, so that parts can work on their pinned
            // pages at the same time.
            CacheEntry entry(shared);
            while (at < end && spans.size() < batch) {
                std::uint64_t pagePos = at & kPageMask;
                PageHeader* page = cache.GetPageReadingAhead_(&aspect, pagePos, Cache::kMaxReadAhead);
                // Pinned before the next page is fetched, so that the fetch cannot reuse its place
                // while the span points to it.
                pinned.Pin(page);
                // For the range 5000 to 10000 the first span starts 904 bytes into its page and
                // has 3192 bytes, up to 8192; the second has the remaining 1808.
                std::uint64_t stop = std::min(end, pagePos + kPageSize);
                spans.push_back({cache.PtrOf_(page) + (at - pagePos), at, static_cast<std::uint32_t>(stop - at)});
                at = stop;
            }
        }
        visit(spans.data(), spans.size());
        spans.clear();
        // From here on the pointers given to visit are no longer valid, so it must not keep them.
        pinned.Release();
    }
}

}  // namespace

void VisitFileBytes(I_LogicalFile& file, std::uint64_t offset, std::uint64_t length,
                    std::function<void(FileSpan const*, std::size_t)> const& visit) {
    std::uint64_t fileLength = file.get_Length();
    if (offset >= fileLength || length == 0) return;
    // The length is cut to what the file has left before it is added, so the sum cannot overflow.
    std::uint64_t end = offset + std::min(length, fileLength - offset);
    smart_ptr<I_File> storage = file.get_FileStorage();
    if (File_Aspect_Cached* aspect = Peek_Aspect_Cached(storage.get()); aspect && aspect->get_Cache()) {
        VisitCached(*aspect, offset, end, BatchPages(*aspect->get_Cache(), 1), nullptr, visit);
        return;
    }
    // A memory file's bytes lie in one block; a recorded length past them is
    // read below, where the missing bytes come as zeros.
    if (File_RAM* ram = AsFileRAM(storage.get()); ram && ram->get_Address(end - 1)) {
        for (std::uint64_t at = offset; at < end;) {
            // A span's length has 32 bits, so a large block goes out in pieces of at most 2 GiB: 5
            // GiB make three spans.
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
        // A read that yields nothing ends the visit early, without an error.
        if (got == 0) return;
        FileSpan span{buffer.get(), at, std::min(got, want)};
        visit(&span, 1);
        // Moves on by what was read, so a short read is continued where it stopped.
        at += span.length;
    }
}

// visit may be called for different parts at the same time, so whatever it shares between parts
// needs its own protection.
std::size_t VisitFileBytesInParts(
    I_LogicalFile& file, std::uint64_t offset, std::uint64_t length, std::size_t parts,
    std::function<void(std::size_t part, FileSpan const* spans, std::size_t count)> const& visit) {
    std::uint64_t fileLength = file.get_Length();
    if (offset >= fileLength || length == 0) return 0;
    std::uint64_t end = offset + std::min(length, fileLength - offset);
    smart_ptr<I_File> storage = file.get_FileStorage();
    File_Aspect_Cached* aspect = Peek_Aspect_Cached(storage.get());
    if (aspect && !aspect->get_Cache()) aspect = nullptr;
    File_RAM* ram = aspect ? nullptr : AsFileRAM(storage.get());
    if (ram && !ram->get_Address(end - 1)) ram = nullptr;
    // Parts of whole pages, at least one each.
    std::uint64_t pages = ((end - 1) / kPageSize) - (offset / kPageSize) + 1;
    // Bytes 5000 to 10000 touch pages 1 and 2, so at most two parts are made of them.
    parts = static_cast<std::size_t>(std::min<std::uint64_t>(parts, pages));
    if (parts < 2 || (!aspect && !ram)) {
        VisitFileBytes(file, offset, end - offset, [&](FileSpan const* spans, std::size_t n) { visit(0, spans, n); });
        return 1;
    }
    std::vector<std::uint64_t> bounds(parts + 1);
    bounds[0] = offset;
    bounds[parts] = end;
    std::uint64_t firstPage = offset / kPageSize;
    // With first page 1, 10 pages and 4 parts the inner bounds are pages 3, 6 and 8, which gives
    // parts of 2, 3, 2 and 3 pages.
    for (std::size_t i = 1; i < parts; ++i) bounds[i] = (firstPage + pages * i / parts) * kPageSize;
    std::mutex cacheLock;
    // The parts pin their batches at the same time, so the share of the cache is divided among
    // them.
    unsigned int batch = aspect ? BatchPages(*aspect->get_Cache(), parts) : 0;
    // The tasks use bounds, cacheLock and visit by reference, so they must have ended before this
    // function returns.
    RunParallelParts(parts, [&](std::size_t part) {
        std::uint64_t from = bounds[part], to = bounds[part + 1];
        if (from >= to) return;
        auto visitPart = [&](FileSpan const* spans, std::size_t n) { visit(part, spans, n); };
        if (aspect) {
            VisitCached(*aspect, from, to, batch, &cacheLock, visitPart);
            return;
        }
        for (std::uint64_t at = from; at < to;) {
            auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(to - at, 0x80000000u));
            FileSpan span{ram->get_Address(at), at, n};
            visitPart(&span, 1);
            at += n;
        }
    });
    return parts;
}

}  // namespace orx
