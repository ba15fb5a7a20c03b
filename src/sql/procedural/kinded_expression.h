// KindedExpression: an expression a procedural statement reads on every
// run (IF's conditions, a loop's), kept with an unprepared copy where it
// reads variables whose kind follows their value. Typed for the kinds it
// met, it is prepared again from the copy where one of them took another
// kind (SET @v = 1 on one turn, SET @v = 0.5 on the next).
#pragma once

#include "expressions/i_enode.h"
#include "expressions/variable_kinds.h"
#include "zshared/containers/smart_ptr.h"

namespace orx::zsql {

class SqlEnvironment;

class KindedExpression {
public:
    // The expression prepared in env (its replacement, or itself); the
    // first preparation keeps the copy when the expression reads such
    // variables.
    smart_ptr<I_ENode> Prepare(smart_ptr<I_ENode> const& expression, SqlEnvironment& env);
    // Where a variable it read took another kind since, the expression
    // prepared again in env from the copy; else null.
    smart_ptr<I_ENode> Again(SqlEnvironment& env);

private:
    smart_ptr<I_ENode> PrepareNoting(smart_ptr<I_ENode> const& expression, SqlEnvironment& env);

    smart_ptr<I_ENode> mUnprepared;
    VariableKinds mKinds;
    bool mSeen = false;
};

}  // namespace orx::zsql
