// The statements that administer the host database server: REGISTER and
// UNREGISTER DATABASE and PROJECT, DROP CONNECTIONS of a database and DROP
// LOG. Each runs only under a host server (xConnectionError 0x82521 naming
// the statement without one; DROP LOG: xFeatureError 0xA000) and only for
// a client that may administer it (0x82519), and hands its normalised
// name to one operation of the server. A name is a name, never a path:
// one with a path separator, a NUL or that is "." or ".." is refused
// (xZSQL_Semantic 0x55502), and a registration's path may not climb with
// ".." nor, when absolute, point outside the server's databases folder.
#pragma once

#include "sql/sql_node.h"
#include "zshared/strings/string.h"

namespace orx::zsql {

class I_Server;

// What the five registration and connection statements share: a name the
// first run turns to lower case in place (and, for a project without an
// extension, ends with ".zsp"), so that each later run passes the same.
class Node_ServerNameStatement : public SqlNode {
public:
    Node_ServerNameStatement(String name, char const* statement, char const* title)
        : mName(std::move(name)), mStatement(statement), mTitle(title) {}
    Node_ServerNameStatement(Node_ServerNameStatement const& other) = default;

    // The title line, then the name one level deeper.
    void Dump(I_OStream& stream) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

    String const& get_Name() const { return mName; }

protected:
    // The server's operation, given the normalised name.
    virtual void Act(I_Server& server) = 0;
    // Projects end with ".zsp" when written without an extension.
    virtual bool IsProject() const { return false; }
    // Unregistrations tell the client's handler afterwards.
    virtual bool TellsUnRegister() const { return false; }

    String mName;

private:
    char const* mStatement;
    char const* mTitle;
};

class Node_RegisterDatabase : public Node_ServerNameStatement {
public:
    Node_RegisterDatabase(String name, String path)
        : Node_ServerNameStatement(std::move(name), "REGISTER DATABASE", "Register Database"), mPath(std::move(path)) {}
    smart_ptr<I_Node> Clone() override;

protected:
    void Act(I_Server& server) override;

private:
    String mPath;
};

class Node_UnRegisterDatabase : public Node_ServerNameStatement {
public:
    explicit Node_UnRegisterDatabase(String name)
        : Node_ServerNameStatement(std::move(name), "UNREGISTER DATABASE", "UnRegister Database") {}
    smart_ptr<I_Node> Clone() override;

protected:
    void Act(I_Server& server) override;
    bool TellsUnRegister() const override { return true; }
};

class Node_DropConnectionsDatabase : public Node_ServerNameStatement {
public:
    explicit Node_DropConnectionsDatabase(String name)
        : Node_ServerNameStatement(std::move(name), "DROP CONNECTION", "Drop connections Database") {}
    smart_ptr<I_Node> Clone() override;

protected:
    void Act(I_Server& server) override;
};

class Node_RegisterProject : public Node_ServerNameStatement {
public:
    Node_RegisterProject(String name, String path)
        : Node_ServerNameStatement(std::move(name), "REGISTER PROJECT", "Register Project"), mPath(std::move(path)) {}
    smart_ptr<I_Node> Clone() override;

protected:
    void Act(I_Server& server) override;
    bool IsProject() const override { return true; }

private:
    String mPath;
};

class Node_UnRegisterProject : public Node_ServerNameStatement {
public:
    explicit Node_UnRegisterProject(String name)
        : Node_ServerNameStatement(std::move(name), "UNREGISTER PROJECT", "UnRegister Project") {}
    smart_ptr<I_Node> Clone() override;

protected:
    void Act(I_Server& server) override;
    bool IsProject() const override { return true; }
    bool TellsUnRegister() const override { return true; }
};

// DROP LOG 'name' drops that log; DROP LOG ALL every log the server lists:
// one that fails does not stop the others, and the first failure is raised
// once all were tried.
class Node_Drop_Log : public SqlNode {
public:
    Node_Drop_Log() = default;
    explicit Node_Drop_Log(String name) : mAll(false), mName(std::move(name)) {}
    Node_Drop_Log(Node_Drop_Log const& other) = default;

    // "Drop log", then the name (none for every log).
    void Dump(I_OStream& stream) override;
    smart_ptr<I_Node> Clone() override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    bool mAll = true;
    String mName;
};

// A name the host server keeps a database, a project or a log under: no
// path (xZSQL_Semantic 0x55502 naming the statement).
void CheckServerName(String const& name, char const* statement);

smart_ptr<SqlNode> make_zsrv_register_db(String const& name, String const& path);
smart_ptr<SqlNode> make_zsrv_unregister_db(String const& name);
smart_ptr<SqlNode> make_drop_connections_db(String const& name);
smart_ptr<SqlNode> make_zsrv_register_project(String const& name, String const& path);
smart_ptr<SqlNode> make_zsrv_unregister_project(String const& name);
smart_ptr<SqlNode> make_drop_log();
smart_ptr<SqlNode> make_drop_log(String const& name);

}  // namespace orx::zsql
