#include "storage/varchar/varchar_page_layout.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orx {

std::uint32_t VarCharPageLayout::get_FreeBytes() const noexcept {
    std::uint32_t n = get_ItemCount();
    std::uint32_t tableLow = kPageSize - 4 - 2 * n;
    std::uint32_t used = Off(n);
    return used < tableLow ? tableLow - used : 0;
}

bool VarCharPageLayout::IsSound() const noexcept {
    std::uint32_t n = get_ItemCount();
    if (n > kMaxOnPage || Off(0) != 0) return false;
    // Rising starts that end inside the free room are all inside it.
    if (Off(n) > kPageSize - 4 - 2 * n) return false;
    // The table runs down from the page end: from its lowest address on it
    // holds off[n], off[n - 1], ... off[0], and no entry may be below the
    // one at the next address. Every read of a page checks this, eight
    // entries at a time where the processor has SSE2.
    unsigned char const* t = reinterpret_cast<unsigned char const*>(mPage) + (kPageSize - 4 - 2 * n);
    std::uint32_t i = 0;
#if defined(__SSE2__)
    __m128i rise = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        __m128i here = _mm_loadu_si128(reinterpret_cast<__m128i const*>(t + 2 * i));
        __m128i next = _mm_loadu_si128(reinterpret_cast<__m128i const*>(t + 2 * i + 2));
        rise = _mm_or_si128(rise, _mm_subs_epu16(next, here));
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(rise, _mm_setzero_si128())) != 0xFFFF) return false;
#endif
    for (; i < n; ++i) {
        std::uint16_t here, next;
        std::memcpy(&here, t + 2 * i, 2);
        std::memcpy(&next, t + 2 * i + 2, 2);
        if (next > here) return false;
    }
    return true;
}

bool VarCharPageLayout::HasRoomForUpdate(std::uint32_t k, std::uint32_t newLength) const noexcept {
    std::uint32_t current = StringLength(k);
    if (newLength <= current) return true;
    std::uint32_t growth = newLength - current, free = get_FreeBytes();
    // Growth must stay below the free bytes, so a page keeps a byte in
    // reserve and splits where other writers of the format split. A record
    // alone on its page may take them all: no split could make room.
    return growth < free || (growth == free && get_ItemCount() == 1);
}

void VarCharPageLayout::AppendString(char const* data, std::uint32_t length) noexcept {
    std::uint16_t n = get_ItemCount();
    std::uint16_t start = Off(n);
    if (length != 0) std::memcpy(mPage + start, data, length);
    PutOff(n + 1u, static_cast<std::uint16_t>(start + length));
    put_ItemCount(static_cast<std::uint16_t>(n + 1));
}

std::uint32_t VarCharPageLayout::AppendEmptyStrings(std::uint32_t count) noexcept {
    while (count != 0 && get_FreeBytes() >= 2) {
        std::uint16_t n = get_ItemCount();
        PutOff(n + 1u, Off(n));
        put_ItemCount(static_cast<std::uint16_t>(n + 1));
        --count;
    }
    return count;
}

std::uint32_t VarCharPageLayout::ReadString(std::uint32_t k, char* buffer,
                                            std::uint32_t max) const noexcept {
    if (k >= get_ItemCount()) return 0;
    std::uint32_t length = std::min(StringLength(k), max);
    if (length != 0) std::memcpy(buffer, mPage + Off(k), length);
    return length;
}

void VarCharPageLayout::UpdateString(std::uint32_t k, char const* data,
                                     std::uint32_t newLength) noexcept {
    std::uint32_t n = get_ItemCount();
    std::uint32_t start = Off(k);
    std::uint32_t oldEnd = Off(k + 1);
    std::uint32_t end = Off(n);
    std::int32_t delta = static_cast<std::int32_t>(newLength) -
                         static_cast<std::int32_t>(oldEnd - start);
    if (delta != 0) {
        if (end > oldEnd) std::memmove(mPage + oldEnd + delta, mPage + oldEnd, end - oldEnd);
        if (delta < 0) std::memset(mPage + end + delta, 0, static_cast<std::size_t>(-delta));
        for (std::uint32_t j = k + 1; j <= n; ++j)
            PutOff(j, static_cast<std::uint16_t>(Off(j) + delta));
    }
    if (newLength != 0) std::memcpy(mPage + start, data, newLength);
}

void VarCharPageLayout::EmptyStrings(bool const* empty) noexcept {
    std::uint32_t const n = get_ItemCount();
    std::uint32_t const end = Off(n);
    std::uint32_t to = Off(0);
    std::uint32_t start = to;
    for (std::uint32_t j = 0; j < n; ++j) {
        // Read before off[j + 1] is written: the old end of string j.
        std::uint32_t const stop = Off(j + 1);
        PutOff(j, static_cast<std::uint16_t>(to));
        if (!empty[j]) {
            if (to != start) std::memmove(mPage + to, mPage + start, stop - start);
            to += stop - start;
        }
        start = stop;
    }
    PutOff(n, static_cast<std::uint16_t>(to));
    if (end > to) std::memset(mPage + to, 0, end - to);
}

std::uint32_t VarCharPageLayout::FindBestSplit(std::uint32_t k,
                                               std::uint32_t newLength) const noexcept {
    std::uint32_t n = get_ItemCount();
    if (n < 2) return n;
    // A record costs its bytes and its table entry; the room for records is
    // the page less the count and off[0].
    constexpr std::uint32_t kRoom = kPageSize - 4;
    std::int64_t growth = static_cast<std::int64_t>(newLength) - (k < n ? StringLength(k) : 0);
    // An empty record taking its first value with only empty ones after it,
    // and records before it: the page is being filled in record order
    // (values written into records that exist already). As many empty ones
    // stay as would fit were each as long as the records so far, so the page
    // ends about as full as one written in order; when those fill the page
    // already, k starts the next page, as a record written in order would.
    // The first record of such a page has no others to go by and splits as
    // any other.
    if (k > 0 && k < n && StringLength(k) == 0 && Off(k + 1) == Off(n)) {
        std::uint64_t head = std::uint64_t(Off(k)) + newLength + 2ull * (k + 1);
        if (head >= kRoom) return k;
        std::uint64_t each = (std::uint64_t(Off(k)) + newLength + k) / (k + 1) + 2;
        std::uint64_t s = k + 1 + (kRoom - 1 - head) / each;
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(s, n - 1));
    }
    // Otherwise both halves keep about the same room, entries counted.
    std::int64_t target = (std::int64_t(Off(n)) + growth + 2 * std::int64_t(n)) / 2;
    for (std::uint32_t i = 1; i < n; ++i) {
        std::int64_t used = std::int64_t(Off(i + 1)) + 2 * std::int64_t(i + 1) + (i >= k ? growth : 0);
        if (used > target) return i;
    }
    return n;
}

void VarCharPageLayout::PrependEmptyStrings(std::uint32_t count) noexcept {
    if (count == 0) return;
    std::uint32_t n = get_ItemCount();
    // The table (off[n] at its lowest address up to off[0]) moves down by
    // count entries; the entries freed at its top are the new records, which
    // start and end at 0 as off[0] did.
    std::uint32_t low = kPageSize - 4 - 2 * n;
    std::memmove(mPage + low - 2 * count, mPage + low, 2 * (n + 1));
    std::memset(mPage + kPageSize - 2 - 2 * count, 0, 2 * count);
    put_ItemCount(static_cast<std::uint16_t>(n + count));
}

void VarCharPageLayout::CopyTailInto(std::uint32_t s, char* target) const noexcept {
    std::uint32_t n = get_ItemCount();
    std::uint32_t m = n - s;
    std::uint32_t from = Off(s);
    std::uint32_t to = Off(n);
    VarCharPageLayout out(target);
    std::memcpy(target, mPage + from, to - from);
    for (std::uint32_t j = 0; j <= m; ++j)
        out.PutOff(j, static_cast<std::uint16_t>(Off(s + j) - from));
    out.put_ItemCount(static_cast<std::uint16_t>(m));
}

void VarCharPageLayout::CutTail(std::uint32_t s) noexcept {
    std::uint32_t n = get_ItemCount();
    std::uint32_t from = Off(s);
    std::uint32_t to = Off(n);
    std::memset(mPage + from, 0, to - from);
    for (std::uint32_t j = s + 1; j <= n; ++j) PutOff(j, 0);
    put_ItemCount(static_cast<std::uint16_t>(s));
}

void VarCharPageLayout::SwapAt(std::uint32_t pos) noexcept {
    std::swap(mPage[pos], mPage[pos + 1]);
}

void VarCharPageLayout::SwapTable(std::uint32_t n) noexcept {
    // A damaged count must not reach outside the page: the table has at
    // most kMaxOnPage + 1 entries.
    n = std::min<std::uint32_t>(n, kMaxOnPage);
    for (std::uint32_t j = 0; j <= n; ++j) SwapAt(kPageSize - 4 - 2 * j);
}

void VarCharPageLayout::SwapToNative() noexcept {
    SwapAt(kPageSize - 2);
    SwapTable(get_ItemCount());
}

void VarCharPageLayout::SwapFromNative() noexcept {
    std::uint16_t n = get_ItemCount();
    if (n == 0) return;
    SwapTable(n);
    SwapAt(kPageSize - 2);
}

}  // namespace orx
