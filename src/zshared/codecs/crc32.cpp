#include "zshared/codecs/crc32.h"

#include <libdeflate.h>

namespace orx {

// libdeflate's sum is zlib's (same polynomial, start and final inversion),
// computed with the processor's carry-less multiply where it has one: the
// journal sums every page image it saves, so this is on the write path.
std::uint32_t CRC32(void const* bytes, std::size_t length, std::uint32_t crc) {
    return libdeflate_crc32(crc, bytes, length);
}

}  // namespace orx
