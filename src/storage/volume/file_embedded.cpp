#include "storage/volume/file_embedded.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "kernel/logs/log_modes.h"
#include "storage/journal/i_rollback_journal.h"
#include "storage/volume/file_aspect_cached.h"
#include "kernel/logs/logs.h"
#include "storage/volume/files_table.h"
#include "storage/volume/rbtree_node.h"
#include "storage/volume/segment_map.h"
#include "storage/volume/volume.h"
#include "storage/volume/volume_errors.h"
#include "zshared/errors/exception.h"

namespace orx {

namespace {
std::string Hex(std::uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(v));
    return buf;
}
}  // namespace

File_Embedded_OnFile::File_Embedded_OnFile(VolumeOnFile* volume, std::uint64_t name, std::uint32_t fileRef)
    : mNumericName(name), mVolume(volume), mFileRef(fileRef) {
    if (mVolume) {
        mNeedSwap = mVolume->get_NeedSwap();
        mVolume->AddEmbeddedFile(*this);
    }
}

File_Embedded_OnFile::~File_Embedded_OnFile() {
    try {
        FreeCachedPages(mVolume && get_IsOpen());
        OnCloseVolume();
    } catch (...) {
        // A destructor cannot report; the volume's own close flushes again.
    }
    OnDestroyVolume();
    DestroyTree(mHead);
}

void* File_Embedded_OnFile::QueryInterface(unsigned int iid) const {
    auto* self = const_cast<File_Embedded_OnFile*>(this);
    if (iid == I_File_Embedded::kIID) return static_cast<I_File_Embedded*>(self);
    if (iid == I_PageCacheFile::kIID) return static_cast<I_PageCacheFile*>(self);
    if (iid == I_NumericallyNamedFile::kIID) return static_cast<I_NumericallyNamedFile*>(self);
    if (iid == I_EncryptableFile::kIID) return static_cast<I_EncryptableFile*>(self);
    return File::QueryInterface(iid);
}

I_Volume* File_Embedded_OnFile::get_Volume() const { return mVolume; }

I_Encryptor* File_Embedded_OnFile::GetEncryptor(int direction) const {
    return direction == 0 ? mEncryptor.get() : direction == 1 ? mDecryptor.get() : nullptr;
}

void File_Embedded_OnFile::SetEncryptor(I_Encryptor* encryptor, int direction) {
    if (direction == 0) mEncryptor = smart_ptr<I_Encryptor>(encryptor);
    else if (direction == 1) mDecryptor = smart_ptr<I_Encryptor>(encryptor);
    else ThrowInternal(kErrBadSegment, "ORX_File_Embedded_OnFile", "SetEncryptor");
    mEncryptionApplied = false;
}

void File_Embedded_OnFile::put_EncryptionAttributesApplied(bool applied) {
    mEncryptionApplied = applied;
    if (!applied) return;
    // Cached pages were loaded under whatever pair the file had then; they
    // are written back under the one their file is now known to be kept in.
    File_Aspect_Cached* aspect = Peek_Aspect_Cached(this);
    if (!aspect) return;
    for (auto const& [pos, page] : aspect->get_Pages()) {
        page->mEncryptor = mEncryptor;
        page->mDecryptor = mDecryptor;
        page->mEncryptionRequired = mEncryptorRequired;
    }
}

void File_Embedded_OnFile::ApplyEncryptionAttributes() {
    if (mEncryptionApplied) return;
    File_Aspect_Cached* aspect = Peek_Aspect_Cached(this);
    Cache* cache = aspect ? aspect->get_Cache() : nullptr;
    if (!cache || !mVolume) return;
    bool wasOpen = get_IsOpen();
    if (!wasOpen) {
        if (!get_Exists()) return;
        Open();
    }
    // The journal must keep each page as it stands on disk, under the pair
    // it was written with. A page loaded now already carries the new
    // encryptor, so its own first-dirty copy would be under the new key and
    // a rollback of an interrupted re-encryption would put back pages that
    // no key reads. The on-disk bytes go to the journal first; the copy the
    // cache offers when the page turns dirty is then one it already has.
    I_RollbackJournal* journal = Get_RB_Journal();
    if (journal) journal->ForgetCopiesAtCommit();
    std::unique_ptr<char[]> onDisk(journal ? new char[kPageSize] : nullptr);
    // Only the bytes the volume holds have an old state to keep: pages added
    // since then are still in the cache alone and go back with the length.
    std::uint64_t length = get_Length();
    std::uint64_t stored = mRecord.LogicalLength;
    for (std::uint64_t pos = 0; pos < length; pos += kPageSize) {
        if (journal && pos < stored) {
            auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(stored - pos, kPageSize));
            std::memset(onDisk.get(), 0, kPageSize);
            Read(onDisk.get(), pos, n);
            journal->AddPage(this, pos, onDisk.get());
        }
        PageHeader* page = cache->GetPage_(aspect, pos, true);
        page->mEncryptor = mEncryptor;
        page->mDecryptor = mDecryptor;
        page->mEncryptionRequired = mEncryptorRequired;
        cache->SetPageDirty(cache->IndexOf_(page));
    }
    mEncryptionApplied = true;
    cache->Flush(aspect, false);
    if (!wasOpen) Close();
}

I_RollbackJournal* File_Embedded_OnFile::Get_RB_Journal() const {
    return mVolume ? mVolume->Get_RB_Journal() : nullptr;
}

void File_Embedded_OnFile::SaveBeforeWriteBack(std::uint64_t end) {
    if (mVolume && end > mRecord.LogicalLength) mVolume->SaveBeforeGrowth(*this, end);
}

void File_Embedded_OnFile::FreeCachedPages(bool write) {
    File_Aspect_Cached* aspect = Peek_Aspect_Cached(this);
    if (!aspect || !aspect->get_Cache() || aspect->get_RegisteredPageCount() == 0) return;
    Cache* cache = aspect->get_Cache();
    // Dropped pages must not stay counted as dirty in the cache.
    if (!write)
        for (auto const& [pos, page] : aspect->get_Pages()) cache->SetPageNotDirty(cache->IndexOf_(page));
    cache->FreePagesOf(smart_ptr<File_Aspect_Cached>(aspect), write);
}

void File_Embedded_OnFile::Close() {
    // The pages of a temporary volume are dropped, not written.
    if (mVolume && mVolume->get_VolumeKind() == kVolumeTemporary) FreeCachedPages(false);
    File::Close();
}

void File_Embedded_OnFile::ThrowOut() {
    // Pages written after the segments are freed would bring back a
    // phantom file: the bytes of a thrown-out file are dropped first.
    FreeCachedPages(false);
    File::ThrowOut();
}

void File_Embedded_OnFile::OnCloseVolume() {
    if (!mVolume || !mVolume->get_IsOpen() || !mIsOpenEmb) return;
    // Changed pages reach the volume while it can still take them; a
    // temporary volume's pages are never written.
    File_Aspect_Cached* aspect = Peek_Aspect_Cached(this);
    if (aspect && aspect->get_Cache() && aspect->get_DirtyPageCount() && get_IsOpen() &&
        mVolume->get_VolumeKind() != kVolumeTemporary)
        aspect->get_Cache()->Flush(aspect, false);
    DoFlush();
}

void File_Embedded_OnFile::OnDestroyVolume() {
    if (!mVolume) return;
    mVolume->RemoveEmbeddedFile(*this);
    mVolume = nullptr;
}

void File_Embedded_OnFile::ForgetTree() {
    DestroyTree(mHead);
    mHead = nullptr;
    mLastLogical = mLastSegment = 0;
}

void File_Embedded_OnFile::ResetAfterRollback(FileRecord const& record) {
    ForgetTree();
    FreeCachedPages(false);
    mRecord = record;
    SetCachedLength(record.LogicalLength);
}

void File_Embedded_OnFile::LoadRecord() {
    if (mRecord.Name != 0) return;
    if (mFileRef != kUnknownFileRef) mVolume->ReadFileRecord(mFileRef, mRecord);
    else mRecord = mVolume->GetFileRecordByName(mNumericName, &mFileRef);
}

void File_Embedded_OnFile::DoCreate() {
    if (!mVolume) ThrowFeature("Create() for not-inited embedded-file");
    ForgetTree();
    mRecord = FileRecord();
    try {
        mVolume->CreateFile(*this);
    } catch (...) {
        // A create that failed part way (a write refused) made no file: a
        // record or a reference left behind would name one that is not
        // there, and the throw-out at close would fail on it.
        ForgetTree();
        mFileRef = kUnknownFileRef;
        mRecord = FileRecord();
        throw;
    }
    mIsOpenEmb = true;
    mNeedSwap = mVolume->get_NeedSwap();
}

void File_Embedded_OnFile::DoOpen() {
    if (mIsOpenEmb) return;
    if (!mVolume) ThrowFeature("Open() for not-inited embedded-file");
    mNeedSwap = mVolume->get_NeedSwap();
    LoadRecord();
    if (mFileRef == kUnknownFileRef || mRecord.Name == 0) {
        if (!mVolume->get_ReadingSchemaNoExceptionMode()) {
            mRecord = FileRecord();
            mFileRef = kUnknownFileRef;
            throw xException(kErrNoFileRecord, mVolume->get_PathText(),
                             String::fromUtf8(std::to_string(mNumericName)));
        }
    } else {
        mVolume->CheckFileRecord(mRecord);
    }
    mIsOpenEmb = true;
}

void File_Embedded_OnFile::DoClose() { mIsOpenEmb = false; }

void File_Embedded_OnFile::DoFlush() {
    if (mVolume && mIsOpenEmb) mVolume->FlushFile(*this);
}

void File_Embedded_OnFile::DoThrowOut() {
    if (!mVolume) return;
    bool wasOpen = mIsOpenEmb;
    if (!wasOpen) {
        DoOpen();
    }
    mVolume->ThrowOutFile(*this, EZeroInfo::kFollowVolume);
    ForgetTree();
    mIsOpenEmb = false;
    mFileRef = kUnknownFileRef;
    mRecord = FileRecord();
}

std::uint64_t File_Embedded_OnFile::DoGetLengthOfClosed() const {
    if (!mVolume) return 0;
    std::uint32_t index = kUnknownFileRef;
    return mVolume->GetFileRecordByName(mNumericName, &index).LogicalLength;
}

void File_Embedded_OnFile::DoPutLength(std::uint64_t length) {
    mVolume->SetFileLength(*this, length, EZeroInfo::kFollowVolume, EZeroInfo::kFollowVolume);
    // Cached pages past the new end must never be written back.
    File_Aspect_Cached* aspect = Peek_Aspect_Cached(this);
    if (!aspect || !aspect->get_Cache() || aspect->get_RegisteredPageCount() == 0) return;
    std::uint64_t firstGone = (length + kPageSize - 1) / kPageSize * kPageSize;
    Cache* cache = aspect->get_Cache();
    for (auto it = aspect->get_Pages().lower_bound(firstGone); it != aspect->get_Pages().end(); ++it)
        cache->SetPageNotDirty(cache->IndexOf_(it->second));
    aspect->get_Cache()->FreePagesPastLengthOf(smart_ptr<File_Aspect_Cached>(aspect), firstGone);
    if (PageHeader* last = length % kPageSize ? aspect->GetCachedPage(length) : nullptr) {
        auto keep = static_cast<std::uint32_t>(length - last->mPosition);
        // The page's bytes past the end read as zeros if the file grows again.
        std::memset(cache->PtrOf_(last) + keep, 0, kPageSize - keep);
        if (last->mByteCount > keep) cache->SetPageBytes(last, keep);
    }
}

std::uint32_t File_Embedded_OnFile::DoRead(char* buffer, std::uint64_t pos, std::uint32_t n) {
    if (!mVolume) ThrowFeature("Read() for not-inited embedded-file");
    if (pos + n > mRecord.LogicalLength)
        ThrowInternal(kErrReadPastEnd, "ORX_File_Embedded_OnFile", "DoRead",
                      String::fromUtf8(std::to_string(mNumericName)));
    return mVolume->ReadFile(*this, buffer, pos, n);
}

std::uint32_t File_Embedded_OnFile::DoWrite(char const* buffer, std::uint64_t pos, std::uint32_t n) {
    if (!mVolume) ThrowFeature("Write() for not-inited embedded-file");
    return mVolume->WriteFile(*this, buffer, pos, n);
}

std::uint32_t File_Embedded_OnFile::DoWritePieces(BytePiece const* pieces, std::uint32_t count, std::uint64_t pos,
                                                  std::uint32_t) {
    if (!mVolume) ThrowFeature("Write() for not-inited embedded-file");
    return mVolume->WriteFilePieces(*this, pieces, count, pos);
}

bool File_Embedded_OnFile::get_Exists() const {
    if (mFileRef != kUnknownFileRef) return true;
    if (!mVolume) return false;
    try {
        std::uint32_t index = kUnknownFileRef;
        mVolume->GetFileRecordByName(mNumericName, &index);
        return index != kUnknownFileRef;
    } catch (xException const& e) {
        if (gWarningsMode.get_value() & kLogModeToFile)
            LogWarning("Embedded file exist",
                       String::fromUtf8("File: " + std::to_string(mNumericName) + ". Error: " + e.what()));
    } catch (...) {
        if (gWarningsMode.get_value() & kLogModeToFile)
            LogWarning("Embedded file exist",
                       String::fromUtf8("File: " + std::to_string(mNumericName) + ". Error: Unexpected exception."));
    }
    return false;
}

bool File_Embedded_OnFile::get_IsReadOnly() const {
    if (!mVolume) ThrowFeature("get_IsReadOnly() for not-inited embedded-file");
    return mVolume->get_IsReadOnly();
}

void File_Embedded_OnFile::put_IsReadOnly(bool) { ThrowFeature("Read-only access for particular embedded-file"); }

String File_Embedded_OnFile::get_Name() const { return String::fromUtf8(Hex(mNumericName)); }

String File_Embedded_OnFile::get_Path() const {
    std::string volumePath = mVolume ? mVolume->get_PathText().toUtf8() : std::string();
    return String::fromUtf8("Volume: " + volumePath + ": Embedded File: " + Hex(mNumericName));
}

bool File_Embedded_OnFile::put_NumericName(std::uint64_t name) {
    if (!mVolume || !get_Exists()) return false;
    std::uint32_t taken = kUnknownFileRef;
    mVolume->GetFileRecordByName(name, &taken);
    if (taken != kUnknownFileRef) return false;
    bool wasOpen = mIsOpenEmb;
    try {
        Open();
        mVolume->RenameFile(mFileRef, mRecord, name);
        mNumericName = name;
    } catch (...) {
        if (!wasOpen) Close();
        return false;
    }
    if (!wasOpen) Close();
    return true;
}

}  // namespace orx
