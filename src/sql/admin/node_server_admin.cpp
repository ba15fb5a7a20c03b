/*
 * Runs the statements that administer the host server through the client handler of the current
 * thread. The five statements on databases and projects share one ExecuteSql, which finds the
 * server, checks and normalises the name, and then calls the subclass's Act for the single server
 * operation. DROP LOG stands apart: it works through the handler itself and uses the server
 * pointer only to see whether the client may administer.
 */
#include "sql/admin/node_server_admin.h"

#include <exception>
#include <filesystem>

#include "expressions/dump_helpers.h"
#include "kernel/errors/exceptions.h"
#include "kernel/process/client_context.h"
#include "kernel/process/i_host_client.h"
#include "sql/admin/i_server.h"

namespace orx::zsql {

void CheckServerName(String const& name, char const* statement) {
    std::string const text = name.toUtf8();
    // The explicit length 3 puts the NUL into the searched set; without it the string would end
    // before the NUL and only the two slashes would be looked for. Both slashes are refused on
    // every platform.
    bool const bad = text.empty() || text == "." || text == ".." ||
                     text.find_first_of(std::string("/\\\0", 3)) != std::string::npos;
    if (bad) throw xZSQL_Semantic(0x55502, String(statement) << " name: " << name);
}

namespace {

// A path handed to the server: never climbing with "..", and when absolute
// inside the server's databases folder.
void CheckPath(String const& path, I_ClientHandler const& handler, char const* statement) {
    std::string const text = path.toUtf8();
    if (text.find('\0') != std::string::npos) throw xZSQL_Semantic(0x55502, String(statement) << " path: " << path);
    std::filesystem::path const where(text);
    // Compares whole path parts, so "a/../b" is refused while a name that merely contains dots,
    // such as "a..b", passes.
    for (auto const& part : where)
        if (part == "..") throw xZSQL_Semantic(0x55502, String(statement) << " path with \"..\": " << path);
    // A relative path has no ".." left at this point, so it cannot climb by its own parts and
    // needs no comparison with the folder.
    if (!where.is_absolute()) return;
    std::string const folder = handler.get_DatabasesFolder().toUtf8();
    // When the handler gives no folder, there is nothing to measure against and each absolute path
    // falls through to the refusal.
    if (!folder.empty()) {
        std::filesystem::path const root = std::filesystem::path(folder).lexically_normal();
        // With the root "/srv/db", "/srv/db/x/a" becomes "x/a" and is accepted, while "/srv/other"
        // becomes "../other" and is refused. An empty result means the two have no relative form,
        // such as different drives, and is refused too. Comparing parts keeps "/srv/db2" from
        // passing as a prefix match.
        auto const rel = where.lexically_normal().lexically_relative(root);
        if (!rel.empty() && *rel.begin() != "..") return;
    }
    throw xZSQL_Semantic(0x55502, String(statement) << " path outside the server's folder: " << path);
}

}  // namespace

void Node_ServerNameStatement::Dump(I_OStream& stream) {
    print(stream, mTitle);
    stream.IndentRight();
    print(stream, mName);
    stream.IndentLeft();
}

// The order decides which error is told: no handler gives 0x82521, a client without the server
// 0x82519, and only then is the name looked at. The name is checked before it is changed, so an
// error shows it as written on the first run.
void Node_ServerNameStatement::ExecuteSql(SqlEnvironment&, Node_Explain*) {
    I_ClientHandler* handler = GetCurrentClientHandler();
    if (!handler) throw xConnectionError(0x82521, mStatement);
    I_Server* server = handler->get_Server();
    if (!server) throw xConnectionError(0x82519, mStatement);
    CheckServerName(mName, mStatement);
    if (!mName.isEmpty()) {
        String lowered(mName.c_str(), mName.length());  // a body of its own
        lowered.body()->ToLower();
        mName = lowered;
    }
    // "Sales" has become "sales" and now becomes "sales.zsp"; on a later run the extension is
    // found and nothing is added. A name such as "sales.old" has an extension already and stays as
    // it is.
    if (IsProject() && !std::filesystem::path(mName.toUtf8()).has_extension()) mName << ".zsp";
    Act(*server);
    // Comes after Act, so the handler is not told of an unregistration that threw.
    if (TellsUnRegister()) handler->NotifyUnRegister();
}

smart_ptr<I_Node> Node_RegisterDatabase::Clone() { return smart_ptr<I_Node>(new Node_RegisterDatabase(*this)); }

void Node_RegisterDatabase::Act(I_Server& server) {
    // The handler can be dereferenced because ExecuteSql, which calls Act, has already refused a
    // null one on this thread. An empty path skips the check and is passed on as it is.
    if (!mPath.isEmpty()) CheckPath(mPath, *GetCurrentClientHandler(), "REGISTER DATABASE");
    server.RegisterDb(mName, mPath);
}

smart_ptr<I_Node> Node_UnRegisterDatabase::Clone() { return smart_ptr<I_Node>(new Node_UnRegisterDatabase(*this)); }

void Node_UnRegisterDatabase::Act(I_Server& server) { server.UnRegisterDb(mName); }

smart_ptr<I_Node> Node_DropConnectionsDatabase::Clone() {
    return smart_ptr<I_Node>(new Node_DropConnectionsDatabase(*this));
}

void Node_DropConnectionsDatabase::Act(I_Server& server) { server.DropDbConnections(mName); }

smart_ptr<I_Node> Node_RegisterProject::Clone() { return smart_ptr<I_Node>(new Node_RegisterProject(*this)); }

void Node_RegisterProject::Act(I_Server& server) {
    if (!mPath.isEmpty()) CheckPath(mPath, *GetCurrentClientHandler(), "REGISTER PROJECT");
    server.RegisterProject(mName, mPath);
}

smart_ptr<I_Node> Node_UnRegisterProject::Clone() { return smart_ptr<I_Node>(new Node_UnRegisterProject(*this)); }

void Node_UnRegisterProject::Act(I_Server& server) { server.UnRegisterProject(mName); }

// ---- DROP LOG

void Node_Drop_Log::Dump(I_OStream& stream) {
    print(stream, "Drop log");
    stream.IndentRight();
    print(stream, mName);
    stream.IndentLeft();
}

smart_ptr<I_Node> Node_Drop_Log::Clone() { return smart_ptr<I_Node>(new Node_Drop_Log(*this)); }

// With mAll false an empty name is refused by CheckServerName; it never turns into dropping every
// log. Dropping all is chosen only by the constructor without a name.
void Node_Drop_Log::ExecuteSql(SqlEnvironment&, Node_Explain*) {
    I_ClientHandler* handler = GetCurrentClientHandler();
    if (!handler) throw xFeatureError(0xA000, String("Drop log in local mode"));
    if (!handler->get_Server()) throw xConnectionError(0x82519, String("DROP LOG"));
    if (!mAll) {
        CheckServerName(mName, "DROP LOG");
        handler->DropLog(mName);
        return;
    }
    // Every log is tried; a failure is not success, so the first one is
    // raised at the end.
    std::exception_ptr first;
    // Only an xException is kept back so that the loop can go on; any other exception type leaves
    // at once. If the second and fourth of five logs fail, the other three calls are still made
    // and the second's error is raised.
    for (String const& log : handler->get_Logs(nullptr)) {
        try {
            handler->DropLog(log);
        } catch (xException const&) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

// ---- factories

smart_ptr<SqlNode> make_zsrv_register_db(String const& name, String const& path) {
    return smart_ptr<SqlNode>(new Node_RegisterDatabase(name, path));
}

smart_ptr<SqlNode> make_zsrv_unregister_db(String const& name) {
    return smart_ptr<SqlNode>(new Node_UnRegisterDatabase(name));
}

smart_ptr<SqlNode> make_drop_connections_db(String const& name) {
    return smart_ptr<SqlNode>(new Node_DropConnectionsDatabase(name));
}

smart_ptr<SqlNode> make_zsrv_register_project(String const& name, String const& path) {
    return smart_ptr<SqlNode>(new Node_RegisterProject(name, path));
}

smart_ptr<SqlNode> make_zsrv_unregister_project(String const& name) {
    return smart_ptr<SqlNode>(new Node_UnRegisterProject(name));
}

smart_ptr<SqlNode> make_drop_log() { return smart_ptr<SqlNode>(new Node_Drop_Log()); }

smart_ptr<SqlNode> make_drop_log(String const& name) { return smart_ptr<SqlNode>(new Node_Drop_Log(name)); }

}  // namespace orx::zsql
