// The check that a compound index holds every record of its table under
// the key of the record's stored values, and no other pair.
#pragma once

#include <gtest/gtest.h>

#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "tables/i_table_ex.h"
#include "zshared/values/i_value_compound.h"

namespace orx::test {

inline void ExpectEveryRecordUnderItsKey(I_TableEx& t, I_Index& index, char const* when) {
    EXPECT_EQ(index.get_RecordCount(), t.get_RecordCount()) << when << ", " << index.get_Name().toUtf8();
    smart_ptr<I_Value> key = index.get_BaseValue()->Clone(false);
    auto* parts = static_cast<I_ValueCompound*>(key->QueryInterface(IID_I_ValueCompound));
    for (RecID r = 1; r <= t.get_PhysicalRecordCount(); ++r) {
        if (!t.get_RecordExists(r)) continue;
        for (std::uint32_t p = 1; p <= index.get_FieldCount(); ++p) index.get_FieldEx(p)->ReadValue(r, parts->get_Part(p));
        smart_ptr<ArraySet> found = index.FindAsArraySet(*key, 0xFFFFFFFF);
        EXPECT_TRUE(found && found->Contains(r)) << when << ", " << index.get_Name().toUtf8() << " r" << r;
    }
}

}  // namespace orx::test
