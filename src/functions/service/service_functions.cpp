// UUID, VERSION, DATABASEVERSION, SCHEMAVERSION and CURRENT_USER_NAME.
#include "functions/service/service_functions.h"

#include <string>

#include "database/database_imp.h"
#include "expressions/environment.h"
#include "expressions/functions/func_factory.h"
#include "kernel/process/client_context.h"
#include "storage/database_header.h"
#include "storage/db_storage.h"
#include "zshared/system/kernel_version.h"

namespace orx {

// ---- the shared getters -------------------------------------------------------------

bool ENode_Func_ServiceText::Build(RecID, std::int64_t room, String& out) {
    // A class derived from this one supplies only Value; its false is passed on before the length
    // is looked at.
    if (!Value(out)) return false;
    // A text longer than the room is cut without an error.
    if (out.length() > room) out.truncate(static_cast<int>(room));
    return true;
}

// ---- UUID ----------------------------------------------------------------------------

ENode_Func_UUID::ENode_Func_UUID() {
    put_Name("UUID");
    put_ArgLimits(0, 0);
    put_Descriptions("",
                     "Returns a Universal Unique Identifier (UUID) as 36-symbols string like "
                     "'aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee'");
    // The only function here marked volatile; the other four are stable.
    put_Volatility(kVolatile);
}

bool ENode_Func_UUID::Value(String& out) {
    out = mUUID.get_String();
    return true;
}

// ---- VERSION -------------------------------------------------------------------------

ENode_Func_KernelVersion::ENode_Func_KernelVersion() : mText(GetKernelVersionString()) {
    // The version text was fetched when the node was constructed, so evaluation needs neither a
    // database nor a preparation.
    put_Name("kernelVersion");
    put_ArgLimits(0, 0);
    put_Descriptions("", "Returns the version of Zephrine engine (and therefore Zephrine Server itself).");
    put_Volatility(kStable);
}

bool ENode_Func_KernelVersion::Value(String& out) {
    out = mText;
    return true;
}

// ---- DATABASEVERSION and SCHEMAVERSION -----------------------------------------------

namespace {

String Decimal(unsigned value) { return String(std::to_string(value).c_str()); }

}  // namespace

// Reads the version once, at preparation. Evaluations repeat that text, so a version changed later
// shows only after the node is prepared again.
smart_ptr<I_ENode> ENode_Func_DbVersionText::Preprocess(Environment* env) {
    std::uint16_t version = 0;
    I_DatabaseEx* database = env ? env->get_Database() : nullptr;
    // The order matters: Read takes a reference, so the null test has to come first.
    mKnown = database && Read(*database, version);
    mText = mKnown ? Decimal(version) : String();
    return nullptr;
}

bool ENode_Func_DbVersionText::Value(String& out) {
    // `out` is overwritten even when the version is unknown; callers must go by the result, not
    // the text.
    out = mText;
    return mKnown;
}

ENode_Func_DatabaseVersion::ENode_Func_DatabaseVersion() {
    put_Name("databaseVersion");
    put_ArgLimits(0, 0);
    put_Descriptions("", "Returns the current version of database file format.");
    put_Volatility(kStable);
}

bool ENode_Func_DatabaseVersion::Read(I_DatabaseEx& database, std::uint16_t& version) const {
    // Gives null for a missing storage as well as for one of another class, so both end as an
    // unknown version.
    auto* storage = dynamic_cast<DbStorage*>(database.get_Storage());
    if (!storage) return false;
    version = storage->get_Header().get_FormatVersion();
    return true;
}

ENode_Func_SchemaVersion::ENode_Func_SchemaVersion() {
    put_Name("schemaVersion");
    put_ArgLimits(0, 0);
    put_Descriptions("", "Returns the current version of database schema.");
    put_Volatility(kStable);
}

bool ENode_Func_SchemaVersion::Read(I_DatabaseEx& database, std::uint16_t& version) const {
    // The pointer form of the cast yields null for another implementation, where a reference cast
    // would throw.
    auto* imp = dynamic_cast<Database_imp*>(&database);
    // A database without storage counts as having no known schema version.
    if (!imp || !imp->get_Storage()) return false;
    version = imp->get_SchemaVersion();
    return true;
}

// ---- CURRENT_USER_NAME ---------------------------------------------------------------

ENode_Func_Current_User::ENode_Func_Current_User() {
    put_Name("Current_UserName");
    put_ArgLimits(0, 0);
    put_Descriptions("Str", "Returns current user login name.");
    put_Volatility(kStable);
}

bool ENode_Func_Current_User::Value(String& out) {
    // Asked at each evaluation rather than at preparation, so the name is that of the client
    // current at that moment.
    I_ClientHandler* client = GetCurrentClientHandler();
    if (!client) return false;
    out = client->get_UserName();
    return true;
}

std::uint32_t ENode_Func_Current_User::define_length(RecID) {
    I_ClientHandler* client = GetCurrentClientHandler();
    // Measured from the same name Value returns; with no client, where Value answers false, the
    // length is 0.
    return client ? static_cast<std::uint32_t>(client->get_UserName().length()) : 0;
}

namespace {
template <class T>
ENode_Func* Make() {
    return new T;
}
}  // namespace

// SQL finds a function by the key given here, which can differ from its display name: version
// creates the node that calls itself kernelVersion, and current_user_name the one called
// Current_UserName.
ORX_REGISTER_FUNC("uuid", Make<ENode_Func_UUID>);
ORX_REGISTER_FUNC("version", Make<ENode_Func_KernelVersion>);
ORX_REGISTER_FUNC("databaseversion", Make<ENode_Func_DatabaseVersion>);
ORX_REGISTER_FUNC("schemaversion", Make<ENode_Func_SchemaVersion>);
ORX_REGISTER_FUNC("current_user_name", Make<ENode_Func_Current_User>);

}  // namespace orx
