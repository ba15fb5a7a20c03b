// I_File_Embedded (interface id 652): how a volume and its segment map see a
// file that lives inside the volume: its record (a working copy they may
// change), the loaded root of its segment tree and a one-entry look-up cache.
#pragma once

#include <cstdint>

#include "storage/volume/file_record.h"
#include "zshared/system/i_unknown.h"

namespace orx {

class I_Volume;
struct RBTree_Node;

class I_File_Embedded : public I_Unknown {
public:
    static constexpr unsigned int kIID = 652;

    virtual I_Volume* get_Volume() const = 0;
    virtual bool get_NeedSwap() const = 0;
    virtual std::uint64_t get_NumericName() const = 0;
    // Renames the file; false when it does not exist or the name is taken.
    virtual bool put_NumericName(std::uint64_t name) = 0;
    virtual FileRecord& get_FileRecord() = 0;
    virtual std::uint32_t get_FileRef() const = 0;
    virtual void put_FileRef(std::uint32_t ref) = 0;
    // The loaded root of the file's segment tree (owned by the file).
    virtual RBTree_Node* get_HeadNode() const = 0;
    virtual void put_HeadNode(RBTree_Node* node) = 0;
    // The last logical segment looked up and its volume segment.
    virtual void GetLastUsedSegment(std::uint32_t& logical, std::uint32_t& segment) const = 0;
    virtual void SetLastUsedSegment(std::uint32_t logical, std::uint32_t segment) = 0;
    virtual void SetEncryptorRequired(bool required) = 0;
    virtual bool GetEncryptorRequired() const = 0;
    virtual void OnCloseVolume() = 0;
    virtual void OnDestroyVolume() = 0;
};

}  // namespace orx
