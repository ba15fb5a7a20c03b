// What the steps of the SQLite conversion share: the log, the failure that
// names a step, and the queries on the source. Inside the conversion only.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "sql/i_sql_database.h"
#include "sql/sqlite/i_sqlite.h"
#include "tables/i_table_ex.h"

namespace orx {

class I_Database;

namespace sqlite_conversion {

// The plain-text log of one run; each write reaches the file at once.
class ConversionLog {
public:
    explicit ConversionLog(std::string const& path);
    ConversionLog& operator<<(std::string const& text);
    // Writes the text only when the last line was left open ("Fail\n"
    // after "Copying ...").
    void CompleteLine(std::string const& text);

private:
    std::ofstream mOut;
    bool mOpenLine = false;
};

// A step that failed: the step with the object it worked on, and why.
struct StepFailure {
    std::string step;
    std::string reason;
};

// The text of any exception in flight (call inside a catch).
std::string CurrentReason();

// An SQLite string literal and an SQLite identifier of a name.
std::string Literal(std::string const& text);
std::string Identifier(std::string const& name);

using SourceRow = std::vector<smart_ptr<I_Value>>;

// Every row of a query on the source (a client-side cursor).
std::vector<SourceRow> QueryRows(zsql::I_SqliteDatabase& source, std::string const& sql);
// The text of a cell; empty for NULL.
std::string Text(smart_ptr<I_Value> const& value);
bool IsNull(smart_ptr<I_Value> const& value);

// The collation each column definition of a table's CREATE TABLE text
// names, in upper case, in the order of its columns; empty for none.
std::vector<std::string> ColumnCollations(zsql::I_SqliteDatabase& source, std::string const& table);
// Per table: fields by affinity, records, primary key and indexes.
void ConvertTable(zsql::I_SqliteDatabase& source, I_TableEx& table, ConversionLog& log);
// Per table, after its records: the CHECK constraints of its definition.
void ConvertChecks(zsql::I_SqliteDatabase& source, I_TableEx& table, ConversionLog& log);
// After all tables: foreign keys of the converted tables as links.
void ConvertForeignKeys(zsql::I_SqliteDatabase& source, I_Database& target,
                        std::vector<std::string> const& tables, ConversionLog& log, std::string& current);
void ConvertViews(zsql::I_SqliteDatabase& source, I_Database& target, ConversionLog& log);
void ConvertTriggers(zsql::I_SqliteDatabase& source, I_Database& target, ConversionLog& log);

}  // namespace sqlite_conversion
}  // namespace orx
