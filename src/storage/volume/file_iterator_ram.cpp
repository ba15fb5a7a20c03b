#include "storage/volume/file_iterator_ram.h"

namespace orx {

FileIterator_RAM::FileIterator_RAM(smart_ptr<File_RAM> file, EPosition where)
    : FileIterator_imp(smart_ptr<I_File>(file.get()), where), mRam(std::move(file)) {}

smart_ptr<I_FileIterator> FileIterator_RAM::Clone() const {
    auto* copy = new FileIterator_RAM(mRam, kPosBegin);
    copy->mPos = mPos;
    return smart_ptr<I_FileIterator>(copy);
}

CachePtr<char> FileIterator_RAM::Lock(EZAccessType, unsigned int count) {
    auto offset = static_cast<std::uint32_t>(mPos);
    char* at = mRam->get_Address(offset);
    if (!at || (count > 0 && !mRam->get_Address(std::uint64_t(offset) + count - 1))) return CachePtr<char>();
    return CachePtr<char>(at, count, nullptr);
}

}  // namespace orx
