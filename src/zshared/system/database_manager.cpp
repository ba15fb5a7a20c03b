// The process-wide database list.
#include "zshared/system/database_manager.h"

#include <algorithm>

namespace orx {

DatabaseManager& DatabaseManager::get_DatabaseManager() {
    // Never destroyed: a host may stop the kernel from a static destructor
    // that runs after the other statics are gone, and the stop still needs
    // the list.
    static DatabaseManager* const manager = new DatabaseManager;
    return *manager;
}

void DatabaseManager::Register(I_Unknown* database) {
    if (!database) return;
    std::lock_guard<std::mutex> lock(mMutex);
    mDatabases.emplace_back(database);
}

void DatabaseManager::Unregister(I_Unknown* database) {
    smart_ptr<I_Unknown> keep;  // released after the lock
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = std::find_if(mDatabases.begin(), mDatabases.end(),
                           [&](smart_ptr<I_Unknown> const& d) { return d.get() == database; });
    if (it == mDatabases.end()) return;
    keep = *it;
    mDatabases.erase(it);
}

std::uint32_t DatabaseManager::get_DatabaseCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return static_cast<std::uint32_t>(mDatabases.size());
}

smart_ptr<I_Unknown> DatabaseManager::get_Database(std::uint32_t position) const {
    std::lock_guard<std::mutex> lock(mMutex);
    if (position == 0 || position > mDatabases.size()) return nullptr;
    return mDatabases[position - 1];
}

void DatabaseManager::Destroy_Databases(bool onlyTemporary) {
    (void)onlyTemporary;
    std::vector<smart_ptr<I_Unknown>> released;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        released.swap(mDatabases);
    }
    // Released outside the lock: a database may unregister itself.
}

}  // namespace orx
