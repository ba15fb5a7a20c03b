// I_Method_SQL (interface id 2351): the method of a calculated field that an
// SQL expression defines. Index building of a join table reaches the
// expression's root to hand it the record ids of each join row.
#pragma once

#include "expressions/i_enode.h"
#include "expressions/i_join_mixed_fields_node.h"
#include "schema/routines/i_method.h"

namespace orx {

class I_Method_SQL : public I_Method {
public:
    static constexpr unsigned int kIID = 2351;

    // The root of the parsed expression; null before it is parsed.
    virtual I_JoinMixedFieldsNode* get_ExpressionNode() const = 0;
    // The same root as an expression; null before it is parsed.
    virtual smart_ptr<I_ENode> get_Tree() const { return nullptr; }
};

}  // namespace orx
