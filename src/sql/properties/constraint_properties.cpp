/*
 * Finds the table and the constraint that a property statement names, hands the constraint to the
 * base scope, and prints both names for dumps.
 */
#include "sql/properties/constraint_properties.h"

#include "expressions/dump_helpers.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "sql/name_resolution.h"
#include "sql/properties/property_groups.h"
#include "zshared/containers/st_value_changer.h"

namespace orx::zsql {

std::unique_ptr<PropertyScope> ConstraintPropertyScope::CopyUnresolved() const {
    // Only the names are passed on, so the copy must be resolved itself.
    return std::make_unique<ConstraintPropertyScope>(mTableName, mName);
}

void ConstraintPropertyScope::DumpOn(I_OStream& stream) const {
    print(stream, "Constraint");
    print(stream, mTableName);
    print(stream, mName);
}

void ConstraintPropertyScope::DumpShow(I_OStream& stream) const {
    print(stream, "Show_Property_Constraint");
    stream.IndentRight();
    print(stream, mTableName);
    print(stream, mName);
    stream.IndentLeft();
}

void ConstraintPropertyScope::Resolve(SqlEnvironment& env) {
    // Cleared first, so that a failed lookup leaves no object from an earlier run.
    mConstraint = nullptr;
    mTable = nullptr;
    I_DatabaseEx& db = StatementDatabase(env);
    {
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        mTable = ResolveTableName(env, db, mTableName);
    }
    // The table is dereferenced untested: a missing one has to end in an error in the lookup
    // above. Warnings are silenced for that lookup alone.
    mConstraint = ResolveConstraintName(env, *mTable, mName);
    TakeFaces(mConstraint.get(), false, false);
    RequireCustomProperties(get_Storable());
}

}  // namespace orx::zsql
