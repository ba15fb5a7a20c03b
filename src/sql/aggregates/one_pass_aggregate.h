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
#pragma once

#include <cstddef>
#include <cstdint>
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

    // Groups the records (a record 0 reads as NULL in every field). False,
    // nothing answered, where a field's cells are not numbers of its type's
    // width, or as soon as there are more than maxGroups groups.
    bool Run(ArraySet const& records, std::size_t maxGroups, Groups& out);

private:
    // A column's sums, counts and extremes by group, in the order met.
    struct Accumulator {
        std::vector<long long> integers;
        std::vector<double> reals;
        std::vector<__int128> wide;
        std::vector<std::uint32_t> counts;
        std::vector<unsigned char> seen;
    };
    void AddGroup();
    // The block's records follow one another where `follow`.
    void Accumulate(std::size_t column, std::uint32_t const* groups, RecID const* ids, std::size_t count,
                    bool follow);

    FieldCellRun& mKey;
    std::uint32_t mKeyType;
    std::vector<Column> mColumns;
    std::vector<Accumulator> mAccumulators;
    std::size_t mGroups = 0;
};

}  // namespace orx::zsql
