#include "storage/journal/rbj_page.h"

#include "storage/journal/rbj_byte_order.h"
#include "storage/journal/rbj_constants.h"
#include "storage/journal/rollback_journal.h"

namespace orx {

RBJ_PageDesc::~RBJ_PageDesc() = default;
RBJ_Page::~RBJ_Page() = default;

char* RBJ_PageDesc::WriteSelfTo(char* at) const {
    bool swap = mJournal && mJournal->get_SwapNeeded();
    at[0] = static_cast<char>(mReserved);
    at[1] = static_cast<char>(mType);
    rbj::Put<std::uint32_t>(at + 2, mCheckSum, swap);
    rbj::Put<std::uint16_t>(at + 6, mVolume, swap);
    rbj::Put<std::uint64_t>(at + 8, mOffset, swap);
    rbj::Put<std::uint64_t>(at + 16, mCopyOffset, swap);
    return at + gRBJDescPage_Length;
}

char const* RBJ_PageDesc::ReadSelfFrom(char const* at) {
    bool swap = mJournal && mJournal->get_SwapNeeded();
    mReserved = static_cast<std::uint8_t>(at[0]);
    mType = static_cast<std::uint8_t>(at[1]);
    mCheckSum = rbj::Get<std::uint32_t>(at + 2, swap);
    mVolume = rbj::Get<std::uint16_t>(at + 6, swap);
    mOffset = rbj::Get<std::uint64_t>(at + 8, swap);
    mCopyOffset = rbj::Get<std::uint64_t>(at + 16, swap);
    return at + gRBJDescPage_Length;
}

bool RBJ_PageDesc::CheckAfterReading() const {
    if (mType != kRBJ_DataPage && mType != kRBJ_SizePage) return false;
    if (!mJournal || !mJournal->HasVolume(mVolume)) return false;
    if (mType == kRBJ_SizePage)
        // A volume always keeps its header page: a shorter length is damage
        // (or a torn descriptor), never a length to cut back to.
        return mCopyOffset == 0 && mCheckSum == 0 && mOffset >= gRBJPageSize;
    // The whole copy must lie inside the file, not only its first byte.
    return mOffset % gRBJPageSize == 0 && mCopyOffset != 0 && mCopyOffset % gRBJPageSize == 0 &&
           mCopyOffset + gRBJPageSize <= mJournal->get_FileLength() && mCheckSum != 0;
}

}  // namespace orx
