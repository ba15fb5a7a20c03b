// The order of value items in the value sorter: an item is a record id
// (4 bytes, native order) followed by the value's index bytes. Items are
// ordered by value, then by record id, so equal values keep ascending
// record ids; sort_on_task_manager sorts item pointers in that order.
#pragma once

#include <cstdint>
#include <cstring>

#include "tasks/task_qsort_mt.h"
#include "zshared/values/i_value.h"
#include "zshared/values/types.h"

namespace orx {

// A strict less-than over two item addresses; holds the work value whose
// CompareIndexValues orders the index bytes. Not owning.
class CompareValues {
public:
    explicit CompareValues(I_Value const* value) : mValue(value) {}

    bool operator()(char const* a, char const* b) const {
        int r = mValue->CompareIndexValues(a + 4, b + 4, false);
        if (r != 0) return r < 0;
        return RecIdOf(a) < RecIdOf(b);
    }

    static RecID RecIdOf(char const* item) {
        RecID id;
        std::memcpy(&id, item, sizeof id);
        return id;
    }

private:
    I_Value const* mValue;
};

// Sorts the item pointers [first, last) with `comparator`: split into tasks
// from gQSort_ItemsToUseThreads items on, otherwise on the calling thread.
inline void sort_on_task_manager(char** first, char** last, CompareValues comparator) {
    qsort_threaded_mt(first, last, comparator);
}

}  // namespace orx
