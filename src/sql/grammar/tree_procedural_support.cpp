#include "sql/grammar/tree_procedural_support.h"

#include "sql/grammar/token_types.h"

namespace orx::zsql {

bool IsCallStatement(antlr::RefAST const& node) {
    if (!node || node->getType() != tok::QUERY_EXPRESSION) return false;
    // In a block the next statement follows; a result form makes it a query.
    if (antlr::RefAST next = node->getNextSibling()) {
        int const type = next->getType();
        if (type == tok::LITERAL_xml || type == tok::LITERAL_json || type == tok::LITERAL_report) return false;
    }
    antlr::RefAST body = node->getFirstChild();
    return body && body->getType() == tok::LITERAL_call && !body->getNextSibling();
}

}  // namespace orx::zsql
