/*
 * Reaches a field's bytes through the I_FldBlob interface that QueryInterface gives; a field
 * without it reads as no bytes and ignores a write.
 */
#include "fields/blob/blob_bytes.h"

#include "fields/i_fld_blob.h"
#include "zshared/values/field_types.h"

namespace orx {

bool IsBlobOrPicture(I_FieldEx const& field) {
    std::uint32_t const type = field.get_Type();
    return type == kTypeBLOB || type == kTypePicture;
}

bool ReadBlobBytes(I_FieldEx& field, std::string& bytes) {
    bytes.clear();
    auto* blob = static_cast<I_FldBlob*>(field.QueryInterface(I_FldBlob::kIID));
    if (!blob || field.get_IsNull()) return false;
    bytes.resize(blob->get_DataSize());
    // ReadData's answer sets the final length, so a short read leaves no zero padding behind the
    // bytes.
    if (!bytes.empty()) bytes.resize(blob->ReadData(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    return true;
}

void WriteBlobBytes(I_FieldEx& field, std::string const* bytes) {
    auto* blob = static_cast<I_FldBlob*>(field.QueryInterface(I_FldBlob::kIID));
    if (!blob) return;
    if (bytes)
        blob->WriteData(bytes->data(), static_cast<std::uint32_t>(bytes->size()));
    else
        field.put_IsNull(true, kValueAccessNew);
}

}  // namespace orx
