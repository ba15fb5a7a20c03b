// The SQL database's dumps: kind 1 is a file of SQL statements written by
// the SQL dump writer and replayed by the SQL dump loader; other kinds go to
// the kernel database.
#include "database/dump_result.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/logs.h"
#include "sql/feature_hooks.h"
#include "sql/sql_database.h"

namespace orx::zsql {

DumpSqlDatabaseFn pDumpSqlDatabase = nullptr;
DumpSqlTableFn pDumpSqlTable = nullptr;
MakeSqlLoaderFn pMakeSqlLoader = nullptr;

namespace {

String EncodingName(char const* encoding) { return encoding ? String(encoding) : String(); }

// Session triggers off for the load, on again however it ends; the query
// arrays of a load with a result are reset as well.
struct StLoadScope {
    I_Database& db;
    bool resetQueryArrays = false;
    ~StLoadScope() {
        if (resetQueryArrays) InitQueryOptions(nullptr, nullptr, nullptr);
        db.put_CurrentSession_TriggersEnabled(true);
    }
};

}  // namespace

void SqlDatabase::Dump(smart_ptr<I_Location> location, std::uint8_t kind, EDumpData data, bool formatted,
                       OS_Type os, char const* encoding) {
    if (kind != kDumpKindSql) {
        Database_imp::Dump(std::move(location), kind, data, formatted, os, encoding);
        return;
    }
    FeatureHook(pDumpSqlDatabase, "SQL dump")(std::move(location), smart_ptr<I_SqlDatabase>(this), data,
                                              EncodingName(encoding));
}

void SqlDatabase::DumpTable(smart_ptr<I_TableEx> table, smart_ptr<I_Location> location, std::uint8_t kind,
                            EDumpData data, bool formatted, OS_Type os, char const* encoding) {
    if (kind != kDumpKindSql) {
        Database_imp::DumpTable(std::move(table), std::move(location), kind, data, formatted, os, encoding);
        return;
    }
    if (!table) throw xInternalError(0x99513, "DumpTable");
    FeatureHook(pDumpSqlTable, "SQL dump")(std::move(location), std::move(table), data, EncodingName(encoding));
}

void SqlDatabase::LoadDump(smart_ptr<I_Location> dump, smart_ptr<I_Location> databaseLocation, std::uint8_t kind,
                           char const* encoding) {
    LoadDump_imp(false, 0, std::move(dump), std::move(databaseLocation), kind, encoding);
}

smart_ptr<DumpResult> SqlDatabase::LoadDump(std::uint16_t flags, smart_ptr<I_Location> dump,
                                            smart_ptr<I_Location> databaseLocation, std::uint8_t kind,
                                            char const* encoding) {
    return LoadDump_imp(true, flags, std::move(dump), std::move(databaseLocation), kind, encoding);
}

std::uint32_t SqlDatabase::RunSqlLoader(smart_ptr<I_Location> dump, char const* encoding, std::uint32_t* failed) {
    smart_ptr<I_SqlLoader> loader =
        FeatureHook(pMakeSqlLoader, "SQL dump")(std::move(dump), smart_ptr<I_SqlDatabase>(this), EncodingName(encoding));
    // No host server answers for databases here: the database itself says
    // whether it exists and is open.
    if (!get_Exists()) Create();
    else if (!get_IsOpen()) Open();
    loader->Run();
    Flush();
    if (failed) *failed = loader->get_ErrorCount();
    return loader->get_StatementCount();
}

smart_ptr<DumpResult> SqlDatabase::LoadDump_imp(bool withResult, std::uint16_t flags, smart_ptr<I_Location> dump,
                                                smart_ptr<I_Location> databaseLocation, std::uint8_t kind,
                                                char const* encoding) {
    // A load that answers a result exists for SQL dumps only; refused
    // before anything changes.
    if (kind != kDumpKindSql && withResult) throw xFeatureError(0xA000, "LoadDump for XML dump.");
    put_CurrentSession_TriggersEnabled(false);
    StLoadScope scope{*this};
    if (kind != kDumpKindSql) {
        Database_imp::LoadDump(std::move(dump), std::move(databaseLocation), kind, encoding);
        return nullptr;
    }
    smart_ptr<DumpResult> result;
    if (withResult) {
        result = smart_ptr<DumpResult>(new DumpResult(flags));
        InitQueryOptions(result->get_Warnings(), nullptr, result->get_Outputs());
        scope.resetQueryArrays = true;
    }
    if (!get_Location() && databaseLocation) put_Location(databaseLocation);
    std::uint32_t failed = 0;
    std::uint32_t done = RunSqlLoader(std::move(dump), encoding, &failed);
    if (result) {
        result->put_SuccessfulCount(done);
        result->put_FailedCount(failed);
    }
    return result;
}

void SqlDatabase::LoadDumpTable(smart_ptr<I_TableEx> table, smart_ptr<I_Location> dump, std::uint8_t kind,
                                char const* encoding) {
    if (kind != kDumpKindSql) {
        Database_imp::LoadDumpTable(std::move(table), std::move(dump), kind, encoding);
        return;
    }
    // The statements of a table dump name their table.
    RunSqlLoader(std::move(dump), encoding, nullptr);
}

}  // namespace orx::zsql
