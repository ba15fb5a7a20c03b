// DatabaseHeader: the 80-byte record at byte 1024 of the description
// volume that identifies a database file and carries its layout mode, its
// format versions and the structure-encryption bytes.
//
// Layout: "ZEPH", then six u16 (Bits, FormatVersion, SchemaVersion, Mode,
// IsStructureEncrypted, EncryptionStringLength) in the volume's byte order,
// then 64 bytes of EncryptionString. Signature and string are never swapped.
#pragma once

#include <array>
#include <cstdint>

#include "storage/volume/i_volume_header_custom.h"
#include "zshared/system/i_unknown.h"

namespace orx {

class I_File;

inline constexpr std::uint32_t kDatabaseHeaderOffset = 1024;
inline constexpr std::uint32_t kDatabaseHeaderSize = 80;
inline constexpr std::uint32_t kEncryptionStringSize = 64;
inline constexpr char kDatabaseSignature[4] = {'Z', 'E', 'P', 'H'};

inline constexpr std::uint16_t kDefaultBits = 32;
inline constexpr std::uint16_t kDefaultFormatVersion = 640;
inline constexpr std::uint16_t kDefaultSchemaVersion = 1;
inline constexpr std::uint16_t kDefaultDbMode = 4;

using DatabaseHeaderBytes = std::array<unsigned char, kDatabaseHeaderSize>;

class DatabaseHeader : public I_Unknown, public I_VolumeHeaderCustom {
    ORX_IMPLEMENT_REFCOUNT
public:
    DatabaseHeader();

    void* QueryInterface(unsigned int) const override { return nullptr; }

    bool get_IsChanged() const override { return mChanged; }

    // Reads the record at byte 1024 of `file`; `swap` when the volume's byte
    // order is not the machine's. A short record, a wrong signature or an
    // encryption length above 64 throw xOSFileError 0x59509 with the file's
    // location; FormatVersion reads 0 after a failure.
    void Read(I_File& file, bool swap) override;
    // Writes the record when changed; Changed is cleared in any case.
    void Write(I_File& file, bool swap) override;

    // The record as stored, and back. Decode throws as Read does, naming
    // `where` in the error.
    DatabaseHeaderBytes Encode(bool swap) const;
    void Decode(DatabaseHeaderBytes const& bytes, bool swap, char16_t const* where);

    std::uint16_t get_FormatVersion() const { return mFormatVersion; }
    void put_FormatVersion(std::uint16_t v) { Set(mFormatVersion, v); }
    std::uint16_t get_Bits() const { return mBits; }
    void put_Bits(std::uint16_t v) { Set(mBits, v); }
    std::uint16_t get_SchemaVersion() const { return mSchemaVersion; }
    void put_SchemaVersion(std::uint16_t v) { Set(mSchemaVersion, v); }
    std::uint16_t get_Mode() const { return mMode; }
    void put_Mode(std::uint16_t v) { Set(mMode, v); }
    std::uint16_t get_IsStructureEncrypted() const { return mIsStructureEncrypted; }
    void put_IsStructureEncrypted(std::uint16_t v) { Set(mIsStructureEncrypted, v); }

    // The 64-byte area, and how many of its bytes are used.
    unsigned char const* get_EncryptionString() const { return mEncryptionString.data(); }
    std::uint16_t get_EncryptionStringLength() const { return mEncryptionStringLength; }
    // Keeps up to 64 bytes of `bytes`, stopping early at a zero byte; the
    // rest of the area is zero.
    void put_EncryptionString(unsigned char const* bytes, std::uint32_t length);

private:
    void Set(std::uint16_t& field, std::uint16_t v) {
        field = v;
        mChanged = true;
    }

    bool mChanged = true;
    char mSignature[4];
    std::uint16_t mBits = kDefaultBits;
    std::uint16_t mFormatVersion = kDefaultFormatVersion;
    std::uint16_t mSchemaVersion = kDefaultSchemaVersion;
    std::uint16_t mMode = kDefaultDbMode;
    std::uint16_t mIsStructureEncrypted = 0;
    std::uint16_t mEncryptionStringLength = 0;
    std::array<unsigned char, kEncryptionStringSize> mEncryptionString{};
};

}  // namespace orx
