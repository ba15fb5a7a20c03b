/*
 * Each getter and setter first asks GetCurrentClientHandler: with a handler the value is read from
 * or put into that client's object, without one the process-wide value serves. A setter returns
 * once the handler has the value, so a client's choice leaves the process-wide setting as it was.
 */
#include "kernel/process/process_settings.h"

#include "kernel/process/client_context.h"
#include "kernel/process/global_properties.h"

namespace orx {

char const* gTypeEnumDefaultLocaleName = gDefaultLocaleName;
std::atomic<bool> gOnChangeTypeZeroedObjectPtr{true};
std::atomic<bool> gLazySQLCompilation{false};

String GetLanguageSetting() {
    if (I_ClientHandler* handler = GetCurrentClientHandler()) return handler->get_Language();
    return GetGlobalProperties()->get_Language();
}

void SetLanguageSetting(String const& name) {
    if (I_ClientHandler* handler = GetCurrentClientHandler()) {
        handler->put_Language(name);
        return;
    }
    GetGlobalProperties()->put_Language(name);
}

bool GetLazySQLCompilationSetting() {
    if (I_ClientHandler* handler = GetCurrentClientHandler()) return handler->get_LazySQLCompilation();
    // The atomic lets threads without a handler read this while another such thread stores it.
    return gLazySQLCompilation.load();
}

void SetLazySQLCompilationSetting(bool lazy) {
    if (I_ClientHandler* handler = GetCurrentClientHandler()) {
        handler->put_LazySQLCompilation(lazy);
        return;
    }
    gLazySQLCompilation.store(lazy);
}

void SetDumpSortOrderSetting(EDumpSortOrder order) {
    if (I_ClientHandler* handler = GetCurrentClientHandler()) {
        handler->put_DumpSortOrder(order);
        return;
    }
    gDumpSortOrder = order;
}

}  // namespace orx
