// What the tree builder's tests share: an expression text parsed by the
// grammar's expr rule and walked by the tree builder's, its node prepared
// and read, and the same expression asked of SQLite.
#pragma once

#include <antlr/AST.hpp>
#include <string>

#include "sql/grammar/tree_builders/tree_parser_types.h"

namespace orx {
class I_DatabaseEx;
class I_Node;
class xException;
}

namespace orx::zsql::test {

// The node the tree builder makes of the text (which must be one whole
// expression); parse and walk errors leave as they were raised.
ENodeRef BuildExpression(std::string const& text, I_DatabaseEx* db);

// A tree written as NAME[:text][(child, ...)], NAME being a node type's
// display name without its quotes (EXPR, case, +, identifier) and text the
// node's text (the name itself when none is given); #N is the node type N:
//   EXPR(FUNC(identifier:left, EXPR(CONST_STR:abc), EXPR(CONST_UINT:2)))
// {e:text} stands for the tree the grammar's expr rule makes of the text,
// {c:left op right} for the tree of a condition of one comparison. Top-level siblings are written
// one after another: "if, {c:1 < 2}, {e:1}, null".
antlr::RefAST TreeOf(std::string const& treeText);

// The tree builder's expr rule over a tree made by hand.
ENodeRef WalkExpression(antlr::RefAST tree, I_DatabaseEx* db);

// What becomes of the text, as a comparable word: "NULL", "int 5",
// "real 2.5", "text 'ab'", or the failure: "error 0xA000 <first argument>"
// for a coded error, "recognition: <text>" for one of the walk or parse.
std::string Outcome(std::string const& text, I_DatabaseEx* db);
// The same for a tree made by hand; with a select list, the columns an
// XML call added follow the value, each as " | column[ AS alias]".
std::string OutcomeOfTree(antlr::RefAST tree, I_DatabaseEx* db, SelectListRef list = SelectListRef());
// The prepared node's value in the same words.
std::string ValueOf(ENodeRef node, I_DatabaseEx* db);

// What the grammar's compiler (ParseCommand_Alg) makes of a condition text:
// its value at record 1, prepared without tables; "no tree"; or "error N"
// with the decimal code of the error preparing or reading raised.
std::string CompiledConditionAnswer(std::string const& text);

// A node's dump on one line: each run of blanks, tabs and line feeds one
// blank, none at either end.
std::string DumpLine(I_Node& node);

// A coded error in words: "error 0xA000 <first argument>".
std::string CodedText(xException const& e);

// SQLite's SELECT of the text in the same words ("error: ..." when SQLite
// refuses it).
std::string SqliteOutcome(std::string const& text);

}  // namespace orx::zsql::test
