// I_SchemaStorable_Impl: the state every schema object keeps of its place in
// the schema (its store, its object ID, its parent, its static mark), for
// the objects above the database layer to build on. An object without a
// store of its own uses its parent's, and its parent keeps whether the
// database is being opened, so the database's flag serves the whole tree.
// It also keeps the object's custom properties, and its helpers tell whether
// a change is live (written at once) and write texts by the long-text rule.
#pragma once

#include <cstdint>

#include "database/i_schema.h"
#include "database/i_schema_storable.h"
#include "zshared/system/property_container.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_SchemaStorable_Impl : public I_SchemaStorable {
public:
    // Texts longer than this go to an item's long-text column.
    static constexpr int kLongTextThreshold = 503;

    explicit I_SchemaStorable_Impl(SysItemKind kind, I_SchemaStorable* parent = nullptr)
        : mKind(kind), mParent(parent), mCustomProperties(new PropertyContainer) {}

    I_Schema* get_Schema() const override {
        if (mSchema) return mSchema;
        return mParent ? mParent->get_Schema() : nullptr;
    }
    void put_Schema(I_Schema* schema) override { mSchema = schema; }
    std::uint32_t get_SchemaObjectID() const override { return mSchemaObjectID; }
    void put_SchemaObjectID(std::uint32_t id) override { mSchemaObjectID = id; }
    I_SchemaStorable* get_ParentObject() const override { return mParent; }
    void put_ParentObject(I_SchemaStorable* parent) override { mParent = parent; }
    bool get_IsStatic() const override { return mIsStatic; }
    void put_IsStatic(bool isStatic) override { mIsStatic = isStatic; }
    bool get_DbOpening() const override { return mParent ? mParent->get_DbOpening() : mDbOpening; }
    void put_DbOpening(bool opening) override {
        if (mParent)
            mParent->put_DbOpening(opening);
        else
            mDbOpening = opening;
    }
    SysItemKind get_Object_Kind() const override { return mKind; }
    I_PropertyContainer* get_CustomProperties() const override { return mCustomProperties.get(); }

protected:
    // Whether a change of the object is written to the schema now: it has an
    // open store and the database is not reading it. `readOnly` then tells
    // whether the store refuses writes.
    bool IsLiveInSchema(bool* readOnly = nullptr) const {
        I_Schema* schema = get_Schema();
        bool live = schema && schema->get_IsOpen() && !get_DbOpening();
        if (readOnly) *readOnly = live && schema->get_IsReadOnly();
        return live;
    }
    bool IsLive() const { return IsLiveInSchema(); }
    // xDBError 0x51503 when a live change meets a read-only schema.
    void CheckLiveNotReadOnly() const;
    // A text property: long texts go to the long-text column.
    void WriteTextProperty(SysItemKind kind, String const& text, bool count) const;
    // The plain column, then the long-text one when that is empty.
    String ReadTextProperty(SysItemKind kind) const;

private:
    SysItemKind mKind;
    I_SchemaStorable* mParent;
    I_Schema* mSchema = nullptr;
    std::uint32_t mSchemaObjectID = 0;
    bool mIsStatic = false;
    bool mDbOpening = false;
    smart_ptr<PropertyContainer> mCustomProperties;
};

}  // namespace orx
