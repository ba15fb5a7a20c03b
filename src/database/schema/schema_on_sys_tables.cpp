#include "database/schema/schema_on_sys_tables.h"

#include <optional>

#include "database/i_schema_storable.h"
#include "database/schema_object_hooks.h"
#include "kernel/logs/logs.h"
#include "zshared/errors/exception.h"

namespace orx {

namespace {

constexpr std::uint32_t kDatabaseItem = 1;

// CreateMode is switched off however a whole-object write ends.
class StCreateMode {
public:
    StCreateMode(I_Schema& schema, bool on) : mSchema(schema) {
        if (on) mSchema.put_CreateMode(true);
    }
    ~StCreateMode() { mSchema.put_CreateMode(false); }

private:
    I_Schema& mSchema;
};

// The object's DbOpening flag is set for a read and put back after it.
class StDbOpening {
public:
    explicit StDbOpening(I_SchemaStorable& object) : mObject(object), mWas(object.get_DbOpening()) {
        mObject.put_DbOpening(true);
    }
    ~StDbOpening() { mObject.put_DbOpening(mWas); }

private:
    I_SchemaStorable& mObject;
    bool mWas;
};

}  // namespace

Schema_OnSysTables::Schema_OnSysTables(I_DatabaseEx* database) : mSysItem(SysItem::CreateInstance(database)) {}

smart_ptr<I_Schema> CreateSchema(I_DatabaseEx* database) {
    return smart_ptr<I_Schema>(new Schema_OnSysTables(database));
}

// ---- life ---------------------------------------------------------------------------

void Schema_OnSysTables::Create() {
    mSysItem->Create();
    mStoredCounter = 0;
    mCounterUnwritten = false;
    mIsOpen = true;
}

void Schema_OnSysTables::Open() {
    mSysItem->Open();
    mStoredCounter = 0;
    mCounterUnwritten = false;
    mIsOpen = true;
}

void Schema_OnSysTables::Close() {
    mIsOpen = false;
    mSysItem->Close();
}

void Schema_OnSysTables::put_WritesHeld(bool held) {
    mWritesHeld = held;
    // What the items' cache holds may be what the rollback took away.
    if (!held) mSysItem->ForgetCachedItems();
}

void Schema_OnSysTables::ForgetCachedItems() { mSysItem->ForgetCachedItems(); }

void Schema_OnSysTables::Flush() {
    WriteCounter();
    mSysItem->Flush();
}

// ---- properties -----------------------------------------------------------------------

bool Schema_OnSysTables::ReadUnwrittenCounter(std::uint32_t id, SysItemKind kind, long long& value,
                                              bool* found) const {
    if (!mCounterUnwritten || id != kDatabaseItem || kind != kProp_DbSchemaChangesCounter) return false;
    value = static_cast<long long>(mStoredCounter);
    if (found) *found = true;
    return true;
}

String Schema_OnSysTables::GetProperty(std::uint32_t id, SysItemKind kind, bool* found) const {
    if (id == 0) return String();
    if (long long counter = 0; ReadUnwrittenCounter(id, kind, counter, found)) {
        String text;
        text << static_cast<unsigned long long>(counter);
        return text;
    }
    return mSysItem->GetProperty(id, kind, found);
}

String Schema_OnSysTables::GetPropertyText(std::uint32_t id, SysItemKind kind) const {
    if (id == 0) return String();
    return mSysItem->GetPropertyText(id, kind, nullptr);
}

String Schema_OnSysTables::GetPropertyEitherText(std::uint32_t id, SysItemKind kind) const {
    if (id == 0) return String();
    // A counter not written yet reads as a plain property does.
    if (long long counter = 0; ReadUnwrittenCounter(id, kind, counter, nullptr)) return GetProperty(id, kind);
    return mSysItem->GetPropertyEitherText(id, kind);
}

long long Schema_OnSysTables::GetPropertyAsLong(std::uint32_t id, SysItemKind kind, bool* found) const {
    if (id == 0) return 0;
    if (long long counter = 0; ReadUnwrittenCounter(id, kind, counter, found)) return counter;
    return mSysItem->GetPropertyAsLong(id, kind, found);
}

void Schema_OnSysTables::Write(std::uint32_t id, SysItemKind kind, String const* text, bool toText, bool count) {
    if (!CanWrite()) return;
    if (toText)
        mSysItem->SetPropertyText(id, kind, text, mCreateMode);
    else
        mSysItem->SetProperty(id, kind, text, mCreateMode);
    if (count && !mCreateMode) CountChange();
}

void Schema_OnSysTables::SetProperty(std::uint32_t id, SysItemKind kind, long long value, bool count) {
    String text;
    text << value;
    Write(id, kind, &text, false, count);
}

void Schema_OnSysTables::SetProperty(std::uint32_t id, SysItemKind kind, String const& value, bool count) {
    Write(id, kind, &value, false, count);
}

void Schema_OnSysTables::SetPropertyText(std::uint32_t id, SysItemKind kind, String const& text, bool count) {
    Write(id, kind, &text, true, count);
}

void Schema_OnSysTables::SetPropertyNull(std::uint32_t id, SysItemKind kind, bool count) {
    Write(id, kind, nullptr, false, count);
}

void Schema_OnSysTables::DropProperty(std::uint32_t id, SysItemKind kind) {
    if (!CanWrite() || id == 0) return;
    mSysItem->DeleteProperty(id, kind);
    CountChange();
}

// ---- items -------------------------------------------------------------------------------

std::uint32_t Schema_OnSysTables::CreateElement(I_SchemaStorable& object) {
    I_SchemaStorable* parent = object.get_ParentObject();
    RecID parentID = parent ? parent->get_SchemaObjectID() : 0;
    RecID id = mSysItem->CreateElement(parentID, object.get_Object_Kind());
    object.put_SchemaObjectID(id);
    CountChange();
    return id;
}

void Schema_OnSysTables::DropElement(std::uint32_t id) {
    if (id == 0 || mWritesHeld) return;
    mSysItem->DeleteElement(id);
    CountChange();
}

smart_ptr<ArraySet> Schema_OnSysTables::FindSubItems(std::uint32_t parentID, SysItemKind kind) const {
    if (!mIsOpen) return nullptr;
    return mSysItem->FindSubItems(parentID, kind);
}

void Schema_OnSysTables::CountChange() {
    if (!CanWrite()) return;
    IncreaseObjectsChangesCounter();
    if (mStoredCounter == 0)
        mStoredCounter = mSysItem->GetProperty(kDatabaseItem, kProp_DbSchemaChangesCounter, nullptr).parseULLong();
    ++mStoredCounter;
    // A CREATE TABLE counts dozens of changes: one write of the counter at
    // the commit holds them all.
    mCounterUnwritten = true;
}

void Schema_OnSysTables::WriteCounter() {
    if (!mCounterUnwritten || !CanWrite()) return;
    mCounterUnwritten = false;
    String text;
    text << static_cast<unsigned long long>(mStoredCounter);
    mSysItem->SetProperty(kDatabaseItem, kProp_DbSchemaChangesCounter, &text, false);
}

// ---- the whole-object protocol ---------------------------------------------------------

void Schema_OnSysTables::WriteObject(I_SchemaStorable& object, bool createMode, bool flush) {
    if (object.get_SkipMe() || mWritesHeld || get_IsReadOnly()) return;
    if (object.get_SchemaObjectID() == 0) CreateElement(object);
    {
        StCreateMode mode(*this, createMode);
        object.WriteProperties();
        object.WriteElements();
        WriteCustomProperties(object);
    }
    if (flush) Flush();
}

void Schema_OnSysTables::WriteCustomProperties(I_SchemaStorable& object) {
    I_PropertyContainer* properties = object.get_CustomProperties();
    if (!properties) return;
    for (std::uint32_t i = 1, n = properties->get_Count(); i <= n; ++i) {
        smart_ptr<I_Property> p = properties->get_PropertyAt(i);
        auto* storable = p ? static_cast<I_SchemaStorable*>(p->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
        if (!storable) continue;
        storable->put_ParentObject(&object);
        storable->WriteToSchema(false, false);
    }
}

void Schema_OnSysTables::ReadCustomProperties(I_SchemaStorable& object) {
    I_PropertyContainer* properties = object.get_CustomProperties();
    if (!properties) return;
    while (properties->get_Count() != 0) {
        smart_ptr<I_Property> p = properties->get_PropertyAt(1);
        if (!p || !properties->Remove(p->get_Name())) break;
    }
    std::uint32_t id = object.get_SchemaObjectID();
    smart_ptr<ArraySet> items = id && pCreateStoredProperty ? FindSubItems(id, kSysItem_Property) : nullptr;
    if (!items) return;
    std::vector<RecID> ids(items->get_Count());
    for (RecID i = 1; i <= items->get_Count(); ++i) ids[i - 1] = items->get_ItemAt(i);
    for (RecID item : ids) {
        try {
            smart_ptr<I_Property> p = pCreateStoredProperty(String());
            auto* storable = p ? static_cast<I_SchemaStorable*>(p->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
            if (!storable) continue;
            storable->put_ParentObject(&object);
            storable->put_SchemaObjectID(item);
            storable->ReadFromSchema();
            properties->Add(p);
        } catch (xException const& e) {
            LogWarning("Exception catched during read of system tables.\n", e.get_ErrorString());
        }
    }
}

void Schema_OnSysTables::ReadObject(I_SchemaStorable& object) {
    if (object.get_SkipMe()) return;
    StDbOpening opening(object);
    // An object without a parent is the database: its read is the whole
    // schema's, which walks the item tree from one pass, unless it leaves
    // most of the tree for later.
    std::optional<SysItem::StWholeRead> whole;
    if (!object.get_ParentObject() && !object.get_ReadsItemsInPart()) whole.emplace(*mSysItem);
    object.ReadProperties();
    if (object.get_DefersElements()) return;
    object.ReadElements();
    ReadCustomProperties(object);
    object.FinishReadFromSchema();
}

void Schema_OnSysTables::ReadDeferredElements(I_SchemaStorable& object) {
    StDbOpening opening(object);
    object.ReadElements();
    ReadCustomProperties(object);
    object.FinishReadFromSchema();
}

std::uint32_t Schema_OnSysTables::Create_ChildElements_Instances(I_SchemaStorable& object, SysItemKind kind) {
    smart_ptr<ArraySet> items = FindSubItems(object.get_SchemaObjectID(), kind);
    if (!items) return 0;
    // The set is copied: reading a child changes what the store caches.
    std::vector<RecID> ids(items->get_Count());
    for (RecID i = 1; i <= items->get_Count(); ++i) ids[i - 1] = items->get_ItemAt(i);
    // The database's tables, links and the rest are asked for the same few
    // properties each: those are found for all of them at once.
    std::optional<SysItem::StSiblingsRead> siblings;
    if (!object.get_ParentObject() && ids.size() > 1) siblings.emplace(*mSysItem, ids);
    for (RecID id : ids) {
        smart_ptr<I_SchemaStorable> child;
        try {
            child = object.CreateElementInstance(kind, id);
            if (!child) continue;
            child->put_ParentObject(&object);
            child->put_SchemaObjectID(id);
            child->ReadFromSchema();
        } catch (xException const& e) {
            // An object the host declared in code that does not fit the file
            // ends the open: skipping it would leave the host's object detached.
            if (child && child->get_IsStatic()) throw;
            LogWarning("Exception catched during read of system tables.\n", e.get_ErrorString());
            // Nothing half-made stays registered.
            if (child) object.ForgetFailedChild(child.get());
        }
    }
    return static_cast<std::uint32_t>(ids.size());
}

}  // namespace orx
