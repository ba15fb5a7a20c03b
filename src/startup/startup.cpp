// Start-up and shutdown: the one place that wires every subsystem together,
// so it stands in a folder of its own above them all.
// Shutdown releases in the reverse order, so a later start runs every step
// again (the components folder is looked up anew too).
#include "kernel/process/startup.h"

#include <clocale>
#include <cstdio>
#include <string>

#include "expressions/functions/func_factory.h"
#include "expressions/parameter_def.h"
#include "features/exporter_factory.h"
#include "functions/log10.h"
#include "kernel/process/components_folder.h"
#include "kernel/errors/error_codes.h"
#include "kernel/errors/error_resources.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/logs.h"
#include "kernel/logs/logs_folder.h"
#include "kernel/objects/sql_variables.h"
#include "kernel/process/thread_hooks.h"
#include "kernel/locale/value_formater.h"
#include "sql/aggr_func_info.h"
#include "sql/events/event_runner.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/i_sql_grammar.h"
#include "sql/sql_database_factory.h"
#include "storage/volume/caches.h"
#include "tasks/task_manager.h"
#include "zshared/streams/app_location.h"
#include "zshared/system/database_manager.h"
#include "zshared/streams/db_file_names.h"
#include "zshared/values/i_value_formater.h"
#include "zshared/system/kernel_mode.h"
#include "sql/reports/project_manager.h"
#include "zshared/system/sql_database_hooks.h"
#include "sql/sql_trigger.h"
#include "sql/definition/column_rename_in_text.h"
#include "database/trigger_hooks.h"
#include "zshared/strings/string.h"
#include "zshared/values/value_factory.h"
#include "zshared/system/zshared_init.h"

namespace orx {

smart_ptr<VariableList> gUserVariables;
smart_ptr<VariableList> gSysVariables;

std::recursive_mutex& SqlVariablesMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

namespace {

constexpr std::uint32_t kVariableListCapacity = 10;

void CreateVariableLists() {
    gUserVariables = new VariableList(kVariableListCapacity, kOwnItems);
    gSysVariables = new VariableList(kVariableListCapacity, kOwnItems);
}

// The lists go with their values first dropped, so that variables assigned
// from each other let go of each other.
void ReleaseVariableLists() {
    smart_ptr<VariableList> lists[] = {gUserVariables, gSysVariables};
    {
        std::lock_guard<std::recursive_mutex> lock(SqlVariablesMutex());
        gUserVariables = nullptr;
        gSysVariables = nullptr;
    }
    for (auto const& list : lists)
        if (list)
            for (std::uint32_t i = 1, n = list->get_Count(); i <= n; ++i)
                if (auto const& v = list->get_ItemAt(i)) v->DropValues();
}

void PlaceHooks() {
    InstallZephrineThreadHooks();
    zsql::SetCreateDatabaseFunction(&zsql::CreateSqlDatabaseObject);
    zsql::SetOnZephrineShutDownFunction(&zsql::ZSQL_OnZephrineShutDown);
    SetCreateValueFormaterFunction(&CreateValueFormater);
    // SQL text parses with the generated grammar unless the host (or a
    // test) put a grammar of its own in place before the start.
    if (!zsql::GetSqlGrammarMaker()) zsql::SetSqlGrammarMaker(&zsql::MakeSqlGrammar);
    // Triggers are the SQL engine's objects; a host or test may bring its own.
    if (!pCreateTriggerFactory) pCreateTriggerFactory = &zsql::CreateSqlTrigger;
    // Checks and triggers keep texts that name tables and columns.
    zsql::InstallNameChangeHook();
}

void LoadEnglishErrorTexts() {
    LoadErrorResource(nullptr, 1);
    InstallErrorMessageHook();
}

// A start without the English texts goes on (errors then carry their codes
// but no messages); the host hears of it in the Warnings log and on the
// standard error stream, which it sees even with the log off (its default).
void WarnOfMissingErrorTexts() {
    if (HasErrorTexts(1)) return;
    std::string folder = ComponentsRelativePath(String(kDefaultErrorFolder).toUtf8());
    std::string text = "no error texts read from " + folder +
                       ": errors carry their codes but no messages (zresources/ belongs beside libzkernel, "
                       "or in the folder that ZKERNEL_COMPONENTS names)";
    LogWarning("ZephrineInit", text.c_str(), true);
    std::fprintf(stderr, "zkernel: warning: %s\n", text.c_str());
}

// The decimal point of numbers in texts; a system without the locale keeps
// the "C" one, which has the same point.
void SetNumericLocale() { std::setlocale(LC_NUMERIC, "en_US"); }

// The main cache's size as the cache computed it: whole pages.
std::uint32_t MainCacheBytes() {
    return gCache ? static_cast<std::uint32_t>(std::uint64_t(gCache->get_PageCount()) * kPageSize) : 0;
}

// The caches go in the reverse order of their making; the main one last,
// since its presence marks a started kernel.
void DestroyCachesInReverse() {
    for (Cache** c : {&gCacheTmpVolume, &gCache3, &gCache2, &gCache}) {
        delete *c;
        *c = nullptr;
    }
}

void EmptyRegistries() {
    gFuncFactory.clear();
    zsql::gAggrFuncInfo.clear();
    gExporterFactory.clear();
    gImporterFactory.clear();
}

}  // namespace

bool IsKernelStarted() { return gCache != nullptr; }

std::uint32_t ClampCacheSize(std::uint32_t cacheSize) {
    if (cacheSize < kMinCacheSize) return kMinCacheSize;
    if (cacheSize > kMaxCacheSize) return kMaxCacheSize;
    return cacheSize;
}

void init_plugins() {
    internal::RegisterStandardValues();
    init_log10();
    register_standart_funcs();
    RegisterStandardExporters();
    RegisterStandardImporters();
}

std::uint32_t ZephrineInit_imp(std::uint32_t cacheSize) {
    if (cacheSize != 0) {
        if (IsKernelStarted()) throw xZephrineError(kErrKernelAlreadyStarted);
        Init_ZephrineDlls(false);
        FindZComponents();
        init_plugins();
        LoadEnglishErrorTexts();
        CreateCaches(ClampCacheSize(cacheSize));
        SetDefaultExtentions();
        CreateVariableLists();
        PlaceHooks();
        gTaskManager = new Task_Manager();
        zsql::RegisterAggregativeFunctions();
    }
    SetNumericLocale();
    // A size of 0 asks for nothing, also while the kernel runs.
    return cacheSize != 0 ? MainCacheBytes() : 0;
}

namespace {

void ShutDown() {
    if (!IsKernelStarted()) return;
    // Workers first, so that no kernel task runs while the rest goes.
    gTaskManager = nullptr;
    // The events' threads next: their actions use what goes below.
    zsql::StopEventRunners();
    ReleaseVariableLists();
    zsql::OnZephrineShutDown();
    DatabaseManager::get_DatabaseManager().Destroy_Databases(false);
    zsql::ProjectManager::get_ProjectManager().Destroy_Projects(false);
    DestroyCachesInReverse();
    FreeErrorResource();
    EmptyRegistries();
    ClearComponentsPath();
    SetAppLocationPath(std::string());
    GlobalsEx_Cleanup();
    String::Cleanup();
    String::sFactory = nullptr;
}

std::uint32_t Init(std::uint32_t cacheSize) {
    std::uint32_t size = ZephrineInit_imp(cacheSize);
    gKernelInServerMode = false;
    if (cacheSize != 0 && size != 0) {
        try {
            SetLogsCatalogLocation(String(u"zlogs"));
        } catch (...) {
            // Logs then go to the application's folder.
        }
        WarnOfMissingErrorTexts();
    }
    return size;
}

}  // namespace
}  // namespace orx

extern "C" {

std::uint32_t ZephrineInit(std::uint32_t cacheSize) { return orx::Init(cacheSize); }
std::uint32_t ZephrineInitL(std::uint32_t cacheSize) { return orx::Init(cacheSize); }
void ZephrineShutDown() { orx::ShutDown(); }
void ZephrineShutDownL() { orx::ShutDown(); }
}
