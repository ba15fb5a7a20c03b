/*
 * Guards of the condition and row tree rules, which throw on input a rule cannot represent.
 */
#include "sql/grammar/tree_builders/tree_condition_support.h"

#include <antlr/Token.hpp>
#include <string>

#include "kernel/errors/exceptions.h"

namespace orx::zsql {

RowListRef NewRowList() { return RowListRef(new RowList(10, kOwnItems)); }

PredRef PatternPredicate(smart_ptr<I_ENode> const& made, char const* form) {
    if (!made) throw xFeatureError(0x0A000, String::fromUtf8(std::string("Row values in ") + form));
    return AsPred(made, form);
}

void RefuseLeftover(antlr::RefAST const& next) {
    // The runtime's ASTNULL is a real node of this type, so a null test alone would refuse it.
    if (next && next->getType() != antlr::Token::NULL_TREE_LOOKAHEAD) RefuseTreeForm(next);
}

}  // namespace orx::zsql
