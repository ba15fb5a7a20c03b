#include "tables/derived/copied_runs_ahead.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <utility>

#include "tasks/parallel_parts.h"
#include "zshared/containers/array_set.h"

namespace orx {

// A part's rows are worth a worker's start and join many times over.
std::size_t CopiedRunsAhead::sRowsAPart = 4096;
// Measured: at 10^5 rows of six columns the gather ahead lost to the
// calling thread alone, at 10^6 it took half the time off.
std::size_t CopiedRunsAhead::sRowsAtLeast = std::size_t(1) << 18;

void CopiedRunsAhead::Clear() {
    mAhead.clear();
    mNext = 0;
}

bool CopiedRunsAhead::Take(Copies const& copies, ArraySet const& rows, RecID position, RecID const* ids,
                           std::size_t count, std::vector<ColumnRun>& runs) {
    if (count == 0 || copies.empty()) return false;
    auto const gathered = [&](Ahead const& ahead) {
        return ahead.position == position && ahead.ids.size() == count && std::equal(ids, ids + count, ahead.ids.begin());
    };
    bool const ready = mNext < mAhead.size() && gathered(mAhead[mNext]) &&
                       std::all_of(copies.begin(), copies.end(), [](auto const& copy) { return copy && copy->Current(); });
    if (!ready) {
        Clear();
        if (!Gather(copies, rows, position, count) || !gathered(mAhead[0])) {
            Clear();
            return false;
        }
    }
    // The walk's own buffers are gathered into next time.
    runs.swap(mAhead[mNext].runs);
    ++mNext;
    for (auto const& copy : copies) copy->Served(count);
    return true;
}

bool CopiedRunsAhead::Gather(Copies const& copies, ArraySet const& rows, RecID position, std::size_t count) {
    RecID const total = rows.get_Count();
    if (position == 0 || position > total || total < sRowsAtLeast) return false;
    std::size_t const left = std::size_t(total - position) + 1;
    std::size_t const runsAPart = std::max<std::size_t>(1, (sRowsAPart + count - 1) / count);
    std::size_t const parts = ParallelPartsFor(left, runsAPart * count);
    if (parts < 2) return false;
    // Whole parts only: the selection's last rows go as the walk reads them.
    std::size_t const rowCount = parts * runsAPart * count;
    RecID const* first = rows.begin() + (position - 1);
    for (auto const& copy : copies)
        if (!copy) return false;
    mAhead.resize(parts * runsAPart);
    for (std::size_t j = 0; j < mAhead.size(); ++j) {
        Ahead& ahead = mAhead[j];
        ahead.position = static_cast<RecID>(position + j * count);
        ahead.ids.assign(first + j * count, first + (j + 1) * count);
        ahead.runs.resize(copies.size());
        for (ColumnRun& run : ahead.runs) {
            run.Clear();
            run.kept = true;
        }
    }
    // The storage is read on this thread alone: while the parts gather the
    // columns held, it reads the cells the others lack, and a second turn
    // gathers those. Two turns at most, each started and joined once: on a
    // busy machine each start waits for the workers to get a core.
    if (!copies[0]->Hold(first, rowCount)) return false;
    std::size_t held = 1;
    while (held < copies.size() && copies[held]->Held(first, rowCount)) ++held;
    auto gather = [&](std::size_t from, std::size_t to, std::function<void()> const& meanwhile) {
        // Each part takes the next run not yet taken until none is left: a
        // worker that starts late, or loses its core, holds up one run at
        // most, not a part's share.
        std::atomic<std::size_t> next{0};
        RunParallelParts(
            parts,
            [&](std::size_t) {
                for (std::size_t j; (j = next.fetch_add(1, std::memory_order_relaxed)) < mAhead.size();) {
                    Ahead& ahead = mAhead[j];
                    for (std::size_t k = from; k < to; ++k) copies[k]->AppendHeld(ahead.ids.data(), count, ahead.runs[k]);
                }
            },
            meanwhile);
    };
    try {
        bool holds = true;
        gather(0, held, held < copies.size() ? std::function<void()>([&] {
            for (std::size_t k = held; k < copies.size() && holds; ++k) holds = copies[k]->Hold(first, rowCount);
        })
                                             : std::function<void()>());
        if (!holds) return false;
        if (held < copies.size()) gather(held, copies.size(), nullptr);
    } catch (...) {
        // A part that failed leaves its runs unsure.
        Clear();
        throw;
    }
    mNext = 0;
    return true;
}

}  // namespace orx
