// ChangeSpill: the temporary file a transaction's change log writes what it
// keeps to once its memory room is used up, and reads back at ROLLBACK.
//
// The file is made in the OS's temporary folder and its name is removed as
// soon as it is open: it goes with its descriptor at COMMIT, ROLLBACK or
// Close, and nothing of it outlives a crash (the rollback journal makes the
// database sound then; the spill is never read at an open). Every call
// goes through the OS seam (file_system_ops.h), so tests can fail its
// writes. A write that fails throws xOSFileError 0x59506 and leaves what
// the file held before it in use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orx {

class ChangeSpill {
public:
    ChangeSpill() = default;
    ~ChangeSpill();
    ChangeSpill(ChangeSpill const&) = delete;
    ChangeSpill& operator=(ChangeSpill const&) = delete;

    // Writes the bytes at the end of the file (made at the first call) and
    // answers where they start.
    std::uint64_t Append(void const* bytes, std::size_t n);
    // Reads back bytes an Append wrote; xOSFileError 0x59501 when they
    // cannot be read whole.
    void Read(std::uint64_t at, void* bytes, std::size_t n) const;
    // Lets the file go; the next Append makes a new one.
    void Close();
    bool get_IsOpen() const { return mFd >= 0; }
    std::uint64_t get_Length() const { return mLength; }

private:
    void OpenFile();
    int mFd = -1;
    std::uint64_t mLength = 0;
    std::string mPath;
};

}  // namespace orx
