/*
 * Reads the values of a table's records only for the effect of reading them. The entry point sends
 * a join result and an ordinary table different ways, but both end in the same loop, field by
 * field over one set of records. A missing table, storage or selection ends the work quietly.
 */
#include "tables/changes/load_vertical.h"

#include "fields/i_field_ex.h"
#include "storage/tables/table_or_alias.h"
#include "tables/derived/table_indirect.h"

namespace orx {

void alg_LoadVertical_Field(I_FieldEx& field, Set const& records) {
    // One clone takes every read of the field, each overwriting the last, so the field's own value
    // is not the target.
    smart_ptr<I_Value> value = field.get_Value()->Clone(false);
    smart_ptr<SetIterator> it = records.MakeNewIterator();
    for (RecID r = it->First(); r != 0; r = it->Next()) field.ReadValue(r, value.get());
}

void alg_LoadVertical_Table(I_TableEx& table, Set const& records) {
    std::uint16_t count = table.get_FieldCount();
    for (std::uint16_t i = 1; i <= count; ++i)
        if (I_FieldEx* f = table.get_FieldEx(i)) alg_LoadVertical_Field(*f, records);
}

void LoadVertical_Table_Normal(smart_ptr<I_TableEx> table) {
    if (!table) return;
    if (smart_ptr<BitSet> all = table->SelectAllRecords()) alg_LoadVertical_Table(*table, *all);
}

void LoadVertical_Table_Indirect(smart_ptr<I_TableEx> table) {
    auto* result = dynamic_cast<Table_Indirect*>(table.get());
    if (!result || !result->get_IsJoin()) return;
    smart_ptr<I_TableStorage> storage = result->get_Storage();
    // A plain pointer: `storage` must stay in scope while the join is used.
    auto* join = storage ? static_cast<I_TableStorage_Join*>(storage->QueryInterface(I_TableStorage_Join::kIID))
                         : nullptr;
    if (!join) return;
    for (std::uint32_t j = 1; j <= join->get_OriginalTablesCount(); ++j) {
        TableOrAlias* original = join->get_OriginalTable(j);
        I_TableEx* base = original ? original->get_Table() : nullptr;
        // The selection is asked for each joined position, since every base table has its own
        // RecIDs.
        smart_ptr<BitSet> records = join->ConvertSelection(j);
        if (base && records) alg_LoadVertical_Table(*base, *records);
    }
}

void LoadVertical_Table(smart_ptr<I_TableEx> table) {
    if (!table) return;
    if (table->get_IsIndirectTable())
        LoadVertical_Table_Indirect(std::move(table));
    else
        LoadVertical_Table_Normal(std::move(table));
}

}  // namespace orx
