// A stable least-significant-digit radix sort of plain items on the task
// manager's workers, digit by digit of an unsigned key the caller reads
// out of each item: each pass counts and scatters contiguous slices in
// parallel, a slice's items landing after those of every earlier slice in
// a bucket, so the order is the same on any number of threads. A first
// pass finds the key bits that differ among the items; a digit where none
// does is passed over.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "tasks/parallel_parts.h"

namespace orx {

// Sorts items[0, n) by key(item), an unsigned integer (of up to 128 bits),
// stably. itemsPerPart: the least slice a worker takes.
template <class Item, class Key>
void ParallelRadixSort(Item* items, std::size_t n, std::size_t itemsPerPart, Key const& key) {
    using K = decltype(key(*items));
    constexpr int kDigitBits = 11;
    constexpr std::size_t kBuckets = std::size_t(1) << kDigitBits;
    if (n < 2) return;
    std::size_t const parts = ParallelPartsFor(n, itemsPerPart);
    std::size_t const slice = (n + parts - 1) / parts;
    // The bits where some key differs from the first.
    std::vector<K> differ(parts, K(0));
    K const first = key(items[0]);
    RunParallelParts(parts, [&](std::size_t part) {
        K bits = 0;
        for (std::size_t i = part * slice, e = std::min(n, i + slice); i < e; ++i) bits |= key(items[i]) ^ first;
        differ[part] = bits;
    });
    K varying = 0;
    for (K bits : differ) varying |= bits;
    if (varying == 0) return;
    auto digit = [&key](Item const& item, int shift) {
        return static_cast<std::size_t>(key(item) >> shift) & (kBuckets - 1);
    };
    // The second buffer is left unfilled: each pass writes all of it, and
    // its pages are first touched by the parts that scatter into them.
    std::unique_ptr<Item[]> spare(new Item[n]);
    Item* from = items;
    Item* to = spare.get();
    std::vector<std::size_t> count(parts * kBuckets);
    for (int shift = 0; shift < static_cast<int>(8 * sizeof(K)); shift += kDigitBits) {
        if (((varying >> shift) & (kBuckets - 1)) == 0) continue;
        std::fill(count.begin(), count.end(), 0);
        RunParallelParts(parts, [&](std::size_t part) {
            std::size_t* c = &count[part * kBuckets];
            for (std::size_t i = part * slice, e = std::min(n, i + slice); i < e; ++i) ++c[digit(from[i], shift)];
        });
        std::size_t sum = 0;
        for (std::size_t b = 0; b < kBuckets; ++b)
            for (std::size_t part = 0; part < parts; ++part) sum += std::exchange(count[part * kBuckets + b], sum);
        RunParallelParts(parts, [&](std::size_t part) {
            std::size_t* c = &count[part * kBuckets];
            for (std::size_t i = part * slice, e = std::min(n, i + slice); i < e; ++i) to[c[digit(from[i], shift)]++] = from[i];
        });
        std::swap(from, to);
    }
    if (from == items) return;
    RunParallelParts(parts, [&](std::size_t part) {
        std::size_t i = part * slice, e = std::min(n, i + slice);
        if (i < e) std::memcpy(items + i, from + i, (e - i) * sizeof(Item));
    });
}

}  // namespace orx
