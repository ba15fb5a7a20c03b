/*
 * Moves a whole file between disk and a byte vector. Both functions build a File_Disk from the
 * location's text, open or create it, and transfer everything in one Read or Write from position
 * 0; a count that differs from the one asked for raises an error.
 */
#include "zshared/streams/disk_file_io.h"

#include "zshared/streams/disk_location.h"
#include "zshared/errors/error_raiser.h"
#include "zshared/streams/file_disk.h"
#include "zshared/containers/noncopyable.h"

namespace orx {

namespace {

constexpr std::uint32_t kErrFile = 0x59501;
constexpr std::uint32_t kErrFileWrite = 0x59506;

// The file closes on every way out; a failing close does not hide the error
// that ended the work.
class StCloseFile : noncopyable {
public:
    explicit StCloseFile(I_File& file) : mFile(file) {}
    ~StCloseFile() {
        // An exception that leaves a destructor ends the program, so it is swallowed here.
        try {
            mFile.Close();
        } catch (...) {
        }
    }

private:
    I_File& mFile;
};

smart_ptr<File_Disk> FileAt(I_Location const& location) {
    smart_ptr<I_Location> where(CreateDiskLocation(location.get_String()).get());
    return smart_ptr<File_Disk>(new File_Disk(where));
}

}  // namespace

std::vector<char> ReadWholeDiskFile(I_Location const& location) {
    smart_ptr<File_Disk> file = FileAt(location);
    // Reading needs no more than read access.
    file->put_IsReadOnly(true);
    file->Open();
    // Built only once Open has succeeded, and declared after `file`, so it closes the file before
    // the pointer lets go of it.
    StCloseFile closer(*file);
    std::uint64_t length = file->get_Length();
    // Read takes a 32-bit count, so the length is tested before the cast below could cut it.
    if (length > 0xFFFFFFFFull) RaiseError(EErrorKind::kOSFile, kErrFile, location.get_String(), String("too long"));
    std::vector<char> bytes(static_cast<std::size_t>(length));
    if (!bytes.empty() && file->Read(bytes.data(), 0, static_cast<std::uint32_t>(length)) != length)
        RaiseError(EErrorKind::kOSFile, kErrFile, location.get_String(), String("read short"));
    return bytes;
}

void WriteWholeDiskFile(I_Location const& location, std::vector<char> const& bytes) {
    smart_ptr<File_Disk> file = FileAt(location);
    file->Create();
    StCloseFile closer(*file);
    std::uint32_t n = static_cast<std::uint32_t>(bytes.size());
    if (n != 0 && file->Write(bytes.data(), 0, n) != n)
        RaiseError(EErrorKind::kOSFile, kErrFileWrite, location.get_String(), String("written short"));
}

}  // namespace orx
