/*
 * Keeps a file's contents in a byte vector, beside a flag that decides whether an open succeeds.
 * Writing past the end and setting the length grow the vector through the same step, so both meet
 * the same limit and zero fill.
 */
#include "zshared/streams/file_ram.h"

#include <cstring>

#include "zshared/errors/error_raiser.h"

namespace orx {

namespace {
constexpr std::uint32_t kErrFileOpen = 0x59504;
constexpr std::uint32_t kErrNoMemory = 0x53503;
// Far above any use in memory; stops a damaged length from asking for all of it.
constexpr std::uint64_t kMaxRamLength = std::uint64_t(1) << 40;
}  // namespace

// Close runs here because the base destructor could no longer reach this class's overrides.
File_RAM::~File_RAM() {
    try {
        Close();
    } catch (...) {
    }
}

void* File_RAM::QueryInterface(unsigned int iid) const {
    if (iid == kIID) return const_cast<File_RAM*>(this);
    return File::QueryInterface(iid);
}

void File_RAM::DoCreate() {
    mBytes.clear();
    mExists = true;
}

void File_RAM::DoOpen() {
    if (!mExists) RaiseError(EErrorKind::kOSFile, kErrFileOpen, String("memory file"), String("not created"));
}

void File_RAM::DoThrowOut() {
    // The swap gives the memory back; clear() would keep the capacity.
    std::vector<char>().swap(mBytes);
    mExists = false;
}

void File_RAM::DoPutLength(std::uint64_t length) {
    if (length > kMaxRamLength) RaiseError(EErrorKind::kInsufficient, kErrNoMemory, String("memory file"));
    mBytes.resize(static_cast<std::size_t>(length), 0);
}

std::uint32_t File_RAM::DoRead(char* buffer, std::uint64_t pos, std::uint32_t n) {
    if (pos >= mBytes.size()) return 0;
    std::size_t avail = mBytes.size() - static_cast<std::size_t>(pos);
    // With 10 bytes stored, a read of 5 at 8 returns 2.
    std::size_t k = n < avail ? n : avail;
    std::memcpy(buffer, mBytes.data() + pos, k);
    return static_cast<std::uint32_t>(k);
}

std::uint32_t File_RAM::DoWrite(char const* buffer, std::uint64_t pos, std::uint32_t n) {
    // With 4 bytes stored, writing 2 at 10 makes the length 12 and leaves bytes 4 to 9 zero.
    if (pos + n > mBytes.size()) DoPutLength(pos + n);
    std::memcpy(mBytes.data() + pos, buffer, n);
    return n;
}

File_RAM* AsFileRAM(I_File* file) noexcept {
    return file ? static_cast<File_RAM*>(file->QueryInterface(File_RAM::kIID)) : nullptr;
}

}  // namespace orx
