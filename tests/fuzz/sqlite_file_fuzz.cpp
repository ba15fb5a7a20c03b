// SQLite files from outside: an input is either the bytes of a file (byte 0
// even) or an SQL script that SQLite runs into a fresh file (byte 0 odd),
// which reaches odd schemas sooner. The target opens the file through the
// SQLite interface, reads every table through both cursor kinds, and
// converts it into a fresh database of this engine. Bad files must give
// coded errors (xException): a crash, a hang, a sanitizer report or any
// other exception is a fault. A failed conversion must leave the target
// as it was: no table of the source in it.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "database/i_database.h"
#include "fuzz/support/fuzz_target.h"
#include "kernel/errors/exceptions.h"
#include "sql/sql_database.h"
#include "sql/sqlite/i_sqlite.h"
#include "sql/sqlite/sqlite_conversion.h"
#include "zshared/streams/disk_location.h"

namespace orx::fuzz {
namespace {

void Check(bool ok, char const* what) {
    if (ok) return;
    std::fprintf(stderr, "sqlite_file_fuzz: %s\n", what);
    std::abort();
}

// The script's statements into a fresh file; a statement SQLite refuses is
// passed over, and a runaway one (a recursive query) is cut short.
void RunScript(std::string const& path, std::string const& script) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return;
    }
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 20);
    int steps = 0;
    sqlite3_progress_handler(
        db, 1000, [](void* n) { return ++*static_cast<int*>(n) > 2000 ? 1 : 0; }, &steps);
    char const* at = script.c_str();
    for (int statements = 0; *at && statements < 64; ++statements) {
        sqlite3_stmt* st = nullptr;
        char const* tail = nullptr;
        if (sqlite3_prepare_v2(db, at, -1, &st, &tail) != SQLITE_OK || !tail || tail == at) {
            sqlite3_finalize(st);
            break;
        }
        for (int rows = 0; st && rows < 1000 && sqlite3_step(st) == SQLITE_ROW; ++rows) {
        }
        sqlite3_finalize(st);
        at = tail;
    }
    sqlite3_close(db);
}

void ReadEveryTable(smart_ptr<zsql::I_SqliteDatabase> const& source) {
    source->Open();
    smart_ptr<zsql::I_SqliteStatement> list =
        source->CreateStatement(String("SELECT name FROM sqlite_master WHERE type = 'table' LIMIT 16"));
    list->Prepare();
    smart_ptr<zsql::I_SqliteCursor> names = list->SqlSelect(zsql::kClientSide);
    for (bool on = names && names->FirstRecord(); on; on = names->NextRecord()) {
        std::string name = names->get_Value(0)->get_String().toUtf8(), quoted = "\"";
        for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        smart_ptr<zsql::I_SqliteStatement> rows =
            source->CreateStatement(String::fromUtf8("SELECT * FROM " + quoted + "\" LIMIT 200"));
        try {
            rows->Prepare();
            for (zsql::ECursorLocation where : {zsql::kClientSide, zsql::kServerSide}) {
                smart_ptr<zsql::I_SqliteCursor> c = rows->SqlSelect(where);
                while (c && c->NextRecord())
                    for (std::uint32_t i = 0; i < c->get_ColumnCount(); ++i) c->get_Value(i)->get_String();
            }
        } catch (xException const&) {
        }
        source->CloseStatement(rows);
    }
    source->Close();
}

ZK_FUZZ_TARGET(sqlite_file_fuzz) {
    StartKernel();
    if (size == 0) return 0;
    std::string const folder = ScratchFolder("sqlite_file_fuzz");
    std::string const path = folder + "/source.sqlite";
    std::string const body(reinterpret_cast<char const*>(data + 1), size - 1);
    if (data[0] & 1)
        RunScript(path, body);
    else
        std::ofstream(path, std::ios::binary) << body;

    smart_ptr<zsql::I_SqlDatabase> target = zsql::CreateSqlDatabase(kStorage_Disk, false);
    smart_ptr<I_Database> base = target->get_BaseDatabase();
    base->put_Location(smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(folder + "/db.zdb")).get()));
    base->Create();
    base->Close();
    smart_ptr<zsql::I_SqliteDatabase> source = zsql::CreateSqliteDatabase(CreateDiskLocation(String::fromUtf8(path)));
    try {
        ReadEveryTable(source);
    } catch (xException const&) {
    }
    bool converted = true;
    try {
        ConvertSQLiteToZDB(source, base->get_Location());
    } catch (xException const&) {
        converted = false;
    }
    base->Open();
    if (!converted) Check(base->get_TableCount() == 0, "a failed conversion left tables behind");
    base->Close();
    return 0;
}

}  // namespace
}  // namespace orx::fuzz
