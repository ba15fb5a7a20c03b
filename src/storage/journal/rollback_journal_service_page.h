// RollbackJournalServicePage: a 4096-byte page of descriptors in the
// journal, chained to the next and previous service pages, with a checksum
// over its descriptor area.
#pragma once

#include <cstdint>
#include <memory>

#include "zshared/streams/i_file.h"
#include "zshared/strings/string.h"

namespace orx {

class RBJ_PageDesc;

class RollbackJournalServicePage {
public:
    RollbackJournalServicePage(I_File* file, String name, bool swapNeeded);
    virtual ~RollbackJournalServicePage();

    // A new empty page at `offset` (in memory only).
    void Create(std::uint64_t offset);
    // Reads the page at `offset`; xOSFileError 0x59509 when the file is too
    // short.
    void Open(std::uint64_t offset);
    void ReadHeader();
    // Mark and checksum; xOSFileError 0x59509 when either is wrong.
    void Check() const;
    bool IsChecksumRight() const;
    bool IsMarkRight() const;
    bool IsEndOfPage() const;
    void Add_RBJ_PageDesc(RBJ_PageDesc const& desc);
    // Fills every free descriptor slot with a copy of the last descriptor,
    // so the page is full and is never rewritten with more descriptors.
    void FillWithLastDescriptor();
    void Get_RBJ_PageDesc(RBJ_PageDesc& desc);
    // Writes the page, with its checksum brought up to date.
    void WriteToJournal();

    void WriteNextServicePageOffset(std::uint64_t offset);
    void WritePrevServicePageOffset(std::uint64_t offset);
    std::uint64_t ReadNextServicePageOffset() const;
    std::uint64_t ReadPrevServicePageOffset() const;
    void WriteCheckSum();

    std::uint64_t get_Offset() const { return mOffset; }
    std::uint64_t get_NextOffset() const { return mNextOffset; }
    std::uint64_t get_PrevOffset() const { return mPrevOffset; }
    std::uint32_t get_DescCount() const;
    char const* get_Buffer() const { return mBuffer.get(); }
    // Set when the buffer changed since it was last written.
    bool mDirty = false;

private:
    std::uint64_t mNextOffset = 0;
    std::uint64_t mPrevOffset = 0;
    std::uint32_t mCheckSum = 0;
    // Descriptors were added since the checksum was last taken.
    bool mCheckSumStale = false;
    I_File* mFile;  // not counted
    String mName;
    bool mSwapNeeded;
    std::uint64_t mOffset = 0;
    std::unique_ptr<char[]> mBuffer;
    std::uint32_t mCursor;
};

}  // namespace orx
