/*
 * Hands out the leading byte marks of Unicode encodings as pointers to constant static arrays,
 * which the caller must not free. The length comes back through the reference argument and is
 * needed, since the arrays have no terminator.
 */
#include "zshared/streams/file_signatures.h"

namespace orx {

namespace {
constexpr unsigned char kUtf16[] = {0xFF, 0xFE};
// Starts with the UTF-16 mark, so a matcher has to try this longer one first.
constexpr unsigned char kUtf32[] = {0xFF, 0xFE, 0x00, 0x00};
constexpr unsigned char kUtf8[] = {0xEF, 0xBB, 0xBF};
constexpr unsigned char kUtf7[] = {0x2B, 0x2F, 0x76, 0x38};
constexpr unsigned char kScsu[] = {0x0E, 0xFE, 0xFF};
constexpr unsigned char kBocu1[] = {0xFB, 0xEE, 0x28};
constexpr unsigned char kUtfEbcdic[] = {0xDD, 0x73, 0x66, 0x73};

// N is deduced from the array's type, so the length follows the table: kUtf8 gives 3.
template <std::uint32_t N>
unsigned char const* Answer(unsigned char const (&bytes)[N], std::uint32_t& length) {
    length = N;
    return bytes;
}
}  // namespace

unsigned char const* Get_FileSignature_UTF_16(std::uint32_t& length) { return Answer(kUtf16, length); }
unsigned char const* Get_FileSignature_UTF_32(std::uint32_t& length) { return Answer(kUtf32, length); }
unsigned char const* Get_FileSignature_UTF_8(std::uint32_t& length) { return Answer(kUtf8, length); }
unsigned char const* Get_FileSignature_UTF_7(std::uint32_t& length) { return Answer(kUtf7, length); }
unsigned char const* Get_FileSignature_UTF_SCCU(std::uint32_t& length) { return Answer(kScsu, length); }
unsigned char const* Get_FileSignature_UTF_BOCU_1(std::uint32_t& length) { return Answer(kBocu1, length); }
unsigned char const* Get_FileSignature_UTF_EBCDIC(std::uint32_t& length) { return Answer(kUtfEbcdic, length); }

}  // namespace orx
