// RBJ_PageDesc: one 24-byte descriptor of a service page (a saved page copy
// or a saved volume length); RBJ_Page: a descriptor with the saved bytes.
#pragma once

#include <cstdint>

namespace orx {

class RollbackJournal;

class RBJ_PageDesc {
public:
    explicit RBJ_PageDesc(RollbackJournal* journal = nullptr) : mJournal(journal) {}
    virtual ~RBJ_PageDesc();

    // Writes the 24 bytes at `at`; answers the position after them.
    char* WriteSelfTo(char* at) const;
    char const* ReadSelfFrom(char const* at);
    // Whether the descriptor read back may be trusted (see the journal).
    bool CheckAfterReading() const;

    std::uint8_t mReserved = 0;
    std::uint8_t mType = 0;
    std::uint32_t mCheckSum = 0;
    std::uint16_t mVolume = 0;
    std::uint64_t mOffset = 0;
    std::uint64_t mCopyOffset = 0;
    RollbackJournal* mJournal;  // not counted
};

class RBJ_Page {
public:
    explicit RBJ_Page(RollbackJournal* journal = nullptr) : mDesc(journal) {}
    virtual ~RBJ_Page();

    RBJ_PageDesc mDesc;
    char const* mData = nullptr;  // 4096 bytes, not owned; null for a size page
};

}  // namespace orx
