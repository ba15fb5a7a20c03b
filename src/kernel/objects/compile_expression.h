// Expression compiling: the door through which schema objects that keep an
// expression as text (a field's default expression, a calculated field's
// formula, a check constraint) turn it into a tree bound to a table.
//
// The text is parsed as a search condition of the SQL grammar
// (ParseCommand_Alg). put_ParseCommand_Alg replaces that parser for a scope
// (tests compile through a parser of their own); null puts the grammar's
// back.
//
// Threading: a parser is replaced only while no text is compiled, and read
// without a lock.
#pragma once

#include <cstddef>

#include "expressions/i_enode.h"
#include "values/array_forms.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class I_DatabaseEx;
class I_Goods;
class I_TableEx;

// The parser of a zero-terminated text: its tree, or none when the text
// does not parse (it throws nothing).
using ParseCommandAlg = smart_ptr<I_ENode> (*)(I_DatabaseEx* db, char16_t const* text);

void put_ParseCommand_Alg(ParseCommandAlg parser);
ParseCommandAlg get_ParseCommand_Alg();

// The longest text the grammar's parser compiles, in UTF-8 bytes. The text
// is tokenised whole, and its tokens and syntax tree take a few hundred
// bytes for each byte of text: a longer text gives no tree (which the
// callers refuse with their own codes) instead of taking gigabytes.
inline constexpr std::size_t kMaxExpressionTextBytes = std::size_t{1} << 20;

// The grammar's parser: the search condition of the whole text as a
// predicate tree (not prepared), or none when the text is not one
// condition (a syntax error, words after it, a form the tree builder does
// not make, a text longer than kMaxExpressionTextBytes or nested deeper
// than kMaxExpressionDepth).
smart_ptr<I_ENode> ParseCommand_Alg(I_DatabaseEx* db, char16_t const* text);

// The tree of the text through the current parser, or none when it does
// not parse.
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
