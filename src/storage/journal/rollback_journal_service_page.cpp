/*
 * Keeps one page of journal descriptors in a memory buffer and moves it to and from the journal
 * file. A writer calls Create, adds descriptors while IsEndOfPage answers false, sets the links
 * and ends with WriteToJournal; a reader calls Open, then Check, then takes the descriptors one by
 * one. Both directions move the same mCursor, so between one Create or Open and the next a page is
 * either filled or read, not both.
 */
#include "storage/journal/rollback_journal_service_page.h"

#include <cstring>

#include "storage/journal/rbj_byte_order.h"
#include "storage/journal/rbj_constants.h"
#include "storage/journal/rbj_page.h"
#include "storage/journal/rbj_warning.h"
#include "zshared/codecs/crc32.h"

namespace orx {

RollbackJournalServicePage::RollbackJournalServicePage(I_File* file, String name, bool swapNeeded)
    : mFile(file),
      mName(std::move(name)),
      mSwapNeeded(swapNeeded),
      mBuffer(new char[gRBJPageSize]()),
      mCursor(gRBJServiceDescOffset) {}

RollbackJournalServicePage::~RollbackJournalServicePage() = default;

void RollbackJournalServicePage::Create(std::uint64_t offset) {
    mOffset = offset;
    std::memset(mBuffer.get(), 0, gRBJPageSize);
    mCursor = gRBJServiceDescOffset;
    mBuffer[0] = gRBJServiceMark;
    WriteNextServicePageOffset(0);
    WritePrevServicePageOffset(0);
    // Taken over the still empty descriptor area, so the page can be written even if no descriptor
    // follows.
    WriteCheckSum();
    mDirty = true;
}

void RollbackJournalServicePage::Open(std::uint64_t offset) {
    // The whole page must lie inside the file: with 8192 bytes, offset 4096 passes and 4097 fails.
    // Only the size is judged here; a wrong mark or checksum goes unnoticed until the caller runs
    // Check.
    if (mFile->get_Length() < offset + gRBJPageSize ||
        mFile->Read(mBuffer.get(), offset, gRBJPageSize) != gRBJPageSize) {
        RBJ_Warning("ServicePage of the rollback journal is invalid. ", mName);
        ThrowRBJournalDamaged(mName);
    }
    mOffset = offset;
    mCursor = gRBJServiceDescOffset;
    mDirty = false;
    mCheckSumStale = false;
    ReadHeader();
}

void RollbackJournalServicePage::ReadHeader() {
    mNextOffset = ReadNextServicePageOffset();
    mPrevOffset = ReadPrevServicePageOffset();
    mCheckSum = rbj::Get<std::uint32_t>(mBuffer.get() + gRBJServiceCheckSumOffset, mSwapNeeded);
}

bool RollbackJournalServicePage::IsMarkRight() const { return mBuffer[0] == gRBJServiceMark; }

// Compares against mCheckSum as last read or computed, so the answer means nothing between adding
// a descriptor and the next WriteCheckSum.
bool RollbackJournalServicePage::IsChecksumRight() const {
    return mCheckSum == CRC32(mBuffer.get() + gRBJServiceDescOffset,
                              gRBJPageSize - gRBJServiceDescOffset);
}

void RollbackJournalServicePage::Check() const {
    if (!IsMarkRight()) {
        RBJ_Warning("ServicePage of the rollback journal is invalid. ", mName);
        ThrowRBJournalDamaged(mName);
    }
    if (!IsChecksumRight()) {
        RBJ_Warning("ServicePage checksum failed. ", mName);
        ThrowRBJournalDamaged(mName);
    }
}

bool RollbackJournalServicePage::IsEndOfPage() const {
    // The subtraction is unsigned: a cursor beyond the page end would wrap to a huge number and
    // look like free room.
    return gRBJPageSize - mCursor < gRBJDescPage_Length;
}

// Counts the slots the cursor has passed, so it is 0 right after Open, whatever the page holds.
std::uint32_t RollbackJournalServicePage::get_DescCount() const {
    return (mCursor - gRBJServiceDescOffset) / gRBJDescPage_Length;
}

// Does not test for room itself; the caller asks IsEndOfPage first, or the write runs past the
// buffer.
void RollbackJournalServicePage::Add_RBJ_PageDesc(RBJ_PageDesc const& desc) {
    desc.WriteSelfTo(mBuffer.get() + mCursor);
    mCursor += gRBJDescPage_Length;
    // The checksum is taken once, when the page is written: a page takes up
    // to 169 descriptors between two writes.
    mCheckSumStale = true;
    mDirty = true;
}

void RollbackJournalServicePage::FillWithLastDescriptor() {
    // An empty page has no descriptor to copy and stays as it is. With 3 of 169 slots taken, the
    // third is copied into the other 166 and get_DescCount then answers 169.
    if (mCursor == gRBJServiceDescOffset || IsEndOfPage()) return;
    char const* last = mBuffer.get() + mCursor - gRBJDescPage_Length;
    while (!IsEndOfPage()) {
        std::memcpy(mBuffer.get() + mCursor, last, gRBJDescPage_Length);
        mCursor += gRBJDescPage_Length;
    }
    mCheckSumStale = true;
    mDirty = true;
}

void RollbackJournalServicePage::Get_RBJ_PageDesc(RBJ_PageDesc& desc) {
    desc.ReadSelfFrom(mBuffer.get() + mCursor);
    mCursor += gRBJDescPage_Length;
}

void RollbackJournalServicePage::WriteToJournal() {
    if (mCheckSumStale) WriteCheckSum();
    mFile->Write(mBuffer.get(), mOffset, gRBJPageSize);
    // Cleared only after the write, so a Write that throws leaves the page marked as unsaved.
    // Nothing is synced here.
    mDirty = false;
}

// The links lie outside the summed descriptor area, so relinking a page leaves its checksum valid
// and only marks it dirty.
void RollbackJournalServicePage::WriteNextServicePageOffset(std::uint64_t offset) {
    mNextOffset = offset;
    rbj::Put<std::uint64_t>(mBuffer.get() + gRBJServiceNextOffset, offset, mSwapNeeded);
    mDirty = true;
}

void RollbackJournalServicePage::WritePrevServicePageOffset(std::uint64_t offset) {
    mPrevOffset = offset;
    rbj::Put<std::uint64_t>(mBuffer.get() + gRBJServicePrevOffset, offset, mSwapNeeded);
    mDirty = true;
}

std::uint64_t RollbackJournalServicePage::ReadNextServicePageOffset() const {
    return rbj::Get<std::uint64_t>(mBuffer.get() + gRBJServiceNextOffset, mSwapNeeded);
}

std::uint64_t RollbackJournalServicePage::ReadPrevServicePageOffset() const {
    return rbj::Get<std::uint64_t>(mBuffer.get() + gRBJServicePrevOffset, mSwapNeeded);
}

void RollbackJournalServicePage::WriteCheckSum() {
    mCheckSum = CRC32(mBuffer.get() + gRBJServiceDescOffset, gRBJPageSize - gRBJServiceDescOffset);
    rbj::Put<std::uint32_t>(mBuffer.get() + gRBJServiceCheckSumOffset, mCheckSum, mSwapNeeded);
    mCheckSumStale = false;
}

}  // namespace orx
