/*
 * Tries the actions of an ALTER TABLE on a result table filled with the real table's records, so
 * that a refusal arises there first. The constructor makes and fills the copy, the column methods
 * replay earlier actions on it, and the Try methods make a constraint over its records, so calls
 * have to follow the order of the statement's actions. Columns are found by name, and mDefaulted
 * remembers beside them which have a default. Exceptions from making a check, a key or a default
 * pass through Refuse or RefuseAsTable, which put the table's name where the copy's stood.
 */
#include "sql/definition/alter_probe.h"

#include <algorithm>

#include "fields/field_default.h"

#include <utility>
#include <vector>

#include "database/i_database_ex.h"
#include "fields/convert_data.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/process/process_settings.h"
#include "schema/i_constraint.h"
#include "sql/definition/column_rename_in_text.h"
#include "sql/definition/copy_refusal.h"
#include "sql/definition/node_references.h"
#include "sql/query/material_table.h"
#include "sql/sql_environment.h"
#include "zshared/containers/st_value_changer.h"
#include "zshared/system/property_container.h"
#include "zshared/values/field_types.h"

namespace orx::zsql {

namespace {

constexpr std::uint32_t kTypeSerial32 = 35;
constexpr std::uint32_t kTypeSerial64 = 36;

// One such column among those copied changes how every record of the copy is begun, and makes Fill
// offer each column to CopyBlobBytes before copying by value.
bool IsBlob(std::uint32_t type) { return type == kTypeBLOB || type == kTypePicture; }

}  // namespace

AlterProbe::AlterProbe(SqlEnvironment& env, I_TableEx& table, std::function<bool(I_FieldEx*)> const& wanted,
                       I_FieldEx* converted, Node_FieldDef* definition)
    : mUndo(env.get_Database()),
      mProbe(CreateResultTable(*env.get_Database(), std::vector<ResultColumn>{})),
      mTableName(table.get_Name()),
      mProbeName(mProbe->get_Name()) {
    // Registered in the database from here on: a failure must not leave it.
    try {
        Fill(env, table, wanted, converted, definition);
    } catch (...) {
        // A constructor that throws gets no destructor call, so the copy made by the initialisers
        // is dropped here and the failure passed on.
        Drop();
        throw;
    }
}

void AlterProbe::Drop() {
    DropResultTable(mProbe);
    // Nothing of the copy is left for a ROLLBACK to undo.
    try {
        // Drop runs in the destructor and in the constructor's handler: an exception leaving this
        // call would end the program in the one and hide the first failure in the other.
        mUndo.Made([] {});
    } catch (...) {
        // Then the ROLLBACK reads the database anew, as it would have.
    }
}

void AlterProbe::Fill(SqlEnvironment& env, I_TableEx& table, std::function<bool(I_FieldEx*)> const& wanted,
                      I_FieldEx* converted, Node_FieldDef* definition) {
    std::vector<std::pair<I_FieldEx*, I_FieldEx*>> copies;  // the table's field, the probe's
    bool blobs = false;
    for (std::uint16_t f = 1; f <= table.get_FieldCount(); ++f) {
        I_FieldEx* field = table.get_FieldEx(f);
        if (!field || (wanted && !wanted(field))) continue;
        // A computed column is copied as the values it gives; the converted
        // one is copied as it is, then converted as the table's will be.
        smart_ptr<I_PropertyContainer> props = field->get_IsMethod() ? nullptr : field->get_Properties();
        // Nullable whatever the table's field says, so that a NULL in any record has a place in
        // the copy.
        smart_ptr<I_FieldEx> copy = mProbe->CreateField(field->get_Name(), field->get_Type(), kFieldNullable, props);
        if (!copy) continue;
        if (HasDefault(*field)) mDefaulted.push_back(field->get_Name());
        // Until the records are in, mConverted points at the plain copy of the old column.
        if (field == converted && definition) mConverted = copy.get();
        copies.emplace_back(field, copy.get());
        blobs = blobs || IsBlob(field->get_Type()) || IsBlob(copy->get_Type());
    }
    smart_ptr<BitSet> records = table.SelectAllRecords();
    // Record number 0 ends the walk; without a record set the loop is not entered, so FindNext is
    // not reached on null.
    for (RecID id = records ? records->FindFirst() : 0; id != 0; id = records->FindNext(id)) {
        mProbe->SetBlank(blobs ? kValueAccessUpdate : kValueAccessNew);
        for (auto const& [from, to] : copies) {
            // True means the column is done for this record; otherwise it goes by value below.
            if (blobs && CopyBlobBytes(*from, id, *to)) continue;
            smart_ptr<I_Value> value = from->get_Value()->Clone(false);
            from->ReadValue(id, value.get());
            smart_ptr<I_Value> target = to->get_Value(kValueAccessNew);
            if (value->get_IsNull())
                target->put_IsNull(true);
            else
                target->Assign(*value);
        }
        mProbe->AddRecord();
    }
    // Convert carries over the values of existing records, so it has to wait until all are added.
    // If it cannot make the new column, mConverted becomes null and TryUnique does nothing.
    if (mConverted) mConverted = Convert(env, *mConverted, *definition);
}

// Converting price to a definition named cost makes probe_cost, fills it from price, drops price
// and renames probe_cost to cost. When the new column cannot be made, the old one stays and the
// answer is null.
I_FieldEx* AlterProbe::Convert(SqlEnvironment& env, I_FieldEx& column, Node_FieldDef& definition) {
    // Made under a name of its own, then given the column's place.
    smart_ptr<I_FieldEx> fresh = MakeColumn(env, String("probe_") << definition.mName, definition);
    if (!fresh) return nullptr;
    // The values as the table's conversion carries them: BLOB bytes on
    // either side as bytes (a BLOB's value is only its chain's number).
    bool const pointers = gOnChangeTypeZeroedObjectPtr &&
                          (column.get_Type() == kTypeObjectPtr || fresh->get_Type() == kTypeObjectPtr);
    // With the setting on, a pointer column turned into an integer one, or the reverse, holds NULL
    // in every record; with it off the values go through Convert_Data.
    if (pointers)
        FillByNull(fresh.get());
    else
        Convert_Data(fresh.get(), &column);
    // The old column goes before the renaming because the definition may keep its name. `column`
    // must not be used after this line.
    mProbe->DropField(&column);
    fresh->put_Name(definition.mName);
    return fresh.get();
}

AlterProbe::~AlterProbe() { Drop(); }

// A missing name is an ordinary answer here, tested by the callers as null, so the warnings mode
// is set to 0 during the lookup.
I_FieldEx* AlterProbe::get_Column(String const& name) const {
    StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
    return mProbe->get_Field(name);
}

// A serial column is made as the integers it holds, without its sequence,
// which only the statement itself may make.
smart_ptr<I_FieldEx> AlterProbe::MakeColumn(SqlEnvironment& env, String const& name, Node_FieldDef& definition) {
    std::uint32_t const type = definition.get_TypeCode();
    // Nullable: the settings of the definition are the run's to apply.
    std::uint16_t const flags = kFieldNullable;
    if (type == kTypeSerial32 || type == kTypeSerial64)
        return mProbe->CreateField(name, kTypeLLong, flags, nullptr);
    smart_ptr<PropertyContainer> props = definition.GetProperties(env);
    return mProbe->CreateField(name, type, flags, smart_ptr<I_PropertyContainer>(props.get()));
}

void AlterProbe::AddColumn(SqlEnvironment& env, Node_FieldDef& definition) {
    if (get_Column(definition.mName)) throw xFieldError(0x80501, definition.mName);
    // Noted from the definition alone, before the column is made, so it holds for a serial column
    // too, which returns early below.
    put_HasDefault(definition.mName, definition.mDefault != nullptr);
    smart_ptr<I_FieldEx> column = MakeColumn(env, definition.mName, definition);
    if (!column) return;
    std::uint32_t const type = definition.get_TypeCode();
    smart_ptr<BitSet> records = mProbe->SelectAllRecords();
    // Serial columns are numbered in record order, so three records get 1, 2 and 3, and no default
    // is looked at.
    if (type == kTypeSerial32 || type == kTypeSerial64) {
        smart_ptr<I_Value> value = column->get_Value()->Clone(false);
        long long n = 0;
        for (RecID id = records ? records->FindFirst() : 0; id != 0; id = records->FindNext(id)) {
            value->put_LLong(++n);
            column->WriteValue(id, value.get());
        }
        return;
    }
    try {
        definition.SetDefaultValue(*column);
    } catch (xException const& e) {
        // Has to be called within this handler, since it may rethrow the current exception with a
        // bare throw.
        RefuseAsTable(e);
    }
    smart_ptr<I_Value> value = column->get_DefaultValue();
    if (!value) return;
    for (RecID id = records ? records->FindFirst() : 0; id != 0; id = records->FindNext(id))
        column->WriteValue(id, value.get());
}

// A name the copy lacks drops nothing, but its entry among the defaults is still removed.
void AlterProbe::DropColumn(String const& name) {
    if (I_FieldEx* column = get_Column(name)) mProbe->DropField(column);
    put_HasDefault(name, false);
}

// Letter case is ignored whatever the database's rule for names, so Price and PRICE share one
// entry.
bool AlterProbe::get_HasDefault(String const& name) const {
    return std::any_of(mDefaulted.begin(), mDefaulted.end(), [&](String const& n) { return n.caseCompare(name) == 0; });
}

void AlterProbe::put_HasDefault(String const& name, bool has) {
    // Removing the name first keeps a single entry however often a default is set.
    mDefaulted.erase(std::remove_if(mDefaulted.begin(), mDefaulted.end(),
                                    [&](String const& n) { return n.caseCompare(name) == 0; }),
                     mDefaulted.end());
    if (has) mDefaulted.push_back(name);
}

void AlterProbe::RenameColumn(String const& name, String const& newName) {
    I_FieldEx* column = get_Column(name);
    if (!column) return;
    // Finding the same column again is allowed, which lets price be renamed to Price.
    if (I_FieldEx* other = get_Column(newName); other && other != column) throw xFieldError(0x80501, newName);
    column->put_Name(newName);
    // Read before it is cleared, and cleared before it is set: for price renamed to Price both
    // names match the same entry, and clearing last would lose the default.
    bool const has = get_HasDefault(name);
    put_HasDefault(name, false);
    put_HasDefault(newName, has);
}

void AlterProbe::ConvertColumn(SqlEnvironment& env, String const& name, Node_FieldDef& definition) {
    I_FieldEx* column = get_Column(name);
    if (!column) return;
    // Tested before Convert, so a taken name leaves the copy as it was.
    if (I_FieldEx* other = get_Column(definition.mName); other && other != column)
        throw xFieldError(0x80501, definition.mName);
    Convert(env, *column, definition);
    // The old default does not carry over: the column has one afterwards only if the definition
    // writes it. The old name is cleared first because the new one may equal it.
    put_HasDefault(name, false);
    put_HasDefault(definition.mName, definition.mDefault != nullptr);
}

// Rebuilds constraint errors with the table's name and the constraint name the caller passes,
// which for a key differs from the one used on the copy. Other codes go to RefuseAsTable, so this
// too must run inside the handler of `e`.
void AlterProbe::Refuse(xException const& e, String const& constraint, String const& column) const {
    std::uint32_t const code = e.get_ErrorCode();
    if (code == 0x23504)
        throw xConstraintError(code, mTableName, constraint, e.get_Arg(2) ? String(e.get_Arg(2)) : String("CHECK"));
    if (code == 0x23503 || code == 0x23508)
        throw xConstraintError(code, String(mTableName) << "." << column, constraint);
    RefuseAsTable(e);
}

void AlterProbe::RefuseAsTable(xException const& e) const { RefuseNamingTable(e, mProbeName, mTableName); }

void AlterProbe::TryCheck(String const& name, String text, bool caseSensitive) {
    // A condition such as orders.qty > 0 would not name the copy's column, so the qualifier is
    // turned into the copy's name first.
    text = RenameQualifierInText(text, mTableName, mProbeName, caseSensitive);
    smart_ptr<PropertyContainer> props(new PropertyContainer);
    props->Add(new Prop_MethodSql(text));
    try {
        mProbe->CreateConstraint(name, kConstraint_Check, true, smart_ptr<I_PropertyContainer const>(props.get()));
    } catch (xException const& e) {
        Refuse(e, name, String());
    }
}

void AlterProbe::TryUnique(String const& name) {
    if (!mConverted) return;
    smart_ptr<PropertyContainer> props(new PropertyContainer);
    props->Add(new Prop_Unique(smart_ptr<I_Unknown>(mConverted)));
    try {
        mProbe->CreateConstraint(name, kConstraint_Unique, true, smart_ptr<I_PropertyContainer const>(props.get()));
    } catch (xException const& e) {
        Refuse(e, name, mConverted->get_Name());
    }
}

void AlterProbe::TryConstraint(SqlEnvironment& env, Node_Tbl_Constraint& constraint) {
    I_DatabaseEx* db = env.get_Database();
    bool const caseSensitive = db && db->get_IdentsCaseSensitive();
    if (auto* check = dynamic_cast<Node_Tbl_Constraint_Check*>(&constraint)) {
        TryCheck(constraint.get_Name(), check->get_Text(), caseSensitive);
        return;
    }
    if (auto* reference = dynamic_cast<Node_Tbl_Constraint_Reference*>(&constraint)) {
        // A reference without a specification is passed over; otherwise the specification does its
        // own trying on the copy.
        if (Node_Tbl_References_Specification* spec = reference->get_Spec()) spec->TryOn(env, *mProbe);
        return;
    }
    auto* keyed = dynamic_cast<Node_Tbl_Constraint_Keyed*>(&constraint);
    // An index refuses no record.
    if (!keyed || keyed->get_Kind() == kConstraint_Index) return;
    // Made by the node itself over the copy's columns of the names.
    // Under a name of the copy's: the table's own may still hold the name
    // (an earlier action of the statement frees it).
    I_TableEx* table = keyed->get_Table();
    String const name = constraint.get_Name();
    struct StTable {
        Node_Tbl_Constraint& node;
        I_TableEx* table;
        String name;
        // Runs on return and on an exception alike, so the node has its own table and name again
        // when the statement executes it for real.
        ~StTable() {
            node.put_Table(table);
            node.put_Name(name);
        }
    } back{constraint, table, name};
    constraint.put_Table(mProbe.get());
    // A constraint without a name stays without one here.
    if (!name.isEmpty()) constraint.put_Name(String(mProbeName) << "_key");
    try {
        constraint.ExecuteSql(env, nullptr);
    } catch (xException const& e) {
        // Refuses with the saved name, not the copy's. For a key over (a, b) only the first column
        // is given, so a duplicate is reported for the table's column a.
        Refuse(e, name, keyed->get_ColumnCount() > 0 ? keyed->get_Column(1) : String());
    }
}

}  // namespace orx::zsql
