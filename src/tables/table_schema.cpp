// Table: its item in the database's schema. The table's properties (ID,
// name, kind, structure) and its user fields as child items are written
// when the database writes it; at open the table is rebuilt from them: a
// table the host declared in code keeps its name and structure and takes its
// ID, while a stored table is made anew; fields are matched by name or made
// from their stored type.
#include <algorithm>

#include "database/i_database_ex.h"
#include "fields/field_factory.h"
#include "fields/i_field_ex.h"
#include "fields/i_fld_object_ptr.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/logs/logs.h"
#include "indexes/i_index.h"
#include "schema/i_key_value.h"
#include "tables/index_upkeep/schema_storable_index.h"
#include "tables/table.h"
#include "tables/table_hooks.h"
#include "zshared/containers/st_value_changer.h"

namespace orx {

namespace {

I_SchemaStorable* StorableOf(I_Unknown* object) {
    return object ? static_cast<I_SchemaStorable*>(object->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
}

}  // namespace

void Table::WriteProperties() {
    I_Schema* schema = get_Schema();
    if (!schema || get_IsTemporary()) return;
    schema->SetProperty(mSchemaObjectID, kProp_TableID, static_cast<long long>(mID), true);
    schema->SetProperty(mSchemaObjectID, kProp_TableName, mName, true);
    schema->SetProperty(mSchemaObjectID, kProp_TableKind, get_IsSystem() ? 2LL : 0LL, true);
    // Always 1: the structure is not read back for a table declared in code.
    schema->SetProperty(mSchemaObjectID, kProp_TableStructure, 1LL, true);
    if (RequiresEncryptionKey()) {
        schema->SetProperty(mSchemaObjectID, kProp_TableIsEncrypted, 1LL, true);
        schema->SetProperty(mSchemaObjectID, kProp_TableEncryptedExample, String(get_EncryptedExample().c_str()),
                            true);
    }
}

void Table::WriteElements() {
    I_Schema* schema = get_Schema();
    if (!schema) return;
    std::uint16_t count = get_FieldCount();
    for (std::uint16_t i = 1; i <= count; ++i) {
        I_FieldEx* f = get_FieldEx_Internal(i);
        if (auto* pointer = f ? static_cast<I_FldObjectPtr*>(f->QueryInterface(I_FldObjectPtr::kIID)) : nullptr)
            pointer->RegisterAsLink(false);
        I_SchemaStorable* field = StorableOf(f);
        // A temporary field's files go with the session (as a new one in an
        // open table, it has no item): an item would name files a reopen
        // does not find.
        if (!field || f->get_IsTemporary()) continue;
        field->put_ParentObject(this);
        if (!field->get_Schema()) field->put_Schema(schema);
        field->WriteToSchema(false, false);
    }
    // Foreign keys persist as their links, compound constraints with
    // their compound indexes.
    for (auto const& c : mConstraints) {
        if (c->get_Kind() == kConstraint_ForeignKey || c->get_IsCompound()) continue;
        if (I_SchemaStorable* s = StorableOf(c.get())) {
            s->put_ParentObject(this);
            s->WriteToSchema(false, false);
        }
    }
    for (CompoundEntry& e : mCompound) {
        e.worker->put_ParentObject(this);
        e.worker->WriteToSchema(false, false);
    }
    for (auto const& kv : mKeyValues) {
        I_SchemaStorable* s = StorableOf(kv.get());
        if (!s || kv->get_IsTemporary()) continue;
        s->put_ParentObject(this);
        s->put_Schema(schema);
        s->WriteToSchema(false, false);
    }
}

void Table::ReadProperties() {
    I_Schema* schema = get_Schema();
    if (!schema) return;
    mID = static_cast<std::int32_t>(schema->GetPropertyAsLong(mSchemaObjectID, kProp_TableID));
    auto kind = static_cast<std::uint32_t>(schema->GetPropertyAsLong(mSchemaObjectID, kProp_TableKind));
    // The kind says on which volumes the table's files lie: a table the
    // host declared with the other kind would look for them elsewhere, and
    // its drop would leave them behind.
    if (mIsStatic && (kind == kTable_System) != get_IsSystem())
        throw xTableError(0x70509, mName,
                          String(kind == kTable_System ? "a system table in the file, declared as a user table"
                                                       : "a user table in the file, declared as a system table"));
    if (!mIsStatic) {
        mName = schema->GetProperty(mSchemaObjectID, kProp_TableName);
        auto structure = static_cast<std::uint32_t>(schema->GetPropertyAsLong(mSchemaObjectID, kProp_TableStructure));
        // Only user and system tables are stored, always with structure 1.
        if (kind != kTable_System) kind = kTable_Usual;
        if (structure != 2) structure = 1;
        // A table whose elements wait needs no storage, record buffer or
        // RecID and OID fields before them: an open of many tables made and
        // let go of them all for the few it used.
        if (get_DefersElements()) {
            CommonInitFlags_();
            mWaitingKind = kind;
            mWaitingStructure = structure;
            mPartsWait = true;
        } else {
            CommonInit(kind, kStorage_Default, structure);
        }
        if (mDatabase) mDatabase->AddNameToHashOf(this);
    }
    if (schema->GetPropertyAsLong(mSchemaObjectID, kProp_TableIsEncrypted) != 0) {
        put_RequiresEncryptionKey(true);
        put_EncryptedExample(schema->GetProperty(mSchemaObjectID, kProp_TableEncryptedExample).toUtf8());
    }
    // A table under a key of its own is read whole: the key's check
    // belongs to the open.
    if (mIsStatic || RequiresEncryptionKey()) put_DefersElements(false);
    if (!get_DefersElements()) MakeWaitingParts_();
}

bool Table::ReadDeferredElements() {
    // Held by the database's lock: a read that asks for this table again
    // (a field naming it) finds it on its way.
    if (!get_DefersElements() || mReadingDeferred) return true;
    I_Schema* schema = get_Schema();
    if (!schema) {
        put_DefersElements(false);
        return true;
    }
    bool read = true;
    mReadingDeferred = true;
    try {
        MakeWaitingParts_();
        schema->ReadDeferredElements(*this);
    } catch (xException const& e) {
        // As at open: the table is skipped, its items and files stay.
        LogWarning("Exception catched during read of system tables.\n", e.get_ErrorString());
        read = false;
    }
    mReadingDeferred = false;
    // Only now: another thread that sees the table as read uses it at once.
    put_DefersElements(false);
    return read;
}

void Table::ReadElements() {
    I_Schema* schema = get_Schema();
    if (!schema) return;
    auto count = static_cast<std::uint16_t>(schema->Create_ChildElements_Instances(*this, kSysItem_Field));
    std::uint16_t maxID = get_MaxFieldID();
    if (maxID >= mNextFieldID) mNextFieldID = static_cast<std::uint16_t>(maxID + 1);
    Check_AllFields_Presented_In_Schema(count);
    mMethods.clear();
    for (std::uint16_t i = 1, n = get_FieldCount(); i <= n; ++i) {
        I_FieldEx* f = get_FieldEx_Internal(i);
        if (f && IsCustomerMethod(f)) mMethods.push_back(smart_ptr<I_FieldEx>(f));
    }
    schema->Create_ChildElements_Instances(*this, kSysItem_Constraint);
    // Stores are never declared in code: those of the schema replace any.
    mKeyValues.clear();
    schema->Create_ChildElements_Instances(*this, kSysItem_KeyValue);
    std::int32_t maxKv = static_cast<std::int32_t>(mNextKeyValueID) - 1;
    for (auto const& kv : mKeyValues) maxKv = std::max(maxKv, kv->get_ID());
    mNextKeyValueID = static_cast<std::uint32_t>(maxKv) + 1;
}

void Table::FinishReadFromSchema() {
    if (!mStorage) return;
    if (mStorage->get_Exists())
        mStorage->Open();
    else
        mStorage->Create();
    if (mRecord) mRecord->SortFields();
    // The compound indexes open over their files and make their constraints.
    if (I_Schema* schema = get_Schema()) {
        mCompoundReadOrdinal = 0;
        schema->Create_ChildElements_Instances(*this, kSysItem_CompoundIndex);
    }
    RefreshConstraintMapsOnOpen();
    mConstraintMapsReady = true;
}

std::uint16_t Table::get_MaxFieldID() const {
    std::uint16_t max = 0;
    std::uint16_t total = mRecord ? mRecord->get_FieldCount() : 0;
    for (std::uint16_t i = 1; i <= total; ++i)
        if (I_FieldEx* f = mRecord->get_FieldEx(i); f && f->get_ID() > max) max = f->get_ID();
    return max;
}

void Table::Check_AllFields_Presented_In_Schema(std::uint16_t count) const {
    std::uint16_t fields = get_FieldCount();
    if (fields == 0 || fields == count) return;
    for (std::uint16_t i = 1; i <= fields; ++i) {
        I_FieldEx* f = get_FieldEx_Internal(i);
        I_SchemaStorable* s = StorableOf(f);
        if (s && s->get_SchemaObjectID() == 0) throw xFieldError(0x8050B, f->get_Name());
    }
}

smart_ptr<I_SchemaStorable> Table::CreateElementInstance(SysItemKind kind, std::uint32_t id) {
    I_Schema* schema = get_Schema();
    if (!schema) return nullptr;
    if (kind == kSysItem_Constraint) {
        // A table declared in code has its constraints already.
        String name = schema->GetProperty(id, kProp_ConstraintName);
        smart_ptr<I_Constraint> c = get_Constraint(name);
        if (!c) c = CreateConstraintInstance(id, name);
        return smart_ptr<I_SchemaStorable>(c ? StorableOf(c.get()) : nullptr);
    }
    if (kind == kSysItem_CompoundIndex) {
        smart_ptr<I_Index> index = CreateCompoundIndexInstance_FromSchema(id);
        return smart_ptr<I_SchemaStorable>(get_CompoundIndexWorker(index.get()));
    }
    if (kind == kSysItem_KeyValue) {
        if (!pCreateKeyValue_ForTable) return nullptr;
        auto storeID = static_cast<std::int32_t>(schema->GetPropertyAsLong(id, kProp_KeyValueID));
        String name = schema->GetProperty(id, kProp_KeyValueName);
        smart_ptr<I_KeyValue> store = pCreateKeyValue_ForTable(this, storeID, name, false);
        I_SchemaStorable* s = StorableOf(store.get());
        if (!s) return nullptr;
        mKeyValues.push_back(store);
        s->put_Schema(schema);
        return smart_ptr<I_SchemaStorable>(s);
    }
    if (kind != kSysItem_Field) return nullptr;
    String name = schema->GetProperty(id, kProp_Name);
    I_FieldEx* existing;
    {
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        existing = mRecord ? get_FieldEx_Internal(name) : nullptr;
    }
    if (existing) {
        CopyEncryptorsTo(existing);
        I_SchemaStorable* s = StorableOf(existing);
        if (s) s->put_IsStatic(true);
        return smart_ptr<I_SchemaStorable>(s);
    }
    if (mIsStatic && gWarningsMode.get_value() != 0)
        LogWarning("Static model", String() << mName << "." << name << " was missed in static-way definitions.");
    auto type = static_cast<std::uint32_t>(schema->GetPropertyAsLong(id, kProp_Type));
    smart_ptr<I_FieldEx> field = MakeNewField(name, type);
    CopyEncryptorsTo(field.get());
    I_SchemaStorable* s = StorableOf(field.get());
    if (!s) return nullptr;
    s->put_Schema(schema);
    s->put_IsStatic(false);
    return smart_ptr<I_SchemaStorable>(s);
}

void Table::ForgetFailedChild(I_SchemaStorable* child) {
    for (std::size_t i = 0; i < mKeyValues.size(); ++i)
        if (StorableOf(mKeyValues[i].get()) == child) {
            mKeyValues.erase(mKeyValues.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    auto* field = static_cast<I_FieldEx*>(child->QueryInterface(I_FieldEx::kIID));
    if (field && mRecord) mRecord->RemoveField(field);
    for (std::size_t i = 0; i < mConstraints.size(); ++i)
        if (StorableOf(mConstraints[i].get()) == child) {
            mConstraints.erase(mConstraints.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    for (std::size_t i = 0; i < mCompound.size(); ++i)
        if (mCompound[i].worker.get() == child) {
            // Its file and item stay; only this open lets go of it.
            if (mCompound[i].index->get_IsOpen()) mCompound[i].index->Close();
            std::uint16_t position = 0;
            if (FindConstraintByName(mConstraints, mCompound[i].index->get_Name(), &position))
                mConstraints.erase(mConstraints.begin() + (position - 1));
            if (mDatabase) mDatabase->OnDropIndex(mCompound[i].index.get());
            mCompound.erase(mCompound.begin() + static_cast<std::ptrdiff_t>(i));
            RemakeCompoundMarks();
            break;
        }
}

}  // namespace orx
