/*
 * Fills the result rows of the server-level SHOW listings. A CreateResult here first adds its
 * columns, keeps the cell pointers it gets back, and then writes those same cells between BeginRow
 * and EndRow for one row after another. The log and connection listings draw on the current
 * thread's client handler, the channel listing on the notification centre, and the user and
 * privilege listings on system tables of the statement's database. Those last two look their
 * tables up again at the start of a run and drop them at its end, so between runs the node holds
 * no table. While they run, the tables' current record is shared state: field values are read from
 * whichever record was selected last.
 */
#include "sql/show/node_show_server.h"

#include <algorithm>
#include <vector>

#include "database/i_database_ex.h"
#include "sql/admin/node_server_admin.h"
#include "sql/query/copy_node.h"
#include "zshared/containers/array_set.h"
#include "zshared/containers/bit_set.h"
#include "expressions/dump_helpers.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/process/client_context.h"
#include "kernel/process/i_host_client.h"
#include "kernel/process/notification_center.h"
#include "zshared/values/date_time_encoded.h"
#include "sql/sql_environment.h"
#include "zshared/containers/st_value_changer.h"
#include "zshared/values/field_types.h"

namespace orx::zsql {

namespace {

// The client's handler when it may administer the host server that serves
// the thread; null otherwise.
I_ClientHandler* AdministeringClient() {
    I_ClientHandler* client = GetCurrentClientHandler();
    // A non-null get_Server() serves purely as the test of the right; the server object itself is
    // not used. SHOW CONNECTIONS makes the two checks itself because it reports a different error
    // for each.
    return client && client->get_Server() ? client : nullptr;
}

}  // namespace

void PutDateTimeValue(I_Value* value, std::uint64_t milliseconds) {
    DateTimeEncoded moment;
    // On failure nothing is written, so a caller that needs a definite value must have set one
    // beforehand.
    if (LocalDateTimeOfMilliseconds(milliseconds, moment)) value->put_LLong(moment.get_Value());
}

// ---- SHOW LOGS and SHOW LOG

smart_ptr<I_Node> Node_Show_Logs::Clone() { return smart_ptr<I_Node>(new Node_Show_Logs(*this)); }

void Node_Show_Logs::DoDump(I_OStream& stream) { print(stream, "Show logs"); }

void Node_Show_Logs::CreateResult(SqlEnvironment&, Node_Explain*) {
    I_Value* name = AddColumn("fld_log_name", kTypeText, true);
    I_Value* size = AddColumn("fld_log_size", kTypeULLong, true);
    I_ClientHandler* client = AdministeringClient();
    if (!client) return;
    // Filled by get_Logs in step with the names it returns: sizes[i] belongs to logs[i].
    std::vector<std::uint64_t> sizes;
    sizes.reserve(10);
    std::vector<String> const logs = client->get_Logs(&sizes);
    for (std::size_t i = 0; i < logs.size(); ++i) {
        BeginRow();
        name->put_String(logs[i]);
        // The two lists may differ in length. With three names and two sizes, the third row gets
        // its name and its size cell is not written.
        if (i < sizes.size()) size->put_ULLong(sizes[i]);
        EndRow();
    }
}

smart_ptr<I_Node> Node_Show_Log::Clone() { return smart_ptr<I_Node>(new Node_Show_Log(*this)); }

void Node_Show_Log::DoDump(I_OStream& stream) { print(stream, "Show log"); }

// Yields one row at most. The columns are added before the client is looked up, so the early
// return still leaves a well-formed, empty result.
void Node_Show_Log::CreateResult(SqlEnvironment&, Node_Explain*) {
    I_Value* text = AddColumn("fld_log", kTypeText, true);
    I_Value* offsetValue = AddColumn("fld_log_offset", kTypeULLong, true);
    I_Value* chunkValue = AddColumn("fld_chunk_size", kTypeULLong, true);
    I_Value* sizeValue = AddColumn("fld_log_size", kTypeULLong, true);
    I_ClientHandler* client = AdministeringClient();
    if (!client) return;
    // The name is checked before it reaches either read call, and only once there is a client to
    // read with; without one the listing is empty whatever the name.
    CheckServerName(mLogName, "SHOW LOG");
    // Working copies: a second run asks for the same chunk again.
    std::uint64_t chunk = mChunkSize;
    std::uint64_t offset = mOffset;
    std::uint64_t size = 0;
    // The row below reports chunk, offset and size as they stand after this call, so it must come
    // before the put calls. Only the local variables are handed over, which keeps the members at
    // what the statement asked for.
    String const read = mFromEnd ? client->ReadLog(mLogName, chunk, offset, size)
                                 : client->ReadLogFromStart(mLogName, chunk, offset, size);
    BeginRow();
    text->put_String(read);
    offsetValue->put_ULLong(offset);
    chunkValue->put_ULLong(chunk);
    sizeValue->put_ULLong(size);
    EndRow();
}

// ---- SHOW CONNECTIONS

smart_ptr<I_Node> Node_Show_Connections::Clone() { return smart_ptr<I_Node>(new Node_Show_Connections(*this)); }

void Node_Show_Connections::DoDump(I_OStream& stream) { print(stream, "Show connections"); }

void Node_Show_Connections::CreateResult(SqlEnvironment&, Node_Explain*) {
    I_Value* id = AddColumn("fld_id", kTypeULLong);
    I_Value* address = AddStringColumn("fld_address", 20);
    I_Value* login = AddStringColumn("fld_login", 64);
    I_Value* database = AddVarCharColumn("fld_database");
    I_Value* loginTime = AddColumn("fld_login_time", kTypeDateTime);
    I_Value* lastActivity = AddColumn("fld_last_activity", kTypeDateTime);
    I_Value* cursors = AddColumn("fld_cursor_count", kTypeULong);
    I_Value* ssl = AddColumn("fld_ssl", kTypeBoolean);
    I_Value* cipherBits = AddColumn("fld_ssl_cipherBits", kTypeLong, true);
    I_Value* compression = AddColumn("fld_ssl_compression", kTypeBoolean, true);
    I_Value* version = AddVarCharColumn("fld_ssl_version", true);
    I_Value* cipher = AddVarCharColumn("fld_ssl_cipher", true);
    I_Value* cipherVersion = AddVarCharColumn("fld_ssl_cipher_version", true);
    I_Value* x509 = AddVarCharColumn("fld_ssl_client_X509_name", true);
    I_ClientHandler* client = GetCurrentClientHandler();
    // No handler and no right are told apart here, where the log listings answer both with an
    // empty result.
    if (!client) throw xFeatureError(0xA000, String("SHOW CONNECTIONS"));
    if (!client->get_Server()) throw xConnectionError(0x82519, String("SHOW CONNECTIONS"));
    for (ClientInfo const& info : client->get_ClientInfos()) {
        BeginRow();
        id->put_ULLong(info.id);
        address->put_String(info.address);
        login->put_String(info.login);
        database->put_String(info.database);
        PutDateTimeValue(loginTime, info.loginTime);
        PutDateTimeValue(lastActivity, info.lastActivity);
        cursors->put_ULong(info.cursorCount);
        ssl->put_Boolean(info.ssl);
        // The six columns added with a final true are the ones skipped for a connection without
        // SSL; the columns before them are meant for every row. A new SSL column belongs in this
        // block and needs the same flag.
        if (info.ssl) {
            cipherBits->put_Long(info.cipherBits);
            compression->put_Boolean(info.compression);
            version->put_String(info.sslVersion);
            cipher->put_String(info.cipher);
            cipherVersion->put_String(info.cipherVersion);
            x509->put_String(info.clientX509Name);
        }
        EndRow();
    }
}

// ---- SHOW CHANNELS

smart_ptr<I_Node> Node_Show_Channels::Clone() { return smart_ptr<I_Node>(new Node_Show_Channels(*this)); }

void Node_Show_Channels::DoDump(I_OStream& stream) { print(stream, "Show Channels"); }

void Node_Show_Channels::CreateResult(SqlEnvironment&, Node_Explain*) {
    I_Value* name = AddVarCharColumn("fld_channels");
    I_Value* subscribed = AddColumn("fld_subscribed", kTypeBoolean);
    smart_ptr<NotificationCenter> centre = GetNotificationCenterEx();
    std::vector<String> const channels = centre->GetChannels();
    // Without channels there is nothing to compare, so the second request to the centre is saved.
    if (channels.empty()) return;
    // Two calls: a subscription made between them may show in one only.
    std::vector<String> const mine = centre->GetSubscribedChannels();
    for (String const& channel : channels) {
        BeginRow();
        name->put_String(channel);
        // Rows follow the full channel list; the caller's own list only decides the flag. A
        // channel found in the caller's list alone therefore gets no row. The search is linear,
        // once per channel.
        subscribed->put_Boolean(std::find(mine.begin(), mine.end(), channel) != mine.end());
        EndRow();
    }
}

// ---- SHOW USERS

smart_ptr<I_Node> Node_Show_Users::Clone() { return smart_ptr<I_Node>(new Node_Show_Users(*this)); }

void Node_Show_Users::DoDump(I_OStream& stream) { print(stream, "Show Users"); }

void Node_Show_Users::DoPreprocessSql(SqlEnvironment& env) {
    // Cleared first so that a throw further down cannot leave pointers from an earlier
    // preparation. The two field pointers are plain pointers obtained from the table, so they are
    // reset together with it.
    mUsers = nullptr;
    mName = mIsAdmin = nullptr;
    I_DatabaseEx* db = env.get_Database();
    {
        // Silences warnings for the lookup alone: the block ends before the check below, so the
        // old mode is back when the error is thrown.
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        // No database and no such table both end as null here and so give the same error 0x70503.
        mUsers = db ? db->get_Table(String("sysuser")) : nullptr;
    }
    if (!mUsers) throw xTableError(0x70503, String("sysuser"));
    mName = mUsers->get_Field(String("fld_name"));
    if (!mName) throw xFieldError(0x8050B, String("fld_name"));
    mIsAdmin = mUsers->get_Field(String("fld_is_admin"));
    if (!mIsAdmin) throw xFieldError(0x8050B, String("fld_is_admin"));
}

// Preparation is repeated before any column is added, so a missing table or field ends the run
// with no result begun.
void Node_Show_Users::CreateResult(SqlEnvironment& env, Node_Explain*) {
    // The schema may have changed since the statement was prepared.
    DoPreprocessSql(env);
    I_Value* name = AddStringColumn("fld_Name", 64);
    I_Value* isAdmin = AddColumn("fld_IsAdmin", kTypeBoolean);
    // Walks the table by its current record. Both values must be fetched before NextRecord moves
    // on, since the fields answer for the current record.
    for (bool on = mUsers->FirstRecord(); on; on = mUsers->NextRecord()) {
        smart_ptr<I_Value> userName = mName->get_Value();
        smart_ptr<I_Value> admin = mIsAdmin->get_Value();
        BeginRow();
        name->put_String(userName ? userName->get_String() : String());
        // A missing or null flag counts as not an administrator, so the column holds true or false
        // in each row.
        isAdmin->put_Boolean(admin && !admin->get_IsNull() && admin->get_Boolean());
        EndRow();
    }
    // Lets go of the table once the rows are made; the next run finds it again.
    mUsers = nullptr;
    mName = mIsAdmin = nullptr;
}

// ---- SHOW GRANTS

Node_Show_User_Privileges::Node_Show_User_Privileges(Node_Show_User_Privileges const& other)
    : Node_Show(other), mUserName(other.mUserName) {
    // The copy gets a constant node of its own. Tables, fields and the link are not copied: they
    // stay null until the copy is prepared. The temporary from CopyChild lives to the end of the
    // statement, so the new pointer takes hold before it is released.
    if (other.mUser) mUser = smart_ptr<ENode_Const>(dynamic_cast<ENode_Const*>(CopyChild(other.mUser.get()).get()));
}

smart_ptr<I_Node> Node_Show_User_Privileges::Clone() {
    return smart_ptr<I_Node>(new Node_Show_User_Privileges(*this));
}

void Node_Show_User_Privileges::DoDump(I_OStream& stream) {
    print(stream, "Show user privileges");
    stream.IndentRight();
    // Prints NULL both when no user was named and when the constant yields no value.
    smart_ptr<I_Value> user = mUser ? mUser->toValue() : nullptr;
    print(stream, user ? user->get_String() : String("NULL"));
    stream.IndentLeft();
}

// The field pointers are plain pointers into the two tables, so they are dropped in the same step.
// It runs at the start of each preparation and after the last row.
void Node_Show_User_Privileges::ReleaseTables() {
    mUsers = mPrivileges = nullptr;
    mName = mFlag = mOption = mObjectType = mObjectName = nullptr;
    mToUser = nullptr;
}

void Node_Show_User_Privileges::DoPreprocessSql(SqlEnvironment& env) {
    ReleaseTables();
    // The user's name is evaluated anew at each preparation. An empty mUserName is what
    // CreateResult takes to mean all users.
    if (mUser)
        if (smart_ptr<I_Value> user = mUser->toValue()) mUserName = user->get_String();
    I_DatabaseEx* db = env.get_Database();
    // Stays in force to the end of the method, so it covers the table, field and link lookups
    // alike.
    StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
    // Turns a missing database or table into an error carrying the table's name, so the code after
    // the call can use the pointer unchecked. The field helper below does the same for fields.
    auto table = [&](char const* name) {
        smart_ptr<I_TableEx> t = db ? db->get_Table(String(name)) : nullptr;
        if (!t) throw xTableError(0x70503, String(name));
        return t;
    };
    auto field = [](I_TableEx& t, char const* name) {
        I_FieldEx* f = t.get_Field(String(name));
        if (!f) throw xFieldError(0x8050B, String(name));
        return f;
    };
    mUsers = table("sysuser");
    mName = field(*mUsers, "fld_name");
    mPrivileges = table("sysprivilege");
    mFlag = field(*mPrivileges, "fld_privilege_flag");
    mOption = field(*mPrivileges, "fld_privilege_option");
    mObjectType = field(*mPrivileges, "fld_object_type");
    mObjectName = field(*mPrivileges, "fld_object_name");
    mToUser = mPrivileges->get_Link(String("Lnk_sysprivilege_sysuser"));
    if (!mToUser) throw xLinkError(0x81502, String("Lnk_sysprivilege_sysuser"));
    // Only its presence is checked; the link is not kept, as the listing does not follow it.
    if (!mPrivileges->get_Link(String("Lnk_sysprivilege_sysprivilege")))
        throw xLinkError(0x81502, String("Lnk_sysprivilege_sysprivilege"));
}

namespace {

// Spells a bit mask as words in the order of the table below, each followed by a space. For 5,
// which is 1 + 4, the text is "Read Update " with the space at its end; 0 gives an empty text, and
// bits above 16 add nothing.
String PrivilegeNames(std::uint32_t mask) {
    static struct {
        std::uint32_t bit;
        char const* text;
    } const kNames[] = {{1, "Read "}, {2, "Insert "}, {4, "Update "}, {8, "Delete "}, {16, "Alter schema "}};
    String text;
    for (auto const& n : kNames)
        if (mask & n.bit) text << n.text;
    return text;
}

}  // namespace

void Node_Show_User_Privileges::CreateResult(SqlEnvironment& env, Node_Explain*) {
    // The schema may have changed since the statement was prepared.
    DoPreprocessSql(env);
    I_Value* userName = AddStringColumn("userName", 64);
    I_Value* privilegeName = AddVarCharColumn("privilegeName", false, 100);
    I_Value* option = AddColumn("privilegeOption", kTypeBoolean);
    I_Value* objectType = AddStringColumn("privilegeObjectType", 20);
    I_Value* objectName = AddVarCharColumn("privilegeObjectName", false, 500);
    // The privilege records to report, ascending.
    std::vector<RecID> records;
    // Collects record numbers first and reads the records afterwards, so both ways of choosing
    // them share one row loop. Record numbers start at 1; 0 stands for no record.
    if (mUserName.isEmpty()) {
        if (smart_ptr<BitSet> all = mPrivileges->SelectAllRecords())
            for (RecID id = 1; id <= all->get_MaxValue(); ++id)
                if (all->Contains(id)) records.push_back(id);
    } else {
        // A clone of the field's value has the type the search expects, and writing the name into
        // it leaves the field's own value alone.
        smart_ptr<I_Value> wanted = mName->get_Value()->Clone();
        wanted->put_String(mUserName);
        RecID const user = mName->FindSingleValue(smart_ptr<I_Value const>(wanted.get()), nullptr);
        // An unknown user gives 0 and so an empty listing, not an error. Items of the linked set
        // are counted from 1.
        if (user)
            if (smart_ptr<ArraySet> linked = mToUser->FindLinked(user, mUsers.get(), mPrivileges.get(), kFromParentToChild))
                for (std::uint32_t i = 1; i <= linked->get_Count(); ++i) records.push_back(linked->get_ItemAt(i));
        // Gives the same ascending order as the scan of all records above.
        std::sort(records.begin(), records.end());
    }
    for (RecID id : records) {
        // Makes this the current record of the privilege table; the flag, option, type and name
        // read below all come from it.
        mPrivileges->put_RecID(id);
        BeginRow();
        String name = mUserName;
        // When all users are listed, the owner is found through the link. The first linked user is
        // taken and made current in the user table before its name is read; with no linked user
        // the name stays empty.
        if (name.isEmpty())
            if (smart_ptr<ArraySet> owners = mToUser->FindLinked(id, mPrivileges.get(), mUsers.get(), kFromParentToChild);
                owners && owners->get_Count() > 0 && mUsers->put_RecID(owners->get_ItemAt(1)))
                name = mName->get_Value()->get_String();
        userName->put_String(name);
        smart_ptr<I_Value> kind = mObjectType->get_Value();
        // A null type is mapped to 0xFFFFFFFF, which no case matches, so it ends in the default
        // branch like an unknown type.
        switch (kind && !kind->get_IsNull() ? kind->get_ULong() : 0xFFFFFFFFu) {
            case 0:
                objectType->put_String("Server");
                privilegeName->put_String(String());
                break;
            case 1:
                // The flag is spelled out for database privileges only; types 0 and 2 get an empty
                // privilege name.
                privilegeName->put_String(PrivilegeNames(mFlag->get_Value()->get_ULong()));
                objectType->put_String("Database");
                break;
            case 2:
                objectType->put_String("Project");
                privilegeName->put_String(String());
                break;
            // One record of another type ends the whole listing with an error rather than being
            // skipped. The tables still held are then released at the start of the next
            // preparation.
            default: throw xFeatureError(0xA000, String("Not server or database privileges"));
        }
        smart_ptr<I_Value> optionValue = mOption->get_Value();
        option->put_Boolean(optionValue && !optionValue->get_IsNull() && optionValue->get_Boolean());
        smart_ptr<I_Value> object = mObjectName->get_Value();
        // A null object name is shown as "*"; an empty but non-null name is shown as it is.
        objectName->put_String(!object || object->get_IsNull() ? String("*") : object->get_String());
        EndRow();
    }
    ReleaseTables();
}

}  // namespace orx::zsql
