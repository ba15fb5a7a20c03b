// Schema_OnSysTables: the schema store of a database over its two system
// tables (SysItem). Values are kept as text, numbers as decimal text. Every
// counted change adds 1 to the stored DbSchemaChangesCounter of the
// database's item (item 1). A closed or read-only store writes nothing.
//
// It also drives the whole-object protocol of schema-storable objects:
// writing an object with its children, and reading one back, where a child
// that fails is logged, forgotten by its owner and skipped.
//
// No lock of its own: the database serialises its use.
#pragma once

#include <cstdint>

#include "database/i_schema.h"
#include "database/schema/sys_item.h"

namespace orx {

class I_DatabaseEx;

class Schema_OnSysTables final : public I_Schema {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit Schema_OnSysTables(I_DatabaseEx* database);

    void* QueryInterface(unsigned int) const override { return nullptr; }

    using I_Schema::DropElement;
    using I_Schema::GetProperty;

    long long GetPropertyAsLong(std::uint32_t id, SysItemKind kind, bool* found = nullptr) const override;
    String GetProperty(std::uint32_t id, SysItemKind kind) const override { return GetProperty(id, kind, nullptr); }
    String GetProperty(std::uint32_t id, SysItemKind kind, bool* found) const override;
    String GetPropertyText(std::uint32_t id, SysItemKind kind) const override;
    String GetPropertyEitherText(std::uint32_t id, SysItemKind kind) const override;
    void SetProperty(std::uint32_t id, SysItemKind kind, long long value, bool count) override;
    void SetProperty(std::uint32_t id, SysItemKind kind, String const& value, bool count) override;
    void SetPropertyText(std::uint32_t id, SysItemKind kind, String const& text, bool count) override;
    // A NULL "Value": the property is still there and reads as empty.
    void SetPropertyNull(std::uint32_t id, SysItemKind kind, bool count);
    void DropElement(std::uint32_t id) override;
    void DropProperty(std::uint32_t id, SysItemKind kind) override;
    bool get_IsOpen() const override { return mIsOpen; }
    bool get_IsReadOnly() const override { return mSysItem->get_IsReadOnly(); }
    void IncreaseObjectsChangesCounter() override { ++mObjectsChangesCounter; }

    bool get_CreateMode() const override { return mCreateMode; }
    void put_CreateMode(bool on) override { mCreateMode = on; }
    std::uint64_t get_ObjectsChangesCounter() const override { return mObjectsChangesCounter; }
    void put_WritesHeld(bool held) override;
    void ForgetCachedItems() override;
    std::uint64_t get_Size() const override { return mSysItem->get_Size(); }
    std::uint32_t get_SysIndexesCount() const override { return 5; }
    std::uint32_t get_SysLinksCount() const override { return 0; }
    std::uint32_t get_SysTablesCount() const override { return 2; }
    void Create() override;
    void Open() override;
    void Close() override;
    void Flush() override;

    std::uint32_t CreateElement(I_SchemaStorable& object) override;
    smart_ptr<ArraySet> FindSubItems(std::uint32_t parentID, SysItemKind kind) const override;

    void WriteObject(I_SchemaStorable& object, bool createMode, bool flush) override;
    void ReadObject(I_SchemaStorable& object) override;
    void ReadDeferredElements(I_SchemaStorable& object) override;
    std::uint32_t Create_ChildElements_Instances(I_SchemaStorable& object, SysItemKind kind) override;

    SysItem& get_SysItem() const { return *mSysItem; }

private:
    bool CanWrite() const { return mIsOpen && !mWritesHeld && !get_IsReadOnly(); }
    // The object's custom properties, after its children.
    void WriteCustomProperties(I_SchemaStorable& object);
    void ReadCustomProperties(I_SchemaStorable& object);
    void Write(std::uint32_t id, SysItemKind kind, String const* text, bool toText, bool count);
    // Adds 1 to the stored schema-changes counter; the counter's item is
    // written at the next Flush (a commit), not at each change.
    void CountChange();
    void WriteCounter();
    // The counter not yet written, for a read of its item: true when it
    // answered.
    bool ReadUnwrittenCounter(std::uint32_t id, SysItemKind kind, long long& value, bool* found) const;

    smart_ptr<SysItem> mSysItem;
    bool mCreateMode = false;
    bool mIsOpen = false;
    bool mWritesHeld = false;
    std::uint64_t mObjectsChangesCounter = 0;
    std::uint64_t mStoredCounter = 0;  // 0: not loaded yet
    bool mCounterUnwritten = false;
};

// The schema store of a database, made once when the database first needs one.
smart_ptr<I_Schema> CreateSchema(I_DatabaseEx* database);

}  // namespace orx
