/*
 * Reads and lists the built-in properties of one trigger and leaves assignment to custom ones.
 * Resolve looks the name up and keeps the trigger in mTrigger, which Read dereferences, so it has
 * to come first. GetCode turns a property name into the code that Read switches on; AddRows calls
 * Read with codes from a table of its own.
 */
#include "sql/properties/trigger_properties.h"

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "kernel/logs/log_modes.h"
#include "kernel/objects/trigger_texts.h"
#include "sql/name_resolution.h"
#include "sql/properties/property_groups.h"
#include "sql/secret_texts.h"
#include "zshared/containers/st_value_changer.h"

namespace orx::zsql {

namespace {

constexpr int kEnabled = 92;
constexpr int kEvents = 93;
constexpr int kForEachRow = 94;
constexpr int kObjectName = 95;
constexpr int kObjectType = 96;
constexpr int kText = 97;
constexpr int kTime = 98;

// SetCode and GetCode share this array, so a name added here becomes readable and is refused by
// SET at once; Read then needs a case for its code, or it gives a default value.
constexpr PropertyName kNames[] = {
    {"Enabled", kEnabled},       {"Events", kEvents},         {"ForEachRow", kForEachRow},
    {"ID", kPropID},             {"ObjectName", kObjectName}, {"ObjectType", kObjectType},
    {"PropertyCount", kPropPropertyCount}, {"Text", kText},   {"Time", kTime},
};

// The name of the statement's database, which a database trigger is on.
String DatabaseName(SqlEnvironment& env) {
    auto* db = static_cast<I_Database*>(StatementDatabase(env).QueryInterface(I_Database::kIID));
    // Without the I_Database interface the name is empty and the read goes on.
    return db ? db->get_Name() : String();
}

}  // namespace

std::unique_ptr<PropertyScope> TriggerPropertyScope::CopyUnresolved() const {
    return std::make_unique<TriggerPropertyScope>(mName);
}

void TriggerPropertyScope::DumpOn(I_OStream& stream) const { DumpScope(stream, "Trigger", mName); }

void TriggerPropertyScope::DumpShow(I_OStream& stream) const {
    DumpShowScope(stream, "Show_Property_Trigger", mName);
}

void TriggerPropertyScope::Resolve(SqlEnvironment& env) {
    // Cleared first, so that an exception from the lookup leaves no trigger of an earlier Resolve
    // behind.
    mTrigger = nullptr;
    I_DatabaseEx& db = StatementDatabase(env);
    {
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        mTrigger = ResolveTriggerName(env, db, mName);
    }
    TakeFaces(mTrigger.get(), false, false);
}

int TriggerPropertyScope::SetCode(String const& name) const {
    if (FindPropertyCode(name, kNames) >= 0) RefuseAssignment();
    return kCustomProperty;
}

int TriggerPropertyScope::GetCode(String const& name) const {
    int const code = FindPropertyCode(name, kNames);
    return code < 0 ? kCustomProperty : code;
}

PropertyValue TriggerPropertyScope::Read(int code, SqlEnvironment& env) {
    I_Trigger const& t = *mTrigger;
    switch (code) {
        case kEnabled: return PropertyValue::Flag(t.get_Enabled());
        case kEvents: return PropertyValue::Text(TriggerEvents2String(t.get_TriggerEvents()));
        case kForEachRow: return PropertyValue::Flag(t.get_ForEachRow());
        case kPropID: return PropertyValue::Integer(t.get_ID());
        case kObjectName: return PropertyValue::Text(TriggerObjectName2String(t, DatabaseName(env)));
        case kObjectType: return PropertyValue::Text(TriggerObjectType2String(t));
        // With no storable object the count is 0 and CustomCount is not called.
        case kPropPropertyCount: return PropertyValue::Integer(get_Storable() ? CustomCount(get_Storable()) : 0);
        // AddRows gets the text through this case too, so a listing and a single read both show
        // what WithoutPasswords returns.
        case kText: return PropertyValue::Text(WithoutPasswords(t.get_Text()));
        case kTime: return PropertyValue::Text(TriggerTime2String(t.get_TriggerTime()));
        default: return PropertyValue();
    }
}

void TriggerPropertyScope::AddRows(PropertyRows& rows, SqlEnvironment& env) {
    // PropertyCount is left out: it can be read by name but has no row.
    static struct {
        char const* name;
        int code;
    } const kRows[] = {{"Enabled", kEnabled},       {"Events", kEvents},         {"ForEachRow", kForEachRow},
                       {"ID", kPropID},             {"ObjectName", kObjectName}, {"ObjectType", kObjectType},
                       {"Text", kText},             {"Time", kTime}};
    for (auto const& r : kRows) AddBuiltInRow(rows, r.name, Read(r.code, env));
}

}  // namespace orx::zsql
