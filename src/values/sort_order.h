// SortOrder: the keys of a sort (ORDER BY, GROUP BY, DISTINCT), filled by
// the SQL layer and read by the record sorters. Items are numbered from 1
// and owned by the order.
#pragma once

#include <cstdint>

#include "values/array_forms.h"

namespace orx {

class I_FieldEx;

// 1 is ascending; every other value sorts descending.
enum EOrder : std::uint32_t { kOrderAscending = 1, kOrderDescending = 2 };

struct SortItem {
    // The key's field; when null, the sorter looks it up by mFieldNumber.
    I_FieldEx* mField = nullptr;
    I_FieldEx* mField2 = nullptr;
    std::uint16_t mFieldNumber = 0;
    // For a join result: the 1-based position in the join of the key's table.
    std::uint16_t mJoinColumn = 0;
    EOrder mOrder = kOrderAscending;
    // NULLs go to the other end than the direction puts them (first
    // ascending, last descending): ASC NULLS LAST, DESC NULLS FIRST.
    bool mNullsOpposite = false;
};

class SortOrder : public ArrayOfPtrs<SortItem*> {
public:
    SortOrder() : ArrayOfPtrs<SortItem*>(4, kOwnItems) {}

    void AddKey(I_FieldEx* field, EOrder order = kOrderAscending, std::uint16_t joinColumn = 0,
                bool nullsOpposite = false) {
        auto* item = new SortItem;
        item->mField = item->mField2 = field;
        item->mJoinColumn = joinColumn;
        item->mOrder = order;
        item->mNullsOpposite = nullsOpposite;
        AddItem(item);
    }
    void AddKeyByNumber(std::uint16_t fieldNumber, EOrder order = kOrderAscending, bool nullsOpposite = false) {
        auto* item = new SortItem;
        item->mFieldNumber = fieldNumber;
        item->mOrder = order;
        item->mNullsOpposite = nullsOpposite;
        AddItem(item);
    }
};

}  // namespace orx
