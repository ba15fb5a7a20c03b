/*
 * Writes a compound index's description as properties of one schema item, placed below its table's
 * item.
 */
#include "tables/index_upkeep/schema_storable_index.h"

#include "indexes/i_index.h"
#include "tables/index_upkeep/compound_index_items.h"
#include "tables/i_table_ex.h"

namespace orx {

namespace {

I_SchemaStorable* StorableOf(I_TableEx* table) {
    return table ? static_cast<I_SchemaStorable*>(table->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
}

}  // namespace

SchemaStorable_Index::SchemaStorable_Index(I_TableEx* table, I_Index* index, std::uint16_t fileNumber)
    : SchemaChild(StorableOf(table)), mIndex(index), mFileNumber(fileNumber) {}

void SchemaStorable_Index::WriteProperties() {
    I_Schema* schema = get_Schema();
    if (!schema || !mIndex) return;
    String items;
    // Unquoted, because FieldsFromList parses this text when the index is made again from the
    // schema; after a field rename it is written anew.
    FieldsToList(*mIndex, items, false);
    // On reading, a number outside 1 to 65535 or already taken is refused.
    schema->SetProperty(mSchemaObjectID, kProp_CompoundIndexID, static_cast<long long>(mFileNumber), true);
    schema->SetProperty(mSchemaObjectID, kProp_CompoundIndexName, mIndex->get_Name(), true);
    schema->SetProperty(mSchemaObjectID, kProp_CompoundIndexUnique, mIndex->get_IsUnique() ? 1LL : 0LL, true);
    schema->SetProperty(mSchemaObjectID, kProp_CompoundIndexItems, items, true);
}

}  // namespace orx
