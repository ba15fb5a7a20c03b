/*
 * Gives the property statements access to a stored procedure. Resolve looks it up by name and
 * keeps it, and Read and AddRows then take their values from it. Resolve has to come first, as
 * Read uses mProcedure without testing it.
 */
#include "sql/properties/procedure_properties.h"

#include <string>

#include "database/i_database_ex.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "sql/properties/property_groups.h"
#include "zshared/containers/st_value_changer.h"

namespace orx::zsql {

namespace {

// Codes of this scope alone: GetCode hands them out and Read takes them back.
constexpr int kText = 90;
constexpr int kUDF = 91;

constexpr PropertyName kNames[] = {
    {"ID", kPropID}, {"Text", kText}, {"UDF", kUDF}, {"PropertyCount", kPropPropertyCount}};

}  // namespace

std::unique_ptr<PropertyScope> ProcedurePropertyScope::CopyUnresolved() const {
    return std::make_unique<ProcedurePropertyScope>(mName);
}

void ProcedurePropertyScope::DumpOn(I_OStream& stream) const { DumpScope(stream, "Procedure", mName); }

void ProcedurePropertyScope::DumpShow(I_OStream& stream) const {
    DumpShowScope(stream, "Show_Property_Procedure", mName);
}

void ProcedurePropertyScope::Resolve(SqlEnvironment& env) {
    I_DatabaseEx& db = StatementDatabase(env);
    {
        // The changer lives only in this inner block, so the mode is 0 for the look-up alone; a
        // missing procedure is reported by the exception below.
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        mProcedure = db.get_StoredProcedure(mName);
    }
    if (!mProcedure) throw xStoredProcedureError(0x92501, mName);
    TakeFaces(mProcedure.get(), false, false);
}

int ProcedurePropertyScope::SetCode(String const& name) const {
    // No built-in name can be set, PropertyCount included, so the only code ever returned is
    // kCustomProperty.
    if (FindPropertyCode(name, kNames) >= 0) RefuseAssignment();
    return kCustomProperty;
}

int ProcedurePropertyScope::GetCode(String const& name) const {
    int const code = FindPropertyCode(name, kNames);
    return code < 0 ? kCustomProperty : code;
}

PropertyValue ProcedurePropertyScope::Read(int code, SqlEnvironment&) {
    switch (code) {
        case kPropID: return PropertyValue::Integer(mProcedure->get_ID());
        case kText: return PropertyValue::Text(WithoutPasswords(mProcedure->get_Text()));
        case kUDF: return PropertyValue::Flag(mProcedure->get_IsUDF());
        case kPropPropertyCount: return PropertyValue::Integer(CustomCount(get_Storable()));
        default: return PropertyValue();
    }
}

void ProcedurePropertyScope::AddRows(PropertyRows& rows, SqlEnvironment& env) {
    // The values come through Read, so the text passes through WithoutPasswords here as well.
    // PropertyCount can be read by name but gets no row.
    AddBuiltInRow(rows, "ID", Read(kPropID, env));
    AddBuiltInRow(rows, "Text", Read(kText, env));
    AddBuiltInRow(rows, "UDF", Read(kUDF, env));
}

}  // namespace orx::zsql
