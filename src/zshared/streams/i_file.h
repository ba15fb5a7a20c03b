// I_File (interface id 602): a random-access file of bytes, on disk, in
// memory or embedded in a volume. Positions and lengths are 64-bit; one
// transfer moves at most 4 GiB - 1 bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "zshared/streams/byte_pieces.h"
#include "zshared/streams/i_location.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class I_File : public I_Unknown {
public:
    static constexpr unsigned int kIID = 602;

    virtual bool get_Exists() const = 0;
    virtual bool get_IsOpen() const = 0;
    virtual bool get_IsReadOnly() const = 0;
    virtual void put_IsReadOnly(bool readOnly) = 0;
    // Bytes the file takes on its medium.
    virtual std::uint64_t get_Size() const = 0;
    // The logical length in bytes.
    virtual std::uint64_t get_Length() const = 0;
    // Sets the length; with apply false an open file only records it and
    // the medium follows on the next write or on close.
    virtual void put_Length(std::uint64_t length, bool apply) = 0;
    // Grows the length to cover `length`; never shrinks.
    virtual void EnsureLength(std::uint64_t length, bool apply) = 0;
    virtual bool get_IsEmpty() const = 0;

    virtual void Create() = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    // Makes the written bytes durable (a data sync for disk files).
    virtual void Flush() = 0;
    // Whether Flush has anything to make durable (when not known: true).
    virtual bool get_FlushPending() const { return true; }
    // What Flush does before its sync (a length held back reaches the
    // medium), so that the sync that is left touches nothing but the file.
    virtual void PrepareFlush() {}
    // Closes and deletes the file.
    virtual void ThrowOut() = 0;

    // Reads up to n bytes at pos; answers the count read (short at the end).
    virtual std::uint32_t Read(char* buffer, std::uint64_t pos, std::uint32_t n) = 0;
    // Writes n bytes at pos, growing the file; answers the count written.
    virtual std::uint32_t Write(char const* buffer, std::uint64_t pos, std::uint32_t n) = 0;
    // Writes the pieces one after another from pos, as one Write of their
    // bytes laid end to end; answers the count written. A file that cannot
    // gather joins them first.
    virtual std::uint32_t WritePieces(BytePiece const* pieces, std::uint32_t count, std::uint64_t pos) {
        std::vector<char> const joined = JoinPieces(pieces, count);
        return Write(joined.data(), pos, static_cast<std::uint32_t>(joined.size()));
    }

    virtual smart_ptr<I_Location> get_Location() const = 0;
    virtual void put_Location(smart_ptr<I_Location> location) = 0;
    virtual String get_Name() const = 0;
    virtual String get_Path() const = 0;
};

}  // namespace orx
