/*
 * Runs CREATE USER, DROP USER, GRANT and REVOKE against the host server reached through the
 * thread's client handler. Creating and dropping go to the server object one user at a time;
 * granting and revoking go to the handler in one call for the whole user list. Two helpers turn a
 * missing handler or server into an error that names the statement, so the statements work with
 * references.
 */
#include "sql/admin/node_users.h"

#include "expressions/dump_helpers.h"
#include "kernel/encryption/password_hash.h"
#include "kernel/errors/exceptions.h"
#include "kernel/process/client_context.h"
#include "kernel/process/i_host_client.h"
#include "sql/admin/i_server.h"

namespace orx::zsql {

namespace {

// Null means the thread has no client handler, which is told as 0x82521. Returning a reference
// spares the callers a null check of their own.
I_ClientHandler& HandlerFor(char const* statement) {
    I_ClientHandler* handler = GetCurrentClientHandler();
    if (!handler) throw xConnectionError(0x82521, statement);
    return *handler;
}

// Goes through HandlerFor, so 0x82521 is raised before 0x82519: the first says there is no
// handler, the second that this client is not given the server.
I_Server& ServerFor(char const* statement) {
    I_Server* server = HandlerFor(statement).get_Server();
    if (!server) throw xConnectionError(0x82519, statement);
    return *server;
}

void DumpNames(I_OStream& stream, char const* title, std::vector<String> const& names) {
    print(stream, title);
    stream.IndentRight();
    for (String const& name : names) print(stream, name);
    stream.IndentLeft();
}

}  // namespace

// ---- CREATE USER

void Node_CreateUser::Dump(I_OStream& stream) {
    // Copies out the names alone, which lets DumpNames serve both user statements and keeps the
    // rest of each definition out of the dump.
    std::vector<String> names;
    for (UserDefinition const& u : mUsers) names.push_back(u.name);
    DumpNames(stream, "CREATE USER", names);
}

smart_ptr<I_Node> Node_CreateUser::Clone() { return smart_ptr<I_Node>(new Node_CreateUser(*this)); }

void Node_CreateUser::ExecuteSql(SqlEnvironment&, Node_Explain*) {
    // Fetched once before the loop, so a client without the server is refused before any password
    // is hashed, even when the list is empty.
    I_Server& server = ServerFor("CREATE USER");
    // The server keeps a salted hash, never the password as written; a user
    // without a password gets none.
    for (UserDefinition const& u : mUsers)
        server.CreateUser(u.name, u.password.isEmpty() ? String() : HashPassword(u.password), u.administrator);
}

// ---- DROP USER

void Node_DropUser::Dump(I_OStream& stream) { DumpNames(stream, "DROP USER", mNames); }

smart_ptr<I_Node> Node_DropUser::Clone() { return smart_ptr<I_Node>(new Node_DropUser(*this)); }

// Drops in statement order. An exception from one DropUser ends the loop: the names before it have
// been handed over, the ones after it have not, and nothing here undoes the earlier drops.
void Node_DropUser::ExecuteSql(SqlEnvironment&, Node_Explain*) {
    I_Server& server = ServerFor("DROP USER");
    for (String const& name : mNames) server.DropUser(name);
}

// ---- GRANT and REVOKE

Node_User_Privileges::Node_User_Privileges(EZGranteeObjectType kind, std::uint32_t privileges,
                                           std::vector<String> users, String const& object, bool grant)
    : mKind(kind),
      mPrivileges(privileges),
      mUsers(std::move(users)),
      mObject(object == String("*") ? String() : object),
      mGrant(grant) {}

// The privilege mask is not printed, so two statements that differ only in the mask dump alike.
// For "*" the object line is an empty name.
void Node_User_Privileges::Dump(I_OStream& stream) {
    print(stream, mGrant ? "GRANT PRIVILEGES" : "REVOKE PRIVILEGES");
    print(stream, static_cast<int>(mKind));
    print(stream, mObject);
    stream.IndentRight();
    for (String const& name : mUsers) print(stream, name);
    stream.IndentLeft();
}

smart_ptr<I_Node> Node_User_Privileges::Clone() { return smart_ptr<I_Node>(new Node_User_Privileges(*this)); }

void Node_User_Privileges::ExecuteSql(SqlEnvironment&, Node_Explain*) {
    char const* const statement = mGrant ? "GRANT PRIVILEGE" : "REVOKE PRIVILEGE";
    I_ClientHandler& handler = HandlerFor(statement);
    // Rights change only for a client that may administer the server.
    if (!handler.get_Server()) throw xConnectionError(0x82519, statement);
    // The mask goes on unchanged: read and insert together are 1 | 2 = 3. An empty mObject stands
    // for every object of the kind, since the constructor has replaced "*".
    if (mGrant)
        handler.GrantPrivileges(mKind, mObject, mPrivileges, mUsers);
    else
        handler.RevokePrivileges(mKind, mObject, mPrivileges, mUsers);
}

// ---- factories

smart_ptr<Node_CreateUser> make_user_create(std::vector<UserDefinition> users) {
    return smart_ptr<Node_CreateUser>(new Node_CreateUser(std::move(users)));
}

smart_ptr<Node_DropUser> make_user_drop(std::vector<String> names) {
    return smart_ptr<Node_DropUser>(new Node_DropUser(std::move(names)));
}

// Takes the mask before the kind, the reverse of the constructor. Mixing them up in the
// constructor call does not compile, because an integer does not convert implicitly to the enum.
smart_ptr<Node_User_Privileges> make_grant(std::uint32_t privileges, EZGranteeObjectType kind, String const& object,
                                           std::vector<String> users) {
    return smart_ptr<Node_User_Privileges>(new Node_User_Privileges(kind, privileges, std::move(users), object, true));
}

// Differs from make_grant only in the last argument; false makes the node call RevokePrivileges.
smart_ptr<Node_User_Privileges> make_revoke(std::uint32_t privileges, EZGranteeObjectType kind, String const& object,
                                            std::vector<String> users) {
    return smart_ptr<Node_User_Privileges>(
        new Node_User_Privileges(kind, privileges, std::move(users), object, false));
}

}  // namespace orx::zsql
