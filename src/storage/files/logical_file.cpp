/*
 * Carries typed and raw access to one file through a single iterator, which is placed at an offset
 * and then reads or writes there. Typed calls come down to Read and Write, with numbers swapped on
 * the way if mNeedByteSwap is set; that flag is settled by Create or Open, so one of them comes
 * before typed access. Changes are also announced to the cell copies and, where the file is a
 * File, to its tally.
 */
#include "storage/files/logical_file.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "storage/files/cell_copy_epoch.h"
#include "storage/volume/i_file_embedded.h"
#include "storage/volume/i_page_cache_file.h"
#include "storage/volume/make_file_iterator.h"
#include "zshared/streams/file_ram.h"
#include "zshared/threads/diagnose_lock.h"

namespace orx {

namespace {

// An embedded file answers for itself; otherwise the page cache file is asked, and a file that is
// neither is not swapped.
bool FileNeedsSwap(I_File* file) {
    if (auto* emb = static_cast<I_File_Embedded*>(file->QueryInterface(I_File_Embedded::kIID)))
        return emb->get_NeedSwap();
    auto* traits = static_cast<I_PageCacheFile*>(file->QueryInterface(I_PageCacheFile::kIID));
    return traits && traits->DetectIfSwap();
}

}  // namespace

// The members after mFile are built from mFile, not from the parameter, which has been moved from.
// This relies on mFile being declared first.
LogicalFile_Imp::LogicalFile_Imp(smart_ptr<I_File> file, std::uint32_t mode)
    : mFile(std::move(file)), mRam(AsFileRAM(mFile.get())), mTallied(dynamic_cast<File*>(mFile.get())),
      mIterator(MakeNewFileIterator(mFile, mode)) {}

void LogicalFile_Imp::NoteChange() noexcept {
    cell_copies::NoteWrite();
    if (mTallied) mTallied->NoteChangeAbove();
}

// The guard's destructor runs after the write has returned or thrown. If the tally stood at 7
// before and still does, the change is noted now; if the write itself moved it to 8, nothing is
// added.
template <class Change>
auto LogicalFile_Imp::WriteNoted(Change write) -> decltype(write()) {
    cell_copies::NoteWrite();
    if (!mTallied) return write();
    std::uint64_t const noted = mTallied->get_NotesAbove();
    // A write that fails part way may have changed bytes: it is noted too.
    struct StNoteAfter {
        File& file;
        std::uint64_t noted;
        ~StNoteAfter() {
            if (file.get_NotesAbove() == noted) file.NoteChangeAbove();
        }
    } after{*mTallied, noted};
    return write();
}

// Answers its own id only, and adds no reference to the pointer it hands out.
void* LogicalFile_Imp::QueryInterface(unsigned int iid) const {
    if (iid == I_LogicalFile::kIID) return static_cast<I_LogicalFile*>(const_cast<LogicalFile_Imp*>(this));
    return nullptr;
}

void LogicalFile_Imp::Create() {
    mFile->Create();
    mNeedByteSwap = FileNeedsSwap(mFile.get());
}

void LogicalFile_Imp::Open() {
    mFile->Open();
    mNeedByteSwap = FileNeedsSwap(mFile.get());
}

// The iterator is flushed while the file is still open, since what it holds has to be written
// through it.
void LogicalFile_Imp::Close() {
    mIterator->Flush();
    mIterator->OnFileClose();
    mFile->Close();
}

// Noted up front, unlike the writes, and the iterator learns the new length before the file takes
// it.
void LogicalFile_Imp::put_Length(std::uint64_t length, bool apply) {
    NoteChange();
    mIterator->OnChangeFileLength(length);
    mFile->put_Length(length, apply);
}

std::uint32_t LogicalFile_Imp::Read(char* buffer, std::uint64_t offset, std::uint32_t length) {
    // The file's one iterator is placed and read in one turn: threads that
    // read it side by side (in the caches' shared mode) would move it
    // between the two.
    StDiagnoseMTLock lock;
    mIterator->put_Pos(offset);
    return mIterator->Read(buffer, length);
}

void LogicalFile_Imp::Prefetch(std::uint64_t offset) const noexcept {
    if (!mRam) return;
    if (char const* at = mRam->get_Address(offset)) __builtin_prefetch(at);
}

std::uint32_t LogicalFile_Imp::Write(char const* buffer, std::uint64_t offset, std::uint32_t length) {
    return WriteNoted([&] {
        mIterator->put_Pos(offset);
        return mIterator->Write(buffer, length);
    });
}

void LogicalFile_Imp::WriteCells(std::uint64_t const* offsets, std::size_t count, char const* cells,
                                 std::uint32_t width) {
    if (count == 0) return;
    WriteNoted([&] { mIterator->WriteCells(offsets, count, cells, width); });
}

// Only the first chunk bytes of the block are set, and no write takes more than that. A length of
// two and a half pages goes out as three writes, each noted as a change of its own.
void LogicalFile_Imp::FillBy(std::uint64_t offset, std::uint64_t length, std::uint8_t value) {
    if (length == 0) return;
    char block[kPageSize];
    auto chunk = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, kPageSize));
    std::memset(block, value ? 0xFF : 0, chunk);
    for (std::uint64_t done = 0; done < length;) {
        auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(length - done, chunk));
        Write(block, offset + done, n);
        done += n;
    }
}

std::uint8_t LogicalFile_Imp::Read_uchar(std::uint64_t offset) {
    // Starts at 0, so a read that brings no byte answers 0.
    std::uint8_t v = 0;
    Read(reinterpret_cast<char*>(&v), offset, 1);
    return v;
}

void LogicalFile_Imp::Write_uchar(std::uint64_t offset, std::uint8_t value) {
    Write(reinterpret_cast<char const*>(&value), offset, 1);
}

// The swap is done on the integer bits, before they become a float: reversed bytes may form a NaN,
// which need not survive being handled as a float.
float LogicalFile_Imp::Read_float(std::uint64_t offset) {
    return std::bit_cast<float>(ReadNumber<std::uint32_t>(offset));
}

double LogicalFile_Imp::Read_double(std::uint64_t offset) {
    return std::bit_cast<double>(ReadNumber<std::uint64_t>(offset));
}

// 1.0f has the bits 0x3F800000 and is stored as the number 0x0000803F when the file's byte order
// differs.
void LogicalFile_Imp::Write_float(std::uint64_t offset, float value) {
    WriteNumber(offset, std::bit_cast<std::uint32_t>(value));
}

void LogicalFile_Imp::Write_double(std::uint64_t offset, double value) {
    WriteNumber(offset, std::bit_cast<std::uint64_t>(value));
}

// Null is turned away here because the methods of LogicalFile_Imp use mFile without testing it.
smart_ptr<I_LogicalFile> CreateLogicalFile(smart_ptr<I_File> file, std::uint32_t mode) {
    if (!file) return nullptr;
    return smart_ptr<I_LogicalFile>(new LogicalFile_Imp(std::move(file), mode));
}

}  // namespace orx
