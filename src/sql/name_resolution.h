// Names written in statements turned into the schema objects they denote.
// Each resolver takes the name as written, or, when it names a parameter
// or variable of the statement ("@@x", "@x", a parameter of the
// environment or its parents) whose value is not NULL, that value's text.
// Names carry no database qualifier: a resolver looks only in the database
// or table it is given, with that object's own case rule.
#pragma once

#include <cstdint>

#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

#include "database/i_database_ex.h"
#include "indexes/i_index.h"
#include "links/i_link.h"
#include "schema/i_constraint.h"
#include "schema/i_sequence.h"
#include "schema/i_stored_procedure.h"
#include "schema/i_type.h"
#include "kernel/objects/i_trigger.h"
#include "tables/i_table_ex.h"
#include "zshared/system/i_index_style.h"
#include "zshared/values/i_value.h"

namespace orx {
class I_FieldEx;
class I_View;
}  // namespace orx

namespace orx::zsql {

class SqlEnvironment;

// The text the statement means by `name`: a non-NULL parameter's value, else the name.
String ResolveParamName(SqlEnvironment& env, String const& name);

// An empty name: the environment's database; else the registered database
// of the name. None: xDBError 0x51504 with the name looked up (empty for the
// environment's).
smart_ptr<I_DatabaseEx> ResolveDatabaseName(SqlEnvironment& env, String const& name);
void ResolveTableOrViewName(SqlEnvironment& env, String const& name, I_TableEx** table, I_View** view);
// xConstraintError 0x2350C with the table's and the constraint's name.
smart_ptr<I_Constraint> ResolveConstraintName(SqlEnvironment& env, I_TableEx& table, String const& name);

// Each refuses a closed database with xOSFileError 0x59505 (its location)
// before any lookup, and a name it does not find with its own class and
// code, the name looked up as the argument.
smart_ptr<I_TableEx> ResolveTableName(SqlEnvironment& env, I_DatabaseEx& db, String const& name);    // 0x70503
smart_ptr<I_Link> ResolveLinkName(SqlEnvironment& env, I_DatabaseEx& db, String const& name);        // 0x81502
smart_ptr<I_StoredProcedure> ResolveSPName(SqlEnvironment& env, I_DatabaseEx& db, String const& name);  // 0x92501
smart_ptr<I_Trigger> ResolveTriggerName(SqlEnvironment& env, I_DatabaseEx& db, String const& name);  // 0x91501
smart_ptr<I_IndexStyle> ResolveIndexStyleName(SqlEnvironment& env, I_DatabaseEx& db, String const& name);  // 0x83507
smart_ptr<I_Index> ResolveIndexName(SqlEnvironment& env, I_DatabaseEx& db, String const& name);      // 0x83507
smart_ptr<I_Sequence> ResolveSequenceName(SqlEnvironment& env, I_DatabaseEx& db, String const& name);  // 0x52501
smart_ptr<I_Type> ResolveTypeName(SqlEnvironment& env, I_DatabaseEx& db, String const& name);        // 0x96501

// The file extension of the server's databases: a dot and the short name.
inline constexpr char const* gServer_ZDB_DotExt = ".zdb";

// The record of a database in a table that lists database files by name:
// the name (a parameter's value, or the name itself in lower case, which
// changes the caller's string) with the extension appended unless it ends
// with it, searched in the field. 0 when no record holds it.
std::uint32_t FindDatabase(SqlEnvironment& env, String& name, I_FieldEx& field, I_Value& value);

}  // namespace orx::zsql
