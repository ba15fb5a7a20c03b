// I_SchemaStorable (interface id 0x7A0): an object kept as an item of the
// schema: its schema, its object ID (the RecID of its item), the object it
// belongs to, and the hooks through which the schema writes and reads it.
// WriteToSchema and ReadFromSchema hand the object to its schema, which
// drives the hooks in their fixed order.
#pragma once

#include <cstdint>

#include "database/i_schema.h"
#include "zshared/system/i_property_container.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_SchemaStorable : public I_Unknown {
public:
    static constexpr unsigned int kIID = 0x7A0;

    virtual I_Schema* get_Schema() const = 0;
    virtual void put_Schema(I_Schema* schema) = 0;
    virtual std::uint32_t get_SchemaObjectID() const = 0;
    virtual void put_SchemaObjectID(std::uint32_t id) = 0;
    virtual I_SchemaStorable* get_ParentObject() const = 0;
    virtual void put_ParentObject(I_SchemaStorable* parent) = 0;
    virtual bool get_IsStatic() const = 0;
    virtual void put_IsStatic(bool isStatic) = 0;
    // True while the database reads its schema at open; children ask their
    // parent, so the database's flag serves the whole tree.
    virtual bool get_DbOpening() const = 0;
    virtual void put_DbOpening(bool opening) = 0;

    // The kind of the object's own item.
    virtual SysItemKind get_Object_Kind() const { return kSysItem_Database; }
    // An object with SkipMe set is neither written nor read.
    virtual bool get_SkipMe() const { return false; }
    virtual void put_SkipMe(bool) {}
    // True when the object's children, custom properties and completion
    // wait for its first use: a read stops after its own properties, and
    // ReadDeferredElements of its schema does the rest later.
    virtual bool get_DefersElements() const { return false; }
    // True when the read of the object, the root of the schema, leaves most
    // of the items below it for later (tables read at their first use): its
    // items are then found a parent at a time through the index, which
    // costs less than a pass over every item of the schema.
    virtual bool get_ReadsItemsInPart() const { return false; }

    virtual void WriteToSchema(bool createMode, bool flush) {
        if (I_Schema* schema = get_Schema()) schema->WriteObject(*this, createMode, flush);
    }
    virtual void ReadFromSchema() {
        if (I_Schema* schema = get_Schema()) schema->ReadObject(*this);
    }

    // Hooks of the protocol: the object's own properties, its children, and
    // its completion once its children are read.
    virtual void WriteProperties() {}
    virtual void WriteElements() {}
    virtual void ReadProperties() {}
    virtual void ReadElements() {}
    virtual void FinishReadFromSchema() {}
    // The object of one stored child item (null: the item is skipped).
    virtual smart_ptr<I_SchemaStorable> CreateElementInstance(SysItemKind /*kind*/, std::uint32_t /*id*/) {
        return nullptr;
    }
    // A child whose reading failed: the object forgets it, so that nothing
    // half-made stays registered.
    virtual void ForgetFailedChild(I_SchemaStorable* /*child*/) {}

    // The object's custom properties: values a user named, each kept as a
    // "Property" item below the object's own. The schema writes them after
    // the object's children and reads them back after its children; null
    // for an object that keeps none.
    virtual I_PropertyContainer* get_CustomProperties() const { return nullptr; }
};

}  // namespace orx
