// SQLite, the peer of the record and database benchmarks: one connection to
// a database in memory or in a file of the run's temporary folder. A file
// left by an earlier run is removed before the open, and the file and its
// journal go with the connection.
#pragma once

#include <sqlite3.h>

#include <string>

#include "bench_files.h"

namespace orx::bench {

struct SqlitePeer {
    // In memory.
    SqlitePeer() : SqlitePeer(std::string()) {}
    // In the file of that name in the temporary folder, or in memory when the
    // name is empty.
    explicit SqlitePeer(std::string const& name) : path(name.empty() ? ":memory:" : TempDir() + "/" + name) {
        if (InFile()) RemoveDatabaseFiles(path);
        sqlite3_open(path.c_str(), &db);
    }
    ~SqlitePeer() {
        sqlite3_close(db);
        if (InFile()) RemoveDatabaseFiles(path);
    }
    SqlitePeer(SqlitePeer const&) = delete;
    SqlitePeer& operator=(SqlitePeer const&) = delete;

    bool InFile() const { return path != ":memory:"; }
    int Exec(char const* sql) const { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    int Exec(std::string const& sql) const { return Exec(sql.c_str()); }
    sqlite3_stmt* Prepare(char const* sql) const {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        return statement;
    }
    sqlite3_stmt* Prepare(std::string const& sql) const { return Prepare(sql.c_str()); }

    std::string const path;
    sqlite3* db = nullptr;
};

}  // namespace orx::bench
