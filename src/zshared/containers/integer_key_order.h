// The order of index keys that are plain integers, compared inline. An
// index asks its key value once which of these forms its keys take and then
// compares keys without a virtual call per key; kAny means the value class
// orders its keys itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace orx {

enum class IntegerKeyOrder : std::uint8_t { kAny, kI8, kU8, kI16, kU16, kI32, kU32, kI64, kU64 };

// The form whose keys are R's bytes.
template <class R>
constexpr IntegerKeyOrder IntegerKeyOrderOf() {
    static_assert(std::is_integral_v<R>);
    if constexpr (sizeof(R) == 1) return std::is_signed_v<R> ? IntegerKeyOrder::kI8 : IntegerKeyOrder::kU8;
    if constexpr (sizeof(R) == 2) return std::is_signed_v<R> ? IntegerKeyOrder::kI16 : IntegerKeyOrder::kU16;
    if constexpr (sizeof(R) == 4) return std::is_signed_v<R> ? IntegerKeyOrder::kI32 : IntegerKeyOrder::kU32;
    return std::is_signed_v<R> ? IntegerKeyOrder::kI64 : IntegerKeyOrder::kU64;
}

namespace integer_key_detail {

template <class R>
inline R Load(void const* p, bool swap) {
    using U = std::make_unsigned_t<R>;
    U v;
    std::memcpy(&v, p, sizeof v);
    if (swap) {
        if constexpr (sizeof(U) == 2) v = __builtin_bswap16(v);
        if constexpr (sizeof(U) == 4) v = __builtin_bswap32(v);
        if constexpr (sizeof(U) == 8) v = __builtin_bswap64(v);
    }
    return static_cast<R>(v);
}

template <class R>
inline int Compare(void const* a, bool swapA, void const* b, bool swapB) {
    R x = Load<R>(a, swapA), y = Load<R>(b, swapB);
    return x == y ? 0 : (x < y ? -1 : 1);
}

// The first of `count` keys `stride` bytes apart that does not order
// before the key at test (a halving search: the keys are sorted).
template <class R>
inline std::uint32_t LowerBound(void const* test, char const* first, std::uint32_t stride, std::uint32_t count,
                                bool swap) {
    R t = Load<R>(test, false);
    // The keys of a page searched once are seldom in the processor's cache:
    // asking for all their lines at once lets the halving's loads overlap
    // instead of waiting for one line after another.
    char const* end = first + std::size_t(count) * stride;
    for (char const* line = first; line < end; line += 64) __builtin_prefetch(line);
    std::uint32_t lo = 0, hi = count;
    while (lo < hi) {
        std::uint32_t mid = (lo + hi) / 2;
        if (t <= Load<R>(first + std::size_t(mid) * stride, swap))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

}  // namespace integer_key_detail

// -1, 0 or 1 as the key at a orders before, with or after the key at b;
// each reversed first when its swap flag is set. `order` is not kAny.
[[gnu::always_inline]] inline int CompareIntegerKeys(IntegerKeyOrder order, void const* a, bool swapA, void const* b, bool swapB) {
    using namespace integer_key_detail;
    switch (order) {
        case IntegerKeyOrder::kI8: return Compare<std::int8_t>(a, swapA, b, swapB);
        case IntegerKeyOrder::kU8: return Compare<std::uint8_t>(a, swapA, b, swapB);
        case IntegerKeyOrder::kI16: return Compare<std::int16_t>(a, swapA, b, swapB);
        case IntegerKeyOrder::kU16: return Compare<std::uint16_t>(a, swapA, b, swapB);
        case IntegerKeyOrder::kI32: return Compare<std::int32_t>(a, swapA, b, swapB);
        case IntegerKeyOrder::kU32: return Compare<std::uint32_t>(a, swapA, b, swapB);
        case IntegerKeyOrder::kI64: return Compare<std::int64_t>(a, swapA, b, swapB);
        case IntegerKeyOrder::kU64: return Compare<std::uint64_t>(a, swapA, b, swapB);
        case IntegerKeyOrder::kAny: break;
    }
    return 0;
}

// The key at p (reversed first when swap is set) as a number that orders as
// the keys do: signed forms move their range up by half. `order` is not kAny.
inline std::uint64_t IntegerKeyWord(IntegerKeyOrder order, void const* p, bool swap) {
    using namespace integer_key_detail;
    switch (order) {
        case IntegerKeyOrder::kI8: return std::uint8_t(Load<std::int8_t>(p, swap)) ^ 0x80u;
        case IntegerKeyOrder::kU8: return Load<std::uint8_t>(p, swap);
        case IntegerKeyOrder::kI16: return std::uint16_t(Load<std::int16_t>(p, swap)) ^ 0x8000u;
        case IntegerKeyOrder::kU16: return Load<std::uint16_t>(p, swap);
        case IntegerKeyOrder::kI32: return std::uint32_t(Load<std::int32_t>(p, swap)) ^ 0x80000000u;
        case IntegerKeyOrder::kU32: return Load<std::uint32_t>(p, swap);
        case IntegerKeyOrder::kI64: return std::uint64_t(Load<std::int64_t>(p, swap)) ^ (std::uint64_t{1} << 63);
        case IntegerKeyOrder::kU64: return Load<std::uint64_t>(p, swap);
        case IntegerKeyOrder::kAny: break;
    }
    return 0;
}

// The first of `count` keys `stride` bytes apart from `first`, each in the
// file's order (reversed when swap is set), that does not order before the
// key at test (in the machine's order); count when every key does. The
// same probes as a halving search through CompareIntegerKeys. `order` is
// not kAny.
inline std::uint32_t IntegerKeyLowerBound(IntegerKeyOrder order, void const* test, char const* first,
                                          std::uint32_t stride, std::uint32_t count, bool swap) {
    using namespace integer_key_detail;
    switch (order) {
        case IntegerKeyOrder::kI8: return LowerBound<std::int8_t>(test, first, stride, count, swap);
        case IntegerKeyOrder::kU8: return LowerBound<std::uint8_t>(test, first, stride, count, swap);
        case IntegerKeyOrder::kI16: return LowerBound<std::int16_t>(test, first, stride, count, swap);
        case IntegerKeyOrder::kU16: return LowerBound<std::uint16_t>(test, first, stride, count, swap);
        case IntegerKeyOrder::kI32: return LowerBound<std::int32_t>(test, first, stride, count, swap);
        case IntegerKeyOrder::kU32: return LowerBound<std::uint32_t>(test, first, stride, count, swap);
        case IntegerKeyOrder::kI64: return LowerBound<std::int64_t>(test, first, stride, count, swap);
        case IntegerKeyOrder::kU64: return LowerBound<std::uint64_t>(test, first, stride, count, swap);
        case IntegerKeyOrder::kAny: break;
    }
    return 0;
}

}  // namespace orx
