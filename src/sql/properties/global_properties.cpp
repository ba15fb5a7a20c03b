#include "sql/properties/global_properties.h"

#include "expressions/dump_helpers.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/logs/logs_folder.h"
#include "kernel/process/client_context.h"
#include "kernel/process/i_host_client.h"
#include "kernel/process/process_settings.h"
#include "zshared/streams/app_location.h"
#include "zshared/values/dump_sort_order.h"

namespace orx::zsql {

namespace {

enum Code : int {
    kDumpSortOrder = 16,
    kLanguage = 100,
    kLazySQLCompilation = 101,
    kWarningMode = 102,
    kOnChangeTypeZeroPtr = 104,
    kTuneMode = 106,
    kReportLogMode = 108,
    kLogFilesLocation = 129,
};

constexpr PropertyName kNames[] = {
    {"WarningMode", kWarningMode},
    {"TuneMode", kTuneMode},
    {"ReportLogMode", kReportLogMode},
    {"OnChangeTypeZeroPtr", kOnChangeTypeZeroPtr},
    {"Language", kLanguage},
    {"LazySQLCompilation", kLazySQLCompilation},
    {"DumpSortOrder", kDumpSortOrder},
    {"LogFilesLocation", kLogFilesLocation},
};

I_ClientHandler* HostClient() {
    ClientContext* context = GetClientContext();
    return context ? context->mClientHandler : nullptr;
}

GTLS_Var<unsigned short>* LogMode(int code) {
    switch (code) {
        case kWarningMode: return &gWarningsMode;
        case kTuneMode: return &gTunesMode;
        case kReportLogMode: return &gReportsMode;
        default: return nullptr;
    }
}

bool SwitchIsOn(int code) {
    if (GTLS_Var<unsigned short>* mode = LogMode(code)) return (mode->get_value() & 1) != 0;
    return code == kOnChangeTypeZeroPtr && gOnChangeTypeZeroedObjectPtr.load();
}

bool IsSwitch(int code) { return LogMode(code) || code == kOnChangeTypeZeroPtr; }

String LogsFolder() {
    std::string const folder = GetLogsCatalogLocation();
    return String::fromUtf8(folder.empty() ? GetAppLocationPath() : folder);
}

}  // namespace

std::unique_ptr<PropertyScope> GlobalPropertyScope::CopyUnresolved() const {
    return std::make_unique<GlobalPropertyScope>();
}

void GlobalPropertyScope::DumpOn(I_OStream& stream) const { print(stream, "Global"); }

void GlobalPropertyScope::DumpShow(I_OStream& stream) const { print(stream, "Show_Property_Global"); }

int GlobalPropertyScope::SetCode(String const& name) const {
    int const code = FindPropertyCode(name, kNames);
    // The logs folder is the host server's to choose.
    if (code < 0 || (code == kLogFilesLocation && HostClient()))
        throw xDataSQLError(0x22023, String("property '") << name << "' cannot be set");
    return code;
}

EValueForm GlobalPropertyScope::SetForm(int code) const {
    return IsSwitch(code) || code == kLazySQLCompilation ? EValueForm::kTruth : EValueForm::kText;
}

void GlobalPropertyScope::CheckValue(int code, PropertyValue const& value) const {
    if (IsSwitch(code))
        if (I_ClientHandler* client = HostClient(); client && !client->get_Server())
            throw xConnectionError(0x82519, String("ADMIN"));
    if (code == kDumpSortOrder) String2DumpSortOrder(value.text);
}

void GlobalPropertyScope::Apply(int code, PropertyValue const& value, SqlEnvironment&) {
    bool const on = value.number != 0;
    if (GTLS_Var<unsigned short>* mode = LogMode(code)) {
        unsigned short const bits = mode->get_value();
        mode->set_value(static_cast<unsigned short>(on ? bits | 1u : bits & ~1u));
        return;
    }
    switch (code) {
        case kOnChangeTypeZeroPtr: gOnChangeTypeZeroedObjectPtr = on; break;
        case kLanguage: SetLanguageSetting(value.text); break;
        case kLazySQLCompilation: SetLazySQLCompilationSetting(on); break;
        case kDumpSortOrder: SetDumpSortOrderSetting(String2DumpSortOrder(value.text)); break;
        case kLogFilesLocation: SetLogsCatalogLocation(value.text); break;
        default: break;
    }
}

PropertyValue GlobalPropertyScope::Current(int code, SqlEnvironment& env) {
    if (IsSwitch(code)) return PropertyValue::Flag(SwitchIsOn(code));
    if (code == kLogFilesLocation) return PropertyValue::Text(String::fromUtf8(GetLogsCatalogLocation()));
    return Read(code, env);
}

PropertyValue GlobalPropertyScope::Read(int code, SqlEnvironment&) {
    if (IsSwitch(code)) return PropertyValue::Text(String(SwitchIsOn(code) ? "ON" : "OFF"));
    switch (code) {
        case kLanguage: return PropertyValue::Text(GetLanguageSetting());
        case kLazySQLCompilation: return PropertyValue::Flag(GetLazySQLCompilationSetting());
        case kDumpSortOrder: return PropertyValue::Text(DumpSortOrder2String(GetDumpSortOrder()));
        case kLogFilesLocation: return PropertyValue::Text(LogsFolder());
        default: return PropertyValue();
    }
}

void GlobalPropertyScope::AddRows(PropertyRows& rows, SqlEnvironment& env) {
    auto add = [&](char const* name, int code, bool temporary) {
        PropertyRow row;
        row.name = String(name);
        row.value = Read(code, env).AsText();
        row.isReadOnly = false;
        row.isTemporary = temporary;
        rows.push_back(std::move(row));
    };
    add("WarningMode", kWarningMode, true);
    add("TuneMode", kTuneMode, true);
    add("OnChangeTypeZeroPtr", kOnChangeTypeZeroPtr, true);
    add("ReportLogMode", kReportLogMode, true);
    add("Language", kLanguage, true);
    add("DumpSortOrder", kDumpSortOrder, true);
    if (!HostClient()) add("LogFilesLocation", kLogFilesLocation, false);
    add("LazySQLCompilation", kLazySQLCompilation, false);
}

}  // namespace orx::zsql
