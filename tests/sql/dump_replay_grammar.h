// A grammar double that replays what an SQL dump writes about tables, until
// the statement nodes exist: CREATE [SYSTEM] TABLE with columns of the value
// types, ALTER TABLE ... DROP of a column, and INSERT INTO ... VALUES with
// NULL, typed and plain literals and x'..' data. Every other statement is an
// empty one. It reads the real lexer's tokens, so the dump's quoting and
// escapes are read as SQL text is.
#pragma once

#include <memory>

#include "sql/i_sql_grammar.h"

namespace orx::zsql::test {

std::unique_ptr<I_SqlGrammar> MakeDumpReplayGrammar();

}  // namespace orx::zsql::test
