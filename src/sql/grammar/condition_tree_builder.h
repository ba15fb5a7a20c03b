// The condition tree builder: turns the syntax tree the grammar's
// search_condition rule leaves into a predicate node, through the node
// builders. It reads the trees of the expression share as the grammar
// writes them today: names (f, t.f, f->g, new.f, old.f), numeric, text,
// typed and date-time literals, unary and binary arithmetic, ||, shifts,
// the six comparisons, NOT, AND and OR. A tree it does not know (a
// parameter, which a stored expression cannot bind, or a literal kind no
// constant exists for) is refused with xFeatureError 0xA000 naming it.
#pragma once

#include <antlr/AST.hpp>

#include "expressions/i_enode.h"
#include "zshared/smart_ptr.h"

namespace orx {
class I_DatabaseEx;
}

namespace orx::zsql {

// The predicate of a search_condition tree (PRED_BOOL_OR at its root); db
// reads date-time literals and finds functions. A tree nested more deeply
// than expressions may be is refused with xMethodError 0x54001.
smart_ptr<I_ENode> BuildSearchCondition(antlr::RefAST tree, I_DatabaseEx* db);

}  // namespace orx::zsql
