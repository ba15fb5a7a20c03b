/*
 * Serves the segment map as a byte range of the volume's OS file, shifted past the header page.
 * Cut first limits each read or write to the map. Reads from a File_Disk try the blocks held by
 * ReadKept and otherwise go to the OS file; writes go straight there after journalling. ReadKept
 * and ForgetKept share the kept blocks under one mutex.
 */
#include "storage/volume/segment_map_file.h"

#include <algorithm>
#include <cstring>

#include "storage/volume/volume.h"
#include "storage/volume/volume_errors.h"
#include "zshared/streams/file_disk.h"

namespace orx {

bool SegmentMapFile::get_IsReadOnly() const { return mVolume.get_IsReadOnly(); }

void SegmentMapFile::put_IsReadOnly(bool) { ThrowFeature("Read-only access for segment-map"); }

std::uint64_t SegmentMapFile::get_Length() const {
    return std::uint64_t(mVolume.get_MapSize()) * mVolume.get_SegmentSize();
}

std::uint32_t SegmentMapFile::Cut(std::uint64_t pos, std::uint32_t n) const {
    std::uint64_t length = get_Length();
    // Testing pos first keeps the unsigned length - pos from wrapping. With length 8192, pos 8188
    // and n 8, the result is 4.
    return pos >= length ? 0 : static_cast<std::uint32_t>(std::min<std::uint64_t>(n, length - pos));
}

namespace {
constexpr std::uint32_t kKeptBlock = 4096;
// At most 16 MiB of map kept, the map of a volume of 2^21 segments.
constexpr std::uint64_t kMostKeptBlocks = 4096;
}  // namespace

std::uint32_t SegmentMapFile::Read(char* buffer, std::uint64_t pos, std::uint32_t n) {
    std::uint32_t want = Cut(pos, n);
    if (want == 0) return 0;
    I_File& os = mVolume.get_OSFile();
    // A failed ReadKept may have filled part of the buffer; the plain read below starts again at
    // pos.
    if (auto* disk = dynamic_cast<File_Disk*>(&os); disk && ReadKept(*disk, buffer, pos, want)) return want;
    return os.Read(buffer, kVolumeHeaderPageSize + pos, want);
}

bool SegmentMapFile::ReadKept(File& os, char* buffer, std::uint64_t pos, std::uint32_t n) {
    std::uint64_t const length = get_Length();
    std::uint64_t const blocks = (length + kKeptBlock - 1) / kKeptBlock;
    if (blocks > kMostKeptBlocks || !os.get_IsOpen()) return false;
    std::lock_guard lock(mKeptMutex);
    // The length counts too: mKept has one slot per block, so a grown map needs more slots before
    // it is indexed.
    if (mKeptFile != &os || mKeptChanges != os.get_ChangeCount() || mKeptLength != length) {
        mKept.clear();
        mKept.resize(blocks);
        mKeptFile = &os;
        mKeptChanges = os.get_ChangeCount();
        mKeptLength = length;
    }
    for (std::uint64_t at = pos, end = pos + n; at < end;) {
        std::uint64_t const block = at / kKeptBlock;
        std::unique_ptr<char[]>& kept = mKept[block];
        if (!kept) {
            std::uint64_t const begin = block * kKeptBlock;
            auto const size = static_cast<std::uint32_t>(std::min<std::uint64_t>(kKeptBlock, length - begin));
            auto bytes = std::make_unique<char[]>(kKeptBlock);
            // A short read leaves the slot empty, so a later call tries the block again.
            if (os.Read(bytes.get(), kVolumeHeaderPageSize + begin, size) != size) return false;
            kept = std::move(bytes);
        }
        // For pos 4090 and n 10, this takes 6 bytes from block 0, then 4 from block 1.
        std::uint64_t const from = at - block * kKeptBlock;
        std::uint64_t const take = std::min<std::uint64_t>(kKeptBlock - from, end - at);
        std::memcpy(buffer + (at - pos), kept.get() + from, take);
        at += take;
    }
    return true;
}

void SegmentMapFile::ForgetKept() {
    std::lock_guard lock(mKeptMutex);
    mKept.clear();
    // With no file remembered, the next ReadKept must resize the emptied vector before indexing
    // it.
    mKeptFile = nullptr;
}

std::uint32_t SegmentMapFile::Write(char const* buffer, std::uint64_t pos, std::uint32_t n) {
    std::uint32_t want = Cut(pos, n);
    if (want == 0) return 0;
    // The old bytes can only be saved before the write replaces them.
    mVolume.JournalRange(kVolumeHeaderPageSize + pos, want);
    return mVolume.get_OSFile().Write(buffer, kVolumeHeaderPageSize + pos, want);
}

void SegmentMapFile::Flush() {
    I_File& os = mVolume.get_OSFile();
    if (os.get_IsOpen() && !os.get_IsReadOnly()) os.Flush();
}

}  // namespace orx
