// SegmentMapFile: the segment map's bytes as a file of their own: volume
// segments 1 to MapSize, from byte 4096 of the volume's OS file. Its length
// follows the volume header (it grows only with the map); reads and writes
// stop at the map's end, and writes save the old bytes in the volume's
// journal first. It lives as long as its volume and is always open; it
// cannot be resized, deleted or made read-only on its own.
//
// Reads of a volume on disk keep the map's 4 KiB blocks they read while
// nothing changes the OS file (its change count) or the map's length: the
// trees of a database's tens of thousands of files are read node by node,
// one read of 8 bytes each, where most nodes of a block are read at one
// open. Any write, the map's own too, lets the blocks go.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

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

    // Lets the kept blocks go.
    void ForgetKept();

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
    // The bytes from the blocks kept (read first where missing); false when
    // they cannot be served so (not a file on disk, a block the OS file
    // holds only in part, a map too large to keep).
    bool ReadKept(File& os, char* buffer, std::uint64_t pos, std::uint32_t n);

    VolumeOnFile& mVolume;  // not counted: the volume owns its map
    // The blocks, by number, as read at change count mKeptChanges of
    // mKeptFile while the map was mKeptLength bytes long. Page loads may
    // come from several threads in a diagnose: the mutex keeps the blocks.
    std::mutex mKeptMutex;
    std::vector<std::unique_ptr<char[]>> mKept;
    File const* mKeptFile = nullptr;
    std::uint64_t mKeptChanges = 0;
    std::uint64_t mKeptLength = 0;
};

}  // namespace orx
