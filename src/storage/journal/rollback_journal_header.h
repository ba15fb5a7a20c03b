// RollbackJournalHeader: page 0 of the rollback journal file: the sign, the
// length in use, the service page count, the valid sign, the last service
// page offset, the journal's own name, the mark that the indexes are in
// change, and a checksum. The whole page is built in memory and written in
// one write, checksum included.
//
// The length and the count describe only what was synced before the header
// was written (the journal writes its pages, syncs, then the header), so
// everything they cover is durable and any fault found inside is damage,
// never a write cut short.
#pragma once

#include <cstdint>

#include "zshared/streams/i_file.h"
#include "zshared/strings/string.h"

namespace orx {

// What reading a header found.
enum class ERBJHeaderCheck : std::uint8_t {
    kGood,
    // Sign and name are right but the checksum is not: a header rewrite was
    // torn. The service pages and copies carry their own checks.
    kBadChecksum,
    kBad,
};

class RollbackJournalHeader {
public:
    RollbackJournalHeader(I_File* file, String name, bool swapNeeded);
    virtual ~RollbackJournalHeader();

    // valid := 1, then the whole page is written.
    void OnCreateJournal();
    void WriteAll();
    // Writes the page with the fields held in memory (one write).
    void WriteToJournal();
    // Reads and checks page 0; a header that is not this journal's throws
    // xOSFileError 0x59509 with the journal name after resetting the fields.
    // Answers what was found (never kBad).
    ERBJHeaderCheck OnOpenJournal();
    ERBJHeaderCheck ReadAndCheckHeader();
    void OnInvalidateJournal() { Reset(); }
    void OnCloseJournal() { Reset(); }
    void OnNewJournalPage();

    std::uint64_t get_JournalLength() const { return mJournalLength; }
    void put_JournalLength(std::uint64_t v) { mJournalLength = v; }
    std::uint64_t get_ServicePageCount() const { return mServicePageCount; }
    void put_ServicePageCount(std::uint64_t v) { mServicePageCount = v; }
    std::uint8_t get_ValidSign() const { return mValidSign; }
    void put_ValidSign(std::uint8_t v) { mValidSign = v; }
    std::uint64_t get_LastServicePageOffset() const { return mLastServicePageOffset; }
    void put_LastServicePageOffset(std::uint64_t v) { mLastServicePageOffset = v; }
    std::uint64_t get_CheckSum() const { return mCheckSum; }
    bool get_IndexesInChange() const { return mIndexesInChange; }
    void put_IndexesInChange(bool inChange) { mIndexesInChange = inChange; }
    String const& get_Name() const { return mName; }

    // The page image with the fields held in memory and its checksum.
    void BuildPage(char* page);

private:
    void Reset();

    std::uint64_t mJournalLength = 4096;
    std::uint64_t mServicePageCount = 0;
    std::uint8_t mValidSign = 0;
    std::uint64_t mLastServicePageOffset = 0;
    String mName;
    std::uint64_t mCheckSum = 0;
    bool mIndexesInChange = false;
    I_File* mFile;  // not counted: the journal owns the file and this header
    bool mSwapNeeded;
};

}  // namespace orx
