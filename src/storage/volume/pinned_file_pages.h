// PinnedFilePages: pages of one file held locked in their page cache, so
// that other threads may read their bytes in place; a file held in memory
// (File_RAM) is read in place as it lies, with nothing to lock.
//
// The rule: the thread that pins holds the serialisation of the databases
// for as long as any page is pinned, and nobody writes the file meanwhile;
// the cache neither frees nor reuses a locked page, so its bytes stay put.
// Pin and Release run on that thread alone (they change the cache); Read
// may run on any thread, between a Pin and the Release, and touches only
// the pinned pages' bytes, no cache object.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace orx {

class Cache;
class File_Aspect_Cached;
class File_RAM;
class I_File;

class PinnedFilePages {
public:
    // Null where the file's pages are neither in a page cache nor in memory.
    static std::unique_ptr<PinnedFilePages> Make(I_File* file);
    ~PinnedFilePages();
    PinnedFilePages(PinnedFilePages const&) = delete;
    PinnedFilePages& operator=(PinnedFilePages const&) = delete;

    // Pins the pages that hold bytes [from, to) of the file (within its
    // length), after letting go of those pinned before.
    void Pin(std::uint64_t from, std::uint64_t to);
    // Lets go of the pinned pages (those that some other holder had
    // locked already stay locked).
    void Release();
    // Copies bytes [at, at + count) of the pinned range; bytes past the
    // file's length read as zeros, as the file's own reads give them.
    void Read(char* to, std::uint64_t at, std::uint32_t count) const;
    // Bytes [at, at + count) of the pinned range where they lie one after
    // another in memory, within the file's length (a file in memory, or
    // pages the cache holds side by side); null otherwise (Read them).
    char const* InPlace(std::uint64_t at, std::uint32_t count) const;
    // The pages of the file's cache (no bound for a file in memory).
    std::uint64_t get_CachePages() const;
    // How many pages Pin(from, to) would take.
    static std::uint64_t PagesOf(std::uint64_t from, std::uint64_t to);

private:
    PinnedFilePages(File_Aspect_Cached* aspect, Cache* cache, File_RAM* ram, I_File* file)
        : mAspect(aspect), mCache(cache), mRam(ram), mFile(file) {}

    File_Aspect_Cached* mAspect;
    Cache* mCache;  // null for a file in memory
    File_RAM* mRam;
    I_File* mFile;
    std::uint64_t mFirst = 0;  // the position of mPages[0]
    std::uint64_t mLength = 0;  // the file's length when pinned
    std::vector<char const*> mPages;
    std::vector<unsigned int> mLocked;  // the pages this pinned (cache indexes)
};

}  // namespace orx
