// I_VolumeHeader (interface id 2252): the header record of a volume as kept
// in memory, and the custom header that shares its page.
#pragma once

#include <cstdint>

#include "zshared/system/i_unknown.h"

namespace orx {

class I_VolumeHeaderCustom;

class I_VolumeHeader : public I_Unknown {
public:
    static constexpr unsigned int kIID = 2252;

    // Sets NeedSwap when the record is big-endian on this machine; never clears it.
    virtual bool DetectIfSwap() = 0;
    virtual void Read() = 0;
    virtual void Write() = 0;
    virtual I_VolumeHeaderCustom* get_CustomHeader() const = 0;
    virtual void put_CustomHeader(I_VolumeHeaderCustom* custom) = 0;
    virtual bool get_BigEndian() const = 0;
    virtual void put_BigEndian(bool big) = 0;
    virtual std::uint32_t get_SegmentSize() const = 0;
    virtual void put_SegmentSize(std::uint32_t size) = 0;
    virtual std::uint32_t get_MapSize() const = 0;
    virtual void put_MapSize(std::uint32_t size) = 0;
    virtual std::uint32_t get_FilesInTable() const = 0;
    virtual void put_FilesInTable(std::uint32_t count) = 0;
    virtual std::uint32_t get_BeginOfFilesTable() const = 0;
    virtual void put_BeginOfFilesTable(std::uint32_t segment) = 0;
    virtual bool get_NeedSwap() const = 0;
};

}  // namespace orx
