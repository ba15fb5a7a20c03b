#include "storage/volume/segment_map_file.h"

#include <algorithm>

#include "storage/volume/volume.h"
#include "storage/volume/volume_errors.h"

namespace orx {

bool SegmentMapFile::get_IsReadOnly() const { return mVolume.get_IsReadOnly(); }

void SegmentMapFile::put_IsReadOnly(bool) { ThrowFeature("Read-only access for segment-map"); }

std::uint64_t SegmentMapFile::get_Length() const {
    return std::uint64_t(mVolume.get_MapSize()) * mVolume.get_SegmentSize();
}

std::uint32_t SegmentMapFile::Cut(std::uint64_t pos, std::uint32_t n) const {
    std::uint64_t length = get_Length();
    return pos >= length ? 0 : static_cast<std::uint32_t>(std::min<std::uint64_t>(n, length - pos));
}

std::uint32_t SegmentMapFile::Read(char* buffer, std::uint64_t pos, std::uint32_t n) {
    std::uint32_t want = Cut(pos, n);
    return want ? mVolume.get_OSFile().Read(buffer, kVolumeHeaderPageSize + pos, want) : 0;
}

std::uint32_t SegmentMapFile::Write(char const* buffer, std::uint64_t pos, std::uint32_t n) {
    std::uint32_t want = Cut(pos, n);
    if (want == 0) return 0;
    mVolume.JournalRange(kVolumeHeaderPageSize + pos, want);
    return mVolume.get_OSFile().Write(buffer, kVolumeHeaderPageSize + pos, want);
}

void SegmentMapFile::Flush() {
    I_File& os = mVolume.get_OSFile();
    if (os.get_IsOpen() && !os.get_IsReadOnly()) os.Flush();
}

}  // namespace orx
