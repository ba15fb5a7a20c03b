// The record of a statement's failure.
#include "sql/system_variables.h"

#include "expressions/constants/enode_errors.h"
#include "expressions/parameter_def.h"
#include "sql/secret_texts.h"
#include "sql/sql_environment.h"

namespace orx::zsql {

// Each value node is held by a smart pointer before its variable is looked up, so when
// GetSystemVariable finds none the node is simply released. The query text passes through
// WithoutPasswords before it is stored.
void SetErrorInfo(SqlEnvironment& env, xException const& e) {
    auto set = [&](char const* name, I_ENode* value) {
        smart_ptr<I_ENode> node(value);
        if (smart_ptr<I_ENode> v = GetSystemVariable(&env, String(name))) v->Assign(node);
    };
    set("@@LastException", new ENode_Exception(e));
    set("@@LastErrorNumber", new ENode_Error_Int(e.get_ErrorCode()));
    set("@@LastErrorMessage", new ENode_ErrorStr(e.get_ErrorString()));
    set("@@LastErrorQuery", new ENode_ErrorStr(WithoutPasswords(env.mText)));
}

}  // namespace orx::zsql
