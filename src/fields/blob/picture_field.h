// ZPicture: the picture field (type 25), a BLOB field whose bytes are a
// picture file (JPEG, TIFF, and the PICT and DIB formats it recognises but
// does not make). It routes bytes between the BLOB data and the picture
// conversions of the foundation library; it is never indexed.
#pragma once

#include "fields/blob/blob_field.h"
#include "fields/i_fld_picture.h"

namespace orx {

class ZPicture : public ZBlob, public I_FldPicture {
public:
    explicit ZPicture(String name, std::uint32_t segmentSize = kDefaultSegmentSize) : ZBlob(std::move(name), segmentSize) {}

    void* QueryInterface(unsigned int iid) const override;
    std::uint32_t get_Type() const override { return 25; }

    std::uint16_t get_DefQuality() const override { return mDefQuality; }
    void put_DefQuality(std::uint16_t quality) override { mDefQuality = quality; }
    std::uint32_t get_PictureType() const override;
    std::unique_ptr<Picture> ReadPicture() const override;
    bool ReadPictureAs(std::uint32_t type, std::uint16_t quality, std::vector<char>& data,
                       std::uint32_t& size) const override;
    bool WritePictureAs(Picture const* picture, std::uint32_t type, std::uint16_t quality,
                        std::uint32_t flags) override;
    bool WritePixMapAs(void const* pixmap, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                       std::uint32_t type, std::uint16_t quality) override;
    bool ReadAsPixMap(std::vector<std::uint8_t>& pixmap, std::uint32_t& width, std::uint32_t& height,
                      std::uint32_t& depth) const override;

    bool WritePictureAsJPEG(Picture const& picture, std::uint16_t quality, std::uint32_t flags, std::vector<char>& data);
    bool WritePictureAsTIFF(Picture const& picture, std::uint16_t quality, std::uint32_t flags, std::vector<char>& data);
    // Pictures are never made in these formats.
    bool WritePictureAsDIB(Picture const&, std::uint16_t, std::uint32_t, std::vector<char>&) { return false; }
    bool WritePictureAsPICT(Picture const&, std::uint16_t, std::uint32_t, std::vector<char>&) { return false; }

private:
    // The whole stored value; false unless every byte came back.
    bool ReadAll_(std::vector<char>& bytes) const;
    // Stores the bytes as the value; a failure of the write answers false.
    bool Store_(std::vector<char> const& bytes);

    std::uint16_t mDefQuality = 50;
};

}  // namespace orx
