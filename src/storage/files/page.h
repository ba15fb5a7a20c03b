// Page: a movable window on one physical page of a page file. While locked,
// the page's bytes are pinned in the page cache through the page object's
// own file iterator, so derived page kinds may work on them in place.
// StPageLocker releases one lock at the end of a scope.
#pragma once

#include <cstdint>

#include "storage/files/i_logical_file.h"
#include "storage/files/i_page_file.h"
#include "storage/volume/i_file_iterator.h"
#include "zshared/containers/noncopyable.h"

namespace orx {

class Page : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    // The file must outlive the page object: it owns it and drops it in
    // DestroyPages, so the page keeps a plain pointer and no cycle forms.
    Page(I_PageFile* file, std::uint16_t headerSize);
    ~Page() override;

    void* QueryInterface(unsigned int) const override { return nullptr; }

    virtual std::uint16_t get_HeaderSize() const { return mHeaderSize; }
    virtual bool get_IsUndefined() const { return mPhysicalIndex == 0; }
    virtual std::uint32_t get_LogicalIndex() const { return mLogicalIndex; }
    virtual void put_LogicalIndex(std::uint32_t logical) { mLogicalIndex = logical; }
    virtual std::uint64_t get_PageOffset() const { return mPageOffset; }
    virtual std::uint32_t get_PhysicalIndex() const { return mPhysicalIndex; }
    virtual void put_PhysicalIndex(std::uint32_t physical);
    virtual void ReadHeader() {}
    virtual void WriteHeader() {}
    virtual void MakeUndefined();
    virtual bool LoadDataFromNextPage() { return false; }
    virtual void Lock(EZAccessType access);
    virtual void Unlock();
    // Marks the locked page dirty. Writers call it before they change bytes,
    // so the journal copies the page as it was.
    virtual void UpgradeLockToWrite();
    virtual bool Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level);
    virtual bool DiagnoseSelf(smart_ptr<I_OStream> stream, EVerboseLevel level);
    // The file changed the bytes of one physical page, or of any, without
    // this object (pages moved, cut, added, or the file read again): kinds
    // that keep facts about pages they have left drop those facts.
    virtual void ForgetPhysicalPage(std::uint32_t /*physical*/) {}
    virtual void ForgetAllPages() {}
    virtual void SetMorePointers() { mData = mCachePtr.begin(); }
    virtual void ResetMorePointers() { mData = nullptr; }
    virtual bool GoToPhysicalPage(std::uint32_t physical);
    virtual bool GoToLogicalPage(std::uint32_t logical, bool flag);

    bool get_IsLocked() const noexcept { return mLockCount != 0; }
    // The locked page was marked dirty since it was locked (checked before
    // writers change bytes).
    bool get_IsMarkedDirty() const noexcept { return mMarkedDirty; }
    std::uint32_t get_LockCount() const noexcept { return mLockCount; }
    // Start of the locked page's bytes; null while unlocked.
    char* get_Data() const noexcept { return mData; }
    I_PageFile* get_PageFile() const noexcept { return mFile; }

protected:
    I_PageFile* mFile;
    std::uint16_t mHeaderSize;
    I_LogicalFile* mLogicalFile;
    smart_ptr<I_FileIterator> mIterator;
    std::uint32_t mLockCount = 0;
    CachePtr<char> mCachePtr;
    char* mData = nullptr;
    std::uint64_t mPageOffset = 0;
    std::uint32_t mPhysicalIndex = 0;
    std::uint32_t mLogicalIndex = 0;
    bool mMarkedDirty = false;
};

// Releases one lock of a page when the scope ends; errors are swallowed.
class StPageLocker : noncopyable {
public:
    explicit StPageLocker(Page* page) noexcept : mPage(page) {}
    ~StPageLocker() {
        try {
            if (mPage) mPage->Unlock();
        } catch (...) {
        }
    }

private:
    Page* mPage;
};

}  // namespace orx
