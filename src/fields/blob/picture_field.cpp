/*
 * Moves picture files between a BLOB value and the picture conversion functions. Reading fetches
 * the whole value through ReadAll_ and converts it, while finding the type needs only its first
 * bytes. Writing converts into a local buffer first and hands that to Store_, so a failed
 * conversion leaves the value untouched. What is stored becomes a chain of the current edit and
 * reaches the record when the base class writes it.
 */
#include "fields/blob/picture_field.h"

#include <algorithm>

#include "zshared/errors/exception.h"

namespace orx {

void* ZPicture::QueryInterface(unsigned int iid) const {
    // The picture interface is a second base with its own address, so the cast must come before
    // the pointer turns into void.
    if (iid == I_FldPicture::kIID) return static_cast<I_FldPicture*>(const_cast<ZPicture*>(this));
    return ZBlob::QueryInterface(iid);
}

std::uint32_t ZPicture::get_PictureType() const {
    mGone.Check();
    std::uint32_t size = get_DataSize();
    if (size == 0) return kPictNone;
    char head[kPictureSignatureBytes];
    // A value shorter than a signature is judged by the bytes it has.
    std::uint32_t n = std::min(size, kPictureSignatureBytes);
    ReadData(head, n);
    return GetPictureType(head, n);
}

// An empty or NULL value answers false, so callers never convert zero bytes.
bool ZPicture::ReadAll_(std::vector<char>& bytes) const {
    std::uint32_t size = get_DataSize();
    if (size == 0) return false;
    bytes.resize(size);
    return ReadData(bytes.data(), size) == size;
}

std::unique_ptr<Picture> ZPicture::ReadPicture() const {
    mGone.Check();
    std::vector<char> bytes;
    if (!ReadAll_(bytes)) return nullptr;
    return ConvertAny2Pict(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// Only an unknown type clears the outputs; after any other false they are as the caller passed
// them. The quality is not used.
bool ZPicture::ReadPictureAs(std::uint32_t type, std::uint16_t, std::vector<char>& data, std::uint32_t& size) const {
    mGone.Check();
    switch (type) {
        case kPictPICT:
        case kPictDIB:
        case kPictJPEG:
        case kPictTIFF: break;
        default:
            data.clear();
            size = 0;
            return false;
    }
    // No conversion on reading: only bytes already of the format answer.
    if (get_PictureType() != type) return false;
    std::vector<char> bytes;
    if (!ReadAll_(bytes)) return false;
    size = static_cast<std::uint32_t>(bytes.size());
    data.swap(bytes);
    return true;
}

bool ZPicture::Store_(std::vector<char> const& bytes) {
    try {
        WriteData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    } catch (xException const&) {
        // Only xException becomes false; an exception of another type passes to the caller.
        return false;
    }
    return true;
}

bool ZPicture::WritePictureAsJPEG(Picture const& picture, std::uint16_t quality, std::uint32_t flags,
                                  std::vector<char>& data) {
    mGone.Check();
    return ConvertPICT2JPEG(picture, quality, data, flags);
}

bool ZPicture::WritePictureAsTIFF(Picture const& picture, std::uint16_t quality, std::uint32_t flags,
                                  std::vector<char>& data) {
    mGone.Check();
    return ConvertPICT2TIFF(picture, quality, data, flags);
}

bool ZPicture::WritePictureAs(Picture const* picture, std::uint32_t type, std::uint16_t quality, std::uint32_t flags) {
    mGone.Check();
    if (!picture) return false;
    std::vector<char> bytes;
    bool converted = false;
    switch (type) {
        case kPictJPEG: converted = WritePictureAsJPEG(*picture, quality, flags, bytes); break;
        case kPictTIFF: converted = WritePictureAsTIFF(*picture, quality, flags, bytes); break;
        // This format and DIB always answer false, so Store_ is not reached for them.
        case kPictPICT: converted = WritePictureAsPICT(*picture, quality, flags, bytes); break;
        case kPictDIB: converted = WritePictureAsDIB(*picture, quality, flags, bytes); break;
        default: return false;
    }
    return converted && Store_(bytes);
}

bool ZPicture::WritePixMapAs(void const* pixmap, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                             std::uint32_t type, std::uint16_t quality) {
    mGone.Check();
    // JPEG is the only format a pixmap can be stored in.
    if (!pixmap || type != kPictJPEG) return false;
    std::vector<char> bytes;
    return ConvertPixMap2JPEG(pixmap, width, height, depth, quality, bytes) && Store_(bytes);
}

bool ZPicture::ReadAsPixMap(std::vector<std::uint8_t>& pixmap, std::uint32_t& width, std::uint32_t& height,
                            std::uint32_t& depth) const {
    mGone.Check();
    std::vector<char> bytes;
    if (!ReadAll_(bytes)) return false;
    return CreatePixMapFromMemory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), pixmap, width, height, depth);
}

}  // namespace orx
