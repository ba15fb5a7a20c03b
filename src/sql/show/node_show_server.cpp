#include "sql/show/node_show_server.h"

#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/process/client_context.h"
#include "kernel/process/i_host_client.h"
#include "sql/sql_environment.h"
#include "zshared/containers/st_value_changer.h"
#include "zshared/values/field_types.h"

namespace orx::zsql {

namespace {

// The client may administer the host server that serves the thread.
bool MayAdministerServer() {
    I_ClientHandler* client = GetCurrentClientHandler();
    return client && client->get_Server();
}

}  // namespace

// ---- SHOW LOGS and SHOW LOG

smart_ptr<I_Node> Node_Show_Logs::Clone() { return smart_ptr<I_Node>(new Node_Show_Logs(*this)); }

void Node_Show_Logs::DoDump(I_OStream& stream) { print(stream, "Show logs"); }

void Node_Show_Logs::CreateResult(SqlEnvironment&, Node_Explain*) {
    AddColumn("fld_log_name", kTypeText, true);
    AddColumn("fld_log_size", kTypeULLong, true);
    // The host server's client interface lists no log files: no rows, with
    // or without the right.
    (void)MayAdministerServer();
}

smart_ptr<I_Node> Node_Show_Log::Clone() { return smart_ptr<I_Node>(new Node_Show_Log(*this)); }

void Node_Show_Log::DoDump(I_OStream& stream) { print(stream, "Show log"); }

void Node_Show_Log::CreateResult(SqlEnvironment&, Node_Explain*) {
    AddColumn("fld_log", kTypeText, true);
    AddColumn("fld_log_offset", kTypeULLong, true);
    AddColumn("fld_chunk_size", kTypeULLong, true);
    AddColumn("fld_log_size", kTypeULLong, true);
    // No log reading through the host server's client interface: no rows.
    (void)MayAdministerServer();
}

// ---- SHOW CONNECTIONS

smart_ptr<I_Node> Node_Show_Connections::Clone() { return smart_ptr<I_Node>(new Node_Show_Connections(*this)); }

void Node_Show_Connections::DoDump(I_OStream& stream) { print(stream, "Show connections"); }

void Node_Show_Connections::CreateResult(SqlEnvironment&, Node_Explain*) {
    I_ClientHandler* client = GetCurrentClientHandler();
    if (!client) throw xFeatureError(0xA000, String("SHOW CONNECTIONS"));
    if (!client->get_Server()) throw xConnectionError(0x82519, String("SHOW CONNECTIONS"));
    // The host server's client interface hands out no connection records yet.
    throw xFeatureError(0xA000, String("SHOW CONNECTIONS of this host server"));
}

// ---- SHOW CHANNELS

smart_ptr<I_Node> Node_Show_Channels::Clone() { return smart_ptr<I_Node>(new Node_Show_Channels(*this)); }

void Node_Show_Channels::DoDump(I_OStream& stream) { print(stream, "Show Channels"); }

void Node_Show_Channels::CreateResult(SqlEnvironment&, Node_Explain*) {
    AddVarCharColumn("fld_channels");
    AddColumn("fld_subscribed", kTypeBoolean);
    // The process keeps no notification channels: none to list.
}

// ---- SHOW USERS

smart_ptr<I_Node> Node_Show_Users::Clone() { return smart_ptr<I_Node>(new Node_Show_Users(*this)); }

void Node_Show_Users::DoDump(I_OStream& stream) { print(stream, "Show Users"); }

void Node_Show_Users::DoPreprocessSql(SqlEnvironment& env) {
    mUsers = nullptr;
    mName = mIsAdmin = nullptr;
    I_DatabaseEx* db = env.get_Database();
    {
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        mUsers = db ? db->get_Table(String("sysuser")) : nullptr;
    }
    if (!mUsers) throw xTableError(0x70503, String("sysuser"));
    mName = mUsers->get_Field(String("fld_name"));
    if (!mName) throw xFieldError(0x8050B, String("fld_name"));
    mIsAdmin = mUsers->get_Field(String("fld_is_admin"));
    if (!mIsAdmin) throw xFieldError(0x8050B, String("fld_is_admin"));
}

void Node_Show_Users::CreateResult(SqlEnvironment& env, Node_Explain*) {
    // The schema may have changed since the statement was prepared.
    DoPreprocessSql(env);
    I_Value* name = AddStringColumn("fld_Name", 64);
    I_Value* isAdmin = AddColumn("fld_IsAdmin", kTypeBoolean);
    for (bool on = mUsers->FirstRecord(); on; on = mUsers->NextRecord()) {
        smart_ptr<I_Value> userName = mName->get_Value();
        smart_ptr<I_Value> admin = mIsAdmin->get_Value();
        BeginRow();
        name->put_String(userName ? userName->get_String() : String());
        isAdmin->put_Boolean(admin && !admin->get_IsNull() && admin->get_Boolean());
        EndRow();
    }
    mUsers = nullptr;
    mName = mIsAdmin = nullptr;
}

}  // namespace orx::zsql
