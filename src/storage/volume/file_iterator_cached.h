// Cached file iterators: they read and write page-cache pages directly and
// stand on (are listed in) the page under their position, so the cache can
// unlink them when it frees that page. Six forms, by kind 1 to 6: read and
// write, read-only or write-only, with or without a page limit (a limited
// form drops the file's cached pages whenever it moves to another page).
#pragma once

#include "storage/volume/file_aspect_cached.h"
#include "storage/volume/i_file_iterator.h"

namespace orx {

// While one is alive on a thread, a cached file's own Flush leaves its
// pages of the database caches dirty: a commit flushes the storages of its
// objects first and then the whole caches at once, so that one journal
// sync precedes every write-back rather than one sync a file.
class StWriteBackAtCommit {
public:
    explicit StWriteBackAtCommit(bool on = true);
    ~StWriteBackAtCommit();
    StWriteBackAtCommit(StWriteBackAtCommit const&) = delete;
    StWriteBackAtCommit& operator=(StWriteBackAtCommit const&) = delete;
    static bool get_IsOn();

private:
    bool mOn;
};

class FileIterator_Cached_Base : public FileIterator_imp {
public:
    FileIterator_Cached_Base(smart_ptr<I_File> file, smart_ptr<File_Aspect_Cached> aspect);
    ~FileIterator_Cached_Base() override;

    void OnFileClose() override;
    void put_Pos(std::uint64_t pos) override;
    void SeekToBegin() override;
    void SeekToEnd() override;
    void SeekBack(std::uint64_t n) override;
    void SeekForward(std::uint64_t n) override;
    void Flush() override;
    std::uint32_t Read(char* buffer, std::uint32_t n) override;
    std::uint32_t Write(char const* buffer, std::uint32_t n) override;
    // The cells that fall in one page go in with one dirty mark of it (and
    // so at most one journal copy), not one a cell.
    void WriteCells(std::uint64_t const* offsets, std::size_t count, char const* cells,
                    std::uint32_t width) override;
    CachePtr<char> Lock(EZAccessType access, unsigned int count) override;
    void Unlock(CachePtr<char>& ptr) override;
    void OnChangeFileLength(std::uint64_t newLength) override;

    virtual void LinkToPage(EZAccessType access);
    virtual void LinkToNextPage(EZAccessType access);
    // Leaves the page's iterator list and forgets the page.
    void UnlinkFromPage();

    PageHeader* get_Page() const { return mPage; }
    File_Aspect_Cached* get_Aspect() const { return mAspect.get(); }

protected:
    // Whether the form drops the file's pages before moving (page limit).
    virtual bool CheckPageLimit() { return false; }
    // Pages a sequential read brings in after the one it misses; none for
    // the forms that hold a file to a page limit.
    virtual unsigned int ReadAheadPages_() const { return 31; }
    // The page under the position for a read that goes on from the last one.
    void LinkToPageReadingOn_();
    // A long read of pages the cache does not hold goes from the file to the
    // caller in one read and leaves the cache alone: a stream would only push
    // other pages out and copy every byte twice. Answers the bytes read that
    // way (0 when the read must pass through the cache).
    std::uint32_t ReadPastCache_(char* buffer, std::uint32_t n);
    static constexpr std::uint32_t kDirectReadBytes = 16 * kPageSize;
    void Attach_(PageHeader* page);
    // Moves the pointer with the position when the linked page holds it.
    void Reposition_();
    [[noreturn]] void FailAccess_(char const* what) const;

    smart_ptr<File_Aspect_Cached> mAspect;
    Cache* mCache = nullptr;
    PageHeader* mPage = nullptr;
    char* mPageStart = nullptr;
    char* mPageEnd = nullptr;
    char* mCurrent = nullptr;
    unsigned int mPageNumber = 0;
    unsigned int mLockedCount = 0;
    // The page this iterator's last write marked dirty, and the cache's
    // count of pages turned clean just before the mark.
    PageHeader* mMarked = nullptr;
    std::uint64_t mMarkedAt = 0;
    // Where the last read ended: a read that starts there is sequential.
    std::uint64_t mReadEnd = ~std::uint64_t(0);
};

struct Policy_Read_OnePage {
    static constexpr bool kCanRead = true;
};
struct Policy_Read_Disabled {
    static constexpr bool kCanRead = false;
};
struct Policy_Write_OnePage {
    static constexpr bool kCanWrite = true;
};
struct Policy_Write_Disabled {
    static constexpr bool kCanWrite = false;
};
struct Policy_PageLimit_No {
    static constexpr bool kHasLimit = false;
};
struct Policy_PageLimit_N {
    static constexpr bool kHasLimit = true;
    std::uint32_t mPageLimit = 0;
};

template <class ReadPolicy, class WritePolicy, class LimitPolicy>
class FileIterator_Cached : public FileIterator_Cached_Base,
                            public ReadPolicy,
                            public WritePolicy,
                            public LimitPolicy {
public:
    using FileIterator_Cached_Base::FileIterator_Cached_Base;

    smart_ptr<I_FileIterator> Clone() const override {
        auto* copy = new FileIterator_Cached(mFile, mAspect);
        copy->mPos = mPos;
        if constexpr (LimitPolicy::kHasLimit) copy->mPageLimit = this->mPageLimit;
        return smart_ptr<I_FileIterator>(copy);
    }
    bool CanDoRead() const override { return ReadPolicy::kCanRead; }
    bool CanDoWrite() const override { return WritePolicy::kCanWrite; }
    std::uint32_t Read(char* buffer, std::uint32_t n) override {
        if constexpr (!ReadPolicy::kCanRead) FailAccess_("read");
        return FileIterator_Cached_Base::Read(buffer, n);
    }
    std::uint32_t Write(char const* buffer, std::uint32_t n) override {
        if constexpr (!WritePolicy::kCanWrite) FailAccess_("write");
        return FileIterator_Cached_Base::Write(buffer, n);
    }
    void Flush() override {
        if constexpr (WritePolicy::kCanWrite) FileIterator_Cached_Base::Flush();
    }
    void LinkToPage(EZAccessType access) override {
        if (!(access == kZAccessRead ? ReadPolicy::kCanRead : WritePolicy::kCanWrite))
            FailAccess_(access == kZAccessRead ? "read" : "write");
        FileIterator_Cached_Base::LinkToPage(access);
    }
    void LinkToNextPage(EZAccessType access) override {
        if constexpr (LimitPolicy::kHasLimit) {
            if (CheckPageLimit()) {
                UnlinkFromPage();
                LinkToPage(access);
                return;
            }
        }
        FileIterator_Cached_Base::LinkToNextPage(access);
    }

protected:
    unsigned int ReadAheadPages_() const override {
        if constexpr (LimitPolicy::kHasLimit) return 0;
        return FileIterator_Cached_Base::ReadAheadPages_();
    }
    bool CheckPageLimit() override {
        if constexpr (LimitPolicy::kHasLimit) {
            if (mAspect->get_RegisteredPageCount() >= this->mPageLimit) {
                mCache->FreePagesOf(mAspect, true);
                return true;
            }
        }
        return false;
    }
};

using FileIterator_Cached_1 = FileIterator_Cached<Policy_Read_OnePage, Policy_Write_OnePage, Policy_PageLimit_No>;
using FileIterator_Cached_2 = FileIterator_Cached<Policy_Read_OnePage, Policy_Write_OnePage, Policy_PageLimit_N>;
using FileIterator_Cached_3 = FileIterator_Cached<Policy_Read_OnePage, Policy_Write_Disabled, Policy_PageLimit_No>;
using FileIterator_Cached_4 = FileIterator_Cached<Policy_Read_OnePage, Policy_Write_Disabled, Policy_PageLimit_N>;
using FileIterator_Cached_5 = FileIterator_Cached<Policy_Read_Disabled, Policy_Write_OnePage, Policy_PageLimit_No>;
using FileIterator_Cached_6 = FileIterator_Cached<Policy_Read_Disabled, Policy_Write_OnePage, Policy_PageLimit_N>;

// A new cached iterator of the kind (1 to 6) at position 0; null for any
// other kind or a file without a page-cache aspect.
smart_ptr<I_FileIterator> CreateCachedIterator(smart_ptr<I_File> file, unsigned int kind);

}  // namespace orx
