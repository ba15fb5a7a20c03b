// DatabaseManager: the process-wide list of open database objects, so that
// shutdown can release every database the host left behind.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "zshared/system/i_unknown.h"
#include "zshared/containers/noncopyable.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class DatabaseManager : private noncopyable {
public:
    static DatabaseManager& get_DatabaseManager();

    void Register(I_Unknown* database);
    void Unregister(I_Unknown* database);
    std::uint32_t get_DatabaseCount() const;
    // The database at a 1-based position, or null.
    smart_ptr<I_Unknown> get_Database(std::uint32_t position) const;

    // Releases every listed database; `onlyTemporary` keeps the others.
    // Nothing is temporary in the list yet, so false and true differ only
    // once databases say so.
    void Destroy_Databases(bool onlyTemporary);

private:
    DatabaseManager() = default;

    mutable std::mutex mMutex;
    std::vector<smart_ptr<I_Unknown>> mDatabases;
};

}  // namespace orx
