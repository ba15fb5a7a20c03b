#include "storage/journal/rollback_journal.h"

#include <cstring>
#include <vector>

#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"
#include "storage/journal/rbj_byte_order.h"
#include "storage/journal/rbj_registry.h"
#include "storage/journal/rbj_warning.h"
#include "zshared/codecs/crc32.h"
#include "zshared/streams/file_disk.h"

namespace orx {

namespace {
// Copies a run holds before it is written: 256 KiB a write.
constexpr std::uint32_t kRunPages = 64;
}  // namespace

RollbackJournal::RollbackJournal(I_RBJournalDatabase* database)
    : mDatabase(database), mPageBuffer(new char[gRBJPageSize]()) {
    Init();
    PrepareLocation();
    mSwapNeeded = mDatabase->get_JournalSwapNeeded();
    mHeader = std::make_unique<RollbackJournalHeader>(mFile.get(), mName, mSwapNeeded);
}

RollbackJournal::~RollbackJournal() {
    if (mState == ERBJState::kCreated) {
        try {
            // Before the service page goes: the flush may still need it.
            LetGoOfWatchedFiles();
        } catch (...) {
            // No file may keep a watcher that goes: what they held stays
            // unwritten, and the disk as the journal guards it.
            LetGoOfWatchedFiles(true);
        }
    }
    mServicePage.reset();
    if (mState != ERBJState::kClosed) {
        try {
            Close();
        } catch (...) {
            // Nothing to tell from a destructor; the file object closes itself.
        }
    }
}

void* RollbackJournal::QueryInterface(unsigned int) const { return nullptr; }

void RollbackJournal::Init() {
    mNextFreeOffset = gRBJFirstCopy;
    mServicePage.reset();
    mRetiredPages.clear();
    for (auto& size : mRecordedSizes) size = 0;
    mSavedPages.clear();
    mPendingPages.clear();
    mHoldsChanges = false;
    mServicePagesRead = 0;
    mEndOfPages = false;
    mBroken = false;
    mRunPages = 0;
}

// The journal lies in the database's journal folder when that is a folder,
// else beside the database file; the folder used is recorded.
void RollbackJournal::PrepareLocation() {
    smart_ptr<I_Location> where = mDatabase->get_Location();
    auto* disk = where ? static_cast<I_Disk_Location*>(where->QueryInterface(I_Disk_Location::kIID))
                       : nullptr;
    if (!disk) throw xOSFileError(kErrRBJournalDamaged, String("no disk location for the journal"));
    mName = disk->get_FileName();
    mName << "." << gRBJExtension;
    smart_ptr<I_Disk_Location> folder;
    if (smart_ptr<I_Location> set = mDatabase->get_RBJournalFolder()) {
        auto* f = static_cast<I_Disk_Location*>(set->QueryInterface(I_Disk_Location::kIID));
        if (f && f->get_Exists() && f->get_IsFolder()) folder = smart_ptr<I_Disk_Location>(f);
    }
    if (!folder) folder = disk->get_Parent();
    if (!folder) throw xOSFileError(kErrRBJournalDamaged, mName);
    mDatabase->put_RBJournalFolder(smart_ptr<I_Location>(folder));
    mFile = CreateFile(smart_ptr<I_Location>(folder->get_ChildLocation(mName)));
}

bool RollbackJournal::HasVolume(std::uint16_t volume) const {
    return volume < kRBJVolumeCount && mDatabase->get_VolumeOSFile(volume) != nullptr;
}

std::uint64_t RollbackJournal::get_FileLength() const {
    std::uint64_t length = mFile->get_Length();
    std::uint64_t runEnd = mRunStart + std::uint64_t(mRunPages) * gRBJPageSize;
    return mRunPages && runEnd > length ? runEnd : length;
}

std::uint64_t RollbackJournal::get_PageCount() const {
    std::uint64_t length = get_FileLength();
    return length < gRBJPageSize ? 0 : length / gRBJPageSize - 1;
}

// ---- saving ----------------------------------------------------------------

bool RollbackJournal::IsPageUnique(RBJ_Page_Type type, std::uint16_t volume,
                                   std::uint64_t offset) const {
    if (volume >= kRBJVolumeCount) return false;
    if (type == kRBJ_DataPage) {
        // The restore cuts the volume back to the recorded length anyway.
        if (mRecordedSizes[volume] != 0 && offset >= mRecordedSizes[volume]) return false;
        return !mSavedPages.count({volume, offset});
    }
    if (type == kRBJ_SizePage) return mRecordedSizes[volume] == 0;
    return false;
}

void RollbackJournal::MakeRoomForDescriptor() {
    if (!mServicePage) {
        mServicePage = std::make_unique<RollbackJournalServicePage>(mFile.get(), mName, mSwapNeeded);
        mServicePage->Create(gRBJFirstServicePage);
        mHeader->put_ServicePageCount(1);
        mHeader->put_LastServicePageOffset(gRBJFirstServicePage);
        mHeader->OnNewJournalPage();
        return;
    }
    if (!mServicePage->IsEndOfPage()) return;
    auto next = std::make_unique<RollbackJournalServicePage>(mFile.get(), mName, mSwapNeeded);
    next->Create(mNextFreeOffset);
    next->WritePrevServicePageOffset(mServicePage->get_Offset());
    next->WriteCheckSum();
    mNextFreeOffset += gRBJPageSize;
    mServicePage->WriteNextServicePageOffset(next->get_Offset());
    mRetiredPages.push_back(std::move(mServicePage));
    mServicePage = std::move(next);
    mHeader->put_ServicePageCount(mHeader->get_ServicePageCount() + 1);
    mHeader->put_LastServicePageOffset(mNextFreeOffset);
    mHeader->OnNewJournalPage();
}

void RollbackJournal::put_RefuseChanges(bool on) {
    mRefuseChanges = on;
    if (!on) mChangesRefused = false;
}

void RollbackJournal::AddPage(RBJ_Page* page) {
    if (mRefuseChanges && !mRefusalHeldOff) {
        mChangesRefused = true;
        throw xDBError(kErrDatabaseReadOnly, String("read-only transaction"));
    }
    mHoldsChanges = true;
    RBJ_PageDesc& desc = page->mDesc;
    desc.mJournal = this;
    if (desc.mType == kRBJ_DataPage) {
        if (mRunPages == kRunPages ||
            (mRunPages && mRunStart + std::uint64_t(mRunPages) * gRBJPageSize != mNextFreeOffset))
            WriteRun();
        if (!mRun) mRun.reset(new char[std::size_t(kRunPages) * gRBJPageSize]);
        if (mRunPages == 0) mRunStart = mNextFreeOffset;
        std::memcpy(mRun.get() + std::size_t(mRunPages) * gRBJPageSize, page->mData, gRBJPageSize);
        ++mRunPages;
        desc.mCopyOffset = mNextFreeOffset;
        mHeader->OnNewJournalPage();
        mNextFreeOffset += gRBJPageSize;
    }
    MakeRoomForDescriptor();
    mServicePage->Add_RBJ_PageDesc(desc);
    if (desc.mVolume < kRBJVolumeCount) {
        if (desc.mType == kRBJ_DataPage) {
            mSavedPages.insert({desc.mVolume, desc.mOffset});
            mPendingPages.insert({desc.mVolume, desc.mOffset});
        }
        else if (desc.mType == kRBJ_SizePage)
            mRecordedSizes[desc.mVolume] = desc.mOffset;
    }
    mUnflushed = true;
}

void RollbackJournal::AddPage(I_File* file, std::uint64_t position, char const* page) {
    if (mState != ERBJState::kCreated) return;
    std::uint16_t slot = 0;
    std::uint64_t offset = 0;
    bool direct = false;
    if (!mDatabase->LocatePage(file, position, slot, offset, direct)) return;
    // Offset 0 of an embedded file's page means the page has no place yet;
    // the volume's own header page is saved through the direct path.
    if (offset == 0 && !direct) return;
    if (!IsPageUnique(kRBJ_DataPage, slot, offset)) {
        if (direct && !WatchesChanges(file)) Flush();
        return;
    }
    RBJ_Page saved(this);
    saved.mDesc.mType = kRBJ_DataPage;
    saved.mDesc.mCheckSum = CRC32(page, gRBJPageSize);
    saved.mDesc.mVolume = slot;
    saved.mDesc.mOffset = offset;
    saved.mData = page;
    // No flush for a cached page: the cache flushes all journals before it
    // writes pages. A direct write comes right after: flush now.
    AddPage(&saved);
    if (direct && !WatchesChanges(file)) Flush();
}

void RollbackJournal::SaveFilePages(I_File* file, std::uint64_t position, std::uint32_t count) {
    if (mState != ERBJState::kCreated || count == 0) return;
    std::uint16_t slot = 0;
    std::uint64_t offset = 0;
    bool direct = false;
    if (!mDatabase->LocatePage(file, position, slot, offset, direct)) return;
    if (!direct) {
        // The pages of an embedded file lie apart in the volume.
        I_RollbackJournal::SaveFilePages(file, position, count);
        return;
    }
    auto needed = [&](std::uint32_t i) {
        return IsPageUnique(kRBJ_DataPage, slot, offset + std::uint64_t(i) * gRBJPageSize);
    };
    std::vector<char> run;
    for (std::uint32_t i = 0; i < count;) {
        if (!needed(i)) {
            ++i;
            continue;
        }
        std::uint32_t n = 1;
        while (i + n < count && n < kRunPages && needed(i + n)) ++n;
        run.assign(std::size_t(n) * gRBJPageSize, 0);
        file->Read(run.data(), position + std::uint64_t(i) * gRBJPageSize, n * gRBJPageSize);
        for (std::uint32_t k = 0; k < n; ++k) {
            RBJ_Page saved(this);
            saved.mDesc.mType = kRBJ_DataPage;
            saved.mData = run.data() + std::size_t(k) * gRBJPageSize;
            saved.mDesc.mCheckSum = CRC32(saved.mData, gRBJPageSize);
            saved.mDesc.mVolume = slot;
            saved.mDesc.mOffset = offset + std::uint64_t(i + k) * gRBJPageSize;
            AddPage(&saved);
        }
        i += n;
    }
}

void RollbackJournal::WriteRun() {
    if (mRunPages == 0) return;
    mFileWritten = true;
    mFile->Write(mRun.get(), mRunStart, mRunPages * gRBJPageSize);
    mRunPages = 0;
}

void RollbackJournal::Flush() {
    if (!mUnflushed) return;
    // J6: nothing of the interval reaches a volume before this returns.
    MarkFlushInFlight();
    mFileWritten = true;
    WriteRun();
    for (auto& retired : mRetiredPages) retired->WriteToJournal();
    mRetiredPages.clear();
    if (mServicePage && mServicePage->mDirty) {
        // Once synced, the page guards volume pages that may be written, and
        // adding to it later would rewrite it in place: a torn rewrite fails
        // its checksum and would lose what it guarded. So it is sealed now,
        // and the next descriptor starts a new page.
        mServicePage->FillWithLastDescriptor();
        mServicePage->WriteToJournal();
    }
    // J1: the header covers the new pages only once they are durable.
    mFile->Flush();
    mHeader->WriteToJournal();
    mFile->Flush();
    mUnflushed = false;
    mPendingPages.clear();
    if (mHeader->get_ServicePageCount() != 0) mHoldsPages = true;
}

void RollbackJournal::MarkIndexesInChange() {
    if (mState != ERBJState::kCreated || mHeader->get_IndexesInChange()) return;
    // A journal with pages on disk is restored, and the indexes rebuilt,
    // whatever the mark says: the mark is needed only before that.
    if (mHoldsPages) return;
    MarkFlushInFlight();
    mHeader->put_IndexesInChange(true);
    mFileWritten = true;
    try {
        if (mUnflushed) {
            Flush();
        } else {
            mHeader->WriteToJournal();
            mFile->Flush();
        }
    } catch (...) {
        // Not durable: the next change of the index volume tries again.
        mHeader->put_IndexesInChange(false);
        throw;
    }
}

bool RollbackJournal::FlushLeavesVolumes() const {
    if (mFlushMark != EFlushMark::kClear) return true;
    I_File* description = mDatabase->get_FlushMarkFile();
    return !description || !description->get_IsOpen();
}

bool RollbackJournal::IsJournalledVolume(I_File const& file) const {
    for (std::uint16_t v = 0; v < kRBJVolumeCount; ++v)
        if (mDatabase->get_VolumeOSFile(v) == &file) return true;
    return false;
}

bool RollbackJournal::WatchesChanges(I_File* file) const {
    auto* watched = dynamic_cast<File*>(file);
    return watched && mState == ERBJState::kCreated && watched->get_ChangeWatch() == this &&
           watched->get_MayHoldChanges() && IsJournalledVolume(*watched);
}

bool RollbackJournal::BeforeFileChange(I_File& file, bool mayHold) {
    // The flush mark goes straight to its file (J6).
    if (mWritingFlushMark) return false;
    if (IsJournalledVolume(file)) {
        // A journalled volume (J2). Its change may wait in memory only while
        // the flush mark is durable: the journal's flush then writes nothing
        // to a volume's file, so it can run while the file lets its held
        // changes go.
        if (!mUnflushed || mState != ERBJState::kCreated) return false;
        if (mayHold && FlushLeavesVolumes()) return true;
        Flush();
        return false;
    }
    if (mayHold && mState == ERBJState::kCreated && !mHeader->get_IndexesInChange() && !mHoldsPages) return true;
    MarkIndexesInChange();
    return false;
}

void RollbackJournal::FlushBefore(I_File* file, std::uint64_t position, std::uint32_t count) {
    if (!mUnflushed || count == 0) return;
    // The file asks before its change reaches the disk.
    if (WatchesChanges(file)) return;
    std::uint16_t slot = 0;
    std::uint64_t offset = 0;
    bool direct = false;
    if (!mDatabase->LocatePage(file, position, slot, offset, direct) || !direct) {
        Flush();
        return;
    }
    auto pending = mPendingPages.lower_bound({slot, offset / gRBJPageSize * gRBJPageSize});
    if (pending != mPendingPages.end() && pending->first == slot &&
        pending->second < offset + std::uint64_t(count) * gRBJPageSize)
        Flush();
}

void RollbackJournal::MarkInvalid() {
    // How far this interval used the file: copies and service pages.
    std::uint64_t const reached = mNextFreeOffset;
    Init();
    mHeader->OnInvalidateJournal();
    // Nothing reached the file since it was last made durably empty: copies
    // only held in memory guard nothing, and there is nothing to reset.
    if (!mFileWritten) {
        mUnflushed = false;
        // The header on disk is empty already; the stale copies of earlier
        // commits behind it go too after a change of cipher.
        if (mCutAtCommit && mFile->get_Length() > gRBJPageSize) mFile->put_Length(gRBJPageSize, true);
        mCutAtCommit = false;
        ClearFlushMark();
        return;
    }
    mHeader->WriteToJournal();
    mFile->Flush();
    mHoldsPages = false;
    // J4: the old pages stay behind the empty header; no later header covers
    // them (J1: it covers only pages written and synced after it was
    // emptied), so they are never read back. Keeping them spares every
    // later interval the file system's block allocation and every later
    // sync a change of the file's size; the file is cut only past what the
    // recent commits needed (RBJLengthBound), and only after the empty
    // header is durable: a cut that landed first would leave a valid header
    // over missing pages.
    std::uint64_t const bound = mLengthBound.AfterCommit(reached);
    std::uint64_t kept = mCutAtCommit ? gRBJPageSize : bound;
    if (mFile->get_Length() > kept) mFile->put_Length(kept, true);
    mCutAtCommit = false;
    mUnflushed = false;
    mFileWritten = false;
    ClearFlushMark();
}

void RollbackJournal::PutFlushMark(EFlushMark mark) {
    I_File* description = mDatabase->get_FlushMarkFile();
    if (!description || !description->get_IsOpen()) return;
    struct StWriting {
        bool& on;
        explicit StWriting(bool& flag) : on(flag) { on = true; }
        ~StWriting() { on = false; }
    } writing(mWritingFlushMark);
    WriteFlushMark(*description, mark, true);
    mFlushMark = mark;
}

void RollbackJournal::MarkFlushInFlight() {
    if (mFlushMark == EFlushMark::kClear) PutFlushMark(EFlushMark::kInFlight);
}

void RollbackJournal::ClearFlushMarkAtRest() {
    if (mFlushMark != EFlushMark::kClear && !mUnflushed && !mFileWritten) PutFlushMark(EFlushMark::kClear);
}

void RollbackJournal::ClearFlushMark() {
    // J6: a flush mark stays set from the session's first flush on; the
    // empty header the commit just made durable tells that all was
    // committed, and the next commit then needs no sync of the mark (it is
    // cleared when the journal is thrown out, at close). Damage found is
    // told until the commit that ends the recovery, which clears it.
    if (mFlushMark == EFlushMark::kDamageFound) PutFlushMark(EFlushMark::kClear);
}

// ---- life cycle --------------------------------------------------------------

bool RollbackJournal::PutIndexMarkOnOldHeader() {
    if (mFile->get_Length() < gRBJPageSize) return false;
    std::vector<char> page(gRBJPageSize);
    if (mFile->Read(page.data(), 0, gRBJPageSize) != gRBJPageSize ||
        std::memcmp(page.data(), gRBJSign, gRBJSignLength) != 0)
        return false;
    // Only the last sector changes: the mark and the checksum.
    page[gRBJHeaderIndexMarkOffset] = 1;
    std::uint64_t crc = CRC32(page.data(), gRBJHeaderSizeForCRC);
    rbj::Put<std::uint64_t>(page.data() + gRBJHeaderCheckSumOffset, crc, mSwapNeeded);
    mFile->Write(page.data(), 0, gRBJPageSize);
    mFile->Flush();
    return true;
}

void RollbackJournal::Create(bool keepIndexMark, FoundAtOpen const* found) {
    if (mState != ERBJState::kClosed) return;
    Init();
    mHeader->OnCloseJournal();
    bool overOldHeader = false;
    if (found ? found->fileExists : mFile->get_Exists()) {
        mFile->Open();
        // With the mark on the old header, a torn rewrite below leaves the
        // old journal (replayed again, to the same bytes) or the new one,
        // the mark set in either. Otherwise the old content goes first: a
        // half-written new header then leaves an empty file, never an old
        // journal to replay.
        overOldHeader = keepIndexMark && PutIndexMarkOnOldHeader();
        if (!overOldHeader) {
            mFile->put_Length(0, true);
            mFile->Flush();
        }
    } else {
        mFile->Create();
    }
    if (found) {
        mFlushMark = found->mark;
    } else {
        I_File* description = mDatabase->get_FlushMarkFile();
        mFlushMark = description ? ReadFlushMark(*description) : EFlushMark::kClear;
    }
    mLengthBound = RBJLengthBound();
    mHeader->put_IndexesInChange(keepIndexMark);
    mHeader->OnCreateJournal();
    // The fresh empty header is synced only when it carries the index mark
    // (J5); an old file's content was cut and synced away above. Otherwise
    // it guards nothing and waits for the first Flush, whose first sync
    // makes it durable before any volume page is written (J2): a crash
    // before that finds no file, an empty one, a header that does not open
    // (no journal of this database) or the empty header, and restores
    // nothing in each. So an open that only reads syncs nothing.
    if (keepIndexMark) mFile->Flush();
    if (overOldHeader) mFile->put_Length(gRBJPageSize, true);
    mUnflushed = false;
    mHoldsPages = false;
    // A mark on disk is something the next commit must clear.
    mFileWritten = keepIndexMark;
    mState = ERBJState::kCreated;
    RegisterRBJournal(this);
}

bool RollbackJournal::Open() {
    if (mState != ERBJState::kClosed) return false;
    try {
        mFile->Open();
        mHeader->OnOpenJournal();
    } catch (xException const&) {
        if (mFile->get_IsOpen()) mFile->Close();
        return false;
    }
    Init();
    mState = ERBJState::kOpened;
    return true;
}

void RollbackJournal::LetGoOfWatchedFiles(bool dropHeld) {
    auto letGo = [this, dropHeld](I_File* file) {
        auto* watched = dynamic_cast<File*>(file);
        if (!watched || watched->get_ChangeWatch() != this) return;
        if (dropHeld) watched->DropChangeWatch();
        else watched->put_ChangeWatch(nullptr);
    };
    for (std::uint16_t v = 0; v < kRBJVolumeCount; ++v) letGo(mDatabase->get_VolumeOSFile(v));
    letGo(mDatabase->get_IndexVolumeOSFile());
}

void RollbackJournal::Close() {
    bool wasCreated = mState == ERBJState::kCreated;
    // What the files still hold for this journal reaches them while it can
    // make its copies durable first (J2, J5); after the close nothing
    // watches them.
    if (wasCreated) LetGoOfWatchedFiles();
    mState = ERBJState::kClosed;
    if (wasCreated) UnregisterRBJournal(this);
    mHeader->OnCloseJournal();
    Init();
    mUnflushed = false;
    if (mFile->get_IsOpen()) mFile->Close();
}

void RollbackJournal::ThrowOut() {
    if (mState != ERBJState::kClosed) Close();
    // Without the file, a set mark would tell of a flush in flight (this
    // runs after the last commit, which cleared it unless it failed).
    if (mFlushMark != EFlushMark::kClear) PutFlushMark(EFlushMark::kClear);
    mFile->ThrowOut();
}

// ---- reading back --------------------------------------------------------------

bool RollbackJournal::OpenNextServicePage() {
    std::uint64_t at = gRBJFirstServicePage;
    // The header counts the service pages it covers (J1): the chain must
    // reach that many, and a link past them leads to pages not durable yet.
    bool more = mServicePagesRead < mHeader->get_ServicePageCount();
    if (mServicePage) {
        at = mServicePage->get_NextOffset();
        mServicePage.reset();
        if (!more) return false;
        if (at == 0 || at >= mHeader->get_JournalLength() || at % gRBJPageSize != 0) {
            mBroken = true;
            return false;
        }
    }
    // A chain that loops would be read forever: it cannot hold more service
    // pages than the file holds pages.
    if (!more || mServicePagesRead > get_PageCount()) {
        mBroken = true;
        return false;
    }
    auto page = std::make_unique<RollbackJournalServicePage>(mFile.get(), mName, mSwapNeeded);
    try {
        page->Open(at);
    } catch (xException const&) {
        mBroken = true;
        return false;
    }
    mServicePage = std::move(page);
    ++mServicePagesRead;
    return true;
}

std::unique_ptr<RBJ_Page> RollbackJournal::GetPage() {
    if (mState != ERBJState::kOpened || !get_IsValid() || mEndOfPages) return nullptr;
    // A valid journal with no service page has nothing to give back, whatever
    // an older file left at 4096.
    if (mHeader->get_ServicePageCount() == 0) return nullptr;
    if (mHeader->get_JournalLength() <= gRBJPageSize) {
        // Service pages counted where the length covers none.
        mEndOfPages = mBroken = true;
        return nullptr;
    }
    if (!mServicePage || mServicePage->IsEndOfPage()) {
        if (!OpenNextServicePage()) {
            mEndOfPages = true;
            return nullptr;
        }
    }
    auto page = std::make_unique<RBJ_Page>(this);
    mServicePage->Get_RBJ_PageDesc(page->mDesc);
    // Every covered service page is full (sealed, J3): a descriptor that
    // fails its checks is damage, not the end of the list.
    if (!page->mDesc.CheckAfterReading()) {
        mEndOfPages = mBroken = true;
        return nullptr;
    }
    if (page->mDesc.mType == kRBJ_SizePage) return page;
    if (page->mDesc.mCopyOffset + gRBJPageSize > mHeader->get_JournalLength() ||
        mFile->Read(mPageBuffer.get(), page->mDesc.mCopyOffset, gRBJPageSize) != gRBJPageSize) {
        mEndOfPages = mBroken = true;
        return nullptr;
    }
    page->mData = mPageBuffer.get();
    return page;
}

bool RollbackJournal::get_ChangeFailed() const {
    auto* file = dynamic_cast<File const*>(mFile.get());
    return file && file->get_ChangeFailed();
}

bool RollbackJournal::Diagnose() {
    if (mState != ERBJState::kOpened || !get_IsValid()) return true;
    bool ok = true;
    try {
        std::uint32_t checked = 0;
        while (auto page = GetPage()) {
            if (mServicePagesRead != checked) {
                mServicePage->Check();
                checked = mServicePagesRead;
            }
            if (page->mDesc.mType == kRBJ_DataPage &&
                CRC32(page->mData, gRBJPageSize) != page->mDesc.mCheckSum) {
                RBJ_Warning("DataPage of the rollback journal is invalid. ", mName);
                ThrowRBJournalDamaged(mName);
            }
        }
        if (mBroken) {
            RBJ_Warning("ServicePage of the rollback journal is invalid. ", mName);
            ThrowRBJournalDamaged(mName);
        }
    } catch (xException const& e) {
        RBJ_Warning("Rollback journal diagnose is FAILED. ", RBJ_FailureText(mName, &e));
        ok = false;
    } catch (...) {
        // Whatever went wrong, the answer is "not sound", never an escape.
        RBJ_Warning("Rollback journal diagnose is FAILED. ", RBJ_FailureText(mName, nullptr));
        ok = false;
    }
    mState = ERBJState::kOpened;
    Init();
    return ok;
}

smart_ptr<RollbackJournal> CreateRollbackJournalInstance(I_RBJournalDatabase* database) {
    return smart_ptr<RollbackJournal>(new RollbackJournal(database));
}

}  // namespace orx
