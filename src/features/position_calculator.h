// PositionCalculator: the rank of each existing record of a table in RecID
// order, from 1. An SQL dump writes references between records as these
// ranks, which are the RecIDs the records get when the dump is loaded into
// empty tables.
#pragma once

#include <cstdint>
#include <vector>

#include "zshared/values/types.h"

namespace orx {

class I_TableEx;

class PositionCalculator {
public:
    PositionCalculator() = default;
    explicit PositionCalculator(I_TableEx* table) { Init(table); }

    void Init(I_TableEx* table);
    // 0 for RecID 0, a record that does not exist, or no table.
    std::uint32_t get_Position(RecID id) const;

private:
    std::vector<std::uint32_t> mPositions;  // item r - 1 for RecID r
};

}  // namespace orx
