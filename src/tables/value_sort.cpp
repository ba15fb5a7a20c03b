#include "tables/value_sort.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "fields/i_field_ex.h"
#include "zshared/set_algebra.h"
#include "zshared/value_category.h"

namespace orx {

namespace {

bool OrderedByValue(I_FieldEx const& field) {
    switch (field.get_Value()->get_Category()) {
        case vcIntegerType:
        case vcUIntegerType:
        case vcRealType:
        case vcDateType:
        case vcTimeType:
        case vcDateTimeType: return true;
        default: return false;
    }
}

}  // namespace

smart_ptr<ArraySet> SortByValues(Set const& records, SortOrder const& order) {
    std::uint32_t keys = order.get_Count();
    if (keys == 0) return nullptr;
    std::vector<I_FieldEx*> fields(keys);
    std::vector<bool> descending(keys);
    for (std::uint32_t k = 0; k < keys; ++k) {
        SortItem const* item = order.get_ItemAt(k + 1);
        fields[k] = item->mField;
        descending[k] = item->mOrder != kOrderAscending;
        if (!fields[k] || fields[k]->get_IsMethod() || !OrderedByValue(*fields[k])) return nullptr;
    }
    smart_ptr<ArraySet> ids = ToArraySet(records);
    ids->Sort(true);
    RecID n = ids->get_Count();
    std::vector<smart_ptr<I_Value>> values(static_cast<std::size_t>(n) * keys);
    for (RecID i = 0; i < n; ++i)
        for (std::uint32_t k = 0; k < keys; ++k) {
            smart_ptr<I_Value>& v = values[static_cast<std::size_t>(i) * keys + k];
            v = fields[k]->get_Value()->Clone(false);
            fields[k]->ReadValue(ids->get_ItemAt(i + 1), v.get());
        }
    std::vector<RecID> place(n);
    std::iota(place.begin(), place.end(), 0);
    std::stable_sort(place.begin(), place.end(), [&](RecID x, RecID y) {
        for (std::uint32_t k = 0; k < keys; ++k) {
            I_Value const& a = *values[static_cast<std::size_t>(x) * keys + k];
            I_Value const& b = *values[static_cast<std::size_t>(y) * keys + k];
            bool an = a.get_IsNull(), bn = b.get_IsNull();
            int c = an != bn ? (an ? -1 : 1) : an ? 0 : a.Compare(b);
            if (c != 0) return descending[k] ? c > 0 : c < 0;
        }
        return false;
    });
    smart_ptr<ArraySet> sorted(new ArraySet(n));
    for (RecID p : place) sorted->Append(ids->get_ItemAt(p + 1));
    return sorted;
}

}  // namespace orx
