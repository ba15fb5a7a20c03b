/*
 * Moves one page object over the pages of a file by pinning a page's bytes in the cache through
 * the object's own iterator. GoToLogicalPage asks the file's inventory for the physical number and
 * hands it to GoToPhysicalPage, which stores offset and index and then calls Lock. Locks nest by
 * count: the first one takes the pin and sets the data pointer, the last Unlock gives the pin back
 * and clears the physical index. The offset must be in place before Lock, which positions the
 * iterator by it.
 */
#include "storage/files/page.h"

#include "storage/files/inventory_page.h"
#include "storage/volume/file_aspect_cached.h"
#include "storage/volume/make_file_iterator.h"
#include "zshared/strings/string.h"

namespace orx {

namespace {

I_LogicalFile* LogicalFileOf(I_PageFile* file) {
    return static_cast<I_LogicalFile*>(file->QueryInterface(I_LogicalFile::kIID));
}

}  // namespace

Page::Page(I_PageFile* file, std::uint16_t headerSize)
    : mFile(file), mHeaderSize(headerSize), mLogicalFile(LogicalFileOf(file)) {
    mIterator = MakeNewFileIterator(mLogicalFile->get_FileStorage(), 1);
}

Page::~Page() {
    try {
        Unlock();
    } catch (...) {
    }
}

void Page::put_PhysicalIndex(std::uint32_t physical) {
    mPageOffset = mFile->get_PageOffset(physical);
    mPhysicalIndex = physical;
}

void Page::Lock(EZAccessType access) {
    // A nested lock only raises the count: its access argument is ignored and the pin of the first
    // lock stays in use.
    if (mLockCount++ != 0) return;
    mMarkedDirty = false;
    try {
        // The file is listed for the next commit's flush, which lets the
        // page go, before the page is taken.
        mFile->OnPageLocked();
        mIterator->put_Pos(mPageOffset);
        mCachePtr = mIterator->Lock(access, mFile->get_PageSize());
    } catch (...) {
        mLockCount = 0;
        throw;
    }
    SetMorePointers();
}

void Page::Unlock() {
    if (mLockCount == 0) return;
    if (--mLockCount != 0) return;
    // The object's own state is cleared before the iterator is called, so if that call throws, the
    // page already counts as unlocked.
    CachePtr<char> ptr = mCachePtr;
    mCachePtr = CachePtr<char>();
    mMarkedDirty = false;
    ResetMorePointers();
    mPhysicalIndex = 0;
    mIterator->Unlock(ptr);
}

void Page::UpgradeLockToWrite() {
    if (mLockCount == 0) return;
    mCachePtr.SetPagesDirty();
    mMarkedDirty = true;
}

void Page::MakeUndefined() {
    Unlock();
    mLogicalIndex = 0;
}

bool Page::GoToPhysicalPage(std::uint32_t physical) {
    if (physical == 0 || physical > mFile->get_PhysicalPageCount()) return false;
    // Releasing comes before the new index is stored, because the last Unlock sets mPhysicalIndex
    // to 0.
    if (mLockCount != 0) Unlock();
    put_PhysicalIndex(physical);
    Lock(kZAccessRead);
    return true;
}

bool Page::GoToLogicalPage(std::uint32_t logical, bool) {
    if (logical == 0 || logical > mFile->get_LogicalPageCount()) return false;
    std::uint32_t physical = mFile->get_InventoryPage()->get_LogicalToPhysical(logical);
    bool ok = GoToPhysicalPage(physical);
    mLogicalIndex = ok ? logical : 0;
    return ok;
}

bool Page::Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level) {
    DiagnoseReporter reporter(stream, level, kObject_File, String());
    if (reporter.IsWriteAllowed()) {
        stream->put("PAGE (", -1);
        stream->put(static_cast<unsigned int>(mPhysicalIndex));
        stream->put(", ", -1);
        stream->put(static_cast<unsigned int>(mLogicalIndex));
        stream->put(") ", -1);
    }
    bool ok = DiagnoseSelf(stream, level);
    if (stream && level >= kVerbose_High) stream->put("\n", -1);
    return ok;
}

bool Page::DiagnoseSelf(smart_ptr<I_OStream> stream, EVerboseLevel level) {
    if (stream && level >= kVerbose_High) stream->put("Not tested.", -1);
    return true;
}

}  // namespace orx
