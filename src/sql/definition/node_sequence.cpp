/*
 * Runs the CREATE SEQUENCE and DROP SEQUENCE statements against the database of the environment.
 * Each statement works in two steps: PreprocessSql checks the name and, for CREATE, turns the
 * optional clauses into numbers, then ExecuteSql makes or drops the sequence. ExecuteSql of CREATE
 * reads the numbers left by the preparation, so it must not run before it. Both statements mark
 * the schema as changed only after the database call has succeeded.
 */
#include "sql/definition/node_sequence.h"

#include "database/i_database_ex.h"
#include "database/schema_undo.h"
#include "expressions/dump_helpers.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/objects/name_checks.h"
#include "schema/sequence.h"
#include "expressions/enode.h"
#include "sql/sql_environment.h"
#include "zshared/containers/st_value_changer.h"

namespace orx::zsql {

namespace {

I_DatabaseEx& DatabaseOf(SqlEnvironment& env) {
    I_DatabaseEx* db = env.get_Database();
    if (!db) throw xDBError(0x51505);
    return *db;
}

long long ValueOr(I_ENode* node, long long otherwise) { return node ? node->llong_val(0) : otherwise; }

}  // namespace

Node_CreateSequence::Node_CreateSequence(String const& name, bool temporary, smart_ptr<I_ENode> increment,
                                         smart_ptr<I_ENode> minimum, smart_ptr<I_ENode> maximum,
                                         smart_ptr<I_ENode> start, bool cycle, bool autoDrop)
    : mName(name),
      mTemporary(temporary),
      mIncrement(std::move(increment)),
      mMinimum(std::move(minimum)),
      mMaximum(std::move(maximum)),
      mStart(std::move(start)),
      mCycle(cycle),
      mAutoDrop(autoDrop) {}

// The clause nodes are copied, but the resolved numbers are not: they start at 0 again, so a clone
// has to be prepared before it is executed.
Node_CreateSequence::Node_CreateSequence(Node_CreateSequence const& other)
    : SqlNode(other),
      mName(other.mName),
      mTemporary(other.mTemporary),
      mIncrement(other.mIncrement ? CopyChild(other.mIncrement.get()) : nullptr),
      mMinimum(other.mMinimum ? CopyChild(other.mMinimum.get()) : nullptr),
      mMaximum(other.mMaximum ? CopyChild(other.mMaximum.get()) : nullptr),
      mStart(other.mStart ? CopyChild(other.mStart.get()) : nullptr),
      mCycle(other.mCycle),
      mAutoDrop(other.mAutoDrop) {}

smart_ptr<I_Node> Node_CreateSequence::Clone() { return smart_ptr<I_Node>(new Node_CreateSequence(*this)); }

void Node_CreateSequence::Dump(I_OStream& stream) {
    print(stream, "Create_Sequence");
    stream.IndentRight();
    print(stream, mName);
    stream.IndentRight();
    print(stream, mTemporary ? 1 : 0);
    print(stream, mCycle ? 1 : 0);
    stream.IndentLeft();
    stream.IndentLeft();
}

void Node_CreateSequence::PreprocessSql(SqlEnvironment& env) {
    // Warnings are off until the method ends, since finding no sequence of this name is the wanted
    // case here.
    StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
    I_DatabaseEx& db = DatabaseOf(env);
    if (db.get_Sequence(mName)) throw xSequenceError(0x52502, mName);
    if (!isWellFormedName(mName, false)) throw xSequenceError(0x52503, mName);
    mIncrementValue = ValueOr(mIncrement.get(), gSequenceDefaultIncrementValue);
    mMinValue = ValueOr(mMinimum.get(), gSequenceDefaultMinValue);
    mMaxValue = ValueOr(mMaximum.get(), gSequenceDefaultMaxValue);
    // This comes last because it needs the three values above. INCREMENT -2 MAXVALUE 10 without
    // START begins at 10, INCREMENT 5 MINVALUE 3 begins at 3.
    mStartValue = ValueOr(mStart.get(), mIncrementValue > 0 ? mMinValue : mMaxValue);
}

void Node_CreateSequence::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    I_DatabaseEx* db = &DatabaseOf(env);
    // A ROLLBACK lets go in place of the sequence made.
    StSchemaUndo undo(db);
    smart_ptr<I_Sequence> made = db->CreateSequence(mName, mAutoDrop, mTemporary, mMinValue, mMaxValue,
                                                    mIncrementValue, mCycle, mStartValue);
    if (!made) throw xFeatureError(0xA000, String("CREATE SEQUENCE"));
    // The closure holds the sequence itself and compares it with what its ID now finds, so a
    // sequence dropped in the meantime is not dropped twice. The database is held as a plain
    // pointer and must outlive the undo.
    undo.Made([db, made] {
        if (db->GetSequenceByID(made->get_ID()) == made) db->DropSequence(made);
    });
    env.MarkSchemaChanged();
}

smart_ptr<I_Node> Node_DropSequence::Clone() { return smart_ptr<I_Node>(new Node_DropSequence(*this)); }

void Node_DropSequence::Dump(I_OStream& stream) {
    print(stream, "Drop_Sequence");
    stream.IndentRight();
    print(stream, mName);
    stream.IndentLeft();
}

void Node_DropSequence::PreprocessSql(SqlEnvironment& env) {
    // A missing sequence is refused before anything runs; ExecuteSql still searches by name again
    // and does not rely on this pointer.
    mSequence = DatabaseOf(env).get_Sequence(mName);
    if (!mSequence) throw xSequenceError(0x52501, mName);
}

void Node_DropSequence::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    // Dropped since the preparation (by another statement of the script).
    smart_ptr<I_Sequence> sequence = DatabaseOf(env).get_Sequence(mName);
    if (!sequence) throw xSequenceError(0x52501, mName);
    DatabaseOf(env).DropSequence(sequence);
    // The node gives up its reference, so that a kept statement does not hold on to the dropped
    // sequence.
    mSequence = nullptr;
    env.MarkSchemaChanged();
}

}  // namespace orx::zsql
