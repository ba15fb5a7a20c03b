// The record of a statement's failure in the connection's system variables
// ("@@name", one value per client, so two clients never see each other's
// last error).
#pragma once

#include "zshared/errors/exception.h"

namespace orx::zsql {

class SqlEnvironment;

// Records a failure in "@@LastException", "@@LastErrorNumber",
// "@@LastErrorMessage" and "@@LastErrorQuery" (the environment's text).
void SetErrorInfo(SqlEnvironment& env, xException const& e);

}  // namespace orx::zsql
