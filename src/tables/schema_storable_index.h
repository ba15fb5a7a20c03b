// SchemaStorable_Index: the schema side of a compound index, an item of
// kind CompoundIndex below its table's item with the index's name, its
// uniqueness and its fields ("CompoundIndexName", "CompoundIndexUnique",
// "CompoundIndexItems"). It points at its table and index without owning
// them; the table keeps it as long as it keeps the index.
#pragma once

#include "database/i_schema.h"
#include "database/i_schema_storable.h"
#include "zshared/noncopyable.h"

namespace orx {

class I_Index;
class I_TableEx;

class SchemaStorable_Index : public I_SchemaStorable, noncopyable {
    ORX_IMPLEMENT_REFCOUNT
public:
    SchemaStorable_Index(I_TableEx* table, I_Index* index);

    void* QueryInterface(unsigned int iid) const override;

    I_Schema* get_Schema() const override { return mParent ? mParent->get_Schema() : mSchema; }
    void put_Schema(I_Schema* schema) override { mSchema = schema; }
    std::uint32_t get_SchemaObjectID() const override { return mSchemaObjectID; }
    void put_SchemaObjectID(std::uint32_t id) override { mSchemaObjectID = id; }
    I_SchemaStorable* get_ParentObject() const override { return mParent; }
    void put_ParentObject(I_SchemaStorable* parent) override { mParent = parent; }
    bool get_IsStatic() const override { return false; }
    void put_IsStatic(bool) override {}
    bool get_DbOpening() const override { return mParent && mParent->get_DbOpening(); }
    void put_DbOpening(bool) override {}

    // The item's properties (not its ID, which is the item's own).
    void WriteProperties();
    I_Index* get_Index() const { return mIndex; }

private:
    I_TableEx* mTable;
    I_Index* mIndex;
    I_Schema* mSchema = nullptr;
    I_SchemaStorable* mParent = nullptr;
    std::uint32_t mSchemaObjectID = 0;
};

}  // namespace orx
