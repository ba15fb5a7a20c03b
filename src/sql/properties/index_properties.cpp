/*
 * Finds an index or an index style by name in the statement's database and answers its read-only
 * built-in properties. Both scopes work alike: Resolve looks the object up and holds it, GetCode
 * turns a property name into a code, and Read answers that code. Resolve must have succeeded
 * before Read or AddRows, which use the held pointer unchecked, while SetCode needs only the table
 * of names.
 */
#include "sql/properties/index_properties.h"

#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "sql/sql_environment.h"
#include "zshared/containers/st_value_changer.h"
#include "zshared/system/i_index_style.h"

namespace orx::zsql {

namespace {

constexpr int kID = kPropID;
constexpr int kTemporary = 99;

constexpr PropertyName kIndexNames[] = {{"ID", kID}};
constexpr PropertyName kStyleNames[] = {{"ID", kID}, {"Temporary", kTemporary}};

}  // namespace

// ---- index -------------------------------------------------------------------------

IndexPropertyScope::~IndexPropertyScope() = default;

// Copies the name and not the index found, so the copy has to be resolved before it is read.
std::unique_ptr<PropertyScope> IndexPropertyScope::CopyUnresolved() const {
    return std::make_unique<IndexPropertyScope>(mName);
}

void IndexPropertyScope::DumpOn(I_OStream& stream) const { DumpScope(stream, "Index", mName); }

void IndexPropertyScope::DumpShow(I_OStream& stream) const {
    DumpShowScope(stream, "Show_Property_Index", mName);
}

void IndexPropertyScope::Resolve(SqlEnvironment& env) {
    I_DatabaseEx& db = StatementDatabase(env);
    {
        // Warnings are off only for the lookup. The inner block restores the mode before the check
        // below, so a missing index is reported by the exception alone.
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        mIndex = db.get_Index(mName);
    }
    if (!mIndex) throw xIndexError(0x83507, mName);
    TakeFaces(mIndex.get(), false, false);
}

// "ID" is refused as an assignment. Any other name passes as kCustomProperty without an error from
// this method.
int IndexPropertyScope::SetCode(String const& name) const {
    if (FindPropertyCode(name, kIndexNames) >= 0) RefuseAssignment();
    return kCustomProperty;
}

int IndexPropertyScope::GetCode(String const& name) const {
    int const code = FindPropertyCode(name, kIndexNames);
    return code < 0 ? kCustomProperty : code;
}

PropertyValue IndexPropertyScope::Read(int code, SqlEnvironment&) {
    return code == kID ? PropertyValue::Integer(mIndex->get_ID()) : PropertyValue();
}

// Goes through Read, so SHOW and GET cannot differ on the value.
void IndexPropertyScope::AddRows(PropertyRows& rows, SqlEnvironment& env) { AddBuiltInRow(rows, "ID", Read(kID, env)); }

// ---- index style -------------------------------------------------------------------

IndexStylePropertyScope::~IndexStylePropertyScope() = default;

std::unique_ptr<PropertyScope> IndexStylePropertyScope::CopyUnresolved() const {
    return std::make_unique<IndexStylePropertyScope>(mName);
}

void IndexStylePropertyScope::DumpOn(I_OStream& stream) const { DumpScope(stream, "IndexStyle", mName); }

void IndexStylePropertyScope::DumpShow(I_OStream& stream) const {
    DumpShowScope(stream, "Show_Property_IndexStyle", mName);
}

void IndexStylePropertyScope::Resolve(SqlEnvironment& env) {
    I_DatabaseEx& db = StatementDatabase(env);
    {
        // As for an index, the warnings mode is back in place before a missing style throws.
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        mStyle = db.get_IndexStyle(mName);
    }
    if (!mStyle) throw xIndexStyleError(0x83507, mName);
    TakeFaces(mStyle.get(), false, false);
}

int IndexStylePropertyScope::SetCode(String const& name) const {
    if (FindPropertyCode(name, kStyleNames) >= 0) RefuseAssignment();
    return kCustomProperty;
}

// An unknown name gives a negative code from the table search, which is turned into
// kCustomProperty here; Read is meant for the codes of the table and gives NULL for others.
int IndexStylePropertyScope::GetCode(String const& name) const {
    int const code = FindPropertyCode(name, kStyleNames);
    return code < 0 ? kCustomProperty : code;
}

PropertyValue IndexStylePropertyScope::Read(int code, SqlEnvironment&) {
    switch (code) {
        case kID: return PropertyValue::Integer(mStyle->get_ID());
        case kTemporary: return PropertyValue::Flag(mStyle->get_IsTemporary());
        default: return PropertyValue();
    }
}

void IndexStylePropertyScope::AddRows(PropertyRows& rows, SqlEnvironment& env) {
    AddBuiltInRow(rows, "ID", Read(kID, env));
    AddBuiltInRow(rows, "Temporary", Read(kTemporary, env));
}

}  // namespace orx::zsql
