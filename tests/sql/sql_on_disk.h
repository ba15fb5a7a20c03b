// An SQL database on disk at a path, made anew or opened: the crash tests'
// children make it, their parents open what a crash left.
#pragma once

#include <string>

#include "database/database_fixture.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_database.h"
#include "sql/i_sql_statement.h"
#include "sql/sql_database.h"

namespace orx::test {

inline smart_ptr<zsql::I_SqlDatabase> OpenSqlOnDisk(std::string const& path, bool create) {
    zsql::SetSqlGrammarMaker(&zsql::MakeSqlGrammar);
    smart_ptr<zsql::I_SqlDatabase> sql = zsql::CreateSqlDatabase(kStorage_Disk, false);
    smart_ptr<I_Database> db = sql->get_BaseDatabase();
    db->put_Location(CreateDiskLocation(String::fromUtf8(path)));
    if (create)
        db->Create();
    else
        db->Open();
    return sql;
}

// The rows a SELECT answers (~0 when it gives no cursor): what a reopen
// checks of the rows a crash left.
inline std::uint32_t CountRows(zsql::I_SqlDatabase& sql, std::string const& text) {
    smart_ptr<zsql::I_SqlStatement> st = sql.CreateStatement(String::fromUtf8(text));
    smart_ptr<zsql::I_Cursor> rows = st->SqlSelect();
    std::uint32_t const n = rows ? rows->get_RecordCount() : ~0u;
    rows = nullptr;
    sql.RemoveStatement(*st);
    return n;
}

}  // namespace orx::test
