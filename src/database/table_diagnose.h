// The check of one table: its fields (each with its index), then its
// compound indexes against its record count, then its key-value stores,
// framed as a table section of the diagnose report.
#pragma once

#include "database/i_diagnose_reporter.h"
#include "tables/i_table_ex.h"

namespace orx {

class Node_Explain;

// A temporary table is not checked; one kept for a query's inner work
// passes unchecked.
bool IsDiagnosed(I_TableEx const& table);
bool DiagnoseTable(I_TableEx& table, smart_ptr<I_OStream> const& stream, EVerboseLevel level, Node_Explain* node);
// A key-value store's own check; a store without one passes.
bool DiagnoseKeyValue(I_KeyValue* store, smart_ptr<I_OStream> const& stream, EVerboseLevel level, Node_Explain* node);
// The checks after the fields, given whether the fields passed: the
// compound indexes' counts when they did, then the table's key-value stores
// (also after a failure, with a report to write).
bool DiagnoseTableAfterFields(I_TableEx& table, bool fieldsOk, smart_ptr<I_OStream> const& stream,
                              EVerboseLevel level, DiagnoseReporter* reporter, Node_Explain* node);

}  // namespace orx
