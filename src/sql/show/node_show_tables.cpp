/*
 * Builds the result of SHOW TABLES by walking the live database object rather than stored
 * catalogue rows. CreateResult resolves the database name, declares the columns, then fills one
 * row at a time through the value pointers those declarations returned. Tables and views share a
 * single column layout, so each loop writes just the columns that apply to its kind of object. The
 * node itself keeps nothing but the name it was given, so a clone can run on its own and resolves
 * that name afresh.
 */
#include "sql/show/node_show_tables.h"

#include <vector>

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "database/i_view.h"
#include "expressions/dump_helpers.h"
#include "kernel/objects/name_checks.h"
#include "schema/i_constraint.h"
#include "sql/name_resolution.h"
#include "sql/query/view_query.h"
#include "storage/tables/i_table_storage.h"
#include "tables/constraints/i_constrainable.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/values/field_types.h"

namespace orx::zsql {

Node_Show_Tables::Node_Show_Tables(String databaseName) : mDatabaseName(std::move(databaseName)) {}

Node_Show_Tables::Node_Show_Tables(Node_Show_Tables const& other)
    : Node_Show(other), mDatabaseName(other.mDatabaseName) {}

smart_ptr<I_Node> Node_Show_Tables::Clone() { return smart_ptr<I_Node>(new Node_Show_Tables(*this)); }

void Node_Show_Tables::DoDump(I_OStream& stream) {
    print(stream, "Show tables");
    stream.IndentRight();
    if (!mDatabaseName.isEmpty()) print(stream, mDatabaseName);
    stream.IndentLeft();
}

// The order of the AddColumn calls is the column order of the result. The returned pointers are
// reused for every row, so each put between BeginRow and EndRow writes into the current row.
void Node_Show_Tables::CreateResult(SqlEnvironment& env, Node_Explain*) {
    // The smart pointer holds the database for as long as both loops read from it.
    smart_ptr<I_DatabaseEx> db = ResolveDatabaseName(env, mDatabaseName);
    I_Value* type = AddColumn("fld_type", kTypeString);
    I_Value* name = AddVarCharColumn("fld_name");
    I_Value* id = AddColumn("fld_id", kTypeLong);
    I_Value* locale = AddColumn("fld_locale", kTypeString);
    I_Value* encoding = AddColumn("fld_encoding", kTypeString);
    I_Value* fieldCount = AddColumn("fld_field_count", kTypeULong);
    I_Value* linkCount = AddColumn("fld_link_count", kTypeULong);
    I_Value* recordCount = AddColumn("fld_record_count", kTypeULong);
    I_Value* physicalCount = AddColumn("fld_physicalrecord_count", kTypeULong);
    I_Value* text = AddTextColumn("fld_text", 256);
    I_Value* kind = AddColumn("fld_kind", kTypeShort);
    I_Value* kindText = AddColumn("fld_kind_str", kTypeString);
    I_Value* storageType = AddColumn("fld_storage_type", kTypeString);
    I_Value* encrypted = AddColumn("fld_encrypted", kTypeBoolean, true);
    I_Value* structure = AddColumn("fld_structure_encrypted", kTypeBoolean, true);
    I_Value* requiresKey = AddColumn("fld_requires_encryption_key", kTypeBoolean, true);
    I_Value* customCount = AddColumn("fld_custom_property_count", kTypeULong, true);
    I_Value* triggerCount = AddColumn("fld_trigger_count", kTypeULong);
    I_Value* methodCount = AddColumn("fld_method_count", kTypeULong);
    I_Value* uniqueCount = AddColumn("fld_unique_count", kTypeULong);
    I_Value* checkCount = AddColumn("fld_check_count", kTypeULong);

    // The count is read at each step: the result table itself is one of
    // the tables of the statement's database.
    for (std::uint32_t i = 1; i <= db->get_TableCount(); ++i) {
        // Table indexes start at 1; an index that yields no table is skipped.
        smart_ptr<I_TableEx> table = db->get_TableEx(i);
        if (!table) continue;
        String tableName = table->get_Name();
        // The empty check comes first so that reading the first character is valid. A name such as
        // "orders" stops at the '#' test and is listed unchanged; one starting with '#' is listed
        // only if the call accepts it.
        if (!tableName.isEmpty() && tableName[0] == u'#' && !Build_VisibleName_From_RealName_For_LocalTmpTable(tableName))
            continue;
        // The row starts after the skips, so a table left out leaves no partly filled row behind.
        BeginRow();
        type->put_String("TABLE");
        name->put_String(tableName);
        id->put_Long(static_cast<int>(table->get_ID()));
        if (auto* local = static_cast<I_Localizable*>(table->QueryInterface(IID_I_Localizable))) {
            locale->put_String(local->get_LocaleName());
            encoding->put_String(local->get_StorageEncoding());
        }
        fieldCount->put_ULong(table->get_FieldCount());
        linkCount->put_ULong(table->get_LinkCount());
        recordCount->put_ULong(table->get_RecordCount());
        physicalCount->put_ULong(table->get_PhysicalRecordCount());
        // Without a storage object the kind and storage type columns are not written for this row.
        if (smart_ptr<I_TableStorage> storage = table->get_Storage()) {
            auto const tableKind = static_cast<std::uint32_t>(storage->get_TableKind());
            kind->put_Short(static_cast<short>(tableKind));
            // The number goes into fld_kind even when there is no word for it; the text column is
            // then not written.
            if (char const* word = TableKindText(tableKind)) kindText->put_String(word);
            if (char const* word = StorageTypeText(static_cast<std::uint32_t>(storage->get_StorageType())))
                storageType->put_String(word);
        }
        PutEncryption(table.get(), encrypted, structure, requiresKey);
        PutCustomPropertyCount(table.get(), customCount);
        triggerCount->put_ULong(table->get_TriggerCount());
        methodCount->put_ULong(table->get_MethodCount());
        // Fresh counters for each table: one with no constraints, or without the constraint
        // interface, reports 0 in both columns.
        std::uint32_t uniques = 0;
        std::uint32_t checks = 0;
        if (auto* owner = static_cast<I_Constrainable*>(table->QueryInterface(I_Constrainable::kIID))) {
            for (std::uint16_t k = 1; k <= owner->get_ConstraintCount(); ++k) {
                smart_ptr<I_Constraint> constraint = owner->get_Constraint(k);
                if (!constraint) continue;
                // Other kinds count in neither column: two unique constraints, one check and one
                // of another kind give 2 and 1.
                if (constraint->get_Kind() == kConstraint_Unique) ++uniques;
                if (constraint->get_Kind() == kConstraint_Check) ++checks;
            }
        }
        uniqueCount->put_ULong(uniques);
        checkCount->put_ULong(checks);
        EndRow();
    }
    // Views are reached through the I_Database interface; if it is not offered, the loop condition
    // fails at once and the result has tables only.
    auto* face = static_cast<I_Database*>(db->QueryInterface(I_Database::kIID));
    for (std::uint32_t i = 1; face && i <= face->get_ViewCount(); ++i) {
        smart_ptr<I_View> view = face->get_View(i);
        if (!view) continue;
        BeginRow();
        type->put_String("VIEW");
        name->put_String(view->get_Name());
        id->put_Long(view->get_ID());
        // The column list written in the view's text, when it has one.
        String query;
        std::vector<String> viewColumns;
        // Only the column names are used here, not the query. The vector is new for each view, so
        // two names give a field count of 2 and none gives 0.
        SplitViewText(view->get_Text(), query, viewColumns);
        fieldCount->put_ULong(static_cast<std::uint32_t>(viewColumns.size()));
        // Only view rows fill fld_text; the table loop never writes it.
        text->put_String(view->get_Text());
        PutCustomPropertyCount(view.get(), customCount);
        triggerCount->put_ULong(view->get_TriggerCount());
        methodCount->put_ULong(0);
        EndRow();
    }
}

}  // namespace orx::zsql
