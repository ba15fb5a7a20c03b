// A host linked against libzkernel (not loading it at run time), built by
// every tree, the sanitizer trees too: the loader relocates the library
// before main, so whatever runs then (the resolvers of indirect functions)
// must work before any sanitizer runtime is set up. The host starts the
// kernel, answers one query from a database in memory and stops it.
#include <cstdio>

#include "fields/i_field_ex.h"
#include "kernel/process/startup.h"
#include "sql/create_sql_database.h"
#include "zshared/errors/exception.h"
#include "zshared/streams/disk_location.h"

int main() {
    using namespace orx;
    ZephrineInit(1 << 20);
    int status = 1;
    try {
        smart_ptr<zsql::I_SqlDatabase> db = zsql::CreateSqlDatabase(kStorage_RAM, false);
        // In memory: the location names no file.
        db->get_BaseDatabase()->put_Location(CreateDiskLocation(String("linked_host.zdb")));
        db->get_BaseDatabase()->Create();
        db->SqlExecute(String("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (6)"));
        smart_ptr<zsql::I_Cursor> rows = db->SqlSelect(String("SELECT x * 7 FROM t"));
        if (rows && rows->FirstRecord()) {
            std::printf("%s\n", rows->get_FieldEx(1)->get_Value()->get_String().toUtf8().c_str());
            status = 0;
        }
        rows = nullptr;
        db->get_BaseDatabase()->Close();
    } catch (xException const& e) {
        std::printf("error 0x%X\n", e.get_ErrorCode());
    }
    ZephrineShutDown();
    return status;
}
