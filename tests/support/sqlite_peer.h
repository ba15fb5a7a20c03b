// An SQLite database beside ours in a differential test: statements run
// on it answer whether SQLite took them, and a query comes back as sorted
// rows of "|"-joined texts, NULL as "<null>".
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orx::test {

class SqlitePeer {
public:
    explicit SqlitePeer(std::string const& path) { sqlite3_open(path.c_str(), &mDb); }
    ~SqlitePeer() { sqlite3_close(mDb); }
    SqlitePeer(SqlitePeer const&) = delete;
    SqlitePeer& operator=(SqlitePeer const&) = delete;

    // False when SQLite refuses the statement.
    bool Exec(std::string const& sql) { return sqlite3_exec(mDb, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }

    std::vector<std::string> Select(std::string const& sql) {
        std::vector<std::string> rows;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(mDb, sql.c_str(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                auto const* text = sqlite3_column_text(st, i);
                row += (i ? "|" : "") + std::string(text ? reinterpret_cast<char const*>(text) : "<null>");
            }
            rows.push_back(row);
        }
        sqlite3_finalize(st);
        std::sort(rows.begin(), rows.end());
        return rows;
    }

private:
    sqlite3* mDb = nullptr;
};

}  // namespace orx::test
