// CREATE [TEMPORARY] SEQUENCE name [INCREMENT [BY] n] [MINVALUE n]
// [MAXVALUE n] [START [WITH] n] [[NO] CYCLE] [WITH AUTO DROP] and DROP
// SEQUENCE name. A clause left out takes the sequences' default (increment,
// minimum, maximum); without START a rising sequence starts at its minimum,
// a falling one at its maximum. The database checks the values.
#pragma once

#include <cstdint>

#include "expressions/i_enode.h"
#include "schema/i_sequence.h"
#include "sql/sql_node.h"

namespace orx::zsql {

class Node_CreateSequence : public SqlNode {
public:
    Node_CreateSequence(String const& name, bool temporary, smart_ptr<I_ENode> increment, smart_ptr<I_ENode> minimum,
                        smart_ptr<I_ENode> maximum, smart_ptr<I_ENode> start, bool cycle, bool autoDrop);
    Node_CreateSequence(Node_CreateSequence const& other);

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

    long long get_Increment() const { return mIncrementValue; }
    long long get_Minimum() const { return mMinValue; }
    long long get_Maximum() const { return mMaxValue; }
    long long get_Start() const { return mStartValue; }

private:
    String mName;
    bool mTemporary;
    smart_ptr<I_ENode> mIncrement;
    smart_ptr<I_ENode> mMinimum;
    smart_ptr<I_ENode> mMaximum;
    smart_ptr<I_ENode> mStart;
    bool mCycle;
    bool mAutoDrop;
    // Resolved by the preparation.
    long long mMinValue = 0;
    long long mMaxValue = 0;
    long long mIncrementValue = 0;
    long long mStartValue = 0;
};

class Node_DropSequence : public SqlNode {
public:
    explicit Node_DropSequence(String const& name) : mName(name) {}
    Node_DropSequence(Node_DropSequence const& other) : SqlNode(other), mName(other.mName) {}

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    String mName;
    smart_ptr<I_Sequence> mSequence;  // found by the preparation
};

}  // namespace orx::zsql
