#include "zshared/codecs/crc32.h"

#include <zlib.h>

namespace orx {

std::uint32_t CRC32(void const* bytes, std::size_t length, std::uint32_t crc) {
    auto const* p = static_cast<Bytef const*>(bytes);
    uLong sum = crc;
    // zlib takes uInt lengths: feed long buffers in slices.
    while (length > 0) {
        uInt n = length > 0x40000000u ? 0x40000000u : static_cast<uInt>(length);
        sum = ::crc32(sum, p, n);
        p += n;
        length -= n;
    }
    return static_cast<std::uint32_t>(sum);
}

}  // namespace orx
