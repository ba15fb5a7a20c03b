// I_SegmentMap (interface id 1953): which volume segment holds which
// segment of which embedded file. The volume asks it for free segments,
// enters and removes file segments, looks them up and follows moves.
#pragma once

#include <cstdint>
#include <string>

#include "zshared/streams/i_file.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_File_Embedded;

class I_SegmentMap : public I_Unknown {
public:
    static constexpr unsigned int kIID = 1953;

    // The map's bytes as a file (volume segments 1 to MapSize).
    virtual smart_ptr<I_File> get_File() const = 0;
    virtual std::uint32_t get_HandlesPerSegment() const = 0;
    // Enters volume segment `segment` as the file's next segment.
    virtual void AllocateSegment(I_File_Embedded& file, std::uint32_t segment) = 0;
    // Removes the file's last `count` segments; their nodes become free.
    virtual void DeallocateSegments(I_File_Embedded& file, std::uint32_t count) = 0;
    // A free volume segment after the map (possibly just past the end of
    // the volume), or 0 when the map can describe no more.
    virtual std::uint32_t FindFreeSegment() = 0;
    virtual std::uint32_t FindIndexOfSegmentWithValue(std::uint32_t value, std::uint32_t start) = 0;
    virtual std::uint32_t FindFirstDataSegment(std::uint32_t start) = 0;
    // Follows a copy of segment `from` to segment `to` in the map.
    virtual void MoveSegment(std::uint32_t from, std::uint32_t to) = 0;
    virtual void OnVolumeCreate() = 0;
    virtual void OnVolumeOpen() = 0;
    virtual void OnVolumeClose() = 0;
    virtual void OnVolumeFlush() = 0;
    // Number of free segments at the end of the volume.
    virtual std::uint32_t TruncateSegments() = 0;
    // The volume segment of the file's logical segment; 0 when none and
    // not mustExist.
    virtual std::uint32_t Search(I_File_Embedded& file, std::uint32_t logical, bool mustExist) = 0;
    // Checks the file's tree; appends findings to `report`; never throws.
    // A file without segments is reported only at a verbose level above 0.
    virtual bool Diagnose(I_File_Embedded& file, std::string* report, int level) = 0;
};

}  // namespace orx
