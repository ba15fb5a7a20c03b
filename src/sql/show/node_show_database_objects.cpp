/*
 * Builds the result tables of the SHOW statements for sequences, key-value stores, links,
 * triggers, identifiers, procedures and types. A CreateResult resolves the database, adds the
 * columns, each call handing back that column's writable cell, then walks the objects and fills
 * the cells between BeginRow and EndRow. The cells are locals, or sit in mCells where a helper or
 * an enum index has to reach them, and mCells is emptied once the rows are done. The database's
 * lists are numbered from 1, and a null entry gives no row. Where a list is reached through
 * I_Database, a database without that interface simply adds no rows from it.
 */
#include "sql/show/node_show_database_objects.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "database/i_database.h"
#include "kernel/errors/exceptions.h"
#include "database/i_database_ex.h"
#include "database/i_view.h"
#include "database/i_schema_storable.h"
#include "expressions/dump_helpers.h"
#include "expressions/functions/enode_func.h"
#include "expressions/functions/func_factory.h"
#include "indexes/i_index.h"
#include "schema/i_constraint.h"
#include "schema/i_stored_procedure.h"
#include "schema/i_type.h"
#include "sql/aggr_func_info.h"
#include "storage/fields/i_fld_storage.h"
#include "storage/tables/i_table_storage.h"
#include "tables/constraints/i_constrainable.h"
#include "zshared/system/i_index_style.h"
#include "zshared/system/i_property_container.h"
#include "fields/i_field_ex.h"
#include "kernel/logs/log_modes.h"
#include "kernel/objects/i_trigger.h"
#include "kernel/objects/trigger_texts.h"
#include "links/i_link.h"
#include "links/i_link2.h"
#include "links/i_link_on_values.h"
#include "schema/i_key_value_ex.h"
#include "schema/i_sequence.h"
#include "schema/constraints/key_texts.h"
#include "sql/name_resolution.h"
#include "zshared/containers/st_value_changer.h"
#include "zshared/values/field_types.h"

namespace orx::zsql {

// Both names are taken by value and moved in. Either may be empty: an empty object name means that
// no single object was asked for.
Node_Show_DatabaseObjects::Node_Show_DatabaseObjects(String objectName, String databaseName)
    : mObjectName(std::move(objectName)), mDatabaseName(std::move(databaseName)) {}

// The Clone methods copy through this constructor. It lists its members by hand, so a field added
// to the class must be added here too, or clones will lose it.
Node_Show_DatabaseObjects::Node_Show_DatabaseObjects(Node_Show_DatabaseObjects const& other)
    : Node_Show(other), mObjectName(other.mObjectName), mDatabaseName(other.mDatabaseName) {}

// ---- SHOW SEQUENCES

smart_ptr<I_Node> Node_Show_Sequences::Clone() { return smart_ptr<I_Node>(new Node_Show_Sequences(*this)); }

// The database name is printed one level deeper, and only when the statement gave one. IndentRight
// and IndentLeft must stay paired, or whatever is dumped next is shifted.
void Node_Show_Sequences::DoDump(I_OStream& stream) {
    print(stream, "Show Sequences");
    stream.IndentRight();
    if (!mDatabaseName.isEmpty()) print(stream, mDatabaseName);
    stream.IndentLeft();
}

// The order of the Add calls is the order of the result's columns. The returned pointers stay the
// same for the whole loop; what they write belongs to the row opened by BeginRow.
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
    // The numbering starts at 1 and includes the count itself. The count is unsigned, so an empty
    // database ends the loop before its first pass.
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

// Rows come from three places in a fixed order: the stores of the database itself, then those of
// each table, then those of each link. The owner column carries the name of the database, table or
// link the store was found under.
void Node_Show_KeyValues::CreateResult(SqlEnvironment& env, Node_Explain*) {
    smart_ptr<I_DatabaseEx> db = ResolveDatabaseName(env, mDatabaseName);
    I_Value* name = AddVarCharColumn("fld_name");
    I_Value* id = AddColumn("fld_id", kTypeLong);
    I_Value* type = AddColumn("fld_type", kTypeString);
    I_Value* owner = AddVarCharColumn("fld_owner_name");
    I_Value* structure = AddVarCharColumn("fld_keystructure", true);
    I_Value* compressed = AddColumn("fld_compressed", kTypeBoolean);
    // Writes one row, or none for a null store, so the loops below can pass on whatever a getter
    // returns without testing it first.
    auto row = [&](I_KeyValue* store, char const* kind, String const& ownerName) {
        if (!store) return;
        BeginRow();
        name->put_String(store->get_Name());
        id->put_Long(store->get_ID());
        type->put_String(kind);
        owner->put_String(ownerName);
        // The key structure and the compression flag are known only through I_KeyValueEx. A store
        // without that interface still gets its row, with compression shown as false.
        auto* ex = dynamic_cast<I_KeyValueEx*>(store);
        smart_ptr<KeyStructure> keys = ex ? ex->get_KeyStructure() : nullptr;
        // The cell is written only when there is a key structure, so a store without one leaves
        // the column as BeginRow set it up.
        if (keys) structure->put_String(KeyStructureToList(*keys, true));
        compressed->put_Boolean(ex && ex->get_Compressed());
        EndRow();
    };
    // Only the database's own stores and the links need this interface. If it is absent, those two
    // loops are skipped and the tables, which are read through db, are still listed.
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
        // Fetched once per table, since each store of that table repeats it as its owner.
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

// Indexes into mCells, in the order in which CreateResult adds the columns. kCount is a real cell,
// number 13, holding fld_count; it is not the size of the list, so a new cell must not be placed
// after it on that assumption.
enum LinkCell {
    kId, kName, kKind, kKeys, kPtrs, kLeftType, kRightType, kBranchCount, kTemporary, kOnDelete, kOnUpdate,
    kOwner, kLinkedTables, kCount
};

// Unknown kinds give an empty text instead of an error. The longest names, "ObjectsPtr" and
// "BinaryLink", have 10 characters, the same figure fld_kind is added with, so look at that column
// before adding a longer one.
char const* LinkKindText(std::uint32_t kind) {
    switch (kind) {
        case 0: return "ObjectPtr";
        case 1: return "ObjectsPtr";
        case 2: return "BinaryLink";
        case 3: return "RdbLink";
        default: return "";
    }
}

// Zero and unlisted codes give an empty text, so a link without one of these four rules shows an
// empty cell.
char const* RuleText(std::uint32_t rule) {
    switch (rule) {
        case 1: return "SetNull";
        case 2: return "Cascade";
        case 3: return "Restrict";
        case 4: return "Default";
        default: return "";
    }
}

// Zero is a real value here and means "Many"; only values above 1 give the empty text.
char const* SideText(std::uint16_t side) { return side == 1 ? "One" : side == 0 ? "Many" : ""; }

}  // namespace

smart_ptr<I_Node> Node_Show_Links::Clone() { return smart_ptr<I_Node>(new Node_Show_Links(*this)); }

void Node_Show_Links::DoDump(I_OStream& stream) { print(stream, "Links Show"); }

// With an object name the links come from that table, without one from the whole database. The
// columns are the same in both cases, and FillRecord writes the row in both.
void Node_Show_Links::CreateResult(SqlEnvironment& env, Node_Explain*) {
    smart_ptr<I_DatabaseEx> db = ResolveDatabaseName(env, mDatabaseName);
    smart_ptr<I_TableEx> table;
    if (!mObjectName.isEmpty()) {
        // The changer lives until the end of this block, so gWarningsMode is altered for the name
        // lookup alone and not while the rows are written.
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        table = ResolveTableName(env, *db, mObjectName);
    }
    // The cells must all be set before the first FillRecord, which writes through mCells without
    // testing the pointers.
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
                // FillRecord neither opens nor closes the row, so each call has to stand between
                // BeginRow and EndRow.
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
    // The pointers lead into this run's result. Clearing them keeps the node from holding on to
    // cells of a result that may be gone by its next run.
    for (I_Value*& cell : mCells) cell = nullptr;
}

// Fills the current row from one link. Parts that depend on the sort of link are found by asking
// for interfaces; if a link lacks one, the matching cells are left unwritten.
void Node_Show_Links::FillRecord(I_Link& link) {
    I_Value** c = mCells;
    std::uint32_t const branches = link.get_BranchCount();
    c[kId]->put_Long(link.get_ID());
    c[kName]->put_String(link.get_LinkName());
    // Only links that offer I_Link2 have a left and a right side. For the others both type cells
    // stay untouched.
    if (auto* sides = static_cast<I_Link2*>(link.QueryInterface(I_Link2::kIID))) {
        c[kLeftType]->put_String(SideText(sides->get_LeftType()));
        c[kRightType]->put_String(SideText(sides->get_RightType()));
    }
    // A link on values pairs key fields with pointer fields by position. The names are joined with
    // a space after each one, so key fields a and b give "a b ", trailing space included. A null
    // field is left out of its own list only.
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
        // Here the link object is itself a field: the cast from I_Link succeeds when the same
        // object also implements I_FieldEx. Such a field points at records by their RecID, so that
        // is shown as the key and the field's own name as the pointer.
        c[kKeys]->put_String("RecID");
        c[kPtrs]->put_String(field->get_Name());
    }
    // Narrowed for the 16-bit column only; the loop over the linked tables below runs on the full
    // count.
    c[kBranchCount]->put_UShort(static_cast<unsigned short>(branches));
    c[kTemporary]->put_Boolean(link.get_IsTemporary());
    c[kKind]->put_String(LinkKindText(link.get_Kind()));
    c[kOnDelete]->put_String(RuleText(link.get_OnDelete()));
    c[kOnUpdate]->put_String(RuleText(link.get_OnUpdate()));
    I_TableEx* owner = link.get_Owner();
    // A link may have no owner table, in which case the cell gets an empty string.
    c[kOwner]->put_String(owner ? owner->get_Name() : String());
    String tables;
    for (std::uint32_t i = 1; i <= branches; ++i)
        if (I_TableEx* table = link.get_Table(i)) tables << table->get_Name() << " ";
    // The names follow branch order, each with a space after it. Null tables are skipped, so the
    // list can hold fewer names than fld_branch_count says.
    c[kLinkedTables]->put_String(tables);
    c[kCount]->put_ULong(link.get_Count());
}

// ---- SHOW TRIGGERS

namespace {

// Unlike the link texts, an unlisted code shows as "Unknown" here and not as an empty cell.
char const* TimeText(std::uint32_t time) {
    switch (time) {
        case 1: return "Before";
        case 2: return "After";
        case 3: return "InsteadOf";
        default: return "Unknown";
    }
}

}  // namespace

smart_ptr<I_Node> Node_Show_Triggers::Clone() { return smart_ptr<I_Node>(new Node_Show_Triggers(*this)); }

void Node_Show_Triggers::DoDump(I_OStream& stream) { print(stream, "Triggers Show"); }

// Goes through all triggers of the database and, when an object was named, keeps only those of
// that table or view. The name is settled before the columns are added, so a bad name fails
// without a half-built result.
void Node_Show_Triggers::CreateResult(SqlEnvironment& env, Node_Explain*) {
    smart_ptr<I_DatabaseEx> db = ResolveDatabaseName(env, mDatabaseName);
    auto* face = static_cast<I_Database*>(db->QueryInterface(I_Database::kIID));
    smart_ptr<I_TableEx> table;
    smart_ptr<I_View> view;
    if (!mObjectName.isEmpty()) {
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        // Resolved once, so that both lookups and both error messages use the same final name.
        String const name = ResolveParamName(env, mObjectName);
        table = db->get_Table(name);
        view = face ? face->get_View(name) : nullptr;
        // A name that fits both a table and a view is refused, as is one that fits neither. Past
        // this block a named object has therefore set exactly one of table and view, which the
        // filter in the loop depends on.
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
        // The comparison is by object identity, not by name. With no object named, table and view
        // are both null, neither test applies and each trigger is listed.
        if (table && trigger->get_TriggeringTable() != table.get()) continue;
        if (view && trigger->get_TriggeringView() != view.get()) continue;
        BeginRow();
        id->put_Long(trigger->get_ID());
        name->put_String(trigger->get_Name());
        text->put_String(trigger->get_Text());
        enabled->put_Boolean(trigger->get_Enabled());
        forEachRow->put_Boolean(trigger->get_ForEachRow());
        time->put_String(TimeText(static_cast<std::uint32_t>(trigger->get_TriggerTime())));
        events->put_String(TriggerEvents2String(trigger->get_TriggerEvents()));
        // The object type decides which getter is asked for the name. If the table or view behind
        // the trigger is null, the type is still shown, with an empty name.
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

// ---- SHOW ZIDENTS

namespace {

// These numbers are part of the result, since fld_Kind hands them out as they are. Renumbering
// them would change what clients read, so a new kind needs a number not yet used.
enum IdentKind : std::uint32_t {
    kIdentTable = 1, kIdentField = 3, kIdentLink = 4, kIdentProcedure = 9, kIdentIndex = 11, kIdentConstraint = 12,
    kIdentTrigger = 14, kIdentView = 15, kIdentIndexStyle = 16, kIdentKeyValue = 20
};

// The default case is the one that serves kIdentKeyValue. A new kind without its own case would
// also show up as "KEYVALUE".
char const* IdentKindText(std::uint32_t kind) {
    switch (kind) {
        case kIdentTable: return "TABLE";
        case kIdentField: return "FIELD";
        case kIdentLink: return "LINK";
        case kIdentProcedure: return "STORED PROCEDURE";
        case kIdentIndex: return "INDEX";
        case kIdentConstraint: return "CONSTRAINT";
        case kIdentTrigger: return "TRIGGER";
        case kIdentView: return "VIEW";
        case kIdentIndexStyle: return "INDEX STYLE";
        default: return "KEYVALUE";
    }
}

}  // namespace

smart_ptr<I_Node> Node_Show_Idents::Clone() { return smart_ptr<I_Node>(new Node_Show_Idents(*this)); }

void Node_Show_Idents::DoDump(I_OStream& stream) { print(stream, "Show idents"); }

// Gathers name and kind pairs from tables, views, links, index styles, procedures, triggers and
// key-value stores, then sorts and writes them. The same name may occur several times, once for
// each object that bears it; nothing is merged.
void Node_Show_Idents::CreateResult(SqlEnvironment& env, Node_Explain*) {
    smart_ptr<I_DatabaseEx> db = ResolveDatabaseName(env, mDatabaseName);
    auto* face = static_cast<I_Database*>(db->QueryInterface(I_Database::kIID));
    // Collected first, then handed out sorted by the identifier.
    std::vector<std::pair<String, std::uint32_t>> idents;
    auto add = [&](String const& text, std::uint32_t kind) { idents.emplace_back(text, kind); };
    // Appending with << changes its left operand, so the owner's name is copied first. Table t and
    // field f give "t.f".
    auto dotted = [](String const& owner, String const& name) { return String(owner) << "." << name; };
    // Taken before the loop and used again after it. It counts every table, including the internal
    // ones which the loop leaves out.
    std::uint32_t const tableCount = db->get_TableCount();
    std::vector<I_Index*> indexes;
    for (std::uint32_t i = 1; i <= tableCount; ++i) {
        smart_ptr<I_TableEx> table = db->get_TableEx(i);
        if (!table) continue;
        smart_ptr<I_TableStorage> storage = table->get_Storage();
        // The internal tables statements make for themselves, this one's own result among them.
        if (storage && storage->get_TableKind() == kTableKind_Indirect) continue;
        String const tableName = table->get_Name();
        add(tableName, kIdentTable);
        for (std::uint16_t f = 1; f <= table->get_FieldCount(); ++f) {
            I_FieldEx* field = table->get_FieldEx(f);
            if (!field) continue;
            add(dotted(tableName, field->get_Name()), kIdentField);
            // Being indexed is not enough for an entry: the field's storage and its index file
            // must both be there as well. Index names are added bare, without the table's name in
            // front.
            if (field->get_Indexed())
                if (smart_ptr<I_FldStorage> fs = field->get_Storage())
                    if (smart_ptr<I_Index> index = fs->get_IndexFile(false)) add(index->get_Name(), kIdentIndex);
        }
        for (std::uint32_t c = 1; c <= table->get_CompoundIndexCount(); ++c)
            if (I_Index* index = table->get_CompoundIndex(c)) add(index->get_Name(), kIdentIndex);
        for (std::uint32_t k = 1; k <= table->get_KeyValueCount(); ++k)
            if (I_KeyValue* store = table->get_KeyValue(k)) add(dotted(tableName, store->get_Name()), kIdentKeyValue);
        // Constraints are reached through a separate interface; a table that does not offer it
        // just adds none.
        if (auto* owner = static_cast<I_Constrainable*>(table->QueryInterface(I_Constrainable::kIID)))
            for (std::uint16_t c = 1; c <= owner->get_ConstraintCount(); ++c)
                if (smart_ptr<I_Constraint> constraint = owner->get_Constraint(c))
                    add(constraint->get_Name(), kIdentConstraint);
    }
    // The pseudo-fields are in no table's field list, so the loop above cannot find them. They are
    // added once for the whole database, without a table name, and not at all when it has no
    // tables.
    if (tableCount != 0) {
        add(String("RecID"), kIdentField);
        add(String("OID"), kIdentField);
    }
    for (std::uint32_t i = 1; face && i <= face->get_ViewCount(); ++i)
        if (smart_ptr<I_View> view = face->get_View(i)) add(view->get_Name(), kIdentView);
    for (std::uint32_t i = 1; face && i <= face->get_LinkCount(); ++i) {
        smart_ptr<I_Link> link = face->get_Link(i);
        if (!link) continue;
        String const linkName = link->get_LinkName();
        // The link's name stands alone, while its stores below carry it as a prefix. The
        // database's own stores, added last, have no prefix.
        add(linkName, kIdentLink);
        for (std::uint32_t k = 1; k <= link->get_KeyValueCount(); ++k)
            if (I_KeyValue* store = link->get_KeyValue(k)) add(dotted(linkName, store->get_Name()), kIdentKeyValue);
    }
    for (std::uint32_t i = 1; i <= db->get_IndexStyleCount(); ++i)
        if (smart_ptr<I_IndexStyle> style = db->get_IndexStyle_ByIndex(i)) add(style->get_Name(), kIdentIndexStyle);
    for (std::uint32_t i = 1; i <= db->get_StoredProcedureCount(); ++i)
        if (smart_ptr<I_StoredProcedure> procedure = db->get_StoredProcedure(i)) add(procedure->get_Name(), kIdentProcedure);
    for (std::uint32_t i = 1; face && i <= face->get_TriggerCount(); ++i)
        if (smart_ptr<I_Trigger> trigger = face->get_Trigger(i)) add(trigger->get_Name(), kIdentTrigger);
    for (std::uint32_t i = 1; face && i <= face->get_KeyValueCount(); ++i)
        if (smart_ptr<I_KeyValue> store = face->get_KeyValue(i)) add(store->get_Name(), kIdentKeyValue);

    I_Value* ident = AddVarCharColumn("fld_ident");
    I_Value* kindText = AddColumn("fld_KindString", kTypeString);
    I_Value* kind = AddColumn("fld_Kind", kTypeULong);
    // The stable sort keeps names that compare as equal in the order they were gathered. If one
    // table has a field index and a constraint both named x, the index comes first, because
    // indexes are gathered before constraints.
    std::stable_sort(idents.begin(), idents.end(), [](auto const& a, auto const& b) { return a.first.caseCompare(b.first) < 0; });
    for (auto const& [text, code] : idents) {
        BeginRow();
        ident->put_String(text);
        kindText->put_String(IdentKindText(code));
        kind->put_ULong(code);
        EndRow();
    }
}

// ---- SHOW PROCEDURES

namespace {

// Indexes into mCells, in column order. Without mAll only kProcName and kProcText get a column, so
// writes to the other cells must stay inside a test of mAll.
enum ProcedureCell {
    kProcName, kProcText, kProcCategory, kProcSystem, kProcReturnType, kProcMinArgs, kProcMaxArgs, kProcArguments,
    kProcDescription, kProcCustomCount, kProcId
};

// The family number is the index into the table: 2 gives "Bitwise functions" and 12 the last
// entry. Zero, and 13 or more, give an empty text. The order of the entries is therefore fixed by
// the family numbers.
char const* FamilyText(std::uint32_t family) {
    static char const* const kTexts[] = {"",
                                         "Aggregation functions",
                                         "Bitwise functions",
                                         "DateTime functions",
                                         "FlowControl functions",
                                         "Link functions",
                                         "List functions",
                                         "Numeric functions",
                                         "Operators",
                                         "Predicates",
                                         "Service functions",
                                         "String functions",
                                         "Trigonometry functions"};
    return family < std::size(kTexts) ? kTexts[family] : "";
}

// The text of a custom property of the object, or empty.
String CustomText(I_Unknown const* object, char const* name) {
    // Each step may come back null: the object, its storable interface, its property container or
    // the property itself. The nulls are passed down the chain, so a failure at any step ends as
    // an empty string.
    auto* storable = object ? static_cast<I_SchemaStorable*>(object->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
    I_PropertyContainer* custom = storable ? storable->get_CustomProperties() : nullptr;
    smart_ptr<I_Property> property = custom ? custom->get_Property(String(name)) : nullptr;
    return property ? property->get_StringValue() : String();
}

}  // namespace

smart_ptr<I_Node> Node_Show_Procedures::Clone() { return smart_ptr<I_Node>(new Node_Show_Procedures(*this)); }

void Node_Show_Procedures::DoDump(I_OStream& stream) { print(stream, "Show Procedures"); }

// The short form lists stored procedures with name and text only. With mAll the built-in functions
// and aggregates come first, and the details are added to each row.
void Node_Show_Procedures::CreateResult(SqlEnvironment& env, Node_Explain*) {
    smart_ptr<I_DatabaseEx> db = ResolveDatabaseName(env, mDatabaseName);
    I_Value** c = mCells;
    c[kProcName] = AddVarCharColumn("fld_Procedure");
    c[kProcText] = AddTextColumn("fld_Create_Procedure", 128);
    if (mAll) {
        c[kProcCategory] = AddVarCharColumn("fld_Category");
        c[kProcSystem] = AddColumn("fld_System", kTypeBoolean);
        c[kProcReturnType] = AddVarCharColumn("fld_ReturnType");
        c[kProcMinArgs] = AddColumn("fld_MinArgCount", kTypeUShort);
        c[kProcMaxArgs] = AddColumn("fld_MaxArgCount", kTypeUShort);
        c[kProcArguments] = AddVarCharColumn("fld_Arguments");
        c[kProcDescription] = AddVarCharColumn("fld_Description");
        c[kProcCustomCount] = AddColumn("fld_custom_property_count", kTypeULong, true);
        c[kProcId] = AddColumn("fld_id", kTypeLong);
        // Built-in functions in the registry's order (by name), then the aggregates.
        for (auto const& [name, desc] : gFuncFactory) {
            BeginRow();
            c[kProcName]->put_String(name);
            c[kProcSystem]->put_Boolean(true);
            // The descriptions are held by the function nodes, so one is made just to be asked and
            // is released at the end of the pass. An entry without a maker, or whose maker returns
            // null, still gets a row with its name and the system flag.
            smart_ptr<ENode_Func> node(desc.mMaker ? desc.mMaker() : nullptr);
            if (node) {
                c[kProcCategory]->put_String(FamilyText(node->get_Family()));
                c[kProcReturnType]->put_String(node->get_ResultTypeStr());
                c[kProcMinArgs]->put_UShort(node->get_MinArgsCount());
                c[kProcMaxArgs]->put_UShort(node->get_MaxArgsCount());
                c[kProcArguments]->put_String(node->get_ArgumentsDesc());
                c[kProcDescription]->put_String(node->get_FuncDesc());
                // Built-in entries are given the id 0. Their create text and custom property count
                // are not written.
                c[kProcId]->put_Long(0);
            }
            EndRow();
        }
        for (auto const& [name, info] : gAggrFuncInfo) {
            // The map holds callables, not descriptions, so the entry has to be called to get the
            // values. No node is made here, and the category is written directly because this map
            // holds aggregates only.
            AggrFuncInfo const described = info();
            BeginRow();
            c[kProcName]->put_String(name);
            c[kProcSystem]->put_Boolean(true);
            c[kProcCategory]->put_String("Aggregation functions");
            c[kProcReturnType]->put_String(described.get_ResultType());
            c[kProcMinArgs]->put_UShort(described.get_MinArgsCount());
            c[kProcMaxArgs]->put_UShort(described.get_MaxArgsCount());
            c[kProcArguments]->put_String(described.get_Arguments());
            c[kProcDescription]->put_String(described.get_Description());
            c[kProcId]->put_Long(0);
            EndRow();
        }
    }
    // May be null, so it is tested along with the function flag before the lookup below.
    FuncFactoryMap* functions = db->get_FuncFactory();
    for (std::uint32_t i = 1; i <= db->get_StoredProcedureCount(); ++i) {
        smart_ptr<I_StoredProcedure> procedure = db->get_StoredProcedure(i);
        if (!procedure) continue;
        BeginRow();
        c[kProcName]->put_String(procedure->get_Name());
        c[kProcText]->put_String(procedure->get_Text());
        if (mAll) {
            bool const function = procedure->get_IsUDF();
            // A CATEGORY property on the procedure wins. Without one, or with an empty one, the
            // default text depends on whether it is a function.
            String category = CustomText(procedure.get(), "CATEGORY");
            if (category.isEmpty()) category = String(function ? "User Defined Functions" : "User Stored Procedures");
            c[kProcCategory]->put_String(category);
            c[kProcSystem]->put_Boolean(false);
            // A function's return type is known only to its node, which is made from the entry the
            // database's factory holds under the procedure's name. Procedures that are not
            // functions never get a node.
            smart_ptr<ENode_Func> node;
            if (function && functions) {
                auto found = functions->find(procedure->get_Name());
                if (found != functions->end() && found->second.mMaker) node = smart_ptr<ENode_Func>(found->second.mMaker());
            }
            // There are three cases. A plain procedure shows its arguments and no return type, a
            // function with a node shows both, and a function without a factory entry or node
            // leaves all four cells unwritten.
            if (!function || node) {
                if (node) c[kProcReturnType]->put_String(node->get_ResultTypeStr());
                c[kProcMinArgs]->put_UShort(procedure->get_MinArgsCount());
                c[kProcMaxArgs]->put_UShort(procedure->get_MaxArgsCount());
                c[kProcArguments]->put_String(procedure->get_ArgumentsDesc());
            }
            c[kProcDescription]->put_String(CustomText(procedure.get(), "COMMENT"));
            PutCustomPropertyCount(procedure.get(), c[kProcCustomCount]);
            c[kProcId]->put_Long(procedure->get_ID());
        }
        EndRow();
    }
    // As with the links, no cell pointer may outlive the run that made it.
    for (I_Value*& cell : mCells) cell = nullptr;
}

// ---- SHOW TYPES

namespace {

// Returns null, not an empty text, for a category without a name; CreateResult uses that to reject
// such types. maxIdents matters for enumerated types alone: 255 gives "vcEnumeratedType8", 65535
// gives "vcEnumeratedType16", and other values the plain name.
char const* CategoryText(std::uint32_t category, std::uint32_t maxIdents) {
    switch (category) {
        case tcIntegerType: return "vcIntegerType";
        case tcUIntegerType: return "vcUIntegerType";
        case tcRealType: return "vcRealType";
        case tcStringType: return "vcStringType";
        case tcDateType: return "vcDateType";
        case tcTimeType: return "vcTimeType";
        case tcDateTimeType: return "vcDateTimeType";
        case tcBinaryType: return "vcBinaryType";
        case tcCompositeType: return "vcCompositeType";
        case tcEnumeratedType:
            return maxIdents == 255 ? "vcEnumeratedType8" : maxIdents == 65535 ? "vcEnumeratedType16" : "vcEnumeratedType";
        case tcMoneyType: return "vcMoneyType";
        default: return nullptr;
    }
}

// ('a','b'), 'de':('x','y') ...: the identifiers, then each locale's.
String EnumerationText(I_Type_Enumerated const& type) {
    std::uint16_t const count = type.get_IdentCount();
    // Without this test an empty type would come out as ('') and look like a type with one empty
    // identifier.
    if (count == 0) return String();
    // The way to fetch an identifier is passed in, so the plain list and each locale's list share
    // one layout. For a and b the text grows from (' to ('a to ('a','b and is closed with ').
    auto list = [&](auto identAt) {
        String text("('");
        for (std::uint16_t i = 1; i <= count; ++i) {
            if (i > 1) text << "','";
            text << identAt(i);
        }
        return text << "')";
    };
    String text = list([&](std::uint16_t i) { return type.get_IdentAsString(i); });
    if (smart_ptr<StringList> locales = type.get_LocaleList())
        for (std::uint32_t l = 1; l <= locales->get_Count(); ++l) {
            // Each locale is listed with the type's own identifier count, so its list has as many
            // places as the first one.
            String const locale = locales->get_ItemAt(l);
            text << ", '" << locale << "':"
                 << list([&](std::uint16_t i) { return type.get_LocaleIdentAsString(locale, i); });
        }
    return text;
}

}  // namespace

smart_ptr<I_Node> Node_Show_Types::Clone() { return smart_ptr<I_Node>(new Node_Show_Types(*this)); }

void Node_Show_Types::DoDump(I_OStream& stream) {
    print(stream, "Show tables");
    stream.IndentRight();
    if (!mDatabaseName.isEmpty()) print(stream, mDatabaseName);
    stream.IndentLeft();
}

// Makes two passes over the types: the first only checks that each category has a name, the second
// writes the rows.
void Node_Show_Types::CreateResult(SqlEnvironment& env, Node_Explain*) {
    smart_ptr<I_DatabaseEx> db = ResolveDatabaseName(env, mDatabaseName);
    auto* face = static_cast<I_Database*>(db->QueryInterface(I_Database::kIID));
    // A category no listing names fails before anything is written.
    for (std::uint32_t i = 1; face && i <= face->get_TypeCount(); ++i)
        if (smart_ptr<I_Type> type = face->get_Type(i); type && !CategoryText(type->get_Category(), 0))
            throw xTypeError(0x96504);
    I_Value* id = AddColumn("fld_id", kTypeLong);
    I_Value* base = AddColumn("fld_base_type_name", kTypeString, true);
    I_Value* derived = AddColumn("fld_derived_types_id", kTypeString, true);
    I_Value* category = AddColumn("fld_category", kTypeString);
    I_Value* name = AddVarCharColumn("fld_name");
    I_Value* instantiable = AddColumn("fld_instantiable", kTypeBoolean, true);
    I_Value* final = AddColumn("fld_final", kTypeBoolean, true);
    I_Value* defaultValue = AddVarCharColumn("fld_default_value");
    I_Value* maxChars = AddColumn("fld_maxchars", kTypeLong);
    I_Value* specific = AddTextColumn("fld_specific_info", 128);
    for (std::uint32_t i = 1; face && i <= face->get_TypeCount(); ++i) {
        smart_ptr<I_Type> type = face->get_Type(i);
        if (!type) continue;
        BeginRow();
        id->put_Long(type->get_ID());
        // The base and derived cells are written only when there is something to show, so a type
        // without relatives leaves both as BeginRow set them up.
        if (smart_ptr<I_Type> of = type->get_BaseType()) base->put_String(of->get_TypeName());
        if (std::uint16_t const n = type->get_DerivedTypeCount()) {
            String names;
            for (std::uint16_t k = 1; k <= n; ++k) {
                // The comma goes before each name but the first, so derived types A and B give
                // "A,B".
                if (k > 1) names << ",";
                if (smart_ptr<I_Type> d = type->get_DerivedType(k)) names << d->get_TypeName();
            }
            derived->put_String(names);
        }
        // Stays 0 for types that are not enumerated. It has to be settled before the category is
        // written, because the category text of an enumerated type depends on it.
        std::uint32_t maxIdents = 0;
        if (type->get_Category() == tcEnumeratedType)
            if (auto* enumerated = static_cast<I_Type_Enumerated*>(type->QueryInterface(IID_I_Type_Enumerated))) {
                specific->put_String(EnumerationText(*enumerated));
                maxIdents = enumerated->get_MaxIdentCount();
            }
        // The first pass has already thrown for a category that gives null. It could pass 0 as the
        // second argument, since that value only chooses among the enumerated names and never
        // turns a name into null.
        category->put_String(CategoryText(type->get_Category(), maxIdents));
        name->put_String(type->get_TypeName());
        instantiable->put_Boolean(type->get_IsInstantiable());
        final->put_Boolean(type->get_IsFinal());
        defaultValue->put_String(type->get_DefaultValue());
        maxChars->put_Long(static_cast<int>(type->get_MaxChars()));
        EndRow();
    }
}

}  // namespace orx::zsql
