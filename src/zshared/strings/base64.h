// Base64 text of bytes (RFC 4648: the standard alphabet, "=" padding, no
// line breaks), for texts that carry binary values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orx {

std::string DataToBase64(std::uint8_t const* data, std::size_t length);

}  // namespace orx
