// SHOW DATABASES and SHOW PROJECTS: one row per database the process has
// open (SHOW PROJECTS: per report project), with its locale, storage
// encoding, counts of permanent tables and of links, and the case rule of
// its names. A host server adds no rows yet: it answers no listing of its
// registered databases through the client interface.
#pragma once

#include "sql/show/node_show.h"

namespace orx::zsql {

class Node_Show_Databases : public Node_Show {
public:
    Node_Show_Databases() = default;
    Node_Show_Databases(Node_Show_Databases const& other);

    smart_ptr<I_Node> Clone() override;

protected:
    void DoDump(I_OStream& stream) override;
    void DoPreprocessSql(SqlEnvironment&) override {}
    void CreateResult(SqlEnvironment& env, Node_Explain* explain) override;

    bool mProjects = false;
};

class Node_Show_Projects : public Node_Show_Databases {
public:
    Node_Show_Projects() { mProjects = true; }
    Node_Show_Projects(Node_Show_Projects const& other) = default;

    smart_ptr<I_Node> Clone() override;

protected:
    void DoDump(I_OStream& stream) override;
};

}  // namespace orx::zsql
