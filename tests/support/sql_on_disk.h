// An SQL database on disk at a path, made (Create) or opened (Open), for
// tests that close and open one again between their steps.
#pragma once

#include <string>

#include "database/i_database.h"
#include "sql/create_sql_database.h"
#include "zshared/streams/disk_location.h"

namespace orx::test {

inline smart_ptr<zsql::I_SqlDatabase> SqlDatabaseOnDisk(std::string const& path, bool create) {
    smart_ptr<zsql::I_SqlDatabase> db = zsql::CreateSqlDatabase(kStorage_Default, false);
    db->get_BaseDatabase()->put_Location(CreateDiskLocation(String::fromUtf8(path)));
    if (create) {
        db->get_BaseDatabase()->Create();
    } else {
        db->get_BaseDatabase()->Open();
    }
    return db;
}

}  // namespace orx::test
