// The SQL database a benchmark measures in memory: made new, with the files
// it keeps at the path (what an earlier run left there is removed first).
#pragma once

#include <string>

#include "bench_database.h"
#include "database/i_database.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/i_sql_database.h"
#include "sql/sql_database.h"

namespace orx::bench {

inline smart_ptr<zsql::I_SqlDatabase> NewMemorySqlDatabase(std::string const& path) {
    zsql::SetSqlGrammarMaker(&zsql::MakeSqlGrammar);
    smart_ptr<zsql::I_SqlDatabase> db = zsql::CreateSqlDatabase(kStorage_RAM, false);
    smart_ptr<I_Database> base = db->get_BaseDatabase();
    RemoveDatabaseFiles(path);
    base->put_Location(CreateDiskLocation(String::fromUtf8(path)));
    base->Create();
    return db;
}

}  // namespace orx::bench
