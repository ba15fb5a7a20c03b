// What the tree builder's tests share: an expression text parsed by the
// grammar's expr rule and walked by the tree builder's, its node prepared
// and read, and the same expression asked of SQLite.
#pragma once

#include <antlr/AST.hpp>
#include <string>

#include "sql/grammar/tree_parser_types.h"

namespace orx {
class I_DatabaseEx;
}

namespace orx::zsql::test {

// The node the tree builder makes of the text (which must be one whole
// expression); parse and walk errors leave as they were raised.
ENodeRef BuildExpression(std::string const& text, I_DatabaseEx* db);

// The tree builder's expr rule over a tree made by hand.
ENodeRef WalkExpression(antlr::RefAST tree, I_DatabaseEx* db);

// What becomes of the text, as a comparable word: "NULL", "int 5",
// "real 2.5", "text 'ab'", or the failure: "error 0xA000 <first argument>"
// for a coded error, "recognition: <text>" for one of the walk or parse.
std::string Outcome(std::string const& text, I_DatabaseEx* db);
// The same for a tree made by hand.
std::string OutcomeOfTree(antlr::RefAST tree, I_DatabaseEx* db);
// The prepared node's value in the same words.
std::string ValueOf(ENodeRef node, I_DatabaseEx* db);

// SQLite's SELECT of the text in the same words ("error: ..." when SQLite
// refuses it).
std::string SqliteOutcome(std::string const& text);

}  // namespace orx::zsql::test
