// Locking_Command and LockManager: the record locks of one owner over
// several tables, taken as a unit. The database owns one LockManager; the
// SQL cursors hand it their commands. A command is locked all or nothing in
// one attempt (there is no waiting); a failure leaves none of the command's
// locks behind and hands back which record was refused.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "kernel/objects/database_serial.h"
#include "tables/lock_failure.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/set.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_TableEx;
struct LockManagerJournal;

class Locking_Command : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    struct LockingItem {
        I_TableEx* table;  // not counted: the database keeps its tables
        smart_ptr<Set> set;  // null: all records of the table
        std::uint8_t kind;
    };

    explicit Locking_Command(std::uint16_t owner) : mOwner(owner) { mItems.reserve(2); }
    void* QueryInterface(unsigned int) const override { return nullptr; }

    void Append(std::uint8_t kind, I_TableEx* table, smart_ptr<Set> set) {
        mItems.push_back(LockingItem{table, std::move(set), kind});
    }
    std::uint32_t get_Count() const { return static_cast<std::uint32_t>(mItems.size()); }
    // From 1; null for 0 or past the count.
    LockingItem const* get_Item(std::uint32_t i) const { return i >= 1 && i <= mItems.size() ? &mItems[i - 1] : nullptr; }
    std::uint16_t get_OwnerID() const { return mOwner; }

private:
    std::uint16_t mOwner;
    std::vector<LockingItem> mItems;
};

class LockManager {
public:
    // The database's serialisation, held by every call (null: the caller's).
    explicit LockManager(DatabaseSerial* serial = nullptr) : mSerial(serial) { mCommands.reserve(10); }
    virtual ~LockManager() = default;

    // Null when every item was locked; the command is then held until Unlock.
    LockResult Lock(smart_ptr<Locking_Command> command);
    // Releases every item of a command this manager holds; a command it does
    // not hold is not released, so no other command's locks are touched.
    void Unlock(Locking_Command* command);
    // Drops every command without touching its tables: their locks went
    // with the lock files (the database closes), and so may the tables.
    void ForgetAll();
    std::uint32_t get_CommandCount() const { return static_cast<std::uint32_t>(mCommands.size()); }

private:
    struct CommandInfo {
        smart_ptr<Locking_Command> command;
        std::uint8_t attempts = 0;
        std::uint8_t failed = 0;
        std::shared_ptr<LockManagerJournal> journal;  // what the command changed
    };

    DatabaseSerial* mSerial;
    std::vector<std::unique_ptr<CommandInfo>> mCommands;
};

}  // namespace orx
