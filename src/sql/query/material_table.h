// Material results: a copy of a query's result (a derived table, a view)
// in an internal temporary table, so that the query over it
// reads, searches and sorts it as any table; a large one lives in disk
// files of the database's temporary volume. The table is made once, with
// a column for each result column (record ids as unsigned integers, object
// ids as 64-bit integers, texts keeping their maximum length, every column
// nullable), and filled again at each run. Internal temporary tables do
// not count as schema changes, so prepared statements stay prepared.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database/i_database_ex.h"
#include "kernel/text/collator_copy.h"
#include "schema/i_type.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/values/storage_type.h"

namespace orx::zsql {

class I_SqlDatabase;
class SqlEnvironment;

// One column of a result table: its name, field type code, for texts its
// maximum length and the collation its texts compare by (none: the
// database's), and for an enumeration its type, without which no
// enumeration field can be made.
struct ResultColumn {
    String name;
    std::uint32_t type = 0;
    std::uint32_t maxLength = 0;
    smart_ptr<I_Type> enumType{};
    CollatorCopy collation{};
};

// A result column of the field's name, type, maximum length and type
// object; a text field that reads stored texts gives its collation, one
// calculated from an expression none, as an expression has none of its
// own (so a derived table's column of `b || ''` compares by code units).
ResultColumn ColumnOf(I_FieldEx& field);
// A result column for each of the source's fields.
std::vector<ResultColumn> ResultColumnsOf(I_TableEx& source);


// A source whose storage holds more bytes than this is copied into disk
// files (on the database's temporary volume), any other in memory.
inline constexpr std::uint64_t kLargestMaterialInMemory = 10485760;
// Where a copy of the source goes: kStorage_Disk past the bound, else kStorage_RAM.
EStorageType MaterialStorageFor(I_TableEx& source);

// An empty table of the source's columns in db, stored as MaterialStorageFor says.
smart_ptr<I_TableEx> CreateResultTable(I_DatabaseEx& db, I_TableEx& source);
// An empty table of the columns in db (names made unique as above), in memory.
smart_ptr<I_TableEx> CreateResultTable(I_DatabaseEx& db, std::vector<ResultColumn> const& columns);
// The same stored as `storage` says.
smart_ptr<I_TableEx> CreateResultTable(I_DatabaseEx& db, std::vector<ResultColumn> const& columns,
                                       EStorageType storage);
// Adds those columns to a table (CREATE TABLE AS): every one nullable,
// texts of no useful bound (none, or past kLongestBoundedText) as Text
// columns, a text of a collation other than the table's of that one.
void AddResultColumns(I_TableEx& table, I_TableEx& source);
void AddResultColumns(I_TableEx& table, std::vector<ResultColumn> const& columns);
// The target's records replaced by a copy of the source's rows, in order.
void CopyTableData(I_TableEx& source, I_TableEx& target);
// Into the new record of `to` (a BLOB, picture or binary field), the bytes
// of the current record's BLOB or picture field `from` (its value is the
// number of a chain in its own segment file, which means nothing to another
// field); false, nothing done, for other fields.
bool CopyBlobBytes(I_FieldEx& from, I_FieldEx& to);
// The same from the record `id` of `from` instead of its current one.
bool CopyBlobBytes(I_FieldEx& from, RecID id, I_FieldEx& to);
// Into the new record of `to` (a BLOB, picture or binary field), the bytes
// given (null: NULL); false, nothing done, for other fields.
bool WriteBytesInto(I_FieldEx& to, std::string const* bytes);
// The target's records replaced by the rows of the cursor a query left in
// env (emptied when it left none); env lets the cursor go.
void CopyResultRows(SqlEnvironment& env, I_TableEx& target);
// Drops the table from its database while that is open. One a cursor still
// reads goes to that cursor, when it is one of `readers` and the table is
// what its rows select from, to be dropped with it; else it stays until
// the database closes. Never throws.
void DropResultTable(smart_ptr<I_TableEx>& table, I_SqlDatabase* readers = nullptr);

}  // namespace orx::zsql
