#include "sql/show/node_show_database_objects.h"

#include "database/i_database.h"
#include "kernel/errors/exceptions.h"
#include "database/i_database_ex.h"
#include "database/i_view.h"
#include "expressions/dump_helpers.h"
#include "fields/i_field_ex.h"
#include "kernel/logs/log_modes.h"
#include "kernel/objects/i_trigger.h"
#include "links/i_link.h"
#include "links/i_link2.h"
#include "links/i_link_on_values.h"
#include "schema/i_key_value_ex.h"
#include "schema/i_sequence.h"
#include "schema/key_texts.h"
#include "sql/name_resolution.h"
#include "zshared/containers/st_value_changer.h"
#include "zshared/values/field_types.h"

namespace orx::zsql {

Node_Show_DatabaseObjects::Node_Show_DatabaseObjects(String objectName, String databaseName)
    : mObjectName(std::move(objectName)), mDatabaseName(std::move(databaseName)) {}

Node_Show_DatabaseObjects::Node_Show_DatabaseObjects(Node_Show_DatabaseObjects const& other)
    : Node_Show(other), mObjectName(other.mObjectName), mDatabaseName(other.mDatabaseName) {}

// ---- SHOW SEQUENCES

smart_ptr<I_Node> Node_Show_Sequences::Clone() { return smart_ptr<I_Node>(new Node_Show_Sequences(*this)); }

void Node_Show_Sequences::DoDump(I_OStream& stream) {
    print(stream, "Show Sequences");
    stream.IndentRight();
    if (!mDatabaseName.isEmpty()) print(stream, mDatabaseName);
    stream.IndentLeft();
}

void Node_Show_Sequences::CreateResult(SqlEnvironment& env, Node_Explain*) {
    smart_ptr<I_DatabaseEx> db = ResolveDatabaseName(env, mDatabaseName);
    I_Value* name = AddVarCharColumn("fld_name");
    I_Value* id = AddColumn("fld_id", kTypeLong);
    I_Value* temporary = AddColumn("fld_is_temporary", kTypeBoolean);
    I_Value* current = AddColumn("fld_current_value", kTypeLLong);
    I_Value* start = AddColumn("fld_start_value", kTypeLLong);
    I_Value* increment = AddColumn("fld_inc_value", kTypeLLong);
    I_Value* minimum = AddColumn("fld_min_value", kTypeLLong);
    I_Value* maximum = AddColumn("fld_max_value", kTypeLLong);
    I_Value* cycled = AddColumn("fld_do_cycle", kTypeBoolean);
    I_Value* autoDropped = AddColumn("fld_auto_dropped", kTypeBoolean);
    for (std::uint32_t i = 1; i <= db->get_SequenceCount(); ++i) {
        smart_ptr<I_Sequence> sequence = db->get_Sequence(i);
        if (!sequence) continue;
        BeginRow();
        name->put_String(sequence->get_Name());
        id->put_Long(sequence->get_ID());
        temporary->put_Boolean(sequence->get_IsTemporary());
        current->put_LLong(sequence->get_CurrentValue_Simple());
        start->put_LLong(sequence->get_StartValue());
        increment->put_LLong(sequence->get_IncrementValue());
        minimum->put_LLong(sequence->get_MinValue());
        maximum->put_LLong(sequence->get_MaxValue());
        cycled->put_Boolean(sequence->get_IsCycled());
        autoDropped->put_Boolean(sequence->get_IsAutoDropped());
        EndRow();
    }
}

// ---- SHOW KEYVALUES

smart_ptr<I_Node> Node_Show_KeyValues::Clone() { return smart_ptr<I_Node>(new Node_Show_KeyValues(*this)); }

void Node_Show_KeyValues::DoDump(I_OStream& stream) {
    print(stream, "Show KeyValues");
    stream.IndentRight();
    if (!mObjectName.isEmpty()) print(stream, mObjectName);
    if (!mDatabaseName.isEmpty()) print(stream, mDatabaseName);
    stream.IndentLeft();
}

void Node_Show_KeyValues::CreateResult(SqlEnvironment& env, Node_Explain*) {
    smart_ptr<I_DatabaseEx> db = ResolveDatabaseName(env, mDatabaseName);
    I_Value* name = AddVarCharColumn("fld_name");
    I_Value* id = AddColumn("fld_id", kTypeLong);
    I_Value* type = AddColumn("fld_type", kTypeString);
    I_Value* owner = AddVarCharColumn("fld_owner_name");
    I_Value* structure = AddVarCharColumn("fld_keystructure", true);
    I_Value* compressed = AddColumn("fld_compressed", kTypeBoolean);
    auto row = [&](I_KeyValue* store, char const* kind, String const& ownerName) {
        if (!store) return;
        BeginRow();
        name->put_String(store->get_Name());
        id->put_Long(store->get_ID());
        type->put_String(kind);
        owner->put_String(ownerName);
        auto* ex = dynamic_cast<I_KeyValueEx*>(store);
        smart_ptr<KeyStructure> keys = ex ? ex->get_KeyStructure() : nullptr;
        if (keys) structure->put_String(KeyStructureToList(*keys, true));
        compressed->put_Boolean(ex && ex->get_Compressed());
        EndRow();
    };
    auto* face = static_cast<I_Database*>(db->QueryInterface(I_Database::kIID));
    String const dbName = face ? face->get_Name() : String();
    for (std::uint32_t i = 1; face && i <= face->get_KeyValueCount(); ++i) {
        smart_ptr<I_KeyValue> store = face->get_KeyValue(i);
        EKeyValueKind const kind = store ? store->get_Kind() : kKeyValue_Invalid;
        row(store.get(),
            kind == kKeyValue_ForDatabase        ? "kKeyValueDefault"
            : kind == kKeyValue_ForDatabase_WithKey ? "kKeyValueWithKey"
                                                    : "",
            dbName);
    }
    for (std::uint32_t t = 1; t <= db->get_TableCount(); ++t) {
        smart_ptr<I_TableEx> table = db->get_TableEx(t);
        if (!table) continue;
        String const tableName = table->get_Name();
        for (std::uint32_t j = 1; j <= table->get_KeyValueCount(); ++j)
            row(table->get_KeyValue(j), "kKeyValueForTable", tableName);
    }
    for (std::uint32_t l = 1; face && l <= face->get_LinkCount(); ++l) {
        smart_ptr<I_Link> link = face->get_Link(l);
        if (!link) continue;
        String const linkName = link->get_LinkName();
        for (std::uint32_t j = 1; j <= link->get_KeyValueCount(); ++j)
            row(link->get_KeyValue(j), "kKeyValueForLink", linkName);
    }
}

// ---- SHOW LINKS

namespace {

enum LinkCell {
    kId, kName, kKind, kKeys, kPtrs, kLeftType, kRightType, kBranchCount, kTemporary, kOnDelete, kOnUpdate,
    kOwner, kLinkedTables, kCount
};

char const* LinkKindText(std::uint32_t kind) {
    switch (kind) {
        case 0: return "ObjectPtr";
        case 1: return "ObjectsPtr";
        case 2: return "BinaryLink";
        case 3: return "RdbLink";
        default: return "";
    }
}

char const* RuleText(std::uint32_t rule) {
    switch (rule) {
        case 1: return "SetNull";
        case 2: return "Cascade";
        case 3: return "Restrict";
        case 4: return "Default";
        default: return "";
    }
}

char const* SideText(std::uint16_t side) { return side == 1 ? "One" : side == 0 ? "Many" : ""; }

}  // namespace

smart_ptr<I_Node> Node_Show_Links::Clone() { return smart_ptr<I_Node>(new Node_Show_Links(*this)); }

void Node_Show_Links::DoDump(I_OStream& stream) { print(stream, "Links Show"); }

void Node_Show_Links::CreateResult(SqlEnvironment& env, Node_Explain*) {
    smart_ptr<I_DatabaseEx> db = ResolveDatabaseName(env, mDatabaseName);
    smart_ptr<I_TableEx> table;
    if (!mObjectName.isEmpty()) {
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        table = ResolveTableName(env, *db, mObjectName);
    }
    mCells[kId] = AddColumn("fld_id", kTypeLong);
    mCells[kName] = AddVarCharColumn("fld_name");
    mCells[kKind] = AddStringColumn("fld_kind", 10);
    mCells[kKeys] = AddVarCharColumn("fld_keys");
    mCells[kPtrs] = AddVarCharColumn("fld_ptrs");
    mCells[kLeftType] = AddStringColumn("fld_left_type", 10);
    mCells[kRightType] = AddStringColumn("fld_right_type", 10);
    mCells[kBranchCount] = AddColumn("fld_branch_count", kTypeUShort);
    mCells[kTemporary] = AddColumn("fld_temporary", kTypeBoolean);
    mCells[kOnDelete] = AddStringColumn("fld_ondelete", 10);
    mCells[kOnUpdate] = AddStringColumn("fld_onupdate", 10);
    mCells[kOwner] = AddVarCharColumn("fld_link_owner");
    mCells[kLinkedTables] = AddVarCharColumn("fld_linked_tables");
    mCells[kCount] = AddColumn("fld_count", kTypeULong);
    if (table) {
        for (std::uint16_t i = 1; i <= table->get_LinkCount(); ++i)
            if (smart_ptr<I_Link> link = table->get_Link(i)) {
                BeginRow();
                FillRecord(*link);
                EndRow();
            }
    } else if (auto* face = static_cast<I_Database*>(db->QueryInterface(I_Database::kIID))) {
        for (std::uint32_t i = 1; i <= face->get_LinkCount(); ++i)
            if (smart_ptr<I_Link> link = face->get_Link(i)) {
                BeginRow();
                FillRecord(*link);
                EndRow();
            }
    }
    for (I_Value*& cell : mCells) cell = nullptr;
}

void Node_Show_Links::FillRecord(I_Link& link) {
    I_Value** c = mCells;
    std::uint32_t const branches = link.get_BranchCount();
    c[kId]->put_Long(link.get_ID());
    c[kName]->put_String(link.get_LinkName());
    if (auto* sides = static_cast<I_Link2*>(link.QueryInterface(I_Link2::kIID))) {
        c[kLeftType]->put_String(SideText(sides->get_LeftType()));
        c[kRightType]->put_String(SideText(sides->get_RightType()));
    }
    if (auto* values = static_cast<I_LinkOnValues*>(link.QueryInterface(I_LinkOnValues::kIID))) {
        String keys;
        String ptrs;
        for (std::uint16_t i = 1; i <= values->get_FieldCount(); ++i) {
            if (I_FieldEx* key = values->get_PrimaryKeyField(i)) keys << key->get_Name() << " ";
            if (I_FieldEx* ptr = values->get_ForeignKeyField(i)) ptrs << ptr->get_Name() << " ";
        }
        c[kKeys]->put_String(keys);
        c[kPtrs]->put_String(ptrs);
    } else if (auto* field = dynamic_cast<I_FieldEx*>(&link)) {
        c[kKeys]->put_String("RecID");
        c[kPtrs]->put_String(field->get_Name());
    }
    c[kBranchCount]->put_UShort(static_cast<unsigned short>(branches));
    c[kTemporary]->put_Boolean(link.get_IsTemporary());
    c[kKind]->put_String(LinkKindText(link.get_Kind()));
    c[kOnDelete]->put_String(RuleText(link.get_OnDelete()));
    c[kOnUpdate]->put_String(RuleText(link.get_OnUpdate()));
    I_TableEx* owner = link.get_Owner();
    c[kOwner]->put_String(owner ? owner->get_Name() : String());
    String tables;
    for (std::uint32_t i = 1; i <= branches; ++i)
        if (I_TableEx* table = link.get_Table(i)) tables << table->get_Name() << " ";
    c[kLinkedTables]->put_String(tables);
    c[kCount]->put_ULong(link.get_Count());
}

// ---- SHOW TRIGGERS

namespace {

char const* TimeText(std::uint32_t time) {
    switch (time) {
        case 1: return "Before";
        case 2: return "After";
        case 3: return "InsteadOf";
        default: return "Unknown";
    }
}

String EventsText(std::uint16_t events) {
    static struct {
        std::uint16_t bit;
        char const* text;
    } const kEvents[] = {{1, "Insert"}, {2, "Delete"}, {4, "Update"}, {8, "DB_StartUp"}, {16, "DB_Shutdown"}};
    String text;
    for (auto const& e : kEvents)
        if (events & e.bit) text << e.text;
    return text;
}

}  // namespace

smart_ptr<I_Node> Node_Show_Triggers::Clone() { return smart_ptr<I_Node>(new Node_Show_Triggers(*this)); }

void Node_Show_Triggers::DoDump(I_OStream& stream) { print(stream, "Triggers Show"); }

void Node_Show_Triggers::CreateResult(SqlEnvironment& env, Node_Explain*) {
    smart_ptr<I_DatabaseEx> db = ResolveDatabaseName(env, mDatabaseName);
    auto* face = static_cast<I_Database*>(db->QueryInterface(I_Database::kIID));
    smart_ptr<I_TableEx> table;
    smart_ptr<I_View> view;
    if (!mObjectName.isEmpty()) {
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        String const name = ResolveParamName(env, mObjectName);
        table = db->get_Table(name);
        view = face ? face->get_View(name) : nullptr;
        if (table && view) throw xDBError(0x51508, name);
        if (!table && !view) throw xDBError(0x51500, name);
    }
    I_Value* name = AddVarCharColumn("fld_name");
    I_Value* text = AddTextColumn("fld_text", 128);
    I_Value* enabled = AddColumn("fld_enabled", kTypeBoolean);
    I_Value* forEachRow = AddColumn("fld_foreachrow", kTypeBoolean);
    I_Value* time = AddStringColumn("fld_time", 10);
    I_Value* events = AddStringColumn("fld_events", 100);
    I_Value* objectType = AddStringColumn("fld_object_type", 10);
    I_Value* objectName = AddVarCharColumn("fld_object_name");
    I_Value* customCount = AddColumn("fld_custom_property_count", kTypeULong, true);
    I_Value* id = AddColumn("fld_id", kTypeLong);
    for (std::uint32_t i = 1; face && i <= face->get_TriggerCount(); ++i) {
        smart_ptr<I_Trigger> trigger = face->get_Trigger(i);
        if (!trigger) continue;
        if (table && trigger->get_TriggeringTable() != table.get()) continue;
        if (view && trigger->get_TriggeringView() != view.get()) continue;
        BeginRow();
        id->put_Long(trigger->get_ID());
        name->put_String(trigger->get_Name());
        text->put_String(trigger->get_Text());
        enabled->put_Boolean(trigger->get_Enabled());
        forEachRow->put_Boolean(trigger->get_ForEachRow());
        time->put_String(TimeText(static_cast<std::uint32_t>(trigger->get_TriggerTime())));
        events->put_String(EventsText(trigger->get_TriggerEvents()));
        switch (trigger->get_TriggeringObjectType()) {
            case 1:
                objectType->put_String("Table");
                objectName->put_String(trigger->get_TriggeringTable() ? trigger->get_TriggeringTable()->get_Name()
                                                                      : String());
                break;
            case 2:
                objectType->put_String("View");
                objectName->put_String(trigger->get_TriggeringView() ? trigger->get_TriggeringView()->get_Name()
                                                                     : String());
                break;
            case 3:
                // A database trigger is kept in its database's registry.
                objectType->put_String("Database");
                objectName->put_String(face->get_Name());
                break;
            default:
                objectType->put_String("Unknown");
                objectName->put_String("Unknown");
                break;
        }
        PutCustomPropertyCount(trigger.get(), customCount);
        EndRow();
    }
}

}  // namespace orx::zsql
