/*
 * Reads each record's indexed fields into one compound value and adds it to the index under the
 * record's RecID.
 */
#include "tables/index_upkeep/compound_index_fill.h"

#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "tables/i_table_ex.h"
#include "zshared/values/i_value_compound.h"

namespace orx {

void FillCompoundIndex(I_Index& index, I_TableEx const& table) {
    smart_ptr<BitSet> records = table.SelectAllRecords();
    I_Value* base = index.get_BaseValue();
    if (!records || records->get_IsEmpty() || !base) return;
    smart_ptr<I_Value> key = base->Clone(false);
    auto* parts = static_cast<I_ValueCompound*>(key->QueryInterface(IID_I_ValueCompound));
    std::uint32_t count = index.get_FieldCount();
    records->ForEach([&](RecID r) {
        // Part i takes field i, both counted from 1; the one key is refilled for each record
        // before AddPair sees it.
        for (std::uint32_t i = 1; i <= count; ++i) index.get_FieldEx(i)->ReadValue(r, parts->get_Part(i));
        index.AddPair(key.get(), r);
    });
}

}  // namespace orx
