// Reading a text file a host hands in.
#include "features/text_file_reading.h"

#include "storage/volume/make_file_iterator.h"
#include "zshared/streams/file_disk.h"
#include "zshared/strings/string_routines.h"

namespace orx {

smart_ptr<I_FileIterator> OpenTextFile(smart_ptr<I_Location> location) {
    smart_ptr<I_File> file = CreateFile(std::move(location));
    file->Open();
    return MakeNewFileIterator(file, 1);
}

void CloseTextFile(smart_ptr<I_FileIterator>& iterator) noexcept {
    if (!iterator) return;
    // The file is reachable only through the iterator, so it is fetched before the iterator is let
    // go.
    smart_ptr<I_File> file = iterator->get_File();
    iterator = nullptr;
    try {
        if (file && file->get_IsOpen()) file->Close();
    } catch (...) {
    }
}

char const* SkipUnicodeSignature(I_FileIterator& iterator) {
    char head[4] = {};
    iterator.put_Pos(0);
    std::uint32_t n = iterator.Read(head, 4);
    int markLength = 0, err = 0;
    char const* detected = zu_detectUnicodeSignature(head, static_cast<int>(n), &markLength, &err);
    // Without a signature the position goes back to 0, and the bytes read for the test are read
    // again as text.
    if (!detected) markLength = 0;
    iterator.put_Pos(static_cast<std::uint64_t>(markLength));
    return detected;
}

// Walks back over continuation bytes to the lead byte and compares the length it announces with
// the bytes present. A chunk ending in E2 82 has its lead at back = 1 and len 3, so 2 is returned;
// ending in E2 82 AC it is complete and gives 0.
std::size_t IncompleteUtf8Tail(char const* p, std::size_t n) noexcept {
    std::size_t back = 0;
    while (back < n && back < 4) {
        auto c = static_cast<unsigned char>(p[n - 1 - back]);
        if ((c & 0xC0) != 0x80) {
            std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            return len > back + 1 ? back + 1 : 0;
        }
        ++back;
    }
    // No lead byte within the last four bytes, or an empty chunk: nothing is held back.
    return 0;
}

}  // namespace orx
