// SQLite, the peer of the record and database benchmarks: one connection to
// a database in memory or in a file of the run's temporary folder. A file
// left by an earlier run is removed before the open, and the file and its
// journal go with the connection.
#pragma once

#include <sqlite3.h>

#include <cstddef>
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
    // Runs `insert` for rows [from, to) in one transaction: bind(statement,
    // r) binds row r's values.
    template <class Bind>
    void FillRows(char const* insert, long long from, long long to, Bind bind) const {
        Exec("BEGIN");
        sqlite3_stmt* statement = Prepare(insert);
        for (long long r = from; r < to; ++r) {
            bind(statement, r);
            sqlite3_step(statement);
            sqlite3_reset(statement);
        }
        sqlite3_finalize(statement);
        Exec("COMMIT");
    }
    long long CountRows(char const* table) const {
        sqlite3_stmt* statement = Prepare(std::string("SELECT count(*) FROM ") + table);
        long long rows = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
        sqlite3_finalize(statement);
        return rows;
    }

    std::string const path;
    sqlite3* db = nullptr;
};

// Inserts rows [from, to) into the one-column table t; bind(statement, r)
// binds row r's value.
template <class Bind>
void InsertRows(sqlite3* db, std::size_t from, std::size_t to, Bind bind) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?)", -1, &st, nullptr);
    for (std::size_t r = from; r < to; ++r) {
        bind(st, r);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

// Runs `create` (which makes table t and ends in BEGIN), inserts rows
// [0, rows) and commits.
template <class Bind>
void FillTable(sqlite3* db, char const* create, std::size_t rows, Bind bind) {
    sqlite3_exec(db, create, nullptr, nullptr, nullptr);
    InsertRows(db, 0, rows, bind);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// The same with the values of `values` as integers.
template <class Values>
void FillIntTable(sqlite3* db, char const* create, Values const& values) {
    FillTable(db, create, values.size(), [&](sqlite3_stmt* st, std::size_t r) { sqlite3_bind_int(st, 1, values[r]); });
}

}  // namespace orx::bench
