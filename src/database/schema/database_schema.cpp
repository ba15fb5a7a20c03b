// Database_imp as the root of the schema: its own properties, the order in
// which its children are written and read, the objects made for stored
// items (matching the ones the host declared in code by name), the checks
// that every declared object was found, and the ID counters after a read.
#include <algorithm>
#include <string>
#include <vector>

#include "database/database_imp.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "database/key_value_hooks.h"
#include "database/stored_function_hooks.h"
#include "schema/i_stored_procedure.h"
#include "schema/i_type.h"
#include "kernel/logs/logs.h"
#include "links/link_factory.h"
#include "fields/constraint_maker.h"
#include "fields/i_field_ex.h"
#include "tables/constraints/i_constrainable.h"
#include "tables/i_table_ex.h"
#include "tables/table.h"
#include "zshared/system/property_container.h"
#include "zshared/containers/st_value_changer.h"

namespace orx {

namespace {

using Quiet = StValueChanger2<GTLS_Var<unsigned short>>;

I_SchemaStorable* StorableOf(I_Unknown* object) {
    return object ? static_cast<I_SchemaStorable*>(object->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
}

}  // namespace

void Database_imp::WriteProperties() {
    I_Schema* schema = get_Schema();
    if (!schema) return;
    schema->SetProperty(mSchemaObjectID, kProp_DbID, mID, true);
    schema->SetProperty(mSchemaObjectID, kProp_DbIdentsCaseSensitive, mIdentsCaseSensitive ? 1LL : 0LL, true);
    schema->SetProperty(mSchemaObjectID, kProp_DbKeyDelimiter, static_cast<long long>(mKeyDelimiter), true);
    Localizable_Imp::WriteProperties(smart_ptr<I_Schema>(schema));
}

void Database_imp::WriteElements() {
    ReadAllDeferredTables();
    WriteSchemaObjects();
    for (auto& t : mTables) {
        I_SchemaStorable* s = StorableOf(t.get());
        if (!s || t->get_IsTemporary()) continue;
        s->put_Schema(mSchema.get());
        s->WriteToSchema(false, false);
    }
    for (auto& l : mLinks) {
        I_SchemaStorable* s = l->get_LinkStorable();
        if (!s || l->get_IsTemporary()) continue;
        s->put_ParentObject(this);
        s->WriteToSchema(false, false);
    }
    for (auto& kv : mKeyValues.Items()) {
        I_SchemaStorable* s = StorableOf(kv.get());
        if (!s || kv->get_IsTemporary()) continue;
        s->put_ParentObject(this);
        s->put_Schema(mSchema.get());
        s->WriteToSchema(false, false);
    }
}

void Database_imp::ReadProperties() {
    I_Schema* schema = get_Schema();
    if (!schema) return;
    mID = schema->GetProperty(mSchemaObjectID, kProp_DbID);
    put_IdentsCaseSensitiveAlgorithm(schema->GetPropertyAsLong(mSchemaObjectID, kProp_DbIdentsCaseSensitive) != 0);
    bool found = false;
    long long delimiter = schema->GetPropertyAsLong(mSchemaObjectID, kProp_DbKeyDelimiter, &found);
    mKeyDelimiter = found && delimiter > 0 && delimiter <= 0xFFFF ? static_cast<char16_t>(delimiter) : u'.';
    ProcessEncryptedProperty();
    Localizable_Imp::ReadProperties(smart_ptr<I_Schema>(schema));
}

void Database_imp::FinishReadFromSchema() { PrepareStoredProcedures(); }

void Database_imp::PrepareStoredProcedures() {
    UDF_PrepareFn prepare = pUDF_Prepare;
    UDF_DeclareFn declare = pUDF_Declare;
    if (!prepare || !declare) return;
    std::uint32_t n = get_StoredProcedureCount();
    // Every function name first, so that a body may call a function whose
    // own preparation comes later; its preparation registers it again with
    // its result type.
    for (std::uint32_t i = 1; i <= n; ++i)
        if (smart_ptr<I_StoredProcedure> p = get_StoredProcedure(i); p && p->get_IsUDF())
            declare(this, p->get_Name());
    for (std::uint32_t i = 1; i <= n; ++i) {
        smart_ptr<I_StoredProcedure> p = get_StoredProcedure(i);
        if (!p) continue;
        try {
            prepare(this, p.get());
        } catch (...) {
            // A procedure that does not prepare stays, and the open goes on.
            LogWarning("Stored procedure", String() << p->get_Name() << " - not valid.");
        }
    }
}

// A type may take a base made after it (RegisterBaseType on an older type,
// or a dump loaded in its own order): such bases are linked once every type
// is read. A type whose base is missing is left out, as a damaged item is.
void Database_imp::LinkStoredBaseTypes() {
    std::vector<smart_ptr<I_Type>> types;
    for (std::uint32_t i = 1; i <= get_TypeCount(); ++i) types.push_back(get_Type(i));
    for (smart_ptr<I_Type> const& type : types) {
        if (!type) continue;
        try {
            type->LinkStoredBaseType();
        } catch (xException const& e) {
            LogWarning("Exception catched during read of system tables.\n", e.get_ErrorString());
            if (auto* stored = static_cast<I_SchemaStorable*>(type->QueryInterface(I_SchemaStorable::kIID)))
                ForgetFailedChild(stored);
        }
    }
}

void Database_imp::ReadElements() {
    I_Schema* schema = get_Schema();
    if (!schema) return;
    // Fields name their enumeration types and index styles, and their
    // defaults their sequences: those come first. A base type is read
    // before the types derived from it, as it was stored before them.
    schema->Create_ChildElements_Instances(*this, kSysItem_Type);
    LinkStoredBaseTypes();
    schema->Create_ChildElements_Instances(*this, kSysItem_IndexStyle);
    schema->Create_ChildElements_Instances(*this, kSysItem_Sequence);
    ResetSchemaObjectCounters();
    std::uint32_t tables = schema->Create_ChildElements_Instances(*this, kSysItem_Table);
    mNextTableID = get_MaxTableID() + 1;
    Check_AllTables_Presented_In_Schema(tables);
    std::uint32_t links = schema->Create_ChildElements_Instances(*this, kSysItem_Link);
    mNextLinkID = get_MaxLinkID() + 1;
    Check_AllLinks_Presented_In_Schema(links);
    ForgetKeyValues();
    schema->Create_ChildElements_Instances(*this, kSysItem_KeyValue);
    mNextKeyValueID = get_MaxKeyValueID() + 1;
    ForgetViews();
    schema->Create_ChildElements_Instances(*this, kSysItem_View);
    mNextViewID = mViews.MaxID(mNextViewID - 1) + 1;
    // Trigger bodies may call procedures: those come first.
    schema->Create_ChildElements_Instances(*this, kSysItem_Procedure);
    ResetSchemaObjectCounters();
    ForgetTriggers();
    schema->Create_ChildElements_Instances(*this, kSysItem_Trigger);
    mNextTriggerID = mTriggers.MaxID(mNextTriggerID - 1) + 1;
}

std::int32_t Database_imp::get_MaxTableID() const {
    if (mTables.empty()) return mSchema ? static_cast<std::int32_t>(mSchema->get_SysTablesCount()) : 0;
    std::int32_t max = 0;
    for (auto const& t : mTables) max = std::max(max, static_cast<std::int32_t>(t->get_ID()));
    return max;
}

std::int32_t Database_imp::get_MaxLinkID() const {
    std::int32_t max = mNextLinkID;
    for (auto const& l : mLinks) max = std::max(max, l->get_ID());
    return max;
}

void Database_imp::Check_AllTables_Presented_In_Schema(std::uint32_t count) const {
    if (mTables.size() == count || mTables.empty()) return;
    for (auto const& t : mTables)
        if (I_SchemaStorable* s = StorableOf(t.get()); s && s->get_SchemaObjectID() == 0 && !t->get_IsTemporary())
            throw xTableError(0x70503, t->get_Name());
}

void Database_imp::Check_AllLinks_Presented_In_Schema(std::uint32_t count) const {
    if (mLinks.size() == count || mLinks.empty()) return;
    for (auto const& l : mLinks)
        if (I_SchemaStorable* s = l->get_LinkStorable(); s && s->get_SchemaObjectID() == 0 && !l->get_IsTemporary())
            throw xLinkError(0x81502, l->get_LinkName());
}

smart_ptr<I_SchemaStorable> Database_imp::CreateElementInstance(SysItemKind kind, std::uint32_t id) {
    I_Schema* schema = get_Schema();
    if (!schema) return nullptr;
    bool warnings = gWarningsMode.get_value() != 0;
    switch (kind) {
        case kSysItem_Table: {
            String name = schema->GetProperty(id, kProp_TableName);
            smart_ptr<I_TableEx> table;
            {
                Quiet silent(gWarningsMode, 0);
                table = get_Table(name);
            }
            if (!table) {
                // Asked only when warnings are on: a walk of every table for
                // each table read made the open grow with their square.
                if (warnings && std::any_of(mTables.begin(), mTables.end(),
                                            [](auto const& t) { return t->get_IsStatic(); }))
                    LogWarning("Static model", String() << get_Name() << "." << name
                                                        << " was missed in static-way definitions.");
                table = CreateTableInstance();
                MarkDeferredTable(table.get());
            }
            // Down to the table, then up: the cross-cast to the base looked
            // through the whole hierarchy for each table an open read.
            Encryptable_Imp* e = dynamic_cast<Table*>(table.get());
            if (!e) e = dynamic_cast<Encryptable_Imp*>(table.get());
            if (e) e->KeepEncryptionAttributes(get_Encryptor(), get_Decryptor());
            return smart_ptr<I_SchemaStorable>(StorableOf(table.get()));
        }
        case kSysItem_Link: {
            String name = schema->GetProperty(id, kProp_LinkName);
            smart_ptr<I_Link> link;
            {
                Quiet silent(gWarningsMode, 0);
                link = get_Link(name);
            }
            if (link) {
                link->put_IsStatic(true);
            } else {
                link = CreateLinkInstance_FromSchema(id, name);
                if (link && link->get_Kind() != 0) link->put_IsStatic(false);
            }
            return smart_ptr<I_SchemaStorable>(link ? link->get_LinkStorable() : nullptr);
        }
        case kSysItem_KeyValue: {
            if (!pCreateKeyValue_ForDatabase2) return nullptr;
            auto storeID = static_cast<std::int32_t>(schema->GetPropertyAsLong(id, kProp_KeyValueID));
            String name = schema->GetProperty(id, kProp_KeyValueName);
            auto kind = static_cast<EKeyValueKind>(schema->GetPropertyAsLong(id, kProp_KeyValueKind));
            smart_ptr<I_KeyValue> store = pCreateKeyValue_ForDatabase2(this, storeID, name, kind);
            if (!store) return nullptr;
            AddKeyValue(store);
            return smart_ptr<I_SchemaStorable>(StorableOf(store.get()));
        }
        case kSysItem_View: return CreateViewInstance_FromSchema(id);
        case kSysItem_Trigger: return CreateTriggerInstance_FromSchema(id);
        case kSysItem_Type: return CreateTypeInstance_FromSchema(id);
        case kSysItem_Sequence: return CreateSequenceInstance_FromSchema(id);
        case kSysItem_Procedure: return CreateStoredProcedureInstance_FromSchema(id);
        case kSysItem_IndexStyle: return CreateIndexStyleInstance_FromSchema(id);
        default: return nullptr;
    }
}

namespace {

// The fields of the table named by a list "id,id,..." of field IDs; empty
// when one is missing or the list is malformed.
std::vector<I_FieldEx*> FieldsByIDs(I_TableEx& table, std::string const& list) {
    std::vector<I_FieldEx*> out;
    std::size_t at = 0;
    while (at <= list.size()) {
        std::size_t end = list.find(',', at);
        if (end == std::string::npos) end = list.size();
        std::string item = list.substr(at, end - at);
        if (item.empty() || item.size() > 5 || item.find_first_not_of("0123456789") != std::string::npos) return {};
        I_FieldEx* field;
        {
            Quiet silent(gWarningsMode, 0);
            field = table.GetFieldByIDEx(static_cast<std::uint16_t>(std::stoul(item)));
        }
        if (!field) return {};
        out.push_back(field);
        at = end + 1;
    }
    return out;
}

}  // namespace

smart_ptr<I_Link> Database_imp::CreateLinkInstance_FromSchema(std::uint32_t id, String const& name) {
    I_Schema* schema = get_Schema();
    auto type = static_cast<std::uint32_t>(schema->GetPropertyAsLong(id, kProp_LinkType));
    auto leftID = static_cast<std::int32_t>(schema->GetPropertyAsLong(id, kProp_LinkLeftTable));
    smart_ptr<I_TableEx> left = leftID ? GetTableByID(leftID) : nullptr;
    if (!left) throw xTableError(0x70503, String("table ") << leftID << " of link '" << name << "'");
    if (type == kLink_ObjectPtr) {
        // The link of an ObjectPtr field: the field, read with its table.
        auto fieldID = static_cast<std::uint16_t>(schema->GetPropertyAsLong(id, kProp_LinkLeftField));
        I_FieldEx* field;
        {
            Quiet silent(gWarningsMode, 0);
            field = left->GetFieldByIDEx(fieldID);
        }
        auto* link = field ? static_cast<I_Link*>(field->QueryInterface(I_Link::kIID)) : nullptr;
        if (!link) return nullptr;
        link->put_LinkName(name);
        return smart_ptr<I_Link>(link);
    }
    auto rightID = static_cast<std::int32_t>(schema->GetPropertyAsLong(id, kProp_LinkRightTable));
    smart_ptr<I_TableEx> right = rightID ? GetTableByID(rightID) : nullptr;
    if (!right) throw xTableError(0x70503, String("table ") << rightID << " of link '" << name << "'");
    long long onDelete = schema->GetPropertyAsLong(id, kProp_LinkDeletionControl);
    if (type == kLink_Binary || type == kLink_Binary2) {
        // The link reads its owner, name and files with its item.
        smart_ptr<PropertyContainer> props(new PropertyContainer);
        props->Add(new Prop_Simple(String("LeftTable"), smart_ptr<I_Unknown>(left.get())));
        props->Add(new Prop_Simple(String("RightTable"), smart_ptr<I_Unknown>(right.get())));
        props->Add(new Prop_Simple(String("LeftType"), schema->GetPropertyAsLong(id, kProp_LinkLeftType)));
        props->Add(new Prop_Simple(String("RightType"), schema->GetPropertyAsLong(id, kProp_LinkRightType)));
        props->Add(new Prop_Simple(String("StorageType"), schema->GetPropertyAsLong(id, kProp_LinkStorageType)));
        props->Add(new Prop_Simple(String("StorageKind"), schema->GetPropertyAsLong(id, kProp_Link_StorageKind)));
        props->Add(new Prop_Simple(String("OnDeletion"), onDelete));
        auto linkID = static_cast<std::int32_t>(schema->GetPropertyAsLong(id, kProp_LinkID));
        smart_ptr<I_Link> link = orx::CreateLink(this, linkID, name, type,
                                                 smart_ptr<I_PropertyContainer const>(props.get()), true, false);
        if (link) AddLink(link);
        return link;
    }
    if (type != kLink_OnValues) return nullptr;
    // A link on several pairs keeps its fields as lists of IDs.
    std::string keyIDs = schema->GetProperty(id, kProp_LinkLeftField).toUtf8();
    if (keyIDs.find(',') != std::string::npos) {
        std::vector<I_FieldEx*> keys = FieldsByIDs(*left, keyIDs);
        std::vector<I_FieldEx*> ptrs = FieldsByIDs(*right, schema->GetProperty(id, kProp_LinkRightField).toUtf8());
        if (keys.empty() || keys.size() != ptrs.size()) throw xFieldError(0x8050B, name);
        auto linkID = static_cast<std::int32_t>(schema->GetPropertyAsLong(id, kProp_LinkID));
        smart_ptr<I_Link> link = CreateLinkOnValues_N(
            this, linkID, name, keys, ptrs, static_cast<EOnDeletion>(onDelete),
            static_cast<EOnUpdate>(schema->GetPropertyAsLong(id, kProp_LinkUpdateControl)), true, false);
        if (link) AddLink(link);
        return link;
    }
    // A link on values is a foreign key of the pointer table: the
    // constraint, made again from the stored fields and rules, makes it.
    long long onUpdate = schema->GetPropertyAsLong(id, kProp_LinkUpdateControl);
    auto keyID = static_cast<std::uint16_t>(schema->GetPropertyAsLong(id, kProp_LinkLeftField));
    auto ptrID = static_cast<std::uint16_t>(schema->GetPropertyAsLong(id, kProp_LinkRightField));
    I_FieldEx* key;
    I_FieldEx* ptr;
    {
        Quiet silent(gWarningsMode, 0);
        key = left->GetFieldByIDEx(keyID);
        ptr = right->GetFieldByIDEx(ptrID);
    }
    if (!key || !ptr) throw xFieldError(0x8050B, name);
    smart_ptr<PropertyContainer> props(new PropertyContainer);
    props->Add(new Prop_Simple(String("Key"), smart_ptr<I_Unknown>(key)));
    props->Add(new Prop_Simple(String("Ptr"), smart_ptr<I_Unknown>(ptr)));
    props->Add(new Prop_Simple(String("OnDeletion"), onDelete));
    props->Add(new Prop_Simple(String("OnUpdate"), onUpdate));
    smart_ptr<I_Constraint> fk = MakeConstraintThroughHook(right.get(), name, kConstraint_ForeignKey,
                                                           kConstraintLevel_Field, right->get_IsTemporary(),
                                                           smart_ptr<I_PropertyContainer const>(props.get()));
    if (!fk) return nullptr;
    if (auto* owner = static_cast<I_Constrainable*>(right->QueryInterface(I_Constrainable::kIID)))
        owner->AddConstraint(fk);
    Quiet silent(gWarningsMode, 0);
    return get_Link(name);
}

void Database_imp::ForgetFailedChild(I_SchemaStorable* child) {
    if (ForgetFailedSchemaObject(child)) return;
    auto* table = static_cast<I_TableEx*>(child->QueryInterface(I_TableEx::kIID));
    if (table) {
        auto at = std::find_if(mTables.begin(), mTables.end(), [&](auto const& t) { return t.get() == table; });
        if (at == mTables.end()) return;
        smart_ptr<I_TableEx> keep = *at;
        mTableNames.Remove(keep->get_Name(), keep.get());
        mTables.erase(at);
        keep->OnDatabaseDestroy();
        return;
    }
    if (auto* link = static_cast<I_Link*>(child->QueryInterface(I_Link::kIID))) {
        smart_ptr<I_Link> keep(link);
        RemoveLink(link);
        // The link of an ObjectPtr field stays with its field.
        if (link->get_Kind() == kLink_ObjectPtr) return;
        for (std::uint32_t branch = 1; branch <= link->get_BranchCount(); ++branch)
            if (I_TableEx* t = link->get_Table(branch)) t->RemoveLink(link);
        return;
    }
    if (auto* store = static_cast<I_KeyValue*>(child->QueryInterface(I_KeyValue::kIID))) {
        RemoveKeyValue(store);
        return;
    }
    if (auto* view = static_cast<I_View*>(child->QueryInterface(I_View::kIID))) {
        RemoveView(view);
        return;
    }
    for (auto const& t : mTriggers.Items())
        if (static_cast<I_SchemaStorable*>(t->QueryInterface(I_SchemaStorable::kIID)) == child) {
            RemoveTrigger(t.get());
            return;
        }
}

}  // namespace orx
