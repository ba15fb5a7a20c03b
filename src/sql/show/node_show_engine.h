// The listings of the engine rather than of a database: SHOW VARIABLES
// (every user variable the process has seen, with the calling client's
// value as text, empty for NULL) and SHOW ZKEYWORDS (the dialect's
// keywords in lower case, sorted, read from the tree builder's token
// names, where a keyword is the name in double quotes).
#pragma once

#include "sql/show/node_show.h"

namespace orx::zsql {

class Node_Show_Variables : public Node_Show {
public:
    Node_Show_Variables() = default;
    Node_Show_Variables(Node_Show_Variables const& other) = default;
    smart_ptr<I_Node> Clone() override;

protected:
    void DoDump(I_OStream& stream) override;
    void DoPreprocessSql(SqlEnvironment&) override {}
    void CreateResult(SqlEnvironment& env, Node_Explain* explain) override;
};

// The table is the tree builder's static vocabulary: the node does not own it.
class Node_Show_Keywords : public Node_Show {
public:
    Node_Show_Keywords(unsigned int count, char const* const* names) : mCount(count), mNames(names) {}
    Node_Show_Keywords(Node_Show_Keywords const& other) = default;
    smart_ptr<I_Node> Clone() override;

protected:
    void DoDump(I_OStream& stream) override;
    void DoPreprocessSql(SqlEnvironment&) override {}
    void CreateResult(SqlEnvironment& env, Node_Explain* explain) override;

private:
    unsigned int mCount;
    char const* const* mNames;
};

}  // namespace orx::zsql
