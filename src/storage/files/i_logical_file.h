// I_LogicalFile (interface id 1253): typed access to one file through one
// file iterator, so the bytes pass through the page cache when the file has
// one. Numbers are stored in the file's byte order and swapped on the way
// when that is not the machine's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "storage/volume/i_file_iterator.h"
#include "zshared/streams/i_file.h"
#include "zshared/streams/i_storage.h"

namespace orx {

class I_LogicalFile : public I_Storage {
public:
    static constexpr unsigned int kIID = 1253;

    virtual std::uint64_t get_Length() const = 0;
    virtual void put_Length(std::uint64_t length, bool apply) = 0;
    virtual bool get_IsEmpty() const = 0;
    virtual smart_ptr<I_File> get_FileStorage() const = 0;
    virtual smart_ptr<I_FileIterator> get_FileIterator() const = 0;
    virtual bool get_NeedByteSwap() const = 0;

    virtual std::uint32_t Read(char* buffer, std::uint64_t offset, std::uint32_t length) = 0;
    // A hint that the byte at offset is read soon: a file held in memory
    // has its line fetched into the processor's cache meanwhile; any other
    // file, or an offset past the bytes, does nothing.
    virtual void Prefetch(std::uint64_t /*offset*/) const noexcept {}
    virtual std::uint32_t Write(char const* buffer, std::uint64_t offset, std::uint32_t length) = 0;
    // Writes count cells of `width` bytes each, cell k (from cells + k *
    // width) at offsets[k], ascending: what count calls of Write would.
    virtual void WriteCells(std::uint64_t const* offsets, std::size_t count, char const* cells,
                            std::uint32_t width) = 0;
    // Writes length bytes of 0xFF (value not 0) or of 0 (value 0) at offset.
    virtual void FillBy(std::uint64_t offset, std::uint64_t length, std::uint8_t value) = 0;

    virtual std::int8_t Read_char(std::uint64_t offset) = 0;
    virtual std::uint8_t Read_uchar(std::uint64_t offset) = 0;
    virtual std::int16_t Read_short(std::uint64_t offset) = 0;
    virtual std::uint16_t Read_ushort(std::uint64_t offset) = 0;
    virtual std::int32_t Read_long(std::uint64_t offset) = 0;
    virtual std::uint32_t Read_ulong(std::uint64_t offset) = 0;
    virtual std::int64_t Read_llong(std::uint64_t offset) = 0;
    virtual std::uint64_t Read_ullong(std::uint64_t offset) = 0;
    virtual float Read_float(std::uint64_t offset) = 0;
    virtual double Read_double(std::uint64_t offset) = 0;

    virtual void Write_char(std::uint64_t offset, std::int8_t value) = 0;
    virtual void Write_uchar(std::uint64_t offset, std::uint8_t value) = 0;
    virtual void Write_short(std::uint64_t offset, std::int16_t value) = 0;
    virtual void Write_ushort(std::uint64_t offset, std::uint16_t value) = 0;
    virtual void Write_long(std::uint64_t offset, std::int32_t value) = 0;
    virtual void Write_ulong(std::uint64_t offset, std::uint32_t value) = 0;
    virtual void Write_llong(std::uint64_t offset, std::int64_t value) = 0;
    virtual void Write_ullong(std::uint64_t offset, std::uint64_t value) = 0;
    virtual void Write_float(std::uint64_t offset, float value) = 0;
    virtual void Write_double(std::uint64_t offset, double value) = 0;
};

}  // namespace orx
