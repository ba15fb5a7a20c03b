// Equality and range tests over arrays of fixed-width integer cells, 64
// cells to a result word: the inner loop of a scan without an index. The loops use the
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

// A range of integer cells, both ends included: low and high are cell images
// (the low `width` bytes count), compared as signed numbers of the width when
// isSigned, else as unsigned ones; low above high is the empty range.
// `outside` tests for the cells outside it instead (NOT BETWEEN, and <> as
// the outside of [key, key]).
struct CellRange {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    bool isSigned = false;
    bool outside = false;
};

// Whether one cell image passes the range's test.
bool RangePasses(CellRange const& range, unsigned width, std::uint64_t cell);

// As MatchEqual, for the cells that lie in the range (or outside it).
std::uint64_t MatchRange(char const* cells, unsigned width, CellRange const& range, std::size_t words,
                         std::uint64_t const* sel, std::uint64_t const* nulls, std::size_t nullWords,
                         std::uint64_t* out);

// The forms of the loop: plain C++, SSE2 (every x86-64 processor) and AVX2
// with POPCNT. MatchEqual and MatchRange run the best one the processor has.
enum class Form { kPlain, kSse2, kAvx2 };
Form BestForm();
bool HasForm(Form form);
// MatchEqual and MatchRange on the given form (which the processor must
// have): for tests that hold every form to the plain one.
std::uint64_t MatchEqualAs(Form form, char const* cells, unsigned width, std::uint64_t key, std::size_t words,
                           std::uint64_t const* sel, std::uint64_t const* nulls, std::size_t nullWords,
                           std::uint64_t* out);
std::uint64_t MatchRangeAs(Form form, char const* cells, unsigned width, CellRange const& range, std::size_t words,
                           std::uint64_t const* sel, std::uint64_t const* nulls, std::size_t nullWords,
                           std::uint64_t* out);

}  // namespace orx::cellmatch
