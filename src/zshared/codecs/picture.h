// Pictures: recognising the format of picture bytes by their signature, and
// converting between the JPEG and TIFF formats and the platform picture of
// this library, a plain in-memory image of rows of pixels (libjpeg-turbo and
// libtiff underneath). PICT and DIB bytes are recognised but never
// converted. Every conversion answers false (or null) for bytes it cannot
// read: damaged input never throws and never reads past the given bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace orx {

// The picture formats by their codes.
enum EPictType : std::uint32_t {
    kPictNone = 0,
    kPictPICT = 1,
    kPictDIB = 10,
    kPictJPEG = 20,
    kPictTIFF = 21,
};

// Recognition reads at most this many leading bytes.
inline constexpr std::uint32_t kPictureSignatureBytes = 1024;

// Rows top to bottom, depth / 8 bytes a pixel: 8 grey, 24 RGB, 32 RGBA.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t depth = 0;
    std::vector<std::uint8_t> pixels;
};

// The format of the first count bytes (at most kPictureSignatureBytes are
// looked at); kPictNone for bytes of no known format.
std::uint32_t GetPictureType(void const* bytes, std::uint32_t count);

// The picture of JPEG or TIFF bytes; null for any other bytes.
std::unique_ptr<Picture> ConvertAny2Pict(void const* bytes, std::uint32_t size);

// Encodes a picture (quality 0..100 for JPEG) into out; flags are unused.
bool ConvertPICT2JPEG(Picture const& picture, std::uint16_t quality, std::vector<char>& out, std::uint32_t flags);
bool ConvertPICT2TIFF(Picture const& picture, std::uint16_t quality, std::vector<char>& out, std::uint32_t flags);
// Encodes width x height pixels of the depth as JPEG.
bool ConvertPixMap2JPEG(void const* pixmap, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                        std::uint16_t quality, std::vector<char>& out);
// Decodes JPEG or TIFF bytes into pixels.
bool CreatePixMapFromMemory(void const* bytes, std::uint32_t size, std::vector<std::uint8_t>& pixmap,
                            std::uint32_t& width, std::uint32_t& height, std::uint32_t& depth);

}  // namespace orx
