// CopiedRunsAhead: the next runs of a sorted result's rows, gathered from
// the column copies together on the worker tasks. Over a sort every cell of
// a run lies at a random place of its column, and gathering them is most of
// a walk's cost: a walk that reads run after run of one length has the
// runs after the one it asks for gathered with it, a part of them a worker,
// and takes them one at a time as it goes on.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "zshared/values/types.h"
#include "tables/column_run.h"
#include "tables/table_hooks.h"

namespace orx {

class ArraySet;

class CopiedRunsAhead {
public:
    using Copies = std::vector<std::unique_ptr<ColumnCopy>>;

    // The rows ids[0, count) at the selection's `position` (1-based) of
    // `rows` into runs[i] from copies[i] (every one there), their reads
    // counted: the run gathered ahead when it is the one asked for and every
    // copy still current, else gathered now with those after it where the
    // rest of the selection is worth parts on several workers. False, with
    // nothing read, when it is not (one thread, or the selection's end
    // near) or a copy cannot hold the rows: the caller reads the run itself.
    bool Take(Copies const& copies, ArraySet const& rows, RecID position, RecID const* ids, std::size_t count,
              std::vector<ColumnRun>& runs);
    // Nothing gathered ahead.
    void Clear();

    // The rows a part gathers at least, and so the rows a selection must
    // have ahead for two parts (changed by tests, so that small results
    // split).
    static std::size_t sRowsAPart;
    // The rows a selection must have in all to be gathered ahead: the
    // cells of a smaller one mostly lie in the processor's caches, where
    // the calling thread reads them faster than it starts and joins the
    // workers (changed by tests too).
    static std::size_t sRowsAtLeast;

private:
    struct Ahead {
        RecID position = 0;
        std::vector<RecID> ids;
        std::vector<ColumnRun> runs;
    };
    bool Gather(Copies const& copies, ArraySet const& rows, RecID position, std::size_t count);

    std::vector<Ahead> mAhead;
    std::size_t mNext = 0;  // the next of mAhead to hand out
};

}  // namespace orx
