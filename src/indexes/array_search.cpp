#include "indexes/array_search.h"

namespace orx {

namespace {

// The first index in [0, count) where `stop` holds, `stop` being false
// before it and true from it on.
template <class Stop>
std::uint32_t FirstWhere(std::uint32_t const* items, std::uint32_t count, Stop stop) {
    std::uint32_t low = 0;
    std::uint32_t high = count;
    while (low < high) {
        std::uint32_t mid = low + (high - low) / 2;
        if (stop(items[mid]))
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

}  // namespace

std::uint32_t BinSearch(std::uint32_t key, std::uint32_t const* items, std::uint32_t count) {
    return FirstWhere(items, count, [key](std::uint32_t v) { return v >= key; });
}

std::uint32_t BinSearchDesc(std::uint32_t key, std::uint32_t const* items, std::uint32_t count) {
    return FirstWhere(items, count, [key](std::uint32_t v) { return v <= key; });
}

std::uint32_t LinearSearch(std::uint32_t key, std::uint32_t const* items, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i)
        if (items[i] == key) return i;
    return count;
}

}  // namespace orx
