// What the SQL layer asks of the features above it: the SQL dump writer and
// loader, and a table's export and import by format. The features set these
// hooks while the library loads.
#pragma once

#include <cstdint>

#include "database/dump_kinds.h"
#include "kernel/errors/exceptions.h"
#include "sql/i_sql_loader.h"
#include "values/array_forms.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {
class I_Location;
class I_PropertyContainer;
class I_TableEx;
class TableOrAlias;
}  // namespace orx

namespace orx::zsql {

class I_SqlDatabase;

// Writes the database, or one table of it, as a file of SQL statements in
// the encoding (empty: UTF-16 little-endian), on the calling thread.
using DumpSqlDatabaseFn = void (*)(smart_ptr<I_Location> location, smart_ptr<I_SqlDatabase> database,
                                   EDumpData data, String const& encoding);
using DumpSqlTableFn = void (*)(smart_ptr<I_Location> location, smart_ptr<I_TableEx> table, EDumpData data,
                                String const& encoding);
// The load of a file of SQL statements into the database, not yet run.
using MakeSqlLoaderFn = smart_ptr<I_SqlLoader> (*)(smart_ptr<I_Location> dump, smart_ptr<I_SqlDatabase> database,
                                                   String const& encoding);
// A table's records written to or added from a file of the format; the
// number of records.
using TransferTableFn = std::uint32_t (*)(std::uint32_t format, smart_ptr<I_TableEx> table,
                                          smart_ptr<I_Location> location,
                                          smart_ptr<I_PropertyContainer const> properties);

// The FOR XML (mode 1 RAW, 2 AUTO) and FOR JSON texts of a query's result
// table; `tables` are the query's table references, in its order.
using TableOrAliasList = ArrayOfSmartPtrs<smart_ptr<TableOrAlias>>;
using ForXmlTextFn = String (*)(smart_ptr<TableOrAliasList> tables, smart_ptr<I_TableEx> table, std::uint32_t mode,
                                bool elements, bool cdata);
using ForJsonTextFn = String (*)(smart_ptr<TableOrAliasList> tables, smart_ptr<I_TableEx> table);

extern DumpSqlDatabaseFn pDumpSqlDatabase;
extern DumpSqlTableFn pDumpSqlTable;
extern MakeSqlLoaderFn pMakeSqlLoader;
extern TransferTableFn pExportTable;
extern TransferTableFn pImportTable;
extern ForXmlTextFn pForXmlText;
extern ForJsonTextFn pForJsonText;

// The hook, or xFeatureError 0xA000 naming what is missing when the library
// has none.
template <class Fn>
Fn FeatureHook(Fn fn, char const* what) {
    if (!fn) throw xFeatureError(0xA000, what);
    return fn;
}

}  // namespace orx::zsql
