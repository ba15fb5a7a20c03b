/*
 * Turns the journal's state into the image of page 0 and back. Changes to the fields stay in
 * memory until WriteToJournal builds a fresh page from them and writes it at offset 0. Opening
 * goes the other way: ReadAndCheckHeader loads the fields from the page, and OnOpenJournal decides
 * whether a bad result throws or is only warned of. Nothing here syncs, so the caller orders its
 * syncs around these writes.
 */
#include "storage/journal/rollback_journal_header.h"

#include <cstring>
#include <vector>

#include "storage/journal/rbj_byte_order.h"
#include "storage/journal/rbj_constants.h"
#include "storage/journal/rbj_warning.h"
#include "zshared/codecs/crc32.h"

namespace orx {

namespace {
// The name ends before the index mark.
constexpr std::size_t kNameUnits = (gRBJHeaderIndexMarkOffset - gRBJHeaderNameOffset) / 2;
}  // namespace

RollbackJournalHeader::RollbackJournalHeader(I_File* file, String name, bool swapNeeded)
    : mName(std::move(name)), mFile(file), mSwapNeeded(swapNeeded) {}

RollbackJournalHeader::~RollbackJournalHeader() = default;

// Memory only: the page on disk keeps its old content until the next write. The length returns to
// one page, the header itself, and the name, file and byte order stay.
void RollbackJournalHeader::Reset() {
    mJournalLength = gRBJPageSize;
    mServicePageCount = 0;
    mValidSign = 0;
    mLastServicePageOffset = 0;
    mCheckSum = 0;
    mIndexesInChange = false;
}

void RollbackJournalHeader::OnCreateJournal() {
    mValidSign = 1;
    WriteAll();
}

void RollbackJournalHeader::BuildPage(char* page) {
    // Zeroing first leaves no stray bytes after a short name or between fields.
    std::memset(page, 0, gRBJPageSize);
    std::memcpy(page, gRBJSign, gRBJSignLength);
    rbj::Put<std::uint64_t>(page + gRBJHeaderFileSizeOffset, mJournalLength, mSwapNeeded);
    rbj::Put<std::uint64_t>(page + gRBJHeaderServicePageCountOffset, mServicePageCount, mSwapNeeded);
    page[gRBJHeaderValidSignOffset] = static_cast<char>(mValidSign);
    rbj::Put<std::uint64_t>(page + gRBJHeaderLastServicePageOffset, mLastServicePageOffset,
                            mSwapNeeded);
    // The name keeps the machine's order of code units whatever the volumes use.
    std::size_t units = std::min<std::size_t>(static_cast<std::size_t>(mName.length()), kNameUnits);
    if (units) std::memcpy(page + gRBJHeaderNameOffset, mName.c_str(), units * 2);
    page[gRBJHeaderIndexMarkOffset] = mIndexesInChange ? 1 : 0;
    // Computed last, once every other field is in place. The range must leave out the checksum's
    // own field, because the read side runs the same CRC with the stored value already there.
    mCheckSum = CRC32(page, gRBJHeaderSizeForCRC);
    rbj::Put<std::uint64_t>(page + gRBJHeaderCheckSumOffset, mCheckSum, mSwapNeeded);
}

void RollbackJournalHeader::WriteAll() { WriteToJournal(); }

void RollbackJournalHeader::WriteToJournal() {
    std::vector<char> page(gRBJPageSize);
    BuildPage(page.data());
    mFile->Write(page.data(), 0, gRBJPageSize);
}

ERBJHeaderCheck RollbackJournalHeader::ReadAndCheckHeader() {
    std::vector<char> page(gRBJPageSize);
    if (mFile->Read(page.data(), 0, gRBJPageSize) != gRBJPageSize) return ERBJHeaderCheck::kBad;
    if (std::memcmp(page.data(), gRBJSign, gRBJSignLength) != 0) return ERBJHeaderCheck::kBad;
    // Cut to the same limit as in BuildPage, so a name too long for its field still matches what
    // was written.
    std::size_t units = std::min<std::size_t>(static_cast<std::size_t>(mName.length()), kNameUnits);
    if (units && std::memcmp(page.data() + gRBJHeaderNameOffset, mName.c_str(), units * 2) != 0)
        return ERBJHeaderCheck::kBad;
    mJournalLength = rbj::Get<std::uint64_t>(page.data() + gRBJHeaderFileSizeOffset, mSwapNeeded);
    mServicePageCount =
        rbj::Get<std::uint64_t>(page.data() + gRBJHeaderServicePageCountOffset, mSwapNeeded);
    mValidSign = static_cast<std::uint8_t>(page[gRBJHeaderValidSignOffset]);
    mLastServicePageOffset =
        rbj::Get<std::uint64_t>(page.data() + gRBJHeaderLastServicePageOffset, mSwapNeeded);
    mCheckSum = rbj::Get<std::uint64_t>(page.data() + gRBJHeaderCheckSumOffset, mSwapNeeded);
    // Any value but 0 asks for the rebuild: a wrong rebuild costs time, a
    // missed one a wrong answer.
    mIndexesInChange = page[gRBJHeaderIndexMarkOffset] != 0;
    // A length of 0 or of one and a half pages is refused; exactly one page means a header alone.
    // The fields are already overwritten by now, even when the answer is kBad.
    if (mJournalLength < gRBJPageSize || mJournalLength % gRBJPageSize != 0 || mValidSign > 1)
        return ERBJHeaderCheck::kBad;
    if (mCheckSum != 0 && mCheckSum != CRC32(page.data(), gRBJHeaderSizeForCRC))
        return ERBJHeaderCheck::kBadChecksum;
    return ERBJHeaderCheck::kGood;
}

ERBJHeaderCheck RollbackJournalHeader::OnOpenJournal() {
    ERBJHeaderCheck check = ReadAndCheckHeader();
    if (check == ERBJHeaderCheck::kBad) {
        // The failed read may have left values out of range in the fields.
        Reset();
        RBJ_Warning("Header of the rollback journal is invalid. ", mName);
        ThrowRBJournalDamaged(mName);
    }
    if (check == ERBJHeaderCheck::kBadChecksum)
        RBJ_Warning("Header checksum of the rollback journal failed. ", mName);
    return check;
}

// Counts one more page in memory: after Reset, two calls give a length of three pages, header
// included. The service page count is not touched.
void RollbackJournalHeader::OnNewJournalPage() {
    mValidSign = 1;
    mJournalLength += gRBJPageSize;
}

}  // namespace orx
