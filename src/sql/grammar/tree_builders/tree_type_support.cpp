/*
 * Recognises the start of a method specification by the token type of one node, without looking at
 * its children or siblings; null starts none.
 */
#include "sql/grammar/tree_builders/tree_type_support.h"

#include "sql/grammar/token_types.h"

namespace orx::zsql {

bool IsMethodSpecificationStart(antlr::RefAST const& node) {
    if (!node) return false;
    switch (node->getType()) {
        case tok::LITERAL_method:
        case tok::LITERAL_instance:
        case tok::LITERAL_static:
        case tok::LITERAL_constructor:
        case tok::LITERAL_overriden: return true;
        default: return false;
    }
}

}  // namespace orx::zsql
