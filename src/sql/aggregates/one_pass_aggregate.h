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
// In several parts, each part owns the groups whose keys hash to it: the
// calling thread copies a window of records' cells at a time and the parts
// add that window's records of their groups on the kernel's worker tasks,
// in record order, while the next window is copied. So a group sees the
// same values in the same order however many parts there are, and the
// results are the same to the bit as in one part.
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

    // The parts a grouping runs in: as gHashAggregate_Parts sets them, one
    // by default. One part is the fastest measured: copying the cells for
    // the parts costs the calling thread about what the whole pass does on
    // one, so the parts gain only where adding up costs more than reading.
    static std::size_t PartsFor();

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
    // follow in i's chunk (`follow`: one after another), or the record 0 alone.
    static std::size_t BlockEnd(RecID const* ids, std::size_t i, std::size_t n, bool& follow);
    // The group of a record's key, made where the key is met the first
    // time; kNoGroup where that would make more than maxGroups.
    std::uint32_t GroupOf(Part& part, long long key, bool isNull, RecID id, std::size_t maxGroups) const;
    void AddGroup(Part& part) const;
    bool RunInOnePart(ArraySet const& records, std::size_t maxGroups, Part& part);
    bool RunInParts(ArraySet const& records, std::size_t maxGroups, std::vector<Part>& parts);
    // Copies the cells of the records from position `begin` on, a window's worth.
    void ReadWindow(ArraySet const& records, std::size_t begin, std::size_t parts, Window& window);
    // Adds the window's records whose keys are part p's.
    void AddWindow(Part& part, std::size_t p, Window const& window, RecID const* ids, std::size_t maxGroups) const;
    // The answer of the groups (part, group) in key order.
    void Answer(std::vector<Part> const& parts, std::vector<std::pair<std::uint32_t, std::uint32_t>> const& order,
                Groups& out) const;

    FieldCellRun& mKey;
    std::uint32_t mKeyType;
    std::vector<Column> mColumns;
};

}  // namespace orx::zsql
