// A small expression parser for tests, standing in for the SQL grammar's
// search conditions until the grammar exists: the texts of calculated
// fields and check constraints that tests store go through it when
// databases compile them (it is installed as the expression compiler's
// parser for a scope).
//
// It reads: numbers, 'texts', NULL, names (a field, t.f, a->b->c),
// function calls through the registry, ( ), unary -, * /, + - ||,
// = <> < <= > >=, IS [NOT] NULL, NOT, AND, OR. The operators and
// predicates it makes are test classes with SQL's NULL rules (a comparison
// with NULL is NULL; AND and OR are three-valued), plugged into the node
// builders for the scope when no real class is plugged in.
#pragma once

#include <cstdint>

#include "expressions/i_enode.h"
#include "expressions/node_builders.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {
class I_DatabaseEx;
}

namespace orx::test {

// The tree of the text, or empty when it does not parse.
smart_ptr<I_ENode> ParseTestExpression(I_DatabaseEx* db, char16_t const* text);

// For its scope, the expression compiler parses with ParseTestExpression
// and the builders make the test operators where no real ones exist.
class StTestExpressionParser {
public:
    StTestExpressionParser();
    ~StTestExpressionParser();
    StTestExpressionParser(StTestExpressionParser const&) = delete;
    StTestExpressionParser& operator=(StTestExpressionParser const&) = delete;

private:
    void* mSavedParser;
    OperatorMaker mSavedMakers[20];
};

}  // namespace orx::test
