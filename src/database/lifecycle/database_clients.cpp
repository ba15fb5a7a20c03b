// Database_imp: what the database keeps per client (the RecID it added
// last) and the clean-up when a client has gone: its state and its local
// temporary tables. Several client threads record and read at once, so
// the map has a lock of its own and every call looks its client up.
#include "database/database_imp.h"
#include "kernel/process/client_context.h"
#include "kernel/objects/name_checks.h"
#include "tables/changes/change_log.h"
#include "tables/i_table_ex.h"

namespace orx {

void Database_imp::put_LastInserted_RecID(RecID recID) {
    std::uint64_t key = GetClientContext()->mClientKey;
    std::lock_guard lock(mClientsMutex);
    if (key != 0) mLastInserted[key] = recID;
    mLastInsertedAny = recID;
}

ChangeLog* Database_imp::get_ChangeLog() { return mChangeLog.get(); }

RecID Database_imp::get_LastInserted_RecID() const {
    std::uint64_t key = GetClientContext()->mClientKey;
    std::lock_guard lock(mClientsMutex);
    if (key == 0) return mLastInsertedAny;
    auto it = mLastInserted.find(key);
    return it == mLastInserted.end() ? 0 : it->second;
}

void Database_imp::OnClientDestroy(std::uint64_t clientKey, std::uint32_t clientNumber) {
    DropLocalTmpTables(clientKey, &clientNumber);
}

void Database_imp::DropLocalTmpTables(std::uint64_t clientKey, std::uint32_t const* clientNumber) {
    {
        std::lock_guard lock(mClientsMutex);
        mLastInserted.erase(clientKey);
    }
    std::lock_guard lock(mMutex);
    // The departed client's tables are named by its own key (and number),
    // whichever thread runs the clean-up.
    std::vector<smart_ptr<I_TableEx>> gone;
    for (auto const& t : std::vector<smart_ptr<I_TableEx>>(mTables)) {
        t->OnClientDestroy(static_cast<std::uintptr_t>(clientKey));
        if (IsLocalTmpTableOfClient(t->get_Name(), clientKey, clientNumber)) gone.push_back(t);
    }
    for (auto& t : gone) DropTable(t);
    for (auto const& s : mSequences.Items()) s->OnClientDestroy(static_cast<std::uintptr_t>(clientKey));
}


}  // namespace orx
