// Equality tests over arrays of fixed-width cells, 64 cells to a result
// word: the inner loop of a scan without an index. The loops use the
// processor's vector and population-count instructions when it has them
// (picked once at run time) and plain SSE2 otherwise, with the same answers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orx::cellmatch {

// For each word w < words: the cells 64·w .. 64·w + 63 of `cells` (each
// `width` bytes: 1, 2, 4 or 8, in the machine's byte order) are compared
// with the low `width` bytes of `key`; bit j is set in out[w] when cell
// 64·w + j equals it and bit j of sel[w] is set and, for w < nullWords, bit
// j of nulls[w] is clear. Answers the number of bits set by the call.
// `cells` holds 64·words cells; out is or-ed into, never cleared.
std::uint64_t MatchEqual(char const* cells, unsigned width, std::uint64_t key, std::size_t words,
                         std::uint64_t const* sel, std::uint64_t const* nulls, std::size_t nullWords,
                         std::uint64_t* out);

// The forms of the loop: plain C++, SSE2 (every x86-64 processor) and AVX2
// with POPCNT. MatchEqual runs the best one the processor has.
enum class Form { kPlain, kSse2, kAvx2 };
Form BestForm();
bool HasForm(Form form);
// MatchEqual on the given form (which the processor must have): for tests
// that hold every form to the plain one.
std::uint64_t MatchEqualAs(Form form, char const* cells, unsigned width, std::uint64_t key, std::size_t words,
                           std::uint64_t const* sel, std::uint64_t const* nulls, std::size_t nullWords,
                           std::uint64_t* out);

}  // namespace orx::cellmatch
