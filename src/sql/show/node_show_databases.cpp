#include "sql/show/node_show_databases.h"

#include <filesystem>
#include <vector>

#include "database/lifecycle/database_file_info.h"
#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "kernel/objects/schema_object_lists.h"
#include "kernel/process/client_context.h"
#include "kernel/process/i_host_client.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/system/database_manager.h"
#include "zshared/values/field_types.h"

namespace orx::zsql {

namespace {

// The last part of a path.
String ExtractFileName(String const& path) {
    return String::fromUtf8(std::filesystem::path(path.toUtf8()).filename().string());
}

}  // namespace

Node_Show_Databases::Node_Show_Databases(Node_Show_Databases const& other)
    : Node_Show(other), mProjects(other.mProjects) {}

smart_ptr<I_Node> Node_Show_Databases::Clone() { return smart_ptr<I_Node>(new Node_Show_Databases(*this)); }

smart_ptr<I_Node> Node_Show_Projects::Clone() { return smart_ptr<I_Node>(new Node_Show_Projects(*this)); }

void Node_Show_Databases::DoDump(I_OStream& stream) { print(stream, "Show databases"); }

void Node_Show_Projects::DoDump(I_OStream& stream) { print(stream, "Show projects"); }

void Node_Show_Databases::CreateResult(SqlEnvironment&, Node_Explain*) {
    I_Value* name = AddVarCharColumn("fld_name");
    I_Value* locale = AddColumn("fld_locale", kTypeString, true);
    I_Value* encoding = AddColumn("fld_encoding", kTypeString, true);
    I_Value* tableCount = AddColumn("fld_table_count", kTypeULong, true);
    I_Value* linkCount = AddColumn("fld_link_count", kTypeULong, true);
    I_Value* caseSensitive = AddColumn("fld_idents_case_sensitive", kTypeBoolean, true);
    I_Value* registered = AddColumn("fld_registered", kTypeBoolean, true);
    I_Value* exists = AddColumn("fld_exists", kTypeBoolean, true);
    I_Value* acl = AddVarCharColumn("fld_ACL");
    I_ClientHandler* const client = GetCurrentClientHandler();
    bool const server = client != nullptr;
    // The names listed so far, for the server's further ones.
    std::vector<String> listed;
    DatabaseManager& manager = DatabaseManager::get_DatabaseManager();
    for (std::uint32_t i = 1; i <= manager.get_DatabaseCount(); ++i) {
        smart_ptr<I_Unknown> item = manager.get_Database(i);
        auto* dbex = item ? static_cast<I_DatabaseEx*>(item->QueryInterface(I_DatabaseEx::kIID)) : nullptr;
        auto* db = item ? static_cast<I_Database*>(item->QueryInterface(I_Database::kIID)) : nullptr;
        if (!dbex || !db) continue;
        if (get_IsProject(smart_ptr<I_Database>(db)) != mProjects) continue;
        String dbName = db->get_Name();
        if (server && !dbName.isEmpty()) {
            String lowered(dbName.c_str(), dbName.length());  // a body of its own
            lowered.body()->ToLower();
            dbName = lowered;
        }
        BeginRow();
        name->put_String(dbName);
        if (auto* local = static_cast<I_Localizable*>(item->QueryInterface(IID_I_Localizable))) {
            locale->put_String(local->get_LocaleName());
            encoding->put_String(local->get_StorageEncoding());
        }
        smart_ptr<TableExList> tables = GetPermanentTablesEx(smart_ptr<I_DatabaseEx>(dbex));
        tableCount->put_ULong(tables ? tables->get_Count() : 0);
        linkCount->put_ULong(db->get_LinkCount());
        caseSensitive->put_Boolean(dbex->get_IdentsCaseSensitive());
        registered->put_Boolean(true);
        exists->put_Boolean(server ? RegisteredExists(*client, dbName) : true);
        acl->put_String(server ? ACLOf(*client, dbName) : String());
        EndRow();
        if (server) listed.push_back(dbName);
    }
    if (!server) return;
    // Registered with the server, not open here: the path as the server
    // gives it, nothing of the database known.
    std::uint16_t const count = mProjects ? client->get_RegisteredProjectCount() : client->get_RegisteredDatabaseCount();
    for (std::uint16_t i = 1; i <= count && i != 0; ++i) {
        String const path = mProjects ? client->get_RegisteredProject(i) : client->get_RegisteredDatabase(i);
        if (get_Database(ExtractFileName(path))) continue;
        BeginRow();
        name->put_String(path);
        registered->put_Boolean(true);
        exists->put_Boolean(RegisteredExists(*client, path));
        acl->put_String(ACLOf(*client, path));
        EndRow();
        listed.push_back(path);
    }
    // Known to the server beyond those.
    for (String const& further :
         mProjects ? client->get_UnregisteredProjects(listed) : client->get_UnregisteredDatabases(listed)) {
        BeginRow();
        name->put_String(further);
        registered->put_Boolean(false);
        exists->put_Boolean(true);
        acl->put_String(String());
        EndRow();
    }
}

bool Node_Show_Databases::RegisteredExists(I_ClientHandler const& client, String const& name) const {
    return mProjects ? client.get_RegisteredProjectExists(name) : client.get_RegisteredDatabaseExists(name);
}

String Node_Show_Databases::ACLOf(I_ClientHandler const& client, String const& name) const {
    return mProjects ? client.get_ProjectACL(name) : client.get_DatabaseACL(name);
}

}  // namespace orx::zsql
