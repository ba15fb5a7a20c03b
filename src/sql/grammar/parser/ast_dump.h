// A syntax tree as one line of text, the form the grammar's tests compare
// against: a node is its type's display name, then "=text" when its text is
// not that name; a node with children is "(node child ...)"; siblings are
// separated by a space.
#pragma once

#include <antlr/AST.hpp>
#include <string>

namespace orx::zsql {

std::string DumpTree(antlr::RefAST const& first);

}  // namespace orx::zsql
