/*
 * Builds the rows of SHOW CONSTRAINTS, SHOW CHECKS and SHOW INDEXES from the live schema objects
 * of one table. Each run resolves the table through the shared base class before it adds a column,
 * so an unknown name fails with no result begun and schema changes between runs are seen.
 * Constraints are reached through an interface that the table may lack, in which case the
 * constraint listings are empty and the index listing names no constraint. The index listing also
 * keeps its cells in a member array, which CreateResult fills, MakeRow writes through and
 * CreateResult clears at the end.
 */
#include "sql/show/node_show_table_objects.h"

#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "fields/field_imp.h"
#include "fields/i_field_ex.h"
#include "fields/i_fld_string.h"
#include "indexes/i_index.h"
#include "kernel/logs/log_modes.h"
#include "schema/constraints/i_check_text.h"
#include "schema/i_constraint.h"
#include "sql/name_resolution.h"
#include "storage/fields/i_fld_storage.h"
#include "tables/index_upkeep/compound_index_items.h"
#include "tables/constraints/i_constrainable.h"
#include "zshared/containers/st_value_changer.h"
#include "zshared/values/field_types.h"

namespace orx::zsql {

namespace {

// Null when the table does not offer the interface; the loops over constraints test for that in
// their condition. The cast relies on the identifier asked for belonging to the very type cast to.
I_Constrainable* ConstraintsOf(I_TableEx& table) {
    return static_cast<I_Constrainable*>(table.QueryInterface(I_Constrainable::kIID));
}

// Returns null for a kind not listed; the caller then leaves the cell unwritten. With no default
// branch, a compiler can warn when the enumeration gains a kind.
char const* ConstraintKindText(EConstraintKind kind) {
    switch (kind) {
        case kConstraint_PrimaryKey: return "Primary Key";
        case kConstraint_Unique: return "Unique";
        case kConstraint_Check: return "Check";
        case kConstraint_ForeignKey: return "Foreign Key";
        case kConstraint_Index: return "Index";
    }
    return nullptr;
}

}  // namespace

Node_Show_TableObjects::Node_Show_TableObjects(String tableName, String databaseName)
    : mTableName(std::move(tableName)), mDatabaseName(std::move(databaseName)) {}

Node_Show_TableObjects::Node_Show_TableObjects(Node_Show_TableObjects const& other)
    : Node_Show(other), mTableName(other.mTableName), mDatabaseName(other.mDatabaseName) {}

void Node_Show_TableObjects::DumpTitle(I_OStream& stream, char const* title) {
    print(stream, title);
    stream.IndentRight();
    if (!mTableName.isEmpty()) print(stream, mTableName);
    stream.IndentLeft();
}

// The warning mode is changed for both lookups and goes back when the method returns or throws.
// The table is returned and not stored, so the caller's pointer is what holds it during the run.
smart_ptr<I_TableEx> Node_Show_TableObjects::ResolveTable(SqlEnvironment& env) {
    StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
    smart_ptr<I_DatabaseEx> db = ResolveDatabaseName(env, mDatabaseName);
    return ResolveTableName(env, *db, mTableName);
}

// ---- SHOW CONSTRAINTS

smart_ptr<I_Node> Node_Show_Constraints::Clone() { return smart_ptr<I_Node>(new Node_Show_Constraints(*this)); }

void Node_Show_Constraints::DoDump(I_OStream& stream) { DumpTitle(stream, "Show constraints"); }

void Node_Show_Constraints::CreateResult(SqlEnvironment& env, Node_Explain*) {
    smart_ptr<I_TableEx> table = ResolveTable(env);
    I_Value* name = AddVarCharColumn("fld_name");
    I_Value* kind = AddVarCharColumn("fld_kind");
    I_Value* fieldNames = AddVarCharColumn("fld_field_names");
    I_Value* enabled = AddColumn("fld_enabled", kTypeBoolean);
    I_Value* tableLevel = AddColumn("fld_table_level", kTypeBoolean);
    I_Value* temporary = AddColumn("fld_tmp", kTypeBoolean);
    I_Value* indexName = AddVarCharColumn("fld_index_name");
    I_Constrainable* owner = ConstraintsOf(*table);
    // Constraints are numbered from 1. An empty slot is skipped without a row, so there may be
    // fewer rows than the count says.
    for (std::uint16_t i = 1; owner && i <= owner->get_ConstraintCount(); ++i) {
        smart_ptr<I_Constraint> constraint = owner->get_Constraint(i);
        if (!constraint) continue;
        BeginRow();
        name->put_String(constraint->get_Name());
        if (char const* text = ConstraintKindText(constraint->get_Kind())) kind->put_String(text);
        String fields;
        for (std::uint16_t k = 1; k <= constraint->get_FieldCount(); ++k) {
            I_FieldEx* field = constraint->get_FieldEx(k);
            // The separator depends on the position and not on what was written, so a field that
            // cannot be had keeps its place: a, missing, c gives "a, , c".
            if (k > 1) fields << ", ";
            if (field) fields << field->get_Name();
        }
        fieldNames->put_String(fields);
        enabled->put_Boolean(constraint->get_Enabled());
        // Level 1 is the table level; any other level shows as false.
        tableLevel->put_Boolean(constraint->get_Level() == 1);
        temporary->put_Boolean(constraint->get_IsTemporary());
        // A constraint without an index leaves this cell unwritten.
        if (smart_ptr<I_Index> index = constraint->get_Index()) indexName->put_String(index->get_Name());
        EndRow();
    }
}

// ---- SHOW CHECKS

smart_ptr<I_Node> Node_Show_Checks::Clone() { return smart_ptr<I_Node>(new Node_Show_Checks(*this)); }

void Node_Show_Checks::DoDump(I_OStream& stream) { DumpTitle(stream, "Show Checks"); }

void Node_Show_Checks::CreateResult(SqlEnvironment& env, Node_Explain*) {
    smart_ptr<I_TableEx> table = ResolveTable(env);
    I_Value* name = AddVarCharColumn("fld_name");
    I_Value* enabled = AddColumn("fld_enabled", kTypeBoolean);
    I_Value* tableLevel = AddColumn("fld_table_level", kTypeBoolean);
    I_Value* temporary = AddColumn("fld_tmp", kTypeBoolean);
    I_Value* text = AddVarCharColumn("fld_text");
    I_Constrainable* owner = ConstraintsOf(*table);
    for (std::uint16_t i = 1; owner && i <= owner->get_ConstraintCount(); ++i) {
        smart_ptr<I_Constraint> constraint = owner->get_Constraint(i);
        // The kind is tested before BeginRow, so constraints of other kinds leave no half-made
        // row.
        if (!constraint || constraint->get_Kind() != kConstraint_Check) continue;
        BeginRow();
        name->put_String(constraint->get_Name());
        enabled->put_Boolean(constraint->get_Enabled());
        tableLevel->put_Boolean(constraint->get_Level() == 1);
        temporary->put_Boolean(constraint->get_IsTemporary());
        // The condition's text comes from a separate interface; a check constraint that does not
        // implement it still gets its row, with the text cell unwritten.
        if (auto const* check = dynamic_cast<I_CheckText const*>(constraint.get())) text->put_String(check->get_Text());
        EndRow();
    }
}

// ---- SHOW INDEXES

namespace {

// Positions in mCells, from 0 to kSize at 9, which fills the array's ten places exactly. A new
// entry needs a larger array in the header as well as its own AddColumn call. The order of columns
// in the result comes from those calls, not from this list.
enum IndexCell {
    kName, kFieldName, kUnique, kIndexType, kValid, kDistinct, kByWords, kForceIndexed, kConstraintName, kSize
};

}  // namespace

smart_ptr<I_Node> Node_Show_Indexes::Clone() { return smart_ptr<I_Node>(new Node_Show_Indexes(*this)); }

void Node_Show_Indexes::DoDump(I_OStream& stream) { DumpTitle(stream, "Show indexes"); }

void Node_Show_Indexes::CreateResult(SqlEnvironment& env, Node_Explain*) {
    smart_ptr<I_TableEx> table = ResolveTable(env);
    mCells[kName] = AddVarCharColumn("fld_name");
    mCells[kFieldName] = AddVarCharColumn("fld_field_name");
    mCells[kUnique] = AddColumn("fld_unique", kTypeBoolean);
    mCells[kIndexType] = AddVarCharColumn("fld_index_type");
    mCells[kValid] = AddColumn("fld_valid", kTypeBoolean);
    mCells[kDistinct] = AddColumn("fld_distinct_values_count", kTypeULong);
    mCells[kByWords] = AddColumn("fld_index_by_words", kTypeBoolean);
    mCells[kForceIndexed] = AddColumn("fld_force_indexed", kTypeBoolean);
    mCells[kConstraintName] = AddVarCharColumn("fld_constraint_name");
    mCells[kSize] = AddColumn("fld_size", kTypeULLong);
    I_Constrainable* owner = ConstraintsOf(*table);
    for (std::uint16_t i = 1; i <= table->get_FieldCount(); ++i) {
        I_FieldEx* field = table->get_FieldEx(i);
        // Fields come first, in table order, and only indexed ones. A field whose storage or index
        // cannot be had is passed over without a row.
        if (!field || !field->get_Indexed()) continue;
        smart_ptr<I_FldStorage> storage = field->get_Storage();
        smart_ptr<I_Index> index = storage ? storage->get_IndexFile(true) : nullptr;
        if (index) MakeRow(owner, field, *index);
    }
    // Passing null for the field is what marks a compound index to MakeRow.
    for (std::uint32_t j = 1; j <= table->get_CompoundIndexCount(); ++j)
        if (I_Index* index = table->get_CompoundIndex(j)) MakeRow(owner, nullptr, *index);
    // The loop variable is a reference, so the array itself is cleared. The pointers belong to
    // this run's result; left in place they would also be carried along when Clone copies the
    // node.
    for (I_Value*& cell : mCells) cell = nullptr;
}

// Expects mCells to have been filled by CreateResult in the same run. The owner may be null, and
// so may the field.
void Node_Show_Indexes::MakeRow(I_Constrainable* owner, I_FieldEx* field, I_Index& index) {
    BeginRow();
    I_Value** c = mCells;
    c[kName]->put_String(index.get_Name());
    if (field) {
        c[kFieldName]->put_String(field->get_Name());
    } else {
        // A compound index has no single field, so the cell lists the fields it is made of.
        String list;
        FieldsToList(index, list, true);
        c[kFieldName]->put_String(list);
    }
    c[kUnique]->put_Boolean(index.get_IsUnique());
    c[kIndexType]->put_String(index.get_IsHashed() ? "Hash" : "Normal");
    c[kValid]->put_Boolean(index.get_IsGood());
    c[kDistinct]->put_ULong(index.get_DistinctValuesCount());
    // Null for a compound index and for a field without the string interface; both show false for
    // indexing by words.
    auto* text = field ? static_cast<I_FldString*>(field->QueryInterface(I_FldString::kIID)) : nullptr;
    c[kByWords]->put_Boolean(text && text->get_IndexByWords());
    // A dynamic_cast of a null pointer gives null, so a compound index needs no test of its own
    // here and shows false.
    auto const* own = dynamic_cast<Field_Imp const*>(field);
    c[kForceIndexed]->put_Boolean(own && own->get_ForceIndexed());
    String served;
    for (std::uint16_t i = 1; owner && i <= owner->get_ConstraintCount(); ++i) {
        smart_ptr<I_Constraint> constraint = owner->get_Constraint(i);
        // Compares addresses, not names: a constraint is listed only if it uses this very index
        // object. Several may share one, and two named pk and uq would give "pk, uq"; none leaves
        // the text empty. The constraints are scanned anew for each row.
        if (!constraint || constraint->get_Index().get() != &index) continue;
        if (!served.isEmpty()) served << ", ";
        served << constraint->get_Name();
    }
    c[kConstraintName]->put_String(served);
    c[kSize]->put_ULLong(index.get_Size());
    EndRow();
}

}  // namespace orx::zsql
