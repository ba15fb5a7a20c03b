// Word-at-a-time loops over arrays of 64-bit bit words, shared by the
// record-id sets. Each loop that changes words answers the number of set
// bits it leaves, so a set keeps its count exact without a second pass.
// The loops pick the processor's population-count instruction at load time
// when there is one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orx::bitwords {

std::uint64_t Count(std::uint64_t const* w, std::size_t n);
// a &= b, a |= b, a &= ~b, a = ~a over n words.
std::uint64_t And(std::uint64_t* a, std::uint64_t const* b, std::size_t n);
std::uint64_t Or(std::uint64_t* a, std::uint64_t const* b, std::size_t n);
std::uint64_t AndNot(std::uint64_t* a, std::uint64_t const* b, std::size_t n);
std::uint64_t Not(std::uint64_t* a, std::size_t n);
// out = a & b, a | b, a & ~b.
std::uint64_t AndInto(std::uint64_t* out, std::uint64_t const* a, std::uint64_t const* b, std::size_t n);
std::uint64_t OrInto(std::uint64_t* out, std::uint64_t const* a, std::uint64_t const* b, std::size_t n);
std::uint64_t AndNotInto(std::uint64_t* out, std::uint64_t const* a, std::uint64_t const* b, std::size_t n);

}  // namespace orx::bitwords
