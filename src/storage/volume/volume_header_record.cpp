/*
 * Converts the header record to and from its stored bytes, field by field, in the byte order the
 * record's own mark names, whatever the machine's order is.
 */
#include "storage/volume/volume_header_record.h"

#include "storage/volume/volume_byte_order.h"

namespace orx {

using namespace volume_bytes;

void VolumeHeaderRecord::Encode(unsigned char* out) const noexcept {
    bool big = IsBigEndian();
    bool swapped = big != MachineIsBigEndian();
    Store16(out, BigEndian, big);
    // Reserved does not always survive a round trip: 1 stored in the other order decodes as 0.
    Store16(out + 2, swapped ? 0 : Reserved, big);
    Store32(out + 4, SegmentSize, big);
    Store32(out + 8, MapSize, big);
    Store32(out + 12, FilesInTable, big);
    Store32(out + 16, BeginOfFilesTable, big);
}

bool VolumeHeaderRecord::Decode(unsigned char const* in) noexcept {
    std::uint16_t mark = Load16(in, false);
    // Checked before a field is assigned, so a false answer leaves the record unchanged.
    if (mark != 0 && mark != kBigEndianMark) return false;
    bool big = mark == kBigEndianMark;
    BigEndian = mark;
    Reserved = Load16(in + 2, big);
    SegmentSize = Load32(in + 4, big);
    MapSize = Load32(in + 8, big);
    FilesInTable = Load32(in + 12, big);
    BeginOfFilesTable = Load32(in + 16, big);
    return true;
}

}  // namespace orx
