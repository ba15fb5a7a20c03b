#include "storage/volume/i_file_iterator.h"

namespace orx {

FileIterator_imp::FileIterator_imp(smart_ptr<I_File> file, EPosition where) : mFile(std::move(file)) {
    if (where != kPosBegin && mFile) mPos = mFile->get_Length();
}

smart_ptr<I_FileIterator> FileIterator_imp::Clone() const {
    smart_ptr<I_FileIterator> copy(new FileIterator_imp(mFile, kPosBegin));
    copy->put_Pos(mPos);
    return copy;
}

std::uint32_t FileIterator_imp::Read(char* buffer, std::uint32_t n) {
    std::uint32_t got = mFile->Read(buffer, mPos, n);
    mPos += got;
    return got;
}

std::uint32_t FileIterator_imp::Write(char const* buffer, std::uint32_t n) {
    std::uint32_t done = mFile->Write(buffer, mPos, n);
    mPos += done;
    return done;
}

}  // namespace orx
