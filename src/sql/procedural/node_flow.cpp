/*
 * Prepares and runs the statements that steer a procedure: branches, loops, jumps and returns.
 * Preparation readies conditions and nested statements and checks labels; a run prepares a
 * condition again where a kind changed, lets its subqueries run anew and reads it. The loops send
 * each turn through RunBody, which counts it and turns the exceptions of ITERATE and LEAVE into
 * going on or stopping. RETURN throws its value, or only marks itself answered when told to.
 * Clones do not carry the prepared state, so they must be prepared themselves.
 */
#include "sql/procedural/node_flow.h"

#include <atomic>
#include <string>

#include "expressions/dump_helpers.h"
#include "kernel/errors/exceptions.h"
#include "planner/plan/i_node_explain.h"
#include "sql/prepare_at_run.h"
#include "sql/procedural/copy_enode.h"

namespace orx::zsql {

namespace {

// Enough for any loop that ends; one that does not stops within seconds.
std::atomic<std::uint64_t> gLoopTurnLimit{100'000'000};

// With no parent there is no entry, and CloseEntry accepts that null, so callers need no test of
// their own.
Node_Explain* OpenEntry(Node_Explain* parent) {
    Node_Explain* entry = parent ? parent->MakeNewChild() : nullptr;
    if (entry) entry->put_StartTime(GetMiliseconds());
    return entry;
}

void CloseEntry(Node_Explain* entry, char const* action) {
    if (!entry) return;
    entry->put_EndTime(GetMiliseconds());
    entry->put_Action(String(action));
}

}  // namespace

// RunBody reads this at every turn, so a new limit also reaches loops already running. Relaxed
// order is enough because the number guards no other data.
std::uint64_t LoopTurnLimit() { return gLoopTurnLimit.load(std::memory_order_relaxed); }
void SetLoopTurnLimit(std::uint64_t turns) { gLoopTurnLimit.store(turns, std::memory_order_relaxed); }

// ---- IF

Node_If::Node_If()
    : mConditions(new ArrayOfSmartPtrs<smart_ptr<I_ENode>>(10, kOwnItems)), mLists(new StatementArray(10, kOwnItems)) {}

Node_If::Node_If(Node_If const& other)
    : SqlNode(other), mConditions(CopyENodeList(other.mConditions.get())), mLists(CopyNodeList(other.mLists.get())) {}

Node_If::~Node_If() = default;

smart_ptr<I_Node> Node_If::Clone() { return smart_ptr<I_Node>(new Node_If(*this)); }

void Node_If::Dump(I_OStream& stream) {
    print(stream, "Procedure: IF");
    stream.IndentRight();
    for (std::uint32_t i = 1; i <= mLists->get_Count(); ++i) {
        print(stream, "if");
        stream.IndentRight();
        PrintENode(stream, mConditions->get_ItemAt(i));
        stream.IndentLeft();
        print(stream, "then");
        stream.IndentRight();
        print(stream, smart_ptr<I_Node>(mLists->get_ItemAt(i).get()));
        stream.IndentLeft();
    }
    stream.IndentLeft();
}

void Node_If::AddIf(smart_ptr<I_ENode> condition) { mConditions->AddItem(std::move(condition)); }
void Node_If::AddThen(smart_ptr<SqlNode> statements) { mLists->AddItem(std::move(statements)); }

// All conditions are prepared before any branch. mKinds counts from 0 while the lists count from
// 1, so condition 1 belongs to mKinds[0].
void Node_If::PreprocessSql(SqlEnvironment& env) {
    mKinds.resize(mConditions->get_Count());
    for (std::uint32_t i = 1; i <= mConditions->get_Count(); ++i) {
        mConditions->get_ItemAt(i) = mKinds[i - 1].Prepare(mConditions->get_ItemAt(i), env);
        mAnew.Note(mConditions->get_ItemAt(i).get());
    }
    for (std::uint32_t i = 1; i <= mLists->get_Count(); ++i) mLists->get_ItemAt(i)->PreprocessSql(env);
}

void Node_If::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    Node_Explain* entry = OpenEntry(explain);
    // Only complete pairs run: with three conditions and two lists, the third condition is never
    // read.
    std::uint32_t const n = mConditions->get_Count() < mLists->get_Count() ? mConditions->get_Count() : mLists->get_Count();
    for (std::uint32_t i = 1; i <= n; ++i) {
        if (i <= mKinds.size())
            if (smart_ptr<I_ENode> again = mKinds[i - 1].Again(env)) {
                mConditions->get_ItemAt(i) = again;
                mAnew.Note(again.get());
            }
        I_ENode* const condition = mConditions->get_ItemAt(i).get();
        // Without this a subquery in the condition could answer with what it found in an earlier
        // run.
        mAnew.Forget(condition);
        if (condition->long_val(0) == 0) continue;
        mLists->get_ItemAt(i)->ExecuteSql(env, explain);
        // The first condition that holds ends the search, so the later ones are not evaluated.
        break;
    }
    CloseEntry(entry, "IF");
}

void Node_If::CleanUpSql() {
    for (std::uint32_t i = 1; i <= mLists->get_Count(); ++i) mLists->get_ItemAt(i)->CleanUpSql();
}

// ---- loops

bool SameLabel(String const& a, String const& b) {
    if (a.isEmpty() || b.isEmpty() || a.length() != b.length()) return false;
    // Only A to Z are folded: "Outer" matches "OUTER", but letters outside ASCII must be
    // identical.
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
    char16_t const* p = a.c_str();
    char16_t const* q = b.c_str();
    for (std::int32_t i = 0, n = static_cast<std::int32_t>(a.length()); i < n; ++i)
        if (lower(p[i]) != lower(q[i])) return false;
    return true;
}

Node_LoopBase::Node_LoopBase(Node_LoopBase const& other)
    : SqlNode(other), mBody(CopyNode(other.mBody.get())), mLabel(other.mLabel) {}

void Node_LoopBase::DumpLabel(I_OStream& stream) {
    if (!mLabel.isEmpty()) print(stream, String("Label: ") << mLabel);
}

void Node_LoopBase::CleanUpSql() {
    if (mBody) mBody->CleanUpSql();
}

void Node_LoopBase::PrepareCondition(smart_ptr<I_ENode>& condition, SqlEnvironment& env) {
    condition = mKinds.Prepare(condition, env);
    mAnew.Note(condition.get());
}

// Again yields nothing while the kinds stand, so the usual turn keeps its prepared condition. A
// replacement is noted just as PrepareCondition noted the first one.
void Node_LoopBase::RetypeCondition(smart_ptr<I_ENode>& condition, SqlEnvironment& env) {
    if (smart_ptr<I_ENode> again = mKinds.Again(env)) {
        condition = again;
        mAnew.Note(condition.get());
    }
}

bool Node_LoopBase::Holds(I_ENode* condition) const {
    if (!condition) return false;
    mAnew.Forget(condition);
    return condition->long_val(0) != 0;
}

bool Node_LoopBase::RunBody(SqlEnvironment& env, Node_Explain* explain, std::uint64_t& turns, char const* what) {
    std::uint64_t const limit = LoopTurnLimit();
    // With a limit of 3, turns 1 to 3 run; the fourth raises the count to 4 and is refused before
    // its body starts. The caller's count starts at 0 in each run, so an inner loop gets the full
    // limit again each time the outer one reaches it.
    if (limit != 0 && ++turns > limit) {
        std::string text = std::string(what) + " stopped after " + std::to_string(limit) + " turns";
        throw xZSQL_Semantic(0x55502, String(text.c_str()));
    }
    // Only these two exceptions are caught; errors and a RETURN's value pass through to whoever
    // runs the loop.
    try {
        if (mBody) mBody->ExecuteSql(env, explain);
    } catch (xLeaveIssued const& leave) {
        // Unlabelled, the innermost loop takes it; labelled, the loop of
        // the label (a block's label passes every loop on its way).
        if (!leave.get_Label().isEmpty() && !SameLabel(leave.get_Label(), mLabel)) throw;
        return false;
    } catch (xIterateIssued const& iterate) {
        // An ITERATE taken here falls through to the true below, as if the body had finished. For
        // "ITERATE outer" in an inner loop, the inner loop rethrows it and so ends, and the outer
        // one takes it.
        if (!iterate.get_Label().isEmpty() && !SameLabel(iterate.get_Label(), mLabel)) throw;
    }
    return true;
}

Node_While::Node_While(smart_ptr<ENode_Pred> predicate, smart_ptr<SqlNode> body)
    : Node_LoopBase(std::move(body)), mPredicate(predicate.get()) {}

Node_While::Node_While(Node_While const& other) : Node_LoopBase(other), mPredicate(CopyENode(other.mPredicate.get())) {}

smart_ptr<I_Node> Node_While::Clone() { return smart_ptr<I_Node>(new Node_While(*this)); }

void Node_While::Dump(I_OStream& stream) {
    print(stream, "Procedure: While");
    stream.IndentRight();
    DumpLabel(stream);
    PrintENode(stream, mPredicate);
    print(stream, smart_ptr<I_Node>(mBody.get()));
    stream.IndentLeft();
}

void Node_While::PreprocessSql(SqlEnvironment& env) {
    PrepareCondition(mPredicate, env);
    if (mBody) mBody->PreprocessSql(env);
}

void Node_While::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    Node_Explain* entry = OpenEntry(explain);
    std::uint64_t turns = 0;
    // Retyped before the first test and again after each turn, since the body may have given a
    // variable another kind.
    for (RetypeCondition(mPredicate, env); Holds(mPredicate.get()); RetypeCondition(mPredicate, env))
        if (!RunBody(env, explain, turns, "WHILE")) return;
    CloseEntry(entry, "WHILE");
}

Node_Repeat::Node_Repeat(smart_ptr<SqlNode> body, smart_ptr<ENode_Pred> predicate)
    : Node_LoopBase(std::move(body)), mPredicate(predicate.get()) {}

Node_Repeat::Node_Repeat(Node_Repeat const& other) : Node_LoopBase(other), mPredicate(CopyENode(other.mPredicate.get())) {}

smart_ptr<I_Node> Node_Repeat::Clone() { return smart_ptr<I_Node>(new Node_Repeat(*this)); }

void Node_Repeat::Dump(I_OStream& stream) {
    print(stream, "Procedure: Repeat");
    stream.IndentRight();
    DumpLabel(stream);
    print(stream, smart_ptr<I_Node>(mBody.get()));
    PrintENode(stream, mPredicate);
    stream.IndentLeft();
}

void Node_Repeat::PreprocessSql(SqlEnvironment& env) {
    PrepareCondition(mPredicate, env);
    if (mBody) mBody->PreprocessSql(env);
}

void Node_Repeat::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    Node_Explain* entry = OpenEntry(explain);
    std::uint64_t turns = 0;
    do {
        if (!RunBody(env, explain, turns, "REPEAT")) return;
        // Done after the turn, so the condition is prepared for the kinds the body left.
        RetypeCondition(mPredicate, env);
    } while (!Holds(mPredicate.get()));
    CloseEntry(entry, "REPEAT");
}

Node_Loop::Node_Loop(smart_ptr<SqlNode> body) : Node_LoopBase(std::move(body)) {}

smart_ptr<I_Node> Node_Loop::Clone() { return smart_ptr<I_Node>(new Node_Loop(*this)); }

void Node_Loop::Dump(I_OStream& stream) {
    print(stream, "Procedure: Loop");
    stream.IndentRight();
    DumpLabel(stream);
    print(stream, smart_ptr<I_Node>(mBody.get()));
    stream.IndentLeft();
}

void Node_Loop::PreprocessSql(SqlEnvironment& env) {
    if (mBody) mBody->PreprocessSql(env);
}

void Node_Loop::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    OpenEntry(explain);
    std::uint64_t turns = 0;
    // There is no condition to test: only a LEAVE, another exception or the turn limit ends the
    // loop.
    while (RunBody(env, explain, turns, "LOOP")) {
    }
}

// ---- ITERATE, LEAVE, RETURN

namespace {

// The construct the label names around the statement being prepared: the
// statements' environments chain outwards through the statements that
// hold them (a loop, a block). Null when none.
I_SqlNode* Labelled(SqlEnvironment& env, String const& label) {
    // The walk starts at the statement's own environment, so of two constructs with the same label
    // the nearer one is found. Environments that are not SQL ones are stepped over.
    for (Environment* at = &env; at; at = at->get_Parent()) {
        auto* sql = dynamic_cast<SqlEnvironment*>(at);
        I_SqlNode* node = sql ? sql->mNode.get() : nullptr;
        if (auto* loop = dynamic_cast<Node_LoopBase*>(node)) {
            if (SameLabel(loop->get_Label(), label)) return node;
        } else if (auto* block = dynamic_cast<Node_Block*>(node)) {
            if (SameLabel(block->get_Label(), label)) return node;
        }
    }
    return nullptr;
}

void RefuseLabel(char const* statement, String const& label) {
    String text(statement);
    text << " " << label << ": no loop or block of that label around it";
    throw xZSQL_Semantic(0x55501, text);
}

}  // namespace

void Node_Iterate::PreprocessSql(SqlEnvironment& env) {
    if (mName.isEmpty()) return;
    // A block found by the label gives a null cast and is refused too, since only a loop has a
    // next turn.
    if (!dynamic_cast<Node_LoopBase*>(Labelled(env, mName))) RefuseLabel("ITERATE", mName);
}

void Node_Iterate::ExecuteSql(SqlEnvironment&, Node_Explain*) { throw xIterateIssued(mName); }

void Node_Leave::PreprocessSql(SqlEnvironment& env) {
    if (!mName.isEmpty() && !Labelled(env, mName)) RefuseLabel("LEAVE", mName);
}

void Node_Leave::ExecuteSql(SqlEnvironment&, Node_Explain*) { throw xLeaveIssued(mName); }

Node_Return::Node_Return(Node_Return const& other) : SqlNode(other), mValue(CopyNode(other.mValue.get())) {}

smart_ptr<I_Node> Node_Return::Clone() { return smart_ptr<I_Node>(new Node_Return(*this)); }

void Node_Return::Dump(I_OStream& stream) {
    print(stream, "Function: Return");
    stream.IndentRight();
    print(stream, smart_ptr<I_Node>(mValue.get()));
    stream.IndentLeft();
}

void Node_Return::PreprocessSql(SqlEnvironment& env) {
    mWaits = false;
    if (!mValue) return;
    // Prepared again where it stands, from the value as written.
    smart_ptr<ENode> written;
    // Preparation may change the value, so a copy is taken first, but only where postponing is
    // allowed.
    if (PrepareAtRun::Allowed()) {
        StNodeRegistry scope;
        written = CopyNode(mValue.get());
    }
    smart_ptr<I_ENode> prepared;
    try {
        prepared = mKinds.Prepare(smart_ptr<I_ENode>(mValue.get()), env);
    } catch (PrepareAtRun::Postponed const&) {
        if (!written) throw;
        // Puts back the value as written and drops the kinds of the abandoned attempt, so that a
        // later preparation starts fresh. The exception still goes on to the enclosing statement,
        // and mWaits marks this RETURN as the one to prepare later.
        mValue = written;
        mKinds = KindedExpression();
        mWaits = true;
        throw;
    }
    if (auto* node = dynamic_cast<ENode*>(prepared.get())) mValue = smart_ptr<ENode>(node);
    mAnew.Note(mValue.get());
}

void Node_Return::Retype(SqlEnvironment& env) {
    if (smart_ptr<I_ENode> again = mKinds.Again(env))
        if (auto* node = dynamic_cast<ENode*>(again.get())) {
            mValue = smart_ptr<ENode>(node);
            mAnew.Note(node);
        }
}

void Node_Return::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    // Goes first because it may replace mValue, and Forget must work on the node that will be
    // read.
    Retype(env);
    mAnew.Forget(mValue.get());
    // Nothing is evaluated or thrown here; the caller takes the mark through TakeAnswered and
    // reads the value itself.
    if (mInPlace) {
        mAnswered = true;
        return;
    }
    // Throws the expression node, not its result, so reading it is left to whoever catches it.
    if (mValue) throw mValue;
    throw xReturnIssued();
}

}  // namespace orx::zsql
