// SchemaChild: the schema side of a small object stored as an item below
// its owner's (a field's custom property, a table's compound index): the
// owner gives it its schema and tells whether the schema is being read.
#pragma once

#include "database/i_schema.h"
#include "database/i_schema_storable.h"
#include "zshared/containers/noncopyable.h"

namespace orx {

class SchemaChild : public I_SchemaStorable, noncopyable {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit SchemaChild(I_SchemaStorable* owner) : mParent(owner) {}

    void* QueryInterface(unsigned int iid) const override {
        return iid == I_SchemaStorable::kIID ? static_cast<I_SchemaStorable*>(const_cast<SchemaChild*>(this))
                                             : nullptr;
    }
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

protected:
    I_SchemaStorable* mParent;  // the owner, not counted
    I_Schema* mSchema = nullptr;
    std::uint32_t mSchemaObjectID = 0;
};

}  // namespace orx
