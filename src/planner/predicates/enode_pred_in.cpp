/*
 * Tests one value against a list of items with SQL's three outcomes. Preprocess prepares the
 * operands and settles the field and the collator, OptimiseSelf may fold the node to a constant or
 * shorten the list, and long_val answers for a record from the lookup, with a callback for items
 * the sets do not hold. Those sets depend on the items, so Preprocess and OptimiseSelf forget them
 * before changing anything. The tested expression is not a child, so a method that needs the whole
 * predicate has to visit it besides the children.
 */
#include "planner/predicates/enode_pred_in.h"

#include "expressions/constants/enode_numbers.h"
#include "expressions/dump_helpers.h"
#include "expressions/field_nodes/enode_field.h"
#include "expressions/environment.h"
#include "expressions/join_rebinding.h"
#include "expressions/node_builders.h"
#include "tables/i_table_ex.h"

namespace orx {

ENode_Pred_In::ENode_Pred_In(smart_ptr<I_ENode> tested, smart_ptr<ArgumentList> items, bool negated)
    : ENode_HeldOperands<ENode_Pred_CmpOp>(std::move(items)), mTested(std::move(tested)), mNot(negated) {
    put_Name("IN");
    // The limits count the items only. The name is IN for both forms; mNot alone carries the
    // negation.
    put_ArgLimits(1, kNoMaxArgs);
    put_Descriptions("arg1 [, ... , argN]", nullptr);
}

// The readings and lookup sets are not taken over: the copy starts with empty ones.
ENode_Pred_In::ENode_Pred_In(ENode_Pred_In const& other)
    : I_Unknown(), ENode_HeldOperands<ENode_Pred_CmpOp>(other), mTested(CopyChild(other.mTested.get())), mNot(other.mNot) {}

bool ENode_Pred_In::is_const() const {
    if (!mTested || !mTested->is_const()) return false;
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i)
        if (!Arg(i)->is_const()) return false;
    return true;
}

std::uint32_t ENode_Pred_In::get_JoinColumnIndex() const { return mTested ? mTested->get_JoinColumnIndex() : 0; }

void ENode_Pred_In::Set_JoinMixedFields_Values(MemPtr<unsigned int>* ids) {
    if (mTested) mTested->Set_JoinMixedFields_Values(ids);
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i) Arg(i)->Set_JoinMixedFields_Values(ids);
}

int ENode_Pred_In::long_val(RecID id) {
    bool unknown = false;
    // Items count from 1 and readings from 0, hence i - 1 below. A changed item count, as after
    // OptimiseDuplicates, starts all readings afresh.
    if (mReadings.size() != get_ChildCount()) mReadings.assign(get_ChildCount(), SharedTypeReading());
    // An item the sets do not hold, compared in the type it shares with the value.
    auto equals = [&](std::uint32_t i) {
        bool isNull = false;
        std::uint32_t const c = CompareInSharedType(id, mTested.get(), Arg(i), get_Collator(), isNull, mReadings[i - 1]);
        if (isNull || c == kCmpNotComparable) {
            unknown = true;
            return false;
        }
        return c == kCmpEqual;
    };
    switch (mLookup.Look(*this, mTested.get(), id, get_Collator(), equals)) {
        // A match decides even when a NULL was met before it: 1 IN (NULL, 1) gives 1 and 1 NOT IN
        // (NULL, 1) gives 0, both known.
        case ValueLookupSet::Answer::kFound: mIsNull = false; return mNot ? 0 : 1;
        case ValueLookupSet::Answer::kUnknown: unknown = true; break;
        default: break;
    }
    mIsNull = unknown;
    // Unknown is 0 for both forms, so mNot must not be applied: 7 NOT IN (2, NULL) returns 0 with
    // mIsNull set.
    if (unknown) return 0;
    return mNot ? 1 : 0;
}

I_FieldEx* ENode_Pred_In::DefineUsedField() {
    mInField = mTested ? mTested->DefineUsedField() : nullptr;
    // One item that is not constant withdraws the field, whatever the others are.
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i)
        if (!Arg(i)->is_const()) mInField = nullptr;
    return mInField;
}

I_Collator* ENode_Pred_In::DefineUsedCollator() {
    if (mCollator) return mCollator;
    mCollator = mTested ? mTested->DefineUsedCollator() : nullptr;
    if (!mCollator) return nullptr;
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i)
        if (!Arg(i)->is_const()) {
            mCollator = nullptr;
            return nullptr;
        }
    return mCollator;
}

smart_ptr<I_ENode> ENode_Pred_In::Preprocess(Environment* env) {
    mLookup.Forget();
    ENode_Pred_CmpOp::Preprocess(env);
    if (mTested)
        if (smart_ptr<I_ENode> r = mTested->Preprocess(env)) mTested = r;
    // Runs after the tested expression was replaced by its prepared form, since each literal is
    // read with regard to that expression.
    for (std::uint32_t i = 1; mTested && i <= get_ChildCount(); ++i)
        if (smart_ptr<I_ENode> read = DateTimeLiteralBeside(*Arg(i), *mTested, env)) ReplaceChild(i, read);
    // Settled only now, as both calls look at the operands left by the replacements above. The
    // environment's collator is the last resort.
    DefineUsedField();
    if (!mCollator) DefineUsedCollator();
    if (!mCollator && env) mCollator = env->get_Collator();
    return nullptr;
}

namespace {

// Compares the field objects, not the nodes. A node without a single field matches nothing, so two
// such nodes do not count as equal.
bool SameField(I_ENode* a, I_ENode* b) {
    return a->get_Type() == I_ENode::kNodeField && b->get_Type() == I_ENode::kNodeField && a->GetSingleField() &&
           a->GetSingleField() == b->GetSingleField();
}

// Two constants with equal known values (a NULL equals nothing).
bool EqualConstants(I_ENode* a, I_ENode* b, I_Collator* collator) {
    if (!a->is_const() || !b->is_const() || a->get_Type() >= I_ENode::kNodeField) return false;
    bool isNull = false;
    std::uint32_t c = CompareInSharedType(0, a, b, collator, isNull);
    return !isNull && c == kCmpEqual;
}

}  // namespace

// One match is enough: 3 IN (1, 3) becomes 1 and 3 NOT IN (1, 3) becomes 0. Without a match
// nothing is folded here, even if every operand is constant.
smart_ptr<I_ENode> ENode_Pred_In::OptimiseLeftExpr() {
    if (!mTested) return nullptr;
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i) {
        I_ENode* item = Arg(i);
        // x IN (..., x) holds for every value, but is unknown on a NULL one.
        bool matches = (SameField(item, mTested.get()) && IsFieldWithoutNulls(mTested.get())) ||
                       EqualConstants(item, mTested.get(), get_Collator());
        if (matches) return smart_ptr<I_ENode>(new ENode_Int(mNot ? 0 : 1));
    }
    return nullptr;
}

void ENode_Pred_In::OptimiseDuplicates() {
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i)
        for (std::uint32_t j = i + 1; j <= get_ChildCount();) {
            I_ENode* a = Arg(i);
            I_ENode* b = Arg(j);
            // After a removal j stays, as the next item has moved into its place: (1, 2, 1, 1)
            // loses its third item twice and ends as (1, 2). NULL constants equal nothing, so
            // repeated ones remain.
            if (SameField(a, b) || EqualConstants(a, b, get_Collator())) RemoveChild(j);
            else ++j;
        }
}

smart_ptr<I_ENode> ENode_Pred_In::OptimiseSelf() {
    mLookup.Forget();
    if (smart_ptr<I_ENode> r = OptimiseLeftExpr()) return r;
    OptimiseDuplicates();
    return nullptr;
}

void ENode_Pred_In::DumpSelf(I_OStream& stream) {
    ENode_Pred_CmpOp::DumpSelf(stream);
    stream.IndentRight();
    print(stream, mNot ? 1 : 0, "mIsNot");
    print(stream, "[Left Expression]");
    stream.IndentRight();
    smart_ptr<I_Node> node(mTested ? static_cast<I_Node*>(mTested->QueryInterface(IID_I_Node)) : nullptr);
    if (node) node->Dump(stream);
    else print(stream, "NUL");
    stream.IndentLeft();
    stream.IndentLeft();
}

// Rebinds a tested function or field to the join table; any other kind of expression leaves the
// node as it was.
void ENode_Pred_In::PrepareLeftExpressionAfterJoin(smart_ptr<I_TableEx> joinTable) {
    if (!mTested || !joinTable) return;
    if (mTested->get_Type() == kNodeFunc) {
        PrepareENode_AfterJoin(joinTable.get(), mTested);
    } else if (mTested->get_Type() == kNodeField) {
        auto* field = dynamic_cast<ENode_Field*>(mTested.get());
        if (!field) return;
        smart_ptr<ENode_Field> rebound = PrepareFieldNode_AfterJoin(joinTable.get(), smart_ptr<ENode_Field>(field));
        // Without a rebound field the old node stays in use.
        if (rebound) mTested = smart_ptr<I_ENode>(rebound.get());
    } else {
        return;
    }
    mInField = mTested->DefineUsedField();
}

namespace {

ENode* MakeIn(smart_ptr<I_ENode> e, smart_ptr<ENodeList> list, bool negated) {
    return new ENode_Pred_In(std::move(e), std::move(list), negated);
}

// The builders make IN for make_enode_pred_in.
struct InRegistrar {
    InRegistrar() {
        PredicateMakers makers = get_PredicateMakers();
        makers.mIn = MakeIn;
        put_PredicateMakers(makers);
    }
} sInRegistrar;

}  // namespace

}  // namespace orx
