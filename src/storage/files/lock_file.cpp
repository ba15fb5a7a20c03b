/*
 * Reads and writes lock words as raw bytes at their record's place, treating what the file does
 * not hold as free.
 */
#include "storage/files/lock_file.h"

#include <vector>

namespace orx {

std::uint32_t Lock_File::get_Value(RecID id) {
    if (id == 0) return 0;
    std::uint64_t offset = static_cast<std::uint64_t>(id - 1) * 4;
    // A word only partly inside the file counts as free too.
    if (offset + 4 > get_Length()) return 0;
    std::uint32_t word = 0;
    Read(reinterpret_cast<char*>(&word), offset, 4);
    return word;
}

void Lock_File::put_Value(RecID id, std::uint32_t word) {
    if (id == 0) return;
    std::uint64_t offset = static_cast<std::uint64_t>(id - 1) * 4;
    std::uint64_t length = get_Length();
    // With 8 bytes stored, record 5 belongs at byte 16: bytes 8 to 15 are zeroed first, so records
    // 3 and 4 read as free.
    if (offset > length) FillBy(length, offset - length, 0);
    Write(reinterpret_cast<char const*>(&word), offset, 4);
}

bool Lock_File::HasLockedRecords() {
    std::uint64_t length = get_Length() & ~std::uint64_t(3);
    constexpr std::uint32_t kChunk = 4096;
    std::vector<std::uint32_t> words(kChunk / 4);
    for (std::uint64_t offset = 0; offset < length; offset += kChunk) {
        std::uint32_t bytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(kChunk, length - offset));
        Read(reinterpret_cast<char*>(words.data()), offset, bytes);
        // Only the low two bits count: a word of 4 is not locked, 5 is.
        for (std::uint32_t i = 0; i < bytes / 4; ++i)
            if (words[i] & 3u) return true;
    }
    return false;
}

void Lock_File::End() {
    if (get_IsOpen()) Close();
    if (get_Exists()) ThrowOut();
}

}  // namespace orx
