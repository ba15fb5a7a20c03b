// Searches over arrays of unsigned 32-bit numbers, used by the index pages
// and the key points. Each answers an index from 0, or `count` when no
// element qualifies.
#pragma once

#include <cstdint>

namespace orx {

// The array ascends: the first element not below key.
std::uint32_t BinSearch(std::uint32_t key, std::uint32_t const* items, std::uint32_t count);
// The array descends: the first element not above key.
std::uint32_t BinSearchDesc(std::uint32_t key, std::uint32_t const* items, std::uint32_t count);
// The first element equal to key.
std::uint32_t LinearSearch(std::uint32_t key, std::uint32_t const* items, std::uint32_t count);

}  // namespace orx
