// Ranks of records in RecID order.
#include "features/position_calculator.h"

#include "tables/i_table_ex.h"
#include "zshared/containers/bit_set.h"

namespace orx {

// Gives existing records consecutive ranks by ascending RecID and leaves 0 at the gaps: records 1,
// 3 and 4 of four give 1, 0, 2, 3.
void PositionCalculator::Init(I_TableEx* table) {
    mPositions.clear();
    if (!table) return;
    smart_ptr<BitSet> all = table->SelectAllRecords();
    RecID physical = table->get_PhysicalRecordCount();
    if (!all || physical == 0) return;
    mPositions.assign(physical, 0);
    std::uint32_t rank = 0;
    for (RecID id = 1; id <= physical; ++id)
        if (all->Contains(id)) mPositions[id - 1] = ++rank;
}

std::uint32_t PositionCalculator::get_Position(RecID id) const {
    // RecID 0 would pass the size test, so it is caught before id - 1 is used.
    if (id == 0 || id > mPositions.size()) return 0;
    return mPositions[id - 1];
}

}  // namespace orx
