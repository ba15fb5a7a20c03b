// The SQL layer's seams.
#include "zshared/system/sql_database_hooks.h"

#include <atomic>

#include "zshared/errors/exception.h"

namespace orx::zsql {

namespace {
// Both start null and are atomic, so one thread may install a function while another calls it.
std::atomic<CreateDatabaseFn> gCreateDatabase{nullptr};
std::atomic<OnZephrineShutDownFn> gOnShutDown{nullptr};
}  // namespace

void SetCreateDatabaseFunction(CreateDatabaseFn fn) { gCreateDatabase = fn; }
CreateDatabaseFn GetCreateDatabaseFunction() { return gCreateDatabase; }
void SetOnZephrineShutDownFunction(OnZephrineShutDownFn fn) { gOnShutDown = fn; }

smart_ptr<I_Unknown> CreateDatabase(EStorageType storage, bool flag) {
    // Loaded once, so the pointer tested is the pointer called, even if another is installed
    // meanwhile.
    CreateDatabaseFn fn = gCreateDatabase;
    if (!fn) throw xException(0x0A000, "SQL database");
    return fn(storage, flag);
}

void OnZephrineShutDown() {
    // Does nothing when no function is installed.
    if (OnZephrineShutDownFn fn = gOnShutDown) fn();
}

}  // namespace orx::zsql
