// IndexStyle: the schema object behind I_IndexStyle. Permanent styles keep
// their ID, name, IgnoreLength and IgnoreWords as one schema item; temporary
// styles (made for one field) live in memory only. Other settings that the
// fields put into a style ("byWords") are never written.
#pragma once

#include <cstdint>

#include "database/i_schema.h"
#include "database/i_schema_storable.h"
#include "zshared/system/foreign_plugin.h"
#include "zshared/system/i_index_style.h"
#include "zshared/containers/noncopyable.h"
#include "zshared/system/property_container.h"

namespace orx {

// Words of at most this many characters are not indexed.
class Prop_IgnoreLength : public Prop_Simple {
public:
    explicit Prop_IgnoreLength(std::uint32_t length)
        : Prop_Simple(String("IgnoreLength"), static_cast<long long>(length)) {}
};

// The words that are never indexed, as one text.
class Prop_IgnoreWords : public Prop_Simple {
public:
    explicit Prop_IgnoreWords(String words) : Prop_Simple(String("IgnoreWords"), std::move(words)) {}
};

class IndexStyle : public I_IndexStyle, public I_SchemaStorable, public ForeignPlugin_imp, noncopyable {
    ORX_IMPLEMENT_REFCOUNT
public:
    // `database` is the owner (not held); `id` comes from it.
    IndexStyle(I_Unknown* database, String name, bool isTemporary, std::uint32_t id);

    void* QueryInterface(unsigned int iid) const override;

    std::uint32_t get_ID() const override { return mID; }
    String get_Name() const override { return mName; }
    bool get_IsTemporary() const override { return mIsTemporary; }
    void put_Name(String const& name) override;
    I_Unknown* get_Database() const { return mDatabase; }

    std::uint32_t get_Count() const override { return mProps.get_Count(); }
    smart_ptr<I_Property> get_Property(std::uint32_t index) const override { return mProps.get_PropertyAt(index); }
    smart_ptr<I_Property> get_Property(char16_t const* name) const override;
    smart_ptr<I_Property> get_Property(String const& name) const override { return mProps.get_Property(name); }

    void Add(smart_ptr<I_Property> property) override;
    void Remove(smart_ptr<I_Property> property) override;
    void Remove(char16_t const* name) override;
    void Remove(String const& name) override;
    void Clear() override;

    using I_SchemaStorable::CreateElementInstance;
    smart_ptr<I_Unknown> CreateElementInstance() override { return nullptr; }
    void WriteProperties() override;
    void ReadProperties() override;

    // I_SchemaStorable.
    I_Schema* get_Schema() const override { return mSchema; }
    void put_Schema(I_Schema* schema) override { mSchema = schema; }
    std::uint32_t get_SchemaObjectID() const override { return mSchemaObjectID; }
    void put_SchemaObjectID(std::uint32_t id) override { mSchemaObjectID = id; }
    I_SchemaStorable* get_ParentObject() const override { return mParent; }
    void put_ParentObject(I_SchemaStorable* parent) override { mParent = parent; }
    bool get_IsStatic() const override { return mIsStatic; }
    void put_IsStatic(bool isStatic) override { mIsStatic = isStatic; }
    bool get_DbOpening() const override { return mDbOpening; }
    void put_DbOpening(bool opening) override { mDbOpening = opening; }
    SysItemKind get_Object_Kind() const override { return kSysItem_IndexStyle; }
    // The user's own properties (SET PROPERTY ... OF INDEX STYLE), written
    // as items below the style's; apart from the style's own settings.
    I_PropertyContainer* get_CustomProperties() const override { return mCustomProperties.get(); }

private:
    bool IsLive_() const;
    // Writes IgnoreLength and IgnoreWords from the container.
    void WriteContainerProperties_();
    void AfterContainerChange_();

    I_Unknown* mDatabase;
    std::uint32_t mID;
    String mName;
    bool mIsTemporary;
    PropertyContainer mProps;
    smart_ptr<PropertyContainer> mCustomProperties{new PropertyContainer};

    I_Schema* mSchema = nullptr;
    std::uint32_t mSchemaObjectID = 0;
    I_SchemaStorable* mParent = nullptr;
    bool mIsStatic = false;
    bool mDbOpening = false;
};

}  // namespace orx
