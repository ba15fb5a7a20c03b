/*
 * Holds the position arithmetic and the chunked writing that concrete streams share.
 */
#include "zshared/streams/stream_imp.h"

namespace orx {

std::uint64_t Stream_Imp::SeekTarget(std::uint64_t position, std::uint64_t size,
                                     std::uint64_t offset, ESeekMode mode) {
    switch (mode) {
        case kSeekFromStart:
            return offset;
        case kSeekForward:
            // Tested before adding, as the unsigned sum would wrap round to a small, valid-looking
            // position.
            if (offset > UINT64_MAX - position) return kSeekFailed;
            return position + offset;
        case kSeekBackward:
            if (offset > position) return kSeekFailed;
            return position - offset;
        case kSeekFromEnd:
            if (offset > size) return kSeekFailed;
            // The offset counts back from the end: size 100 and offset 30 give 70.
            return size - offset;
    }
    return kSeekFailed;
}

void Stream_Imp::PutInChunks(I_OStream& target, std::uint8_t const* bytes, std::size_t size) {
    while (size > 0) {
        // 2.5 MiB goes out as two full chunks and one of half a MiB; a size of 0 makes no call.
        std::uint32_t step = size > kChunk ? kChunk : static_cast<std::uint32_t>(size);
        target.put(bytes, step);
        bytes += step;
        size -= step;
    }
}

}  // namespace orx
