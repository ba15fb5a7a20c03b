// Link_Imp: what every link kind shares: its identity (database, ID, name),
// its deletion and update rules, the temporary and registration flags, its
// statistics, the schema side that keeps the common link properties, the
// check of a link the host declared in code against the stored schema, and
// the neutral answers of what a kind does not support.
//
// The schema side is an object of its own inside the link, so that the link
// of an ObjectPtr field, which is a field with a schema item of its own as
// well, keeps two items apart. Locking: none of its own; a link is used
// under the serialisation of its database.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "database/i_schema.h"
#include "database/i_schema_storable.h"
#include "kernel/objects/gone_mark.h"
#include "links/i_link.h"
#include "zshared/containers/noncopyable.h"
#include "zshared/system/property_container.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class Link_Imp;
class I_DatabaseEx;
class I_TableEx;
// Kept apart from the field headers, whose counters share its names.
class Link_Statistics;
struct LinkStatisticsDeleter {
    void operator()(Link_Statistics* s) const;
};

// Counters of a link's statistics.
enum ELinkCounter : std::uint32_t {
    kLinkCount_CountLinkedForeign = 0,
    kLinkCount_FindAllLinked = 1,
    kLinkCount_FindExclusivelyLinked = 2,
    kLinkCount_FindLinked = 3,
    kLinkCount_Link = 5,
    kLinkCount_Unlink = 6,
};

// The schema item of a link (item kind Link). Its count and every other
// interface are the link's; with no parent of its own it stands under the
// link's database.
class LinkSchemaSide : public I_SchemaStorable {
public:
    explicit LinkSchemaSide(Link_Imp& link) : mLink(link) {}

    std::uint32_t AddRef() const override;
    std::uint32_t Release() const override;
    void* QueryInterface(unsigned int iid) const override;

    I_Schema* get_Schema() const override;
    void put_Schema(I_Schema* schema) override { mSchema = schema; }
    std::uint32_t get_SchemaObjectID() const override { return mObjectID; }
    void put_SchemaObjectID(std::uint32_t id) override { mObjectID = id; }
    I_SchemaStorable* get_ParentObject() const override;
    void put_ParentObject(I_SchemaStorable* parent) override { mParent = parent; }
    bool get_IsStatic() const override { return mIsStatic; }
    void put_IsStatic(bool isStatic) override { mIsStatic = isStatic; }
    bool get_DbOpening() const override;
    void put_DbOpening(bool opening) override;
    SysItemKind get_Object_Kind() const override { return kSysItem_Link; }
    bool get_SkipMe() const override { return mSkipMe; }
    void put_SkipMe(bool skip) override { mSkipMe = skip; }
    I_PropertyContainer* get_CustomProperties() const override { return mCustomProperties.get(); }
    // The link left its database: no schema or parent is reached any more.
    void Forget() {
        mSchema = nullptr;
        mParent = nullptr;
    }

    void WriteProperties() override;
    void ReadProperties() override;
    void WriteElements() override;
    void ReadElements() override;
    smart_ptr<I_SchemaStorable> CreateElementInstance(SysItemKind kind, std::uint32_t id) override;

private:
    Link_Imp& mLink;
    I_Schema* mSchema = nullptr;
    I_SchemaStorable* mParent = nullptr;
    std::uint32_t mObjectID = 0;
    // A link the database did not read from its schema is the host's own.
    bool mIsStatic = true;
    bool mDbOpening = false;
    bool mSkipMe = false;
    smart_ptr<PropertyContainer> mCustomProperties{new PropertyContainer};
};

class Link_Imp : public I_Link, noncopyable {
public:
    // A link of a database (null for a link made outside one). The name is
    // set through this class's own put_LinkName_, so a registered link of a
    // database already reports it to the database's name index.
    Link_Imp(I_DatabaseEx* database, std::int32_t id, String const& name, EOnDeletion onDelete, EOnUpdate onUpdate,
             bool registration, bool temporary);
    ~Link_Imp() override;

    // ---- I_Storage: a link keeps no files of its own here ----
    bool get_Exists() const override { return true; }
    bool get_IsOpen() const override { return true; }
    // The database's answer; xFeatureError 0xA000 without a database.
    bool get_IsReadOnly() const override;
    // Always refused: a link's access follows its database.
    void put_IsReadOnly(bool) override;
    std::uint64_t get_Size() const override;
    void Create() override {}
    void Open() override {}
    void Close() override {}
    void Flush() override {}
    void ThrowOut() override {}

    // ---- identity ----
    std::int32_t get_ID() const override { return mID; }
    void put_ID(std::int32_t id) { mID = id; }
    smart_ptr<I_Unknown> get_Database() const override;
    I_DatabaseEx* get_DatabaseEx() const override { return mDatabase; }
    void put_DatabaseEx(I_DatabaseEx* database);
    bool get_IsStatic() const override { return mSchemaSide.get_IsStatic(); }
    void put_IsStatic(bool isStatic) override { mSchemaSide.put_IsStatic(isStatic); }
    bool get_IsSystem() const override { return false; }
    bool get_IsTemporary() const override { return mTemporary; }
    void put_IsTemporary(bool temporary) { mTemporary = temporary; }
    bool get_Registered() const { return mRegistered; }
    String get_LinkName() const override { return mName; }
    // Well formed (0x81507), unchanged when only equal under the database's
    // case rule, unique among tables and links (0x81501); then the kind's
    // own renaming and the property "Name".
    void put_LinkName(String const& name) override;
    I_SchemaStorable* get_LinkStorable() override { return &mSchemaSide; }
    void OnLeaveDatabase(GoneMark const& why) override;
    void CheckUsable() const override { mGone.Check(); }

    // ---- rules (0x81522, 0x81523 outside 1 to 4) ----
    EOnDeletion get_OnDelete() const override { return mOnDelete; }
    void put_OnDelete(EOnDeletion rule) override;
    EOnUpdate get_OnUpdate() const override { return mOnUpdate; }
    void put_OnUpdate(EOnUpdate rule) override;

    // ---- report ----
    // The kind's own check (DiagnoseLink); the base reports a link as sound.
    bool Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level) override;
    virtual bool DiagnoseLink(smart_ptr<I_OStream> stream, EVerboseLevel level);
    Link_Statistics& get_Statistics() const;
    void Count(std::uint32_t counter) const;

    // ---- the schema side's hooks; the kinds extend them ----
    // Stores the name without checks, telling the database's name index first.
    virtual void put_LinkName_(String const& name);
    // "LinkID"; for a static link also "LinkType" against the kind (0x81516).
    virtual void ReadLinkProperties();
    // "LinkID", "Name", "LinkType", "DeletionControl", "UpdateControl".
    virtual void WriteLinkProperties();
    // The link's child items (the binary links' key-value stores).
    virtual void WriteLinkElements() {}
    virtual void ReadLinkElements() {}
    virtual smart_ptr<I_SchemaStorable> CreateLinkElement(SysItemKind /*kind*/, std::uint32_t /*id*/) {
        return nullptr;
    }
    virtual std::uint64_t get_SizeOfLink() const { return 0; }
    // A static link against its stored owner, tables and rules.
    void CheckLink_StaticWay();

    I_Schema* get_Schema() const { return mSchemaSide.get_Schema(); }
    std::uint32_t get_SchemaObjectID() const { return mSchemaSide.get_SchemaObjectID(); }
    bool get_DbOpening() const { return mSchemaSide.get_DbOpening(); }

protected:
    // The setter protocol: whether a change goes to the schema, and the
    // refusal of a change to a read-only schema (before anything changes).
    bool IsSchemaChangeWritten() const;
    void CheckSchemaForChange() const;
    // Writes a property of a change, or only counts it for a temporary link.
    void WriteChange(SysItemKind kind, long long value);
    void WriteChange(SysItemKind kind, String const& text);
    // Unlike identifiers (for the database's case rule).
    bool NamesEqual(String const& a, String const& b) const;
    // The kind forgets its tables and fields when the link leaves.
    virtual void ForgetTables_() {}
    // A registered link of two tables tells both of its new name.
    void RenameInTables(I_TableEx* first, I_TableEx* second, String const& name);
    // The common properties and the two tables' IDs of a link on values;
    // false when the kind writes nothing more (no schema, or a temporary
    // link that only counts a change).
    bool WriteTablesOfLink(I_TableEx const* first, I_TableEx const* second);

    // Set once the link has left its database; checked first by every
    // operation on its pairs, rules and settings.
    GoneMark mGone;

    I_DatabaseEx* mDatabase;  // the owner, not counted
    std::int32_t mID;
    EOnDeletion mOnDelete;
    EOnUpdate mOnUpdate;
    bool mTemporary;
    bool mRegistered;
    String mName;
    mutable std::unique_ptr<Link_Statistics, LinkStatisticsDeleter> mStatistics;
    LinkSchemaSide mSchemaSide;
};

// The first link of the list with that name, under the case rule of the
// first link's database; null (with the warning "Get Link" when warnings
// are on) when none has it.
I_Link* FindLink(std::vector<smart_ptr<I_Link>> const& links, String const& name);

}  // namespace orx
