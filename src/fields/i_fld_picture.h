// I_FldPicture (interface id 606): the picture face of a picture field. The
// stored bytes are a picture file of one of the formats of EPictType; a
// platform picture or a pixel map is converted to JPEG or TIFF on writing,
// and nothing is converted on reading. Every operation answers failure by
// its result.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zshared/codecs/picture.h"

namespace orx {

class I_FldPicture {
public:
    static constexpr unsigned int kIID = 606;

    virtual std::uint16_t get_DefQuality() const = 0;
    virtual void put_DefQuality(std::uint16_t quality) = 0;
    // The format of the stored bytes: 0 without data.
    virtual std::uint32_t get_PictureType() const = 0;
    // The stored picture decoded; null without data or for bytes it cannot read.
    virtual std::unique_ptr<Picture> ReadPicture() const = 0;
    // The stored bytes when they are of the format: data and size take them.
    // A format code this face does not know empties data and size.
    virtual bool ReadPictureAs(std::uint32_t type, std::uint16_t quality, std::vector<char>& data,
                               std::uint32_t& size) const = 0;
    virtual bool WritePictureAs(Picture const* picture, std::uint32_t type, std::uint16_t quality,
                                std::uint32_t flags) = 0;
    virtual bool WritePixMapAs(void const* pixmap, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                               std::uint32_t type, std::uint16_t quality) = 0;
    virtual bool ReadAsPixMap(std::vector<std::uint8_t>& pixmap, std::uint32_t& width, std::uint32_t& height,
                              std::uint32_t& depth) const = 0;

protected:
    ~I_FldPicture() = default;
};

}  // namespace orx
