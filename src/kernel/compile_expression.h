// Expression compiling: the door through which schema objects that keep an
// expression as text (a field's default expression, a calculated field's
// formula, a check constraint) turn it into a tree bound to a table.
//
// The text is parsed as a search condition of the SQL grammar, which the
// SQL layer provides: it installs its parser with put_ParseCommand_Alg when
// it starts. Until a parser is installed no text parses (ParseCommand
// answers none), so no text compiles.
//
// Threading: the parser is installed once, before texts are compiled, and
// read without a lock after.
#pragma once

#include "expressions/i_enode.h"
#include "values/array_forms.h"
#include "zshared/smart_ptr.h"
#include "zshared/string.h"

namespace orx {

class I_DatabaseEx;
class I_Goods;
class I_TableEx;

// The parser of a zero-terminated text: its tree, or none when the text
// does not parse (it throws nothing).
using ParseCommandAlg = smart_ptr<I_ENode> (*)(I_DatabaseEx* db, char16_t const* text);

void put_ParseCommand_Alg(ParseCommandAlg parser);
ParseCommandAlg get_ParseCommand_Alg();

// The tree of the text, or none when it does not parse (or no parser is
// installed).
smart_ptr<I_ENode> ParseCommand(I_DatabaseEx* db, char16_t const* text);

// The tree of the text prepared against the table (names bound to its
// fields); a plain value expression comes back as itself, not wrapped in a
// condition. goods receives the schema objects the expression uses. None
// when the text does not parse; preparation errors (an unknown name, a
// type a function refuses) pass to the caller. The table's database becomes
// the thread's current database.
smart_ptr<I_ENode> CompileExpression(I_TableEx* table, String const& text,
                                     smart_ptr<ArrayOfPtrs<I_Goods*>>& goods);

}  // namespace orx
