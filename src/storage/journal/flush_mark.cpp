#include "storage/journal/flush_mark.h"

namespace orx {

EFlushMark ReadFlushMark(I_File& description) {
    if (!description.get_IsOpen() || description.get_Length() <= kFlushMarkOffset) return EFlushMark::kClear;
    char byte = 0;
    if (description.Read(&byte, kFlushMarkOffset, 1) != 1) return EFlushMark::kClear;
    switch (static_cast<std::uint8_t>(byte)) {
        case 1: return EFlushMark::kInFlight;
        case 2: return EFlushMark::kDamageFound;
        default: return EFlushMark::kClear;
    }
}

void WriteFlushMark(I_File& description, EFlushMark mark, bool sync) {
    char byte = static_cast<char>(mark);
    description.Write(&byte, kFlushMarkOffset, 1);
    if (sync) description.Flush();
}

}  // namespace orx
