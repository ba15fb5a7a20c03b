// SHOW DATABASES and SHOW PROJECTS: one row per database the process has
// open (SHOW PROJECTS: per report project), with its locale, storage
// encoding, counts of permanent tables and of links, and the case rule of
// its names. Under a host server the names are in lower case, whether each
// exists and its access-control text are the server's, and the server's
// registered entries not open here (by path) and the further ones it knows
// of (not registered) follow.
#pragma once

#include "sql/show/node_show.h"

namespace orx {
class I_ClientHandler;
}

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

private:
    bool RegisteredExists(I_ClientHandler const& client, String const& name) const;
    String ACLOf(I_ClientHandler const& client, String const& name) const;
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
