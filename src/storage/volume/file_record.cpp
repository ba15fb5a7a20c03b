#include "storage/volume/file_record.h"

#include "storage/volume/volume_byte_order.h"

namespace orx {

using namespace volume_bytes;

namespace {
// A swapped record keeps its name in the order of the name's bytes
// 3, 2, 1, 0, 5, 4, 7, 6 (byte 0 the least significant).
constexpr int kSwappedNameOrder[8] = {3, 2, 1, 0, 5, 4, 7, 6};

void StoreName(unsigned char* p, std::uint64_t v, bool big) {
    if (!big) return Store64(p, v, false);
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * kSwappedNameOrder[i]));
}

std::uint64_t LoadName(unsigned char const* p, bool big) {
    if (!big) return Load64(p, false);
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= std::uint64_t(p[i]) << (8 * kSwappedNameOrder[i]);
    return v;
}
}  // namespace

void FileRecord::Encode(unsigned char* out, bool big) const noexcept {
    Store32(out, FirstSegment, big);
    Store32(out + 4, UsedSegments, big);
    Store64(out + 8, LogicalLength, big);
    StoreName(out + 16, Name, big);
}

FileRecord FileRecord::Decode(unsigned char const* in, bool big) noexcept {
    FileRecord r;
    r.FirstSegment = Load32(in, big);
    r.UsedSegments = Load32(in + 4, big);
    r.LogicalLength = Load64(in + 8, big);
    r.Name = LoadName(in + 16, big);
    return r;
}

}  // namespace orx
