// The end of a client connection, told by the host server. Like start-up,
// it reaches every layer: the user variables of the expression engine and
// every open database.
#include "expressions/parameter_def.h"
#include "kernel/objects/schema_object_lists.h"
#include "kernel/objects/sql_variables.h"
#include "zshared/system/database_manager.h"

namespace orx {

void OnClientDestroy(std::uintptr_t clientKey) {
    std::unique_lock<std::recursive_mutex> variables(SqlVariablesMutex());
    if (gUserVariables)
        for (std::uint32_t i = 1, n = gUserVariables->get_Count(); i <= n; ++i)
            if (auto const& v = gUserVariables->get_ItemAt(i)) v->OnClientDestroy(clientKey);
    variables.unlock();
    DatabaseManager& manager = DatabaseManager::get_DatabaseManager();
    for (std::uint32_t i = 1, n = manager.get_DatabaseCount(); i <= n; ++i) {
        smart_ptr<I_Unknown> unknown = manager.get_Database(i);
        if (auto* db = unknown ? static_cast<I_DatabaseEx*>(unknown->QueryInterface(I_DatabaseEx::kIID)) : nullptr)
            db->OnClientDestroy(clientKey);
    }
}

}  // namespace orx
