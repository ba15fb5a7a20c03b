// Byte-order marks written at the start of text files, one per Unicode
// encoding. Each answers the bytes and sets the length. The UTF-16 and
// UTF-32 marks are little-endian.
#pragma once

#include <cstdint>

namespace orx {

unsigned char const* Get_FileSignature_UTF_16(std::uint32_t& length);
unsigned char const* Get_FileSignature_UTF_32(std::uint32_t& length);
unsigned char const* Get_FileSignature_UTF_8(std::uint32_t& length);
unsigned char const* Get_FileSignature_UTF_7(std::uint32_t& length);
unsigned char const* Get_FileSignature_UTF_SCCU(std::uint32_t& length);
unsigned char const* Get_FileSignature_UTF_BOCU_1(std::uint32_t& length);
unsigned char const* Get_FileSignature_UTF_EBCDIC(std::uint32_t& length);

}  // namespace orx
