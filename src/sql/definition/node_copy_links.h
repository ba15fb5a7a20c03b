// COPY LINKS FROM source TO target (Node_Convert_Link), FROM first AND
// second TO target (Node_Concat_Links: two links over a shared table make
// one many-to-many link between the outer tables) and FROM source TO first
// AND second (Node_Split_Link: a middle record per pair). The links exist
// already; the statements fill them and change neither the source links
// nor the schema. Every check of the kernel's movers runs in preparation.
#pragma once

#include "links/i_link.h"
#include "sql/sql_node.h"

namespace orx::zsql {

class Node_Convert_Link : public SqlNode {
public:
    Node_Convert_Link(String source, String target) : mSourceName(std::move(source)), mTargetName(std::move(target)) {}
    Node_Convert_Link(Node_Convert_Link const& other)
        : SqlNode(other), mSourceName(other.mSourceName), mTargetName(other.mTargetName) {}

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    String mSourceName;
    String mTargetName;
    smart_ptr<I_Link> mSource;
    smart_ptr<I_Link> mTarget;
};

// The three links in the order of the statement's names: for the
// concatenation the two sources then the target, for the split the source
// then the two targets.
class Node_ThreeLinks : public SqlNode {
public:
    Node_ThreeLinks(String first, String second, String third) : mNames{std::move(first), std::move(second), std::move(third)} {}
    Node_ThreeLinks(Node_ThreeLinks const& other) : SqlNode(other), mNames{other.mNames[0], other.mNames[1], other.mNames[2]} {}

    void PreprocessSql(SqlEnvironment& env) override;

protected:
    void DumpNames(I_OStream& stream, char const* title);
    virtual void Check() = 0;

    String mNames[3];
    smart_ptr<I_Link> mLinks[3];
};

class Node_Concat_Links : public Node_ThreeLinks {
public:
    using Node_ThreeLinks::Node_ThreeLinks;

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override { DumpNames(stream, "Node_Concat_Links"); }
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    void Check() override;
};

class Node_Split_Link : public Node_ThreeLinks {
public:
    using Node_ThreeLinks::Node_ThreeLinks;

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override { DumpNames(stream, "Node_Split_Link"); }
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    void Check() override;
};

}  // namespace orx::zsql
