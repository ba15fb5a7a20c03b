/*
 * Finds the records whose stored text passes a predicate, loading and testing in alternation. The
 * wanted records are split into runs of whole bit-set words. Run r goes into buffer r % 2, so run
 * r + 1 can be loaded into the other buffer while workers read run r. Each worker has its own
 * cursor and its own range of result words, so the parts share nothing they write and need no
 * lock.
 */
#include "fields/text/stored_text_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <vector>

#include "tasks/parallel_parts.h"

namespace orx {

std::atomic<std::size_t> gTextScan_RecordsPerTask{std::size_t(1) << 14};
std::atomic<std::size_t> gTextScan_RecordsPerRun{std::size_t(1) << 16};

// Four units at a time.
std::size_t UnitsBeforeZero(char16_t const* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        std::uint64_t x;
        std::memcpy(&x, p + i, 8);
        // A borrow can flag a unit wrongly only when a lower one is zero, so the test fires
        // exactly when one of the four is zero; the loop below then finds which.
        if ((x - 0x0001000100010001u) & ~x & 0x8000800080008000u) break;
    }
    while (i < n && p[i] != 0) ++i;
    return i;
}

RecID ScanStoredTexts(StoredTexts* const (&texts)[2], BitSet const& records, BitSet const* nulls,
                      std::uint32_t maxChars, Predicate_Field const& predicate, std::uint64_t* out) {
    // NULL records are never read: the storage loads only the others.
    smart_ptr<BitSet> less;
    if (nulls && !nulls->get_IsEmpty()) less = BitSet::Combine(records, *nulls, BitSet::EOp::kDifference);
    BitSet const& wanted = less ? *less : records;
    std::uint64_t const* sel = wanted.get_Words();
    std::size_t wordCount = wanted.get_WordCount();

    // The runs to load: whole words, each with a member.
    std::size_t runWords = std::max<std::size_t>(
        1, std::min<std::size_t>(texts[0]->get_RunRecords(), gTextScan_RecordsPerRun.load()) / 64);
    struct Run {
        std::size_t a, b;
    };
    std::vector<Run> runs;
    for (std::size_t start = 0; start < wordCount; start += runWords) {
        std::size_t a = start, b = std::min(wordCount, start + runWords);
        while (a < b && sel[a] == 0) ++a;
        while (b > a && sel[b - 1] == 0) --b;
        if (a < b) runs.push_back({a, b});
    }
    if (runs.empty()) return 0;
    auto load = [&](std::size_t r) {
        // Bit 0 of word 0 is record 1, so a run with a = 0 and b = 2 loads records 1 to 128, or
        // fewer when the set's largest value comes first.
        RecID last = static_cast<RecID>(std::min<std::uint64_t>(std::uint64_t(runs[r].b) * 64, wanted.get_MaxValue()));
        texts[r % 2]->Load(static_cast<RecID>(runs[r].a * 64 + 1), last, &wanted);
    };

    // Words [a, b) of run r, tested through a cursor of their own.
    auto test = [&](std::size_t r, std::size_t a, std::size_t b) -> std::uint64_t {
        StoredTexts const& run = *texts[r % 2];
        StoredTexts::Cursor cursor;
        std::uint64_t found = 0;
        for (std::size_t w = a; w < b; ++w) {
            std::uint64_t hits = 0;
            for (std::uint64_t bits = sel[w]; bits != 0; bits &= bits - 1) {
                int bit = std::countr_zero(bits);
                RecID id = static_cast<RecID>((w << 6) + bit + 1);
                std::u16string_view units = run.Units(id, cursor);
                std::size_t n = UnitsBeforeZero(units.data(), std::min<std::size_t>(units.size(), maxChars));
                if (predicate.TestUnits(units.data(), static_cast<std::uint32_t>(n))) hits |= std::uint64_t(1) << bit;
            }
            // Hits are added to what `out` already holds, so its words must start clear to give
            // this scan's result alone.
            out[w] |= hits;
            found += static_cast<std::uint64_t>(std::popcount(hits));
        }
        return found;
    };

    // While the workers test a run, the calling thread loads the next one
    // into the other buffer.
    std::uint64_t found = 0;
    std::vector<std::uint64_t> counts;
    load(0);
    for (std::size_t r = 0; r < runs.size(); ++r) {
        std::size_t a = runs[r].a, b = runs[r].b;
        std::function<void()> next;
        if (r + 1 < runs.size()) next = [&, r] { load(r + 1); };
        std::size_t parts = ParallelPartsFor((b - a) * 64, gTextScan_RecordsPerTask.load());
        if (parts < 2) {
            found += test(r, a, b);
            // Too little to share: this thread tests the run first and then loads the next.
            if (next) next();
            continue;
        }
        counts.assign(parts, 0);
        // Rounded up, so late parts may get nothing: 5 words in 4 parts give 2, 2 and 1, and the
        // fourth part starts past the end and is skipped.
        std::size_t share = (b - a + parts - 1) / parts;
        RunParallelParts(
            parts,
            [&](std::size_t i) {
                std::size_t from = a + i * share, to = std::min(b, from + share);
                if (from < to) counts[i] = test(r, from, to);
            },
            next);
        for (std::uint64_t c : counts) found += c;
    }
    return static_cast<RecID>(found);
}

}  // namespace orx
