// ALTER LINK name RENAME [AS] new_name and ALTER LINK name ALTER ON DELETE
// / ON UPDATE rules (Node_AlterLink over its actions, Node_RenameLink and
// Node_Link_Ref_Action). The actions run in order, the database flushed
// after each; a refused rule change leaves the link's rules as they were.
#pragma once

#include "links/i_link.h"
#include "sql/definition/node_references.h"
#include "sql/sql_node.h"
#include "values/array_forms.h"

namespace orx::zsql {

class Node_AlterLinkAction : public SqlNode {
public:
    Node_AlterLinkAction() = default;
    // The link of a copy is handed over by the copy's statement.
    Node_AlterLinkAction(Node_AlterLinkAction const& other) : SqlNode(other) {}

    void put_Link(smart_ptr<I_Link> link) { mLink = std::move(link); }

protected:
    smart_ptr<I_Link> mLink;
};

using AlterLinkActionArray = ArrayOfSmartPtrs<smart_ptr<Node_AlterLinkAction>>;

class Node_AlterLink : public SqlNode {
public:
    Node_AlterLink(String name, smart_ptr<AlterLinkActionArray> actions)
        : mName(std::move(name)), mActions(std::move(actions)) {}
    Node_AlterLink(Node_AlterLink const& other);

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    String mName;
    smart_ptr<AlterLinkActionArray> mActions;
};

class Node_RenameLink : public Node_AlterLinkAction {
public:
    explicit Node_RenameLink(String newName) : mNewName(std::move(newName)) {}
    Node_RenameLink(Node_RenameLink const& other) : Node_AlterLinkAction(other), mNewName(other.mNewName) {}

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    String mNewName;
};

class Node_Link_Ref_Action : public Node_AlterLinkAction {
public:
    explicit Node_Link_Ref_Action(smart_ptr<Node_Fld_References_Specification> spec) : mSpec(std::move(spec)) {}
    Node_Link_Ref_Action(Node_Link_Ref_Action const& other);

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    smart_ptr<Node_Fld_References_Specification> mSpec;
};

}  // namespace orx::zsql
