// Expressions of procedural statements prepared again for new kinds.
#include "sql/procedural/kinded_expression.h"

#include "sql/procedural/copy_enode.h"
#include "sql/sql_environment.h"

namespace orx::zsql {

namespace {

smart_ptr<I_ENode> CopyAlone(I_ENode* expression) {
    // A registry scope of its own keeps this copy apart from any tree copy under way.
    StNodeRegistry scope;
    return CopyENode(expression);
}

}  // namespace

smart_ptr<I_ENode> KindedExpression::PrepareNoting(smart_ptr<I_ENode> const& expression, SqlEnvironment& env) {
    // Must stand before Preprocess, as it collects the variables read while it lives.
    StVariableReads reads;
    smart_ptr<I_ENode> prepared = expression->Preprocess(&env);
    mKinds = VariableKinds(reads.get_Variables());
    return prepared ? prepared : expression;
}

smart_ptr<I_ENode> KindedExpression::Prepare(smart_ptr<I_ENode> const& expression, SqlEnvironment& env) {
    if (!expression) return expression;
    // Only the first preparation meets the expression unprepared.
    smart_ptr<I_ENode> copy = mSeen ? nullptr : CopyAlone(expression.get());
    // Set before preparing: if that throws, a later call takes no copy of an expression already
    // touched.
    mSeen = true;
    smart_ptr<I_ENode> prepared = PrepareNoting(expression, env);
    // Without noted kinds nothing can change, so the copy is dropped.
    if (copy && !mKinds.empty()) mUnprepared = copy;
    return prepared;
}

smart_ptr<I_ENode> KindedExpression::Again(SqlEnvironment& env) {
    if (!mUnprepared || mKinds.Hold()) return nullptr;
    // Prepares a copy of the copy, leaving mUnprepared fit for the next change of kind.
    smart_ptr<I_ENode> fresh = CopyAlone(mUnprepared.get());
    return fresh ? PrepareNoting(fresh, env) : nullptr;
}

}  // namespace orx::zsql
