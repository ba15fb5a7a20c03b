// SchemaStorable_Index: the schema side of a compound index, an item of
// kind CompoundIndex below its table's item with the index's name, its
// uniqueness, its fields ("CompoundIndexName", "CompoundIndexUnique",
// "CompoundIndexItems") and the number of its file ("CompoundIndexID"). It
// points at its table and index without owning them; the table keeps it as
// long as it keeps the index.
#pragma once

#include <cstdint>

#include "fields/schema_child.h"

namespace orx {

class I_Index;
class I_TableEx;

class SchemaStorable_Index : public SchemaChild {
public:
    // fileNumber: the number of the index's file.
    SchemaStorable_Index(I_TableEx* table, I_Index* index, std::uint16_t fileNumber);

    SysItemKind get_Object_Kind() const override { return kSysItem_CompoundIndex; }
    // The item's properties (not its item ID, which is the item's own).
    void WriteProperties() override;
    I_Index* get_Index() const { return mIndex; }

private:
    I_Index* mIndex;
    std::uint16_t mFileNumber;
};

}  // namespace orx
