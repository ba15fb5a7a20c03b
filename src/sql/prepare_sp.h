// PrepareSP: the one road from a stored procedure (or SQL function) to a
// body that runs. Every run gets a private copy of the procedure's cached
// body, prepared in the caller's environment; the cached body itself is
// never prepared, so calls on other threads or nested calls never share
// state. A procedure read from the schema has no cached body: its stored
// text is parsed with the process's first SQL parser.
#pragma once

#include "expressions/i_enode.h"
#include "sql/i_sql_node.h"
#include "values/array_forms.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {
class I_StoredProcedure;
}

namespace orx::zsql {

class SqlEnvironment;

using ProcedureArguments = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;

// The procedure of the name in the environment's database, prepared with
// argument binding on. A name the database does not know (or an
// environment without a database): xStoredProcedureError 0x92501 naming it.
smart_ptr<I_SqlNode> PrepareSP(SqlEnvironment& env, String& name, smart_ptr<ProcedureArguments> args);

// A fresh prepared copy of the procedure's body. Without a cached body the
// stored text is parsed first: no statement in it is refused with
// xZSQL_Semantic 0x55503 (procedure name, text); a text that gives no
// definition body with xFeatureError 0xA000. A body whose preparation
// fails (an object it names is gone) is refused with xZSQL_Semantic
// 0x55503 (routine name, the failure's message). With bindArguments the
// arguments go to a block body's parameters.
smart_ptr<I_SqlNode> PrepareSP(SqlEnvironment& env, smart_ptr<I_StoredProcedure> procedure, bool bindArguments,
                               smart_ptr<ProcedureArguments> args);

}  // namespace orx::zsql
