// The database header record, field by field in the volume's byte order.
#include "storage/database_header.h"

#include <cstring>

#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"

namespace orx {

namespace {

// Converts the database header between its fields and an 80-byte record, and moves that record to
// and from a file. Read fetches the bytes and hands them to Decode, which checks them before
// filling the fields; Write stores what Encode builds, but only while the change flag is set. Both
// directions must use the same field order and the same swap choice.
constexpr int kFieldsOffset = 4;
constexpr int kStringOffset = 16;

void PutU16(unsigned char* p, std::uint16_t v, bool swap) {
    // The shift promotes to int, so the cast drops the excess: 0x0280 gives 0x28002, kept as
    // 0x8002.
    if (swap) v = static_cast<std::uint16_t>((v >> 8) | (v << 8));
    std::memcpy(p, &v, 2);
}

std::uint16_t GetU16(unsigned char const* p, bool swap) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    if (swap) v = static_cast<std::uint16_t>((v >> 8) | (v << 8));
    return v;
}

[[noreturn]] void ThrowNotDatabase(char16_t const* where) {
    throw xOSFileError(kErrNotDatabaseFile, where ? where : u"");
}

}  // namespace

DatabaseHeader::DatabaseHeader() { std::memcpy(mSignature, kDatabaseSignature, 4); }

DatabaseHeaderBytes DatabaseHeader::Encode(bool swap) const {
    DatabaseHeaderBytes b{};
    std::memcpy(b.data(), mSignature, 4);
    std::uint16_t const fields[6] = {mBits, mFormatVersion, mSchemaVersion, mMode,
                                     mIsStructureEncrypted, mEncryptionStringLength};
    // The last field starts at 4 + 2 * 5 = 14 and ends at 16, where the string area begins.
    for (int i = 0; i < 6; ++i) PutU16(b.data() + kFieldsOffset + 2 * i, fields[i], swap);
    std::memcpy(b.data() + kStringOffset, mEncryptionString.data(), kEncryptionStringSize);
    return b;
}

void DatabaseHeader::Decode(DatabaseHeaderBytes const& b, bool swap, char16_t const* where) {
    // Cleared ahead of the checks; the other fields keep their old values if one throws.
    mFormatVersion = 0;
    if (std::memcmp(b.data(), kDatabaseSignature, 4) != 0) ThrowNotDatabase(where);
    std::uint16_t f[6];
    for (int i = 0; i < 6; ++i) f[i] = GetU16(b.data() + kFieldsOffset + 2 * i, swap);
    // A length the area cannot hold means the record is damaged.
    if (f[5] > kEncryptionStringSize) ThrowNotDatabase(where);
    std::memcpy(mSignature, b.data(), 4);
    mBits = f[0];
    mFormatVersion = f[1];
    mSchemaVersion = f[2];
    mMode = f[3];
    mEncryptionStringLength = f[5];
    // A stored flag of 1 with length 0 reads as 0, so the flag is never set without string bytes.
    mIsStructureEncrypted = mEncryptionStringLength == 0 ? 0 : f[4];
    std::memcpy(mEncryptionString.data(), b.data() + kStringOffset, kEncryptionStringSize);
    mChanged = false;
}

void DatabaseHeader::put_EncryptionString(unsigned char const* bytes, std::uint32_t length) {
    mChanged = true;
    // Clears the whole area so a shorter string leaves no tail of a longer one.
    mEncryptionString.fill(0);
    std::uint32_t n = length < kEncryptionStringSize ? length : kEncryptionStringSize;
    mEncryptionStringLength = static_cast<std::uint16_t>(n);
    for (std::uint32_t i = 0; i < n && bytes && bytes[i] != 0; ++i) mEncryptionString[i] = bytes[i];
}

}  // namespace orx

#include "zshared/streams/i_file.h"

namespace orx {

namespace {

String LocationText(I_File& file) {
    smart_ptr<I_Location> where = file.get_Location();
    return where ? where->get_String() : file.get_Path();
}

}  // namespace

void DatabaseHeader::Read(I_File& file, bool swap) {
    // Decode is not reached on a short read, so the version is cleared here too.
    mFormatVersion = 0;
    DatabaseHeaderBytes b{};
    std::uint32_t n = file.Read(reinterpret_cast<char*>(b.data()), kDatabaseHeaderOffset,
                                kDatabaseHeaderSize);
    if (n < kDatabaseHeaderSize) ThrowNotDatabase(LocationText(file).c_str());
    // The temporary text lives until the call ends, which keeps the pointer valid for the error.
    Decode(b, swap, LocationText(file).c_str());
}

void DatabaseHeader::Write(I_File& file, bool swap) {
    if (mChanged) {
        DatabaseHeaderBytes b = Encode(swap);
        file.Write(reinterpret_cast<char const*>(b.data()), kDatabaseHeaderOffset, kDatabaseHeaderSize);
    }
    // Reached only if the file write did not throw; after a throw the flag stays set and the next
    // call writes again.
    mChanged = false;
}

}  // namespace orx
