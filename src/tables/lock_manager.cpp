#include "tables/lock_manager.h"

#include "tables/i_table_ex.h"

namespace orx {

namespace {

class StSerial {
public:
    explicit StSerial(DatabaseSerial* m) : mMutex(m) {
        if (mMutex) mMutex->lock();
    }
    ~StSerial() {
        if (mMutex) mMutex->unlock();
    }

private:
    DatabaseSerial* mMutex;
};

// The words one item of a command changed.
struct ItemJournal {
    I_TableEx* table;
    LockJournal words;
};

}  // namespace

// What a held command changed, so that Unlock gives back exactly its own
// locks: a re-entrant grant (a lock the owner already held) changed no
// word and is not given back.
struct LockManagerJournal {
    std::vector<ItemJournal> items;
};

LockResult LockManager::Lock(smart_ptr<Locking_Command> command) {
    if (!command) return nullptr;
    StSerial serial(mSerial);
    auto info = std::make_unique<CommandInfo>();
    info->command = command;
    info->attempts = 1;
    auto journal = std::make_shared<LockManagerJournal>();
    std::uint16_t owner = command->get_OwnerID();
    for (std::uint32_t i = 1; i <= command->get_Count(); ++i) {
        Locking_Command::LockingItem const* item = command->get_Item(i);
        if (!item->table) continue;
        ItemJournal entry{item->table, {}};
        LockResult failure = item->table->LockSet_Journal(item->set, item->kind, owner, entry.words);
        if (failure) {
            // The failing item undid itself; put back the earlier ones.
            for (auto it = journal->items.rbegin(); it != journal->items.rend(); ++it)
                it->table->UndoLocks(it->words, owner, true);
            return failure;
        }
        journal->items.push_back(std::move(entry));
    }
    info->journal = std::move(journal);
    mCommands.push_back(std::move(info));
    return nullptr;
}

void LockManager::ForgetAll() {
    StSerial serial(mSerial);
    mCommands.clear();
}

void LockManager::Unlock(Locking_Command* command) {
    StSerial serial(mSerial);
    for (auto it = mCommands.begin(); it != mCommands.end(); ++it) {
        if ((*it)->command.get() != command) continue;
        std::uint16_t owner = command->get_OwnerID();
        for (auto const& item : (*it)->journal->items) item.table->UndoLocks(item.words, owner, false);
        mCommands.erase(it);
        return;
    }
}

}  // namespace orx
