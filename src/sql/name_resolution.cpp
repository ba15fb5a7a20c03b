// Name resolution of the SQL statements.
#include "sql/name_resolution.h"

#include "database/lifecycle/database_file_info.h"
#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "database/i_view.h"
#include "expressions/parameter_def.h"
#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "links/i_link.h"
#include "schema/i_constraint.h"
#include "schema/i_sequence.h"
#include "schema/i_stored_procedure.h"
#include "schema/i_type.h"
#include "kernel/objects/i_trigger.h"
#include "zshared/system/i_index_style.h"
#include "kernel/errors/exceptions.h"
#include "sql/sql_environment.h"
#include "tables/constraints/i_constrainable.h"
#include "tables/i_table_ex.h"
#include "zshared/streams/i_location.h"
#include "zshared/strings/i_string.h"

namespace orx::zsql {

namespace {

// The parameter the name denotes, when there is one and it is not NULL.
smart_ptr<I_ENode> LiveParam(SqlEnvironment& env, String const& name) {
    if (name.length() == 0) return nullptr;
    smart_ptr<I_ENode> param = Get_Param(&env, name);
    if (!param || param->is_null()) return nullptr;
    return param;
}

void CheckOpen(I_DatabaseEx& db) {
    if (db.get_IsOpen()) return;
    auto* base = static_cast<I_Database*>(db.QueryInterface(I_Database::kIID));
    smart_ptr<I_Location> location = base ? base->get_Location() : nullptr;
    throw xOSFileError(0x59505, location ? location->get_String() : String());
}

template <class Found, class Lookup, class Error>
Found Resolve(SqlEnvironment& env, I_DatabaseEx& db, String const& name, Lookup lookup, Error error) {
    CheckOpen(db);
    String looked = ResolveParamName(env, name);
    Found found = lookup(looked);
    if (!found) error(looked);
    return found;
}

}  // namespace

String ResolveParamName(SqlEnvironment& env, String const& name) {
    smart_ptr<I_ENode> param = LiveParam(env, name);
    if (!param) return name;
    std::unique_ptr<String> text = param->str_val(0, -1);
    return text ? std::move(*text) : String();
}

smart_ptr<I_DatabaseEx> ResolveDatabaseName(SqlEnvironment& env, String const& name) {
    if (name.length() == 0) {
        if (I_DatabaseEx* db = env.get_Database()) return smart_ptr<I_DatabaseEx>(db);
        throw xDBError(0x51504, String());
    }
    String looked = ResolveParamName(env, name);
    smart_ptr<I_Database> db = get_Database(looked);
    auto* ex = db ? static_cast<I_DatabaseEx*>(db->QueryInterface(I_DatabaseEx::kIID)) : nullptr;
    if (!ex) throw xDBError(0x51504, looked);
    return smart_ptr<I_DatabaseEx>(ex);
}

void ResolveTableOrViewName(SqlEnvironment& env, String const& name, I_TableEx** table, I_View** view) {
    GetTableOrView(env, ResolveParamName(env, name), table, view);
}

smart_ptr<I_Constraint> ResolveConstraintName(SqlEnvironment& env, I_TableEx& table, String const& name) {
    String looked = ResolveParamName(env, name);
    auto* constrainable = static_cast<I_Constrainable*>(table.QueryInterface(I_Constrainable::kIID));
    smart_ptr<I_Constraint> found = constrainable ? constrainable->get_Constraint(looked) : nullptr;
    if (!found) throw xConstraintError(0x2350C, table.get_Name(), looked);
    return found;
}

#define ORX_RESOLVER(Name, Type, Lookup, Error, Code)                                                  \
    smart_ptr<Type> Name(SqlEnvironment& env, I_DatabaseEx& db, String const& name) {                  \
        return Resolve<smart_ptr<Type>>(                                                               \
            env, db, name, [&](String const& n) { return db.Lookup(n); },                             \
            [](String const& n) { throw Error(Code, n); });                                            \
    }

ORX_RESOLVER(ResolveTableName, I_TableEx, get_Table, xTableError, 0x70503)
ORX_RESOLVER(ResolveLinkName, I_Link, get_Link, xLinkError, 0x81502)
ORX_RESOLVER(ResolveSPName, I_StoredProcedure, get_StoredProcedure, xStoredProcedureError, 0x92501)
ORX_RESOLVER(ResolveTriggerName, I_Trigger, get_Trigger, xTriggerError, 0x91501)
ORX_RESOLVER(ResolveIndexStyleName, I_IndexStyle, get_IndexStyle, xIndexStyleError, 0x83507)
ORX_RESOLVER(ResolveIndexName, I_Index, get_Index, xIndexError, 0x83507)
ORX_RESOLVER(ResolveSequenceName, I_Sequence, get_Sequence, xSequenceError, 0x52501)
ORX_RESOLVER(ResolveTypeName, I_Type, get_Type, xTypeError, 0x96501)

#undef ORX_RESOLVER

std::uint32_t FindDatabase(SqlEnvironment& env, String& name, I_FieldEx& field, I_Value& value) {
    if (smart_ptr<I_ENode> param = LiveParam(env, name)) {
        smart_ptr<I_Value> v = param->toValue();
        if (v) value.Assign(*v);
    } else {
        String lowered(name.c_str(), name.length());  // a body of its own
        if (!lowered.isEmpty()) lowered.body()->ToLower();
        name = lowered;
        value.put_IsNull(false);
        value.put_String(name);
    }
    String text = value.get_String();
    String ext(gServer_ZDB_DotExt);
    bool hasExt = text.length() >= ext.length() &&
                  String(text.c_str() + (text.length() - ext.length()), ext.length()) == ext;
    if (!hasExt) {
        text << ext;
        value.put_IsNull(false);
        value.put_String(text);
    }
    return static_cast<std::uint32_t>(field.FindSingleValue(smart_ptr<I_Value const>(&value), nullptr));
}

}  // namespace orx::zsql
