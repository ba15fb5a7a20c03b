/*
 * Writes a compound index's definition to the schema under the item ID put beforehand, reaching
 * the schema through the parent taken from the table at construction.
 */
#include "tables/schema_storable_index.h"

#include "indexes/i_index.h"
#include "tables/compound_index_items.h"
#include "tables/i_table_ex.h"

namespace orx {

SchemaStorable_Index::SchemaStorable_Index(I_TableEx* table, I_Index* index) : mTable(table), mIndex(index) {
    // While a parent is set, get_Schema asks it and ignores mSchema; a schema given by put_Schema
    // counts only without one.
    if (mTable) mParent = static_cast<I_SchemaStorable*>(mTable->QueryInterface(I_SchemaStorable::kIID));
}

void* SchemaStorable_Index::QueryInterface(unsigned int iid) const {
    return iid == I_SchemaStorable::kIID ? static_cast<I_SchemaStorable*>(const_cast<SchemaStorable_Index*>(this))
                                         : nullptr;
}

// Returns silently when there is no schema or index. The item ID starts at 0 and is not checked
// here, so it must be put first.
void SchemaStorable_Index::WriteProperties() {
    I_Schema* schema = get_Schema();
    if (!schema || !mIndex) return;
    String items;
    FieldsToList(*mIndex, items, false);
    schema->SetProperty(mSchemaObjectID, kProp_CompoundIndexName, mIndex->get_Name(), true);
    schema->SetProperty(mSchemaObjectID, kProp_CompoundIndexUnique, mIndex->get_IsUnique() ? 1LL : 0LL, true);
    schema->SetProperty(mSchemaObjectID, kProp_CompoundIndexItems, items, true);
}

}  // namespace orx
