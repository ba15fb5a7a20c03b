// I_FldBlob (interface id 603) and I_FldBlobEx (656): the BLOB face of a
// BLOB-like field (BLOB, text, picture). It works on the field's current
// value: its data is read and written whole, imported from and exported to
// disk files; the segment size is what the field's segment file is made with.
#pragma once

#include <cstdint>

#include "zshared/streams/i_location.h"
#include "zshared/system/i_unknown.h"

namespace orx {

class I_FldBlob {
public:
    static constexpr unsigned int kIID = 603;
    virtual std::uint32_t get_SegmentSize() const = 0;
    virtual void put_SegmentSize(std::uint32_t) {}
    virtual bool get_Compressed() const { return false; }
    virtual void put_Compressed(bool) {}
    // The BLOB of the current value: its size in bytes, and its bytes read
    // into or written from a buffer (answering the bytes moved).
    virtual std::uint32_t get_DataSize() const { return 0; }
    virtual void put_DataSize(std::uint32_t) {}
    virtual std::uint32_t get_FirstSegment() const { return 0; }
    virtual void DeleteData() {}
    virtual std::uint32_t ReadData(char* /*buffer*/, std::uint32_t /*size*/) const { return 0; }
    virtual std::uint32_t WriteData(char const* /*buffer*/, std::uint32_t /*size*/) { return 0; }
    // The data to and from a disk file; a file that cannot be opened gives a
    // coded error and changes nothing.
    virtual void ToFile(I_Location const&) {}
    virtual void FromFile(I_Location const&) {}

protected:
    ~I_FldBlob() = default;
};

class I_FldBlobEx : public I_FldBlob {
public:
    static constexpr unsigned int kIID = 656;
    // One compaction of the segment file by at most `steps` passes (0: one);
    // true when it has no free segment left.
    virtual bool Compact(std::uint32_t steps) = 0;
    virtual void put_WriteDataAsBlob(bool on) = 0;
    virtual bool get_WriteDataAsBlob() const = 0;
    // Reads the record and answers the first segment of its chain.
    virtual std::uint32_t ReadStartSegmentValue(std::uint32_t recID) = 0;
    // The stored bytes themselves (compressed ones of a compressed field).
    virtual std::uint32_t get_DataSize_IgnoreCompression() const = 0;
    virtual std::uint32_t ReadData_IgnoreCompression(char* buffer, std::uint32_t size) const = 0;
    virtual std::uint32_t WriteData_IgnoreCompression(char const* data, std::uint32_t size,
                                                      std::uint32_t uncompressedSize) = 0;

protected:
    ~I_FldBlobEx() = default;
};

}  // namespace orx
