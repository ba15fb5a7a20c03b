// The statements on users and their rights: CREATE USER, DROP USER, GRANT
// and REVOKE. Users and privileges are the host database server's: each
// statement passes itself to the server through the thread's client
// handler, and without a server (an application's own process) it is
// refused with xConnectionError 0x82521 naming the statement.
#pragma once

#include <cstdint>
#include <vector>

#include "sql/admin/privilege.h"
#include "sql/sql_node.h"
#include "zshared/strings/string.h"

namespace orx::zsql {

// What privileges are given on.
enum EZGranteeObjectType : std::uint32_t {
    kGranteeServer = 0,
    kGranteeDatabase = 1,
    kGranteeProject = 2,
};

// One user of CREATE USER: a password only when one is written.
struct UserDefinition {
    String name;
    String password;
    bool hasPassword = false;
    bool administrator = false;
};

class Node_CreateUser : public SqlNode {
public:
    explicit Node_CreateUser(std::vector<UserDefinition> users) : mUsers(std::move(users)) {}
    Node_CreateUser(Node_CreateUser const& other) = default;
    // "CREATE USER", then the names one level deeper; never a password.
    void Dump(I_OStream& stream) override;
    smart_ptr<I_Node> Clone() override;
    // Asks the server for each user in statement order; a failure stops
    // the statement, the users made before it stay made.
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

    std::vector<UserDefinition> const& get_Users() const { return mUsers; }

private:
    std::vector<UserDefinition> mUsers;
};

class Node_DropUser : public SqlNode {
public:
    explicit Node_DropUser(std::vector<String> names) : mNames(std::move(names)) {}
    Node_DropUser(Node_DropUser const& other) = default;
    void Dump(I_OStream& stream) override;
    smart_ptr<I_Node> Clone() override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    std::vector<String> mNames;
};

// GRANT and REVOKE of a privilege mask on one object for a list of users;
// the object "*" (every object of the kind) is kept as an empty name.
class Node_User_Privileges : public SqlNode {
public:
    Node_User_Privileges(EZGranteeObjectType kind, std::uint32_t privileges, std::vector<String> users,
                         String const& object, bool grant);
    Node_User_Privileges(Node_User_Privileges const& other) = default;
    // "GRANT PRIVILEGES" or "REVOKE PRIVILEGES", the kind as a number and
    // the object's name, then the users one level deeper.
    void Dump(I_OStream& stream) override;
    smart_ptr<I_Node> Clone() override;
    // Only a client that may administer the server changes privileges
    // (xConnectionError 0x82519 for any other).
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

    EZGranteeObjectType get_Kind() const { return mKind; }
    std::uint32_t get_Privileges() const { return mPrivileges; }
    String const& get_Object() const { return mObject; }
    bool get_Grant() const { return mGrant; }
    std::vector<String> const& get_Users() const { return mUsers; }

private:
    EZGranteeObjectType mKind;
    std::uint32_t mPrivileges;
    std::vector<String> mUsers;
    String mObject;
    bool mGrant;
};

smart_ptr<Node_CreateUser> make_user_create(std::vector<UserDefinition> users);
smart_ptr<Node_DropUser> make_user_drop(std::vector<String> names);
smart_ptr<Node_User_Privileges> make_grant(std::uint32_t privileges, EZGranteeObjectType kind, String const& object,
                                           std::vector<String> users);
smart_ptr<Node_User_Privileges> make_revoke(std::uint32_t privileges, EZGranteeObjectType kind, String const& object,
                                            std::vector<String> users);

}  // namespace orx::zsql
