/*
 * Answers SET, GET and SHOW for two scopes: the settings of the host server, and the facts and
 * user variables of a client connection. SetCode or GetCode first turns a name into an integer
 * code, from which Read, Current and Apply work. Server codes are turned back into names for the
 * server's administration object, which exchanges values as text. Connection facts come from a
 * record that BeginRead must fetch before Read uses it. Names that are no connection fact go to
 * the user variables, whose list is walked under SqlVariablesMutex and depends on the client key
 * of the calling thread.
 */
#include "sql/properties/host_server_properties.h"

#include <cstdio>
#include <mutex>

#include "expressions/dump_helpers.h"
#include "expressions/i_enode.h"
#include "expressions/parameter_def.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/sql_variables.h"
#include "kernel/process/client_context.h"
#include "kernel/process/i_host_client.h"
#include "sql/admin/i_server.h"
#include "sql/nodes/expression_factories.h"
#include "sql/sql_environment.h"
#include "zshared/values/date_time_encoded.h"

namespace orx::zsql {

namespace {

// ---- the server's settings

enum class EServerName : std::uint8_t {
    kSettable,        // SET, GET and SHOW under the same name
    kKernel,          // answered by the kernel; SET refuses it as read-only
    kServerReadOnly,  // asked of the server; SET does not know it
};

// A row of the table below. The code has to be unique, because NameOfCode returns the first row
// that carries it, and the kind decides which statements accept the name.
struct ServerName {
    char const* name;
    int code;
    EServerName kind;
};

constexpr int kMaxClientTimeout = 133;
// This setting goes by two spellings: it is read from the server as SYSTEMPROJECTCATALOG, but
// written and listed as SYSTEMPROJECTSCATALOG. SetName and AddRows compare against this code to
// choose.
constexpr int kSystemProjectCatalog = 151;
// KernelAnswer replies to this code and the next two without asking the server, so they need no
// administration right.
constexpr int kOS = 135;
constexpr int kOSArch = 136;
constexpr int kKernelType = 137;

// In the order SHOW lists them; MAXCLIENTTIMEOUT, another spelling of
// MAXIDLECLIENTTIMEOUT, has no row of its own.
constexpr ServerName kServerNames[] = {
    {"OS", kOS, EServerName::kKernel},
    {"OS_ARCH", kOSArch, EServerName::kKernel},
    {"zKernel_TYPE", kKernelType, EServerName::kKernel},
    {"HOSTINGMODE", 124, EServerName::kSettable},
    {"ACCESSCONTROLLIST", 125, EServerName::kSettable},
    {"SINGLECONNECTIONPERLOGIN", 126, EServerName::kSettable},
    {"BACKLOG", 110, EServerName::kSettable},
    {"BONJOURENABLE", 111, EServerName::kSettable},
    {"BONJOURPROTOCOLNAME", 112, EServerName::kSettable},
    {"BONJOURSERVICENAME", 113, EServerName::kSettable},
    {"CACHESIZE", 114, EServerName::kSettable},
    {"MAILENABLE", 115, EServerName::kSettable},
    {"DISABLEDNS", 122, EServerName::kSettable},
    {"FLUSHEACHDATACHANGES", 123, EServerName::kSettable},
    {"LOGTOCONSOLE", 127, EServerName::kSettable},
    {"LOGTOFILE", 128, EServerName::kSettable},
    {"LOGFILESLOCATION", 129, EServerName::kSettable},
    {"LOGTOSYSLOG", 130, EServerName::kSettable},
    {"LOGCONNECTIONTRAFFIC", 131, EServerName::kSettable},
    {"MAXCONNECTIONTIMEOUT", 132, EServerName::kSettable},
    {"MAXIDLECLIENTTIMEOUT", kMaxClientTimeout, EServerName::kSettable},
    {"MAXTRANSFERTIMEOUT", 134, EServerName::kSettable},
    {"PORT", 138, EServerName::kSettable},
    {"PORT_HTTP", 139, EServerName::kSettable},
    {"PORT_HTTPS", 140, EServerName::kSettable},
    {"PORT_REST", 141, EServerName::kSettable},
    {"PORT_REST_SSL", 142, EServerName::kSettable},
    {"PORT_SSL", 143, EServerName::kSettable},
    {"PORT_SNMP", 144, EServerName::kSettable},
    {"PORT_NOTIFICATION", 145, EServerName::kSettable},
    {"PRIVILEGESENABLE", 146, EServerName::kSettable},
    {"SCHEDULEENABLE", 147, EServerName::kSettable},
    {"SYSTEMCATALOG", 149, EServerName::kSettable},
    {"SYSTEMBACKUPCATALOG", 150, EServerName::kSettable},
    {"SYSTEMPROJECTCATALOG", kSystemProjectCatalog, EServerName::kSettable},
    {"SSL_CERTIFICATE", 152, EServerName::kSettable},
    {"SSL_PRIVATEKEY", 153, EServerName::kSettable},
    {"HTTPS_CERTIFICATE", 154, EServerName::kSettable},
    {"REST_SSL_CERTIFICATE", 155, EServerName::kSettable},
    {"THREADS", 156, EServerName::kSettable},
    {"USEOLDPASSWORDS", 157, EServerName::kSettable},
    {"VERBOSELEVEL", 159, EServerName::kSettable},
    {"CONNECTIONSAVAILABLE", 116, EServerName::kServerReadOnly},
    {"CONNECTIONSMAX", 117, EServerName::kServerReadOnly},
    {"SQLITECONNECTIONSAVAILABLE", 118, EServerName::kServerReadOnly},
    {"SQLITECONNECTIONSMAX", 119, EServerName::kServerReadOnly},
    {"RESTCONNECTIONSAVAILABLE", 120, EServerName::kServerReadOnly},
    {"RESTCONNECTIONSMAX", 121, EServerName::kServerReadOnly},
    {"VERSION", 158, EServerName::kServerReadOnly},
    {"CRASH_REPORTER_SEND", 160, EServerName::kSettable},
    {"CRASH_REPORTER_OWNER_NAME", 161, EServerName::kSettable},
    {"CRASH_REPORTER_OWNER_EMAIL", 162, EServerName::kSettable},
    {"CRASH_REPORTER_LAST_CRASH", 163, EServerName::kSettable},
    {"SLAVEMODE", 164, EServerName::kSettable},
    {"EARLYOPENINGDATABASES", 165, EServerName::kSettable},
    {"SQLITESYSTEMCATALOG", 166, EServerName::kSettable},
    {"PORT_SQLITE", 167, EServerName::kSettable},
    {"PORT_SQLITE_SSL", 168, EServerName::kSettable},
};

// Searches the table with letter case ignored, so "port" and "PORT" find the same row. An unknown
// name gives null, which the callers turn into their own error.
ServerName const* FindServerName(String const& name) {
    for (ServerName const& n : kServerNames)
        if (name.caseCompare(String(n.name)) == 0) return &n;
    // The second call ends at once, since the table holds MAXIDLECLIENTTIMEOUT. Both spellings
    // therefore give code 133, and the server only sees the longer one.
    if (name.caseCompare(String("MAXCLIENTTIMEOUT")) == 0) return FindServerName(String("MAXIDLECLIENTTIMEOUT"));
    return nullptr;
}

// The way back from a code to its row. The reference points into the static table and stays valid;
// a code with no row throws instead of giving a default.
ServerName const& NameOfCode(int code) {
    for (ServerName const& n : kServerNames)
        if (n.code == code) return n;
    throw xDataSQLError(0x22023, String("server property ") << code);
}

// The operating system and word size of this build, and the kernel's kind.
char const* OperatingSystem() {
#if defined(__APPLE__)
    return "MacOS";
#elif defined(__linux__)
    return "Linux";
#elif defined(_WIN32)
    return "Windows";
#else
    return "Unknown";
#endif
}

// Expects one of the three kernel codes. Callers test for kKernel first, because any other code
// would fall into the default and get the text of the kernel's type.
String KernelAnswer(int code) {
    switch (code) {
        case kOS: return String(OperatingSystem());
        // The width of a pointer in bits: 8 bytes give 64, 4 bytes give 32. It tells how the
        // program was built, not what the processor could run.
        case kOSArch: return String() << static_cast<int>(sizeof(void*) * 8);
        default: return String("externally-synched type (ST)");
    }
}

// The server's administration object for a client that may administer it.
I_Server* AdministeredServer() {
    // Null has two meanings here: no host server client on this thread, or a client without the
    // right. Callers that must tell them apart ask GetCurrentClientHandler themselves.
    I_ClientHandler* client = GetCurrentClientHandler();
    return client ? client->get_Server() : nullptr;
}

// For the paths of SET, where a missing server object has to stop the statement. Read and AddRows
// use the plain pointer instead, so that GET yields NULL and SHOW a shorter list.
I_Server& RequireServer() {
    I_Server* server = AdministeredServer();
    if (!server) throw xConnectionError(0x82519, String("ADMIN"));
    return *server;
}

// The name SET hands the server for a code: the catalog of projects under
// the server's own spelling.
String SetName(int code) {
    return code == kSystemProjectCatalog ? String("SYSTEMPROJECTSCATALOG") : String(NameOfCode(code).name);
}

// ---- the connection's facts

constexpr PropertyName kConnectionNames[] = {
    {"Connection_ClientID", 169},           {"Connection_Login", 170},
    {"Connection_Address", 171},            {"Connection_Port", 172},
    {"Connection_LoginTime", 173},          {"Connection_LastActivityTime", 174},
    {"Connection_ActiveDatabase", 175},     {"Connection_CursorCount", 176},
    {"Connection_SSL", 177},                {"Connection_SSL_cipherBits", 178},
    {"Connection_SSL_compression", 179},    {"Connection_SSL_cipher", 180},
    {"Connection_SSL_version", 181},        {"Connection_SSL_cipher_version", 182},
    {"Connection_SSL_client_X509_name", 183},
};

// Turns a count of milliseconds into a local date and time, kept both as the encoded value and as
// text. Fields are padded with zeros, so 5 March 2024, 7:08:09 reads "2024-03-05 07:08:09";
// fractions of a second are left out of the text. A count that cannot be converted gives NULL.
PropertyValue MomentOf(std::uint64_t milliseconds) {
    DateTimeEncoded moment;
    if (!LocalDateTimeOfMilliseconds(milliseconds, moment)) return PropertyValue();
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u", static_cast<int>(moment.date.get_Year()),
                  moment.date.get_Month(), moment.date.get_Day(), moment.time.get_Hour(), moment.time.get_Minute(),
                  moment.time.get_Second());
    return PropertyValue::DateTime(moment.get_Value(), String(text));
}

// The text of a variable's value; empty when it has none.
String TextOf(ENode_ParameterDef& variable) {
    // Two nulls are possible, a variable with no value node and a node that yields no text. Both
    // end as an empty text, so the result does not tell them from a variable holding an empty
    // string.
    smart_ptr<I_ENode> value = variable.get_Param();
    std::unique_ptr<String> text = value ? value->str_val(0, -1) : nullptr;
    return text ? *text : String();
}

}  // namespace

// ---- OF SERVER

std::unique_ptr<PropertyScope> ServerPropertyScope::CopyUnresolved() const {
    return std::make_unique<ServerPropertyScope>();
}

void ServerPropertyScope::DumpOn(I_OStream& stream) const { print(stream, "Server"); }

void ServerPropertyScope::DumpShow(I_OStream& stream) const { print(stream, "Show_Property_Server"); }

int ServerPropertyScope::SetCode(String const& name) const {
    ServerName const* found = FindServerName(name);
    // This test must come first: a kernel name is not kSettable either, and would otherwise get
    // the general error below. So "OS" is refused as read-only, while "VERSION" and unknown names
    // throw 0x22023.
    if (found && found->kind == EServerName::kKernel) RefuseAssignment();
    if (!found || found->kind != EServerName::kSettable)
        throw xDataSQLError(0x22023, String("server property '") << name << "' cannot be set");
    return found->code;
}

// Unlike Read, this throws 0x82519 when the client may not administer the server, so a SET fails
// here before Apply is reached.
PropertyValue ServerPropertyScope::Current(int code, SqlEnvironment&) {
    // Nothing is applied before the right is known.
    return PropertyValue::Text(RequireServer().get_Property(String(NameOfCode(code).name)));
}

void ServerPropertyScope::Apply(int code, PropertyValue const& value, SqlEnvironment&) {
    std::optional<String> text;
    // NULL travels as an empty optional, which keeps it distinct from a SET to an empty text.
    if (value.kind != PropertyValue::Kind::kNone) text = value.AsText();
    RequireServer().put_Property(SetName(code), text);
}

// Accepts names of all three kinds, including those SetCode refuses; only a name outside the table
// and its one alias throws.
int ServerPropertyScope::GetCode(String const& name) const {
    ServerName const* found = FindServerName(name);
    if (!found) throw xDataSQLError(0x22023, String("no server property '") << name << "'");
    return found->code;
}

// Looks at the client alone and not at the name, so without a host server even "OS" gives no row,
// although KernelAnswer could reply.
bool ServerPropertyScope::get_HasRow() const { return GetCurrentClientHandler() != nullptr; }

PropertyValue ServerPropertyScope::Read(int code, SqlEnvironment&) {
    // Kernel names are answered before the server is looked up, so a client without the
    // administration right still gets them. For the other names such a client gets NULL, not an
    // error.
    if (NameOfCode(code).kind == EServerName::kKernel) return PropertyValue::Text(KernelAnswer(code));
    I_Server* server = AdministeredServer();
    if (!server) return PropertyValue();
    return PropertyValue::Text(server->get_Property(String(NameOfCode(code).name)));
}

void ServerPropertyScope::AddRows(PropertyRows& rows, SqlEnvironment&) {
    // Without this test the kernel's rows would be listed outside a host server too, since they
    // need no server object.
    if (!GetCurrentClientHandler()) return;
    I_Server* server = AdministeredServer();
    for (ServerName const& n : kServerNames) {
        if (n.kind == EServerName::kKernel) {
            AddBuiltInRow(rows, n.name, PropertyValue::Text(KernelAnswer(n.code)));
            continue;
        }
        // Leaving the loop relies on the kernel's rows standing first in the table. A kernel row
        // placed after a server row would be lost to clients without the right.
        if (!server) break;
        PropertyRow row;
        row.name = n.code == kSystemProjectCatalog ? String("SYSTEMPROJECTSCATALOG") : String(n.name);
        // The value is asked for under the table's spelling, even where the row shows the other
        // one.
        row.value = server->get_Property(String(n.name));
        row.isReadOnly = n.kind == EServerName::kServerReadOnly;
        rows.push_back(std::move(row));
    }
}

// ---- OF CONNECTION

std::unique_ptr<PropertyScope> ConnectionPropertyScope::CopyUnresolved() const {
    // Only the connection number is carried over. The copy has no client record, so it needs its
    // own BeginRead.
    return std::make_unique<ConnectionPropertyScope>(mConnection);
}

void ConnectionPropertyScope::DumpOn(I_OStream& stream) const { print(stream, "Connection"); }

void ConnectionPropertyScope::DumpShow(I_OStream& stream) const { print(stream, "Show_Property_Connection"); }

// A known fact is refused as read-only. Any other name is no error in this scope: it becomes
// kCustomProperty, to be stored as a user variable by ApplyOwnCustom.
int ConnectionPropertyScope::SetCode(String const& name) const {
    if (FindPropertyCode(name, kConnectionNames) >= 0) RefuseAssignment();
    return kCustomProperty;
}

int ConnectionPropertyScope::GetCode(String const& name) const {
    int const code = FindPropertyCode(name, kConnectionNames);
    return code < 0 ? kCustomProperty : code;
}

// Fetches the connection's record once, so that the reads that follow agree with each other.
// mHasClient is kept apart because a default record alone could not show that there is no client.
// The record is replaced on each call, so nothing of an earlier read remains.
void ConnectionPropertyScope::BeginRead(SqlEnvironment&) {
    I_ClientHandler* client = GetCurrentClientHandler();
    mHasClient = client != nullptr;
    mInfo = client ? client->get_ConnectionInfo() : ConnectionInfo();
}

PropertyValue ConnectionPropertyScope::Read(int code, SqlEnvironment&) {
    // Without a client a connection is certainly not encrypted, so code 177 gives 0 while the
    // other facts are unknown and give NULL.
    if (!mHasClient) return code == 177 ? PropertyValue::Integer(0) : PropertyValue();
    ConnectionInfo const& i = mInfo;
    switch (code) {
        case 169: return PropertyValue::Unsigned(i.id);
        case 170: return PropertyValue::Text(i.login);
        case 171: return PropertyValue::Text(i.address);
        case 172: return PropertyValue::Integer(i.port);
        case 173: return MomentOf(i.loginTime);
        case 174: return MomentOf(i.lastActivity);
        case 175: return PropertyValue::Text(i.database);
        case 176: return PropertyValue::Integer(i.cursorCount);
        case 177: return PropertyValue::Flag(i.ssl);
        default: break;
    }
    // Codes 178 to 183 describe the encryption and mean nothing on a plain connection. There
    // Connection_SSL reads as false, but Connection_SSL_cipherBits as NULL rather than 0.
    if (!i.ssl) return PropertyValue();
    switch (code) {
        case 178: return PropertyValue::Integer(i.cipherBits);
        case 179: return PropertyValue::Flag(i.compression);
        case 180: return PropertyValue::Text(i.cipher);
        case 181: return PropertyValue::Text(i.sslVersion);
        case 182: return PropertyValue::Text(i.cipherVersion);
        case 183: return PropertyValue::Text(i.clientX509Name);
        default: return PropertyValue();
    }
}

namespace {

// Whether the number after OF CONNECTION is another client than the
// calling thread's (0, no number, is the caller).
bool NamesAnotherConnection(std::uint32_t connection) {
    // A thread without a client context has no key to compare or switch, so it counts as the
    // caller too.
    ClientContext* context = GetClientContext();
    return connection && context && context->mClientKey != connection;
}

// The "@" variables as the named connection has them, for SHOW: the
// thread's client key is switched to the connection's, and comes back also
// when a read fails. Under a host server only a client that may administer
// it reads another connection's (0x82519), as its variables may hold what
// their own session does not mean to show.
class VariablesOfConnection {
public:
    // The right is checked before the key is touched. A constructor that throws gets no destructor
    // call, so switching first would leave the thread under the other connection's key.
    explicit VariablesOfConnection(std::uint32_t connection) {
        // mContext stays null here, which tells the destructor that there is nothing to restore.
        if (!NamesAnotherConnection(connection)) return;
        ClientContext* context = GetClientContext();
        if (I_ClientHandler* client = GetCurrentClientHandler(); client && !client->get_Server())
            throw xConnectionError(0x82519, String("ADMIN"));
        mContext = context;
        mKey = context->mClientKey;
        context->mClientKey = connection;
    }
    ~VariablesOfConnection() {
        if (mContext) mContext->mClientKey = mKey;
    }
    // A copy would restore the key a second time, possibly after someone else had changed it.
    VariablesOfConnection(VariablesOfConnection const&) = delete;
    VariablesOfConnection& operator=(VariablesOfConnection const&) = delete;

private:
    ClientContext* mContext = nullptr;
    std::uintptr_t mKey = 0;
};

}  // namespace

// Reads under the thread's own client key; mConnection is not consulted here. The lock is held
// until the text has been taken, so the raw pointer to the variable is used only under the mutex.
PropertyValue ConnectionPropertyScope::ReadOwnCustom(String const& name, SqlEnvironment&) {
    std::lock_guard lock(SqlVariablesMutex());
    VariableList* list = gUserVariables.get();
    // Positions count from 1 to get_Count() inclusive. The list itself may be null, and so may an
    // entry, which is skipped.
    for (std::uint32_t i = 1; list && i <= list->get_Count(); ++i)
        if (ENode_ParameterDef* variable = list->get_ItemAt(i).get(); variable && variable->get_Name() == name)
            return PropertyValue::Text(TextOf(*variable));
    return PropertyValue::Text(String());
}

// GetUserVariable supplies the variable to assign, and null from it becomes error 0x51500. A value
// other than NULL is stored as a string constant, so a number is kept as its text.
void ConnectionPropertyScope::ApplyOwnCustom(String const& name, PropertyValue const& value, SqlEnvironment& env) {
    smart_ptr<I_ENode> variable = GetUserVariable(&env, name);
    if (!variable) throw xDBError(0x51500, name);
    smart_ptr<ENode> constant =
        value.kind == PropertyValue::Kind::kNone ? make_enode_null() : make_enode_str(value.AsText());
    variable->Assign(smart_ptr<I_ENode>(constant.get()));
}

void ConnectionPropertyScope::AddOwnCustomRows(PropertyRows& rows, SqlEnvironment&) {
    // Must come before the list is fetched, because the key decides whose variables are seen.
    // Declared before the lock, it is also destroyed after it: the mutex is released first, then
    // the key is put back.
    VariablesOfConnection as(mConnection);
    std::lock_guard lock(SqlVariablesMutex());
    VariableList* list = gUserVariables.get();
    std::uint32_t const count = list ? list->get_Count() : 0;
    // This is the length of the list, null entries included, so it can exceed the number of
    // variable rows that follow. With no list it is 0 and the loop does not run.
    AddBuiltInRow(rows, "PropertyCount", PropertyValue::Unsigned(count));
    for (std::uint32_t i = 1; i <= count; ++i) {
        ENode_ParameterDef* variable = list->get_ItemAt(i).get();
        if (!variable) continue;
        PropertyRow row;
        row.name = variable->get_Name();
        row.value = TextOf(*variable);
        row.isSystem = false;
        row.isReadOnly = false;
        row.isTemporary = true;
        rows.push_back(std::move(row));
    }
}

}  // namespace orx::zsql
