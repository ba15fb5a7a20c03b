// The check of one table: its fields (each with its index), then its
// compound indexes against its record count, then its key-value stores,
// framed as a table section of the diagnose report.
#pragma once

#include <functional>

#include "database/i_diagnose_reporter.h"
#include "tables/i_table_ex.h"

namespace orx {

class Node_Explain;

// Runs a check and answers what it found. A check that cannot go on (an
// index that cannot be built over the values the records hold, a page that
// cannot be read) has found a problem: it answers false, and the report
// says what stopped it, never an escape of the error.
bool DiagnoseAnswering(smart_ptr<I_OStream> const& stream, std::function<bool()> const& check);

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
