#include "tables/locks/lock_manager.h"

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

// The words one item of a command changed, and the set it locked, through
// which the records its calculated fields reach are given back.
struct ItemJournal {
    I_TableEx* table;
    LockJournal words;
    smart_ptr<Set> set;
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
        smart_ptr<Set> set = item->set ? item->set : smart_ptr<Set>(item->table->SelectAllRecords().get());
        ItemJournal entry{item->table, {}, set};
        // What the table's calculated fields reach comes first, as a table
        // locking with its pointed records does.
        LockResult failure = set ? item->table->Lock_PointedSet(set, item->kind, owner) : nullptr;
        if (!failure) {
            failure = item->table->LockSet_Journal(item->set, item->kind, owner, entry.words);
            if (failure && set) item->table->Unlock_PointedSet(set, owner);
        }
        if (failure) {
            // The failing item undid itself; put back the earlier ones.
            for (auto it = journal->items.rbegin(); it != journal->items.rend(); ++it) {
                it->table->UndoLocks(it->words, owner, true);
                if (it->set) it->table->Unlock_PointedSet(it->set, owner);
            }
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
        for (auto const& item : (*it)->journal->items) {
            item.table->UndoLocks(item.words, owner, false);
            if (item.set) item.table->Unlock_PointedSet(item.set, owner);
        }
        mCommands.erase(it);
        return;
    }
}

}  // namespace orx
