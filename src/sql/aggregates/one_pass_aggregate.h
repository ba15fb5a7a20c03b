// OnePassAggregate: GROUP BY one integer field whose columns are COUNT(*)
// or plain aggregates of number fields, every field read from its run of
// cells (FieldCellRun) in one pass over the selection, a chunk of records
// at a time. Each record's key is looked up in a table of the keys met and
// its arguments are added into its group there and then: no vector of
// every record's key, group or argument is made, as HashAggregate needs
// for its parts.
//
// The groups come out in key order, the NULL key first, and each group
// takes its values in record order, as HashAggregate takes them: the same
// sums to the bit, an integer SUM past the range refused (0x22003) as it
// would be.
//
// In several parts, each part owns the groups whose keys hash to it. The
// records go a window at a time: the calling thread pins the pages of the
// window's cells in their cache; readers on the kernel's worker tasks read
// the keys of a stretch of the window each and write each record's part,
// a byte; each part then finds its records among those bytes, stretch
// after stretch as soon as a stretch is placed, in record order, and reads
// their cells where they lie. Copying each record's cells into a row, to
// be read back by its part, moved three times the bytes the cells hold and
// took tens of megabytes at 10^6 records. So a group sees the
// same values in the same order however many parts there are, and the
// results are the same to the bit as in one part. A window holds up to
// 2^20 records, so that 10^6 records take one window, placed and added in
// one round; the threads take the next task no thread has taken.
//
// Few groups in several parts go by ranges of the records instead: each
// part adds a range, every group its records hold, and the parts' groups
// are added together range after range, so that no part reads more than
// its range's lines of each column. That answers only where the values'
// bounds make every sum exact in any order (SumBound); the parts by key
// answer everywhere else, the same to the bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "sql/aggregates/hash_aggregate.h"
#include "zshared/values/types.h"

namespace orx {
class ArraySet;
class FieldCellRun;
}  // namespace orx

namespace orx::zsql {

class OnePassAggregate {
public:
    // One column: its kind and, but for COUNT(*), its argument's run and
    // field type.
    struct Column {
        HashAggregate::Kind kind = HashAggregate::kCountStar;
        FieldCellRun* run = nullptr;
        std::uint32_t type = 0;
    };
    // The groups in key order.
    struct Groups {
        std::vector<RecID> first;  // each group's first record
        std::vector<unsigned char> keyNulls;
        std::vector<long long> keys;
        std::vector<HashAggregate::Results> columns;  // as the columns were given
    };

    OnePassAggregate(FieldCellRun& key, std::uint32_t keyType, std::vector<Column> columns)
        : mKey(key), mKeyType(keyType), mColumns(std::move(columns)) {}

    // Groups the records (a record 0 reads as NULL in every field) in
    // `parts` parts (1: on the calling thread alone). False, nothing
    // answered, where a field's cells are not numbers of its type's width,
    // or as soon as there are more than maxGroups groups.
    bool Run(ArraySet const& records, std::size_t maxGroups, std::size_t parts, Groups& out);

    // The parts a grouping of `records` records runs in: as
    // gHashAggregate_Parts sets them; by default a part a worker thread
    // of the kernel's (the thread-count setting: a part a core) from
    // sPartsFrom records on, one below that, on one worker, without workers
    // and on a worker thread. Below about 2^18 records one part is the faster: the
    // workers' start and the parts' passes cost more than the parts save.
    // On a busy machine no more parts than the cores idle now (IdleCores):
    // each part waits for the stretches its readers place, and a reader
    // that waits for a core holds every part up, so that a part a core
    // lost to one part by 1.3 to 2.5 times at a load of 10 to 30 on 15 cores.
    static std::size_t PartsFor(std::size_t records);
    // The same with `idleCores` cores idle.
    static std::size_t PartsFor(std::size_t records, std::size_t idleCores);

    // The fewest records a grouping takes parts for by default (tests make
    // it small, to have parts over small tables).
    static inline std::size_t sPartsFrom = std::size_t(1) << 18;

    // The most records a window of a grouping in parts takes: its pages
    // stay pinned while it is grouped (tests make it small, to have many
    // windows).
    static inline std::size_t sWindowMost = std::size_t(1) << 20;

    // The most groups a part of a grouping by ranges of the records meets
    // before the grouping goes by key instead: each range's part holds
    // every group its records hold, and adding them together costs the
    // groups times the parts.
    static inline std::size_t sRangeGroupsMost = 4096;

    // The bits of a value's 64-bit hash (golden-ratio multiplier) that
    // pick its part, apart from those KeyTable's slots take.
    static std::size_t PartOf(long long key, std::size_t parts) {
        std::uint64_t const x = static_cast<std::uint64_t>(key) * 0xD6E8FEB86659FD93ull;
        return static_cast<std::size_t>(((x >> 32) * parts) >> 32);
    }

private:
    // A column's sums, counts and extremes by group, in the order met.
    struct Accumulator {
        std::vector<long long> integers;
        std::vector<double> reals;
        std::vector<__int128> wide;
        std::vector<std::uint32_t> counts;
        std::vector<unsigned char> seen;
    };
    struct Part;
    struct Window;
    struct Stretch;
    struct PinnedField;
    // The column's values of a block: integers or reals by its kind, NULL
    // flags (anyNull: some is set).
    struct Block {
        long long const* integers;
        double const* reals;
        unsigned char const* nulls;
        bool anyNull;
    };
    void Accumulate(Part& part, std::size_t column, std::uint32_t const* groups, Block const& values,
                    std::size_t count) const;
    // The records [i, end) of the block that starts at i: the records that
    // follow in i's chunk (`follow`: one after another), or the record 0 alone;
    // `ascending`: the ids are strictly ascending.
    static std::size_t BlockEnd(RecID const* ids, std::size_t i, std::size_t n, bool ascending, bool& follow);
    // The group of a record's key, made where the key is met the first
    // time; kNoGroup where that would make more than maxGroups.
    std::uint32_t GroupOf(Part& part, long long key, bool isNull, RecID id, std::size_t maxGroups) const;
    // The same for a key not in a slot: the NULL key, a key of the table,
    // a key met the first time.
    std::uint32_t MeetGroup(Part& part, long long key, bool isNull, RecID id, std::size_t maxGroups) const;
    void AddGroup(Part& part) const;
    // Adds the records ids[0, n) into the one part, reading their cells
    // through the key's run and the columns' (FieldCellRuns, or
    // PinnedChunks); false past maxGroups groups.
    template <class Cells>
    bool AddRecords(Part& part, Cells& key, Cells* const* ofColumn, RecID const* ids, std::size_t n, bool ascending,
                    std::size_t maxGroups) const;
    bool RunInOnePart(ArraySet const& records, std::size_t maxGroups, Part& part);
    // Few groups in several parts: each part takes a range of the records,
    // every group its records hold, and the parts' groups are added
    // together range after range into `merged` (its tooMany set past
    // maxGroups). Each group's sums are then added in another order than
    // the records', so this answers only where no order could give other
    // bits (SumBound); kRangesNot, nothing answered, elsewhere, where a
    // range meets more than sRangeGroupsMost groups, and where the cells
    // are not pinned: the parts by key answer there.
    enum RangesRun { kRangesNot, kRangesDone };
    RangesRun RunInRanges(ArraySet const& records, std::size_t maxGroups, std::size_t ranges, Part& merged);
    // Whether the records ids[0, n) hold no more than `most` keys, read
    // through the key's run (a PinnedChunk), no read counted.
    template <class Cells>
    bool FewKeys(Cells& key, RecID const* ids, std::size_t n, bool ascending, std::size_t most) const;
    // Adds the groups of a range's part into merged; false past maxGroups.
    bool MergeRange(Part& merged, Part const& range, std::size_t maxGroups) const;
    bool RunInParts(ArraySet const& records, std::size_t maxGroups, std::vector<Part>& parts);
    // The fields the parts read in place; false where one's files are not
    // in a page cache (fieldOf: each column's field).
    bool PinFields(std::vector<PinnedField>& fields, std::vector<std::size_t>& fieldOf) const;
    // Pins the pages of the window's chunks; false, nothing pinned, where
    // they would take too much of a cache.
    bool PinWindow(std::vector<PinnedField>& fields, ArraySet const& records, Window const& window) const;
    // Sizes the window for the records' positions [begin, begin + count),
    // stretchRecords a stretch; no stretch placed yet.
    void ShapeWindow(Window& window, std::size_t begin, std::size_t count, std::size_t stretches,
                     std::size_t stretchRecords) const;
    // The records a window of a pass over `records` records takes.
    std::size_t WindowRecords(std::vector<PinnedField> const& fields, std::size_t records) const;
    // Reads the keys of the window's stretch through the key's run (a
    // FieldCellRun or a reader's PinnedChunk) and notes each record's part
    // and the stretch's blocks.
    template <class Cells>
    void PlaceStretch(Cells& key, ArraySet const& records, std::size_t stretch, std::size_t parts,
                      Window& window) const;
    // Adds the window's records whose keys are part p's, each stretch once
    // it is placed, reading their cells through the key's run and the
    // columns' (FieldCellRuns, or the part's PinnedChunks).
    template <class Cells>
    void AddWindow(Part& part, std::size_t p, Cells& key, Cells* const* ofColumn, ArraySet const& records,
                   Window const& window, std::size_t maxGroups) const;
    // The answer of the groups (part, group) in key order.
    void Answer(std::vector<Part> const& parts, std::vector<std::pair<std::uint32_t, std::uint32_t>> const& order,
                Groups& out) const;

    FieldCellRun& mKey;
    std::uint32_t mKeyType;
    std::vector<Column> mColumns;
};

}  // namespace orx::zsql
