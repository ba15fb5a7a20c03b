// The keyword markers and CURRENT_USER.
#include "expressions/constants/enode_markers.h"

#include "expressions/dump_helpers.h"
#include "kernel/process/client_context.h"
#include "kernel/errors/exceptions.h"

namespace orx {
namespace {

String ConnectedUserName() {
    I_ClientHandler* client = GetCurrentClientHandler();
    if (client == nullptr) throw xConnectionError(0x82521, "CURRENT USER");
    return client->get_UserName();
}

}  // namespace

void ENode_User::DumpSelf(I_OStream& stream) { print(stream, "User"); }
void ENode_Session_User::DumpSelf(I_OStream& stream) { print(stream, "Session_User"); }
void ENode_System_User::DumpSelf(I_OStream& stream) { print(stream, "System_User"); }
void ENode_Value::DumpSelf(I_OStream& stream) { print(stream, "Value"); }
void ENode_Default::DumpSelf(I_OStream& stream) { print(stream, "Default"); }

ENode_Current_User::ENode_Current_User() : ENode_Const(kNodeInt) { mResultType = kString; }

char16_t* ENode_Current_User::str_val(RecID, char16_t* buffer, int length) {
    String name = ConnectedUserName();
    mIsNull = false;
    return CopyTextToBuffer(name.c_str(), static_cast<std::uint32_t>(name.length()), buffer, length);
}

std::unique_ptr<String> ENode_Current_User::str_val(RecID, int limit) {
    String name = ConnectedUserName();
    mIsNull = false;
    if (limit >= 0 && name.length() > limit) name.truncate(limit);
    return std::make_unique<String>(std::move(name));
}

std::uint32_t ENode_Current_User::define_length(RecID) {
    I_ClientHandler* client = GetCurrentClientHandler();
    return client ? static_cast<std::uint32_t>(client->get_UserName().length()) : 0;
}

void ENode_Current_User::DumpSelf(I_OStream& stream) { print(stream, "Current_User"); }

}  // namespace orx
