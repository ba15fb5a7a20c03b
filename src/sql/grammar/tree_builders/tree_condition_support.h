// What the condition and row tree rules share: the list of rows a VALUES
// list fills, the predicate a pattern factory made, and the refusal of
// children a rule has no place for.
#pragma once

#include <antlr/AST.hpp>

#include "sql/grammar/tree_builders/tree_parser_types.h"

namespace orx::zsql {

// The rows of a VALUES list, in order; each row a list of values.
using RowList = ArrayOfSmartPtrs<ENodeListRef>;
using RowListRef = smart_ptr<RowList>;

// An empty owning list with room for 10 rows.
RowListRef NewRowList();

// The LIKE, ILIKE or REGEX predicate a factory made; none (a row of several
// values) is refused with xFeatureError 0xA000 naming the form, so that the
// condition is never taken as absent.
PredRef PatternPredicate(smart_ptr<I_ENode> const& made, char const* form);

// A child left after those a rule read (null or the runtime's ASTNULL:
// none) is refused with xFeatureError 0xA000 naming it.
void RefuseLeftover(antlr::RefAST const& next);

}  // namespace orx::zsql
