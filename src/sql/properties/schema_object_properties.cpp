/*
 * Answers property statements on sequences and user types. A scope starts with just a name;
 * Resolve looks the object up in the statement's database and holds it, and Read and AddRows then
 * use it, so they must not run before Resolve. Name lookup and dumping work without the object.
 * Built-in facts can be read but not assigned, and other names are passed on as custom properties.
 */
#include "sql/properties/schema_object_properties.h"

#include "database/i_database_ex.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/objects/type_checks.h"
#include "zshared/containers/st_value_changer.h"

namespace orx::zsql {

namespace {

// Codes for this file's own names. They must stay clear of 0 to 14, which all scopes share, and of
// kPropID (15), used in the same tables.
constexpr int kTemporary = 99;
constexpr int kInternal = 184;
constexpr int kCategory = 185;
constexpr int kName = 186;

constexpr PropertyName kSequenceNames[] = {{"ID", kPropID}, {"Temporary", kTemporary}};
constexpr PropertyName kTypeNames[] = {{"ID", kPropID}, {"Name", kName}, {"Internal", kInternal}, {"Category", kCategory}};

// Turns "not found" (-1) into the custom property code, so "temporary" gives 99 in the sequence
// table and "Color" gives 0.
int CodeOf(String const& name, std::span<PropertyName const> names) {
    int const code = FindPropertyCode(name, names);
    return code < 0 ? kCustomProperty : code;
}

}  // namespace

// ---- sequences ---------------------------------------------------------------------

std::unique_ptr<PropertyScope> SequencePropertyScope::CopyUnresolved() const {
    // Only the name is carried over; the copy holds no sequence and has to be resolved itself.
    return std::make_unique<SequencePropertyScope>(mName);
}

void SequencePropertyScope::DumpOn(I_OStream& stream) const { DumpScope(stream, "Sequence", mName); }

void SequencePropertyScope::DumpShow(I_OStream& stream) const {
    DumpShowScope(stream, "Show_Property_Sequence", mName);
}

void SequencePropertyScope::Resolve(SqlEnvironment& env) {
    I_DatabaseEx& db = StatementDatabase(env);
    {
        // Sets the warnings mode to 0 for the lookup. The inner block limits the changer's life to
        // that one call, so it is gone before the error below is thrown.
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        mSequence = db.get_Sequence(mName);
    }
    // The lookup reports a missing sequence as null; stopping here lets Read use mSequence without
    // testing it.
    if (!mSequence) throw xSequenceError(0x52501, mName);
    // Asks for the schema-storable face only, the one custom properties need; the localizable and
    // encryptable pointers become null.
    TakeFaces(mSequence.get(), false, false);
}

int SequencePropertyScope::SetCode(String const& name) const {
    // Any built-in name is refused, whatever its letter case: "id" finds 15 and throws, "Color"
    // finds -1 and is accepted as custom.
    if (FindPropertyCode(name, kSequenceNames) >= 0) RefuseAssignment();
    return kCustomProperty;
}

int SequencePropertyScope::GetCode(String const& name) const { return CodeOf(name, kSequenceNames); }

PropertyValue SequencePropertyScope::Read(int code, SqlEnvironment&) {
    switch (code) {
        case kPropID: return PropertyValue::Integer(mSequence->get_ID());
        case kTemporary: return PropertyValue::Flag(mSequence->get_IsTemporary());
        // Code 0 lands here as well: custom properties are not read through this function.
        default: return PropertyValue();
    }
}

// Goes through Read, so a listing and a single query give the same values.
void SequencePropertyScope::AddRows(PropertyRows& rows, SqlEnvironment& env) {
    AddBuiltInRow(rows, "ID", Read(kPropID, env));
    AddBuiltInRow(rows, "Temporary", Read(kTemporary, env));
}

// ---- user types --------------------------------------------------------------------

std::unique_ptr<PropertyScope> TypePropertyScope::CopyUnresolved() const {
    return std::make_unique<TypePropertyScope>(mName);
}

void TypePropertyScope::DumpOn(I_OStream& stream) const { DumpScope(stream, "Type", mName); }

void TypePropertyScope::DumpShow(I_OStream& stream) const { DumpShowScope(stream, "Show_Property_Type", mName); }

// Follows the same steps as for a sequence: quiet lookup, error on null, then the schema-storable
// face alone. mType keeps the object those faces belong to.
void TypePropertyScope::Resolve(SqlEnvironment& env) {
    I_DatabaseEx& db = StatementDatabase(env);
    {
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        mType = db.get_Type(mName);
    }
    if (!mType) throw xTypeError(0x96501, mName);
    TakeFaces(mType.get(), false, false);
}

// All four names in the type table are refused, including "Name", so a type cannot be renamed by
// setting a property.
int TypePropertyScope::SetCode(String const& name) const {
    if (FindPropertyCode(name, kTypeNames) >= 0) RefuseAssignment();
    return kCustomProperty;
}

int TypePropertyScope::GetCode(String const& name) const { return CodeOf(name, kTypeNames); }

PropertyValue TypePropertyScope::Read(int code, SqlEnvironment&) {
    switch (code) {
        case kPropID: return PropertyValue::Integer(mType->get_ID());
        case kName: return PropertyValue::Text(mType->get_TypeName());
        // Worked out from the type's category on each read, and given as 1 or 0.
        case kInternal: return PropertyValue::Flag(CheckTypeIsInternal(mType->get_Category()));
        case kCategory: return PropertyValue::Text(GetTypeCategoryName(mType));
        default: return PropertyValue();
    }
}

// A new built-in name needs an entry in kTypeNames, a case in Read and a row here; the three are
// not tied together.
void TypePropertyScope::AddRows(PropertyRows& rows, SqlEnvironment& env) {
    AddBuiltInRow(rows, "ID", Read(kPropID, env));
    AddBuiltInRow(rows, "Name", Read(kName, env));
    AddBuiltInRow(rows, "Internal", Read(kInternal, env));
    AddBuiltInRow(rows, "Category", Read(kCategory, env));
}

}  // namespace orx::zsql
