// SegmentMapFile: the segment map's bytes as a file of their own: volume
// segments 1 to MapSize, from byte 4096 of the volume's OS file. Its length
// follows the volume header (it grows only with the map); reads and writes
// stop at the map's end, and writes save the old bytes in the volume's
// journal first. It lives as long as its volume and is always open; it
// cannot be resized, deleted or made read-only on its own.
#pragma once

#include "zshared/streams/file.h"

namespace orx {

class VolumeOnFile;

class SegmentMapFile : public File {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit SegmentMapFile(VolumeOnFile& volume) : mVolume(volume) {}

    bool get_Exists() const override { return true; }
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override;
    // Fails with xFeatureError 0xA000: the map is as writable as its volume.
    void put_IsReadOnly(bool readOnly) override;
    std::uint64_t get_Length() const override;
    // The header decides the length: no effect.
    void put_Length(std::uint64_t, bool) override {}
    void Flush() override;
    std::uint32_t Read(char* buffer, std::uint64_t pos, std::uint32_t n) override;
    std::uint32_t Write(char const* buffer, std::uint64_t pos, std::uint32_t n) override;
    // As one Write of the joined bytes: the map's own cut and journal apply.
    std::uint32_t WritePieces(BytePiece const* pieces, std::uint32_t count, std::uint64_t pos) override {
        return I_File::WritePieces(pieces, count, pos);
    }
    String get_Name() const override { return String("SegmentMapFile"); }
    String get_Path() const override { return String("SegmentMapFile"); }

protected:
    void DoCreate() override {}
    void DoOpen() override {}
    void DoClose() override {}
    void DoThrowOut() override {}
    std::uint64_t DoGetLengthOfClosed() const override { return get_Length(); }
    std::uint64_t DoGetLengthOfOpened() const override { return get_Length(); }
    void DoPutLength(std::uint64_t) override {}
    std::uint32_t DoRead(char* buffer, std::uint64_t pos, std::uint32_t n) override { return Read(buffer, pos, n); }
    std::uint32_t DoWrite(char const* buffer, std::uint64_t pos, std::uint32_t n) override {
        return Write(buffer, pos, n);
    }

private:
    // The part of [pos, pos + n) that lies inside the map.
    std::uint32_t Cut(std::uint64_t pos, std::uint32_t n) const;

    VolumeOnFile& mVolume;  // not counted: the volume owns its map
};

}  // namespace orx
